/*
 * The candidates that can meet across a power block with a limit (see
 * tql_power_reach.h).
 *
 * For [A] .. < N [B], a candidate of A that starts at m ends by
 * m + L - 1 (L the largest object length of A's type), so a B that
 * follows it starts from m + 1 + lower to m + L + upper, the power
 * block's bounds taken as retrieval takes them (never below 0 and never
 * above the query's largest range, which is at least 1).  A candidate of
 * A that has no candidate of B in that reach, and one of B that no
 * candidate of A reaches, cannot be in a match.
 *
 * The candidates kept are fetched by ranges of first monads: one query
 * per range, and neighbours joined into one range while few candidates
 * lie between them.
 */
#include "tql_power_reach.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/inst.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_object.h"

namespace {

/* A query costs about as much as reading this many rows of candidates
 * that are not needed, so two ranges with no more of them between are
 * fetched as one. */
const int64_t kRowsPerQuery = 8;

/* A block with more candidates than one per so many monads of the context
 * (and at least the fewest below) is fetched whole: the first monads of
 * its candidates are not read further. */
const int64_t kMonadsPerStart = 64;
const int64_t kFewestStarts = 8;

/* The object block of an element that is one object block, not starred
 * and not NOTEXIST; else null. */
ObjectBlock* plainBlock(const BlockString2* element) {
  if (element == nullptr) {
    return nullptr;
  }
  const BlockString1* repeated = element->getBlockString1();
  const Block* block = repeated->getBlockString0()->getBlock();
  if (repeated->hasStar() || block == nullptr || block->getKind() != kBKObjectBlock) {
    return nullptr;
  }
  return block->getObjectBlock();
}

/* A plain block whose candidates lie in their own monads: their first
 * monads can be had alone, and they can be fetched by first monads. */
ObjectBlock* ownMonadsBlock(const BlockString2* element) {
  ObjectBlock* block = plainBlock(element);
  if (block == nullptr ||
      strcmpNocase(block->getMonadSetRelationClause()->getMonadSetName(), "monads") != 0) {
    return nullptr;
  }
  return block;
}

/* Whether the preparation leaves the block's fetch to this file: inner
 * blocks are fetched within the bounds of all their outer candidates. */
bool fetchedHere(const ObjectBlock* block) {
  return block->getInst() == nullptr && block->getInnerBlocks() == nullptr;
}

/* The positions in from of the monads x for which some monad of to lies
 * in x + near..x + far.  Both ascend. */
std::vector<size_t> reaching(const std::vector<monad_m>& from, const std::vector<monad_m>& to,
                             int64_t near, int64_t far) {
  std::vector<size_t> found;
  size_t j = 0;
  for (size_t i = 0; i < from.size(); ++i) {
    const int64_t x = from[i];
    while (j < to.size() && to[j] < x + near) {
      ++j;
    }
    if (j < to.size() && to[j] <= x + far) {
      found.push_back(i);
    }
  }
  return found;
}

/* The ranges that hold the monads of starts at the positions given. */
std::vector<MonadSetElement> rangesOf(const std::vector<monad_m>& starts,
                                      const std::vector<size_t>& positions) {
  std::vector<MonadSetElement> ranges;
  for (size_t k = 0; k < positions.size();) {
    size_t end = k;
    while (end + 1 < positions.size() &&
           int64_t(positions[end + 1] - positions[end]) - 1 <= kRowsPerQuery) {
      ++end;
    }
    ranges.emplace_back(starts[positions[k]], starts[positions[end]]);
    k = end + 1;
  }
  return ranges;
}

/* Where the candidates of block that may lie in first..last start. */
monad_m windowFirst(monad_m first, const ObjectBlock* block) {
  return static_cast<monad_m>(
      std::max<int64_t>(1, int64_t(first) - std::max(block->getLargestObjectLength(), 1) + 1));
}

/* Fetches the candidates of block at the positions kept of starts, unless
 * they are most of them: then one query for all reads them faster. */
void fetchWhereMost(TQLExecEnv* env, ObjectBlock* block, const std::vector<monad_m>& starts,
                    const std::vector<size_t>& kept) {
  if (kept.size() * 2 <= starts.size()) {
    block->fetchOnlyStartingIn(env, rangesOf(starts, kept));
  }
}

}  // namespace

