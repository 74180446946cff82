/*
 * The database layer's part of feature filters: the factories of the filter
 * nodes, the SQL forms of operators and columns, and the SQL literal of a
 * feature value (which the object writers use too).
 */
#include "monadex/omfdb/omfdb.h"

#include <memory>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omf_ffeatures.h"

namespace {

const char SOURCE[] = "omfdb";

}  // namespace

/*
 * Factories.  Each node takes over what it is given.
 */

OmfComparison* OmfDB::newOmfComparisonWithList(const std::string& feature_name,
                                               const std::string& parameter1,
                                               FEATURE_TYPE feature_type,
                                               const std::string& object_type_name,
                                               id_d_t object_type_id,
                                               const IntegerList* pIntegerList) {
  OmfComparison* comparison = new OmfComparison(feature_name, parameter1, feature_type,
                                                object_type_name, object_type_id, kIn);
  comparison->m_pIntegerList = pIntegerList;
  return comparison;
}

OmfComparison* OmfDB::newOmfComparisonWithEnumConstants(
    const std::string& feature_name, const std::string& parameter1, FEATURE_TYPE feature_type,
    const std::string& object_type_name, id_d_t object_type_id,
    const std::list<EnumConstInfo>& enum_constants) {
  std::unique_ptr<OmfComparison> comparison(new OmfComparison(
      feature_name, parameter1, feature_type, object_type_name, object_type_id, kIn));
  comparison->m_enum_constants = enum_constants;
  return comparison.release();
}

OmfComparison* OmfDB::newOmfComparison(const std::string& feature_name,
                                       const std::string& parameter1,
                                       FEATURE_TYPE feature_type,
                                       const std::string& object_type_name,
                                       id_d_t object_type_id, eComparisonOp op,
                                       OmfValue* pValue) {
  std::unique_ptr<OmfValue> value(pValue);
  OmfComparison* comparison = new OmfComparison(feature_name, parameter1, feature_type,
                                                object_type_name, object_type_id, op);
  comparison->m_pValue = std::move(value);
  return comparison;
}

/* Each takes what it is given whether it is made or not: a failed
 * allocation frees the parts, as their caller has let them go. */

OmfFFactor* OmfDB::newOmfFFactor(OmfComparison* pComparison) {
  std::unique_ptr<OmfComparison> comparison(pComparison);
  OmfFFactor* factor = new OmfFFactor(nullptr, nullptr, comparison.get());
  comparison.release();
  return factor;
}

OmfFFactor* OmfDB::newOmfFFactorParenthesised(OmfFFeatures* pFeatures) {
  std::unique_ptr<OmfFFeatures> features(pFeatures);
  OmfFFactor* factor = new OmfFFactor(nullptr, features.get(), nullptr);
  features.release();
  return factor;
}

OmfFFactor* OmfDB::newOmfFFactorNot(OmfFFactor* pFactor) {
  std::unique_ptr<OmfFFactor> negated(pFactor);
  OmfFFactor* factor = new OmfFFactor(negated.get(), nullptr, nullptr);
  negated.release();
  return factor;
}

OmfFTerm* OmfDB::newOmfFTerm(OmfFTerm* pTerm, OmfFFactor* pFactor) {
  std::unique_ptr<OmfFTerm> rest(pTerm);
  std::unique_ptr<OmfFFactor> factor(pFactor);
  OmfFTerm* term = new OmfFTerm(rest.get(), factor.get());
  rest.release();
  factor.release();
  return term;
}

OmfFFeatures* OmfDB::newOmfFFeatures(OmfFFeatures* pFeatures, OmfFTerm* pTerm) {
  std::unique_ptr<OmfFFeatures> rest(pFeatures);
  std::unique_ptr<OmfFTerm> term(pTerm);
  OmfFFeatures* features = new OmfFFeatures(rest.get(), term.get());
  rest.release();
  term.release();
  return features;
}

/*
 * Operators, value kinds and columns.
 */

std::string OmfDB::eComparisonOp2SQLString(eComparisonOp op) {
  switch (op) {
    case kEqual:
      return "=";
    case kLessThan:
      return "<";
    case kGreaterThan:
      return ">";
    case kNotEqual:
      return "<>";
    case kLessThanOrEqual:
      return "<=";
    case kGreaterThanOrEqual:
      return ">=";
    case kIn:
      return "IN";
    case kHas:
      return "LIKE";
    default:
      MONADEX_THROW(MonadexException, SOURCE,
                    "Error: eComparisonOp2SQLString: eComparisonOp does not have a "
                    "counterpart in SQL!");
  }
}

/* Regular expressions are matched by the query evaluation itself, unless
 * a backend has a REGEXP function that matches as it does. */
