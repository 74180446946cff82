/*
 * The result table.
 */
#include "monadex/foundation/table.h"

#include <algorithm>
#include <iostream>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/omf_output.h"
#include "monadex/foundation/string_func.h"

const char SOURCE[] = "table";

// Gives the word used in the console header, the XML type attribute, the JSON ttype and the DTD's
// type list, so those four stay consistent.
std::string TCT2String(TableColumnType tc_type) {
  switch (tc_type) {
    case kTCString:
      return "string";
    case kTCInteger:
      return "integer";
    case kTCID_D:
      return "id_d";
    case kTCMonad_m:
      return "monad_m";
    case kTCBool:
      return "bool";
    case kTCEnum:
      return "enum";
    case kTCListOfInteger:
      return "list_of_integer";
    case kTCListOfID_D:
      return "list_of_id_d";
    case kTCListOfEnum:
      return "list_of_enum";
    case kTCSetOfMonads:
      return "set_of_monads";
  }
  // Reached only with a value outside the listed enumerators; it is printed to cerr before the
  // throw.
  std::cerr << "tc_type = " << long2string(tc_type) << '\n';
  MONADEX_THROW(TableException, SOURCE,
                std::string(SOURCE) + ": TCT2String(tc_type): tc_type unknown. "
                                      "Please contact the author of Monadex.");
}

/* Only enumeration columns name their enumeration in the printed forms. */
static bool hasEnumName(TableColumnType tc_type) {
  return tc_type == kTCEnum || tc_type == kTCListOfEnum;
}

/* ---------------------------------------------------------------- rows */

TableRow::~TableRow() {}

// Columns count from 1. A column of 0, a negative column or one past the row's size throws
// TableColumnException: for the row {"a","b"}, column 2 gives "b" and column 3 throws.
std::string TableRow::getColumn(int32_t column) const {
  if (column < 1 || static_cast<size_t>(column) > size()) {
    throw TableColumnException();
  }
  return *std::next(begin(), column - 1);
}

// With no row, hasNext, next and current all throw TableRowException.
TableRowIterator::TableRowIterator() : m_row(nullptr), m_current() {}

// A null row is accepted here, and every read then throws as for the default iterator.
TableRowIterator::TableRowIterator(const TableRow* row)
    : m_row(row), m_current(row ? row->begin() : TableRow::const_iterator()) {}

bool TableRowIterator::hasNext() const {
  if (!m_row) {
    MONADEX_THROW(TableRowException, SOURCE, "No mother table row.");
  }
  return m_current != m_row->end();
}

void TableRowIterator::checkCell() const {
  if (!hasNext()) {
    MONADEX_THROW(TableRowException, SOURCE, "No more elements left.");
  }
}

// Returns the current cell and then advances; current reads the same cell without moving.
std::string TableRowIterator::next() {
  checkCell();
  return *m_current++;
}

std::string TableRowIterator::current() const {
  checkCell();
  return *m_current;
}

/* ---------------------------------------------------------- table rows */

TableIterator::TableIterator() : m_table(nullptr), m_current() {}

// Walks the table's own row list, so hasNext compares against that list's end rather than a stored
// copy.
TableIterator::TableIterator(Table* table, std::list<TableRow>::iterator current)
    : m_table(table), m_current(current) {}

bool TableIterator::hasNext() const {
  if (!m_table) {
    MONADEX_THROW(TableException, SOURCE, "No mother table.");
  }
  return m_current != m_table->m_rows.end();
}

/* Callers test hasNext first; a row asked for at the end is refused rather
 * than read from past the list. */
void TableIterator::checkRow() const {
  if (!hasNext()) {
    MONADEX_THROW(TableException, SOURCE, "No more elements left.");
  }
}

// Returns a reference into the table, so edits to the row change the table; the iterator then
// moves to the next row.
TableRow& TableIterator::next() {
  checkRow();
  return *m_current++;
}

TableRow& TableIterator::current() const {
  checkRow();
  return *m_current;
}

/* ------------------------------------------------------------ building */

Table::~Table() {}

// Captions, types and enumeration names are three parallel lists of equal length that the printers
// walk in step. The enumeration name is stored for every column but printed only for enumeration
// types.
void Table::appendHeader(const std::string& caption, TableColumnType tc_type,
                         const std::string& enum_name) {
  m_header.push_back(caption);
  m_column_types.push_back(tc_type);
  m_enum_names.push_back(enum_name);
}

// The first cell of an empty table opens a row; later cells go to the last row.
void Table::append(const std::string& text) {
  if (m_rows.empty()) {
    startNewRow();
  }
  m_rows.back().push_back(text);
}

void Table::startNewRow() { m_rows.emplace_back(); }

// On an empty table this does nothing, so a leading newline makes no blank row. After that each
// call opens a row: append("a"), newline(), append("b") gives {a} and {b}, and two newlines in a
// row leave an empty row between.
void Table::newline() {
  if (!m_rows.empty()) {
    startNewRow();
  }
}

