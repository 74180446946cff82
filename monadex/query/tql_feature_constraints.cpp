/*
 * Feature constraints: construction, destruction and the walks of the
 * OR and AND chains.
 */
#include "monadex/query/tql_feature_constraints.h"

#include <algorithm>
#include <utility>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omf_ffeatures.h"
#include "monadex/foundation/tql_regex.h"
#include "tql_query_walk.h"

// Module name passed to MONADEX_THROW by the exceptions raised in this file.
const char SOURCE[] = "tql_query";

// A null parameter becomes an empty string, so later code can always dereference m_parameter.
// object_reference must be non-null because it is lowercased here. m_info starts as an unnamed
// integer placeholder, and the -1 indices mean not yet assigned.
ObjectReferenceUsage::ObjectReferenceUsage(std::string* object_reference,
                                           std::string* feature_name, std::string* parameter)
    : m_object_reference(object_reference),
      m_feature_name(feature_name),
      m_parameter(parameter ? parameter : new std::string()),
      m_lower_object_reference(lowercaseCopyOf(*object_reference)),
      m_info("", "", FEATURE_TYPE_INTEGER, ""),
      m_owning_expression(0),
      m_context(0),
      m_declaring_block_number(0),
      m_declaring_block(nullptr),
      m_is_local(false),
      m_tql_object_index(-1),
      m_retrieval_index(-1),
      m_block_index(-1) {}

ObjectReferenceUsage::~ObjectReferenceUsage() {}

// Keeps both the declaring block's node number and a pointer to the block itself.
void ObjectReferenceUsage::setDeclaringBlock(int32_t node_number, ObjectBlock* block) {
  m_declaring_block_number = node_number;
  m_declaring_block = block;
}

Value::Value(int32_t integer) : m_integer(integer), m_kind(kValInteger), m_value_type(0) {}

// Takes ownership of text for both accepted kinds. For any other kind, text is deleted before the
// throw so it is not leaked, and the caller must not use it afterwards.
Value::Value(std::string* text, eValueKind kind)
    : m_integer(0), m_kind(kind), m_value_type(0) {
  if (kind == kValEnumConst) {
    m_enum_const_name.reset(text);
  } else if (kind == kValString) {
    m_string.reset(text);
  } else {
    delete text;
    MONADEX_THROW(MonadexException, SOURCE, "value kind was neither enumconst nor string");
  }
}

Value::Value(ObjectReferenceUsage* usage)
    : m_usage(usage), m_integer(0), m_kind(kValObjectReferenceUsage), m_value_type(0) {}

Value::~Value() {}

// Fills in an enum constant's number once it is resolved; until then m_integer holds the 0 from
// construction.
void Value::setEnumConstValue(int32_t value, FEATURE_TYPE value_type) {
  m_integer = value;
  m_value_type = value_type;
}

FeatureComparison::FeatureComparison(std::string* feature_name, std::string* parameter,
                                     eComparisonOp op, Value* value)
    : m_feature_name(feature_name),
      m_parameter(parameter ? parameter : new std::string()),
      m_object_type_id(0),
      m_info("", "", FEATURE_TYPE_INTEGER, ""),
      m_op(op),
      m_value(value),
      m_offset_vector_size(0),
      m_feature_index(-1),
      m_owning_expression(-1) {}

// Delegates with a null Value and keeps the integers instead. integers must be non-null. Their
// space-delimited text is also stored, e.g. 1, 2, 3 gives "1 2 3".
FeatureComparison::FeatureComparison(std::string* feature_name, std::string* parameter,
                                     eComparisonOp op, IntegerList* integers)
    : FeatureComparison(feature_name, parameter, op, static_cast<Value*>(nullptr)) {
  m_integers.reset(integers);
  m_integer_list_text = integers->getDelimitedString(" ");
}

// Each list of enum constants gets its own new cache.
FeatureComparison::FeatureComparison(std::string* feature_name, std::string* parameter,
                                     eComparisonOp op, StringList* enum_constants)
    : FeatureComparison(feature_name, parameter, op, static_cast<Value*>(nullptr)) {
  m_enum_constants.reset(enum_constants);
  m_enum_const_cache.reset(new EnumConstCache());
}

FeatureComparison::~FeatureComparison() {}

FFactor::FFactor(FFactor* negated) : m_negated(negated) {}

FFactor::FFactor(FFeatures* parenthesised) : m_parenthesised(parenthesised) {}

FFactor::FFactor(FeatureComparison* comparison) : m_comparison(comparison) {}

FFactor::~FFactor() {}

