// White-space rules and the cutting of text into pieces (white_space.h).
//
// The five rules, in this order and each only in its modes:
//   R1  "[\t\r ]?\n[\t\r ]?" -> "\n"   NORMAL, NOWRAP, PRE-LINE
//   R2  " " -> U+00A0                  PRE, PRE-WRAP
//   R3  "\n" -> " "                    NORMAL, NOWRAP
//   R4  "\t" -> " "                    NORMAL, NOWRAP, PRE-LINE
//   R5  " [ ]+" -> " "                 NORMAL, NOWRAP, PRE-LINE
// Each replaces every match, left to right.  They are written as single
// scans rather than regular expressions: the standard library's matcher
// recurses per matched character, so a long run of spaces in a page could
// exhaust the stack.
#include "veskhtml/reader/white_space.h"

namespace {

const wxUniChar kNoBreakSpace(0x00A0);

bool IsWhite(wxUniChar c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

bool IsR1Side(wxUniChar c) { return c == '\t' || c == '\r' || c == ' '; }

// R1: a line feed swallows one tab, carriage return or space on each side.
wxString JoinLineEnds(const wxString& text) {
  wxString result;
  result.reserve(text.length());
  const size_t length = text.length();
  size_t at = 0;
  while (at < length) {
    const wxUniChar c = text[at];
    size_t line_feed = length;
    if (c == '\n')
      line_feed = at;
    else if (IsR1Side(c) && at + 1 < length && text[at + 1] == '\n')
      line_feed = at + 1;
    if (line_feed == length) {
      result += c;
      ++at;
      continue;
    }
    result += '\n';
    at = line_feed + 1;
    if (at < length && IsR1Side(text[at])) ++at;
  }
  return result;
}

wxString ReplaceChar(const wxString& text, wxUniChar from, wxUniChar to) {
  wxString result(text);
  for (auto it = result.begin(); it != result.end(); ++it) {
    if (*it == from) *it = to;
  }
  return result;
}

// R5: runs of two or more spaces become one.
wxString CollapseSpaces(const wxString& text) {
  wxString result;
  result.reserve(text.length());
  bool after_space = false;
  for (wxUniChar c : text) {
    if (c == ' ' && after_space) continue;
    after_space = c == ' ';
    result += c;
  }
  return result;
}

bool InModes(int mode, std::initializer_list<int> modes) {
  for (int m : modes) {
    if (m == mode) return true;
  }
  return false;
}

// Cuts collapsed text into maximal runs of white space and of the rest.
void CutWords(const wxString& text, std::vector<VeskTextPiece>& pieces) {
  wxString piece;
  bool piece_is_white = false;
  for (wxUniChar c : text) {
    const bool white = IsWhite(c);
    if (!piece.empty() && white != piece_is_white) {
      pieces.push_back({ReplaceChar(piece, kNoBreakSpace, ' '), false});
      piece.clear();
    }
    piece_is_white = white;
    piece += c;
  }
  if (!piece.empty()) pieces.push_back({ReplaceChar(piece, kNoBreakSpace, ' '), false});
}

// PRE-LINE trims spaces from both ends of each line.
wxString TrimSpaces(const wxString& line) {
  size_t first = 0;
  size_t end = line.length();
  while (end > first && line[end - 1] == ' ') --end;
  while (first < end && line[first] == ' ') ++first;
  return line.substr(first, end - first);
}

void CutLines(int mode, const wxString& text, std::vector<VeskTextPiece>& pieces) {
  wxString line;
  auto end_line = [&](bool at_line_feed) {
    if (mode == kWhiteSpacePreLine) line = TrimSpaces(line);
    pieces.push_back({ReplaceChar(line, kNoBreakSpace, ' '), at_line_feed});
    line.clear();
  };
  for (wxUniChar c : text) {
    if (c == '\n')
      end_line(true);
    else
      line += c;
  }
  end_line(false);
}

}  // namespace

wxString VeskApplyWhiteSpaceRules(int mode, const wxString& text) {
  wxString result = text;
  if (InModes(mode, {kWhiteSpaceNormal, kWhiteSpaceNoWrap, kWhiteSpacePreLine}))
    result = JoinLineEnds(result);
  if (InModes(mode, {kWhiteSpacePre, kWhiteSpacePreWrap}))
    result = ReplaceChar(result, ' ', kNoBreakSpace);
  if (InModes(mode, {kWhiteSpaceNormal, kWhiteSpaceNoWrap}))
    result = ReplaceChar(result, '\n', ' ');
  if (InModes(mode, {kWhiteSpaceNormal, kWhiteSpaceNoWrap, kWhiteSpacePreLine})) {
    result = ReplaceChar(result, '\t', ' ');
    result = CollapseSpaces(result);
  }
  return result;
}

std::vector<VeskTextPiece> VeskSplitText(int mode, const wxString& text,
                                         bool skip_leading_space) {
  const wxString ruled = VeskApplyWhiteSpaceRules(mode, text);
  std::vector<VeskTextPiece> pieces;
  if (mode == kWhiteSpaceNormal || mode == kWhiteSpaceNoWrap) {
    size_t first = 0;
    if (skip_leading_space) {
      while (first < ruled.length() && IsWhite(ruled[first])) ++first;
    }
    CutWords(ruled.substr(first), pieces);
  } else {
    CutLines(mode, ruled, pieces);
  }
  return pieces;
}
