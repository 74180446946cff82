/*
 * The preparation of a checked query for retrieval: the choice of a
 * strategy, every object block's pre-query string (the SQL condition of
 * the constraints the database can check) and query key, one fetch of
 * candidates per key, and the copies of the blocks that the result keeps.
 *
 * Retrieval tests every candidate against its block's constraints again,
 * so a database filter only has to let through every object that can
 * match: a comparison the database cannot state is left out where leaving
 * it out weakens the condition, and makes the whole part go where it would
 * strengthen it (under an odd number of NOTs the roles of AND and OR
 * change).
 *
 * Under the default strategy candidates are fetched from the top down,
 * each object block within the bounds of the candidates of the block
 * around it.  The innermost-first strategy fetches the innermost blocks
 * (which must carry constraints the database can use) first, and each
 * block around them only where they found something.
 *
 * Blocks with equal query keys share one fetched set: the key holds the
 * block's context, type, pre-query string, relation clause and the
 * features fetched.
 *
 * A block that comes after an object block of its sequence is tried only
 * where the straws before it end, so it fetches nothing here: retrieval
 * fetches its candidates at each start monad it asks for, once (fetch by
 * need).  Its search set can be left out, because retrieval tests each
 * candidate's monads against the universe and the substrate, which lie
 * within the search set.  Blocks read by a start-monad iterator (the
 * first of a sequence, the one after a power block) and blocks with
 * inner blocks, whose fetched bounds the inner blocks need, are fetched
 * in full.
 */
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/inst.h"
#include "monadex/omfdb/inst_object.h"
#include "monadex/omfdb/omf_ffeatures.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_R.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_feature_constraints.h"
#include "monadex/query/tql_object.h"
#include "monadex/query/tql_query.h"
#include "tql_decided_notexist.h"
#include "tql_followed_blocks.h"
#include "tql_power_reach.h"
#include "tql_query_walk.h"

namespace {

const char SOURCE[] = "tql_query";
const char R_SOURCE[] = "tql_R";

void checkStrategy(eAggregateQueryStrategy strategy) {
  if (strategy != kAQSDefault && strategy != kAQSInnermostFirst) {
    MONADEX_THROW(MonadexException, SOURCE, "Unknown aggregate query strategy");
  }
}

std::vector<BlockString*> alternativesOf(BlockString* block_string) {
  return chainNodes(block_string, &BlockString::getNext);
}

std::vector<BlockString2*> elementsOf(BlockString* alternative) {
  return chainNodes(alternative->getBlockString2(), &BlockString2::getNext);
}

/* The members of a group from its last list node to its first: the order
 * in which they were written. */
std::vector<UnorderedGroupNode*> membersOf(UnorderedGroup* group) {
  return writtenOrder(group->getFirst(), &UnorderedGroupNode::getNext);
}

/*
 * The choice of strategy.
 */

void innermostBlocks(const Blocks* blocks, bool& ok);

bool hasReferenceUsage(const FFeatures* constraints) {
  for (const FeatureComparison* comparison : constraints->comparisonsInWrittenOrder()) {
    if (comparison->getValue() &&
        comparison->getValue()->getKind() == kValObjectReferenceUsage) {
      return true;
    }
  }
  return false;
}

void innermostObjectBlock(const ObjectBlock* block, bool& ok) {
  const FFeatures* constraints = block->getFeatureConstraints();
  if (constraints && hasReferenceUsage(constraints)) {
    ok = false;
  } else if (block->getInnerBlocks()) {
    innermostBlocks(block->getInnerBlocks(), ok);
  } else {
    ok = constraints != nullptr;
  }
}

/* Whether the element holds a plain object block outside object and gap
 * blocks. */
bool containsPlainObjectBlock(const BlockString1* element) {
  const BlockString0* content = element->getBlockString0();
  if (content->getBlock()) {
    return content->getBlock()->getKind() == kBKObjectBlock;
  }
  for (BlockString* alternative : alternativesOf(content->getBlockString())) {
    for (BlockString2* inner : elementsOf(alternative)) {
      if (containsPlainObjectBlock(inner->getBlockString1())) {
        return true;
      }
    }
  }
  return false;
}

void innermostSequence(BlockString* alternative, bool& ok);

void innermostElement(const BlockString1* element, bool& ok) {
  if (element->hasStar()) {
    ok = false;
    return;
  }
  const BlockString0* content = element->getBlockString0();
  if (content->getBlockString()) {
    for (BlockString* alternative : alternativesOf(content->getBlockString())) {
      innermostSequence(alternative, ok);
      if (!ok) {
        return;
      }
    }
    return;
  }
  const Block* block = content->getBlock();
  switch (block->getKind()) {
    case kBKOptGapBlock:
    case kBKGapBlock:
      ok = block->getAnyGapBlock()->getInnerBlocks() == nullptr;
      return;
    case kBKObjectBlockNOTEXIST:
      ok = false;
      return;
    case kBKPowerBlock:
      return;
    case kBKObjectBlock:
      innermostObjectBlock(block->getObjectBlock(), ok);
      return;
  }
  MONADEX_THROW(MonadexException, SOURCE, "Unknown block type");
}

/* Each element needs a plain object block in itself or after it. */
void innermostSequence(BlockString* alternative, bool& ok) {
  const std::vector<BlockString2*> elements = elementsOf(alternative);
  std::vector<bool> object_block_from(elements.size() + 1, false);
  for (size_t i = elements.size(); i-- > 0;) {
    object_block_from[i] =
        object_block_from[i + 1] || containsPlainObjectBlock(elements[i]->getBlockString1());
  }
  for (size_t i = 0; i < elements.size() && ok; ++i) {
    if (!object_block_from[i]) {
      ok = false;
      return;
    }
    innermostElement(elements[i]->getBlockString1(), ok);
  }
}

void innermostBlocks(const Blocks* blocks, bool& ok) {
  if (blocks->getBlockString()) {
    for (BlockString* alternative : alternativesOf(blocks->getBlockString())) {
      innermostSequence(alternative, ok);
      if (!ok) {
        return;
      }
    }
    return;
  }
  for (UnorderedGroupNode* node : membersOf(blocks->getUnorderedGroup())) {
    innermostObjectBlock(node->getObjectBlock(), ok);
    if (!ok) {
      return;
    }
  }
}

/*
 * Query keys.
 */

struct KeyMaker {
  OmfDB* db;
  QueryKeyMap& keys;

