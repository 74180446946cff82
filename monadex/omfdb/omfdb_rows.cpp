/*
 * Reading the rows of a query, for the database layer's operations.
 */
#include "omfdb_rows.h"

#include <charconv>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omf_connection.h"
#include "monadex/omfdb/omfdb.h"

/* What the row readers use of the layer beyond its public interface: the
 * connection and the failure texts of its conventions. */
class OmfDBRowAccess {
public:
  static OmfConnection& connection(OmfDB& db) { return *db.m_pConnection; }
  static bool failQuery(OmfDB& db, const std::string& method, const std::string& sql) {
    return db.failQuery(method, sql);
  }
  static bool failAccessTuple(OmfDB& db, const std::string& method) {
    return db.failAccessTuple(method);
  }
  static bool failGetNextTuple(OmfDB& db, const std::string& method) {
    return db.failGetNextTuple(method);
  }
  static bool failNullValue(OmfDB& db, const std::string& method) {
    return db.failNullValue(method);
  }
};

namespace {

/* Releases the connection's statement when a reader leaves, by whatever
 * way: the next query must not find it open. */
class StatementGuard {
public:
  explicit StatementGuard(OmfConnection& connection) : m_connection(connection) {}
  ~StatementGuard() { m_connection.finalize(); }
  StatementGuard(const StatementGuard&) = delete;
  StatementGuard& operator=(const StatementGuard&) = delete;

private:
  OmfConnection& m_connection;
};

/* A row reader that appends column 0 to values. */
template <class T>
RowReader appendColumn0(std::list<T>& values) {
  return [&values](OmfConnection& row) {
    T value = T();
    if (!row.accessTuple(0, value)) {
      return false;
    }
    values.push_back(value);
    return true;
  };
}

}  // namespace

/* A query binds a window's two bounds, seldom more. */
void BoundQuery::appendNumber(int32_t number) {
  if (m_numbers.empty()) {
    m_numbers.reserve(4);
    m_places.reserve(4);
  }
  m_places.push_back(m_shape.size());
  m_shape += '?';
  m_numbers.push_back(number);
}

/* The shape only grows, so its length tells whether the text made last
 * is still the query's. */
const std::string& BoundQuery::text() const {
  if (m_numbers.empty()) {
    return m_shape;
  }
  if (m_textShapeLength != m_shape.size()) {
    m_text.clear();
    m_text.reserve(m_shape.size() + 11 * m_numbers.size());
    size_t from = 0;
    for (size_t i = 0; i < m_numbers.size(); ++i) {
      m_text.append(m_shape, from, m_places[i] - from);
      char digits[16];
      const std::to_chars_result written =
          std::to_chars(digits, digits + sizeof digits, m_numbers[i]);
      m_text.append(digits, written.ptr);
      from = m_places[i] + 1;
    }
    m_text.append(m_shape, from, std::string::npos);
    m_textShapeLength = m_shape.size();
  }
  return m_text;
}

namespace {

/* The rows of the query that ran: read_row once per row. */
bool readEachRow(OmfDB& db, const std::string& method, const RowReader& read_row) {
  OmfConnection& connection = OmfDBRowAccess::connection(db);
  StatementGuard guard(connection);
  try {
    bool more = connection.hasMoreTuples();
    while (more) {
      if (!read_row(connection)) {
        return OmfDBRowAccess::failAccessTuple(db, method);
      }
      if (!connection.getNextTuple(more)) {
        return OmfDBRowAccess::failGetNextTuple(db, method);
      }
    }
  } catch (const OmfNULLValueException&) {
    return OmfDBRowAccess::failNullValue(db, method);
  }
  return true;
}

}  // namespace

bool forEachRow(OmfDB& db, const std::string& method, const std::string& sql,
                const RowReader& read_row) {
  if (!OmfDBRowAccess::connection(db).execSelect(sql)) {
    return OmfDBRowAccess::failQuery(db, method, sql);
  }
  return readEachRow(db, method, read_row);
}

/* A connection that binds is given the shape for the literal text too:
 * that text is made only for a failure's report. */
bool forEachRow(OmfDB& db, const std::string& method, const BoundQuery& query,
                const RowReader& read_row) {
  OmfConnection& connection = OmfDBRowAccess::connection(db);
  const std::string& text = connection.bindsParameters() ? query.shape() : query.text();
  if (!connection.execSelectBound(text, query.shape(), query.numbers())) {
    return OmfDBRowAccess::failQuery(db, method, query.text());
  }
  return readEachRow(db, method, read_row);
}

bool selectRow(OmfDB& db, const std::string& method, const std::string& sql,
               const RowReader& read_row) {
  if (!OmfDBRowAccess::connection(db).execSelect(sql)) {
    return OmfDBRowAccess::failQuery(db, method, sql);
  }
  return readRow(db, method, read_row);
}

bool readRow(OmfDB& db, const std::string& method, const RowReader& read_row) {
  OmfConnection& connection = OmfDBRowAccess::connection(db);
  StatementGuard guard(connection);
  try {
    if (!read_row(connection)) {
      return OmfDBRowAccess::failAccessTuple(db, method);
    }
  } catch (const OmfNULLValueException&) {
    return OmfDBRowAccess::failNullValue(db, method);
  }
  return true;
}

bool selectFirstRow(OmfDB& db, const std::string& method, const std::string& sql, bool& found,
                    const RowReader& read_row) {
  return selectRow(db, method, sql, [&](OmfConnection& row) {
    found = row.hasMoreTuples();
    return !found || read_row(row);
  });
}

bool selectStrings(OmfDB& db, const std::string& method, const std::string& sql,
                   std::list<std::string>& values) {
  return forEachRow(db, method, sql, appendColumn0(values));
}

bool selectID_Ds(OmfDB& db, const std::string& method, const std::string& sql,
                 std::list<id_d_t>& id_ds) {
  return forEachRow(db, method, sql, appendColumn0(id_ds));
}

bool selectHasRows(OmfDB& db, const std::string& method, const std::string& sql,
                   bool& has_rows) {
  return selectFirstRow(db, method, sql, has_rows, [](OmfConnection&) { return true; });
}

/* Without a row accessTuple fails: that is the failure. */
bool selectInteger(OmfDB& db, const std::string& method, const std::string& sql,
                   int32_t& value) {
  return selectRow(db, method, sql,
                   [&value](OmfConnection& row) { return row.accessTuple(0, value); });
}
