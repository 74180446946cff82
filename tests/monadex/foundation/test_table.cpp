/*
 * Checks Table, rows of text cells with optional typed column headers, along with its row iterator
 * TableIterator and cell iterator TableRowIterator. Covered are how rows are built, erased and
 * searched, which exceptions come with which texts, and the exact console, XML, JSON and DTD forms
 * written through OmfOutput. The print helpers write into a string stream and require the
 * indentation level to be back at zero afterwards. expectThrowsPrefixed checks the
 * "<class>:table:<line>:<message>" layout of table exceptions without pinning the line number.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/omf_output.h"
#include "monadex/foundation/table.h"

namespace {

/* All rows of a table, as lists of their cells. */
std::vector<std::vector<std::string>> rowsOf(Table& table) {
  // Walks with next, which returns the current row and then advances, copying each row's cells.
  std::vector<std::vector<std::string>> rows;
  TableIterator it = table.iterator();
  while (it.hasNext()) {
    const TableRow& row = it.next();
    rows.emplace_back(row.begin(), row.end());
  }
  return rows;
}

using Rows = std::vector<std::vector<std::string>>;

std::string printConsole(const Table& table) {
  std::ostringstream stream;
  // The expected pretty forms below indent by three spaces per level, which matches the 3 given
  // here.
  OmfOutput output(kCSUTF8, &stream, kOKConsole, 3);
  table.printConsole(output);
  return stream.str();
}

std::string printXML(const Table& table, eOutputKind kind) {
  std::ostringstream stream;
  OmfOutput output(kCSUTF8, &stream, kind, 3);
  table.printXML(output);
  // printXML must close every element it opens, leaving no indentation behind.
  EXPECT_EQ(output.indentLevel(), 0);
  return stream.str();
}

/* The table is a member of an object the caller has open. */
std::string printJSON(const Table& table, eOutputKind kind) {
  std::ostringstream stream;
  OmfOutput output(kCSUTF8, &stream, kind, 3);
  // The table writes itself as the member "table": {...}, so it needs an object already open
  // around it.
  output.startJSONObject();
  table.printJSON(output);
  output.endJSONObject();
  EXPECT_EQ(output.indentLevel(), 0);
  return stream.str();
}

/* Expects `action` to throw Exception with the prefixed text
 * "<className>:table:<line>:<message>". */
template <typename Exception>
void expectThrowsPrefixed(const std::function<void()>& action, const char* className,
                          const std::string& message) {
  // An exception of another type is not caught here and fails the test by escaping.
  try {
    action();
    ADD_FAILURE() << "nothing thrown; expected " << className << " " << message;
  } catch (const Exception& e) {
    const std::string prefix = std::string(className) + ":table:";
    ASSERT_EQ(e.text().compare(0, prefix.size(), prefix), 0) << e.text();
    std::string rest = e.text().substr(prefix.size());
    size_t colon = rest.find(':');
    ASSERT_NE(colon, std::string::npos) << e.text();
    const std::string line = rest.substr(0, colon);
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    // The line part must be one or more digits without a leading zero.
    EXPECT_TRUE(!line.empty() && line[0] != '0' &&
                std::all_of(line.begin(), line.end(), is_digit))
        << e.text();
    EXPECT_EQ(rest.substr(colon + 1), message);
  }
}

void expectColumnException(const std::function<void()>& action) {
  try {
    action();
    ADD_FAILURE() << "nothing thrown; expected TableColumnException";
  } catch (const TableColumnException& e) {
    // This exception carries a fixed text with no class or line prefix.
    EXPECT_EQ(e.text(), "A Table column exception occurred.");
  }
}

/* Two columns, one of them an enumeration; cells that need escaping in XML
 * ('<') and in JSON ('/'). */
class SmallTable : public ::testing::Test {
protected:
  // "a<b" must become &lt; in XML, and "x/y" must become x\/y in JSON; neither changes in the
  // console form.
  void SetUp() override {
    table.appendHeader("n", kTCInteger, "");
    table.appendHeader("pos", kTCEnum, "psp");
    table.appendRow({"1", "a<b"});
    table.appendRow({"22", "x/y"});
  }
  Table table;
};

}  // namespace

/* ---------------------------------------------------------------- building */

