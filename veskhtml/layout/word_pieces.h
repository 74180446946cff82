// The parts of a word cell's text (inline_cells.h) that its files share:
// a shaped text cut between grapheme clusters into pieces
// (word_pieces.cpp), the lines those pieces stand on and the heights of
// the fonts they stand in (word_lines.cpp), and their order by direction
// level on a line (piece_order.cpp).  Each answers where the display
// system, laying the text out whole, puts what the piece holds.
#ifndef VESKHTML_WORD_PIECES_H
#define VESKHTML_WORD_PIECES_H

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <functional>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "shaped_text.h"
#include "veskhtml/layout/inline_cells.h"
#include "veskhtml/reader/values.h"

// Whether a character ends a paragraph (VeskParagraphsOf).
inline bool VeskIsParagraphEnd(wxUniChar c) {
  return c == '\n' || c == '\r' || c == wxUniChar(0x2029);
}

// The line separator: the display system ends a line after it inside its
// paragraph (whose levels go on), and lays it out as a glyph of no width at
// its level, in the font of the character before it.
inline bool VeskIsLineSeparator(wxUniChar c) { return c == wxUniChar(0x2028); }

// Whether a character of a word cut into lines ends a line: laid out alone
// it would be two lines, so it is a piece of its own and never measured.
inline bool VeskEndsLine(wxUniChar c) {
  return VeskIsParagraphEnd(c) || VeskIsLineSeparator(c);
}

// The texts of a word's pieces are kept by their characters: a word of a
// million pieces looks up a million short texts, hashed in place a
// character at a time (FNV-1a over the characters' values).
struct VeskPieceTextHash {
  size_t operator()(const wxString& text) const {
    const wchar_t* codes = text.wc_str();
    uint64_t hash = 14695981039346656037u;
    for (size_t k = 0; k < text.length(); ++k) {
      hash ^= static_cast<uint32_t>(codes[k]);
      hash *= 1099511628211u;
    }
    return static_cast<size_t>(hash);
  }
};

struct VeskPieceTextEqual {
  bool operator()(const wxString& a, const wxString& b) const {
    return a.length() == b.length() && wmemcmp(a.wc_str(), b.wc_str(), a.length()) == 0;
  }
};

// A line of a word cut into lines: where its text ends (past its line
// separator, or where the next paragraph starts) and its direction.
struct VeskCutLine {
  size_t next;
  bool right_to_left;
};

// Each paragraph's lines, one after each line separator that something of
// the paragraph follows; and the characters that end lines (each, then the
// character past it), in order.
std::vector<VeskCutLine> VeskCutLines(const wxString& text,
                                      const std::vector<VeskParagraph>& paragraphs,
                                      std::vector<size_t>* line_cuts);

// A shaped text cut between grapheme clusters into pieces of at most
// kRunLength characters (and, given direction levels, of one level each),
// where each piece starts, its width (given a measure) and whether it is
// the hidden rest of a long cluster; whether a cluster is longer than a
// piece, and whether a piece of kRunLength characters has no width.
struct VeskPieces {
  std::vector<uint32_t> cuts;   // as the runs' first characters
  std::vector<int32_t> widths;  // a piece is far narrower than 2^31 pixels
  std::vector<uint8_t> hidden;  // bytes: read several times for each of a million pieces
  int64_t total = 0;
  bool long_cluster = false;
  bool blank_run = false;
};

// The text cut into pieces of at most `run_length` characters, none past
// the end of a line (`line_cuts`, VeskCutLines); given levels, each of one
// level and, given each character's script, of one script; each measured
// by `measure` when one is given.
VeskPieces VeskCutIntoPieces(const std::function<int64_t(const wxString&)>* measure,
                             const wxString& text, const std::vector<bool>& cluster_starts,
                             const std::vector<uint8_t>* levels,
                             const uint8_t* scripts = nullptr,
                             size_t run_length = VeskHtmlWordCell::kRunLength,
                             const std::vector<size_t>* line_cuts = nullptr);

