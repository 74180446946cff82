/*
 * Fetching instance sets: the objects of one object type within a window of
 * monads, under the pre-query condition of a feature filter, with the values
 * of the features the query needs, read by one SELECT into an Inst.
 */
#include "monadex/omfdb/omfdb.h"

#include <memory>

#include "fetched_objects.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/inst.h"
#include "monadex/omfdb/omf_connection.h"
#include "omfdb_rows.h"

namespace {

const char SOURCE[] = "omfdb";
const char METHOD[] = "OmfDB::getInst";

bool keepRow(int32_t operation, monad_m first, monad_m last, monad_m window_first,
             monad_m window_last) {
  switch (operation) {
    case kMSOPartOf:
      return first >= window_first && last <= window_last;
    case kMSOStartsIn:
      return first >= window_first && first <= window_last;
    default:
      MONADEX_THROW(MonadexException, SOURCE, "Unknown monad set operation in OmfDB::getInst.");
  }
}

}  // namespace

bool OmfDB::getInst(const std::string& object_type_name, id_d_t object_type_id,
                    const SetOfMonads& monads, const SetOfMonads& all_m_1,
                    const std::string& pre_query_string, OmfFFeatures* /* pFeatures */,
                    const std::list<FeatureInfo>& features_to_get,
                    const std::string& monad_set_name, int32_t monad_set_operation,
                    Inst* pInst) {
  if (!m_pConnection) {
    return false;
  }
  eObjectRangeType range_type = kORTMultipleRange;
  if (!requireRangeType(METHOD, object_type_name, range_type)) {
    return false;
  }
  return getInst(object_type_name, object_type_id, monads.first(), monads.last(), all_m_1,
                 pre_query_string, features_to_get, monad_set_name, range_type,
                 monad_set_operation, pInst);
}

bool OmfDB::getInst(const std::string& object_type_name, id_d_t object_type_id,
                    monad_m window_first, monad_m window_last, const SetOfMonads& all_m_1,
                    const std::string& pre_query_string,
                    const std::list<FeatureInfo>& features_to_get,
                    const std::string& monad_set_name, eObjectRangeType range_type,
                    int32_t monad_set_operation, Inst* pInst) {
  if (!m_pConnection) {
    return false;
  }
  const bool named_set = strcmpNocase(monad_set_name, "monads") != 0;
  if (!checkIdentifier(METHOD, object_type_name) ||
      (named_set && !checkIdentifier(METHOD, monad_set_name))) {
    return false;
  }

  /* The feature columns, joins and the lists that steer the conversion. */
  FeatureVectors vectors;
  if (!makeFeatureVectors(*this, features_to_get, lowercaseCopyOf(object_type_name),
                          object_type_id, range_type, vectors)) {
    return failStep(METHOD, "getting feature vectors");
  }

  /* Every set-of-monads feature has its first monad in a column of its
   * own; the window restricts by first monad only. */
  const std::string set_column = named_set ? encodeFeatureName(monad_set_name) : "";
  const std::string first_column = named_set ? "OS.first_monad_" + set_column : "OS.first_monad";
  const std::string window_condition = first_column + ">=" + long2string(window_first) +
                                      " AND " + first_column + "<=" + long2string(window_last);

  /* The window goes into the SQL only when it leaves out more than a fifth
   * of the database at either end; otherwise the rows are tested here. */
  const int64_t all_first = all_m_1.first();
  const int64_t all_last = all_m_1.last();
  const int64_t fifth = (all_last - all_first) / 5;
  const bool covers_all = window_first == all_first && window_last == all_last;
  const bool window_in_sql =
      !covers_all && (window_first > all_first + fifth || window_last < all_last - fifth);
  const bool test_rows = !covers_all && !window_in_sql;

  eObjectRangeType stored_range_type = kORTMultipleRange;
  if (!requireRangeType(METHOD, object_type_name, stored_range_type)) {
    return false;
  }
  /* Objects with one range whose first and last monads are columns. */
  const bool monad_columns = !named_set && stored_range_type != kORTMultipleRange;

  const std::string& join_condition = vectors.joinCondition;
  std::string sql = "SELECT OS.object_id_d, " +
                    fetchedMonadColumns(monad_set_name, stored_range_type) + vectors.columns +
                    "\n" + "FROM " + vectors.fromTables + "\n";
  if (!pre_query_string.empty()) {
    sql += "WHERE ";
    if (!join_condition.empty()) {
      sql += join_condition + " AND ";
    }
    sql += " (" + pre_query_string + ")";
    if (window_in_sql) {
      sql += " AND \n" + window_condition;
    }
  } else if (window_in_sql || !join_condition.empty()) {
    sql += "WHERE " + join_condition;
    if (window_in_sql) {
      sql += (join_condition.empty() ? "" : " AND ") + window_condition;
    }
  }

  InstBody& body = *pInst->getBody();
  const int32_t first_feature_column =
      monad_columns && stored_range_type == kORTSingleRange ? 3 : 2;
  std::string compact;
  SetOfMonads som;
  const auto read_object = [&](OmfConnection& row) {
    id_d_t id_d = 0;
    monad_m first = 0;
    monad_m last = 0;
    if (!readFetchedRow(row, monad_columns, stored_range_type, id_d, first, last, compact)) {
      return false;
    }
    if (!monad_columns) {
      som.clear();
      som.fromCompactString(compact);
      first = som.first();
      last = som.last();
    }

    /* A row outside the window is dropped before its values are made. */
    if (test_rows && !keepRow(monad_set_operation, first, last, window_first, window_last)) {
      return true;
    }
    std::unique_ptr<SetOfMonads> own;
    if (stored_range_type == kORTMultipleRange && !som.hasOnlyOneRange()) {
      own.reset(new SetOfMonads(std::move(som)));
    }
    return addFetchedObject(*this, body, id_d, first, last, std::move(own), range_type,
                            first_feature_column, features_to_get, vectors);
  };
  if (!forEachRow(*this, METHOD, sql, read_object)) {
    return false;
  }
  pInst->freeze();
  return true;
}