  void addObjectBlock(ObjectBlock* block, const std::string& prefix,
                      const std::string& clause_text) {
    block->calculatePrequeryString(db);
    block->makeQueryKey(prefix, clause_text);
    keys.insert(std::make_pair(block->getQueryKey(), block));
  }

  /* Default: each block's key after the key of the block around it. */
  void topDown(Blocks* blocks, const std::string& prefix) {
    if (blocks->getBlockString()) {
      for (BlockString* alternative : alternativesOf(blocks->getBlockString())) {
        topDownSequence(alternative, prefix);
      }
      return;
    }
    const std::vector<UnorderedGroupNode*> members = membersOf(blocks->getUnorderedGroup());
    /* The k-th list node carries the group's mark k times. */
    std::string node_prefix = prefix;
    std::vector<std::string> prefixes;
    for (size_t i = 0; i < members.size(); ++i) {
      node_prefix += "unorderedgroup,";
      prefixes.push_back(node_prefix);
    }
    for (size_t i = 0; i < members.size(); ++i) {
      ObjectBlock* block = members[i]->getObjectBlock();
      topDownObjectBlock(block, prefixes[members.size() - 1 - i]);
    }
  }

  void topDownSequence(BlockString* alternative, const std::string& prefix) {
    for (BlockString2* element : elementsOf(alternative)) {
      const BlockString0* content = element->getBlockString1()->getBlockString0();
      if (content->getBlockString()) {
        for (BlockString* inner : alternativesOf(content->getBlockString())) {
          topDownSequence(inner, prefix);
        }
        continue;
      }
      Block* block = content->getBlock();
      switch (block->getKind()) {
        case kBKOptGapBlock:
        case kBKGapBlock:
          if (block->getAnyGapBlock()->getInnerBlocks()) {
            topDown(block->getAnyGapBlock()->getInnerBlocks(), prefix + "gap," + ";");
          }
          break;
        case kBKObjectBlock:
        case kBKObjectBlockNOTEXIST:
          topDownObjectBlock(block->getObjectBlock(), prefix);
          break;
        case kBKPowerBlock:
          break;
        default:
          MONADEX_THROW(MonadexException, SOURCE, "Unknown block type");
      }
    }
  }

  /* The inner blocks are fetched within the bounds of the block's
   * candidates, so their keys begin with its key.  A block that fetches
   * only its objects of several ranges says so there: its key stays that
   * of every block of its type, whose fetch it may share, but its inner
   * blocks' fetches hold less than those of a block that fetched all. */
  void topDownObjectBlock(ObjectBlock* block, const std::string& prefix) {
    addObjectBlock(block, prefix, block->getMonadSetRelationClause()->toString());
    if (block->getInnerBlocks()) {
      decideNotexistInFetch(db, block, keys);
      const char* several = block->matchesSeveralRangesOnly() ? "#SEVERALRANGES#" : "";
      topDown(block->getInnerBlocks(), block->getQueryKey() + several + ";");
    }
  }