// The ascent and descent of a text as the toolkit's text extents give them,
// in Pango units (VeskHtmlWordCell::kTopUnits a pixel).
typedef std::function<void(const wxString& text, int64_t* ascent, int64_t* descent)>
    VeskTextExtents;

// Those of the device context, or where a word has baseline references,
// as a text is handed after its first line's (word_lines.cpp).
VeskTextExtents VeskExtentsIn(wxDC& dc, const VeskBaselineReferences* references);

// Whether the display system picks a font for a character: one that is
// not (a space, a control, a separator, a default-ignorable format
// character outside the Arabic block) stands in the font of the character
// before it.
bool VeskPicksAFont(wxUniChar c);

// The lines of a word one under the other, each as high as the highest
// ascent and deepest descent of its pieces (word_lines.cpp); answers
// whether any piece stands below the word's top.
bool VeskPlaceLines(const VeskTextExtents& extents, const wxString& text,
                    const VeskPieces& pieces, bool line_ends,
                    const std::vector<size_t>& line_of, std::vector<int64_t>* piece_ascent,
                    std::vector<int32_t>* piece_descent, size_t line_count, int64_t* ascent,
                    int64_t* descent);

// The parts of a word that stand side by side on its one line: its texts
// between tabs (in simple text, its runs), each laid out alone
// (word_lines.cpp).
class VeskLineParts {
public:
  // A part [first, end) of the word, whose runs are [first_run, end_run),
  // of its own ascent and descent.  Only those that hold a character the
  // display system picks a font for are kept (VeskPicksAFont): the spaces
  // and controls of another stand in the font of a neighbour, and so do
  // its tabs.  While every part is as high and deep as the first, only the
  // first is kept (a word in one font has nothing to place).
  void Add(const wxString& word, size_t first, size_t end, size_t first_run, size_t end_run,
           int64_t ascent, int64_t descent);

  // The parts stand on one baseline (a word of `run_count` runs): the
  // word's ascent and descent, and where a part is lower or less deep
  // than the line, the top each run is drawn at (all in Pango units).
  void StandOnOneLine(wxDC& dc, const wxString& word, size_t run_count,
                      std::vector<int64_t>* tops, int64_t* ascent, int64_t* descent,
                      const VeskBaselineReferences* references);

private:
  void Keep(size_t at, size_t run, size_t end, int64_t above, int64_t below);
  void AddTabsInTheWordsFont(const wxString& word, int64_t space_ascent,
                             int64_t space_descent);

  std::vector<uint32_t> m_first, m_firstRun, m_endRun;
  std::vector<int64_t> m_ascent;   // in Pango units
  std::vector<int32_t> m_descent;  // as VeskPlaceLines takes a word's pieces'
  int64_t m_firstAscent = -1, m_firstDescent = 0;
};

// How many runs of one direction level the levels make.
size_t VeskDirectionRuns(const std::vector<uint8_t>& levels);

// The direction level of the characters that end a piece [first, next)
// inside its last grapheme cluster at another level than the piece's own;
// -1 for none (piece_order.cpp).
int VeskStrayLevel(const std::vector<bool>& cluster_starts, const std::vector<uint8_t>& levels,
                   size_t first, size_t next);

// A line of pieces [begin, end) placed from `at` where its order of
// levels puts them from the line's direction (piece_order.cpp).
void VeskPlaceLine(const std::vector<int>& stray_levels,
                   const std::vector<uint8_t>& piece_levels,
                   const std::vector<int32_t>& widths, size_t begin, size_t end,
                   bool right_to_left, int64_t at, int64_t* lefts,
                   std::vector<std::pair<size_t, int64_t>>* strays,
                   std::vector<uint32_t>* drawn);

// Runs up to `end` not yet in the drawing order are drawn in their own
// order, after those that are.
inline void VeskDrawInOwnOrder(size_t end, std::vector<uint32_t>* drawn) {
  for (size_t run = drawn->size(); run < end; ++run)
    drawn->push_back(static_cast<uint32_t>(run));
}

#endif
