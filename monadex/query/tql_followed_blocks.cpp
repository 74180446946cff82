/*
 * Candidates that their sequence can follow.  In [word pos = article]
 * [word pos = noun] [word pos = adjective] an article is of use only with
 * a noun right after it and an adjective after that; fetching every
 * article, to try each one, costs as much as the whole answer.  So the
 * first block of such a sequence fetches only the candidates that the
 * blocks after it can follow: its pre-query gets a condition that, for
 * each later block, an object of its type begins where that block must
 * begin, meets the block's own pre-query, and shares with the candidate
 * the features that the block compares with the first block's object by
 * = (an object reference such as surface = w.surface).
 *
 * Where each later block begins is certain only in the query's own context
 * over a substrate of one range: every object block there begins at the
 * monad after the last of the straw before it, because the optional gaps
 * between blocks find no gap of the substrate to match.  So the first
 * block and each later block but the last must be of one range and
 * stored under their own monads, the later ones but the last of single
 * monads; the sequence is read up to the first element that is not such
 * a plain object block (a gap, a power block, a NOTEXIST, a starred or
 * bracketed element, a block with inner blocks), skipping the optional
 * gaps.  The blocks after the first keep their own fetch by need.
 *
 * Retrieval tests every candidate fully, so only candidates that can
 * start no straw are left out, and the answers stay the same.  The first
 * block's query key changes with the condition, so that no other block
 * shares its narrowed candidates.
 */
#include "tql_followed_blocks.h"

#include <string>
#include <vector>

#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omf_ffeatures.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_feature_constraints.h"
#include "tql_query_walk.h"

namespace {

/* More later blocks than this add little to what the first ones say. */
const size_t kMostFollowing = 8;

/* The element's block when it is a plain object block, not starred, with
 * no inner blocks, stored under its own monads; else null. */
ObjectBlock* plainObjectBlock(const BlockString2* element) {
  const BlockString1* repeated = element->getBlockString1();
  const Block* block = repeated->getBlockString0()->getBlock();
  if (repeated->hasStar() || block == nullptr || block->getKind() != kBKObjectBlock) {
    return nullptr;
  }
  ObjectBlock* object_block = block->getObjectBlock();
  if (object_block->getInnerBlocks() ||
      strcmpNocase(object_block->getMonadSetRelationClause()->getMonadSetName(), "monads") !=
          0) {
    return nullptr;
  }
  return object_block;
}

bool isOptionalGap(const BlockString2* element) {
  const BlockString1* repeated = element->getBlockString1();
  const Block* block = repeated->getBlockString0()->getBlock();
  return !repeated->hasStar() && block && block->getKind() == kBKOptGapBlock;
}

/* The features that block compares by = with those of first's object, when
 * every object that passes its constraints must share them: comparisons
 * ANDed at the top of the constraints, not under NOT. */
void addSharedFeatures(const ObjectBlock* block, const ObjectBlock* first,
                       FollowingObject& following) {
  const FFeatures* constraints = block->getFeatureConstraints();
  if (constraints == nullptr || constraints->termsInWrittenOrder().size() != 1) {
    return;
  }
  for (const FFactor* factor :
       constraints->termsInWrittenOrder().front()->factorsInWrittenOrder()) {
    const FeatureComparison* comparison = factor->getComparison();
    if (comparison == nullptr || comparison->getComparisonOp() != kEqual) {
      continue;
    }
    const Value* value = comparison->getValue();
    if (value == nullptr || value->getKind() != kValObjectReferenceUsage) {
      continue;
    }
    const ObjectReferenceUsage* usage = value->getObjectReferenceUsage();
    if (usage->getDeclaringBlock() == first) {
      following.sharedFeatures.emplace_back(comparison->getFeatureInfo(),
                                            usage->getFeatureInfo());
    }
  }
}

/* The condition that what follows first in the alternative puts on first's
 * candidates; "" for none. */
std::string followingCondition(OmfDB* db, ObjectBlock* first, BlockString* alternative) {
  const std::vector<BlockString2*> elements =
      chainNodes(alternative->getBlockString2(), &BlockString2::getNext);
  std::vector<FollowingObject> following;
  int32_t distance = 0;
  for (size_t i = 1; i < elements.size() && following.size() < kMostFollowing; ++i) {
    if (isOptionalGap(elements[i])) {
      continue;
    }
    ObjectBlock* block = plainObjectBlock(elements[i]);
    if (block == nullptr) {
      break;
    }
    FollowingObject object;
    object.objectTypeName = block->getObjectTypeName();
    object.distance = ++distance;
    object.filter = block->getUsePrequery() ? block->getOmfFFeatures(db) : nullptr;
    addSharedFeatures(block, first, object);
    following.push_back(object);
    if (block->getObjectRangeType() != kORTSingleMonad) {
      break;
    }
  }
  if (following.empty()) {
    return "";
  }
  return db->makeFollowingCondition(first->getObjectTypeName(), first->getObjectRangeType(),
                                    first->getOmfFFeatures(db), following);
}

}  // namespace

void addPrequeryCondition(ObjectBlock* block, const std::string& condition, const char* tag,
                          QueryKeyMap& keys) {
  std::string& prequery = block->getPrequeryString();
  prequery = prequery.empty() ? condition : "(" + prequery + ") AND " + condition;

  std::string& key = block->getQueryKey();
  const auto same_key = keys.equal_range(key);
  for (auto entry = same_key.first; entry != same_key.second; ++entry) {
    if (entry->second == block) {
      keys.erase(entry);
      break;
    }
  }
  key += tag + condition;
  keys.insert(std::make_pair(key, block));
}

void narrowToFollowedCandidates(TQLExecEnv* env, Blocks* blocks, const SetOfMonads& Su,
                                QueryKeyMap& keys) {
  if (Su.isEmpty() || !Su.hasOnlyOneRange() || blocks->getBlockString() == nullptr) {
    return;
  }
  OmfDB* db = env->getDB();
  for (BlockString* alternative = blocks->getBlockString(); alternative;
       alternative = alternative->getNext()) {
    ObjectBlock* first = plainObjectBlock(alternative->getBlockString2());
    if (first == nullptr || !first->getUsePrequery() ||
        first->getObjectRangeType() == kORTMultipleRange) {
      continue;
    }
    const std::string condition = followingCondition(db, first, alternative);
    if (!condition.empty()) {
      addPrequeryCondition(first, condition, "#FOLLOWED#", keys);
    }
  }
}