TEST(TableBuilding, RowsAreFilledCellByCell) {
  Table table;
  table.newline();  // no row yet: nothing to end
  EXPECT_EQ(rowsOf(table), Rows{});
  table.append("a");  // starts row 1 by itself
  table.append("b");
  table.newline();
  table.append("c");
  EXPECT_EQ(rowsOf(table), (Rows{{"a", "b"}, {"c"}}));

  // startNewRow always adds a row, even an empty one, and appendRow adds its own row instead of
  // filling that one. The result is therefore {}, then {d, e, f}, then another {}.
  table.startNewRow();
  table.appendRow({"d", "e", "f"});
  table.startNewRow();
  EXPECT_EQ(rowsOf(table), (Rows{{"a", "b"}, {"c"}, {}, {"d", "e", "f"}, {}}));

  Table other;
  other.startNewRow();  // an explicit first row, then records between rows
  other.append("x");
  other.startNewRow();
  other.append("y");
  EXPECT_EQ(rowsOf(other), (Rows{{"x"}, {"y"}}));
}

// appendRow stores a copy, so changing source afterwards has no effect. The copied table does not
// see the later append, which lands on the last row of table.
TEST(TableBuilding, AppendRowCopiesAndCopiesAreDeep) {
  TableRow source{"p", "q"};
  Table table;
  table.appendRow(source);
  source.front() = "changed";
  Table copy(table);
  table.append("r");
  EXPECT_EQ(rowsOf(table), (Rows{{"p", "q", "r"}}));
  EXPECT_EQ(rowsOf(copy), (Rows{{"p", "q"}}));
}

// Rows go but the headers stay, so the XML still carries both columns.
TEST_F(SmallTable, ClearKeepsTheColumns) {
  table.clear();
  EXPECT_EQ(rowsOf(table), Rows{});
  EXPECT_EQ(printXML(table, kOKCompactXML),
            "<table><theader>"
            "<theadercolumn><tcaption>n</tcaption>"
            "<ttype type=\"integer\"/></theadercolumn>"
            "<theadercolumn><tcaption>pos</tcaption>"
            "<ttype type=\"enum\" enum_type=\"psp\"/></theadercolumn>"
            "</theader></table>");
}

TEST(TableBuilding, EraseRemovesTheRowOfTheIterator) {
  Table table;
  table.appendRow({"1", "one"});
  table.appendRow({"2", "two"});
  table.appendRow({"3", "three"});
  // find with column 1 returns an iterator at the row "2", and erase removes that row.
  table.erase(table.find("2", 1, true));
  EXPECT_EQ(rowsOf(table), (Rows{{"1", "one"}, {"3", "three"}}));
  table.erase(table.iterator());
  table.erase(table.iterator());
  EXPECT_EQ(rowsOf(table), Rows{});
}

// An end iterator gives "No more elements left." An iterator from another table, or one never
// bound, gives "No mother table." Neither table loses a row.
TEST(TableBuilding, EraseRefusesTheEndAndForeignIterators) {
  Table table;
  table.appendRow({"1"});
  Table other;
  other.appendRow({"1"});
  expectThrowsPrefixed<TableException>([&] { table.erase(table.find("9", 1, true)); },
                                       "TableException", "No more elements left.");
  expectThrowsPrefixed<TableException>([&] { table.erase(other.iterator()); },
                                       "TableException", "No mother table.");
  expectThrowsPrefixed<TableException>([&] { table.erase(TableIterator()); }, "TableException",
                                       "No mother table.");
  EXPECT_EQ(rowsOf(table), Rows{{"1"}});
  EXPECT_EQ(rowsOf(other), Rows{{"1"}});
}

/* ----------------------------------------------------------------- reading */

