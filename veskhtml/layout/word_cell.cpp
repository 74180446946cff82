// Word and negative-space cells (inline_cells.h): measuring in runs, tab
// stops, the adjacency rule, the characters under a selection's points,
// selected text and drawing with a selection that starts or ends inside
// the word, for simple text and for shaped words.
#include "veskhtml/layout/inline_cells.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include <glib.h>
#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/wxcrt.h>

#include "kept_layouts.h"
#include "shaped_text.h"
#include "veskhtml/layout/container.h"
#include "veskhtml/layout/direction_controls.h"
#include "veskhtml/layout/rendering_style.h"
#include "veskhtml/reader/values.h"

wxIMPLEMENT_ABSTRACT_CLASS(VeskHtmlWordCell, VeskHtmlCell);
wxIMPLEMENT_ABSTRACT_CLASS(VeskHtmlNegativeSpaceCell, VeskHtmlWordCell);

namespace {

// Runs up to `end` not yet in the drawing order are drawn in their own
// order, after those that are.
void DrawInOwnOrder(size_t end, std::vector<uint32_t>* drawn) {
  for (size_t run = drawn->size(); run < end; ++run)
    drawn->push_back(static_cast<uint32_t>(run));
}

// The first tab stop at least a space past x (and at least a pixel, for a
// font whose space has no width): stops stand every eight spaces from the
// start of the word, and text that ends less than a space before a stop
// goes on to the next one.
int64_t NextTabStop(int64_t x, int space_width) {
  const int64_t stop = std::max<int64_t>(1, 8 * int64_t(space_width));
  const int64_t gap = std::max(1, space_width);
  return ((x + gap - 1) / stop + 1) * stop;
}

// The texts of a word's pieces are kept by their characters: a word of a
// million pieces looks up a million short texts, hashed in place a
// character at a time (FNV-1a over the characters' values).
struct PieceTextHash {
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

struct PieceTextEqual {
  bool operator()(const wxString& a, const wxString& b) const {
    return a.length() == b.length() && wmemcmp(a.wc_str(), b.wc_str(), a.length()) == 0;
  }
};

// The parts of a word that stand side by side on its one line: its texts
// between tabs (in simple text, its runs), each laid out alone.  Only
// those that hold a character the display system picks a font for are
// kept (PicksAFont): the spaces and controls of another stand in the font
// of a neighbour, and so do its tabs.  For each, where it starts, its runs
// [first_run, end_run) and its own ascent and descent.
struct LineParts {
  std::vector<uint32_t> first, first_run, end_run;
  std::vector<int64_t> ascent;
  std::vector<int32_t> descent;  // as PlaceLines takes a word's pieces'
  void Add(size_t at, size_t run, size_t end, int64_t above, int64_t below) {
    first.push_back(static_cast<uint32_t>(at));
    first_run.push_back(static_cast<uint32_t>(run));
    end_run.push_back(static_cast<uint32_t>(end));
    ascent.push_back(above);
    descent.push_back(VeskClampToInt(below));
  }
};

bool PicksAFont(wxUniChar c);
void AddTabsInTheWordsFont(const wxString& word, int64_t space_ascent, int64_t space_descent,
                           LineParts* parts);
bool StandOnOneLine(const std::function<void(const wxString&, int64_t*, int64_t*)>& extents,
                    const wxString& text, LineParts* parts, size_t run_count,
                    std::vector<int64_t>* tops, int64_t* ascent, int64_t* descent);

}  // namespace

bool VeskHtmlWordCell::IsOneRun(const wxString& word) {
  return word.length() <= kRunLength && word.find('\t') == wxString::npos;
}

VeskHtmlWordCell::VeskHtmlWordCell(const wxString& word, wxDC& dc)
    : m_allowBreakBefore(true), m_word(word) {
  m_splittable = false;
  if (!IsOneRun(m_word) || VeskPassesTheDeepestLevel(m_word)) {
    MeasureRuns(dc);
    return;
  }
  wxCoord width = 0, height = 0, descent = 0;
  dc.GetTextExtent(m_word, &width, &height, &descent);
  m_width = width;
  m_height = height;
  m_descent = descent;
}

// Runs follow each other; a tab ends its run and the next one starts at
// the next tab stop.  Each distinct text is measured once (a line of tabs
// has few).  In a word with tabs, the texts between them (and in simple
// text the runs) stand on one baseline (StandOnOneLine), as the display
// system stands the runs of a line in fonts of other heights; a shaped
// word without tabs places its own runs (AddShapedRuns), and a simple one
// is as high as its runs' highest ascent and deepest descent.
void VeskHtmlWordCell::MeasureRuns(wxDC& dc) {
  struct Extent {
    int64_t width, ascent, descent;
  };
  std::unordered_map<wxString, Extent, PieceTextHash, PieceTextEqual> known;
  int64_t ascent = 0, descent = 0;
  auto measure = [&](const wxString& text) {
    auto found = known.find(text);
    if (found == known.end()) {
      wxCoord width = 0, height = 0, below = 0;
      dc.GetTextExtent(text, &width, &height, &below);
      found = known.emplace(text, Extent{width, int64_t(height) - below, below}).first;
    }
    ascent = std::max(ascent, found->second.ascent);
    descent = std::max(descent, found->second.descent);
    return found->second.width;
  };

  std::unique_ptr<Runs> runs(new Runs);
  const size_t length = m_word.length();
  const bool shaped = !VeskIsSimpleText(m_word, 0, length);
  // Each part is measured from no height (the measure raises the ascent
  // and descent to those of what it measures).  While every part that
  // holds a font is as high and deep as the first, only the first is
  // kept (a word in one font has nothing to place); the parts are taken
  // once one of another height comes, those before it as one.
  LineParts parts;
  int64_t first_ascent = -1, first_descent = 0;
  auto add_part = [&](size_t first, size_t end, size_t first_run) {
    const int64_t above = ascent, below = descent;
    ascent = descent = 0;
    if (parts.first.empty() && above == first_ascent && below == first_descent) return;
    bool holds = false;
    for (size_t k = first; k < end && !holds; ++k) holds = PicksAFont(m_word[k]);
    if (!holds) return;
    if (first_ascent < 0) {
      first_ascent = above;
      first_descent = below;
      return;
    }
    if (parts.first.empty()) parts.Add(0, 0, first_run, first_ascent, first_descent);
    parts.Add(first, first_run, runs->first.size(), above, below);
  };
  std::vector<uint8_t> word_scripts;  // read once, when a text is cut for its levels
  int space_width = -1;
  int64_t x = 0;
  bool tabs = false;
  for (size_t start = 0;;) {
    const size_t tab = m_word.find('\t', start);
    const size_t end = tab == wxString::npos ? length : tab;
    // A word without tabs is as high as all its runs (a shaped one places
    // its own runs).
    tabs = tabs || tab != wxString::npos;
    if (shaped) {
      const size_t first_run = runs->first.size();
      x = AddShapedRuns(dc, measure, start, end, x, runs.get(), &ascent, &descent,
                        &word_scripts);
      if (tabs) add_part(start, end, first_run);
    } else {
      size_t first = start;
      do {
        const size_t last = std::min(end, first + kRunLength);
        runs->first.push_back(static_cast<uint32_t>(first));
        runs->left.push_back(x);
        if (last > first) x += measure(m_word.substr(first, last - first));
        if (tabs) add_part(first, last, runs->first.size() - 1);
        first = last;
      } while (first < end);
    }
    if (tab == wxString::npos) break;
    if (space_width < 0) {
      space_width = static_cast<int>(measure(" "));
      ascent = descent = 0;
    }
    x = NextTabStop(x, space_width);
    start = tab + 1;
  }
  if (tabs) {
    auto extents = [&dc](const wxString& text, int64_t* above, int64_t* below) {
      wxCoord width = 0, height = 0, deep = 0;
      dc.GetTextExtent(text, &width, &height, &deep);
      *above = int64_t(height) - deep;
      *below = deep;
    };
    // A tab may stand in a font of its own.
    if (parts.first.empty() && first_ascent >= 0)
      parts.Add(0, 0, runs->first.size(), first_ascent, first_descent);
    if (!parts.first.empty()) {
      int64_t space_ascent = 0, space_descent = 0;
      extents(" ", &space_ascent, &space_descent);
      AddTabsInTheWordsFont(m_word, space_ascent, space_descent, &parts);
    }
    StandOnOneLine(extents, m_word, &parts, runs->first.size(), &runs->top, &ascent, &descent);
  }
  if (!runs->top.empty()) runs->top.resize(runs->first.size());
  if (!runs->keeps.empty()) runs->keeps.resize(runs->first.size());
  if (!runs->wrapped.empty()) runs->wrapped.resize(runs->first.size());
  if (!runs->levels_odd.empty()) runs->levels_odd.resize(runs->first.size());
  if (!runs->carried.empty()) runs->carried.resize(runs->first.size());
  if (!runs->drawn.empty()) DrawInOwnOrder(runs->first.size(), &runs->drawn);
  runs->first.shrink_to_fit();
  runs->left.shrink_to_fit();
  runs->top.shrink_to_fit();
  runs->right.shrink_to_fit();
  runs->blank.shrink_to_fit();
  runs->keeps.shrink_to_fit();
  runs->wrapped.shrink_to_fit();
  runs->levels_odd.shrink_to_fit();
  runs->carried.shrink_to_fit();
  runs->strays.shrink_to_fit();
  runs->continued.shrink_to_fit();
  runs->drawn.shrink_to_fit();
  m_runs = std::move(runs);
  m_width = VeskClampToInt(x);
  m_height = VeskClampToInt(ascent + descent);
  m_descent = VeskClampToInt(descent);
}

namespace {

// Whether a character ends a paragraph (VeskParagraphsOf).
bool IsParagraphEnd(wxUniChar c) { return c == '\n' || c == '\r' || c == wxUniChar(0x2029); }

// Whether a character inside a grapheme cluster, of another level than the
// piece's from `first` on, is one the bidirectional algorithm keeps (a
// mark) and that draws ink: the display system lays it out with its level,
// apart from the piece.  So is a mark after a joiner that starts its
// cluster after a control (the joiner keeps the level before the control,
// the mark takes the control's), and a mark after a variation selector
// of its own level.  A character that draws nothing (a variation selector)
// stays in its piece: it is a stray of its level there (StrayLevel), and
// its cluster's columns reach where it stands.
bool IsMarkOfAnotherLevel(const wxString& text, const std::vector<uint8_t>& levels,
                          size_t first, size_t k) {
  const uint32_t code = text[k].GetValue();
  if (VeskIsRemovedByTheAlgorithm(code) || VeskIsDefaultIgnorable(code)) return false;
  return levels[k] != levels[first];
}

// The line separator: the display system ends a line after it inside its
// paragraph (whose levels go on), and lays it out as a glyph of no width at
// its level, in the font of the character before it.
bool IsLineSeparator(wxUniChar c) { return c == wxUniChar(0x2028); }

// Whether a character of a word cut into lines ends a line: laid out alone
// it would be two lines, so it is a piece of its own and never measured.
bool EndsLine(wxUniChar c) { return IsParagraphEnd(c) || IsLineSeparator(c); }

// A line of a word cut into lines: where its text ends (past its line
// separator, or where the next paragraph starts) and its direction.
struct CutLine {
  size_t next;
  bool right_to_left;
};

// Each paragraph's lines, one after each line separator that something of
// the paragraph follows; and the characters that end lines (each, then the
// character past it), in order.
std::vector<CutLine> CutLines(const wxString& text, const std::vector<VeskParagraph>& paragraphs,
                              std::vector<size_t>* line_cuts) {
  std::vector<CutLine> lines;
  // A word of millions of characters is read once more, many at a time.
  const wchar_t* codes = text.wc_str();
  for (const VeskParagraph& paragraph : paragraphs) {
    for (size_t k = paragraph.start; k < paragraph.end; ++k) {
      const wchar_t* found = std::wmemchr(codes + k, wchar_t(0x2028), paragraph.end - k);
      if (!found) break;
      k = size_t(found - codes);
      line_cuts->push_back(k);
      line_cuts->push_back(k + 1);
      if (k + 1 < paragraph.end) lines.push_back({k + 1, paragraph.right_to_left});
    }
    lines.push_back({paragraph.next, paragraph.right_to_left});
    if (paragraph.end == paragraph.next) continue;
    line_cuts->push_back(paragraph.end);
    line_cuts->push_back(paragraph.next);
  }
  return lines;
}

// A shaped text cut between grapheme clusters into pieces of at most
// kRunLength characters (and, given direction levels, of one level each),
// where each piece starts, its width (given a measure) and whether it is
// the hidden rest of a long cluster; whether a cluster is longer than a
// piece, and whether a piece of kRunLength characters has no width.
struct Pieces {
  std::vector<uint32_t> cuts;  // as the runs' first characters
  std::vector<int32_t> widths;  // a piece is far narrower than 2^31 pixels
  std::vector<uint8_t> hidden;  // bytes: read several times for each of a million pieces
  int64_t total = 0;
  bool long_cluster = false;
  bool blank_run = false;
};

Pieces CutIntoPieces(const std::function<int64_t(const wxString&)>* measure,
                     const wxString& text, const std::vector<bool>& cluster_starts,
                     const std::vector<uint8_t>* levels,
                     const uint8_t* scripts = nullptr,
                     size_t run_length = VeskHtmlWordCell::kRunLength,
                     const std::vector<size_t>* line_cuts = nullptr) {
  Pieces pieces;
  if (levels) {
    // Cut for its levels, a word may be a piece for each character (a
    // mark of direction after each letter): its columns are taken at once,
    // for as many pieces as the cuts between levels and scripts and those
    // between paragraphs make, not grown by doubling.
    size_t room = text.length() / run_length + (line_cuts ? line_cuts->size() : 0) + 1;
    for (size_t k = 1; k < text.length(); ++k) {
      const bool other_script = scripts && scripts[k] != scripts[k - 1];
      room += ((*levels)[k] != (*levels)[k - 1] || other_script) && cluster_starts[k];
    }
    pieces.cuts.reserve(room);
    pieces.widths.reserve(room);
    pieces.hidden.reserve(room);
  }
  for (size_t first = 0; first < text.length();) {
    size_t last = text.length();
    if (line_cuts) {
      // No piece reaches past the end of a paragraph, nor holds more of it.
      const auto cut = std::upper_bound(line_cuts->begin(), line_cuts->end(), first);
      if (cut != line_cuts->end()) last = *cut;
    }
    size_t long_cluster_end = 0;  // where a long cluster that starts at first ends
    if (last - first > run_length) {
      // The last cluster that starts at most kRunLength characters on.
      last = first + run_length;
      while (last > first && !cluster_starts[last]) --last;
      if (last == first) {
        last = first + run_length;
        long_cluster_end = last + 1;
        while (long_cluster_end < text.length() && !cluster_starts[long_cluster_end])
          ++long_cluster_end;
      }
    }
    if (levels && long_cluster_end == 0) {
      // Up to the first cluster of another direction level, or the first
      // that starts a run of another script.  The display system lays out
      // each level apart even within a cluster: a mark of another level
      // than its cluster's first character (after an embedding's opener)
      // stands apart where its level puts it.
      for (size_t k = first + 1; k < last; ++k) {
        const bool other_script = scripts && scripts[k] != scripts[k - 1];
        const bool other_level = (*levels)[k] != (*levels)[first];
        if (((other_level || other_script) && cluster_starts[k]) ||
            (other_level && IsMarkOfAnotherLevel(text, *levels, first, k))) {
          last = k;
          break;
        }
      }
    }
    pieces.cuts.push_back(static_cast<uint32_t>(first));
    // The end of a paragraph takes no room (laid out alone, it is two lines).
    const bool measured = measure && !(line_cuts && EndsLine(text[first]));
    pieces.widths.push_back(
        measured ? VeskClampToInt((*measure)(text.substr(first, last - first))) : 0);
    pieces.hidden.push_back(false);
    pieces.total += pieces.widths.back();
    if (pieces.widths.back() == 0 && last - first == run_length) pieces.blank_run = true;
    if (long_cluster_end > last) {
      pieces.long_cluster = true;
      pieces.cuts.push_back(static_cast<uint32_t>(last));
      pieces.widths.push_back(0);
      pieces.hidden.push_back(true);
      last = long_cluster_end;
    }
    first = last;
  }
  return pieces;
}

// Whether the display system picks a font for a character: one that is
// not (a space, a control, a separator, a default-ignorable format
// character outside the Arabic block) stands in the font of the character
// before it.
bool PicksAFont(wxUniChar c) {
  const gunichar code = c.GetValue();
  return g_unichar_isgraph(code) ||
         (g_unichar_type(code) == G_UNICODE_FORMAT && code >= 0x0600 && code <= 0x06FF);
}

// The lines of a word one under the other, each as high as the highest
// ascent and deepest descent of its pieces, as the display system makes
// each line as high as its runs' fonts; each piece's ascent becomes the
// top it is drawn at (its baseline on its line's), and the word's ascent
// and descent are its first line's baseline's.  A line separator stands
// in the font of the last character before it in its paragraph that picks
// one (PicksAFont; a piece may hold letters of two fonts), measured alone;
// the rest of a long cluster, in its first part's; a line that holds
// nothing of a font, and a separator with no such character before it,
// take the word's font (measured in a space).  Only a word that holds
// characters that end lines (`line_ends`) or long clusters has pieces
// to read for them; a word on one line has no `line_of`.  Answers whether
// any piece stands below the word's top.
bool PlaceLines(const std::function<void(const wxString&, int64_t*, int64_t*)>& extents,
                const wxString& text, const Pieces& pieces, bool line_ends,
                const std::vector<size_t>& line_of, std::vector<int64_t>* piece_ascent,
                std::vector<int32_t>* piece_descent, size_t line_count, int64_t* ascent,
                int64_t* descent) {
  std::vector<int64_t>& above = *piece_ascent;
  std::vector<int32_t>& below = *piece_descent;  // a million pieces' descents: 32 bits
  const size_t count = pieces.cuts.size();
  int64_t plain_ascent = -1, plain_descent = 0;
  auto plain = [&](int64_t* a, int64_t* d) {
    if (plain_ascent < 0) extents(" ", &plain_ascent, &plain_descent);
    *a = plain_ascent;
    *d = plain_descent;
  };
  std::vector<bool> empty(line_ends ? count : 0, false);  // the ends of paragraphs
  // The last character that picks a font, read on over the text once.
  size_t read = 0, font_char = text.length();
  for (size_t piece = 0; (line_ends || pieces.long_cluster) && piece < count; ++piece) {
    const wxUniChar c = text[pieces.cuts[piece]];
    if (IsLineSeparator(c)) {
      for (; read < pieces.cuts[piece]; ++read) {
        if (IsParagraphEnd(text[read]))
          font_char = text.length();
        else if (PicksAFont(text[read]))
          font_char = read;
      }
      int64_t line_below = 0;
      if (font_char < text.length())
        extents(text.substr(font_char, 1), &above[piece], &line_below);
      else
        plain(&above[piece], &line_below);
      below[piece] = VeskClampToInt(line_below);
    } else if (IsParagraphEnd(c)) {
      empty[piece] = true;
    } else if (pieces.hidden[piece]) {
      if (piece > 0 && !IsParagraphEnd(text[pieces.cuts[piece - 1]])) {
        above[piece] = above[piece - 1];
        below[piece] = below[piece - 1];
      } else {
        int64_t plain_below = 0;
        plain(&above[piece], &plain_below);
        below[piece] = VeskClampToInt(plain_below);
      }
    }
  }
  auto holds = [&empty](size_t piece) { return empty.empty() || !empty[piece]; };
  std::vector<int64_t> line_ascent(line_count, -1), line_descent(line_count, 0);
  for (size_t piece = 0; piece < count; ++piece) {
    if (!holds(piece)) continue;
    const size_t line = line_of.empty() ? 0 : line_of[piece];
    line_ascent[line] = std::max(line_ascent[line], above[piece]);
    line_descent[line] = std::max(line_descent[line], int64_t(below[piece]));
  }
  std::vector<int64_t> line_top(line_count + 1, 0);
  for (size_t line = 0; line < line_count; ++line) {
    if (line_ascent[line] < 0) plain(&line_ascent[line], &line_descent[line]);
    line_top[line + 1] = line_top[line] + line_ascent[line] + line_descent[line];
  }
  bool lower = false;
  for (size_t piece = 0; piece < count; ++piece) {
    const size_t line = line_of.empty() ? 0 : line_of[piece];
    above[piece] = line_top[line] + line_ascent[line] - (holds(piece) ? above[piece] : 0);
    lower = lower || above[piece] != 0;
  }
  *ascent = line_ascent[0];
  *descent = line_top[line_count] - line_ascent[0];
  return lower;
}

// The display system gives a character that picks no font (PicksAFont)
// the font of the nearest one before it at its direction level that
// picks one, else that of the nearest after it, no character of another
// level between; a tab with neither (between texts of other levels than
// the paragraph's, where rule L1 puts it) stands in the word's own font,
// a part of the line as high as a space.  The word's levels are read only
// where that font reaches above or below all the line's parts.
void AddTabsInTheWordsFont(const wxString& word, int64_t space_ascent, int64_t space_descent,
                           LineParts* parts) {
  const int64_t line_ascent = *std::max_element(parts->ascent.begin(), parts->ascent.end());
  const int64_t line_descent = *std::max_element(parts->descent.begin(), parts->descent.end());
  if (space_ascent <= line_ascent && space_descent <= line_descent) return;
  const std::vector<uint8_t> levels = VeskDirectionLevels(word);
  for (size_t tab = word.find('\t'); tab != wxString::npos; tab = word.find('\t', tab + 1)) {
    bool font = false;
    for (size_t k = tab; k-- > 0 && levels[k] == levels[tab] && !font;)
      font = PicksAFont(word[k]);
    for (size_t k = tab + 1; k < word.length() && levels[k] == levels[tab] && !font; ++k)
      font = PicksAFont(word[k]);
    if (font) continue;
    parts->Add(tab, 0, 0, space_ascent, space_descent);  // no runs
    return;
  }
}

// The parts of a word's one line stand on one baseline, as the display
// system stands the runs of a line: the line is as high as the highest
// ascent and deepest descent among them, that of the word's font where
// none holds a character that picks a font (PlaceLines, the parts being
// the pieces of one line), and each part's runs are lowered by its own
// ascent's distance below the line's, under any tops they stand at within
// it.  The runs keep tops (from the word's top) only where a part is
// lower or less deep than the line, whose selected text then takes the
// text background over the line's rows (DrawRange).
bool StandOnOneLine(const std::function<void(const wxString&, int64_t*, int64_t*)>& extents,
                    const wxString& text, LineParts* parts, size_t run_count,
                    std::vector<int64_t>* tops, int64_t* ascent, int64_t* descent) {
  Pieces pieces;
  pieces.cuts.swap(parts->first);
  bool lower = PlaceLines(extents, text, pieces, false, std::vector<size_t>(), &parts->ascent,
                          &parts->descent, 1, ascent, descent);
  for (int64_t below : parts->descent) lower = lower || below != *descent;
  if (!lower) return false;
  tops->resize(run_count);
  for (size_t part = 0; part < pieces.cuts.size(); ++part) {
    for (size_t run = parts->first_run[part]; run < parts->end_run[part]; ++run)
      (*tops)[run] += parts->ascent[part];
  }
  return true;
}

// How many runs of one direction level the levels make.
size_t DirectionRuns(const std::vector<uint8_t>& levels) {
  size_t count = levels.empty() ? 0 : 1;
  for (size_t k = 1; k < levels.size(); ++k) count += levels[k] != levels[k - 1];
  return count;
}

// The direction level of the characters that end a piece [first, next)
// inside its last grapheme cluster at another level than the piece's own
// (a joiner after a control keeps the level before it, the variation
// selector or mark after it takes the control's), all at one level; -1
// for none.  The piece is cut only between clusters, and is laid out at
// its own level.
int StrayLevel(const std::vector<bool>& cluster_starts, const std::vector<uint8_t>& levels,
               size_t first, size_t next) {
  size_t last = next - 1;
  while (last > first && !cluster_starts[last]) --last;
  size_t stray = last;
  while (stray < next && levels[stray] == levels[first]) ++stray;
  if (stray == next) return -1;
  for (size_t k = stray; k < next; ++k) {
    if (levels[k] != levels[stray]) return -1;
  }
  return levels[stray];
}

// A line of pieces [begin, end) placed from `at` where its order of
// levels puts them from the line's direction (the left edge of each into
// `lefts`).  The characters that end a piece at a stray level
// (StrayLevel, -1 for none) take no room but are a part of their level
// after the piece's in that order, as in the text laid out whole, where
// they may part the pieces around them; their columns are added to
// `strays`, with their piece, and the pieces to `drawn` from the left.
void PlaceLine(const std::vector<int>& stray_levels, const std::vector<uint8_t>& piece_levels,
               const std::vector<int32_t>& widths, size_t begin, size_t end,
               bool right_to_left, int64_t at, int64_t* lefts,
               std::vector<std::pair<size_t, int64_t>>* strays, std::vector<uint32_t>* drawn) {
  // Without strays the parts are the pieces, read where they stand; the
  // order is written into `drawn` and each part there made its piece.
  std::vector<uint8_t> parts;
  std::vector<size_t> piece_at;  // each part's piece, in the text's order; past end: stray
  if (!stray_levels.empty()) {
    for (size_t piece = begin; piece < end; ++piece) {
      parts.push_back(piece_levels[piece]);
      piece_at.push_back(piece);
      if (stray_levels[piece] < 0) continue;
      parts.push_back(static_cast<uint8_t>(stray_levels[piece]));
      piece_at.push_back(end + piece);
    }
  }
  const size_t first_stray = strays->size(), first_drawn = drawn->size();
  if (piece_at.empty())
    VeskVisualOrderInto(piece_levels.data() + begin, end - begin, right_to_left ? 1 : 0,
                        drawn);
  else
    VeskVisualOrderInto(parts.data(), parts.size(), right_to_left ? 1 : 0, drawn);
  size_t placed = first_drawn;
  for (size_t k = first_drawn; k < drawn->size(); ++k) {
    const size_t part = (*drawn)[k];
    const size_t piece = piece_at.empty() ? begin + part : piece_at[part];
    if (piece < end) {
      lefts[piece] = at;
      at += widths[piece];
      (*drawn)[placed++] = static_cast<uint32_t>(piece);
    } else {
      strays->emplace_back(piece - end, at);
    }
  }
  drawn->resize(placed);
  std::sort(strays->begin() + first_stray, strays->end());
}

}  // namespace

// The text [start, end) of a shaped word, standing from x: one run when
// its pieces (cut between grapheme clusters, at most kRunLength characters
// each) measure at most kMaxShapedWidth, it holds at most kMaxShapedLength
// characters, no cluster is longer than a piece, no piece of kRunLength
// characters has no width, it holds fewer than kRunLength default-ignorable
// characters in a row and, past kWholeLength characters, at most
// kMaxDirectionRuns runs of one direction and kMaxOpeningBrackets opening
// brackets; else pieces, each of one direction level, placed as the text
// laid out whole places its levels.  What the display system is handed is
// so bounded by construction: a stretch of invisible characters (zero-width
// spaces, joiners, marks of direction, variation selectors, in clusters of
// any length) is laid out in time that grows with the square of the
// stretch's length (a quarter of a second for 10 000 in a font that lacks
// them), and a text in time that grows with the square of its direction
// runs, or of its bracket pairs that hold no letter or number; no width
// limit would cut any of them.  A cluster longer than kRunLength characters
// (a letter with thousands of marks) is drawn with its first kRunLength
// characters: the display system takes over a second to lay out and draw a
// million marks on one letter, at every paint, and marks past the first
// few dozen stand far outside the line.  Its other characters are a hidden
// run.  A long text laid out whole keeps its layout (kept_layouts.h; see
// kKeptLayoutLength), and is measured by it (its ascent and descent too).
// Answers where the text ends.
int64_t VeskHtmlWordCell::AddShapedRuns(wxDC& dc, const RunMeasurer& measure, size_t start,
                                        size_t end, int64_t x, Runs* runs, int64_t* ascent,
                                        int64_t* descent,
                                        std::vector<uint8_t>* word_scripts) const {
  auto add = [runs](size_t first, int64_t left, int64_t right, bool blank) {
    runs->first.push_back(static_cast<uint32_t>(first));
    runs->left.push_back(left);
    runs->right.push_back(right);
    runs->blank.push_back(blank);
  };
  // A word without tabs is its own text, not a copy of it.
  const bool whole_word = start == 0 && end == m_word.length();
  const wxString segment = whole_word ? wxString() : m_word.substr(start, end - start);
  const wxString& text = whole_word ? m_word : segment;
  // A text whose controls of direction would open past the deepest level
  // is never handed over as it stands (the display system reads freed
  // memory on it): it is cut, and every piece handed over inside an
  // override of its level, its own controls made zero-width spaces.
  const bool too_deep = VeskPassesTheDeepestLevel(text);
  if (text.length() <= kRunLength && !too_deep) {
    const int64_t width = text.empty() ? 0 : measure(text);
    add(start, x, x + width, false);
    return x + width;
  }
  const std::vector<bool> cluster_starts = VeskClusterStarts(text);
  // Cut, a word of paragraphs stands on a line for each, as the display
  // system lays it out: the characters that end one are pieces of their
  // own, which take no room and no part of a selection.  A segment between
  // tabs stays on one line (its lines would start at its tab stop, where
  // the display system's start at the word's left edge).
  const std::vector<VeskParagraph> paragraphs =
      whole_word ? VeskParagraphsOf(text)
                 : std::vector<VeskParagraph>{{0, text.length(), text.length(),
                                               VeskIsRightToLeft(text)}};
  std::vector<size_t> line_cuts;
  const std::vector<CutLine> lines =
      whole_word ? CutLines(text, paragraphs, &line_cuts)
                 : std::vector<CutLine>{{text.length(), paragraphs[0].right_to_left}};
  const std::vector<size_t>* cuts = line_cuts.empty() ? nullptr : &line_cuts;
  Pieces pieces = CutIntoPieces(too_deep ? nullptr : &measure, text, cluster_starts, nullptr,
                                nullptr, kRunLength, cuts);
  bool whole = !too_deep && text.length() <= kMaxShapedLength && !pieces.long_cluster &&
               !pieces.blank_run && pieces.total <= kMaxShapedWidth &&
               !VeskHasIgnorableStretch(text, kRunLength);
  // Pieces of such a text may be as long as its runs of one level and
  // script (the display system shapes those apart in the whole text too),
  // up to the length a word is laid out again at every paint.
  const bool bounded = whole;
  std::vector<uint8_t> levels;
  if (whole && text.length() > kWholeLength) {
    levels = VeskDirectionLevels(text);
    whole = DirectionRuns(levels) <= kMaxDirectionRuns &&
            VeskOpeningBrackets(text) <= kMaxOpeningBrackets;
  }
  if (whole && text.length() < kKeptLayoutLength) {
    const int64_t width =
        pieces.widths.size() == 1 ? pieces.widths[0] : measure(VeskResolvedIsolates(text));
    add(start, x, x + width, false);
    return x + width;
  }
  if (whole) {
    std::unique_ptr<VeskShapedLayout> layout(
        new VeskShapedLayout(dc, VeskResolvedIsolates(text), true));
    const int64_t width = layout->GetWidth();
    *ascent = std::max(*ascent, layout->GetHeight() - layout->GetDescent());
    *descent = std::max(*descent, layout->GetDescent());
    add(start, x, x + width, false);
    runs->keeps.resize(runs->first.size());
    runs->keeps.back() = true;
    VeskKeepLayout(this, runs->first.size() - 1, std::move(layout));
    return x + width;
  }
  if (levels.empty()) levels = VeskDirectionLevels(text);
  const bool many_levels = DirectionRuns(levels) > 1;
  if (many_levels) {
    // A common character takes the script of the run it stands in, which a
    // piece alone may not show: pieces end where the script does too.
    if (word_scripts->empty()) *word_scripts = VeskCharacterScripts(m_word);
    pieces = CutIntoPieces(nullptr, text, cluster_starts, &levels, word_scripts->data() + start,
                           bounded ? kKeptLayoutLength - 1 : kRunLength, cuts);
  }
  const size_t count = pieces.cuts.size();
  std::vector<uint8_t> piece_levels(count);
  for (size_t piece = 0; piece < count; ++piece)
    piece_levels[piece] = levels[pieces.cuts[piece]];
  auto ends_line = [&](size_t piece) { return cuts && EndsLine(text[pieces.cuts[piece]]); };
  // A piece laid out alone takes its levels from its own characters: in a
  // text of more than one level, or where its own direction is not its
  // level's (punctuation alone, in right-to-left text), it is handed over
  // inside an override of its level's direction (VeskLevelText), and
  // measured so.  (These marks of each piece are bytes: a word of a
  // million pieces reads them several million times.)
  std::vector<uint8_t> wrapped(count, false);
  // Whether a piece is handed with its script's carrier (VeskScriptCarrier:
  // the carrier of the script of its first character, or none).
  std::vector<uint8_t> carried(many_levels ? count : 0, false);
  if (many_levels) {
    for (size_t piece = 0; piece < count; ++piece) {
      const size_t first = start + pieces.cuts[piece];
      const size_t next = start + (piece + 1 < count ? pieces.cuts[piece + 1] : text.length());
      carried[piece] = VeskScriptCarrier(m_word, first, next, (*word_scripts)[first]) != 0;
    }
  }
  auto carrier_of = [&](size_t piece) -> uint32_t {
    return many_levels && carried[piece]
               ? VeskCarrierOf((*word_scripts)[start + pieces.cuts[piece]])
               : 0;
  };
  auto handed = [&](size_t piece, wxString* part) {
    const size_t first = pieces.cuts[piece];
    const size_t next = piece + 1 < count ? pieces.cuts[piece + 1] : text.length();
    if (wrapped[piece])
      VeskLevelTextInto(m_word, start + first, start + next, piece_levels[piece] & 1,
                        carrier_of(piece), part);
    else
      part->assign(text, first, next - first);
  };
  // Pieces without width are drawn only when they leave ink; a word of
  // invisible characters has few different pieces, and a word of a
  // million pieces few different texts: each text is laid out once for its
  // width (the measure's own memory, and `measured` for a text handed with
  // a carrier) and once for its ink.  Each piece's text is made once.
  struct Extent {
    uint32_t carrier;
    int64_t width, ascent, descent;
  };
  std::unordered_map<wxString, Extent, PieceTextHash, PieceTextEqual> measured;
  std::unordered_map<wxString, bool, PieceTextHash, PieceTextEqual> blank;
  std::vector<uint8_t> draws_nothing(count, false);
  // Each piece's own ascent and descent, read from the measure, which
  // raises *ascent and *descent to those of what it measures: a word's
  // pieces stand on its lines' baselines, where the display system stands
  // runs of fonts of other heights (fallback fonts).  A segment between
  // tabs stands so on its own line, which stands on the word's beside the
  // other segments (StandOnOneLine).  On one line, the columns are taken
  // only once a piece of another height than the first comes (a word in
  // one font has none to place).
  std::vector<int64_t> piece_ascent(cuts ? count : 0);
  std::vector<int32_t> piece_descent(cuts ? count : 0);
  int64_t first_above = -1, first_below = 0;
  auto note_extents = [&](size_t piece, int64_t above, int64_t below) {
    if (piece_ascent.empty()) {
      if (first_above < 0) {
        first_above = above;
        first_below = below;
      }
      if (above == first_above && below == first_below) return;
      piece_ascent.assign(count, first_above);
      piece_descent.assign(count, VeskClampToInt(first_below));
    }
    piece_ascent[piece] = above;
    piece_descent[piece] = VeskClampToInt(below);
  };
  auto extents_of = [&](const wxString& part, int64_t* above, int64_t* below) {
    const int64_t word_ascent = *ascent, word_descent = *descent;
    *ascent = *descent = 0;
    const int64_t width = measure(part);
    *above = *ascent;
    *below = *descent;
    *ascent = std::max(word_ascent, *above);
    *descent = std::max(word_descent, *below);
    return width;
  };
  auto measure_piece = [&](size_t piece, const wxString& part, int64_t* above,
                           int64_t* below) {
    const int64_t width = extents_of(part, above, below);
    note_extents(piece, *above, *below);
    return width;
  };
  // A word of a million pieces of a character or two holds few different
  // pieces among the characters around them: each piece handed over with
  // an override is settled once for what its handed text is made from
  // (VeskLevelTextReads), its direction and its carrier, and the pieces
  // like it take its width, extents and ink without their text being made
  // or looked up again.  A word of ever new pieces keeps at most
  // kSettledPieces of them.
  struct Settled {
    int32_t width;
    int64_t ascent, descent;
    bool blank;
  };
  const size_t kSettledPieces = 4096;
  std::unordered_map<std::wstring_view, Settled> settled;  // of keys kept in `settled_reads`
  std::deque<std::wstring> settled_reads;
  // A piece is keyed by those characters, then its direction, carrier and
  // place among them (a short piece: a long one is settled by its own),
  // gathered in `reads`.
  wchar_t reads[64];
  const wchar_t* word_codes = m_word.wc_str();
  auto reads_of = [&](size_t piece, std::wstring_view* key) {
    const size_t first = start + pieces.cuts[piece];
    const size_t next = start + (piece + 1 < count ? pieces.cuts[piece + 1] : text.length());
    size_t from_read = 0, to_read = 0;
    if (next - first > 32) return false;
    VeskLevelTextReads(m_word, first, next, &from_read, &to_read);
    const size_t length = to_read - from_read;
    if (length > 60) return false;
    std::wmemcpy(reads, word_codes + from_read, length);
    reads[length] = static_cast<wchar_t>(piece_levels[piece] & 1);
    reads[length + 1] = static_cast<wchar_t>(carrier_of(piece));
    reads[length + 2] = static_cast<wchar_t>(first - from_read);
    reads[length + 3] = static_cast<wchar_t>(next - from_read);
    *key = std::wstring_view(reads, length + 4);
    return true;
  };
  bool any_wrapped = false, any_carried = false;
  wxString part;  // each piece's text in turn, in the memory of one
  for (size_t piece = 0; piece < count; ++piece) {
    if (ends_line(piece)) {
      pieces.widths[piece] = 0;
      draws_nothing[piece] = true;
    } else if (!pieces.hidden[piece]) {
      std::wstring_view key;
      const bool keyed = (too_deep || many_levels) && settled.size() < kSettledPieces &&
                         reads_of(piece, &key);
      if (keyed) {
        auto found = settled.find(key);
        if (found != settled.end()) {
          const Settled& known = found->second;
          wrapped[piece] = true;
          pieces.widths[piece] = known.width;
          *ascent = std::max(*ascent, known.ascent);
          *descent = std::max(*descent, known.descent);
          note_extents(piece, known.ascent, known.descent);
          draws_nothing[piece] = known.blank;
          any_wrapped = true;
          any_carried = any_carried || carrier_of(piece);
          continue;
        }
      }
      int64_t own_ascent = -1, own_descent = 0;  // the piece's own extents, once read
      const bool odd = piece_levels[piece] & 1;
      wrapped[piece] = too_deep || many_levels;
      handed(piece, &part);
      if (!wrapped[piece] && odd != VeskIsRightToLeft(part)) {
        wrapped[piece] = true;
        handed(piece, &part);
      }
      const uint32_t carrier = carrier_of(piece);
      if (VeskCarrierShapedAsNothing(carrier)) {
        // A text is kept with the carrier it was measured with; the same
        // text with another carrier (a piece that holds both letters) is
        // measured anew.
        auto found = measured.find(part);
        Extent extent;
        if (found != measured.end() && found->second.carrier == carrier) {
          extent = found->second;
        } else {
          int64_t height = 0, below = 0;
          VeskMeasureCarried(dc, part, carrier, &extent.width, &height, &below);
          extent = Extent{carrier, extent.width, height - below, below};
          if (found == measured.end()) measured.emplace(part, extent);
        }
        pieces.widths[piece] = VeskClampToInt(extent.width);
        *ascent = std::max(*ascent, extent.ascent);
        *descent = std::max(*descent, extent.descent);
        own_ascent = extent.ascent;
        own_descent = extent.descent;
        note_extents(piece, extent.ascent, extent.descent);
      } else {
        pieces.widths[piece] =
            VeskClampToInt(measure_piece(piece, part, &own_ascent, &own_descent));
      }
      if (pieces.widths[piece] == 0) {
        auto found = blank.find(part);
        if (found == blank.end())
          found = blank.emplace(part, VeskDrawsNothing(dc, part, carrier)).first;
        draws_nothing[piece] = found->second;
      }
      any_wrapped = any_wrapped || wrapped[piece];
      any_carried = any_carried || (wrapped[piece] && carrier);
      if (keyed && own_ascent >= 0) {
        settled_reads.emplace_back(key);
        settled.emplace(settled_reads.back(),
                        Settled{pieces.widths[piece], own_ascent, own_descent,
                                bool(draws_nothing[piece])});
      }
    }
  }
  // Each line's pieces where its order of levels puts them from its
  // paragraph's direction; a right-to-left line stands at the right of the
  // widest, as the display system aligns lines laid out without a width.
  std::vector<size_t> line_end(lines.size()), line_of(cuts ? count : 0);
  std::vector<int64_t> line_width(lines.size(), 0);
  int64_t widest = 0;
  for (size_t line = 0, piece = 0; line < lines.size(); ++line) {
    for (; piece < count && pieces.cuts[piece] < lines[line].next; ++piece) {
      if (cuts) line_of[piece] = line;
      line_width[line] += pieces.widths[piece];
    }
    line_end[line] = piece;
    widest = std::max(widest, line_width[line]);
  }
  // Characters that end a piece inside a cluster at another level stand
  // elsewhere in the text laid out whole, and their cluster's columns
  // reach there.
  std::vector<int> stray_levels;
  for (size_t piece = 0; piece < count; ++piece) {
    const bool long_cluster = pieces.hidden[piece] ||
                              (piece + 1 < count && pieces.hidden[piece + 1]);
    if (long_cluster || ends_line(piece)) continue;
    const size_t next = piece + 1 < count ? pieces.cuts[piece + 1] : text.length();
    const int stray = StrayLevel(cluster_starts, levels, pieces.cuts[piece], next);
    if (stray < 0) continue;
    stray_levels.resize(count, -1);
    stray_levels[piece] = stray;
  }
  std::vector<std::pair<size_t, int64_t>> strays;
  std::vector<uint32_t> drawn;  // the pieces from the left, line by line
  drawn.reserve(count);
  // The runs' columns grow by the pieces at once (a word of a million
  // pieces), and by doubling over the texts between many tabs; the
  // pieces' left edges go straight into theirs, and the other columns are
  // taken once the order is given back.
  const size_t first_run = runs->first.size();
  const size_t room = runs->first.capacity() < first_run + count
                          ? std::max(first_run + count, 2 * runs->first.capacity())
                          : 0;
  auto grow = [&](auto* column) {
    if (room) column->reserve(room);
    column->resize(first_run + count);
  };
  grow(&runs->left);
  int64_t* lefts = runs->left.data() + first_run;
  for (size_t line = 0, begin = 0; line < lines.size(); begin = line_end[line++]) {
    const bool right_to_left = lines[line].right_to_left;
    PlaceLine(stray_levels, piece_levels, pieces.widths, begin, line_end[line], right_to_left,
              x + (right_to_left ? widest - line_width[line] : 0), lefts, &strays, &drawn);
  }
  // A word whose pieces all stand at its top (its runs of one font's
  // height, on one line) keeps no tops; one cut into lines always does.
  bool tops = false;
  if (!piece_ascent.empty()) {
    tops = PlaceLines(extents_of, text, pieces, cuts != nullptr, line_of, &piece_ascent,
                      &piece_descent, lines.size(), ascent, descent);
    tops = tops || cuts != nullptr;
  }
  // The display system draws a line's runs from the left, each over those
  // before it: where glyphs of two runs share a pixel, the later one's ink
  // is blended over the earlier one's, which in colours other than black on
  // white rounds otherwise in the other order.  A word of a million pieces
  // gives back what it reads no further before its runs' columns are
  // taken, and the first text of a word hands over its pieces' order and
  // first characters as they are.
  bool own_order = runs->drawn.empty();
  for (size_t k = 0; k < count && own_order; ++k) own_order = drawn[k] == k;
  if (!own_order && first_run == 0) {
    runs->drawn.swap(drawn);
  } else if (!own_order) {
    DrawInOwnOrder(first_run, &runs->drawn);
    for (uint32_t piece : drawn)
      runs->drawn.push_back(static_cast<uint32_t>(first_run + piece));
  }
  std::vector<uint32_t>().swap(drawn);
  std::vector<int32_t>().swap(piece_descent);
  const bool own_cuts = first_run == 0 && start == 0;
  if (!own_cuts) grow(&runs->first);
  grow(&runs->right);
  grow(&runs->blank);
  if (any_wrapped) {
    runs->wrapped.resize(first_run + count);
    runs->levels_odd.resize(first_run + count);
  }
  if (any_carried) runs->carried.resize(first_run + count);
  // The first text's tops are its pieces' as PlaceLines leaves them.
  const bool own_tops = tops && first_run == 0;
  if (own_tops)
    runs->top.swap(piece_ascent);
  else if (tops)
    runs->top.resize(first_run + count);
  for (size_t piece = 0; piece < count; ++piece) {
    const size_t run = first_run + piece;
    if (!own_cuts) runs->first[run] = static_cast<uint32_t>(start + pieces.cuts[piece]);
    runs->right[run] = pieces.hidden[piece] ? kHiddenRun : lefts[piece] + pieces.widths[piece];
    runs->blank[run] = draws_nothing[piece];
    if (tops && !own_tops) runs->top[run] = piece_ascent[piece];
    if (wrapped[piece]) {
      runs->wrapped[run] = true;
      runs->levels_odd[run] = piece_levels[piece] & 1;
    }
    if (wrapped[piece] && carrier_of(piece))
      runs->carried[run] = (*word_scripts)[start + pieces.cuts[piece]];
  }
  for (const auto& stray : strays)
    runs->strays.emplace_back(static_cast<uint32_t>(first_run + stray.first), stray.second);
  for (size_t piece = 1; piece < count; ++piece) {
    if (!cluster_starts[pieces.cuts[piece]] && !pieces.hidden[piece])
      runs->continued.push_back(static_cast<uint32_t>(first_run + piece));
  }
  if (own_cuts) runs->first.swap(pieces.cuts);
  return x + widest;
}

VeskHtmlWordCell::VeskHtmlWordCell(const wxString& word, int width, int height, int descent)
    : m_allowBreakBefore(true), m_word(word) {
  m_width = width;
  m_height = height;
  m_descent = descent;
  m_splittable = false;
}

VeskHtmlWordCell::~VeskHtmlWordCell() {
  if (!m_runs) return;
  for (size_t run = 0; run < m_runs->keeps.size(); ++run) {
    if (m_runs->keeps[run]) VeskForgetLayout(this, run);
  }
}

void VeskHtmlWordCell::SetPreviousWord(const VeskHtmlWordCell* previous) {
  if (!previous || previous->GetParent() != GetParent() || previous->m_word.empty()) return;
  if (wxIsspace(previous->m_word.Last())) return;
  if (m_word.empty() || !wxIsspace(m_word[0])) m_allowBreakBefore = false;
}

wxCursor VeskHtmlWordCell::GetCursorFor(VeskHtmlWindowInterface* window) const {
  return window->GetStockCursor(GetLink() ? kCursorLink : kCursorText);
}

bool VeskHtmlWordCell::CanBreakBefore() const { return m_allowBreakBefore; }

int VeskHtmlWordCell::GetWhiteSpaceMode() const {
  return m_parent ? m_parent->GetWhiteSpaceMode() : 0;
}

wxString VeskHtmlWordCell::GetText() const { return m_word; }

bool VeskHtmlWordCell::IsSpace() const { return m_word == " "; }

wxString VeskHtmlWordCell::GetSelectedText(const VeskHtmlSelection* selection) const {
  if (selection) {
    wxPoint range(-1, -1);
    if (this == selection->GetFromCell())
      range = selection->GetFromCharRange();
    else if (this == selection->GetToCell())
      range = selection->GetToCharRange();
    if (range != wxPoint(-1, -1)) {
      if (range.y <= range.x) return wxString();
      return m_word.Mid(range.x, range.y - range.x);
    }
  }
  return m_word;
}

// ---------------------------------------------------------------------------
// Runs and character edges

// Where a run's text ends: at the tab that closes it, or where the next
// run starts.
size_t VeskHtmlWordCell::RunEnd(size_t run) const {
  if (run + 1 >= RunCount()) return m_word.length();
  const size_t next = RunFirst(run + 1);
  return m_word[next - 1] == '\t' ? next - 1 : next;
}

// Where the next run starts: past the run's text and its tab, if any.
int64_t VeskHtmlWordCell::RunRight(size_t run) const {
  return run + 1 < RunCount() ? RunLeft(run + 1) : int64_t(m_width);
}

// The run that holds a character; the word's length is in the last run.
size_t VeskHtmlWordCell::RunOf(size_t character) const {
  if (!m_runs) return 0;
  const std::vector<uint32_t>& first = m_runs->first;
  const size_t after = std::upper_bound(first.begin(), first.end(), character) - first.begin();
  return after > 0 ? after - 1 : 0;
}

// The last run that starts at or before x, the first for an x before the
// word.
size_t VeskHtmlWordCell::RunAt(int64_t x) const {
  if (!m_runs) return 0;
  const std::vector<int64_t>& left = m_runs->left;
  const size_t after = std::upper_bound(left.begin(), left.end(), x) - left.begin();
  return after > 0 ? after - 1 : 0;
}

// A character's left edge in pixels from the word's left edge, where
// drawing puts it: its run's start plus the run's text before it.  The
// edge of a tab is where its run's text ends; the edge of the word's
// length is the word's width.
int64_t VeskHtmlWordCell::CharEdge(const Measurer& measure, size_t character) const {
  const size_t run = RunOf(character);
  const size_t first = RunFirst(run);
  if (character <= first) return RunLeft(run);
  if (character >= m_word.length()) return m_width;
  const int64_t edge =
      RunLeft(run) + std::max(0, measure(m_word.substr(first, character - first)));
  return std::min(edge, RunRight(run));
}

// The characters from `at` on whose middle x reaches (the middle being the
// left edge plus half the width, rounded up and at least 1).  The answer
// lies in the run under x: the characters of the runs before it end before
// x, those after it start after x.
size_t VeskHtmlWordCell::CharsReached(const Measurer& measure, size_t at, int64_t x) const {
  const size_t run = RunAt(x);
  size_t low = std::max(at, RunFirst(run));
  size_t high = std::max(low, run + 1 < RunCount() ? RunFirst(run + 1) : m_word.length());
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const int64_t left = CharEdge(measure, middle);
    const int64_t width = CharEdge(measure, middle + 1) - left;
    if (left + std::max<int64_t>(1, width - width / 2) <= x)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

bool VeskHtmlWordCell::IsShaped() const {
  return m_runs ? !m_runs->right.empty() : !VeskIsSimpleText(m_word, 0, m_word.length());
}

// A run's text without the tab that ends it; a word of one run is its own.
wxString VeskHtmlWordCell::RunText(size_t run) const {
  if (RunCount() == 1) return m_word;
  return m_word.substr(RunFirst(run), RunEnd(run) - RunFirst(run));
}

// What the display system is handed of a run: its text, inside an
// override of its level's direction where it needs one (*added telling
// which characters handed over are not the run's own).
wxString VeskHtmlWordCell::DrawnText(size_t run, std::vector<bool>* added) const {
  if (added) added->clear();
  if (!RunWrapped(run)) return VeskResolvedIsolates(RunText(run));
  return VeskLevelText(m_word, RunFirst(run), RunEnd(run), m_runs->levels_odd[run],
                       RunCarrier(run), added);
}

// The carrier a run is handed over with (VeskScriptCarrier); 0 for none.
uint32_t VeskHtmlWordCell::RunCarrier(size_t run) const {
  if (!m_runs || run >= m_runs->carried.size()) return 0;
  return VeskCarrierOf(m_runs->carried[run]);
}

// The columns a selection from `from` to `to` covers, from the word's left
// edge: x1 < x <= x2.
void VeskHtmlWordCell::SelectionSpan(const wxPoint& from, const wxPoint& to, int64_t* x1,
                                     int64_t* x2) const {
  const VeskPagePoint corner = GetPagePos();
  const bool has_from = from != wxDefaultPosition;
  const bool has_to = to != wxDefaultPosition;
  VeskPagePoint start = {-1, -1};
  VeskPagePoint end = {m_width, -1};
  if (has_from) start = {from.x - corner.x, from.y - corner.y};
  if (has_to) end = {to.x - corner.x, to.y - corner.y};
  if (has_from && has_to && start.x > end.x) std::swap(start, end);
  *x1 = start.y < 0 ? 0 : start.x;
  *x2 = end.y >= m_height ? m_width : end.x;
}

void VeskHtmlWordCell::SelectionCharRange(wxDC& dc, const wxPoint& from, const wxPoint& to,
                                          int* i, int* j) const {
  if (IsShaped()) {
    int64_t x1 = 0, x2 = 0;
    SelectionSpan(from, to, &x1, &x2);
    ShapedCharRange(dc, x1, x2, i, j);
    return;
  }
  SelectionCharRange([&dc](const wxString& text) { return dc.GetTextExtent(text).x; }, from,
                     to, i, j);
}

void VeskHtmlWordCell::SelectionCharRange(const Measurer& measure, const wxPoint& from,
                                          const wxPoint& to, int* i, int* j) const {
  int64_t x1 = 0, x2 = 0;
  SelectionSpan(from, to, &x1, &x2);
  const size_t first = CharsReached(measure, 0, x1);
  *i = static_cast<int>(first);
  *j = static_cast<int>(CharsReached(measure, first, x2));
}

// Whether a run of a word cut into lines is the end of a paragraph, which
// takes no part of a selection, as the display system's lines hold none:
// a run of nothing else (a text between tabs that starts with one is on
// the word's one line, and keeps tops where it is of another height).
bool VeskHtmlWordCell::EndsParagraph(size_t run) const {
  if (!m_runs || m_runs->top.empty() || RunFirst(run) >= RunEnd(run)) return false;
  for (size_t k = RunFirst(run); k < RunEnd(run); ++k) {
    if (!IsParagraphEnd(m_word[k])) return false;
  }
  return true;
}

// The columns of the tab that ends a run's text, if one does: from the
// rightmost edge of the runs of the text before it to the leftmost edge
// of those of the text after it (whose first run stands at its right end
// when it is written from the right).
bool VeskHtmlWordCell::TabColumns(size_t run, int64_t* left, int64_t* right) const {
  const size_t end = RunEnd(run);
  if (end >= m_word.length() || m_word[end] != '\t') return false;
  int64_t edge = INT64_MIN;
  for (size_t k = run + 1; k-- > 0;) {
    edge = std::max(edge, std::max(RunLeft(k), ShapedRunRight(k)));
    if (k == 0 || m_word[RunFirst(k) - 1] == '\t') break;
  }
  *left = edge;
  *right = RunLeft(run + 1);
  for (size_t k = run + 2; k < RunCount() && m_word[RunFirst(k) - 1] != '\t'; ++k)
    *right = std::min(*right, RunLeft(k));
  return true;
}

// The layout kept for a run laid out whole, made anew when it was let go or
// made in another font or at another scale than the device context's;
// null for a run that keeps none.  It stays valid until the next one is
// asked for.
VeskShapedLayout* VeskHtmlWordCell::KeptLayout(wxDC& dc, size_t run) const {
  if (!m_runs || run >= m_runs->keeps.size() || !m_runs->keeps[run]) return nullptr;
  return VeskKeptLayout(this, run, dc, DrawnText(run));
}

// The clusters of a run laid out whole: those its kept layout gives, else
// those of a layout made now (into `laid_out`).
const std::vector<VeskTextCluster>& VeskHtmlWordCell::RunClusters(
    wxDC& dc, size_t run, std::vector<VeskTextCluster>* laid_out) const {
  VeskShapedLayout* kept = KeptLayout(dc, run);
  if (kept) return kept->GetClusters();
  std::vector<bool> added;
  const wxString drawn = DrawnText(run, &added);
  *laid_out = VeskLayOutClusters(dc, drawn, RunCarrier(run));
  if (!added.empty()) {
    // The characters handed over beside the run's own are clusters of
    // their own, but a carrier letter, which takes the marks after it into
    // its cluster: a cluster starts at its first character of the run's
    // own, the run's clusters counted from the run's first character.
    std::vector<uint32_t> own_at(added.size() + 1, 0);
    for (size_t k = 0; k < added.size(); ++k) own_at[k + 1] = own_at[k] + !added[k];
    std::vector<VeskTextCluster> own;
    own.reserve(laid_out->size());
    for (size_t k = 0; k < laid_out->size(); ++k) {
      VeskTextCluster cluster = (*laid_out)[k];
      const size_t end = k + 1 < laid_out->size() ? (*laid_out)[k + 1].first : added.size();
      size_t first = cluster.first;
      while (first < end && first < added.size() && added[first]) ++first;
      if (first >= end || first >= added.size()) continue;
      cluster.first = own_at[first];
      own.push_back(cluster);
    }
    laid_out->swap(own);
  }
  ReachTheParagraphEnd(run, laid_out);
  ReachTheStrays(run, laid_out);
  return *laid_out;
}

// Characters the bidirectional algorithm removes (joiners, soft hyphens)
// that end the word take the paragraph's level in the text laid out whole
// (rule L1), and stand at its far end however far the first character of
// their cluster stands from it: that cluster's columns reach the far end
// of the word (its right edge, its left one when it is written from the
// right).  The run that holds the last other character of the word holds
// such a cluster; in a word of tabs that far end is elsewhere, and the run
// is left as it is.
bool VeskHtmlWordCell::ReachesTheParagraphEnd(size_t run) const {
  const size_t first = RunFirst(run), end = RunEnd(run), length = m_word.length();
  if (!RunWrapped(run) || first >= end) return false;
  if (end < length && !VeskIsRemovedByTheAlgorithm(m_word[end].GetValue())) return false;
  if (!VeskIsRemovedByTheAlgorithm(m_word[end - 1].GetValue())) return false;
  size_t own = end - 1;
  while (own > first && VeskIsRemovedByTheAlgorithm(m_word[own].GetValue())) --own;
  if (VeskIsRemovedByTheAlgorithm(m_word[own].GetValue())) return false;
  for (size_t k = end; k < length; ++k) {
    if (!VeskIsRemovedByTheAlgorithm(m_word[k].GetValue())) return false;
  }
  return m_word.find('\t') == wxString::npos;
}

void VeskHtmlWordCell::ReachTheParagraphEnd(size_t run,
                                            std::vector<VeskTextCluster>* clusters) const {
  if (clusters->empty() || !ReachesTheParagraphEnd(run)) return;
  const size_t first = RunFirst(run), end = RunEnd(run);
  const int64_t edge = VeskIsRightToLeft(m_word) ? -RunLeft(run) : m_width - RunLeft(run);
  // The clusters from the last that holds a character the algorithm keeps.
  for (size_t k = clusters->size(); k-- > 0;) {
    VeskTextCluster& cluster = (*clusters)[k];
    const size_t from = first + cluster.first;
    const size_t to = k + 1 < clusters->size() ? first + (*clusters)[k + 1].first : end;
    bool kept = false;
    for (size_t i = from; i < to && !kept; ++i)
      kept = !VeskIsRemovedByTheAlgorithm(m_word[i].GetValue());
    if (!kept) {
      cluster.left = cluster.right = static_cast<int32_t>(edge);
      continue;
    }
    cluster.left = static_cast<int32_t>(std::min<int64_t>(cluster.left, edge));
    cluster.right = static_cast<int32_t>(std::max<int64_t>(cluster.right, edge));
    return;
  }
}

// The column where the text laid out whole puts the characters that end
// a run inside its last cluster at another direction level than the
// run's (none: false).
bool VeskHtmlWordCell::StrayColumn(size_t run, int64_t* column) const {
  if (!m_runs || m_runs->strays.empty()) return false;
  const std::vector<std::pair<uint32_t, int64_t>>& strays = m_runs->strays;
  const auto found = std::lower_bound(strays.begin(), strays.end(),
                                      std::make_pair(static_cast<uint32_t>(run), INT64_MIN));
  if (found == strays.end() || found->first != run) return false;
  *column = found->second;
  return true;
}

// Whether a run's clusters may reach past its own columns.
bool VeskHtmlWordCell::ClustersReachOut(size_t run) const {
  int64_t column = 0;
  return ReachesTheParagraphEnd(run) || StrayColumn(run, &column);
}

// The run's last cluster takes in the column of its characters at a stray
// level, as the display system's box of a cluster is the union of its
// characters' boxes.
void VeskHtmlWordCell::ReachTheStrays(size_t run, std::vector<VeskTextCluster>* clusters) const {
  int64_t column = 0;
  if (clusters->empty() || !StrayColumn(run, &column)) return;
  const int64_t edge = column - RunLeft(run);
  VeskTextCluster& last = clusters->back();
  last.left = static_cast<int32_t>(std::min<int64_t>(last.left, edge));
  last.right = static_cast<int32_t>(std::max<int64_t>(last.right, edge));
}

// Whether a run starts inside the last cluster of the run before it.
bool VeskHtmlWordCell::ContinuesACluster(size_t run) const {
  if (!m_runs || m_runs->continued.empty()) return false;
  return std::binary_search(m_runs->continued.begin(), m_runs->continued.end(),
                            static_cast<uint32_t>(run));
}

const VeskHtmlWordCell::WordCluster VeskHtmlWordCell::kNoParts = {INT64_MAX, INT64_MIN,
                                                                  SIZE_MAX, 0};

// Cluster k of a run's clusters (RunClusters) as the word laid out whole
// has it, into *whole; false for a part of a cluster whose parts stand in
// runs of their own (ContinuesACluster) other than its last.  Such a
// cluster is gathered into *parts over a walk of the runs in their logical
// order, and given by its last part as the union of its parts' columns
// and characters, as the display system's box of a cluster is the union
// of its characters' boxes.  The parts start anew (kNoParts) when a
// cluster is given and at a run that does not continue one: a walk that
// passes over runs (those of characters outside a selection) leaves out
// the parts it did not meet.
bool VeskHtmlWordCell::WholeCluster(size_t run, const std::vector<VeskTextCluster>& clusters,
                                    size_t k, WordCluster* parts, WordCluster* whole) const {
  const int64_t left = RunLeft(run);
  const size_t first = RunFirst(run);
  whole->left = left + clusters[k].left;
  whole->right = left + clusters[k].right;
  whole->from = first + clusters[k].first;
  whole->to = k + 1 < clusters.size() ? first + clusters[k + 1].first : RunEnd(run);
  const bool continues = k == 0 && ContinuesACluster(run);
  const bool goes_on = k + 1 == clusters.size() && ContinuesACluster(run + 1);
  if (k == 0 && !continues) *parts = kNoParts;
  if (!continues && !goes_on) return true;
  parts->left = std::min(parts->left, whole->left);
  parts->right = std::max(parts->right, whole->right);
  parts->from = std::min(parts->from, whole->from);
  parts->to = std::max(parts->to, whole->to);
  if (goes_on) return false;
  *whole = *parts;
  *parts = kNoParts;
  return true;
}

// The clusters whose middle lies in (x1, x2], with the tabs whose middle
// does: a run whose clusters' middles all lie inside counts whole, a run
// that the span cuts gives its clusters' columns as laid out whole, a run
// outside (and a hidden run) is passed over.  The middle is the left edge plus half the width,
// rounded up and at least 1, as in simple text.  A cluster whose parts
// stand in runs of their own (ContinuesACluster) is taken whole by the
// middle of the union of its parts' columns (WholeCluster).
void VeskHtmlWordCell::ShapedCharRange(wxDC& dc, int64_t x1, int64_t x2, int* i,
                                       int* j) const {
  size_t low = m_word.length(), high = 0;
  auto take = [&](int64_t left, int64_t width, size_t from, size_t to) {
    const int64_t middle = left + std::max<int64_t>(1, width - width / 2);
    if (middle <= x1 || middle > x2) return;
    low = std::min(low, from);
    high = std::max(high, to);
  };
  WordCluster parts = kNoParts;
  for (size_t run = 0; run < RunCount(); ++run) {
    const int64_t left = RunLeft(run), right = ShapedRunRight(run);
    const size_t first = RunFirst(run), end = RunEnd(run);
    int64_t tab_left = 0, tab_right = 0;
    if (TabColumns(run, &tab_left, &tab_right))
      take(tab_left, tab_right - tab_left, end, end + 1);
    const bool parted = ContinuesACluster(run) || ContinuesACluster(run + 1);
    // The middles of a run's clusters lie in [left + 1, right + 1] (a
    // cluster of no width at its right edge has its middle a pixel past).
    if (first >= end || EndsParagraph(run) ||
        ((right + 1 <= x1 || left + 1 > x2) && !ClustersReachOut(run) && !parted))
      continue;
    if (left >= x1 && right < x2 && !ClustersReachOut(run) && !parted) {
      low = std::min(low, first);
      high = std::max(high, end);
      continue;
    }
    std::vector<VeskTextCluster> laid_out;
    const std::vector<VeskTextCluster>& clusters = RunClusters(dc, run, &laid_out);
    for (size_t k = 0; k < clusters.size(); ++k) {
      WordCluster whole;
      if (WholeCluster(run, clusters, k, &parts, &whole))
        take(whole.left, whole.right - whole.left, whole.from, whole.to);
    }
  }
  // The hidden rest of a long cluster goes with its first characters.
  for (size_t run = 0; run < RunCount(); ++run) {
    if (ShapedRunRight(run) == kHiddenRun && RunFirst(run) == high) high = RunEnd(run);
  }
  if (low >= high) low = high = 0;
  *i = static_cast<int>(low);
  *j = static_cast<int>(high);
}

wxPoint VeskHtmlWordCell::MakeSelectionCharRange(wxDC& dc,
                                                 VeskHtmlSelection* selection) const {
  const bool is_first = this == selection->GetFromCell();
  const bool is_last = this == selection->GetToCell();
  wxPoint range = is_first ? selection->GetFromCharRange() : selection->GetToCharRange();
  if (range != wxPoint(-1, -1)) return range;
  int i = 0, j = 0;
  SelectionCharRange(dc, is_first ? selection->GetFromPos() : wxDefaultPosition,
                     is_last ? selection->GetToPos() : wxDefaultPosition, &i, &j);
  if (IsShaped())
    range = wxPoint(i, j);
  else
    range = wxPoint(is_first ? i : 0, is_last ? j : static_cast<int>(m_word.length()));
  if (is_first) selection->SetFromCharRange(range);
  if (is_last) selection->SetToCharRange(range);
  return range;
}

// ---------------------------------------------------------------------------
// Drawing

namespace {

// Text drawn straight through the device context's graphics context, where
// it has one: the device context would measure every text once more for
// its bounding box, which the widget never reads, and drawing text is most
// of a paint.  The graphics context holds the context's font and text
// colour; a solid background mode paints the text background as well.
void DrawTextFast(wxDC& dc, const wxString& text, int x, int y) {
  wxGraphicsContext* context = dc.GetGraphicsContext();
  if (!context || text.empty()) {
    dc.DrawText(text, x, y);
    return;
  }
  if (dc.GetBackgroundMode() == wxBRUSHSTYLE_SOLID)
    context->DrawText(text, x, y, context->CreateBrush(wxBrush(dc.GetTextBackground())));
  else
    context->DrawText(text, x, y);
}

// A part of the target in the text background (selected text).
void FillTextBackground(wxDC& dc, const wxRect& part) {
  dc.SetBrush(wxBrush(dc.GetTextBackground()));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(part);
}

// The columns, from a word's left edge at `left`, where a run of the word
// may show: a glyph may reach past its run by a little, so the target's
// area widened by the word's height on each side.
struct ShownColumns {
  int64_t left, right;
};

ShownColumns ColumnsShown(wxDC& dc, int left, int height) {
  const wxRect area = VeskDrawableArea(dc);
  return {int64_t(area.GetLeft()) - height - left,
          int64_t(area.GetLeft()) + area.GetWidth() + height - left};
}

}  // namespace

void VeskHtmlWordCell::Draw(wxDC& dc, int x, int y, int, int, VeskHtmlPaintInfo& info) {
  if (!m_visible) return;
  const int left = VeskClampToInt(int64_t(x) + m_x);
  const int top = VeskClampToInt(int64_t(y) + m_y);
  // Text the target does not show is not handed to the toolkit: far out on
  // a huge page its coordinates would pass the toolkit's integers.
  const bool shows = !VeskVisiblePart(dc, left, top, m_width, m_height).IsEmpty();
  bool runs_on = false;
  if (info.selectionState == kSelBoundary && info.selection) {
    DrawSelectionBoundary(dc, left, top, info, shows, &runs_on);
  } else {
    if (info.selectionState == kSelInside) {
      if (dc.GetBackgroundMode() != wxBRUSHSTYLE_SOLID) ApplySelectionColours(dc, info, true);
      runs_on = true;
    } else if (info.selectionState == kSelNone &&
               dc.GetBackgroundMode() == wxBRUSHSTYLE_SOLID) {
      ApplySelectionColours(dc, info, false);
    }
    // A space on a transparent background leaves no mark: a page has as
    // many spaces as words, and drawing text is most of a paint.
    if (shows && (!IsSpace() || dc.GetBackgroundMode() == wxBRUSHSTYLE_SOLID)) {
      if (m_runs && !m_runs->right.empty())
        DrawShapedRuns(dc, left, top);
      else
        DrawRange(dc, left, top, 0, m_word.length());
    }
  }

  // From the word's left edge to one pixel past its end, on the baseline;
  // only the part the target shows is drawn.
  if (info.underline) {
    const int64_t baseline = int64_t(top) + m_height - m_descent;
    const wxRect line = VeskVisiblePart(dc, left, baseline, int64_t(m_width) + 1, 1);
    if (!line.IsEmpty()) {
      const wxColour colour = info.fgColour.IsOk() ? info.fgColour : *wxBLACK;
      dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
      dc.DrawLine(line.GetLeft(), line.GetTop(), line.GetLeft() + line.GetWidth(),
                  line.GetTop());
      dc.SetPen(wxNullPen);
    }
  }

  if (runs_on && m_parent && m_parent->GetAlignHor() == kAlignJustify)
    FillJustifiedGap(dc, x, y);
}

// Draws the word in up to three pieces: before, inside and after the
// selected range, computing and caching the range on first use (also when
// the word does not show: the selected text is taken from the range).
void VeskHtmlWordCell::DrawSelectionBoundary(wxDC& dc, int left, int top,
                                             VeskHtmlPaintInfo& info, bool shows,
                                             bool* runs_on) {
  VeskHtmlSelection* selection = info.selection;
  const bool is_first = this == selection->GetFromCell();
  const bool is_last = this == selection->GetToCell();
  const int length = static_cast<int>(m_word.length());
  const wxPoint range = MakeSelectionCharRange(dc, selection);
  const int a = std::max(0, std::min(range.x, length));
  const int b = std::max(a, std::min(range.y, length));
  if (IsShaped()) {
    // The word whole, then the selected clusters' columns over it.
    const bool goes_on = is_first && !is_last;
    if (shows) {
      ApplySelectionColours(dc, info, false);
      DrawShapedRuns(dc, left, top);
      if (a < b) {
        ApplySelectionColours(dc, info, true);
        DrawShapedHighlight(dc, left, top, a, b);
      }
    }
    ApplySelectionColours(dc, info, goes_on);
    *runs_on = goes_on;
    return;
  }
  if (!shows) {
    ApplySelectionColours(dc, info, b >= length);
  } else {
    DrawRange(dc, left, top, 0, a);
    ApplySelectionColours(dc, info, true);
    DrawRange(dc, left, top, a, b);
    if (b < length) {
      ApplySelectionColours(dc, info, false);
      DrawRange(dc, left, top, b, length);
    }
  }
  // The selection goes on past the word unless it ends here.
  if (b >= length) *runs_on = !is_last;
}

// Run by run, each part where the runs and the character edges put it,
// at its run's top; runs the target does not show are passed over (a
// glyph may reach past its run by a little, so runs within the word's
// height of the target count as shown).  A tab shows no text, but in a
// solid background mode (selected text) its gap takes the text
// background, and so do the word's rows over a part of a word whose runs
// are of other heights (DrawPartOnTheLine).
void VeskHtmlWordCell::DrawRange(wxDC& dc, int left, int top, size_t from, size_t to) {
  if (from >= to) return;
  auto measure = [&dc](const wxString& text) { return dc.GetTextExtent(text).x; };
  size_t run = RunOf(from);
  int64_t shown_right = INT64_MAX;
  if (m_runs) {
    const ShownColumns shown = ColumnsShown(dc, left, m_height);
    run = std::max(run, RunAt(shown.left));
    shown_right = shown.right;
  }
  const bool solid = dc.GetBackgroundMode() == wxBRUSHSTYLE_SOLID;
  for (; run < RunCount() && RunFirst(run) < to && RunLeft(run) <= shown_right; ++run) {
    const size_t end = RunEnd(run);
    const size_t a = std::max(RunFirst(run), from), b = std::min(end, to);
    // The gap first: the ink of a glyph that reaches into it stays.
    const bool tab = end < m_word.length() && m_word[end] == '\t';
    if (solid && tab && end >= from && end < to) {
      const int64_t tab_left = CharEdge(measure, end);
      const wxRect gap = VeskVisiblePart(dc, int64_t(left) + tab_left, top,
                                         RunRight(run) - tab_left, m_height);
      if (!gap.IsEmpty()) FillTextBackground(dc, gap);
    }
    if (a < b) {
      const int pen = VeskClampToInt(int64_t(left) + CharEdge(measure, a));
      // Most words of a paint are drawn whole, and need no copy of the text.
      if (a == 0 && b == m_word.length())
        DrawTextFast(dc, m_word, pen, top);
      else if (solid && m_runs && !m_runs->top.empty())
        DrawPartOnTheLine(dc, m_word.substr(a, b - a), pen, top, RunTop(run));
      else
        DrawTextFast(dc, m_word.substr(a, b - a), pen,
                     VeskClampToInt(int64_t(top) + RunTop(run)));
    }
  }
}

// A part of a run `run_top` below the word's top, in a solid background
// mode: the text background over the part's columns in the word's rows,
// as over a part of the word's own height, then the text on it.
void VeskHtmlWordCell::DrawPartOnTheLine(wxDC& dc, const wxString& part, int x, int top,
                                         int64_t run_top) const {
  const wxRect box = VeskVisiblePart(dc, x, top, dc.GetTextExtent(part).x, m_height);
  if (!box.IsEmpty()) FillTextBackground(dc, box);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  DrawTextFast(dc, part, x, VeskClampToInt(int64_t(top) + run_top));
  dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
}

// What a run hands the display system, drawn with its left edge at x: a
// carrier letter it holds shaped as nothing.
void VeskHtmlWordCell::DrawRunText(wxDC& dc, size_t run, int x, int y) const {
  const uint32_t carrier = RunCarrier(run);
  if (!VeskCarrierShapedAsNothing(carrier) ||
      !VeskDrawCarried(dc, DrawnText(run), carrier, x, y))
    DrawTextFast(dc, DrawnText(run), x, y);
}

// In a solid background mode (selected text) the whole box takes the text
// background first, tab gaps included (so the text is drawn on it without
// a background of its own).  Runs that leave no ink are passed over; a run
// that keeps its layout hands the display system only its glyphs in view.
void VeskHtmlWordCell::DrawShapedRuns(wxDC& dc, int left, int top) {
  const int mode = dc.GetBackgroundMode();
  if (mode == wxBRUSHSTYLE_SOLID) {
    const wxRect box = VeskVisiblePart(dc, left, top, m_width, m_height);
    if (!box.IsEmpty()) FillTextBackground(dc, box);
    // A run's own background would hide the ink its neighbour puts over it.
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  }
  const ShownColumns shown = ColumnsShown(dc, left, m_height);
  for (size_t k = 0; k < RunCount(); ++k) {
    const size_t run = DrawnRun(k);
    if (ShapedRunRight(run) < shown.left || RunLeft(run) > shown.right) continue;
    if (RunFirst(run) >= RunEnd(run) || DrawsNothing(run)) continue;
    const int pen = VeskClampToInt(int64_t(left) + RunLeft(run));
    const int line_top = VeskClampToInt(int64_t(top) + RunTop(run));
    VeskShapedLayout* kept = KeptLayout(dc, run);
    if (kept && kept->Draw(dc, pen, line_top, left + shown.left - pen, left + shown.right - pen))
      continue;
    DrawRunText(dc, run, pen, line_top);
  }
  dc.SetBackgroundMode(mode);
}

// The columns of the selected clusters in view (a run selected whole, its
// own columns), neighbours joined into bands, are drawn once more on the
// selection's background: every run that may reach into a band is drawn
// again, clipped to it, so the ink a glyph of one run puts over its
// neighbour's columns is there as the word laid out whole shows it.  The
// display system's graphics state keeps any clipping the target had.  A
// selected tab's gap is a band too (the ink of a glyph that reaches into
// it is drawn there in the selection's colours).
void VeskHtmlWordCell::DrawShapedHighlight(wxDC& dc, int left, int top, size_t from,
                                           size_t to) {
  const ShownColumns shown = ColumnsShown(dc, left, m_height);
  std::vector<std::pair<int64_t, int64_t>> columns;  // from the word's left edge
  WordCluster parts = kNoParts;
  for (size_t run = 0; run < RunCount(); ++run) {
    const size_t first = RunFirst(run), end = RunEnd(run);
    int64_t tab_left = 0, tab_right = 0;
    if (end >= from && end < to && TabColumns(run, &tab_left, &tab_right) &&
        tab_right > tab_left && tab_right >= shown.left && tab_left <= shown.right)
      columns.emplace_back(tab_left, tab_right);
    if (end <= from || first >= to || first >= end) continue;
    const bool parted = ContinuesACluster(run) || ContinuesACluster(run + 1);
    if ((ShapedRunRight(run) < shown.left || RunLeft(run) > shown.right) &&
        !ClustersReachOut(run) && !parted)
      continue;
    if (first >= from && end <= to && !ClustersReachOut(run) && !parted) {
      columns.emplace_back(RunLeft(run), ShapedRunRight(run));
      continue;
    }
    std::vector<VeskTextCluster> laid_out;
    const std::vector<VeskTextCluster>& clusters = RunClusters(dc, run, &laid_out);
    for (size_t k = 0; k < clusters.size(); ++k) {
      // A cluster in parts is highlighted over the union of their columns
      // (WholeCluster), as the whole word's box of it.
      WordCluster whole;
      if (!WholeCluster(run, clusters, k, &parts, &whole)) continue;
      if (whole.from < from || whole.from >= to || whole.right <= whole.left) continue;
      if (whole.right < shown.left || whole.left > shown.right) continue;
      columns.emplace_back(whole.left, whole.right);
    }
  }
  std::sort(columns.begin(), columns.end());
  for (size_t k = 0; k < columns.size();) {
    int64_t band_left = columns[k].first, band_right = columns[k].second;
    for (++k; k < columns.size() && columns[k].first <= band_right; ++k)
      band_right = std::max(band_right, columns[k].second);
    const wxRect band =
        VeskVisiblePart(dc, int64_t(left) + band_left, top, band_right - band_left, m_height);
    if (!band.IsEmpty()) DrawShapedBand(dc, band, left, top);
  }
}

// A band of the word's columns: the selection's background, and over it
// the runs that may reach into it drawn whole, clipped to the band (a run
// that keeps its layout hands over the glyphs within the word's height of
// the band).
void VeskHtmlWordCell::DrawShapedBand(wxDC& dc, const wxRect& band, int left, int top) {
  wxGraphicsContext* graphics = dc.GetGraphicsContext();
  if (graphics) {
    graphics->PushState();
    graphics->Clip(band.x, band.y, band.width, band.height);
  } else {
    dc.SetClippingRegion(band);
  }
  FillTextBackground(dc, band);
  const int mode = dc.GetBackgroundMode();
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const int64_t from = int64_t(band.x) - left - m_height;
  const int64_t to = int64_t(band.x) + band.width - left + m_height;
  for (size_t k = 0; k < RunCount(); ++k) {
    const size_t run = DrawnRun(k);
    if (ShapedRunRight(run) < from || RunLeft(run) > to) continue;
    if (RunFirst(run) >= RunEnd(run) || DrawsNothing(run)) continue;
    const int pen = VeskClampToInt(int64_t(left) + RunLeft(run));
    const int line_top = VeskClampToInt(int64_t(top) + RunTop(run));
    VeskShapedLayout* kept = KeptLayout(dc, run);
    if (!kept ||
        !kept->Draw(dc, pen, line_top, int64_t(left) + from - pen, int64_t(left) + to - pen))
      DrawRunText(dc, run, pen, line_top);
  }
  dc.SetBackgroundMode(mode);
  if (graphics)
    graphics->PopState();
  else
    dc.DestroyClippingRegion();
}

// Selected justified text shows one band: the gap up to the next cell with
// a size is filled with the selection's background.
void VeskHtmlWordCell::FillJustifiedGap(wxDC& dc, int x, int y) {
  const VeskHtmlCell* next = GetNext();
  while (next && next->GetWidth() == 0 && next->GetHeight() == 0) next = next->GetNext();
  if (!next) return;
  const int64_t end = int64_t(m_x) + m_width;
  if (next->GetPosX() <= end) return;
  const wxRect part =
      VeskVisiblePart(dc, x + end, int64_t(y) + m_y, next->GetPosX() - end, m_height);
  if (part.IsEmpty()) return;
  dc.SetBrush(dc.GetBackground());
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(part);
}

VeskHtmlNegativeSpaceCell::VeskHtmlNegativeSpaceCell(int width, wxDC& dc)
    : VeskHtmlWordCell(wxString(), dc) {
  m_width = VeskClampLength(int64_t(width));
  m_allowBreakBefore = false;
  m_splittable = false;
}

void VeskHtmlNegativeSpaceCell::Draw(wxDC&, int, int, int, int, VeskHtmlPaintInfo&) {}