  /* Innermost first: each node's canonical text from its children's. */
  std::string bottomUp(Blocks* blocks) {
    if (blocks->getBlockString()) {
      return bottomUpBlockString(blocks->getBlockString());
    }
    /* Each list node: its block's text, ";" and the following nodes'. */
    std::string rest;
    for (UnorderedGroupNode* node : membersOf(blocks->getUnorderedGroup())) {
      rest = bottomUpObjectBlock(node->getObjectBlock()) + ";" + rest;
    }
    return "unorderedgroup," + rest;
  }

  std::string bottomUpBlockString(BlockString* block_string) {
    std::string text;
    for (BlockString* alternative : alternativesOf(block_string)) {
      if (alternative != block_string) {
        text += ";";
      }
      std::string sequence;
      for (BlockString2* element : elementsOf(alternative)) {
        if (element != alternative->getBlockString2()) {
          sequence += ";";
        }
        sequence += bottomUpElement(element->getBlockString1()->getBlockString0());
      }
      text += sequence;
    }
    return text;
  }

  std::string bottomUpElement(const BlockString0* content) {
    if (content->getBlockString()) {
      return bottomUpBlockString(content->getBlockString());
    }
    Block* block = content->getBlock();
    switch (block->getKind()) {
      case kBKOptGapBlock:
      case kBKGapBlock: {
        Blocks* inner = block->getAnyGapBlock()->getInnerBlocks();
        return "gap," + (inner ? bottomUp(inner) : std::string());
      }
      case kBKObjectBlock:
      case kBKObjectBlockNOTEXIST:
        return bottomUpObjectBlock(block->getObjectBlock());
      case kBKPowerBlock:
        return "";
    }
    MONADEX_THROW(MonadexException, SOURCE, "Unknown block type");
  }

  std::string bottomUpObjectBlock(ObjectBlock* block) {
    const std::string inner = block->getInnerBlocks() ? bottomUp(block->getInnerBlocks()) : "";
    addObjectBlock(block, inner + ";",
                   block->getMonadSetRelationClause()->toString(kMSOOverlap));
    return block->getQueryKey();
  }
};

/*
 * The fetches.
 */

struct Fetcher {
  TQLExecEnv* env;
  const SetOfMonads& Su;
  eAggregateQueryStrategy strategy;
  QueryKeyMap& keys;
  /* The R of the top level under innermost first, which nobody reads. */
  TreeSetOfMonads m_unused;

  bool blocks(Blocks* context, TreeSetOfMonads& R, int32_t L) {
    if (context->getBlockString()) {
      return blockString(context->getBlockString(), R, L);
    }
    for (UnorderedGroupNode* node : membersOf(context->getUnorderedGroup())) {
      if (!into(R, [&](TreeSetOfMonads& T) {
            return objectBlock(node->getObjectBlock(), T, L);
          })) {
        return false;
      }
    }
    return true;
  }

  /* Default: every part with R itself.  Innermost first: every part into a
   * fresh set, which R then gets; where nobody reads R (the top level),
   * nothing is collected. */
  template <typename Part>
  bool into(TreeSetOfMonads& R, Part part) {
    if (strategy == kAQSDefault || &R == &m_unused) {
      return part(R);
    }
    TreeSetOfMonads T;
    if (!part(T)) {
      return false;
    }
    R.unionWith(T);
    return true;
  }

  /* An element after an object block of its sequence is tried only at
   * the monads where the straws before it end, never by a start-monad
   * iterator: its blocks can be fetched by need.  After a power block
   * (whose next element a start-monad iterator reads) that holds again
   * from the next object block on; the elements between are tried at
   * every monad the power block reaches, which one fetch serves better.
   * Where the fetched ranges bound the blocks around (innermost first
   * below the top level), everything is fetched. */
  bool blockString(BlockString* block_string, TreeSetOfMonads& R, int32_t L) {
    const bool by_need_here = strategy == kAQSDefault || &R == &m_unused;
    for (BlockString* alternative : alternativesOf(block_string)) {
      bool after_object_block = false;
      for (BlockString2* element : elementsOf(alternative)) {
        const BlockString1* repeated = element->getBlockString1();
        const BlockString0* content = repeated->getBlockString0();
        const bool by_need = by_need_here && after_object_block;
        if (by_need_here) {
          acrossPowerBlock(element, !by_need, R);
        }
        if (!into(R, [&](TreeSetOfMonads& T) {
              return this->element(content, T, L, by_need);
            })) {
          return false;
        }
        const Block* block = content->getBlock();
        if (block && block->getKind() == kBKPowerBlock) {
          after_object_block = false;
        } else if (!repeated->hasStar() && block && block->getKind() == kBKObjectBlock) {
          after_object_block = true;
        }
      }
    }
    return true;
  }

