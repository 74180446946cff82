/*
 * The query tree: construction, destruction and the accessors that the
 * passes, retrieval and the result writers share.
 */
#include "monadex/query/tql_query.h"

#include <utility>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/inst.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_feature.h"
#include "monadex/query/tql_feature_constraints.h"
#include "monadex/query/tql_monad_set_element.h"
#include "monadex/query/tql_object.h"
#include "tql_query_walk.h"

const char SOURCE[] = "tql_query";

const char kPowMObjectTypeName[] = "pow_m";

/*
 * ObjectBlockBase
 */

ObjectBlockBase::ObjectBlockBase(std::string* object_type_name, std::string* marks,
                                 eRetrieval retrieval, Feature* get_list, bool not_exist)
    : QueryNode(kQNKObjectBlock),
      m_retrieval(retrieval),
      m_object_type_name(object_type_name),
      m_noOfFeatures(0),
      m_object_type_id(0),
      m_range_type(kORTMultipleRange),
      m_uniqueness(kMUTWithoutUniqueMonads),
      m_notExist(not_exist),
      m_marks(marks) {
  // The name is lowercased in place, so the caller's string changes as well; name comparisons
  // elsewhere can then assume lowercase.
  makeLowercase(*m_object_type_name);
  addFeaturesToRetrieve(get_list);
  // This must come after addFeaturesToRetrieve so that the count covers the features built from
  // get_list.
  m_noOfFeatures = getNoOfFeatureRetrievalFeatures();
}

// Makes a deep copy: the type name, the marks and every retrieval feature are newly allocated, so
// the copy shares no string or Feature with the original. collectObjectBlock builds the copies
// that the result keeps this way.
ObjectBlockBase::ObjectBlockBase(const ObjectBlockBase& other)
    : QueryNode(kQNKObjectBlock),
      m_retrieval(other.m_retrieval),
      m_object_type_name(new std::string(*other.m_object_type_name)),
      m_noOfFeatures(other.m_noOfFeatures),
      m_object_type_id(other.m_object_type_id),
      m_range_type(other.m_range_type),
      m_uniqueness(other.m_uniqueness),
      m_notExist(other.m_notExist),
      m_marks(other.m_marks ? new std::string(*other.m_marks) : nullptr) {
  // The QueryNode base above is built fresh from the kind alone, so the node number has to be
  // carried over explicitly.
  setNodeNumber(other.getNodeNumber());
  m_features.reserve(other.m_features.size());
  for (const std::unique_ptr<Feature>& feature : other.m_features) {
    m_features.emplace_back(new Feature(*feature));
  }
}

ObjectBlockBase::~ObjectBlockBase() {}

// Records what the database knows about the object type, which the constructors leave at 0,
// multiple range and without unique monads.
void ObjectBlockBase::setObjectTypeInfo(id_d_t object_type_id, eObjectRangeType range_type,
                                        eMonadUniquenessType uniqueness) {
  m_object_type_id = object_type_id;
  m_range_type = range_type;
  m_uniqueness = uniqueness;
}

const Feature* ObjectBlockBase::getFeatureRetrievalFeature(int32_t index) const {
  // The unsigned cast makes a negative index wrap to a huge value, so -1 throws here just like an
  // index past the end.
  if (static_cast<uint32_t>(index) >= m_features.size()) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "ObjectBlockBase::getFeatureRetrievalFeature(): index " +
                      long2string(index) + " out of range, should be within 0-" +
                      long2string(getNoOfFeatureRetrievalFeatures() - 1));
  }
  return m_features[index].get();
}

// The non-const overload goes through the const one so that both share the same range check.
Feature* ObjectBlockBase::getFeatureRetrievalFeature(int32_t index) {
  return const_cast<Feature*>(
      static_cast<const ObjectBlockBase*>(this)->getFeatureRetrievalFeature(index));
}

// Takes ownership of the linked get_list and replaces any features already held. Each node is
// rebuilt as a standalone Feature that keeps only its name and first parameter and has no next
// link. A null get_list leaves the list empty.
void ObjectBlockBase::addFeaturesToRetrieve(Feature* get_list) {
  m_features.clear();
  std::unique_ptr<Feature> node(get_list);
  while (node) {
    // The rest of the chain is taken off first, so that replacing node frees only that one node.
    std::unique_ptr<Feature> rest(node->releaseNext());
    // The integer type and "0" only fill out the FeatureInfo; only its name and parameter are read
    // back.
    FeatureInfo info(node->getFeatureName(), node->getParameter1(), FEATURE_TYPE_INTEGER, "0");
    m_features.emplace_back(new Feature(new std::string(info.getName()),
                                        new std::string(info.getParameter1()), nullptr));
    node = std::move(rest);
  }
}

