/*
 * Bulk object writing on SQLite 3.
 *
 * Each object is one INSERT of its own, which keeps a failure to the object
 * that caused it.  The INSERT is the same text for every object of a bulk
 * write, with the values as parameters: SQLite parses it once, and no value
 * ever becomes SQL text.  The text with the values written in (quoted by
 * escapeStringForSQL) is made only to report a failure.  The bookkeeping
 * (min_m, max_m, the largest object length, the id_d sequence) is brought
 * up to date once per call from running values.
 *
 * What is the same for every object is done once per call: the names are
 * checked and every object's values and monads are checked before the
 * first is written, and the INSERT is built once (InsertPlan); each object
 * then only binds its values and steps.
 */
#include "monadex/storage/sqlite3omfdb.h"

#include <vector>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_func.h"
#include "monadex/foundation/string_list.h"
#include "monadex/omfdb/inst_object.h"
#include "monadex/omfdb/omf_connection.h"
#include "monadex/storage/sqlite3conn.h"

namespace {

const char SOURCE[] = "sqlite3omfdb";

void addNumber(std::vector<SQLite3Parameter>& values, int32_t number) {
  values.emplace_back();
  values.back().isText = false;
  values.back().number = number;
}

void addText(std::vector<SQLite3Parameter>& values, const std::string& text) {
  values.emplace_back();
  values.back().isText = true;
  values.back().number = 0;
  values.back().text = text;
}

/* The id_d of a FROM SET string as featureValueToSQL writes it: a number in
 * decimal, and nothing else. */
int32_t idOfSQL(const std::string& sql) {
  const int32_t id = string2long(sql);
  if (long2string(id) != sql) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "The id_d of a string in a string set is not a number: " + sql);
  }
  return id;
}

/* Stored lists are their elements in decimal, each followed by a blank, after
 * a leading blank: " 1 2 3 ".  So " 2 " is found in a list by LIKE. */
std::string listText(const IntegerList& list) {
  std::string text = " ";
  for (int32_t element : list.values()) {
    text += long2string(element);
    text += ' ';
  }
  return text;
}

}  // namespace

bool SQLite3OmfDB::createObjects(const std::string& object_type_name, id_d_t object_type_id,
                                 const std::list<FeatureInfo>& features,
                                 const std::list<InstObject*>& objects,
                                 eObjectRangeType range_type, int32_t& object_count) {
  static const char METHOD[] = "SQLite3OmfDB::createObjects";
  if (!m_pConnection) {
    return false;
  }
  if (!checkObjectNames(METHOD, object_type_name, features) ||
      !checkObjectsToCreate(METHOD, features, objects)) {
    return false;
  }
  const std::string type_name = lowercaseCopyOf(object_type_name);

  /* The INSERT of every object of this call, for createObjectsOT_objects. */
  m_insertPlan.reset(new InsertPlan(makeInsertPlan(type_name, range_type, features)));
  struct PlanGuard {
    std::unique_ptr<InsertPlan>& plan;
    ~PlanGuard() { plan.reset(); }
  } plan_guard{m_insertPlan};

  ObjectBounds bounds;
  SetOfMonads monads;
  for (const InstObject* object : objects) {
    monads.clear();
    object->getMonads(monads);
    bounds.widen(object->getID_D(), monads);
    if (!createObjectsOT_objects(type_name, object_type_id, object, monads, range_type,
                                 features)) {
      return failStep(METHOD, "creating data in OT_objects");
    }
    ++object_count;
  }

  return storeObjectBounds(METHOD, type_name, range_type, bounds);
}

/* "INSERT INTO " + the table + "(" + the columns + ")VALUES(", and the
 * statement with a "?" for each value. */
SQLite3OmfDB::InsertPlan SQLite3OmfDB::makeInsertPlan(
    const std::string& object_type_name_lower, eObjectRangeType range_type,
    const std::list<FeatureInfo>& features) {
  InsertPlan plan;
  plan.objectTypeName = object_type_name_lower;
  plan.rangeType = range_type;
  plan.features = &features;
  std::string& head = plan.head;
  head = "INSERT INTO ";
  head += normalizeTableName(object_type_name_lower + "_objects", false);
  head += "(object_id_d,first_monad";
  int32_t values = 2;
  if (range_type != kORTSingleMonad) {
    head += ",last_monad";
    ++values;
  }
  if (range_type == kORTMultipleRange) {
    head += ",monads";
    ++values;
  }
  for (const FeatureInfo& feature : features) {
    const std::string column = encodeFeatureName(feature.getName());
    head += ',';
    head += column;
    ++values;
    if ((feature.getType() & FEATURE_TYPE_BASE_MASK) == FEATURE_TYPE_SET_OF_MONADS) {
      head += ",first_monad_";
      head += column;
      ++values;
    }
  }
  head += ")VALUES(";
  plan.sql = head;
  for (int32_t i = 0; i < values; ++i) {
    plan.sql += i == 0 ? "?" : ",?";
  }
  plan.sql += ");";
  return plan;
}