  /* [A] .. < N [B]: only the candidates that can meet across the power
   * block, within the monads of the context's search (the substrate where
   * nobody reads R). */
  void acrossPowerBlock(BlockString2* element, bool element_in_full,
                        const TreeSetOfMonads& R) {
    if (&R == &m_unused ? Su.isEmpty() : R.isEmpty()) {
      return;
    }
    const monad_m first = &R == &m_unused ? Su.first() : R.first();
    const monad_m last = &R == &m_unused ? Su.last() : R.last();
    fetchAcrossPowerBlock(env, element, element_in_full, first, last, keys);
  }

  bool element(const BlockString0* content, TreeSetOfMonads& R, int32_t L, bool by_need) {
    if (content->getBlockString()) {
      return blockString(content->getBlockString(), R, L);
    }
    Block* block = content->getBlock();
    switch (block->getKind()) {
      case kBKPowerBlock:
        return true;
      case kBKOptGapBlock:
      case kBKGapBlock:
        return gapBlock(block->getAnyGapBlock(), R, L);
      case kBKObjectBlock:
        if (by_need && !block->getObjectBlock()->getInnerBlocks() &&
            block->getObjectBlock()->prepareFetchByNeed(env, keys)) {
          return true;
        }
        return objectBlock(block->getObjectBlock(), R, L);
      case kBKObjectBlockNOTEXIST:
        return objectBlock(block->getObjectBlock(), R, L);
    }
    MONADEX_THROW(MonadexException, SOURCE, "Unknown block type");
  }

  bool gapBlock(GapBlock* gap, TreeSetOfMonads& R, int32_t L) {
    if (!gap->getInnerBlocks()) {
      return true;
    }
    if (strategy == kAQSInnermostFirst) {
      MONADEX_THROW(MonadexException, SOURCE,
                    "We should not get here, since we don't know how to d Innermost First "
                    "strategy with this Gap Block");
    }
    if (R.isEmpty()) {
      return true;
    }
    /* Retrieval looks for the inner blocks in the gaps of the set around
     * the gap block, which lie between its first and last monads. */
    TreeSetOfMonads around;
    around.add(R.first(), R.last());
    return blocks(gap->getInnerBlocks(), around, L);
  }

  /* Fetching the leading blocks of the inner context for each object of
   * the outer block tried costs one query per object; fetching them
   * whole reads every candidate in the outer candidates' span, about a
   * row per monad for a type as dense as words.  A query costs about as
   * much as reading kRowsPerQuery rows, so the fetch per object is chosen
   * when the objects tried are fewer than the monads spanned over that:
   * as when the inner context needs a gap, and only the outer objects of
   * several ranges are tried. */
  static const int64_t kRowsPerQuery = 16;

  static bool fewObjectsTried(ObjectBlock* block, int64_t span) {
    const bool only_several_ranges = needsSubstrateGap(block->getInnerBlocks());
    const InstSkipList& candidates = block->getInst()->getBody()->getSkipList();
    int64_t tried = 0;
    for (InstSkipListConstIterator it = candidates.begin(); it.hasNext();) {
      const InstObject* o = it.next();
      if (!only_several_ranges || !o->hasOnlyOneMSE()) {
        ++tried;
        if (tried * kRowsPerQuery > span) {
          return false;
        }
      }
    }
    return true;
  }

  /* The object blocks that lead an alternative of the inner context, alone
   * (not starred) and without inner blocks of their own, are fetched for
   * each outer object.  The start monads that try them lie in the outer
   * object's monads when they must be part of it or start in it; so does
   * the search set of a NOTEXIST block there. */
  void leadingPerObject(ObjectBlock* outer) {
    BlockString* block_string = outer->getInnerBlocks()->getBlockString();
    if (block_string == nullptr) {
      return;
    }
    for (BlockString* alternative : alternativesOf(block_string)) {
      const BlockString1* repeated = alternative->getBlockString2()->getBlockString1();
      const Block* block = repeated->getBlockString0()->getBlock();
      if (repeated->hasStar() || block == nullptr ||
          (block->getKind() != kBKObjectBlock && block->getKind() != kBKObjectBlockNOTEXIST)) {
        continue;
      }
      ObjectBlock* leading = block->getObjectBlock();
      const eMonadSetOperation operation =
          leading->getMonadSetRelationClause()->getOperation();
      if (leading->getInnerBlocks() ||
          (operation != kMSOPartOf && operation != kMSOStartsIn)) {
        continue;
      }
      const bool before_gap = leading->getObjectRangeType() == kORTSingleMonad &&
                              ObjectBlock::standsBeforeGap(alternative->getBlockString2());
      if (leading->prepareFetchPerOuterObject(env, keys, before_gap)) {
        outer->addFetchedPerObject(leading);
      }
    }
  }