// Takes ownership of feature without touching m_noOfFeatures.
void ObjectBlockBase::appendFeatureToRetrieve(Feature* feature) {
  m_features.emplace_back(feature);
}

/*
 * Contexts and the unordered group
 */

UnorderedGroupNode::UnorderedGroupNode(ObjectBlock* block, UnorderedGroupNode* next)
    : m_next(next), m_block(block) {}

// Frees every node after this one through freeChain on m_next; m_block goes with each node.
UnorderedGroupNode::~UnorderedGroupNode() { freeChain(m_next, &UnorderedGroupNode::m_next); }

// Counts this node and every node after it, so the result is at least 1.
int32_t UnorderedGroupNode::countBlocks() const {
  int32_t count = 0;
  for (const UnorderedGroupNode* node = this; node; node = node->getNext()) {
    ++count;
  }
  return count;
}

// The list runs from the last written member to the first, so writtenOrder walks it back into the
// order the members were written.
std::vector<UnorderedGroupNode*> UnorderedGroupNode::nodesInWrittenOrder() {
  return writtenOrder(this, &UnorderedGroupNode::getNext);
}

// A Blocks holds either a block string or an unordered group, never both; the member not given
// stays unset.
Blocks::Blocks(BlockString* block_string, UsingRange* range)
    : m_block_string(block_string), m_range(range) {}

Blocks::Blocks(UnorderedGroup* unordered_group, UsingRange* range)
    : m_range(range), m_unordered_group(unordered_group) {}

Blocks::~Blocks() {}

Topograph::Topograph(Blocks* blocks) : m_blocks(blocks) {}

Topograph::~Topograph() {}

/*
 * Alternatives, sequences and elements
 */

BlockString::BlockString(BlockString2* sequence, BlockString* next)
    : m_sequence(sequence), m_next(next) {}

// Frees the later alternatives through freeChain on m_next.
BlockString::~BlockString() { freeChain(m_next, &BlockString::m_next); }

// True when any alternative in the chain starting here begins with a power block.
bool BlockString::startsWithPowerBlock() const {
  for (const BlockString* alternative = this; alternative;
       alternative = alternative->getNext()) {
    if (alternative->m_sequence->startsWithPowerBlock()) {
      return true;
    }
  }
  return false;
}

BlockString2::BlockString2(BlockString1* element, BlockString2* next, bool adjacent)
    : QueryNode(kQNKBlockString2),
      m_element(element),
      m_next(next),
      m_adjacent(adjacent),
      m_context(-1),
      m_current_straw(nullptr) {}

// Frees the later elements of the sequence through freeChain on m_next.
BlockString2::~BlockString2() { freeChain(m_next, &BlockString2::m_next); }

// The caller must pass the name already lowercased, because containsObjectReference lowercases
// only the name it looks up.
void BlockString2::addObjectReference(const std::string& lower_cased_name) {
  m_references.insert(lower_cased_name);
}

bool BlockString2::containsObjectReference(const std::string& name) const {
  return m_references.count(lowercaseCopyOf(name)) != 0;
}

// Looks at the element after this one. Bracketed content reports kind -1, so it never counts as a
// power block.
bool BlockString2::nextIsPowerBlock() const {
  if (!m_next) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "BlockString2::nextIsPowerBlock() should not be called if this is not a "
                  "sequence!");
  }
  return m_next->m_element->getBlockString0()->getPlainBlockKind() == kBKPowerBlock;
}

Power* BlockString2::getPowerBlock() const {
  if (!m_next) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "BlockString2::getPowerBlock() should not be called if this is not a "
                  "sequence!");
  }
  // The block is null when the next element is bracketed.
  const Block* block = m_next->m_element->getBlockString0()->getBlock();
  if (block == nullptr) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "BlockString2::getPowerBlock() should not be called if this is not a "
                  "sequence\nwith a power block at the beginning.");
  }
  if (block->getPowerBlock() == nullptr) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "BlockString2::getPowerBlock(): block should be a power block!");
  }
  return block->getPowerBlock();
}

bool BlockString2::startsWithPowerBlock() const { return m_element->startsWithPowerBlock(); }

