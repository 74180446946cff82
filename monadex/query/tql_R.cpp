/*
 * Retrieval: the functions of tql_R.h, one per class of the query tree.
 *
 * A straw grows from the front: a sequence element's straws are made
 * first, then for each of them the rest of the sequence from the monad
 * after its last, and the element's objects are copied in front of every
 * straw the rest gave.  Between two elements written without "!" the type
 * pass has put an optional gap, so such elements also match across one gap
 * of the substrate.
 *
 * Object references: a constraint that reads other blocks is tested once
 * per binding, a choice of one matched object for each block it reads, from
 * the straws that the declaring sequence elements are extending and their
 * inner sheaves.  A binding holds each block's matched object at that
 * block's place among the blocks the constraint reads.
 */
#include "monadex/query/tql_R.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/omfdb/inst.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_feature.h"
#include "monadex/query/tql_feature_constraints.h"
#include "monadex/query/tql_object.h"
#include "monadex/query/tql_query.h"
#include "monadex/query/tql_sheaf.h"
#include "monadex/query/tql_start_monad_iterator.h"
#include "tql_power_reach.h"
#include "tql_notexist.h"

namespace {

const char SOURCE[] = "tql_R";

typedef std::unique_ptr<ListOfStraws> Straws;
typedef std::unique_ptr<StartMonadIterator> SMI;

/* Straws and matched objects are made in the statement's sheaf arena. */
SheafArena& arenaOf(TQLExecEnv* env) { return *env->getSheafArena(); }

/* A sheaf made by retrieval keeps the arena its straws lie in. */
Sheaf* newSheaf(TQLExecEnv* env, Sheaf* sheaf) {
  /* Freed if the arena cannot be made for it. */
  std::unique_ptr<Sheaf> owned(sheaf);
  owned->keepArena(env->getSheafArena());
  return owned.release();
}

ListOfStraws* oneEmptyMatch(TQLExecEnv* env, monad_m Sm) {
  SheafArena& arena = arenaOf(env);
  Straw* straw = Straw::newIn(arena);
  straw->append(MatchedObject::newIn(arena, static_cast<monad_m>(Sm - 1)));
  ListOfStraws* list = new ListOfStraws();
  list->appendStraw(straw);
  return list;
}

/*
 * Feature constraints.
 */

class BindingMaker {
public:
  explicit BindingMaker(const FFeatures* constraints)
      : m_bits(constraints->getReferencedBlockBits()),
        m_blocks(constraints->getReferencedBlocks()) {}

  std::vector<ReferenceBinding> make(const FFeatures* constraints) const {
    std::vector<ReferenceBinding> list;
    for (const BlockString2* element : constraints->getDeclaringElements()) {
      const Straw* straw = element->getCurrentStraw();
      if (straw == nullptr) {
        continue;
      }
      StrawConstIterator mos = straw->constIterator();
      while (mos.hasNext()) {
        list = join(list, bindingsOf(mos.next()));
      }
    }
    return list;
  }

private:
  static bool isEmpty(const ReferenceBinding& binding) {
    return std::all_of(binding.begin(), binding.end(),
                       [](const MatchedObject* mo) { return mo == nullptr; });
  }

  /* Each binding of a with each non-empty binding of b. */
  std::vector<ReferenceBinding> join(const std::vector<ReferenceBinding>& a,
                                     const std::vector<ReferenceBinding>& b) const {
    std::vector<ReferenceBinding> joined;
    if (a.empty() || b.empty()) {
      for (const ReferenceBinding& binding : a.empty() ? b : a) {
        if (!isEmpty(binding)) {
          joined.push_back(binding);
        }
      }
      return joined;
    }
    for (const ReferenceBinding& left : a) {
      for (const ReferenceBinding& right : b) {
        if (isEmpty(right)) {
          continue;
        }
        ReferenceBinding both = left;
        for (size_t i = 0; i < both.size(); ++i) {
          if (right[i]) {
            both[i] = right[i];
          }
        }
        joined.push_back(both);
      }
    }
    return joined;
  }