TEST(TableReading, IteratorsWalkRowsAndCells) {
  Table table;
  TableIterator empty = table.iterator();
  EXPECT_FALSE(empty.hasNext());

  table.appendRow({"a", "b"});
  table.appendRow({"c"});
  TableIterator it = table.iterator();
  // current does not advance; next returns the current row and then advances. getColumn reads the
  // iterator's current row with 1-based columns, so after one next it reads "c".
  TableIterator saved = it;  // copies move independently
  EXPECT_EQ(it.current().front(), "a");
  EXPECT_EQ(it.next().front(), "a");
  EXPECT_EQ(table.getColumn(it, 1), "c");
  EXPECT_EQ(it.next().front(), "c");
  EXPECT_FALSE(it.hasNext());
  EXPECT_EQ(table.getColumn(saved, 2), "b");

  // TableRowIterator walks cells the same way: current stays, next returns and advances.
  TableRowIterator cells(&saved.current());
  EXPECT_EQ(cells.current(), "a");
  EXPECT_EQ(cells.next(), "a");
  EXPECT_EQ(cells.next(), "b");
  EXPECT_FALSE(cells.hasNext());
}

TEST(TableReading, FindComparesByCaseFlagAndColumn) {
  Table table;
  table.appendRow({"1", "Verb"});
  table.appendRow({"2"});  // too short for column 2
  table.appendRow({"3", "NOUN", "x"});
  table.appendRow({"4", "noun", "y"});

  struct Case {
    const char* text;
    int32_t column;
    bool ignoreCase;
    const char* firstCell;  // nullptr: no row
  };
  // Case-blind search returns the first match ("NOUN" in row 3); the exact search skips to row 4.
  // Rows too short for the column are passed over. Columns 0 and -1 find nothing rather than
  // throwing. Neither an empty text nor one with a trailing space matches here.
  const Case cases[] = {
      {"noun", 2, true, "3"},      {"noun", 2, false, "4"},     {"VERB", 2, true, "1"},
      {"VERB", 2, false, nullptr}, {"2", 1, true, "2"},         {"verb", 0, true, nullptr},
      {"verb", -1, true, nullptr}, {"x", 3, true, "3"},         {"x", 4, true, nullptr},
      {"", 2, true, nullptr},      {"Verb ", 2, true, nullptr},
  };
  for (const Case& c : cases) {
    TableIterator it = table.find(c.text, c.column, c.ignoreCase);
    SCOPED_TRACE(std::string(c.text) + " in column " + std::to_string(c.column));
    if (c.firstCell) {
      ASSERT_TRUE(it.hasNext());
      EXPECT_EQ(table.getColumn(it, 1), c.firstCell);
    } else {
      EXPECT_FALSE(it.hasNext());
    }
  }
}

TEST(TableReading, FindTwoColumnsNeedsBothInOneRow) {
  Table table;
  table.appendRow({"10", "word", "a"});
  table.appendRow({"10", "other", "b"});
  table.appendRow({"20", "Other", "c"});
  table.appendRow({"20"});

  struct Case {
    const char* text1;
    int32_t column1;
    const char* text2;
    int32_t column2;
    bool ignoreCase;
    const char* thirdCell;  // nullptr: no row
  };
  // Both texts must match in one row, and their order in the call does not matter. The same column
  // with two different texts finds nothing, and column 0 finds nothing. The row "20" has no second
  // cell, so even "" there is no match.
  const Case cases[] = {
      {"10", 1, "OTHER", 2, true, "b"},  {"20", 1, "OTHER", 2, true, "c"},
      {"OTHER", 2, "20", 1, true, "c"},  {"20", 1, "other", 2, false, nullptr},
      {"10", 1, "c", 3, true, nullptr},  {"10", 1, "word", 0, true, nullptr},
      {"word", 2, "WORD", 2, true, "a"}, {"word", 2, "other", 2, true, nullptr},
      {"20", 1, "", 2, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text1) + "/" + c.text2);
    TableIterator it =
        table.findTwoColumns(c.text1, c.column1, c.text2, c.column2, c.ignoreCase);
    if (c.thirdCell) {
      ASSERT_TRUE(it.hasNext());
      EXPECT_EQ(table.getColumn(it, 3), c.thirdCell);
    } else {
      EXPECT_FALSE(it.hasNext());
    }
  }
}

TEST(TableReading, ColumnTypeNames) {
  const std::pair<TableColumnType, const char*> names[] = {
      {kTCString, "string"},
      {kTCInteger, "integer"},
      {kTCID_D, "id_d"},
      {kTCMonad_m, "monad_m"},
      {kTCBool, "bool"},
      {kTCEnum, "enum"},
      {kTCListOfInteger, "list_of_integer"},
      {kTCListOfID_D, "list_of_id_d"},
      {kTCListOfEnum, "list_of_enum"},
      {kTCSetOfMonads, "set_of_monads"},
  };
  // The enumerators run 0 to 9 in this order, so 10 is the first value past the end.
  int32_t expected = 0;
  for (const auto& name : names) {
    EXPECT_EQ(name.first, expected++);
    EXPECT_EQ(TCT2String(name.first), name.second);
  }
}