bool OmfDB::comparisonOpIsSupported(eComparisonOp op, eEVKind kind) {
  switch (op) {
    case kEqual:
    case kLessThan:
    case kGreaterThan:
    case kNotEqual:
    case kLessThanOrEqual:
    case kGreaterThanOrEqual:
      return true;
    case kTilde:
    case kNotTilde:
      return false;
    case kIn:
      return kind == kEVInt || kind == kEVEnum || kind == kEVID_D;
    case kHas:
      return kind == kEVListOfInteger || kind == kEVListOfID_D;
    default:
      MONADEX_THROW(MonadexException, SOURCE, "Unknown eComparisonOp");
  }
}

eEVKind OmfDB::getEVKindFromFeatureType(FEATURE_TYPE feature_type) {
  switch (feature_type & FEATURE_TYPE_BASE_MASK) {
    case FEATURE_TYPE_INTEGER:
      return kEVInt;
    case FEATURE_TYPE_STRING:
    case FEATURE_TYPE_ASCII:
      return kEVString;
    case FEATURE_TYPE_ID_D:
      return kEVID_D;
    case FEATURE_TYPE_ENUM:
      return kEVEnum;
    case FEATURE_TYPE_SET_OF_MONADS:
      return kEVSetOfMonads;
    case FEATURE_TYPE_LIST_OF_INTEGER:
    case FEATURE_TYPE_LIST_OF_ENUM:
      return kEVListOfInteger;
    case FEATURE_TYPE_LIST_OF_ID_D:
      return kEVListOfID_D;
    default:
      MONADEX_THROW(MonadexException, SOURCE, "Unknown FEATURE_TYPE.");
  }
}

std::string OmfDB::encodeFeatureNameForPrequeryString(const std::string& feature_name,
                                                      const std::string& parameter1,
                                                      FEATURE_TYPE feature_type) {
  return encodeFeatureNameForPrequeryString(feature_name, parameter1, feature_type, "OS");
}

/* Only the name tells whether a feature is computed, and a stored one is
 * retrieved under its own name. */
std::string OmfDB::encodeFeatureNameForPrequeryString(const std::string& feature_name,
                                                      const std::string& /* parameter1 */,
                                                      FEATURE_TYPE /* feature_type */,
                                                      const std::string& alias) {
  switch (computedFeatureKindOf(feature_name)) {
    case kCFKNone:
      if (!isIdentifier(feature_name)) {
        throw OmfDBDBError("OmfDB::encodeFeatureNameForPrequeryString: The name '" +
                           feature_name + "' is not an identifier.");
      }
      return alias + "." + encodeFeatureName(feature_name);
    case kCFKSelf:
      return alias + ".object_id_d";
    default:
      MONADEX_THROW(MonadexException, SOURCE,
                    "Error in OmfDB::encodeFeatureNameForPrequeryString: Attempting to "
                    "pre-query a computed feature which cannot be pre-queried.\n");
  }
}

/*
 * The SQL literal of a value given as text, in its stored form after the
 * rules of storedValueText.  Texts reach SQL only through
 * escapeStringForSQL, numbers only as the decimal integers they are; a
 * value that breaks a rule raises OmfDBDBError, which the object writers
 * report as their failure.
 */
std::string OmfDB::featureValueToSQL(const std::string& object_type_name,
                                     id_d_t object_type_id, bool create,
                                     const FeatureInfo& feature) {
  const std::string stored = storedValueText(feature);
  const FEATURE_TYPE type = feature.getRetrievedType();
  switch (type & FEATURE_TYPE_BASE_MASK) {
    case FEATURE_TYPE_STRING:
    case FEATURE_TYPE_ASCII:
      if (featureTypeIsFromSet(type)) {
        std::string id_d_text;
        int32_t id_d = 0;
        if (!getID_DFromStringSet(object_type_name, object_type_id,
                                  encodeFeatureName(feature.getRetrievedFeatureName()),
                                  escapeStringForSQL(stored), stored, create, id_d_text) ||
            !decimal2long(id_d_text, id_d)) {
          throw OmfDBDBError("Could not get ID_D from set in object type '" +
                             object_type_name + "' and from feature '" +
                             feature.getRetrievedFeatureName() + "'.");
        }
        return id_d_text;
      }
      return escapeStringForSQL(stored);
    case FEATURE_TYPE_LIST_OF_INTEGER:
    case FEATURE_TYPE_LIST_OF_ID_D:
    case FEATURE_TYPE_LIST_OF_ENUM:
    case FEATURE_TYPE_SET_OF_MONADS:
      return escapeStringForSQL(stored);
    default:
      return stored;
  }
}
