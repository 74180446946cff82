/*
 * Reading the rows of a query: the one way the database layer's operations
 * step through what a SELECT gives, with the failure texts of the layer's
 * conventions (omfdb.h).
 *
 * A RowReader reads the connection's current row and answers false when a
 * column could not be read (then "accessTuple() failed"); a NULL column is
 * "NULL VALUE EXCEPTION".  Every failure is appended under method to the
 * layer's local error text.  The statement is released on every way out,
 * an exception's too.  The layer must have a connection.
 *
 * These are the layer's own: its backends and users go through OmfDB.
 */
#ifndef OMFDB_ROWS_H
#define OMFDB_ROWS_H

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "monadex/foundation/monadex_types.h"

class OmfConnection;
class OmfDB;

typedef std::function<bool(OmfConnection& row)> RowReader;

/* A query as its shape, with "?" for each number appended with
 * appendNumber, so that the connection can keep one statement for every
 * query of the same shape (OmfConnection::execSelectBound); and as literal
 * text, which failures report and a connection that binds nothing runs.
 * The text is made from the shape when it is asked for: a query without
 * numbers is its shape. */
class BoundQuery {
public:
  void append(const std::string& piece) { m_shape += piece; }
  void append(const char* piece) { m_shape += piece; }
  void reserve(size_t length) { m_shape.reserve(length); }
  void appendNumber(int32_t number);

  const std::string& text() const;
  const std::string& shape() const { return m_shape; }
  const std::vector<int32_t>& numbers() const { return m_numbers; }

private:
  std::string m_shape;
  std::vector<int32_t> m_numbers;
  /* Where each number's "?" stands in the shape. */
  std::vector<size_t> m_places;
  /* The text made last, and the length of the shape it was made from. */
  mutable std::string m_text;
  mutable size_t m_textShapeLength = 0;
};

/* read_row once per row. */
bool forEachRow(OmfDB& db, const std::string& method, const std::string& sql,
                const RowReader& read_row);
bool forEachRow(OmfDB& db, const std::string& method, const BoundQuery& query,
                const RowReader& read_row);
/* read_row once, on the first row; for a query without rows it must ask
 * row.hasMoreTuples() before it reads. */
bool selectRow(OmfDB& db, const std::string& method, const std::string& sql,
               const RowReader& read_row);
/* selectRow for the query that ran last. */
bool readRow(OmfDB& db, const std::string& method, const RowReader& read_row);
/* found tells whether the query gives a row, before read_row reads it. */
bool selectFirstRow(OmfDB& db, const std::string& method, const std::string& sql, bool& found,
                    const RowReader& read_row);
/* Column 0 of every row, appended to values. */
bool selectStrings(OmfDB& db, const std::string& method, const std::string& sql,
                   std::list<std::string>& values);
bool selectID_Ds(OmfDB& db, const std::string& method, const std::string& sql,
                 std::list<id_d_t>& id_ds);
/* Whether the query gives a row. */
bool selectHasRows(OmfDB& db, const std::string& method, const std::string& sql,
                   bool& has_rows);
/* Column 0 of the first row as an integer; no row is a failure. */
bool selectInteger(OmfDB& db, const std::string& method, const std::string& sql,
                   int32_t& value);

#endif
