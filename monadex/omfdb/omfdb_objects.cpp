/*
 * Objects: the rows of the objects tables, written one by one or in bulk,
 * changed, dropped and looked up by id_d.
 *
 * Every write keeps three pieces of bookkeeping in step with the rows: min_m,
 * max_m and the object type's largest object length, with which retrieval
 * bounds its searches.  They may be too wide after objects are dropped, but
 * never too narrow.
 */
#include "monadex/omfdb/omfdb.h"

#include <algorithm>
#include <iostream>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/sql_stream.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/inst_object.h"
#include "monadex/omfdb/omf_connection.h"
#include "omfdb_rows.h"

namespace {

const char BULK_NOT_IMPLEMENTED[] =
    "Error: createObjects is not implemented for your backend.\n";

/* A batch is sent once it holds this many objects or its text is longer
 * than BATCH_TEXT_LIMIT. */
const int32_t BATCH_OBJECT_LIMIT = 10000;
const size_t BATCH_TEXT_LIMIT = 1042441;

bool isSetOfMonads(const FeatureInfo& feature) {
  return (feature.getType() & FEATURE_TYPE_BASE_MASK) == FEATURE_TYPE_SET_OF_MONADS;
}

/* The first monad of a set-of-monads value given as text: what the
 * first_monad_ column beside the feature's column holds.  An empty set
 * gives MAX_MONAD. */
monad_m firstMonadOfValue(const FeatureInfo& feature) {
  SetOfMonads monads;
  monads.fromString(feature.getDefaultValue());
  return monads.first();
}

/* A value as featureValueToSQL writes it: a number in decimal is a
 * number of the shape; any other text (a quoted string, which the
 * connection takes out itself) stands as it is. */
void appendValue(BoundQuery& sql, const std::string& literal) {
  int32_t number = 0;
  if (decimal2long(literal, number) && long2string(number) == literal) {
    sql.appendNumber(number);
  } else {
    sql.append(literal);
  }
}

/* last - first + 1; an empty set (MAX_MONAD..0) gives a negative length. */
monad_m lengthOf(const SetOfMonads& monads) {
  return static_cast<monad_m>(static_cast<uint32_t>(monads.last()) -
                              static_cast<uint32_t>(monads.first()) + 1u);
}

}  // namespace

void ObjectBounds::widen(id_d_t id_d, const SetOfMonads& monads) {
  smallestFirst = std::min(smallestFirst, monads.first());
  largestLast = std::max(largestLast, monads.last());
  largestLength = std::max(largestLength, lengthOf(monads));
  largestId_d = std::max(largestId_d, id_d);
}

bool OmfDB::storeObjectBounds(const std::string& method, const std::string& object_type_name,
                              eObjectRangeType range_type, const ObjectBounds& bounds) {
  if (!setMin_m(bounds.smallestFirst, false)) {
    return failStep(method, "Setting min_m");
  }
  if (!setMax_m(bounds.largestLast, false)) {
    return failStep(method, "Setting max_m");
  }
  if (!setLargestObjectLength(object_type_name, bounds.largestLength, range_type, false)) {
    return failStep(method, "Setting largest object length");
  }
  /* Unsigned, so that the largest id_d does not overflow. */
  const id_d_t next_id_d = static_cast<id_d_t>(static_cast<uint32_t>(bounds.largestId_d) + 1u);
  if (!setNextObjectID_DIfNotHigher(next_id_d)) {
    return failStep(method, "Setting object id_d sequence");
  }
  return true;
}

/* Names of the type and of the stored features become table and column
 * names. */
bool OmfDB::checkObjectNames(const std::string& method, const std::string& object_type_name,
                             const std::list<FeatureInfo>& features) {
  if (!checkIdentifier(method, object_type_name)) {
    return false;
  }
  for (const FeatureInfo& feature : features) {
    if (!feature.getIsComputed() && !checkIdentifier(method, feature.getName())) {
      return false;
    }
  }
  return true;
}

/*
 * Looking objects up.
 */

