/*
 * The type pass of a topographic query, over the blocks: it walks the
 * tree, has every comparison checked (tql_comparison_type.cpp) and every
 * relation clause, completes the object blocks' feature lists for
 * retrieval and the result writers, and rewrites sequences: between two
 * blocks written without "!" it puts an optional gap block that retrieves
 * nothing, so that [A] [B] also matches across one gap of the substrate.
 *
 * Every step returns false on a database failure only; a type error sets
 * the flag false with its message and returns true.  The walk stops at the
 * first false result and at the first false flag.
 */
#include <string>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_feature.h"
#include "monadex/query/tql_feature_constraints.h"
#include "monadex/query/tql_object.h"
#include "monadex/query/tql_query.h"
#include "tql_query_walk.h"

static const char SOURCE[] = "tql_query";

bool Topograph::type(TQLExecEnv* env, bool gap_insertion_off, bool& result) {
  return m_blocks->type(env, gap_insertion_off, result);
}

bool Blocks::type(TQLExecEnv* env, bool gap_insertion_off, bool& result) {
  if (m_block_string) {
    return m_block_string->type(env, gap_insertion_off, result);
  }
  return m_unordered_group->getFirst()->type(env, gap_insertion_off, result);
}

bool UnorderedGroupNode::type(TQLExecEnv* env, bool gap_insertion_off, bool& result) {
  return checkEach(nodesInWrittenOrder(), result, [&](UnorderedGroupNode* node) {
    return node->m_block->type(env, gap_insertion_off, result);
  });
}

bool BlockString::type(TQLExecEnv* env, bool gap_insertion_off, bool& result) {
  return checkChain(this, &BlockString::getNext, result,
                   [&](BlockString* alternative) {
                     return alternative->m_sequence->type(env, gap_insertion_off, result);
                   });
}

namespace {

/* Gaps and power blocks decide the distance to their neighbours
 * themselves; a bracketed element is none of them. */
bool spacesItsNeighbours(const BlockString2* element) {
  const int32_t kind = element->getBlockString1()->getBlockString0()->getPlainBlockKind();
  return kind == kBKOptGapBlock || kind == kBKGapBlock || kind == kBKPowerBlock;
}

/* [gap? noretrieve], as if written in the query.  It is not registered:
 * no later pass looks it up by number. */
BlockString2* newOptionalGapElement(BlockString2* next) {
  OptGapBlock* gap = new OptGapBlock(kNoRetrieve, nullptr, nullptr);
  return new BlockString2(new BlockString1(new BlockString0(new Block(gap))), next, false);
}

}  // namespace

/* The sequence is typed front to back; the gaps go in only when all of it
 * has passed, each between an element and the one written after it, so
 * an inserted gap never counts as a neighbour. */
bool BlockString2::type(TQLExecEnv* env, bool gap_insertion_off, bool& result) {
  const std::vector<BlockString2*> elements = chainNodes(this, &BlockString2::getNext);
  if (!checkEach(elements, result, [&](BlockString2* element) {
        return element->m_element->getBlockString0()->type(env, gap_insertion_off, result);
      })) {
    return false;
  }
  if (!result || gap_insertion_off) {
    return true;
  }
  for (size_t i = 0; i + 1 < elements.size(); ++i) {
    BlockString2* element = elements[i];
    if (!element->m_adjacent && !spacesItsNeighbours(element) &&
        !spacesItsNeighbours(elements[i + 1])) {
      element->m_next.reset(newOptionalGapElement(element->m_next.release()));
    }
  }
  return true;
}

bool BlockString0::type(TQLExecEnv* env, bool gap_insertion_off, bool& result) {
  if (m_bracketed) {
    return m_bracketed->type(env, gap_insertion_off, result);
  }
  switch (m_block->getKind()) {
    case kBKOptGapBlock:
    case kBKGapBlock:
      return m_block->getAnyGapBlock()->type(env, result);
    case kBKObjectBlock:
    case kBKObjectBlockNOTEXIST:
      return m_block->getObjectBlock()->type(env, gap_insertion_off, result);
    case kBKPowerBlock:
      result = true;
      return true;
  }
  MONADEX_THROW(MonadexException, SOURCE, "Unknown object block type");
}

bool GapBlock::type(TQLExecEnv* env, bool& result) {
  if (m_inner) {
    if (!m_inner->type(env, true, result)) {
      return false;
    }
    if (!result) {
      return true;
    }
  }
  result = true;
  return true;
}

/* The features to retrieve are the GET list and those that references in
 * other blocks read; all of them get their value index and an entry in
 * the block's TQLObject here. */
bool ObjectBlock::type(TQLExecEnv* env, bool, bool& result) {
  const int32_t feature_count = getNoOfFeatureRetrievalFeatures();
  for (int32_t i = 0; i < feature_count; ++i) {
    if (!getFeatureRetrievalFeature(i)->lookupEnumerations(env, result)) {
      return false;
    }
    if (!result) {
      return true;
    }
  }
  if (!checkSteps(result, {[&] { return !m_constraints || m_constraints->type(env, result); },
                           [&] { return m_clause->type(env, result); },
                           [&] {
                             /* Objects of one range have no gaps to match across. */
                             const bool inner_gap_insertion_off =
                                 getObjectRangeType() != kORTMultipleRange;
                             return !m_inner ||
                                    m_inner->type(env, inner_gap_insertion_off, result);
                           }})) {
    return false;
  }
  if (!result) {
    return true;
  }
  for (int32_t i = 0; i < feature_count; ++i) {
    Feature* feature = getFeatureRetrievalFeature(i);
    feature->assignValueIndices(i);
    feature->addToObjectFeatures(*m_object);
  }
  result = true;
  return true;
}

bool MonadSetRelationClause::type(TQLExecEnv* env, bool& result) {
  if (strcmpNocase(m_monad_set_name, "monads") == 0 ||
      (m_feature_type & FEATURE_TYPE_BASE_MASK) == FEATURE_TYPE_SET_OF_MONADS) {
    result = true;
    return true;
  }
  env->getError().appendError(
      "Although the feature " + m_monad_set_name +
      " exists\non the object type of the object block with a monad set relation clause,\nit "
      "is not of the type SET OF MONADS and therefore cannot be used in the\nmonad set "
      "relation clause.\n");
  result = false;
  return true;
}