  bool objectBlock(ObjectBlock* block, TreeSetOfMonads& R, int32_t L) {
    L = std::max(L, block->getLargestObjectLength());
    if (strategy == kAQSDefault) {
      block->retrieveInst(env, SetOfMonads(R), nullptr, keys);
      if (!block->getInnerBlocks()) {
        return true;
      }
      fetchNothingForDecidedNotexist(block);
      TreeSetOfMonads bounds;
      block->getInst()->getBody()->getMonadBounds(bounds);
      if (!bounds.isEmpty() &&
          fewObjectsTried(block, int64_t(bounds.last()) - bounds.first() + 1)) {
        leadingPerObject(block);
      }
      return blocks(block->getInnerBlocks(), bounds, L);
    }

    const MonadSetRelationClause* own = block->getMonadSetRelationClause();
    const MonadSetRelationClause overlap(kMSOOverlap, new std::string(own->getMonadSetName()),
                                         own->getUniverseOrSubstrate());
    TreeSetOfMonads search;
    if (!block->getInnerBlocks()) {
      block->retrieveInst(env, Su.fillGaps(L), &overlap, keys);
    } else {
      TreeSetOfMonads inner;
      if (!blocks(block->getInnerBlocks(), inner, L)) {
        return false;
      }
      if (inner.isEmpty()) {
        R.clear();
        if (!block->getInst()) {
          Inst* nothing = new Inst(std::vector<std::string>());
          nothing->freeze();
          block->setInst(nothing);
        }
        return true;
      }
      search = inner.fillGaps(L);
      block->retrieveInst(env, SetOfMonads(search), &overlap, keys);
    }
    if (&R == &m_unused) {
      return true;
    }
    TreeSetOfMonads fetched;
    block->getInst()->getBody()->getMonadRanges(fetched);
    R.unionWith(search);
    R.unionWith(fetched.fillGaps(L));
    return true;
  }
};

/*
 * The copies of the blocks.
 */

void collectBlocks(Blocks* blocks, ObjectBlockCopies& copies);

void collectObjectBlock(ObjectBlock* block, ObjectBlockCopies& copies) {
  /* Owned before the list grows for it, which may fail. */
  std::unique_ptr<ObjectBlockBase> owned(new ObjectBlockBase(*block));
  ObjectBlockBase* copy = owned.get();
  copies.push_back(std::move(owned));
  block->setRegisteredCopy(copy);
  if (block->getInnerBlocks()) {
    collectBlocks(block->getInnerBlocks(), copies);
  }
}

void collectGapBlock(GapBlock* gap, ObjectBlockCopies& copies) {
  const std::string marks = gap->getMarks();
  ObjectBlockBase* copy = new ObjectBlockBase(new std::string(kPowMObjectTypeName),
                                              marks.empty() ? nullptr : new std::string(marks),
                                              gap->getRetrieval(), nullptr, false);
  copies.emplace_back(copy);
  gap->setRegisteredCopy(copy);
  if (gap->getInnerBlocks()) {
    collectBlocks(gap->getInnerBlocks(), copies);
  }
}

/* Every statement walks its blocks here: along the chains, without lists
 * of their nodes. */
void collectBlockString(BlockString* block_string, ObjectBlockCopies& copies) {
  for (BlockString* alternative = block_string; alternative;
       alternative = alternative->getNext()) {
    for (BlockString2* element = alternative->getBlockString2(); element;
         element = element->getNext()) {
      const BlockString0* content = element->getBlockString1()->getBlockString0();
      if (content->getBlockString()) {
        collectBlockString(content->getBlockString(), copies);
        continue;
      }
      Block* block = content->getBlock();
      switch (block->getKind()) {
        case kBKOptGapBlock:
        case kBKGapBlock:
          collectGapBlock(block->getAnyGapBlock(), copies);
          break;
        case kBKObjectBlock:
        case kBKObjectBlockNOTEXIST:
          collectObjectBlock(block->getObjectBlock(), copies);
          break;
        case kBKPowerBlock:
          break;
        default:
          MONADEX_THROW(MonadexException, SOURCE, "Unknown object block type");
      }
    }
  }
}

void collectBlocks(Blocks* blocks, ObjectBlockCopies& copies) {
  if (blocks->getBlockString()) {
    collectBlockString(blocks->getBlockString(), copies);
    return;
  }
  for (UnorderedGroupNode* node : membersOf(blocks->getUnorderedGroup())) {
    collectObjectBlock(node->getObjectBlock(), copies);
  }
}

void collectMonadSetNamesOf(BlockString* block_string, std::set<std::string>& names) {
  for (BlockString* alternative = block_string; alternative;
       alternative = alternative->getNext()) {
    for (BlockString2* element = alternative->getBlockString2(); element;
         element = element->getNext()) {
      const BlockString0* content = element->getBlockString1()->getBlockString0();
      if (content->getBlockString()) {
        collectMonadSetNamesOf(content->getBlockString(), names);
      } else if (content->getBlock()->getObjectBlock()) {
        names.insert(content->getBlock()
                         ->getObjectBlock()
                         ->getMonadSetRelationClause()
                         ->getMonadSetName());
      }
    }
  }
}

/*
 * The database filter.
 */

OmfComparison* makeOmfComparison(OmfDB* db, const FeatureComparison* comparison) {
  const FeatureInfo& info = comparison->getFeatureInfo();
  if (info.getIsComputed() && strcmpNocase(comparison->getFeatureName(), "self") != 0) {
    return nullptr;
  }
  const eComparisonOp op = comparison->getComparisonOp();
  if (!db->comparisonOpIsSupported(op, db->getEVKindFromFeatureType(info.getType()))) {
    return nullptr;
  }
  const std::string& name = comparison->getFeatureName();
  const std::string& parameter = comparison->getParameter();
  if (const Value* value = comparison->getValue()) {
    if (value->getKind() == kValObjectReferenceUsage) {
      return nullptr;
    }
    /* SQL text cannot hold a zero byte of a pattern. */
    if ((op == kTilde || op == kNotTilde) && value->getKind() == kValString &&
        value->getString().find('\0') != std::string::npos) {
      return nullptr;
    }
    return db->newOmfComparison(name, parameter, info.getType(),
                                comparison->getObjectTypeName(), comparison->getObjectTypeId(),
                                op, value->makeOmfValue());
  }
  if (comparison->getEnumConstList()) {
    if (comparison->getEnumConstInfos().empty() || op != kIn) {
      return nullptr;
    }
    return db->newOmfComparisonWithEnumConstants(
        name, parameter, info.getType(), comparison->getObjectTypeName(),
        comparison->getObjectTypeId(), comparison->getEnumConstInfos());
  }
  if (const IntegerList* integers = comparison->getIntegerList()) {
    if (integers->isEmpty() || op != kIn) {
      return nullptr;
    }
    return db->newOmfComparisonWithList(name, parameter, info.getType(),
                                        comparison->getObjectTypeName(),
                                        comparison->getObjectTypeId(), integers);
  }
  MONADEX_THROW(MonadexException, SOURCE, "Unknown kind");
}

OmfFTerm* makeOmfFTerm(OmfDB* db, const FTerm* term, bool positive, bool under_not);

OmfFFactor* makeOmfFFactor(OmfDB* db, const FFactor* factor, bool positive, bool under_not) {
  if (factor->getNegated()) {
    OmfFFactor* negated = makeOmfFFactor(db, factor->getNegated(), !positive, true);
    return negated ? db->newOmfFFactorNot(negated) : nullptr;
  }
  if (factor->getParenthesised()) {
    OmfFFeatures* inner =
        factor->getParenthesised()->makeOmfFFeatures(db, positive, under_not);
    return inner ? db->newOmfFFactorParenthesised(inner) : nullptr;
  }
  OmfComparison* comparison = makeOmfComparison(db, factor->getComparison());
  return comparison ? db->newOmfFFactor(comparison) : nullptr;
}

/* AND: a factor left out weakens the condition where it counts
 * positively; under NOT it would strengthen it, so the whole term goes. */
OmfFTerm* makeOmfFTerm(OmfDB* db, const FTerm* term, bool positive, bool under_not) {
  std::unique_ptr<OmfFTerm> made;
  for (FFactor* factor : term->factorsInWrittenOrder()) {
    std::unique_ptr<OmfFFactor> converted(makeOmfFFactor(db, factor, positive, under_not));
    if (!converted) {
      if (!positive) {
        return nullptr;
      }
      continue;
    }
    made.reset(db->newOmfFTerm(made.release(), converted.release()));
  }
  return made.release();
}

}  // namespace