bool OmfDB::objectID_DExistsInType(id_d_t id_d, const std::string& object_type_name,
                                   bool& exists) {
  static const char METHOD[] = "OmfDB::objectID_DExistsInType";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier(METHOD, object_type_name)) {
    return false;
  }
  /* Asked by every statement that names its objects by id_d: the id_d is
   * bound, so one prepared statement serves them all. */
  BoundQuery query;
  query.append("SELECT object_id_d\nFROM " + objectsTableName(object_type_name, true) +
               "\nWHERE object_id_d = ");
  query.appendNumber(id_d);
  exists = false;
  return forEachRow(*this, METHOD, query, [&exists](OmfConnection&) {
    exists = true;
    return true;
  });
}

bool OmfDB::objectID_DExists(id_d_t id_d, bool& exists, id_d_t& object_type_id) {
  static const char METHOD[] = "OmfDB::objectID_DExists";
  if (!m_pConnection) {
    return false;
  }
  exists = false;
  std::list<std::string> object_type_names;
  if (!getObjectTypes(object_type_names)) {
    return false;
  }
  for (const std::string& name : object_type_names) {
    bool type_exists = false;
    eObjectRangeType range_type = kORTMultipleRange;
    eMonadUniquenessType uniqueness = kMUTWithoutUniqueMonads;
    if (!objectTypeExists(name, type_exists, object_type_id, range_type, uniqueness)) {
      return failStep(METHOD, "getting object type");
    }
    if (!objectID_DExistsInType(id_d, name, exists)) {
      return false;
    }
    if (exists) {
      break;
    }
  }
  return true;
}

/*
 * One object at a time.
 */

bool OmfDB::createObject(id_d_t id_d, const std::string& object_type_name,
                         id_d_t object_type_id, const SetOfMonads& monads,
                         eObjectRangeType range_type, const std::list<FeatureInfo>& features) {
  static const char METHOD[] = "OmfDB::createObject";
  if (!m_pConnection) {
    return false;
  }
  if (!checkObjectNames(METHOD, object_type_name, features) ||
      !checkObjectMonads(METHOD, id_d, monads.first(), monads.last()) ||
      !checkFeatureValues(METHOD, features)) {
    return false;
  }
  /* Strings that featureValueToSQL adds to string sets go with it, and the
   * rollback takes them out of the cache too. */
  OwnTransaction transaction(*this);
  const std::string type_name = lowercaseCopyOf(object_type_name);

  SQLStream sql;
  try {
    sql << "INSERT INTO " << objectsTableName(type_name, true) << " "
        << "(object_id_d, first_monad";
    if (range_type != kORTSingleMonad) {
      sql << ",last_monad";
    }
    if (range_type == kORTMultipleRange) {
      sql << ",monads";
    }
    for (const FeatureInfo& feature : features) {
      if (feature.getIsComputed()) {
        continue;
      }
      const std::string column = encodeFeatureName(feature.getName());
      sql << "," << column;
      if (isSetOfMonads(feature)) {
        sql << ",first_monad_" << column;
      }
    }
    sql << ")\nVALUES ( " << long2string(id_d) << "," << long2string(monads.first());
    if (range_type != kORTSingleMonad) {
      sql << "," << long2string(monads.last());
    }
    if (range_type == kORTMultipleRange) {
      sql << "," << escapeStringForSQL(monads.toCompactString());
    }
    for (const FeatureInfo& feature : features) {
      if (feature.getIsComputed()) {
        continue;
      }
      sql << "," << featureValueToSQL(type_name, object_type_id, true, feature);
      if (isSetOfMonads(feature)) {
        sql << "," << long2string(firstMonadOfValue(feature));
      }
    }
    sql << ")\n";
  } catch (const OmfDBDBError& e) {
    return failStep(METHOD, e.text());
  }

  if (!m_pConnection->execCommand(sql.str())) {
    return failQuery(METHOD, sql.str());
  }
  if (!setMin_m(monads.first(), false)) {
    return failStep(METHOD, "Setting min_m");
  }
  if (!setMax_m(monads.last(), false)) {
    return failStep(METHOD, "Setting max_m");
  }
  if (!setLargestObjectLength(type_name, lengthOf(monads), range_type, false)) {
    return failStep(METHOD, "Setting object type's largest object length");
  }
  if (!transaction.commit()) {
    return failStep(METHOD, "commitTransaction");
  }
  return true;
}

