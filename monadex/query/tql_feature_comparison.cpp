/*
 * Evaluation of feature constraints: whether one candidate object fulfils
 * an object block's constraints, comparison by comparison.
 *
 * The database fetch of a block's candidates may already be narrowed by
 * the block's filter, but that filter only ever weakens the constraints:
 * every candidate is tested here again, in memory, against the values the
 * fetch delivered.  A string feature stored FROM SET arrives as its
 * string, never as the id under which the set keeps it, so every string
 * comparison is one of bytes, as SQLite's own.
 *
 * The type pass has refused every comparison whose values could not be
 * compared; what still fails here (a value of an unexpected kind, an
 * operator out of range) is a defect, raised as a MonadexException.
 */
#include <string>
#include <vector>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_list.h"
#include "monadex/omfdb/inst_object.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_feature_constraints.h"
#include "monadex/query/tql_object.h"
#include "monadex/query/tql_query.h"
#include "monadex/foundation/tql_regex.h"
#include "monadex/query/tql_sheaf.h"

static const char SOURCE[] = "tql_query";

/*
 * Values
 */

ObjectReferenceUsage* Value::getObjectReferenceUsage() const {
  if (m_kind != kValObjectReferenceUsage) {
    MONADEX_THROW(MonadexException, SOURCE, "value kind was not object reference usage");
  }
  return m_usage.get();
}

const OmfValue* Value::getOmfValue() {
  if (!m_omf_value) {
    switch (m_kind) {
      case kValEnumConst:
        m_omf_value.reset(new OmfValue(kEVEnum, m_integer));
        break;
      case kValInteger:
        m_omf_value.reset(new OmfValue(kEVInt, m_integer));
        break;
      case kValString:
        m_omf_value.reset(new OmfValue(*m_string));
        break;
      case kValObjectReferenceUsage:
        MONADEX_THROW(MonadexException, SOURCE, "Unknown value string");
    }
  }
  return m_omf_value.get();
}

const OmfValue* Value::getObjectReferenceValue(const ReferenceBinding* binding) const {
  const ObjectReferenceUsage* usage = getObjectReferenceUsage();
  if (usage->getIsLocal()) {
    return usage->getDeclaringBlock()->getObject()->getCurrentValue(
        usage->getTQLObjectIndex());
  }
  const int32_t position = usage->getReferencedBlockIndex();
  if (binding == nullptr || position < 0 || static_cast<size_t>(position) >= binding->size()) {
    return nullptr;
  }
  /* A binding holds no object for a block that its straw did not match. */
  const MatchedObject* matched = (*binding)[static_cast<size_t>(position)];
  return matched ? matched->getOmfValue(usage->getFeatureRetrievalIndex()) : nullptr;
}

/*
 * Comparisons
 */

bool FeatureComparison::compare(TQLExecEnv*, const OmfValue& value,
                                const ReferenceBinding* binding) {
  switch (m_op) {
    case kEqual:
      if (m_enum_constants || m_integers) {
        return compareWithList(value);
      }
      break;
    case kTilde:
    case kNotTilde: {
      if (!m_regex) {
        MONADEX_THROW(MonadexException, SOURCE, "The regular expression was not compiled");
      }
      const int matched = m_regex->match(value.getString());
      return m_op == kTilde ? matched > 0 : matched <= 0;
    }
    case kIn:
      return compareIn(value, binding);
    case kLessThan:
    case kGreaterThan:
    case kNotEqual:
    case kLessThanOrEqual:
    case kGreaterThanOrEqual:
    case kHas:
      break;
    default:
      MONADEX_THROW(MonadexException, SOURCE, "Unknown operator kind");
  }
  if (!m_value) {
    MONADEX_THROW(MonadexException, SOURCE, "No value to compare with in feature_comparison.");
  }
  switch (m_value->getKind()) {
    case kValObjectReferenceUsage:
      return compareWithObjectReference(value, binding);
    case kValEnumConst:
    case kValInteger:
    case kValString:
      return value.compare(*m_value->getOmfValue(), m_op);
  }
  MONADEX_THROW(MonadexException, SOURCE, "Unknown eValueKind");
}

/* feature = (a, b) and feature = (1, 2): the lists must be equal, element
 * by element; the empty list matches the features whose list is empty. */
bool FeatureComparison::compareWithList(const OmfValue& value) {
  const bool empty = m_enum_constants ? m_enum_const_infos.empty() : m_integers->isEmpty();
  if (empty) {
    const IntegerList* list = value.getIntegerList();
    return list == nullptr || list->isEmpty();
  }
  if (!m_list_value) {
    IntegerList* list = new IntegerList();
    if (m_enum_constants) {
      for (const EnumConstInfo& constant : m_enum_const_infos) {
        list->addValueBack(constant.getValue());
      }
    } else {
      list->copyFrom(*m_integers);
    }
    m_list_value.reset(new OmfValue(kEVListOfInteger, list));
  }
  return value.compare(*m_list_value, kEqual);
}