/* ------------------------------------------------------------------ errors */

TEST(TableErrors, ColumnOutsideTheRow) {
  Table table;
  table.appendRow({"a", "b"});
  TableIterator it = table.iterator();
  // Columns run from 1 to the row's size. Each value outside that range, including the int32
  // extremes, raises TableColumnException from both the table and the row.
  for (int32_t column : {0, -1, 3, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(column);
    expectColumnException([&] { table.getColumn(it, column); });
    expectColumnException([&] { it.current().getColumn(column); });
  }
  try {  // catchable as its base, with the same fixed text
    table.getColumn(it, 0);
  } catch (const TableException& e) {
    EXPECT_EQ(e.text(), "A Table column exception occurred.");
  }
  // The row is still readable after the failed calls.
  EXPECT_EQ(it.current().getColumn(2), "b");
}

TEST(TableErrors, UnboundAndExhaustedIterators) {
  // A default TableIterator has no table, so every call on it, including a lookup through it,
  // raises "No mother table.".
  TableIterator unbound;
  Table table;
  expectThrowsPrefixed<TableException>([&] { unbound.hasNext(); }, "TableException",
                                       "No mother table.");
  expectThrowsPrefixed<TableException>([&] { unbound.next(); }, "TableException",
                                       "No mother table.");
  expectThrowsPrefixed<TableException>([&] { unbound.current(); }, "TableException",
                                       "No mother table.");
  expectThrowsPrefixed<TableException>([&] { table.getColumn(unbound, 1); }, "TableException",
                                       "No mother table.");

  // The iterator of an empty table is already at the end.
  TableIterator end = table.iterator();
  expectThrowsPrefixed<TableException>([&] { end.next(); }, "TableException",
                                       "No more elements left.");
  expectThrowsPrefixed<TableException>([&] { table.getColumn(end, 1); }, "TableException",
                                       "No more elements left.");

  TableRowIterator no_row;
  expectThrowsPrefixed<TableRowException>([&] { no_row.hasNext(); }, "TableRowException",
                                          "No mother table row.");
  expectThrowsPrefixed<TableRowException>([&] { no_row.next(); }, "TableRowException",
                                          "No mother table row.");
  expectThrowsPrefixed<TableRowException>([&] { no_row.current(); }, "TableRowException",
                                          "No mother table row.");

  TableRow row{"only"};
  TableRowIterator cells(&row);
  // After one next on a one-cell row, both next and current find nothing left.
  cells.next();
  expectThrowsPrefixed<TableRowException>([&] { cells.next(); }, "TableRowException",
                                          "No more elements left.");
  expectThrowsPrefixed<TableRowException>([&] { cells.current(); }, "TableRowException",
                                          "No more elements left.");
}

TEST(TableErrors, UnknownColumnTypeIsReportedAndRaised) {
  const std::string message = "table: TCT2String(tc_type): tc_type unknown. "
                              "Please contact the author of Monadex.";
  for (int32_t code : {10, -1}) {
    testing::internal::CaptureStderr();
    // Besides throwing, TCT2String writes "tc_type = <code>" and a newline to stderr, for 10 just
    // past the last type and for -1 alike.
    expectThrowsPrefixed<TableException>(
        [&] { TCT2String(static_cast<TableColumnType>(code)); }, "TableException", message);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tc_type = " + std::to_string(code) + "\n");
  }

  Table table;  // a printed form meets the unknown type too; the table stays
  // An unknown type is accepted when the header is added; the failure comes only when printing
  // needs the type's name.
  table.appendHeader("bad", static_cast<TableColumnType>(42), "");
  table.appendRow({"x"});
  testing::internal::CaptureStderr();
  expectThrowsPrefixed<TableException>([&] { printConsole(table); }, "TableException",
                                       message);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "tc_type = 42\n");
  EXPECT_EQ(rowsOf(table), Rows{{"x"}});
}

