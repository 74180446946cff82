/*
 * Monad-set literals as the parser reads them.
 */
#include "monadex/query/tql_monad_set_element.h"

#include <string>
#include <vector>

#include "monadex/foundation/string_func.h"
#include "monadex/query/tql_execution_environment.h"

// Each element is one range, first..last, in a singly linked chain; only the element marked as
// head frees the chain.
TQLMonadSetElement::TQLMonadSetElement(monad_m first, monad_m last, TQLMonadSetElement* next,
                                       bool is_head)
    : m_first(first), m_last(last), m_next(next), m_isHead(is_head) {}

// A single monad is stored as the range monad..monad.
TQLMonadSetElement::TQLMonadSetElement(monad_m monad, TQLMonadSetElement* next, bool is_head)
    : TQLMonadSetElement(monad, monad, next, is_head) {}

/* One element after the other: a literal of a million ranges must not
 * recurse a million deep. */
TQLMonadSetElement::~TQLMonadSetElement() {
  // A non-head element frees only itself. Inside the loop, each element has its link and head flag
  // cleared before it is deleted, so its own destructor does not walk on.
  if (!m_isHead) {
    return;
  }
  TQLMonadSetElement* element = m_next;
  while (element) {
    TQLMonadSetElement* next = element->m_next;
    element->m_next = nullptr;
    element->m_isHead = false;
    delete element;
    element = next;
  }
}

void TQLMonadSetElement::deleteChain(TQLMonadSetElement* first) {
  if (first) {
    // Marking the element as head makes its destructor free the whole chain behind it.
    first->m_isHead = true;
    delete first;
  }
}

namespace {

std::string offendingElement(const TQLMonadSetElement* element) {
  return "The offending mse was " + long2string(element->getFirst()) + "-" +
         long2string(element->getLast()) + ".\n";
}

}  // namespace

void TQLMonadSetElement::checkPositive(TQLExecEnv* env, bool& result) const {
  // The check stops at the first element with a monad below 1, after appending two messages. Since
  // the loop starts at this, result is always written.
  for (const TQLMonadSetElement* element = this; element; element = element->m_next) {
    if (element->m_first < 1 || element->m_last < 1) {
      result = false;
      env->getError().appendError(
          "All monads in a monad set must be positive (i.e., greater than or equal to 1).\n");
      env->getError().appendError(offendingElement(element));
      return;
    }
    result = true;
  }
}

void TQLMonadSetElement::checkMonotonic(TQLExecEnv* env, bool& result) const {
  for (const TQLMonadSetElement* element = this; element; element = element->m_next) {
    // Equal ends pass: 5-5 is accepted and 5-4 is rejected.
    result = element->m_last >= element->m_first;
    if (!result) {
      env->getError().appendError("Range in monad set must be monotonic (i.e., in 'A - B',\n"
                                  "B must be greater than or equal to A).\n");
      env->getError().appendError(offendingElement(element));
      return;
    }
  }
}

void TQLMonadSetElement::weed(TQLExecEnv* env, bool check_positive, bool& result) const {
  if (check_positive) {
    checkPositive(env, result);
  }
  // When check_positive is false, the caller's incoming result decides whether the monotonic check
  // runs.
  if (result) {
    checkMonotonic(env, result);
  }
}

/* The ranges of a literal come in any order (the last written first):
 * the set takes them all in one merge. */
void TQLMonadSetElement::fillSetOfMonads(SetOfMonads& som) const {
  // All the ranges are collected first and handed to addRanges in one call.
  std::vector<MonadSetElement> ranges;
  for (const TQLMonadSetElement* element = this; element; element = element->m_next) {
    ranges.emplace_back(element->m_first, element->m_last);
  }
  som.addRanges(std::move(ranges));
}
