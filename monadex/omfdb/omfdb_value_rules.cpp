/*
 * The rules a value keeps on its way into the database, in one place for
 * every writer: single objects, bulk creation, updates and feature
 * defaults, in the layer and in its backends.
 *
 * A value that breaks a rule is refused before anything is written, so a
 * refused operation leaves the database as it found it.  The reasons are
 * raised as OmfDBDBError, which the writers report as a failed step, like
 * a number that is no number.
 */
#include "monadex/omfdb/omfdb.h"

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_func.h"
#include "monadex/foundation/string_list.h"
#include "monadex/omfdb/inst_object.h"

namespace {

/* ", from 0 to 5, are not all within 1..2100000000." */
std::string notWithinMonads(monad_m first, monad_m last) {
  return ", from " + long2string(first) + " to " + long2string(last) +
         ", are not all within 1.." + long2string(MAX_MONAD) + ".";
}

/* SQLite hands a text back up to its first zero byte: the rest would be
 * lost without a word. */
void refuseZeroByte(const std::string& feature_name, const std::string& text) {
  if (text.find('\0') != std::string::npos) {
    throw OmfDBDBError("The value of feature '" + feature_name + "' holds a zero byte.");
  }
}

/* An empty set is a value like any other for a feature. */
void refuseMonadsBeyond(const std::string& feature_name, const SetOfMonads& monads) {
  if (!monads.isEmpty() && (monads.first() < 1 || monads.last() > MAX_MONAD)) {
    throw OmfDBDBError("The monads of feature '" + feature_name + "'" +
                       notWithinMonads(monads.first(), monads.last()));
  }
}

bool isStringType(FEATURE_TYPE type) {
  const FEATURE_TYPE base = type & FEATURE_TYPE_BASE_MASK;
  return base == FEATURE_TYPE_STRING || base == FEATURE_TYPE_ASCII;
}

}  // namespace

std::string OmfDB::storedValueText(const FeatureInfo& feature) {
  const std::string& value = feature.getDefaultValue();
  const std::string& name = feature.getRetrievedFeatureName();
  switch (feature.getRetrievedType() & FEATURE_TYPE_BASE_MASK) {
    case FEATURE_TYPE_STRING:
    case FEATURE_TYPE_ASCII:
      refuseZeroByte(name, value);
      return value;
    case FEATURE_TYPE_LIST_OF_INTEGER:
    case FEATURE_TYPE_LIST_OF_ID_D:
    case FEATURE_TYPE_LIST_OF_ENUM: {
      IntegerList list;
      if (!readIntegerListStrictly(value, list)) {
        throw OmfDBDBError("The value '" + value + "' of feature '" + name +
                           "' is not a list of integers.");
      }
      return list.getDelimitedString(" ");
    }
    case FEATURE_TYPE_SET_OF_MONADS: {
      SetOfMonads monads;
      monads.fromString(value);
      refuseMonadsBeyond(name, monads);
      return monads.toCompactString();
    }
    default: {
      if (value == "nil") {
        return "0";
      }
      int32_t number = 0;
      if (!decimal2long(value, number)) {
        throw OmfDBDBError("The value '" + value + "' of feature '" + name +
                           "' is not an integer.");
      }
      return value;
    }
  }
}

/* Numbers and lists are 32-bit integers already. */
void OmfDB::checkFeatureValue(const FeatureInfo& feature, const OmfValue& value) {
  switch (feature.getType() & FEATURE_TYPE_BASE_MASK) {
    case FEATURE_TYPE_STRING:
    case FEATURE_TYPE_ASCII:
      refuseZeroByte(feature.getName(), value.getString());
      break;
    case FEATURE_TYPE_SET_OF_MONADS:
      refuseMonadsBeyond(feature.getName(), value.getSOM());
      break;
    default:
      break;
  }
}

bool OmfDB::checkFeatureValues(const std::string& method,
                               const std::list<FeatureInfo>& features) {
  try {
    for (const FeatureInfo& feature : features) {
      if (!feature.getIsComputed()) {
        storedValueText(feature);
      }
    }
  } catch (const OmfDBDBError& e) {
    return failStep(method, e.text());
  }
  return true;
}

bool OmfDB::checkDefaultValue(const std::string& method, const FeatureInfo& feature) {
  try {
    if (isStringType(feature.getRetrievedType())) {
      refuseZeroByte(feature.getRetrievedFeatureName(), feature.getDefaultValue());
    }
  } catch (const OmfDBDBError& e) {
    return failStep(method, e.text());
  }
  return true;
}

bool OmfDB::checkObjectMonads(const std::string& method, id_d_t id_d, monad_m first,
                              monad_m last) {
  if (first > last) {
    return fail(method + ": The object with id_d " + long2string(id_d) + " has no monads.\n");
  }
  if (first < 1 || last > MAX_MONAD) {
    return fail(method + ": The monads of the object with id_d " + long2string(id_d) +
                notWithinMonads(first, last) + "\n");
  }
  return true;
}

/* One pass before the first object is written: a bulk creation is refused
 * whole or not at all. */
bool OmfDB::checkObjectsToCreate(const std::string& method,
                                 const std::list<FeatureInfo>& features,
                                 const std::list<InstObject*>& objects) {
  for (const InstObject* pObject : objects) {
    if (!checkObjectMonads(method, pObject->getID_D(), pObject->first(), pObject->last())) {
      return false;
    }
    int32_t index = 0;
    try {
      for (const FeatureInfo& feature : features) {
        if (index == pObject->getNoOfValues()) {
          break;
        }
        checkFeatureValue(feature, *pObject->getFeature(index));
        ++index;
      }
    } catch (const OmfDBDBError& e) {
      failStep(method, e.text());
      return failStep(method,
                      "Checking the object with id_d " + long2string(pObject->getID_D()));
    }
  }
  return true;
}