/* Only the features listed change; an empty list is an SQL error. */
bool OmfDB::updateObject(id_d_t id_d, const std::string& object_type_name,
                         id_d_t object_type_id, const std::list<FeatureInfo>& features) {
  static const char METHOD[] = "OmfDB::updateObject";
  if (!m_pConnection) {
    return false;
  }
  /* No transaction of its own: the values are checked before a string of
   * one of them may enter its set. */
  if (!checkObjectNames(METHOD, object_type_name, features) ||
      !checkFeatureValues(METHOD, features)) {
    return false;
  }
  const std::string type_name = lowercaseCopyOf(object_type_name);

  /* Its numbers bound, the statement of a type and a list of features is
   * one shape, which a connection that binds keeps prepared. */
  BoundQuery sql;
  try {
    sql.append("UPDATE " + objectsTableName(type_name, true) + "\nSET ");
    size_t remaining = features.size();
    for (const FeatureInfo& feature : features) {
      const std::string column = encodeFeatureName(feature.getName());
      sql.append(column + " = ");
      appendValue(sql, featureValueToSQL(type_name, object_type_id, true, feature));
      if (isSetOfMonads(feature)) {
        sql.append(",first_monad_" + column + "=");
        sql.appendNumber(firstMonadOfValue(feature));
      }
      sql.append(--remaining > 0 ? ",\n" : "\n");
    }
    sql.append("WHERE object_id_d = ");
    sql.appendNumber(id_d);
  } catch (const OmfDBDBError& e) {
    return failStep(METHOD, e.text());
  }

  const std::string& text = m_pConnection->bindsParameters() ? sql.shape() : sql.text();
  if (!m_pConnection->execCommandBound(text, sql.shape(), sql.numbers())) {
    return failQuery(METHOD, sql.text());
  }
  return true;
}

/* The stored largest length is kept (or, for an object longer than it,
 * raised): finding the new largest would read the whole table, and a bound
 * that is too wide only makes retrieval look further. */
bool OmfDB::dropObject(id_d_t id_d, id_d_t, const std::string& object_type_name,
                       eObjectRangeType range_type) {
  static const char METHOD[] = "OmfDB::dropObject";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier(METHOD, object_type_name)) {
    return false;
  }
  OwnTransaction transaction(*this);
  const std::string type_name = lowercaseCopyOf(object_type_name);

  /* An object that does not exist keeps the empty set. */
  SetOfMonads monads;
  if (!getSOMForObject(type_name, id_d, range_type, monads)) {
    return false;
  }
  const std::string sql = "DELETE\nFROM " + objectsTableName(type_name, true) +
                          "\nWHERE object_id_d = " + long2string(id_d);
  if (!m_pConnection->execCommand(sql)) {
    return failQuery(METHOD, sql);
  }

  monad_m min_m = 0;
  monad_m max_m = 0;
  if (!getMin_m(min_m)) {
    return failStep(METHOD, "Getting current min_m");
  }
  if (!getMax_m(max_m)) {
    return failStep(METHOD, "Getting current max_m");
  }
  if (monads.first() == min_m || monads.last() == max_m) {
    if (!setMin_max_m_fromObjectTypes(false)) {
      return failStep(METHOD, "Setting min_m/max_m from all object types");
    }
  }

  int32_t largest_length = 0;
  if (!getLargestObjectLength(type_name, range_type, largest_length)) {
    return failStep(METHOD, "Getting largest object length");
  }
  const monad_m length = lengthOf(monads);
  if (length >= largest_length &&
      !setLargestObjectLength(type_name, length, range_type, true)) {
    return failStep(METHOD, "Setting largest object length unconditionally");
  }

  if (!transaction.commit()) {
    return failStep(METHOD, "commitTransaction");
  }
  return true;
}

