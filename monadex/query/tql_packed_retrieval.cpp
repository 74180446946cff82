/*
 * Retrieval of a query that is one plain object block, such as
 * [word pos = verb]: every candidate that passes the block's tests is a
 * straw of its own, so the answer is read off the candidates in one pass.
 *
 * The general retrieval fetches all candidates into an instance set, then
 * walks their start monads and makes a straw and a matched object for
 * each one that passes.  For this form the answer is the same list, in the
 * same order (first monad, then id_d), and needs neither: the candidates
 * are tested as the database hands them over and only the id_d and monads
 * of those that pass are kept, as packed straws.  The answer then takes
 * about 12 bytes a straw, where the candidates and the straws took some
 * 150 together.
 *
 * The form is narrow on purpose: anything that makes a straw more than
 * one object (inner blocks, values to return, stars, sequences,
 * alternatives), that drops it after matching (NORETRIEVE), whose
 * candidates are not those of its own monads within the substrate
 * (overlap, set-of-monads features), or that watches retrieval (a host
 * callback) goes the general way.
 */
#include <list>
#include <memory>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/inst.h"
#include "monadex/omfdb/inst_object.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_R.h"
#include "monadex/query/tql_exact_constraints.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_feature_constraints.h"
#include "monadex/query/tql_object.h"
#include "monadex/query/tql_query.h"
#include "monadex/query/tql_sheaf.h"

namespace {

const char SOURCE[] = "tql_R";

/* The object block of a block string that is that block alone. */
ObjectBlock* loneObjectBlock(const BlockString* block_string) {
  if (block_string == nullptr || block_string->getNext() != nullptr) {
    return nullptr;
  }
  const BlockString2* element = block_string->getBlockString2();
  if (element == nullptr || element->getNext() != nullptr) {
    return nullptr;
  }
  const BlockString1* repeated = element->getBlockString1();
  if (repeated->getStarSet() != nullptr || repeated->hasStar()) {
    return nullptr;
  }
  const Block* block = repeated->getBlockString0()->getBlock();
  if (block == nullptr || block->getKind() != kBKObjectBlock) {
    return nullptr;
  }
  return block->getObjectBlock();
}

bool isPlain(const ObjectBlock* block) {
  const MonadSetRelationClause* clause = block->getMonadSetRelationClause();
  const FFeatures* constraints = block->getFeatureConstraints();
  return block->getInnerBlocks() == nullptr && block->getNoOfFeatureRetrievalFeatures() == 0 &&
         block->getRetrieval() != kNoRetrieve && block->getInst() == nullptr &&
         (constraints == nullptr || !constraints->refersToOtherBlocks()) &&
         strcmpNocase(clause->getMonadSetName(), "monads") == 0 &&
         (clause->getOperation() == kMSOPartOf || clause->getOperation() == kMSOStartsIn);
}

}  // namespace

ObjectBlock* packedRetrievalBlock(TQLExecEnv* env, Topograph* topograph) {
  const Blocks* blocks = topograph->getBlocks();
  if (env->getCallback() != nullptr || blocks->getUsingRange() != nullptr) {
    return nullptr;
  }
  ObjectBlock* block = loneObjectBlock(blocks->getBlockString());
  return block != nullptr && isPlain(block) ? block : nullptr;
}

Sheaf* R_topograph_packed(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                          ObjectBlock* block) {
  ObjectBlockBase* copy = block->getRegisteredCopy();
  if (copy == nullptr) {
    MONADEX_THROW(MonadexException, SOURCE, "ObjectBlockBase was 0");
  }
  if (!env->getContinueExecution() || Su.isEmpty()) {
    return new Sheaf(true);
  }
  /* The candidates are those the general way fetches (R_inst), read
   * through a visited Inst; only those starting in the substrate are ever
   * tried there. */
  const MonadSetRelationClause* clause = block->getMonadSetRelationClause();
  const SetOfMonads searched =
      clause->getUniverseOrSubstrate() == kUniverse ? SetOfMonads(Su.first(), Su.last()) : Su;
  std::unique_ptr<PackedStraws> packed(new PackedStraws(copy));
  SetOfMonads M;
  /* Where the SQL condition accepts exactly the objects the constraints
   * do, the rows need no values and no second test: only their id_d and
   * monads are read. */
  OmfDB* db = env->getDB();
  const bool exact = prequeryIsExact(db, block);
  const std::list<FeatureInfo> no_features;
  const std::list<FeatureInfo>& features =
      exact ? no_features : block->getObject()->getFeatureInfos();
  Inst visited(features, [&](const InstObject& object) {
    if (!Su.isMember(object.first())) {
      return;
    }
    if (exact ? R_object_monads_pass(U, Su, block, object, M)
              : R_object_passes(env, U, Su, block, object, false, M)) {
      packed->add(object.getID_D(), M);
    }
  });
  const bool fetched =
      db->getInst(block->getObjectTypeName(), block->getObjectTypeId(), searched,
                  env->getAll_m_1_set(), block->getPrequeryString(), block->getOmfFFeatures(db),
                  features, clause->getMonadSetName(), clause->getOperation(), &visited);
  if (!fetched) {
    throw OmfDBDBError();
  }
  if (packed->isEmpty()) {
    return new Sheaf(true);
  }
  packed->finish();
  return new Sheaf(new ListOfStraws(std::move(packed)));
}
