/*
 * The result table: a header of captions, each with a column type and, for
 * enumeration columns, the enumeration's name, and rows of text cells.
 *
 * Statements that yield no sheaf report their result as a table, the
 * database layer fills tables for its callers and keeps two of its caches in
 * tables.  A table prints itself as boxed console text, as XML (whose DTD the
 * document writer emits once per document) and as JSON.
 */
#ifndef TABLE_H
#define TABLE_H

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class OmfOutput;

/* A fixed underlying type, so that any 32-bit code can be held and named
 * (an unknown one is reported by TCT2String). */
enum TableColumnType : int32_t {
  kTCString = 0,
  kTCInteger = 1,
  kTCID_D = 2,
  kTCMonad_m = 3,
  kTCBool = 4,
  kTCEnum = 5, /* the column also carries the enumeration's name */
  kTCListOfInteger = 6,
  kTCListOfID_D = 7,
  kTCListOfEnum = 8, /* the column also carries the enumeration's name */
  kTCSetOfMonads = 9
};

/* The name every printed form shows for a column type. */
std::string TCT2String(TableColumnType tc_type);

/*
 * One row: an ordered list of text cells.  Nothing ties its length to the
 * number of columns of the table it belongs to.
 */
class TableRow : public std::list<std::string> {
public:
  using std::list<std::string>::list;
  TableRow() {}
  TableRow(const TableRow&) = default;
  TableRow& operator=(const TableRow&) = default;
  virtual ~TableRow();

  /* A copy of cell n, counted from 1. */
  std::string getColumn(int32_t column) const;
};

class Table;

/* A position in the rows of a table; the end is the one after the last row. */
class TableIterator {
public:
  TableIterator(); /* unbound: every operation raises TableException */

  bool hasNext() const;
  TableRow& next();
  TableRow& current() const;

private:
  friend class Table;
  TableIterator(Table* table, std::list<TableRow>::iterator current);
  void checkRow() const;

  Table* m_table; /* not owned */
  std::list<TableRow>::iterator m_current;
};

/* A position in the cells of one row, starting at its first cell. */
class TableRowIterator {
public:
  TableRowIterator(); /* unbound: every operation raises TableRowException */
  explicit TableRowIterator(const TableRow* row);

  bool hasNext() const;
  std::string next();
  std::string current() const;

private:
  void checkCell() const;

  const TableRow* m_row; /* not owned */
  TableRow::const_iterator m_current;
};

class Table {
public:
  Table() {}
  Table(const Table&) = default;
  Table& operator=(const Table&) = default;
  virtual ~Table();

  /* Building.  Rows are filled cell by cell: append starts the first row by
   * itself, and newline starts a new one only after a first one exists, so
   * calling newline before each record leaves no empty row behind. */
  void appendHeader(const std::string& caption, TableColumnType tc_type,
                    const std::string& enum_name);
  void append(const std::string& text);
  void startNewRow();
  void newline();
  void appendRow(const std::list<std::string>& texts);
  void clear(); /* removes the rows; the columns stay */
  void erase(const TableIterator& position);

  /* Reading. */
  TableIterator iterator();
  std::string getColumn(const TableIterator& position, int32_t column) const;
  TableIterator find(const std::string& text, int32_t column, bool ignoreCase);
  TableIterator findTwoColumns(const std::string& text1, int32_t column1,
                               const std::string& text2, int32_t column2, bool ignoreCase);

  /* Printing. */
  void printConsole(OmfOutput& output) const;
  void printXML(OmfOutput& output) const;
  void printJSON(OmfOutput& output) const;
  static void printDTD(OmfOutput& output);

private:
  friend class TableIterator;
  struct Criterion {
    const std::string* text;
    int32_t column;
  };
  TableIterator findFirst(const Criterion* criteria, size_t count, bool ignoreCase);
  TableRow consoleHeaderCells() const;

  std::list<TableRow> m_rows;
  TableRow m_header;
  std::vector<TableColumnType> m_column_types;
  TableRow m_enum_names;
};

#endif