  /* The object itself when its block is read, with the bindings of its
   * inner sheaf. */
  std::vector<ReferenceBinding> bindingsOf(const MatchedObject* mo) const {
    std::vector<ReferenceBinding> own;
    const ObjectBlockBase* block = mo->getObjectBlock();
    if (block && mo->isObject()) {
      const int32_t number = block->getNodeNumber();
      if (number >= 0 && static_cast<size_t>(number) < m_bits.size() && m_bits[number]) {
        ReferenceBinding binding(m_blocks.size(), nullptr);
        const size_t place =
            std::find(m_blocks.begin(), m_blocks.end(), number) - m_blocks.begin();
        binding[place] = mo;
        own.push_back(binding);
      }
    }
    const Sheaf* inner = mo->getSheaf();
    if (inner == nullptr || inner->isFail()) {
      return own;
    }
    std::vector<ReferenceBinding> all;
    SheafConstIterator straws = inner->constIterator();
    while (straws.hasNext()) {
      StrawConstIterator mos = straws.next()->constIterator();
      while (mos.hasNext()) {
        const std::vector<ReferenceBinding> joined = join(own, bindingsOf(mos.next()));
        all.insert(all.end(), joined.begin(), joined.end());
      }
    }
    return all;
  }

  const std::vector<bool>& m_bits;
  const std::vector<int32_t>& m_blocks;
};

inline bool R_features(TQLExecEnv* env, const TQLObject& object, FFeatures* constraints) {
  if (constraints == nullptr) {
    return true;
  }
  if (!constraints->refersToOtherBlocks()) {
    return constraints->exec(env, object, nullptr);
  }
  for (const ReferenceBinding& binding : BindingMaker(constraints).make(constraints)) {
    if (constraints->exec(env, object, &binding)) {
      return true;
    }
  }
  return false;
}

bool passesFirstLast(eFirstLast first_last, const InstObject& object, const SetOfMonads& Su) {
  switch (first_last) {
    case kFLFirst:
      return object.first() == Su.first();
    case kFLLast:
      return object.last() == Su.last();
    case kFLFirstAndLast:
      return object.first() == Su.first() && object.last() == Su.last();
    case kFLNone:
      return true;
  }
  MONADEX_THROW(MonadexException, SOURCE, "Unknown first/last kind");
}

/* R_object_passes, here where R_object_block calls it for every
 * candidate. */
inline bool monadsPass(const SetOfMonads& U, const SetOfMonads& Su, const ObjectBlock* block,
                       const InstObject& o, bool one_range_fails, SetOfMonads& M) {
  if (!passesFirstLast(block->getFirstLast(), o, Su)) {
    return false;
  }
  M.clear();
  o.getMonads(M);
  return block->getMonadSetRelationClause()->operation(M, U, Su) &&
         !(one_range_fails && M.hasOnlyOneRange());
}

inline bool objectPasses(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                         ObjectBlock* block, const InstObject& o, bool one_range_fails,
                         SetOfMonads& M) {
  if (!monadsPass(U, Su, block, o, one_range_fails, M)) {
    return false;
  }
  block->getObject()->setCurrentObject(o);
  return R_features(env, *block->getObject(), block->getFeatureConstraints());
}

/* Every straw of list with s in front, moved to result: copies of s's
 * matched objects for all but the last straw, which takes them over when
 * s is the last prefix. */
void prependAndMove(TQLExecEnv* env, ListOfStraws* list, Straw& s, bool s_is_last,
                    ListOfStraws& result) {
  std::unique_ptr<ListOfStraws> owned(list);
  while (Straw* taken = list->takeFirst()) {
    StrawPtr t(taken);
    if (t->isEmpty()) {
      continue;
    }
    if (s_is_last && list->isEmpty()) {
      t->prependMoved(s);
    } else {
      t->prepend(s, &arenaOf(env));
    }
    result.appendStraw(t.release());
  }
}

ListOfStraws* R_block_string2_sequence(TQLExecEnv* env, const SetOfMonads& U,
                                       const SetOfMonads& Su, monad_m Sm, monad_m max_range,
                                       BlockString2* element) {
  Straws F(R_block_string1(env, U, Su, Sm, max_range, element->getBlockString1()));
  Straws result(new ListOfStraws());
  if (F->isEmpty()) {
    return result.release();
  }
  SheafConstIterator straws = F->constIterator();
  while (straws.hasNext()) {
    Straw* s = straws.next();
    element->setCurrentStraw(s);
    /* After the last monad the rest still runs: an element that must take
     * a monad finds none there, one that can match empty (a star admitting
     * 0, NOTEXIST, an optional gap) matches empty as anywhere else. */
    const int64_t next_start = int64_t(s->getLast()) + 1;
    if (next_start > int64_t(kNoLimit) + 1) {
      continue;
    }
    prependAndMove(env,
                   R_block_string2(env, U, Su, static_cast<monad_m>(next_start), max_range,
                                   element->getNext()),
                   *s, true, *result);
  }
  return result.release();
}

/* The element after the power block starts from lower to upper monads
 * after the last monad of this one, never before its lower bound. */
ListOfStraws* R_block_string2_power_block(TQLExecEnv* env, const SetOfMonads& U,
                                          const SetOfMonads& Su, monad_m Sm, monad_m max_range,
                                          BlockString2* element) {
  Straws F(R_block_string1(env, U, Su, Sm, max_range, element->getBlockString1()));
  Straws result(new ListOfStraws());
  if (F->isEmpty()) {
    return result.release();
  }
  const Power* power = element->getPowerBlock();
  const int64_t upper = std::min<int64_t>(power->getUpper(), max_range);
  const int64_t lower = std::min<int64_t>(std::max<int64_t>(power->getLower(), 0), upper);
  SheafConstIterator straws = F->constIterator();
  while (straws.hasNext()) {
    Straw* s = straws.next();
    element->setCurrentStraw(s);
    const int64_t e = int64_t(s->getLast()) + 1 + lower;
    if (e > kNoLimit) {
      continue;
    }
    /* Nothing is tried where no candidate of the element after the power
     * block starts within reach. */
    if (!mayStartIn(element->getNext()->getNext(), e,
                    upper >= kNoLimit ? int64_t(Su.last())
                                      : std::min<int64_t>(Su.last(),
                                                          int64_t(s->getLast()) + upper + 1))) {
      continue;
    }
    const monad_m start = static_cast<monad_m>(e);
    SetOfMonads U1;
    SetOfMonads Su1;
    copyFromMonad(U, start, U1);
    copyFromMonad(Su, start, Su1);
    if (U1.isEmpty() || Su1.isEmpty()) {
      continue;
    }
    const int64_t latest =
        upper >= kNoLimit ? Su1.last()
                          : std::min<int64_t>(Su1.last(), int64_t(s->getLast()) + upper + 1);
    BlockString2* after = element->getNext()->getNext();
    if (after == nullptr) {
      MONADEX_THROW(MonadexException, SOURCE,
                    "R_block_string2_power_block(): We should not have a .. at the end of "
                    "something!");
    }
    SMI smi(after->getBlockString1()->getSMI(env, U, Su, start));
    while (smi->hasNext()) {
      const monad_m u = smi->next();
      if (u > latest) {
        break;
      }
      if (u < start) {
        continue;
      }
      prependAndMove(env, R_block_string2(env, U, Su, u, max_range, after), *s, false,
                     *result);
    }
  }
  return result.release();
}

ListOfStraws* R_block_string0(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                              monad_m Sm, monad_m max_range, const BlockString0* content) {
  if (content->getBlock()) {
    return R_block(env, U, Su, Sm, content->getBlock());
  }
  return R_block_string(env, U, Su, Sm, max_range, content->getBlockString());
}

/* NOTEXIST [X]: one empty match when no X starts in the block's search
 * set from Sm on (from the universe's start for the first block of a
 * context), else nothing. */
ListOfStraws* R_notexist_block(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                               monad_m Sm, Block* block) {
  ObjectBlock* object_block = block->getObjectBlock();
  bool found;
  if (object_block->getIsFirstInContext()) {
    found = notexistFindsObject(env, U, Su, U.first(), object_block);
  } else {
    SetOfMonads U1;
    SetOfMonads Su1;
    copyFromMonad(U, Sm, U1);
    copyFromMonad(Su, Sm, Su1);
    found = notexistFindsObject(env, U1, Su1, Sm, object_block);
  }
  return found ? new ListOfStraws() : oneEmptyMatch(env, Sm);
}

bool allWritten(const Straw& straw) {
  for (StrawConstIterator it = straw.constIterator(); it.hasNext();) {
    if (!it.next()->isWritten()) {
      return false;
    }
  }
  return true;
}

/* Keeps in each straw of source the matched objects that are retrieved
 * (the others are disposed of) and moves the straws left with one to
 * target.  With inner, the inner sheaves of the objects kept are treated
 * the same way. */
void moveRetrieved(ListOfStraws& source, ListOfStraws& target, bool inner) {
  while (Straw* taken = source.takeFirst()) {
    StrawPtr straw(taken);
    if (!inner && allWritten(*straw)) {
      target.appendStraw(straw.release());
      continue;
    }
    /* The straw is refilled with what it keeps. */
    Lring<MatchedObject> kept;
    while (MatchedObject* taken_mo = straw->takeFirst()) {
      MatchedObjectPtr mo(taken_mo);
      if (!mo->isWritten()) {
        continue;
      }
      Sheaf* sheaf = mo->getSheaf();
      if (inner && sheaf && !sheaf->isFail()) {
        ListOfStraws* list = sheaf->get_plist();
        ListOfStraws all;
        all.swap(*list);
        moveRetrieved(all, *list, true);
      }
      kept.append(mo.release());
    }
    straw->forgetMatchedObjects();
    while (MatchedObject* mo = kept.takeFirst()) {
      straw->append(mo);
    }
    if (!straw->isEmpty()) {
      target.appendStraw(straw.release());
    }
  }
}

}  // namespace