/* OR: the mirror image of AND. */
OmfFFeatures* FFeatures::makeOmfFFeatures(OmfDB* db, bool positive, bool under_not) const {
  std::unique_ptr<OmfFFeatures> made;
  for (FTerm* term : termsInWrittenOrder()) {
    std::unique_ptr<OmfFTerm> converted(makeOmfFTerm(db, term, positive, under_not));
    if (!converted) {
      if (positive) {
        return nullptr;
      }
      continue;
    }
    made.reset(db->newOmfFFeatures(made.release(), converted.release()));
  }
  return made.release();
}

OmfValue* Value::makeOmfValue() const {
  switch (m_kind) {
    case kValEnumConst:
      return new OmfValue(kEVEnum, m_integer);
    case kValInteger:
      return new OmfValue(kEVInt, m_integer);
    case kValString:
      return new OmfValue(*m_string);
    case kValObjectReferenceUsage:
      MONADEX_THROW(MonadexException, SOURCE,
                    "value kind was kValObjectReferenceUsage, which it shouldn't be");
  }
  MONADEX_THROW(MonadexException, SOURCE, "Unknown value kind");
}

/*
 * The object block's part.
 */

bool ObjectBlock::calculatePrequeryString(OmfDB* db) {
  if (!m_constraints || !m_use_prequery) {
    m_prequery_string.clear();
    return true;
  }
  try {
    if (!m_constraints->getOmfFFeatures()) {
      m_constraints->setOmfFFeatures(m_constraints->makeOmfFFeatures(db, true, false));
    }
    OmfFFeatures* filter = m_constraints->getOmfFFeatures();
    m_prequery_string = filter ? filter->getPrequeryString(db) : std::string();
  } catch (const OmfDBDBError&) {
    return false;
  }
  return true;
}