bool SQLite3OmfDB::createObjectsOT_objects(const std::string& object_type_name_lower,
                                           id_d_t object_type_id, const InstObject* pObject,
                                           const SetOfMonads& monads,
                                           eObjectRangeType range_type,
                                           const std::list<FeatureInfo>& features) {
  static const char METHOD[] = "SQLite3OmfDB::createObjectsOT_objects";
  if (!m_pConnection) {
    return false;
  }
  /* Within createObjects the plan of the call holds the INSERT, its names
   * checked already. */
  std::unique_ptr<InsertPlan> own_plan;
  const InsertPlan* plan = m_insertPlan.get();
  if (plan == nullptr || plan->features != &features || plan->rangeType != range_type ||
      plan->objectTypeName != object_type_name_lower) {
    if (!checkObjectNames(METHOD, object_type_name_lower, features)) {
      return false;
    }
    own_plan.reset(
        new InsertPlan(makeInsertPlan(object_type_name_lower, range_type, features)));
    plan = own_plan.get();
  }

  std::vector<SQLite3Parameter>& values = m_objectValues;
  values.clear();
  addNumber(values, pObject->getID_D());
  addNumber(values, monads.first());
  if (range_type != kORTSingleMonad) {
    addNumber(values, monads.last());
  }
  if (range_type == kORTMultipleRange) {
    addText(values, monads.toCompactString());
  }
  int32_t index = 0;
  try {
    for (const FeatureInfo& feature : features) {
      addFeatureValue(values, object_type_name_lower, object_type_id, feature,
                      *pObject->getFeature(index));
      ++index;
    }
  } catch (const OmfDBDBError& e) {
    return failStep(METHOD, e.text());
  }

  if (!connection().execRepeated(plan->sql, values)) {
    return failQuery(METHOD, plan->head + valuesAsSQL(values) + ");");
  }
  return true;
}

/* The values of one feature, in the order of their columns. */
void SQLite3OmfDB::addFeatureValue(std::vector<SQLite3Parameter>& values,
                                   const std::string& object_type_name_lower,
                                   id_d_t object_type_id, const FeatureInfo& feature,
                                   const OmfValue& value) {
  const FEATURE_TYPE type = feature.getType();
  switch (type & FEATURE_TYPE_BASE_MASK) {
    case FEATURE_TYPE_INTEGER:
    case FEATURE_TYPE_ID_D:
    case FEATURE_TYPE_ENUM:
      addNumber(values, value.getInt());
      break;
    case FEATURE_TYPE_STRING:
    case FEATURE_TYPE_ASCII:
      if (type & FEATURE_TYPE_FROM_SET) {
        const FeatureInfo lookup(feature.getName(), feature.getParameter1(), type,
                                 value.getString());
        addNumber(values, idOfSQL(featureValueToSQL(object_type_name_lower, object_type_id,
                                                    true, lookup)));
      } else {
        addText(values, value.getString());
      }
      break;
    case FEATURE_TYPE_SET_OF_MONADS: {
      const SetOfMonads set = value.getSOM();
      addText(values, set.toCompactString());
      addNumber(values, set.first());
      break;
    }
    case FEATURE_TYPE_LIST_OF_INTEGER:
    case FEATURE_TYPE_LIST_OF_ID_D:
    case FEATURE_TYPE_LIST_OF_ENUM: {
      if (value.getKind() != kEVListOfInteger && value.getKind() != kEVListOfID_D) {
        MONADEX_THROW(MonadexException, SOURCE,
                      "pValue's getKind() is neither kEVListOfInteger nor kEVListOfID_D");
      }
      const IntegerList* list = value.getIntegerList();
      addText(values, (list == nullptr || list->isEmpty()) ? std::string() : listText(*list));
      break;
    }
    default:
      break;
  }
}

/* The statement as SQL text: what a failure reports. */
std::string SQLite3OmfDB::valuesAsSQL(const std::vector<SQLite3Parameter>& values) {
  std::string text;
  for (const SQLite3Parameter& value : values) {
    if (!text.empty()) {
      text += ',';
    }
    text += value.isText ? escapeStringForSQL(value.text) : long2string(value.number);
  }
  return text;
}