void copyFromMonad(const SetOfMonads& S, monad_m m, SetOfMonads& D) {
  D = S;
  if (!S.isEmpty() && int64_t(m) - 1 >= S.first()) {
    D.removeMSE(S.first(), m - 1);
  }
}

bool needsSubstrateGap(Blocks* blocks) {
  BlockString* block_string = blocks->getBlockString();
  if (block_string == nullptr) {
    return false;
  }
  for (BlockString* alternative = block_string; alternative;
       alternative = alternative->getNext()) {
    bool has_gap = false;
    for (BlockString2* element = alternative->getBlockString2(); element && !has_gap;
         element = element->getNext()) {
      const BlockString1* repeated = element->getBlockString1();
      const Block* block = repeated->getBlockString0()->getBlock();
      has_gap = !repeated->hasStar() && block && block->getKind() == kBKGapBlock;
    }
    if (!has_gap) {
      return false;
    }
  }
  return true;
}

Sheaf* R_topograph(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                   monad_m max_range, Topograph* topograph) {
  /* What retrieval lets go of is reused for what it makes next. */
  SheafArena::Recycling recycling(env->getSheafArena().get());
  std::unique_ptr<Sheaf> sheaf(R_blocks(env, U, Su, topograph->getBlocks(), true, max_range));
  if (!sheaf->isFail()) {
    ListOfStraws* list = sheaf->get_plist();
    ListOfStraws all;
    all.swap(*list);
    moveRetrieved(all, *list, true);
  }
  return sheaf.release();
}