OmfFFeatures* ObjectBlock::getOmfFFeatures(OmfDB* db) {
  if (!m_constraints || !m_use_prequery) {
    return nullptr;
  }
  if (!m_constraints->getOmfFFeatures()) {
    try {
      m_constraints->setOmfFFeatures(m_constraints->makeOmfFFeatures(db, true, false));
    } catch (const OmfDBDBError&) {
      return nullptr;
    }
  }
  return m_constraints->getOmfFFeatures();
}

void ObjectBlock::makeQueryKey(const std::string& prefix, const std::string& clause_text) {
  m_query_key = prefix + getObjectTypeName() + "," + m_prequery_string + "#MSRC#" +
                clause_text + "#FEAT#";
  for (const std::string& name : m_object->getFeatureNames()) {
    m_query_key += "," + name;
  }
}

/* The candidates of an earlier block with the same key, when it has all
 * of them. */
bool ObjectBlock::shareInst(QueryKeyMap& keys) {
  const auto same_key = keys.equal_range(m_query_key);
  for (auto entry = same_key.first; entry != same_key.second; ++entry) {
    const ObjectBlock* other = entry->second;
    if (other != this && other->getInst() && !other->isFetchedByNeed() &&
        !other->isFetchedInPart() &&
        (!other->matchesSeveralRangesOnly() || matchesSeveralRangesOnly())) {
      m_inst.reset(new Inst(*other->getInst()));
      return true;
    }
  }
  return false;
}

bool ObjectBlock::prepareFetchByNeed(TQLExecEnv* env, QueryKeyMap& keys) {
  if (m_inst) {
    return true;
  }
  if (strcmpNocase(m_clause->getMonadSetName(), "monads") != 0) {
    return false;
  }
  if (shareInst(keys)) {
    return true;
  }
  m_start_fetch = env->getDB()->prepareInstStartFetch(
      getObjectTypeName(), getObjectTypeId(), m_prequery_string, m_object->getFeatureInfos());
  if (!m_start_fetch) {
    return false;
  }
  m_inst.reset(new Inst(m_object->getFeatureNames()));
  return true;
}

bool ObjectBlock::prepareFetchPerOuterObject(TQLExecEnv* env, QueryKeyMap& keys,
                                             bool before_gap) {
  if (m_inst) {
    return false;
  }
  if (!prepareFetchByNeed(env, keys)) {
    return false;
  }
  m_fetched_before_gaps = before_gap;
  if (m_start_fetch && !before_gap) {
    m_start_fetch->byRanges();
  }
  return true;
}

void ObjectBlock::fetchInnerFor(const SetOfMonads& monads) {
  for (ObjectBlock* leading : m_fetched_per_object) {
    if (!leading->m_start_fetch) {
      continue;
    }
    const bool fetched = leading->m_fetched_before_gaps
                             ? leading->fetchBeforeGapsOf(monads, *this)
                             : leading->m_start_fetch->fetchStartingIn(
                                   monads.first(), monads.last(), leading->m_inst.get());
    if (!fetched) {
      throw OmfDBDBError();
    }
  }
}

