#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "monadex/tql/tql_gq_scanner.h"

namespace {

/* Every statement text up to the end of the input. */
std::vector<std::string> splitEach(TQLGQScanner& splitter) {
  std::vector<std::string> statements;
  do {
    statements.push_back(splitter.scan());
  } while (!splitter.atEnd());
  return statements;
}

/* The statements of a text read from a stream; the same text scanned
 * where it lies in memory must split alike. */
std::vector<std::string> splitAll(const std::string& text) {
  std::istringstream input(text);
  TQLGQScanner from_stream(input);
  const std::vector<std::string> statements = splitEach(from_stream);
  TQLGQScanner in_place(text);
  EXPECT_TRUE(splitEach(in_place) == statements) << text.substr(0, 60);
  return statements;
}

typedef std::vector<std::string> Texts;

}  // namespace

TEST(TQLGQScanner, Statements) {
  const struct {
    std::string text;
    Texts statements;
  } cases[] = {
      {"", {""}},
      {"BEGIN TRANSACTION GO", {"BEGIN TRANSACTION ", ""}},
      {"a GO b", {"a ", " b"}},
      {"a Go b gO c go", {"a ", " b ", " c ", ""}},
      {"x ago gold go_on GO", {"x ago gold go_on ", ""}},
      {"a GO;b go\nc", {"a ", ";b ", "\nc"}},
      {"QUIT", {"QUIT", ""}},
      {"qUiT GO x", {"qUiT", " ", " x"}},
      {"a QUIT b", {"a QUIT", " b"}},
      {"quite quits quit_x GO", {"quite quits quit_x ", ""}},
      {"'GO' \"GO\" GO", {"'GO' \"GO\" ", ""}},
      {"\"a\\\"GO\" GO", {"\"a\\\"GO\" ", ""}},
      {"\"a\\\\\" GO \"\\x47O\" GO", {"\"a\\\\\" ", " \"\\x47O\" ", ""}},
      {"'a\\' GO 'b'", {"'a\\' ", " 'b'"}},
      {"\"two\nlines\" GO", {"\"two\nlines\" ", ""}},
      {"/* GO \n GO */ x GO", {"\n x ", ""}},
      {"x // GO\ny GO", {"x \ny ", ""}},
      {"/* only */ // comment", {" "}},
      {"a / b */ GO", {"a / b */ ", ""}},
      {"x 'GO", {"x 'GO"}},
      {"x \"GO\\", {"x \"GO\\"}},
      {"x /* GO", {"x "}},
      {"x // GO", {"x "}},
      {std::string("a\0GO b", 6), {std::string("a\0", 2), " b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(splitAll(c.text), c.statements) << c.text;
  }
}

/* The input is read in blocks: whatever stands across the border of a
 * block splits as it does anywhere else. */
TEST(TQLGQScanner, BlockBordersChangeNothing) {
  const struct {
    std::string text;
    Texts statements;
  } cases[] = {
      {"GO x", {"", " x"}},     {"QUIT x", {"QUIT", " x"}},
      {"ago GO", {"ago ", ""}}, {"\"\\\"GO\" GO", {"\"\\\"GO\" ", ""}},
      {"/**/GO", {"", ""}},     {"//\nGO", {"\n", ""}},
      {"'GO'GO", {"'GO'", ""}},
  };
  for (size_t padding = 0x4000 - 8; padding <= 0x4000 + 8; ++padding) {
    const std::string blanks(padding, ' ');
    for (const auto& c : cases) {
      Texts expected = c.statements;
      expected[0] = blanks + expected[0];
      EXPECT_EQ(splitAll(blanks + c.text), expected) << padding << " " << c.text;
    }
  }
}

TEST(TQLGQScanner, LongStringsWordsAndComments) {
  std::string double_quoted;
  std::string single_quoted;
  while (double_quoted.size() < 1000000) {
    double_quoted += "ab\\\"GO // /* \\\\ \\x41 GO\n";
    single_quoted += "ab\" GO /* // \\ GO\n";
  }
  const std::string word(100000, 'w');
  const std::string comment = "/*" + std::string(100000, '*') + "\n*/";

  /* Compared whole, but not printed whole. */
  auto expect_split = [](const std::string& text, const Texts& expected) {
    EXPECT_TRUE(splitAll(text) == expected) << text.substr(0, 60);
  };
  expect_split("x \"" + double_quoted + "\" GO y", {"x \"" + double_quoted + "\" ", " y"});
  expect_split("x '" + single_quoted + "' GO y", {"x '" + single_quoted + "' ", " y"});
  expect_split(word + " GO " + word, {word + " ", " " + word});
  expect_split(word + "GO " + word, {word + "GO " + word});
  expect_split("x" + comment + "GO", {"x\n", ""});
}

/* A script's driver hands the same buffer in for every statement: what it
 * held goes, and each statement is the one that scan() gives, across the
 * border of a block too. */
TEST(TQLGQScanner, OneBufferForEveryStatement) {
  const std::string text = "a GO /* c */ b\nGO 'x GO' QUIT" + std::string(0x4000 - 3, ' ') +
                           "GO last // x\nGO";
  std::istringstream by_value_input(text);
  std::istringstream into_buffer_input(text);
  TQLGQScanner by_value(by_value_input);
  TQLGQScanner into_buffer(into_buffer_input);
  std::string buffer = "left over from before";
  int statements = 0;
  do {
    into_buffer.scan(buffer);
    EXPECT_EQ(buffer, by_value.scan()) << statements;
    ++statements;
  } while (!into_buffer.atEnd());
  EXPECT_TRUE(by_value.atEnd());
  EXPECT_EQ(statements, 6);
}