/* ---------------------------------------------------------------- printing */

TEST_F(SmallTable, ConsoleForm) {
  // Each column is as wide as its longest entry, header or cell, plus one space on each side. "pos
  // : enum(psp)" is 15 characters, so that border has 17 dashes, and the enum column shows its
  // enumeration in parentheses.
  EXPECT_EQ(printConsole(table), "+-------------+-----------------+\n"
                                 "| n : integer | pos : enum(psp) |\n"
                                 "+-------------+-----------------+\n"
                                 "| 1           | a<b             |\n"
                                 "| 22          | x/y             |\n"
                                 "+-------------+-----------------+\n");
}

TEST(TablePrinting, ConsoleFormWithoutColumnsOrRows) {
  Table table;
  // With no columns and no rows, the header line, its two borders and the closing border remain.
  EXPECT_EQ(printConsole(table), "+\n|\n+\n+\n");
}

/* Widths come from the longest row and count bytes; a short row ends early. */
TEST(TablePrinting, ConsoleFormOfRaggedRows) {
  Table table;
  table.appendHeader("\xc3\xa9", kTCString, "");
  table.appendHeader("l", kTCListOfEnum, "e");
  table.appendRow({"abcdefghij"});
  table.appendRow({"x", "yy", "zzz"});
  table.startNewRow();
  // "\xc3\xa9 : string" counts 11 bytes, so the first border has 13 dashes. "zzz" gives an
  // unheaded third column of width 3, and the empty row from startNewRow prints only "|".
  EXPECT_EQ(printConsole(table), "+-------------+---------------------+-----+\n"
                                 "| \xc3\xa9 : string | l : list_of_enum(e) |\n"
                                 "+-------------+---------------------+-----+\n"
                                 "| abcdefghij  |\n"
                                 "| x           | yy                  | zzz |\n"
                                 "|\n"
                                 "+-------------+---------------------+-----+\n");
}

