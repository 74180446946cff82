/*
 * Where retrieval tries each block (getSMI of the query tree's classes),
 * the iterators that give those start monads, and the test of a monad-set
 * relation clause on a candidate's monads.
 *
 * An object block starts at the first monads of its candidates within a
 * search set that its clause shapes from the substrate: part_of and
 * starts_in look inside the substrate (starts_in a little past its end, as
 * far as the type's largest object reaches), overlap also before and after
 * it.  A search set is never built from an inverted range: a start beyond
 * the end gives an empty set, and so no start monad.
 */
#include "monadex/query/tql_start_monad_iterator.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/query/tql_R.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_query.h"

namespace {

const char SOURCE[] = "tql_query";

/* first..last as a set; empty when the range would be inverted. */
SetOfMonads rangeOrEmpty(int64_t first, int64_t last) {
  SetOfMonads set;
  if (first <= last) {
    set.add(static_cast<monad_m>(first), static_cast<monad_m>(last));
  }
  return set;
}

/* The set without its monads below start. */
SetOfMonads fromMonad(const SetOfMonads& set, monad_m start) {
  if (set.isEmpty() || start <= set.first()) {
    return set;
  }
  return SetOfMonads::intersect(set, rangeOrEmpty(start, set.last()));
}

bool isOwnMonads(const std::string& monad_set_name) {
  return strcmpNocase(monad_set_name, "monads") == 0;
}

}  // namespace

/*
 * The iterators.
 */

StartMonadIterator::~StartMonadIterator() {}

SetOfMonads StartMonadIterator::getSOMSpan() const {
  return m_monads.isEmpty() ? SetOfMonads() : SetOfMonads(m_monads.first(), m_monads.last());
}

InstStartMonadIterator::InstStartMonadIterator(const SetOfMonads& search_set, Inst* inst,
                                               const SetOfMonads& window, monad_m skip)
    : StartMonadIterator(search_set), m_inst(inst) {
  m_inst->setMonads(window);
  m_cursor = m_inst->getConstIterator();
  while (m_cursor.hasNext() && m_cursor.currentFirstMonad() < skip) {
    m_inst->advanceToNextStartMonad(m_cursor);
  }
}

InstStartMonadIterator::~InstStartMonadIterator() {
  if (!m_inst->getBody()->getIsFrozen()) {
    delete m_inst;
  }
}

monad_m InstStartMonadIterator::next() {
  const monad_m monad = m_cursor.currentFirstMonad();
  m_inst->advanceToNextStartMonad(m_cursor);
  return monad;
}

MonadSetStartMonadIterator::MonadSetStartMonadIterator(const SetOfMonads& monads,
                                                       monad_m start, bool use_gaps)
    : StartMonadIterator(use_gaps ? monads.getGaps() : monads),
      m_remaining(fromMonad(getMonads(), start)),
      m_monad_iterator(&m_remaining) {}

/*
 * getSMI of the query tree.
 */

StartMonadIterator* Block::getSMI(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                                  monad_m start) {
  switch (m_kind) {
    case kBKOptGapBlock:
      return new MonadSetStartMonadIterator(U, start, false);
    case kBKGapBlock:
      return new MonadSetStartMonadIterator(Su, start, true);
    case kBKObjectBlock:
    case kBKObjectBlockNOTEXIST:
      return m_object_block->getSMI(env, U, Su, start);
    case kBKPowerBlock:
      MONADEX_THROW(MonadexException, SOURCE,
                    "We should have handled Block::m_power_block higher up in the hierarchy!");
  }
  MONADEX_THROW(MonadexException, SOURCE, "Unknown object block type");
}

StartMonadIterator* BlockString1::getSMI(TQLExecEnv* env, const SetOfMonads& U,
                                         const SetOfMonads& Su, monad_m start) {
  if (m_star_set && m_star_set->isMember(0)) {
    return new MonadSetStartMonadIterator(Su, start, false);
  }
  if (m_element->getBlockString()) {
    return m_element->getBlockString()->getSMI(env, U, Su, start);
  }
  return m_element->getBlock()->getSMI(env, U, Su, start);
}

/* One alternative alone gives its own iterator; several give every monad
 * of their sets together.  The chain is walked in a loop. */