// Each node holds one factor, and left holds the term chain built before it, so a walk from this
// node meets the factors last-written first.
FTerm::FTerm(FFactor* factor, FTerm* left) : m_factor(factor), m_left(left) {}

// Gives the chain of earlier terms to freeChain through the m_left member.
FTerm::~FTerm() { freeChain(m_left, &FTerm::m_left); }

// The list is built on the first call and cached. The walk goes from this node leftward and is
// then reversed. For example, A AND B AND C is held as C→B→A, which is walked as C, B, A and
// returned as A, B, C.
const std::vector<FFactor*>& FTerm::factorsInWrittenOrder() const {
  if (m_written_factors.empty()) {
    for (const FTerm* term = this; term; term = term->getLeft()) {
      m_written_factors.push_back(term->getFactor());
    }
    std::reverse(m_written_factors.begin(), m_written_factors.end());
  }
  return m_written_factors;
}

FFeatures::FFeatures(FTerm* term, FFeatures* left)
    : QueryNode(kQNKFFeatures), m_term(term), m_left(left), m_context(-1) {}

FFeatures::~FFeatures() { freeChain(m_left, &FFeatures::m_left); }

// Same cached reversal as the factors, applied to the OR chain: the node written last is reached
// first.
const std::vector<FTerm*>& FFeatures::termsInWrittenOrder() const {
  if (m_written_terms.empty()) {
    for (const FFeatures* features = this; features; features = features->getLeft()) {
      m_written_terms.push_back(features->getTerm());
    }
    std::reverse(m_written_terms.begin(), m_written_terms.end());
  }
  return m_written_terms;
}

/* NOT and parentheses nest as deep as the parser's stack allows; the
 * chains at each level are walked in loops. */
const std::vector<FeatureComparison*>& FFeatures::comparisonsInWrittenOrder() const {
  std::vector<FeatureComparison*>& comparisons = m_written_comparisons;
  if (!comparisons.empty()) {
    return comparisons;
  }
  for (const FTerm* term : termsInWrittenOrder()) {
    for (const FFactor* factor : term->factorsInWrittenOrder()) {
      // Any depth of NOT is unwrapped, so the list holds the negated comparisons without marking
      // the negation.
      while (factor->getNegated()) {
        factor = factor->getNegated();
      }
      // A parenthesised group's comparisons are spliced in at the group's place, which keeps the
      // written order. For example, a=1 AND (b=2 OR c=3) yields a, b, c.
      if (factor->getParenthesised()) {
        const std::vector<FeatureComparison*>& inner =
            factor->getParenthesised()->comparisonsInWrittenOrder();
        comparisons.insert(comparisons.end(), inner.begin(), inner.end());
      } else {
        comparisons.push_back(factor->getComparison());
      }
    }
  }
  return comparisons;
}

void FFeatures::setOmfFFeatures(OmfFFeatures* features) { m_omf_features.reset(features); }

// Every usage is kept, while a declaring block used several times is stored in the set only once.
void FFeatures::addNonLocalUsage(ObjectReferenceUsage* usage, int32_t declaring_block) {
  m_non_local.push_back(usage);
  m_declared_blocks.insert(declaring_block);
}

// Names are lowercased, so a feature written as Surface and surface counts once.
void FFeatures::collectFeatureNames(std::set<std::string>& names) const {
  for (const FeatureComparison* comparison : comparisonsInWrittenOrder()) {
    comparison->addFeatureName(names);
  }
}

// The walk stops at the first comparison whose feature is missing from names, and found reports
// that miss. The return value is always true.
bool FFeatures::setFeatureIndices(const std::vector<std::string>& names, bool& found) {
  for (FeatureComparison* comparison : comparisonsInWrittenOrder()) {
    comparison->setFeatureIndex(names, found);
    if (!found) {
      break;
    }
  }
  return true;
}

void FeatureComparison::addFeatureName(std::set<std::string>& names) const {
  names.insert(lowercaseCopyOf(*m_feature_name));
}

void FeatureComparison::setFeatureIndex(const std::vector<std::string>& names, bool& found) {
  // Matches on m_info's human-readable name rather than m_feature_name, so m_info must already be
  // filled in. The match is case-insensitive, and the first equal entry gives the index.
  const std::string name = m_info.getHumanReadableFeatureName();
  for (size_t i = 0; i < names.size(); ++i) {
    if (strcmpNocase(names[i], name) == 0) {
      m_feature_index = static_cast<int32_t>(i);
      found = true;
      return;
    }
  }
  // On a miss, any index from an earlier call is cleared.
  m_feature_index = -1;
  found = false;
}