TEST_F(SmallTable, XMLForms) {
  // The pretty form starts with a newline and puts each header column on one line. It closes the
  // table without a final newline; the compact form has no whitespace at all.
  const std::pair<eOutputKind, std::string> cases[] = {
      {kOKXML, "\n"
               "<table>\n"
               "   <theader>\n"
               "      <theadercolumn><tcaption>n</tcaption>"
               "<ttype type=\"integer\"/></theadercolumn>\n"
               "      <theadercolumn><tcaption>pos</tcaption>"
               "<ttype type=\"enum\" enum_type=\"psp\"/></theadercolumn>\n"
               "   </theader>\n"
               "   <trow>\n"
               "      <tcolumn>1</tcolumn>\n"
               "      <tcolumn>a&lt;b</tcolumn>\n"
               "   </trow>\n"
               "   <trow>\n"
               "      <tcolumn>22</tcolumn>\n"
               "      <tcolumn>x/y</tcolumn>\n"
               "   </trow>\n"
               "</table>"},
      {kOKCompactXML,
       "<table><theader>"
       "<theadercolumn><tcaption>n</tcaption><ttype type=\"integer\"/></theadercolumn>"
       "<theadercolumn><tcaption>pos</tcaption>"
       "<ttype type=\"enum\" enum_type=\"psp\"/></theadercolumn>"
       "</theader>"
       "<trow><tcolumn>1</tcolumn><tcolumn>a&lt;b</tcolumn></trow>"
       "<trow><tcolumn>22</tcolumn><tcolumn>x/y</tcolumn></trow>"
       "</table>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printXML(table, c.first), c.second) << "kind " << c.first;
  }
}

TEST_F(SmallTable, JSONForms) {
  // In both forms '/' is escaped as \/ while '<' is left as it is.
  const std::pair<eOutputKind, std::string> cases[] = {
      {kOKJSON, "{\n"
                "   \"table\": {\n"
                "      \"theader\": [\n"
                "         {\n"
                "            \"tcaption\": \"n\",\n"
                "            \"ttype\": \"integer\"\n"
                "         },\n"
                "         {\n"
                "            \"tcaption\": \"pos\",\n"
                "            \"ttype\": \"enum\",\n"
                "            \"enum_type\": \"psp\"\n"
                "         }\n"
                "      ],\n"
                "      \"trows\": [\n"
                "         {\n"
                "            \"tcolumns\": [\n"
                "               \"1\",\n"
                "               \"a<b\"\n"
                "            ]\n"
                "         },\n"
                "         {\n"
                "            \"tcolumns\": [\n"
                "               \"22\",\n"
                "               \"x\\/y\"\n"
                "            ]\n"
                "         }\n"
                "      ]\n"
                "   }\n"
                "}"},
      {kOKCompactJSON,
       "{\"table\":{\"theader\":["
       "{\"tcaption\":\"n\",\"ttype\":\"integer\"},"
       "{\"tcaption\":\"pos\",\"ttype\":\"enum\",\"enum_type\":\"psp\"}],"
       "\"trows\":[{\"tcolumns\":[\"1\",\"a<b\"]},{\"tcolumns\":[\"22\",\"x\\/y\"]}]}}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printJSON(table, c.first), c.second) << "kind " << c.first;
  }
}

/* Only the enumeration types name their enumeration, whatever name was given. */
TEST(TablePrinting, EnumNameOnlyForEnumerationColumns) {
  Table table;
  table.appendHeader("l", kTCListOfEnum, "e");
  table.appendHeader("s", kTCSetOfMonads, "ignored");
  // An empty row still prints as an empty cell list or an empty trow.
  table.appendRow({});
  EXPECT_EQ(printJSON(table, kOKCompactJSON),
            "{\"table\":{\"theader\":["
            "{\"tcaption\":\"l\",\"ttype\":\"list_of_enum\",\"enum_type\":\"e\"},"
            "{\"tcaption\":\"s\",\"ttype\":\"set_of_monads\"}],"
            "\"trows\":[{\"tcolumns\":[]}]}}");
  EXPECT_EQ(printXML(table, kOKCompactXML),
            "<table><theader>"
            "<theadercolumn><tcaption>l</tcaption>"
            "<ttype type=\"list_of_enum\" enum_type=\"e\"/></theadercolumn>"
            "<theadercolumn><tcaption>s</tcaption>"
            "<ttype type=\"set_of_monads\"/></theadercolumn>"
            "</theader><trow></trow></table>");
}

TEST(TablePrinting, EmptyTableInEveryForm) {
  Table table;
  // Even with no columns the header element is printed; the pretty XML starts with a newline as
  // well.
  EXPECT_EQ(printXML(table, kOKCompactXML), "<table><theader></theader></table>");
  EXPECT_EQ(printXML(table, kOKXML), "\n<table>\n   <theader>\n   </theader>\n</table>");
  EXPECT_EQ(printJSON(table, kOKCompactJSON), "{\"table\":{\"theader\":[],\"trows\":[]}}");
}

TEST(TablePrinting, DTD) {
  std::ostringstream stream;
  OmfOutput output(kCSUTF8, &stream, kOKXML, 3);
  output.startDTD("tql_results");
  // printDTD writes only the element and attribute declarations, so it must sit between startDTD
  // and endDTD, which add the DOCTYPE wrapper.
  Table::printDTD(output);
  output.endDTD();
  EXPECT_EQ(stream.str(),
            "<!DOCTYPE tql_results [\n"
            "  <!ELEMENT table (theader, trow*) >\n"
            "  <!ELEMENT theader (theadercolumn)* >\n"
            "  <!ELEMENT theadercolumn (tcaption, ttype) >\n"
            "  <!ELEMENT tcaption (#PCDATA)* >\n"
            "  <!ELEMENT ttype EMPTY >\n"
            "  <!ELEMENT trow (tcolumn)* >\n"
            "  <!ELEMENT tcolumn (#PCDATA)* >\n"
            "  <!ATTLIST table >\n"
            "  <!ATTLIST theader >\n"
            "  <!ATTLIST theadercolumn >\n"
            "  <!ATTLIST tcaption >\n"
            "  <!ATTLIST ttype \n"
            "     type (bool|string|integer|id_d|monad_m|enum|list_of_integer|list_of_id_d|"
            "list_of_enum|set_of_monads) #REQUIRED\n"
            "     enum_type CDATA #IMPLIED >\n"
            "  <!ATTLIST trow >\n"
            "  <!ATTLIST tcolumn >\n"
            "]>\n");
}
