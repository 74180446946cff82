/*
 * Bulk object writing on SQLite 3.
 *
 * Each object is one INSERT of its own: inside the caller's transaction
 * SQLite takes short statements as fast as long ones, and one statement per
 * object keeps a failure to the object that caused it.  The bookkeeping
 * (min_m, max_m, the largest object length, the id_d sequence) is brought
 * up to date once per call from running values.
 */
#include "sqlite3omfdb.h"

#include <algorithm>

#include "inst_object.h"
#include "monadex_exception.h"
#include "monads.h"
#include "omf_connection.h"
#include "string_func.h"
#include "string_list.h"

namespace {

const char SOURCE[] = "sqlite3omfdb";

// The number is written as decimal text by long2string, with no quoting, so it goes into the
// statement as an SQL number.
void appendNumber(std::string& sql, int32_t number) {
  sql += long2string(number);
}

/* Stored lists are their elements in decimal, each followed by a blank, after
 * a leading blank: " 1 2 3 ".  So " 2 " is found in a list by LIKE. */
std::string listText(const IntegerList& list) {
  // Starting with a blank means every element has a blank on each side: {4, 17} becomes " 4 17 ",
  // so " 4 " matches only the whole element 4, not part of 14. An empty list would come out as "
  // ", but appendValueText writes '' for that case instead.
  std::string text = " ";
  for (int32_t element : list.values()) {
    text += long2string(element);
    text += ' ';
  }
  return text;
}

// This is the span from first to last monad, so gaps inside the set are counted: {3, 7..8} gives 8
// - 3 + 1 = 6. The subtraction is done in unsigned 32-bit arithmetic.
monad_m lengthOf(const SetOfMonads& monads) {
  return static_cast<monad_m>(static_cast<uint32_t>(monads.last()) -
                              static_cast<uint32_t>(monads.first()) + 1u);
}

// The increment is unsigned, so it wraps around instead of overflowing a signed value.
id_d_t nextAfter(id_d_t id_d) {
  return static_cast<id_d_t>(static_cast<uint32_t>(id_d) + 1u);
}

}  // namespace

bool SQLite3OmfDB::createObjects(const std::string& object_type_name, id_d_t object_type_id,
                                 const std::list<FeatureInfo>& features,
                                 const std::list<InstObject*>& objects,
                                 eObjectRangeType range_type, int32_t& object_count) {
  static const char METHOD[] = "SQLite3OmfDB::createObjects";
  // With no connection the method returns false without calling failStep.
  if (!m_pConnection) {
    return false;
  }
  if (!checkObjectNames(METHOD, object_type_name, features)) {
    return false;
  }
  // The lowercased name is used both for the table name and for the largest-object-length
  // bookkeeping.
  const std::string type_name = lowercaseCopyOf(object_type_name);

  // These running values start at the opposite extremes so the first object sets them. With an
  // empty object list they are unchanged: MAX_MONAD, 0, 0 and id_d 0, and the calls below receive
  // them as they are.
  monad_m smallest_first = MAX_MONAD;
  monad_m largest_last = 0;
  monad_m largest_length = 0;
  id_d_t largest_id_d = 0;
  for (const InstObject* pObject : objects) {
    SetOfMonads monads;
    pObject->getMonads(monads);
    largest_length = std::max(largest_length, lengthOf(monads));
    smallest_first = std::min(smallest_first, monads.first());
    largest_last = std::max(largest_last, monads.last());
    largest_id_d = std::max(largest_id_d, pObject->getID_D());
    // Objects are inserted one at a time. If one fails, the method returns at once: the objects
    // already written stay, and min_m, max_m, the length and the id_d sequence are not updated.
    if (!createObjectsOT_objects(type_name, object_type_id, pObject, monads, range_type,
                                 features)) {
      return failStep(METHOD, "creating data in OT_objects");
    }
    // object_count is added to, never reset, so it carries on from whatever value the caller
    // passed in.
    ++object_count;
  }

  if (!setMin_m(smallest_first, false)) {
    return failStep(METHOD, "Setting min_m");
  }
  if (!setMax_m(largest_last, false)) {
    return failStep(METHOD, "Setting max_m");
  }
  if (!setLargestObjectLength(type_name, largest_length, range_type, false)) {
    return failStep(METHOD, "Setting largest object length");
  }
  // This asks for one past the largest id_d written; for example, largest id_d 41 gives 42.
  if (!setNextObjectID_DIfNotHigher(nextAfter(largest_id_d))) {
    return failStep(METHOD, "Setting object id_d sequence");
  }
  return true;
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
  // The names are checked again here because this method can also be called on its own.
  if (!checkObjectNames(METHOD, object_type_name_lower, features)) {
    return false;
  }

  std::string sql;
  sql.reserve(256);
  sql += "INSERT INTO ";
  sql += normalizeTableName(object_type_name_lower + "_objects", false);
  sql += "(object_id_d,first_monad";
  // The columns depend on the range type: a single-monad object stores only first_monad, every
  // other type adds last_monad, and a multiple-range object also stores its compact monad set.
  if (range_type != kORTSingleMonad) {
    sql += ",last_monad";
  }
  if (range_type == kORTMultipleRange) {
    sql += ",monads";
  }
  for (const FeatureInfo& feature : features) {
    const std::string column = encodeFeatureName(feature.getName());
    sql += ',';
    sql += column;
    // A set-of-monads feature takes two columns, the set and its first monad. appendValueText
    // writes the matching two values.
    if ((feature.getType() & FEATURE_TYPE_BASE_MASK) == FEATURE_TYPE_SET_OF_MONADS) {
      sql += ",first_monad_";
      sql += column;
    }
  }

  sql += ")VALUES(";
  appendNumber(sql, pObject->getID_D());
  sql += ',';
  appendNumber(sql, monads.first());
  if (range_type != kORTSingleMonad) {
    sql += ',';
    appendNumber(sql, monads.last());
  }
  if (range_type == kORTMultipleRange) {
    sql += ',';
    sql += escapeStringForSQL(monads.toCompactString());
  }
  // index pairs each feature with the object's feature in the same position, so the features list
  // must follow the object's own feature order.
  int32_t index = 0;
  try {
    for (const FeatureInfo& feature : features) {
      sql += ',';
      appendValueText(sql, object_type_name_lower, object_type_id, feature,
                      *pObject->getFeature(index));
      ++index;
    }
  } catch (const OmfDBDBError& e) {
    return failStep(METHOD, e.text());
  }
  sql += ");";

  if (!m_pConnection->execCommand(sql)) {
    return failQuery(METHOD, sql);
  }
  return true;
}