/* feature IN (a, b) looks the value up among the constants of the
 * feature's enumeration that the list names, so that two names of one
 * value both match it.  feature IN (1, 2) looks for the value among the
 * integers; a value other than a number is looked for by its text, blank
 * on each side, in the list's text. */
bool FeatureComparison::compareIn(const OmfValue& value, const ReferenceBinding* binding) {
  if (m_enum_constants) {
    return m_enum_const_cache->findByValue(m_info.getType(), value.getEnum()) != nullptr;
  }
  if (m_integers) {
    const eEVKind kind = value.getKind();
    if (kind == kEVInt || kind == kEVEnum || kind == kEVID_D) {
      for (int32_t element : m_integers->values()) {
        if (element == value.getInt()) {
          return true;
        }
      }
      return false;
    }
    return m_integer_list_text.find(" " + value.toString() + " ") != std::string::npos;
  }
  if (m_value && m_value->getKind() == kValObjectReferenceUsage) {
    return compareWithObjectReference(value, binding);
  }
  MONADEX_THROW(MonadexException, SOURCE,
                "It was neither an explicit enum-list, nor an explicit integer-list, so we "
                "don't know how to solve it");
}

bool FeatureComparison::compareWithObjectReference(const OmfValue& value,
                                                   const ReferenceBinding* binding) {
  const OmfValue* right = m_value->getObjectReferenceValue(binding);
  if (right == nullptr) {
    MONADEX_THROW(MonadexException, SOURCE, "pRightValue was 0!");
  }
  return value.compare(*right, m_op);
}

/*
 * The walk of the constraints
 */

namespace {

/* One evaluation of a constraint tree over the values valueAt gives by
 * feature index.  The OR and AND chains are walked in loops; only NOT and
 * parentheses recurse, as deep as the parser allowed them to nest. */
template <typename ValueAt>
class ConstraintEvaluation {
public:
  ConstraintEvaluation(TQLExecEnv* env, ValueAt value_at, const ReferenceBinding* binding)
      : m_env(env), m_value_at(value_at), m_binding(binding) {}

  bool holds(const FFeatures& features) const {
    for (const FTerm* term : features.termsInWrittenOrder()) {
      if (holds(*term)) {
        return true;
      }
    }
    return false;
  }

  bool holds(const FTerm& term) const {
    for (const FFactor* factor : term.factorsInWrittenOrder()) {
      if (!holds(*factor)) {
        return false;
      }
    }
    return true;
  }

  bool holds(const FFactor& factor) const {
    if (factor.getNegated()) {
      return !holds(*factor.getNegated());
    }
    if (factor.getParenthesised()) {
      return holds(*factor.getParenthesised());
    }
    FeatureComparison* comparison = factor.getComparison();
    const OmfValue* value = m_value_at(comparison->getFeatureIndex());
    if (value == nullptr) {
      MONADEX_THROW(MonadexException, SOURCE,
                    "The object has no value of the feature " +
                        comparison->getFeatureInfo().getHumanReadableFeatureName());
    }
    return comparison->compare(m_env, *value, m_binding);
  }

private:
  TQLExecEnv* m_env;
  ValueAt m_value_at;
  const ReferenceBinding* m_binding;
};

template <typename ValueAt>
ConstraintEvaluation<ValueAt> evaluation(TQLExecEnv* env, ValueAt value_at,
                                         const ReferenceBinding* binding) {
  return ConstraintEvaluation<ValueAt>(env, value_at, binding);
}

/* The values of an object of an instance set, in the order of the names
 * the set was fetched with. */
auto instValues(const InstObject& object) {
  return [&object](int32_t index) -> const OmfValue* {
    return index >= 0 && index < object.getNoOfValues() ? object.getFeature(index) : nullptr;
  };
}

}  // namespace

bool FFeatures::exec(TQLExecEnv* env, const InstObject& object) {
  return evaluation(env, instValues(object), nullptr).holds(*this);
}

bool FFeatures::exec(TQLExecEnv* env, const TQLObject& object,
                     const ReferenceBinding* binding) {
  auto current = [&object](int32_t index) {
    return object.getCurrentValue(static_cast<int16_t>(index));
  };
  return evaluation(env, current, binding).holds(*this);
}

bool FTerm::exec(TQLExecEnv* env, const InstObject& object) {
  return evaluation(env, instValues(object), nullptr).holds(*this);
}

bool FFactor::exec(TQLExecEnv* env, const InstObject& object) {
  return evaluation(env, instValues(object), nullptr).holds(*this);
}
