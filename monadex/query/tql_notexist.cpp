/*
 * The search of a NOTEXIST block.  The block fails as soon as one of its
 * candidates matches at a monad of its search set, so only the monads
 * where a candidate starts are tried, in ascending order, each with the
 * tests of a plain object block (R_object_passes; a block with inner
 * blocks through R_object_block).  Under part_of and starts_in the search
 * set is the substrate within a range, and a monad is tested for
 * membership as the walk reaches it; under overlap the set is made in
 * full by the block's start-monad iterator.
 *
 * A context made of one NOTEXIST block alone has one start monad that
 * can give a straw, the first of the block's search set, and the answer
 * there holds for the whole context: so such an inner context, tried once
 * for each object of its outer block, is answered by one search, without
 * the start-monad iterator, its sources and the lists of the general way.
 */
#include "tql_notexist.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "monadex/omfdb/inst.h"
#include "monadex/query/tql_R.h"
#include "monadex/query/tql_query.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_sheaf.h"
#include "monadex/query/tql_start_monad_iterator.h"

namespace {

/* Whether a candidate starting at m matches.  Without inner blocks the
 * candidates at m are tested where the walk stands, and no match is
 * made. */
bool findsAt(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su, ObjectBlock* block,
             monad_m m, InstSkipListConstIterator it) {
  if (block->getInnerBlocks()) {
    ListOfStraws scratch;
    R_object_block(env, U, Su, m, block, &scratch);
    return !scratch.isEmpty();
  }
  while (it.hasNext() && it.currentFirstMonad() == m) {
    SetOfMonads M;
    if (R_object_passes(env, U, Su, block, *it.next(), false, M)) {
      return true;
    }
  }
  return false;
}

/* Tries the candidates that start at monads of set within d..g. */
bool findsIn(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su, ObjectBlock* block,
             const SetOfMonads& set, int64_t d, int64_t g) {
  if (set.isEmpty() || d > g) {
    return false;
  }
  const InstSkipList& candidates = block->getInst()->getBody()->getSkipList();
  InstSkipListConstIterator it = candidates.findFirstAtOrAfter(static_cast<monad_m>(d));
  SOMConstIterator ranges = set.constIterator();
  while (it.hasNext()) {
    const monad_m m = it.currentFirstMonad();
    if (m > g) {
      return false;
    }
    if (set.isMember(m, ranges) && findsAt(env, U, Su, block, m, it)) {
      return true;
    }
    if (it.nextFirstMonad() == 0) {
      return false;
    }
  }
  return false;
}

/* The first monad of set within d..g, or false. */
bool firstIn(const SetOfMonads& set, int64_t d, int64_t g, monad_m& first) {
  SOMConstIterator ranges = set.constIterator();
  while (ranges.hasNext()) {
    const MonadSetElement& range = ranges.next();
    if (range.last() >= d) {
      const int64_t m = std::max<int64_t>(range.first(), d);
      if (m > g) {
        return false;
      }
      first = static_cast<monad_m>(m);
      return true;
    }
  }
  return false;
}

}  // namespace

bool notexistFindsObject(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                         monad_m from, ObjectBlock* block) {
  int64_t d = 0;
  int64_t g = 0;
  if (block->getSearchRange(env, Su, from, d, g)) {
    return findsIn(env, U, Su, block, Su, d, g);
  }
  std::unique_ptr<StartMonadIterator> smi(block->getSMI(env, U, Su, from));
  if (!smi->hasNext()) {
    return false;
  }
  const SetOfMonads searched = smi->getSOM();
  return findsIn(env, U, Su, block, searched, smi->next(), searched.last());
}

ObjectBlock* loneNotexistBlock(const Blocks* blocks) {
  BlockString* block_string = blocks->getBlockString();
  if (block_string == nullptr || blocks->getUsingRange() != nullptr ||
      block_string->getNext() != nullptr) {
    return nullptr;
  }
  BlockString2* element = block_string->getBlockString2();
  BlockString1* repeated = element->getBlockString1();
  if (element->getNext() != nullptr || repeated->hasStar() || repeated->getStarSet()) {
    return nullptr;
  }
  Block* block = repeated->getBlockString0()->getBlock();
  if (block == nullptr || block->getKind() != kBKObjectBlockNOTEXIST ||
      !block->getObjectBlock()->getIsFirstInContext()) {
    return nullptr;
  }
  return block->getObjectBlock();
}

eLoneNotexist loneNotexist(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                           Blocks* blocks, monad_m& at) {
  ObjectBlock* object_block = loneNotexistBlock(blocks);
  if (object_block == nullptr) {
    return kLNOtherShape;
  }
  int64_t d = 0;
  int64_t g = 0;
  if (!object_block->getSearchRange(env, Su, Su.first(), d, g)) {
    return kLNOtherShape;
  }
  /* In an outer object of one range, the outer block's fetch may have
   * answered the search already (tql_decided_notexist.cpp). */
  const bool decided = object_block->isDecidedInOuterFetch() && Su.hasOnlyOneRange();
  if (!firstIn(Su, d, g, at) || !env->getContinueExecution() ||
      (!decided && notexistFindsObject(env, U, Su, U.first(), object_block))) {
    return kLNFails;
  }
  return kLNMatches;
}
