/*
 * Set calculations.
 */
#include "monadex/tql/tql_monad_set_chain.h"

#include <utility>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/tql/tql_chain.h"

// The source name carried by the exceptions thrown here.
static const char SOURCE[] = "tql_helper_classes";

MonadSetChainElement::MonadSetChainElement(TQLMonadSetElement* operand,
                                           eSetOperation operation, MonadSetChainElement* left)
    : m_operand(operand), m_left(left), m_operation(operation) {}

// Each step's left link is moved out before the step holding it is freed, so a long chain is freed
// in a loop instead of one nested destructor call per step.
MonadSetChainElement::~MonadSetChainElement() {
  std::unique_ptr<MonadSetChainElement> rest = std::move(m_left);
  while (rest) {
    rest = std::move(rest->m_left);
  }
}

namespace {

// The steps are collected through getLeft from this head; the order chainInTextOrder returns is
// the order in which weed and exec handle them.
std::vector<const MonadSetChainElement*> stepsInTextOrder(const MonadSetChainElement* head) {
  return chainInTextOrder(head, [](const MonadSetChainElement* s) { return s->getLeft(); });
}

}  // namespace

void MonadSetChainElement::weed(TQLExecEnv* env, bool& result) const {
  for (const MonadSetChainElement* step : stepsInTextOrder(this)) {
    if (!step->m_operand) {
      MONADEX_THROW(MonadexException, SOURCE, "m_set was 0");
    }
    // The monotonic check runs only on an operand that passed the positive check, and weeding
    // stops at the first operand that fails.
    step->m_operand->checkPositive(env, result);
    if (result) {
      step->m_operand->checkMonotonic(env, result);
    }
    if (!result) {
      return;
    }
  }
}

void MonadSetChainElement::exec(SetOfMonads& result) const {
  bool first = true;
  for (const MonadSetChainElement* step : stepsInTextOrder(this)) {
    if (!step->m_operand) {
      MONADEX_THROW(MonadexException, SOURCE, "m_set was 0");
    }
    // The first step's operation is not used; its operand seeds the result. Later steps apply from
    // left to right with no precedence, so A UNION B INTERSECT C gives (A ∪ B) ∩ C.
    if (first) {
      step->m_operand->fillSetOfMonads(result);
      first = false;
      continue;
    }
    SetOfMonads operand;
    step->m_operand->fillSetOfMonads(operand);
    switch (step->m_operation) {
      case kSOUnion:
        result.unionWith(operand);
        break;
      case kSOIntersect:
        // intersect builds a new set, which then replaces the running result.
        result = SetOfMonads::intersect(result, operand);
        break;
      case kSODifference:
        result.difference(operand);
        break;
      case kSONone:
        MONADEX_THROW(MonadexException, SOURCE, "kSONone found");
      default:
        MONADEX_THROW(MonadexException, SOURCE, "Unknown operator");
    }
  }
}
