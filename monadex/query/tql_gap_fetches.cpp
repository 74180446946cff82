/*
 * What a [gap] lets the fetches leave out.
 *
 * A [gap] (not optional, not starred) matches only at a monad where a gap
 * of its substrate begins, the monad after the last of a range that is
 * not the substrate's last.  Two kinds of candidates can therefore never
 * take part in a match, and are not fetched:
 * - objects of one range, for an object block whose every inner
 *   alternative needs a [gap] of the object's monads: retrieval passes
 *   them over untried (matchesSeveralRangesOnly);
 * - in the inner context of an outer object, objects of a block followed
 *   by a [gap] that do not end right before a gap of the outer object's
 *   monads.  Where the block's objects are single monads, those left are
 *   the ones at the last monad of each range but the last
 *   (fetchBeforeGapsOf), fetched for several outer objects at once.
 * The candidates left out would each start a straw that fails, so the
 * sheaf is the same; only the start monads tried are fewer.
 */
#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/inst.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_R.h"
#include "monadex/query/tql_query.h"

#include <vector>

bool ObjectBlock::matchesSeveralRangesOnly() const {
  return m_inner && getObjectRangeType() == kORTMultipleRange &&
         strcmpNocase(m_clause->getMonadSetName(), "monads") == 0 &&
         needsSubstrateGap(m_inner.get());
}

bool ObjectBlock::standsBeforeGap(const BlockString2* element) {
  const BlockString1* repeated = element->getBlockString1();
  const Block* block = repeated->getBlockString0()->getBlock();
  const BlockString2* next = element->getNext();
  if (repeated->hasStar() || block == nullptr || block->getKind() != kBKObjectBlock ||
      next == nullptr || next->getBlockString1()->hasStar()) {
    return false;
  }
  const Block* after = next->getBlockString1()->getBlockString0()->getBlock();
  return after != nullptr && after->getKind() == kBKGapBlock;
}

namespace {

/* The last monad of each range but the last: where a gap begins next. */
void appendLastsBeforeGaps(const SetOfMonads& monads, std::vector<monad_m>& lasts) {
  SOMConstIterator ranges = monads.constIterator();
  while (ranges.hasNext()) {
    const monad_m last = ranges.next().last();
    if (ranges.hasNext()) {
      lasts.push_back(last);
    }
  }
}

}  // namespace

/* The outer block's candidates were all fetched before its inner
 * context was prepared (only then are blocks fetched per outer object),
 * and outer objects are mostly tried in the order of their first
 * monads.  So when an outer object's gaps were not fetched yet, those
 * of the outer objects after it are fetched along with them, up to
 * about kAhead monads, with one query instead of one per monad.  An
 * outer object not tried then, or failing its own tests, had its gaps
 * fetched for nothing, which costs time but does not change the sheaf. */
bool ObjectBlock::fetchBeforeGapsOf(const SetOfMonads& monads, const ObjectBlock& outer) {
  static const size_t kAhead = 64;
  std::vector<monad_m> lasts;
  appendLastsBeforeGaps(monads, lasts);
  bool fetched = true;
  for (const monad_m last : lasts) {
    fetched = fetched && m_start_fetch->hasFetched(last);
  }
  if (fetched) {
    return true;
  }
  InstSkipListConstIterator next;
  outer.m_inst->getBody()->findStartingAt(monads.first(), next);
  SetOfMonads next_monads;
  while (next.hasNext() && lasts.size() < kAhead) {
    next_monads.clear();
    next.next()->getMonads(next_monads);
    appendLastsBeforeGaps(next_monads, lasts);
  }
  return m_start_fetch->fetchEach(lasts, m_inst.get());
}
