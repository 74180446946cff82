// White space: the rules and the cutting of a run of text into words and
// lines, per mode, as a table of (mode, skip leading space, text) -> pieces.
#include <gtest/gtest.h>

#include "veskhtml/reader/white_space.h"

namespace {

// Each piece in brackets, "^" after a piece that a line break follows.
std::string Render(const std::vector<VeskTextPiece>& pieces) {
  std::string result;
  for (const VeskTextPiece& piece : pieces) {
    result += "[" + std::string(piece.text.utf8_str()) + "]";
    if (piece.lineBreakAfter) result += "^";
  }
  return result;
}

TEST(WhiteSpace, PiecesPerMode) {
  const int normal = kWhiteSpaceNormal, nowrap = kWhiteSpaceNoWrap;
  const int pre_line = kWhiteSpacePreLine, pre = kWhiteSpacePre;
  const int pre_wrap = kWhiteSpacePreWrap;
  const struct {
    int mode;
    bool skip;
    const char* text;
    const char* pieces;
  } cases[] = {
      // A run after a word: its leading spaces stay a space cell, and the
      // line feed at its end becomes one too.
      {normal, false, "Hello", "[Hello]"},
      {normal, false, "  world\n", "[ ][world][ ]"},
      // R1 takes the space before and the tab after the line feed, R3 makes
      // it a space, R5 joins the two spaces.
      {normal, false, "a \n\t b", "[a][ ][b]"},
      {normal, true, "  x  y ", "[x][ ][y][ ]"},
      {normal, true, " \n\t ", ""},
      {normal, false, " \n\t ", "[ ]"},
      {normal, false, "\n \n", "[ ]"},
      {normal, false, "a\r\nb", "[a][ ][b]"},
      {normal, false, "a\rb", "[a][\r][b]"},
      {normal, false,
       "a\xC2\xA0"
       "b  c",
       "[a b][ ][c]"},
      {normal, false, "\xC2\xA0", "[ ]"},
      {nowrap, true, " one\ttwo ", "[one][ ][two][ ]"},
      // Lines: every line a piece, empty ones included.
      {pre, false, "x  y\n\nz", "[x  y]^[]^[z]"},
      {pre, true, "  x\t\r", "[  x\t\r]"},
      {pre, false, "x\n", "[x]^[]"},
      {pre_wrap, false, " a \n b ", "[ a ]^[ b ]"},
      {pre_line, false, "  one  two  \n three", "[one two]^[three]"},
      {pre_line, false, "\ta\t\n\n b", "[a]^[]^[b]"},
      {pre_line, false, " \r x", "[\r x]"},
  };
  for (const auto& c : cases) {
    const wxString text = wxString::FromUTF8(c.text);
    EXPECT_EQ(Render(VeskSplitText(c.mode, text, c.skip)), c.pieces)
        << "mode " << c.mode << " skip " << c.skip << " text \"" << c.text << "\"";
  }
}

TEST(WhiteSpace, RulesKeepNoBreakSpacesInPreformattedText) {
  EXPECT_EQ(VeskApplyWhiteSpaceRules(kWhiteSpacePre, "a b"), wxString::FromUTF8("a\xC2\xA0"
                                                                                "b"));
  EXPECT_EQ(VeskApplyWhiteSpaceRules(kWhiteSpaceNormal, "a \n \n b"), "a b");
  EXPECT_EQ(VeskApplyWhiteSpaceRules(kWhiteSpacePreLine, "a \n \n b"), "a\n\nb");
}

TEST(WhiteSpace, LongRunsAreLinear) {
  // A megabyte of spaces and line feeds collapses to one space.
  wxString text(' ', 1 << 19);
  text += wxString('\n', 1 << 19);
  const std::vector<VeskTextPiece> pieces = VeskSplitText(kWhiteSpaceNormal, text, false);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].text, " ");
}

}  // namespace