Sheaf* R_blocks(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su, Blocks* blocks,
                bool callback_allowed, monad_m max_range) {
  TQLExecCallback* callback = callback_allowed ? env->getCallback() : nullptr;
  bool keep = true;
  if (callback) {
    env->setContinueExecution(callback->startRetrieval(keep));
    if (!env->getContinueExecution()) {
      callback->endRetrieval(true);
      return newSheaf(env, new Sheaf(true));
    }
  }
  if (!callback_allowed) {
    monad_m at = 0;
    switch (loneNotexist(env, U, Su, blocks, at)) {
      case kLNFails:
        return newSheaf(env, new Sheaf(true));
      case kLNMatches:
        return newSheaf(env, new Sheaf(oneEmptyMatch(env, at)));
      case kLNOtherShape:
        break;
    }
  }
  Straws result(new ListOfStraws());
  bool found = false;
  if (BlockString* block_string = blocks->getBlockString()) {
    const UsingRange* range = blocks->getUsingRange();
    int64_t count = 0;
    SMI smi(contextStartMonads(env, U, Su, block_string));
    while (env->getContinueExecution() && smi->hasNext()) {
      const monad_m m = smi->next();
      Straws L(R_block_string(env, U, Su, m, max_range, block_string));
      if (L->isEmpty()) {
        continue;
      }
      found = true;
      Straws X;
      if (range == nullptr) {
        X = std::move(L);
      } else {
        const int64_t start = range->getStart();
        const int64_t end = range->getEnd();
        Straws retrieved(new ListOfStraws());
        const int64_t n = retrieved->appendRetrieved(L.release());
        if (n == 0) {
          continue;
        }
        if (count > end) {
          break;
        }
        if (count + n < start) {
          count += n;
          continue;
        }
        if (count >= start && count + n - 1 <= end) {
          X = std::move(retrieved);
        } else {
          X.reset(new ListOfStraws());
          X->takeRange(retrieved.release(),
                       static_cast<int32_t>(std::max<int64_t>(0, start - count)),
                       static_cast<int32_t>(end - std::max(start, count)));
        }
        count += n;
      }
      if (callback) {
        env->setContinueExecution(callback->addStraw(X.get()));
      }
      if (!callback_allowed && range == nullptr) {
        /* An inner context keeps every matched object until retrieval
         * ends, for the object references that read them; R_topograph
         * then keeps what is retrieved. */
        result->appendList(X.release());
      } else if (keep) {
        moveRetrieved(*X, *result, false);
      }
    }
  } else {
    /* Every member must match somewhere; each straw holds one match. */
    found = true;
    for (UnorderedGroupNode* node = blocks->getUnorderedGroup()->getFirst(); node;
         node = node->getNext()) {
      Straws straws(new ListOfStraws());
      SMI smi(node->getSMI(env, U, Su, Su.first()));
      while (env->getContinueExecution() && smi->hasNext()) {
        R_object_block(env, U, Su, smi->next(), node->getObjectBlock(), straws.get());
      }
      found = found && !straws->isEmpty();
      result->appendList(straws.release());
    }
  }

  const bool go_on = env->getContinueExecution();
  if (callback) {
    callback->endRetrieval(!go_on || !found);
    return newSheaf(env, new Sheaf(!go_on || !found));
  }
  if (!go_on || !found) {
    return newSheaf(env, new Sheaf(true));
  }
  return newSheaf(env, new Sheaf(result.release()));
}