// The deleter frees the whole star chain through deleteChain, not just its first element.
void BlockString1::DeleteChain::operator()(TQLMonadSetElement* first) const {
  TQLMonadSetElement::deleteChain(first);
}

BlockString1::BlockString1(BlockString0* element, TQLMonadSetElement* star)
    : m_element(element), m_star_elements(star) {}

BlockString1::~BlockString1() {}

/* The star is not looked at: a starred power block still starts with
 * one. */
bool BlockString1::startsWithPowerBlock() const {
  // For bracketed content, the element counts when any alternative inside begins with a power
  // block.
  if (m_element->getBlock()) {
    return m_element->getBlock()->getKind() == kBKPowerBlock;
  }
  return m_element->getBlockString()->startsWithPowerBlock();
}

BlockString0::BlockString0(Block* block) : m_block(block) {}

BlockString0::BlockString0(BlockString* bracketed) : m_bracketed(bracketed) {}

BlockString0::~BlockString0() {}

// Returns -1 for bracketed content, which matches none of the block kinds.
int32_t BlockString0::getPlainBlockKind() const { return m_block ? m_block->getKind() : -1; }

/*
 * Blocks
 */

GapBlock::GapBlock(eRetrieval retrieval, std::string* marks, Blocks* inner)
    : m_retrieval(retrieval), m_inner(inner), m_registered_copy(nullptr), m_marks(marks) {}

GapBlock::~GapBlock() {}

Block::Block(OptGapBlock* block) : m_kind(kBKOptGapBlock), m_opt_gap_block(block) {}

Block::Block(GapBlock* block) : m_kind(kBKGapBlock), m_gap_block(block) {}

// The NOTEXIST kind is fixed from the block's flag at construction.
Block::Block(ObjectBlock* block)
    : m_kind(block->getNOTEXIST() ? kBKObjectBlockNOTEXIST : kBKObjectBlock),
      m_object_block(block) {}

Block::Block(Power* block) : m_kind(kBKPowerBlock), m_power_block(block) {}

Block::~Block() {}

// Both gap kinds come back as a GapBlock; every other kind gives null.
GapBlock* Block::getAnyGapBlock() const {
  if (m_kind == kBKOptGapBlock) {
    return m_opt_gap_block.get();
  }
  return m_kind == kBKGapBlock ? m_gap_block.get() : nullptr;
}

MonadSetRelationClause::MonadSetRelationClause(eMonadSetOperation operation,
                                               std::string* monad_set_name,
                                               eUniverseOrSubstrate universe_or_substrate)
    : m_operation(operation),
      m_universe_or_substrate(universe_or_substrate),
      m_monad_set_name(*monad_set_name),
      m_feature_type(0) {
  // Takes ownership of the caller's string and frees it once it has been copied.
  delete monad_set_name;
  // Lowercased so that the stored name has one spelling regardless of how it was written.
  makeLowercase(m_monad_set_name);
}

ObjectBlock::ObjectBlock(std::string* object_type_name, std::string* marks,
                         std::string* object_reference, eRetrieval retrieval,
                         eFirstLast first_last, MonadSetRelationClause* clause,
                         FFeatures* constraints, Feature* feature_list, Blocks* inner,
                         bool not_exist)
    : ObjectBlockBase(object_type_name, marks, retrieval, feature_list, not_exist),
      m_context(-1),
      m_largest_object_length(0),
      m_registered_copy(nullptr),
      m_object_reference(object_reference),
      m_first_last(first_last),
      m_constraints(constraints),
      m_inner(inner),
      m_object(new TQLObject()),
      m_use_prequery(false),
      m_is_first(false),
      m_is_last(false),
      m_clause(clause) {
  // The lowercased copy is made once here. getObjectReference returns this copy, while
  // getObjectReferenceAsWritten returns the original spelling.
  if (m_object_reference) {
    lowercaseCopy(*m_object_reference, m_lower_object_reference);
  }
}

ObjectBlock::~ObjectBlock() {}

// Returns an empty string when the block has no reference, where getObjectReference would throw
// instead.
std::string ObjectBlock::getObjectReferenceAsWritten() const {
  return m_object_reference ? *m_object_reference : std::string();
}

const std::string& ObjectBlock::getObjectReference() const {
  if (!m_object_reference) {
    MONADEX_THROW(MonadexException, SOURCE, "object reference is 0");
  }
  return m_lower_object_reference;
}

// Takes ownership of inst and frees any Inst held before.
void ObjectBlock::setInst(Inst* inst) { m_inst.reset(inst); }