/* A block fetched before the gaps of its outer object has every
 * candidate that can match; at any other monad a straw of it would fail
 * at the gap. */
void ObjectBlock::fetchStartingAt(monad_m m) {
  if (m_start_fetch && !m_fetched_before_gaps && !m_start_fetch->fetch(m, m_inst.get())) {
    throw OmfDBDBError();
  }
}

bool ObjectBlock::retrieveInst(TQLExecEnv* env, const SetOfMonads& search_set,
                               const MonadSetRelationClause* clause, QueryKeyMap& keys) {
  if (m_inst) {
    return true;
  }
  if (shareInst(keys)) {
    return true;
  }
  Inst* fetched = R_inst(env, search_set, this, clause ? clause : m_clause.get());
  fetched->freeze();
  m_inst.reset(fetched);
  return true;
}

Inst* R_inst(TQLExecEnv* env, const SetOfMonads& search_set, ObjectBlock* block,
             const MonadSetRelationClause* clause) {
  if (block->getInst()) {
    return block->getInst();
  }
  OmfDB* db = env->getDB();
  OmfFFeatures* filter = block->getOmfFFeatures(db);
  std::unique_ptr<Inst> inst(new Inst(block->getObject()->getFeatureNames()));
  const MonadSetRelationClause* own = block->getMonadSetRelationClause();
  SetOfMonads searched = search_set;
  if (own->getUniverseOrSubstrate() == kUniverse && !search_set.isEmpty()) {
    searched = SetOfMonads(search_set.first(), search_set.last());
  }
  if (searched.isEmpty()) {
    return inst.release();
  }
  const eMonadSetOperation operation = clause ? clause->getOperation() : own->getOperation();
  const std::list<FeatureInfo>& features = block->getObject()->getFeatureInfos();
  bool fetched = false;
  switch (operation) {
    case kMSOPartOf:
    case kMSOStartsIn:
      fetched = db->getInst(block->getObjectTypeName(), block->getObjectTypeId(), searched,
                            env->getAll_m_1_set(),
                            block->matchesSeveralRangesOnly()
                                ? OmfDB::severalRangesPrequery(block->getPrequeryString())
                                : block->getPrequeryString(),
                            filter, features, own->getMonadSetName(), operation, inst.get());
      break;
    case kMSOOverlap:
      fetched = db->getObjectsHavingMonadsIn(
          block->getObjectTypeName(), block->getObjectTypeId(), block->getObjectRangeType(),
          searched, env->getAll_m_1_set(), block->getPrequeryString(), filter, features,
          own->getMonadSetName(), inst.get());
      break;
    default:
      MONADEX_THROW(MonadexException, R_SOURCE, "Unknown MSRC operation in R_inst.");
  }
  if (!fetched) {
    throw OmfDBDBError();
  }
  return inst.release();
}

/*
 * The topograph's part.
 */

void Topograph::canUseInnermostFirst(bool& ok) const {
  ok = true;
  innermostBlocks(m_blocks.get(), ok);
}

void Topograph::prepareAggregateQuery(OmfDB* db, eAggregateQueryStrategy strategy) {
  checkStrategy(strategy);
  KeyMaker maker{db, m_query_keys};
  if (strategy == kAQSDefault) {
    maker.topDown(m_blocks.get(), "");
  } else {
    maker.bottomUp(m_blocks.get());
  }
}

bool Topograph::calculateAggregateMonads(TQLExecEnv* env, TreeSetOfMonads& R,
                                         const SetOfMonads& Su,
                                         eAggregateQueryStrategy strategy) {
  checkStrategy(strategy);
  narrowToFollowedCandidates(env, m_blocks.get(), Su, m_query_keys);
  Fetcher fetcher{env, Su, strategy, m_query_keys, TreeSetOfMonads()};
  return fetcher.blocks(m_blocks.get(), strategy == kAQSDefault ? R : fetcher.m_unused, 0);
}

void Topograph::collectObjectBlockBases(ObjectBlockCopies& copies) {
  collectBlocks(m_blocks.get(), copies);
}

void Topograph::collectMonadSetNames(std::set<std::string>& names) const {
  if (m_blocks->getBlockString()) {
    collectMonadSetNamesOf(m_blocks->getBlockString(), names);
    return;
  }
  for (UnorderedGroupNode* node : membersOf(m_blocks->getUnorderedGroup())) {
    names.insert(node->getObjectBlock()->getMonadSetRelationClause()->getMonadSetName());
  }
}