bool OmfDB::dropObjectsInMonads(const SetOfMonads& monads, const std::string& object_type_name,
                                id_d_t, eObjectRangeType range_type,
                                std::list<id_d_t>& id_ds) {
  static const char METHOD[] = "OmfDB::dropObjectsInMonads";
  if (!m_pConnection) {
    return false;
  }
  if (monads.isEmpty()) {
    return true;
  }
  if (!checkIdentifier(METHOD, object_type_name)) {
    return false;
  }
  bool has_objects = false;
  if (!objectTypeHasObjects(object_type_name, has_objects)) {
    return failStep(METHOD, "finding out whether object type had objects");
  }
  if (!has_objects) {
    return true;
  }
  if (!getObjectsWithinMonads(monads, object_type_name, range_type, id_ds)) {
    id_ds.clear();
    return failStep(METHOD, "getObjectsWithinMonads");
  }
  if (id_ds.empty()) {
    return true;
  }

  /* From here on a failure leaves nothing dropped, so no id_d is
   * reported. */
  auto fail_dropping = [&](const std::string& step) {
    id_ds.clear();
    return failStep(METHOD, step);
  };
  const std::string type_name = lowercaseCopyOf(object_type_name);
  const std::string condition = makeWithinMonadsCondition(monads, range_type);
  OwnTransaction transaction(*this);
  std::cerr << "OT_objects..." << std::flush;

  const std::string sql =
      "DELETE\nFROM " + objectsTableName(type_name, true) + "\nWHERE " + condition;
  if (!m_pConnection->execCommand(sql)) {
    id_ds.clear();
    return failQuery(METHOD, sql);
  }
  if (!setMin_max_m_fromObjectTypes(true)) {
    return fail_dropping("Setting min_m/max_m from all object types");
  }
  int32_t largest_length = 0;
  if (!getLargestObjectLengthFromOT_objects(type_name, range_type, largest_length)) {
    return fail_dropping("Getting largest object length from OT_objects");
  }
  if (!setLargestObjectLength(type_name, largest_length, range_type, true)) {
    return fail_dropping("Setting largest object length from OT_objects");
  }
  if (!transaction.commit()) {
    return fail_dropping("commitTransaction");
  }
  std::cerr << "!" << std::endl;
  return true;
}

/*
 * In bulk: the frame for backends that send many objects per statement.
 */

bool OmfDB::createObjects(const std::string& object_type_name, id_d_t object_type_id,
                          const std::list<FeatureInfo>& features,
                          const std::list<InstObject*>& objects, eObjectRangeType range_type,
                          int32_t& object_count) {
  static const char METHOD[] = "OmfDB::createObjects";
  if (!m_pConnection) {
    return false;
  }
  if (!checkObjectNames(METHOD, object_type_name, features) ||
      !checkObjectsToCreate(METHOD, features, objects)) {
    return false;
  }
  const std::string type_name = lowercaseCopyOf(object_type_name);
  if (!lockTablesForCreateObjects(type_name, features)) {
    return failStep(METHOD, "Locking tables");
  }

  std::string batch;
  int32_t batch_count = 0;
  ObjectBounds bounds;
  size_t remaining = objects.size();
  for (const InstObject* object : objects) {
    --remaining;
    SetOfMonads monads;
    object->getMonads(monads);
    bounds.widen(object->getID_D(), monads);
    createObjectsAppendObject(type_name, object_type_id, object, monads, features, range_type,
                              batch);
    ++batch_count;
    if (batch_count == BATCH_OBJECT_LIMIT || remaining == 0 ||
        batch.size() > BATCH_TEXT_LIMIT) {
      if (!createObjectsFlushBatch(type_name, batch, range_type, features)) {
        return failStep(METHOD, "creating data in OT_objects");
      }
      object_count += batch_count;
      batch_count = 0;
      batch.clear();
    } else {
      createObjectsAppendSeparator(batch);
    }
  }

  if (!storeObjectBounds(METHOD, type_name, range_type, bounds)) {
    return false;
  }
  if (!unlockTablesForCreateObjects(type_name)) {
    return failStep(METHOD, "Unlocking tables");
  }
  return true;
}

void OmfDB::createObjectsAppendObject(std::string, id_d_t, const InstObject*,
                                      const SetOfMonads&, const std::list<FeatureInfo>&,
                                      eObjectRangeType, std::string&) {
  appendLocalError(BULK_NOT_IMPLEMENTED);
}

bool OmfDB::createObjectsFlushBatch(const std::string&, const std::string&, eObjectRangeType,
                                    const std::list<FeatureInfo>&) {
  appendLocalError(BULK_NOT_IMPLEMENTED);
  return false;
}

void OmfDB::createObjectsAppendSeparator(std::string&) {
  appendLocalError(BULK_NOT_IMPLEMENTED);
}
