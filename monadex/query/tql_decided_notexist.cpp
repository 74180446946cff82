/*
 * NOTEXIST decided in the outer block's fetch.  In
 * [phrase NOTEXIST [word pos = noun]] the phrases worth trying are those
 * without a noun; fetching every noun and searching each phrase for one
 * costs twice what one SQL statement costs that asks, for each phrase,
 * whether a noun lies in it.  So where an object block's inner context is
 * one NOTEXIST block alone, the outer block's pre-query gets that
 * question (OmfDB::makeNotExistsCondition), and its fetch leaves out the
 * outer objects of one range that hold an object of the NOTEXIST block.
 * Those would fail in retrieval anyway, so the answers stay the same
 * wherever the outer block stands.
 *
 * The outer block's key changes with the condition before the keys of its
 * inner blocks are made from it, so that the NOTEXIST block, whose
 * candidates are fetched (where at all) within the narrowed outer
 * candidates' bounds, shares them only with a block in the same place.
 *
 * Retrieval then knows that in an outer object of one range the NOTEXIST
 * finds nothing, and does not search.  Outer objects of several ranges
 * pass the condition whatever lies in them (an inner object may fall into
 * one of their gaps), and are searched the usual way: the NOTEXIST block's
 * candidates are fetched only when the outer block fetched such an object.
 *
 * The condition must say exactly what the NOTEXIST block asks, or it would
 * drop outer objects that match.  So it is used only when:
 * - the NOTEXIST block's constraints are all in its pre-query, exactly
 *   (tql_exact_constraints.cpp), and refer to no other block;
 * - its objects must be part_of the outer object's own monads, with no
 *   first or last and no inner blocks;
 * - the outer block's objects are taken under their own monads, so that
 *   the inner context's substrate is the outer object's monads;
 * - the query is evaluated top down (the default strategy).
 */
#include "tql_decided_notexist.h"

#include <string>

#include "monadex/omfdb/inst.h"
#include "monadex/omfdb/inst_object.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_exact_constraints.h"
#include "monadex/query/tql_object.h"
#include "tql_followed_blocks.h"
#include "tql_notexist.h"

namespace {

/* The NOTEXIST block that the outer block's fetch can decide, or null. */
ObjectBlock* decidableNotexist(OmfDB* db, ObjectBlock* outer) {
  if (outer->getInnerBlocks() == nullptr ||
      !outer->getMonadSetRelationClause()->namesOwnMonads()) {
    return nullptr;
  }
  ObjectBlock* inner = loneNotexistBlock(outer->getInnerBlocks());
  if (inner == nullptr || inner->getInnerBlocks() != nullptr ||
      inner->getFirstLast() != kFLNone ||
      inner->getMonadSetRelationClause()->getOperation() != kMSOPartOf ||
      !inner->getMonadSetRelationClause()->namesOwnMonads() || !prequeryIsExact(db, inner)) {
    return nullptr;
  }
  return inner;
}

bool hasObjectOfSeveralRanges(const Inst* candidates) {
  const InstSkipList& list = candidates->getBody()->getSkipList();
  for (InstSkipListConstIterator it = list.begin(); it.hasNext();) {
    if (!it.next()->hasOnlyOneMSE()) {
      return true;
    }
  }
  return false;
}

}  // namespace

void decideNotexistInFetch(OmfDB* db, ObjectBlock* outer, QueryKeyMap& keys) {
  ObjectBlock* inner = decidableNotexist(db, outer);
  if (inner == nullptr) {
    return;
  }
  const std::string condition = db->makeNotExistsCondition(
      outer->getObjectRangeType(), inner->getObjectTypeName(), inner->getObjectRangeType(),
      inner->getFeatureConstraints() ? inner->getOmfFFeatures(db) : nullptr);
  if (!condition.empty()) {
    addPrequeryCondition(outer, condition, "#NOTEXISTS#", keys);
    inner->setDecidedInOuterFetch();
  }
}

void fetchNothingForDecidedNotexist(ObjectBlock* outer) {
  if (outer->getInnerBlocks() == nullptr || outer->getInst() == nullptr) {
    return;
  }
  ObjectBlock* inner = loneNotexistBlock(outer->getInnerBlocks());
  if (inner == nullptr || !inner->isDecidedInOuterFetch() || inner->getInst() != nullptr ||
      (outer->getObjectRangeType() == kORTMultipleRange &&
       hasObjectOfSeveralRanges(outer->getInst()))) {
    return;
  }
  Inst* nothing = new Inst(inner->getObject()->getFeatureNames());
  nothing->freeze();
  inner->setInst(nothing);
}