ListOfStraws* R_block_string(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                             monad_m Sm, monad_m max_range, BlockString* block_string) {
  Straws result(R_block_string2(env, U, Su, Sm, max_range, block_string->getBlockString2()));
  for (BlockString* alternative = block_string->getNext(); alternative;
       alternative = alternative->getNext()) {
    result->appendList(
        R_block_string2(env, U, Su, Sm, max_range, alternative->getBlockString2()));
  }
  return result.release();
}

ListOfStraws* R_block_string2(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                              monad_m Sm, monad_m max_range, BlockString2* element) {
  if (element->getNext() == nullptr) {
    return R_block_string1(env, U, Su, Sm, max_range, element->getBlockString1());
  }
  if (element->nextIsPowerBlock()) {
    return R_block_string2_power_block(env, U, Su, Sm, max_range, element);
  }
  return R_block_string2_sequence(env, U, Su, Sm, max_range, element);
}

/* A starred element: all ways of matching it n times in a row, for each n
 * of the star set, fewest repetitions first.  A repetition that does not
 * move past the one before it would repeat itself without end; such
 * repetitions are not made. */
ListOfStraws* R_block_string1(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                              monad_m Sm, monad_m max_range, BlockString1* element) {
  const BlockString0* content = element->getBlockString0();
  const SetOfMonads* star = element->getStarSet();
  if (star == nullptr) {
    return R_block_string0(env, U, Su, Sm, max_range, content);
  }
  Straws level(R_block_string0(env, U, Su, Sm, max_range, content));
  if (level->isEmpty()) {
    return star->isMember(0) ? oneEmptyMatch(env, Sm) : new ListOfStraws();
  }
  Straws result(star->isMember(0) ? oneEmptyMatch(env, Sm) : new ListOfStraws());
  if (star->isMember(1)) {
    result->appendCopies(*level);
  }
  for (int64_t n = 2; n <= star->last(); ++n) {
    Straws next_level(new ListOfStraws());
    SheafConstIterator straws = level->constIterator();
    while (straws.hasNext()) {
      const Straw* s = straws.next();
      const int64_t next_start = int64_t(s->getLast()) + 1;
      if (next_start > kNoLimit) {
        continue;
      }
      Straws T(
          R_block_string0(env, U, Su, static_cast<monad_m>(next_start), max_range, content));
      while (Straw* taken = T->takeFirst()) {
        StrawPtr t(taken);
        if (t->getLast() > s->getLast()) {
          t->prepend(*s, &arenaOf(env));
          next_level->appendStraw(t.release());
        }
      }
    }
    if (next_level->isEmpty()) {
      break;
    }
    if (star->isMember(static_cast<monad_m>(n))) {
      result->appendCopies(*next_level);
    }
    level = std::move(next_level);
  }
  return result.release();
}