StartMonadIterator* BlockString::getSMI(TQLExecEnv* env, const SetOfMonads& U,
                                        const SetOfMonads& Su, monad_m start) {
  if (!m_next) {
    return m_sequence->getBlockString1()->getSMI(env, U, Su, start);
  }
  SetOfMonads together;
  monad_m from = start;
  for (BlockString* alternative = this; alternative; alternative = alternative->getNext()) {
    std::unique_ptr<StartMonadIterator> it(
        alternative->m_sequence->getBlockString1()->getSMI(env, U, Su, start));
    together.unionWith(it->getSOM());
    if (!together.isEmpty()) {
      from = std::min(from, together.first());
    }
  }
  return new MonadSetStartMonadIterator(together, from, false);
}

StartMonadIterator* UnorderedGroupNode::getSMI(TQLExecEnv* env, const SetOfMonads& U,
                                               const SetOfMonads& Su, monad_m start) {
  return m_block->getSMI(env, U, Su, start);
}

StartMonadIterator* ObjectBlock::getSMI(TQLExecEnv* env, const SetOfMonads& /* U */,
                                        const SetOfMonads& Su, monad_m start) {
  const SetOfMonads& all_m = env->getAll_m_1_set();
  const bool own_monads = isOwnMonads(m_clause->getMonadSetName());
  const int64_t L = m_largest_object_length;
  int64_t d = 1;
  SetOfMonads S;
  switch (m_clause->getOperation()) {
    case kMSOPartOf:
    case kMSOStartsIn: {
      int64_t g = kNoLimit;
      if (own_monads) {
        d = std::max<int64_t>(start, all_m.first());
        const int64_t reach = m_clause->getOperation() == kMSOStartsIn
                                  ? std::min<int64_t>(int64_t(Su.last()) + L, kNoLimit)
                                  : Su.last();
        g = std::min<int64_t>(all_m.last(), reach);
      }
      if (!Su.isEmpty()) {
        S = SetOfMonads::intersect(Su, rangeOrEmpty(d, g));
      }
      break;
    }
    case kMSOOverlap: {
      int64_t e = kNoLimit;
      if (own_monads) {
        d = std::max<int64_t>(int64_t(start) - L, 1);
        e = all_m.last();
      }
      if (Su.isEmpty()) {
        S = rangeOrEmpty(d, e);
      } else {
        S = Su;
        S.unionWith(rangeOrEmpty(d, Su.first()));
        S.unionWith(rangeOrEmpty(Su.last(), e));
      }
      break;
    }
    default:
      MONADEX_THROW(MonadexException, SOURCE,
                    "Unknown object block monad set relation operator in Block::getSMI()");
  }
  const monad_m skip = static_cast<monad_m>(d);
  if (getNOTEXIST()) {
    return new MonadSetStartMonadIterator(S, skip, false);
  }
  const SetOfMonads window = S.isEmpty() ? SetOfMonads() : SetOfMonads(S.first(), S.last());
  Inst* inst = R_inst(env, window, this, m_clause.get());
  return new InstStartMonadIterator(S, inst, window, skip);
}

/*
 * The monad-set relation clause.
 */

std::string MonadSetRelationClause::toString() const { return toString(m_operation); }

std::string MonadSetRelationClause::toString(eMonadSetOperation operation) const {
  std::string text;
  switch (operation) {
    case kMSOPartOf:
      text = "PO(";
      break;
    case kMSOOverlap:
      text = "OL(";
      break;
    case kMSOStartsIn:
      text = "SI(";
      break;
    default:
      MONADEX_THROW(MonadexException, SOURCE, "Unknown m_operation");
  }
  text += m_monad_set_name + ",";
  switch (m_universe_or_substrate) {
    case kSubstrate:
      return text + "Su)";
    case kUniverse:
      return text + "U)";
  }
  MONADEX_THROW(MonadexException, SOURCE, "Unknown m_universe_or_substrate");
}

bool MonadSetRelationClause::operation(const SetOfMonads& object_monads, const SetOfMonads& U,
                                       const SetOfMonads& Su) const {
  const SetOfMonads* other = nullptr;
  switch (m_universe_or_substrate) {
    case kSubstrate:
      other = &Su;
      break;
    case kUniverse:
      other = &U;
      break;
    default:
      MONADEX_THROW(MonadexException, SOURCE,
                    "Unknown monad set name in MonadSetRelationClause::operation()");
  }
  switch (m_operation) {
    case kMSOPartOf:
      return object_monads.partOf(*other);
    case kMSOOverlap:
      return SetOfMonads::overlap(object_monads, *other);
    case kMSOStartsIn:
      return object_monads.startsIn(*other);
  }
  MONADEX_THROW(MonadexException, SOURCE,
                "Unknown operation in MonadSetRelationClause::operation()");
}
