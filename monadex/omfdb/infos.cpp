/*
 * Feature infos and the computed features.
 */
#include "monadex/omfdb/infos.h"

#include <cstddef>
#include <cstdint>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_func.h"

const char SOURCE[] = "infos";

/* Whether name is the lowercase word in any case of its ASCII letters.
 * Asked for every feature assignment of every object a script creates,
 * so it makes no strings. */
static bool isWordNocase(const std::string& name, const char* word) {
  size_t i = 0;
  for (; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    if (word[i] == '\0' || c != word[i]) {
      return false;
    }
  }
  return word[i] == '\0';
}

eComputedFeatureKind computedFeatureKindOf(const std::string& name) {
  static const char* const kNames[] = {"self", "first_monad", "last_monad", "monad_count",
                                       "monad_set_length"};
  static const size_t kLengths[] = {4, 11, 10, 11, 16};
  /* Every assignment of a bulk write asks: most names differ in length. */
  for (int32_t i = 0; i < 5; ++i) {
    if (name.size() == kLengths[i] && isWordNocase(name, kNames[i])) {
      return static_cast<eComputedFeatureKind>(i + 1);
    }
  }
  return kCFKNone;
}

FeatureInfo::FeatureInfo(const std::string& name, const std::string& parameter1,
                         FEATURE_TYPE type, const std::string& defaultValue)
    : m_name(name),
      m_parameter1(parameter1),
      m_defaultValue(defaultValue),
      m_type(type),
      m_retrievedType(type),
      m_retrievedFeatureName(name),
      m_computedKind(computedFeatureKindOf(name)) {
  switch (m_computedKind) {
    case kCFKNone:
      break;
    case kCFKSelf:
      m_type = FEATURE_TYPE_ID_D;
      m_retrievedType = FEATURE_TYPE_ID_D;
      m_retrievedFeatureName = "self";
      break;
    default:
      /* A monad feature is an integer worked out from a set of monads. */
      m_type = FEATURE_TYPE_INTEGER;
      m_retrievedType = FEATURE_TYPE_SET_OF_MONADS;
      if (m_parameter1.empty()) {
        m_parameter1 = "monads";
      }
      m_retrievedFeatureName = m_parameter1;
      break;
  }
}

std::string FeatureInfo::getHumanReadableFeatureName() const {
  switch (m_computedKind) {
    case kCFKNone:
      return m_name;
    case kCFKSelf:
      return "self";
    case kCFKFirstMonad:
    case kCFKLastMonad:
    case kCFKMonadCount:
    case kCFKMonadSetLength:
      return m_name + "(" + m_parameter1 + ")";
    default:
      MONADEX_THROW(MonadexException, SOURCE,
                    "Unimplemented eComputedFeatureKind in "
                    "FeatureInfo::getHumanReadableFeatureName().");
  }
}

/* The span counts the gaps; for the empty set (MAX_MONAD..0) it is
 * negative, worked out without overflow. */
static int32_t monadSetLength(const SetOfMonads& som) {
  return static_cast<int32_t>(static_cast<uint32_t>(som.last()) -
                              static_cast<uint32_t>(som.first()) + 1u);
}

void FeatureInfo::changeIntoComputedValue(OmfValue& value) const {
  if (m_computedKind == kCFKNone) {
    return;
  }
  if (m_computedKind == kCFKSelf) {
    if (value.getKind() != kEVInt) {
      MONADEX_THROW(MonadexException, SOURCE,
                    "ERROR: FeatureInfo::changeIntoComputedValue() called with left "
                    "value\nwhich is not an integer, but " +
                        long2string(value.getKind()) + "\n");
    }
    return;
  }
  if (value.getKind() != kEVSetOfMonads) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "ERROR: FeatureInfo::changeIntoComputedValue() called with left "
                  "value\nwhich is not a set of monads.\n");
  }
  const SetOfMonads som = value.getSOM();
  int32_t number = 0;
  switch (m_computedKind) {
    case kCFKFirstMonad:
      number = som.first();
      break;
    case kCFKLastMonad:
      number = som.last();
      break;
    case kCFKMonadCount:
      number = som.getCardinality();
      break;
    default:
      number = monadSetLength(som);
      break;
  }
  value = OmfValue(kEVInt, number);
}