ListOfStraws* R_block(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su, monad_m Sm,
                      Block* block) {
  Straws result(new ListOfStraws());
  switch (block->getKind()) {
    case kBKOptGapBlock:
    case kBKGapBlock: {
      MatchedObject* mo = R_gap_block(env, Su, Sm, block->getAnyGapBlock(),
                                      block->getKind() == kBKOptGapBlock ? EMPTY_mo : NIL_mo);
      if (mo) {
        Straw* straw = Straw::newIn(arenaOf(env));
        straw->append(mo);
        result->appendStraw(straw);
      }
      return result.release();
    }
    case kBKObjectBlock:
      R_object_block(env, U, Su, Sm, block->getObjectBlock(), result.get());
      return result.release();
    case kBKObjectBlockNOTEXIST:
      return R_notexist_block(env, U, Su, Sm, block);
    default:
      MONADEX_THROW(MonadexException, SOURCE, "Unknown object block kind");
  }
}

bool R_object_passes(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                     ObjectBlock* block, const InstObject& o, bool one_range_fails,
                     SetOfMonads& M) {
  return objectPasses(env, U, Su, block, o, one_range_fails, M);
}

bool R_object_monads_pass(const SetOfMonads& U, const SetOfMonads& Su, const ObjectBlock* block,
                          const InstObject& o, SetOfMonads& M) {
  return monadsPass(U, Su, block, o, false, M);
}

void R_object_block(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su, monad_m Sm,
                    ObjectBlock* block, ListOfStraws* result) {
  block->fetchStartingAt(Sm);
  const InstBody* body = block->getInst()->getBody();
  InstSkipListConstIterator it;
  body->findStartingAt(Sm, it);
  TQLObject& object = *block->getObject();
  const bool inner_needs_gap = block->getInnerBlocks() && it.hasNext() &&
                               it.currentFirstMonad() == Sm &&
                               needsSubstrateGap(block->getInnerBlocks());
  while (it.hasNext() && it.currentFirstMonad() == Sm) {
    const InstObject* o = it.next();
    SetOfMonads M;
    if (!objectPasses(env, U, Su, block, *o, inner_needs_gap, M)) {
      continue;
    }
    std::unique_ptr<Sheaf> inner;
    if (block->getInnerBlocks()) {
      block->fetchInnerFor(M);
      inner.reset(R_blocks(env, SetOfMonads(o->first(), o->last()), M, block->getInnerBlocks(),
                           false, kNoLimit));
      if (inner->isFail()) {
        continue;
      }
    }
    ObjectBlockBase* copy = block->getRegisteredCopy();
    if (copy == nullptr) {
      MONADEX_THROW(MonadexException, SOURCE, "ObjectBlockBase was 0");
    }
    SheafArena& arena = arenaOf(env);
    MatchedObject* mo = MatchedObject::newIn(arena, o->getID_D(), M, inner.release(), copy);
    StrawPtr straw(Straw::newIn(arena));
    straw->append(mo);
    for (int32_t i = 0; i < block->getNoOfFeatureRetrievalFeatures(); ++i) {
      block->getFeatureRetrievalFeature(i)->addValuesToMatchedObject(mo, object, false);
    }
    result->appendStraw(straw.release());
  }
}

MatchedObject* R_gap_block(TQLExecEnv* env, const SetOfMonads& Su, monad_m Sm,
                           GapBlock* gap_block, eGapMode mode) {
  monad_m gap_last = 0;
  if (Su.gapExists(Sm, gap_last)) {
    const SetOfMonads G(Sm, gap_last);
    std::unique_ptr<Sheaf> inner;
    if (gap_block->getInnerBlocks()) {
      inner.reset(R_blocks(env, G, G, gap_block->getInnerBlocks(), false, kNoLimit));
      if (inner->isFail()) {
        return nullptr;
      }
    }
    const eRetrieval retrieval = gap_block->getRetrieval();
    return MatchedObject::newIn(arenaOf(env), G, gap_block->getRegisteredCopy(),
                                retrieval != kNoRetrieve, retrieval == kRetrieveFocus,
                                inner.release());
  }
  switch (mode) {
    case EMPTY_mo:
      return MatchedObject::newIn(arenaOf(env), static_cast<monad_m>(Sm - 1));
    case NIL_mo:
      return nullptr;
  }
  MONADEX_THROW(MonadexException, SOURCE, "mo_kind was neither EMPTY_mo nor NIL_mo");
}