void fetchAcrossPowerBlock(TQLExecEnv* env, BlockString2* element, bool element_in_full,
                           monad_m first, monad_m last, QueryKeyMap& keys) {
  ObjectBlock* a = ownMonadsBlock(element);
  if (a == nullptr || element->getNext() == nullptr || !element->nextIsPowerBlock()) {
    return;
  }
  const Power* power = element->getPowerBlock();
  ObjectBlock* b = ownMonadsBlock(element->getNext()->getNext());
  if (b == nullptr || power->getUpper() >= kNoLimit ||
      (!fetchedHere(b) && !(element_in_full && fetchedHere(a)))) {
    return;
  }
  const int64_t upper = power->getUpper();
  const int64_t lower = std::min<int64_t>({std::max<int64_t>(power->getLower(), 0), upper, 1});
  const int64_t near = 1 + lower;
  const int64_t far = std::max(a->getLargestObjectLength(), 1) + upper;

  /* Blocks with many candidates meet nearly everywhere, and the fetch
   * of them all is cheaper. */
  const int32_t most = static_cast<int32_t>(
      std::max<int64_t>(kFewestStarts, (int64_t(last) - first + 1) / kMonadsPerStart));
  std::vector<monad_m> a_starts;
  std::vector<monad_m> b_starts;
  if (!a->getCandidateStarts(env, keys, windowFirst(first, a), last, most, a_starts) ||
      !b->getCandidateStarts(env, keys, windowFirst(first, b), last, most, b_starts)) {
    return;
  }
  if (element_in_full && fetchedHere(a)) {
    fetchWhereMost(env, a, a_starts, reaching(a_starts, b_starts, near, far));
  }
  if (fetchedHere(b)) {
    fetchWhereMost(env, b, b_starts, reaching(b_starts, a_starts, -far, -near));
  }
}

bool mayStartIn(const BlockString2* element, int64_t first, int64_t last) {
  const ObjectBlock* block = plainBlock(element);
  if (block == nullptr || block->getInst() == nullptr || block->isFetchedByNeed() ||
      !block->getInst()->getBody()->getIsFrozen()) {
    return true;
  }
  if (first > last) {
    return false;
  }
  const InstSkipList& candidates = block->getInst()->getBody()->getSkipList();
  const InstSkipListConstIterator it =
      candidates.findFirstAtOrAfter(static_cast<monad_m>(std::max<int64_t>(first, 0)));
  return it.hasNext() && it.currentFirstMonad() <= last;
}

/*
 * The object block's part.
 */

bool ObjectBlock::getCandidateStarts(TQLExecEnv* env, QueryKeyMap& keys, monad_m first,
                                     monad_m last, int32_t most,
                                     std::vector<monad_m>& starts) {
  starts.clear();
  if (!m_inst) {
    shareInst(keys);
  }
  if (m_inst && !m_start_fetch && m_inst->getBody()->getIsFrozen()) {
    const InstSkipList& candidates = m_inst->getBody()->getSkipList();
    InstSkipListConstIterator it = candidates.findFirstAtOrAfter(first);
    while (it.hasNext() && it.currentFirstMonad() <= last) {
      starts.push_back(it.currentFirstMonad());
      if (it.nextFirstMonad() == 0) {
        break;
      }
    }
    return true;
  }
  bool all = false;
  if (!env->getDB()->getStartMonads(getObjectTypeName(), m_prequery_string, first, last, most,
                                    starts, all)) {
    throw OmfDBDBError();
  }
  return all;
}

bool ObjectBlock::fetchOnlyStartingIn(TQLExecEnv* env,
                                      const std::vector<MonadSetElement>& ranges) {
  if (m_inst || strcmpNocase(m_clause->getMonadSetName(), "monads") != 0) {
    return false;
  }
  std::unique_ptr<InstStartFetch> fetch = env->getDB()->prepareInstStartFetch(
      getObjectTypeName(), getObjectTypeId(), m_prequery_string, m_object->getFeatureInfos());
  if (!fetch) {
    return false;
  }
  std::unique_ptr<Inst> inst(new Inst(m_object->getFeatureNames()));
  for (const MonadSetElement& range : ranges) {
    if (!fetch->fetchStartingIn(range.first(), range.last(), inst.get())) {
      throw OmfDBDBError();
    }
  }
  inst->freeze();
  m_inst = std::move(inst);
  m_fetched_in_part = true;
  return true;
}