// Always adds a whole new row, whatever the last row holds.
void Table::appendRow(const std::list<std::string>& texts) {
  m_rows.emplace_back(texts.begin(), texts.end());
}

// Only the rows are dropped; the header stays.
void Table::clear() { m_rows.clear(); }

/* Erasing the end, or through another table's iterator, would corrupt the
 * list; both are refused like a read at that position. */
void Table::erase(const TableIterator& position) {
  // checkRow throws for an iterator with no table and for one at the end, before the owner is
  // compared.
  position.checkRow();
  if (position.m_table != this) {
    MONADEX_THROW(TableException, SOURCE, "No mother table.");
  }
  // Other rows and iterators to them stay valid, since the rows are a std::list.
  m_rows.erase(position.m_current);
}

/* ------------------------------------------------------------- reading */

TableIterator Table::iterator() { return TableIterator(this, m_rows.begin()); }

// An iterator at the end throws TableException; a bad column throws TableColumnException.
std::string Table::getColumn(const TableIterator& position, int32_t column) const {
  return position.current().getColumn(column);
}

// When no row matches, the result is the end iterator, whose hasNext is false.
TableIterator Table::find(const std::string& text, int32_t column, bool ignoreCase) {
  // The criterion only points at text, which lives for the whole search.
  const Criterion criteria[] = {{&text, column}};
  return findFirst(criteria, 1, ignoreCase);
}

TableIterator Table::findTwoColumns(const std::string& text1, int32_t column1,
                                    const std::string& text2, int32_t column2,
                                    bool ignoreCase) {
  const Criterion criteria[] = {{&text1, column1}, {&text2, column2}};
  return findFirst(criteria, 2, ignoreCase);
}

/*
 * The first row in which every criterion's column holds its text.  Each row
 * is walked once, cell by cell, no further than the highest column asked
 * for; a row too short for a column, or a column below 1, never matches.
 */
TableIterator Table::findFirst(const Criterion* criteria, size_t count, bool ignoreCase) {
  // One column below 1 ends the whole search at once with the end iterator.
  int32_t highest = 0;
  for (size_t i = 0; i < count; ++i) {
    if (criteria[i].column < 1) {
      return TableIterator(this, m_rows.end());
    }
    highest = std::max(highest, criteria[i].column);
  }
  for (auto row = m_rows.begin(); row != m_rows.end(); ++row) {
    // matched counts the criteria met in this row. Two criteria on the same column with different
    // texts can never both match, so ("x",2) with ("y",2) finds nothing.
    size_t matched = 0;
    int32_t column = 1;
    for (auto cell = row->begin(); cell != row->end() && column <= highest; ++cell, ++column) {
      for (size_t i = 0; i < count; ++i) {
        if (criteria[i].column != column) continue;
        int cmp = ignoreCase ? strcmpNocase(*cell, *criteria[i].text)
                             : strcmpCase(*cell, *criteria[i].text);
        if (cmp == 0) ++matched;
      }
    }
    // With count 0, matched equals count at once, so the first row is returned.
    if (matched == count) {
      return TableIterator(this, row);
    }
  }
  return TableIterator(this, m_rows.end());
}

/* ------------------------------------------------------------ printing */

/* "caption : type", with "(enumeration)" after the enumeration types. */
TableRow Table::consoleHeaderCells() const {
  // Walks the three header lists in step; an enumeration column gives, for example, "colour :
  // enum(colours)".
  TableRow cells;
  auto caption = m_header.begin();
  auto enum_name = m_enum_names.begin();
  for (TableColumnType tc_type : m_column_types) {
    std::string cell = *caption + " : " + TCT2String(tc_type);
    if (hasEnumName(tc_type)) {
      cell += "(" + *enum_name + ")";
    }
    cells.push_back(cell);
    ++caption;
    ++enum_name;
  }
  return cells;
}

// Keeps, per column, the longest cell in bytes. A row longer than all before it adds columns
// starting at width 0.
static void growWidths(std::vector<size_t>& widths, const TableRow& row) {
  if (widths.size() < row.size()) {
    widths.resize(row.size(), 0);
  }
  size_t i = 0;
  for (const std::string& cell : row) {
    widths[i] = std::max(widths[i], cell.size());
    ++i;
  }
}

// width + 2 dashes cover the leading space and the trailing padding space that printConsoleRow
// puts around each cell: widths {3,5} give "+-----+-------+".
static void printConsoleSeparator(OmfOutput& output, const std::vector<size_t>& widths) {
  std::string line("+");
  for (size_t width : widths) {
    line.append(width + 2, '-');
    line += '+';
  }
  output.out(line);
  output.newline();
}

/* Widths count bytes, not characters: a cell in a multi-byte encoding pads
 * to the same byte count as any other. */