/* Every text reaches SQL as a literal of escapeStringForSQL, every number
 * as a number. */
void SQLite3OmfDB::appendValueText(std::string& sql, const std::string& object_type_name_lower,
                                   id_d_t object_type_id, const FeatureInfo& feature,
                                   const OmfValue& value) {
  const FEATURE_TYPE type = feature.getType();
  switch (type & FEATURE_TYPE_BASE_MASK) {
    case FEATURE_TYPE_INTEGER:
    case FEATURE_TYPE_ID_D:
    case FEATURE_TYPE_ENUM:
      appendNumber(sql, value.getInt());
      break;
    case FEATURE_TYPE_STRING:
    case FEATURE_TYPE_ASCII:
      // A string taken from a set is not written directly. featureValueToSQL is given a
      // FeatureInfo carrying this value and produces the SQL text.
      if (type & FEATURE_TYPE_FROM_SET) {
        const FeatureInfo lookup(feature.getName(), feature.getParameter1(), type,
                                 value.getString());
        sql += featureValueToSQL(object_type_name_lower, object_type_id, true, lookup);
      } else {
        sql += escapeStringForSQL(value.getString());
      }
      break;
    case FEATURE_TYPE_SET_OF_MONADS: {
      const SetOfMonads set = value.getSOM();
      sql += escapeStringForSQL(set.toCompactString());
      sql += ',';
      appendNumber(sql, set.first());
      break;
    }
    case FEATURE_TYPE_LIST_OF_INTEGER:
    case FEATURE_TYPE_LIST_OF_ID_D:
    case FEATURE_TYPE_LIST_OF_ENUM: {
      if (value.getKind() != kEVListOfInteger && value.getKind() != kEVListOfID_D) {
        MONADEX_THROW(MonadexException, SOURCE,
                      "pValue's getKind() is neither kEVListOfInteger nor kEVListOfID_D");
      }
      const IntegerList* pList = value.getIntegerList();
      // A missing or empty list is stored as the empty string '', not as " ".
      sql += (pList == nullptr || pList->isEmpty()) ? std::string("''")
                                                    : escapeStringForSQL(listText(*pList));
      break;
    }
    default:
      break;
  }
}