static void printConsoleRow(OmfOutput& output, const TableRow& row,
                            const std::vector<size_t>& widths) {
  std::string line("|");
  size_t i = 0;
  for (const std::string& cell : row) {
    line += ' ';
    line += cell;
    // Pads to the column width plus one trailing space: "ab" in a column of width 3 gives "| ab
    // |". A row shorter than widths ends its line early.
    line.append(widths[i] - cell.size() + 1, ' ');
    line += '|';
    ++i;
  }
  output.out(line);
  output.newline();
}

// Widths are measured over the header and every row before anything is printed, so each row pads
// to the widest cell of its column.
void Table::printConsole(OmfOutput& output) const {
  TableRow header = consoleHeaderCells();
  std::vector<size_t> widths;
  growWidths(widths, header);
  for (const TableRow& row : m_rows) {
    growWidths(widths, row);
  }

  printConsoleSeparator(output, widths);
  printConsoleRow(output, header, widths);
  printConsoleSeparator(output, widths);
  for (const TableRow& row : m_rows) {
    printConsoleRow(output, row, widths);
  }
  printConsoleSeparator(output, widths);
}

void Table::printXML(OmfOutput& output) const {
  output.startTag("table", true);

  output.startTag("theader", true);
  auto caption = m_header.begin();
  auto enum_name = m_enum_names.begin();
  for (TableColumnType tc_type : m_column_types) {
    output.startTag("theadercolumn", true);
    output.startTag("tcaption", false);
    output.outCharData(*caption);
    output.endTag("tcaption", false);

    XMLAttributeList attributes;
    std::string value = TCT2String(tc_type);
    // enum_type is added only for enumeration columns, matching its #IMPLIED declaration in
    // printDTD.
    attributes.append(XMLAttribute("type", value));
    if (hasEnumName(tc_type)) {
      value = *enum_name;
      attributes.append(XMLAttribute("enum_type", value));
    }
    output.emptyTagAttrs("ttype", attributes, false);
    output.endTag("theadercolumn", false);
    ++caption;
    ++enum_name;
  }
  output.endTag("theader", true);

  for (const TableRow& row : m_rows) {
    output.startTag("trow", true);
    for (const std::string& cell : row) {
      output.startTag("tcolumn", true);
      output.outCharData(cell);
      output.endTag("tcolumn", false);
    }
    output.endTag("trow", true);
  }

  output.endTag("table", true);
}

/* Every cell is written as a JSON string, whatever its column's type. */
void Table::printJSON(OmfOutput& output) const {
  // The shape is a "table" object holding a "theader" list of column objects and a "trows" list of
  // objects, each with a "tcolumns" list.
  output.jsonLabel("table");
  output.startJSONObject();

  output.jsonLabel("theader");
  output.startJSONList();
  auto caption = m_header.begin();
  auto enum_name = m_enum_names.begin();
  for (TableColumnType tc_type : m_column_types) {
    output.startJSONObject();
    output.jsonLabel("tcaption");
    output.jsonOutString(*caption);
    output.jsonLabel("ttype");
    output.jsonOutString(TCT2String(tc_type));
    if (hasEnumName(tc_type)) {
      output.jsonLabel("enum_type");
      output.jsonOutString(*enum_name);
    }
    output.endJSONObject();
    ++caption;
    ++enum_name;
  }
  output.endJSONList();

  output.jsonLabel("trows");
  output.startJSONList();
  for (const TableRow& row : m_rows) {
    output.startJSONObject();
    output.jsonLabel("tcolumns");
    output.startJSONList();
    for (const std::string& cell : row) {
      output.jsonOutComma();
      output.jsonOutString(cell);
    }
    output.endJSONList();
    output.endJSONObject();
  }
  output.endJSONList();

  output.endJSONObject();
}

/* Every column type's word is declared, monad_m included, so that a
 * result document is valid. */
void Table::printDTD(OmfOutput& output) {
  // The type list must contain every word TCT2String can return, or XML output naming that type
  // would not validate.
  static const char* const kLines[] = {
      "  <!ELEMENT table (theader, trow*) >",
      "  <!ELEMENT theader (theadercolumn)* >",
      "  <!ELEMENT theadercolumn (tcaption, ttype) >",
      "  <!ELEMENT tcaption (#PCDATA)* >",
      "  <!ELEMENT ttype EMPTY >",
      "  <!ELEMENT trow (tcolumn)* >",
      "  <!ELEMENT tcolumn (#PCDATA)* >",
      "  <!ATTLIST table >",
      "  <!ATTLIST theader >",
      "  <!ATTLIST theadercolumn >",
      "  <!ATTLIST tcaption >",
      "  <!ATTLIST ttype ",
      ("     type (bool|string|integer|id_d|monad_m|enum|list_of_integer|list_of_id_d|"
       "list_of_enum|set_of_monads) #REQUIRED"),
      "     enum_type CDATA #IMPLIED >",
      "  <!ATTLIST trow >",
      "  <!ATTLIST tcolumn >",
  };
  for (const char* line : kLines) {
    output.out(line);
    output.newline();
  }
}
