// The lines a word's pieces stand on, and the heights of the fonts they
// stand in (word_pieces.h): the display system makes each line of a text
// as high as the fonts of its runs, and stands each run on the line's
// baseline, so a word whose pieces fall back on fonts of other heights,
// or that is cut into lines, places its pieces' tops as the text laid out
// whole places them.
#include "word_pieces.h"

#include <algorithm>

#include <glib.h>
#include <wx/dc.h>

namespace {

// The word's own font, measured in a space, once.
struct PlainExtents {
  const VeskTextExtents& extents;
  int64_t ascent = -1, descent = 0;

  explicit PlainExtents(const VeskTextExtents& of) : extents(of) {}
  void Get(int64_t* a, int64_t* d) {
    if (ascent < 0) extents(" ", &ascent, &descent);
    *a = ascent;
    *d = descent;
  }
};

// The extents of the pieces that do not stand in their own font: a line
// separator stands in the font of the last character before it in its
// paragraph that picks one (VeskPicksAFont; a piece may hold letters of two
// fonts), measured alone, else in the word's; the rest of a long cluster
// in its first part's (the word's at a paragraph's start).  The ends of
// paragraphs hold nothing (`empty`).
void ExtentsOfLineEnds(const VeskTextExtents& extents, PlainExtents* plain,
                       const wxString& text, const VeskPieces& pieces, bool line_ends,
                       std::vector<int64_t>* piece_ascent, std::vector<int32_t>* piece_descent,
                       std::vector<bool>* empty) {
  std::vector<int64_t>& above = *piece_ascent;
  std::vector<int32_t>& below = *piece_descent;
  // The last character that picks a font, read on over the text once.
  size_t read = 0, font_char = text.length();
  const size_t count = pieces.cuts.size();
  for (size_t piece = 0; (line_ends || pieces.long_cluster) && piece < count; ++piece) {
    const wxUniChar c = text[pieces.cuts[piece]];
    int64_t own_below = 0;
    if (VeskIsLineSeparator(c)) {
      for (; read < pieces.cuts[piece]; ++read) {
        if (VeskIsParagraphEnd(text[read]))
          font_char = text.length();
        else if (VeskPicksAFont(text[read]))
          font_char = read;
      }
      if (font_char < text.length())
        extents(text.substr(font_char, 1), &above[piece], &own_below);
      else
        plain->Get(&above[piece], &own_below);
      below[piece] = VeskClampToInt(own_below);
    } else if (VeskIsParagraphEnd(c)) {
      (*empty)[piece] = true;
    } else if (pieces.hidden[piece]) {
      if (piece > 0 && !VeskIsParagraphEnd(text[pieces.cuts[piece - 1]])) {
        above[piece] = above[piece - 1];
        below[piece] = below[piece - 1];
      } else {
        plain->Get(&above[piece], &own_below);
        below[piece] = VeskClampToInt(own_below);
      }
    }
  }
}

}  // namespace

bool VeskPicksAFont(wxUniChar c) {
  const gunichar code = c.GetValue();
  return g_unichar_isgraph(code) ||
         (g_unichar_type(code) == G_UNICODE_FORMAT && code >= 0x0600 && code <= 0x06FF);
}

// Each line is as high as the highest ascent and deepest descent of its
// pieces, as the display system makes each line as high as its runs'
// fonts; each piece's ascent becomes the top it is drawn at (its baseline
// on its line's), and the word's ascent and descent are its first line's
// baseline's.  A line that holds nothing of a font takes the word's font
// (measured in a space).  Only a word that holds characters that end lines
// (`line_ends`) or long clusters has pieces to read for them
// (ExtentsOfLineEnds); a word on one line has no `line_of`.
bool VeskPlaceLines(const VeskTextExtents& extents, const wxString& text,
                    const VeskPieces& pieces, bool line_ends,
                    const std::vector<size_t>& line_of, std::vector<int64_t>* piece_ascent,
                    std::vector<int32_t>* piece_descent, size_t line_count, int64_t* ascent,
                    int64_t* descent) {
  std::vector<int64_t>& above = *piece_ascent;
  std::vector<int32_t>& below = *piece_descent;  // a million pieces' descents: 32 bits
  const size_t count = pieces.cuts.size();
  PlainExtents plain(extents);
  std::vector<bool> empty(line_ends ? count : 0, false);  // the ends of paragraphs
  ExtentsOfLineEnds(extents, &plain, text, pieces, line_ends, piece_ascent, piece_descent,
                    &empty);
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
    if (line_ascent[line] < 0) plain.Get(&line_ascent[line], &line_descent[line]);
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

void VeskLineParts::Keep(size_t at, size_t run, size_t end, int64_t above, int64_t below) {
  m_first.push_back(static_cast<uint32_t>(at));
  m_firstRun.push_back(static_cast<uint32_t>(run));
  m_endRun.push_back(static_cast<uint32_t>(end));
  m_ascent.push_back(above);
  m_descent.push_back(VeskClampToInt(below));
}

// The parts are taken once one of another height than the first comes,
// those before it as one.
void VeskLineParts::Add(const wxString& word, size_t first, size_t end, size_t first_run,
                        size_t end_run, int64_t ascent, int64_t descent) {
  if (m_first.empty() && ascent == m_firstAscent && descent == m_firstDescent) return;
  bool holds = false;
  for (size_t k = first; k < end && !holds; ++k) holds = VeskPicksAFont(word[k]);
  if (!holds) return;
  if (m_firstAscent < 0) {
    m_firstAscent = ascent;
    m_firstDescent = descent;
    return;
  }
  if (m_first.empty()) Keep(0, 0, first_run, m_firstAscent, m_firstDescent);
  Keep(first, first_run, end_run, ascent, descent);
}

// The display system gives a character that picks no font (VeskPicksAFont)
// the font of the nearest one before it at its direction level that
// picks one, else that of the nearest after it, no character of another
// level or script between (a tab takes the script of the last letter of a
// script of its own before it); a tab with neither (between texts of
// other levels than the paragraph's, where rule L1 puts it, or before a
// letter of another script) stands in the word's own font, a part of the
// line as high as a space.  The word's levels are read only where that
// font reaches above or below all the line's parts.
void VeskLineParts::AddTabsInTheWordsFont(const wxString& word, int64_t space_ascent,
                                          int64_t space_descent) {
  const int64_t line_ascent = *std::max_element(m_ascent.begin(), m_ascent.end());
  const int64_t line_descent = *std::max_element(m_descent.begin(), m_descent.end());
  if (space_ascent <= line_ascent && space_descent <= line_descent) return;
  const std::vector<uint8_t> levels = VeskDirectionLevels(word);
  auto own_script = [&word](size_t k) {
    const int script = g_unichar_get_script(word[k].GetValue());
    return VeskIsOwnScript(script) ? script : -1;
  };
  for (size_t tab = word.find('\t'); tab != wxString::npos; tab = word.find('\t', tab + 1)) {
    int script = -1;
    for (size_t k = tab; k-- > 0 && script < 0 && !VeskIsParagraphEnd(word[k]);)
      script = own_script(k);
    bool font = false;
    for (size_t k = tab; k-- > 0 && levels[k] == levels[tab] && !font;)
      font = VeskPicksAFont(word[k]);
    for (size_t k = tab + 1; k < word.length() && levels[k] == levels[tab] && !font; ++k) {
      if (script >= 0 && own_script(k) >= 0 && own_script(k) != script) break;
      font = VeskPicksAFont(word[k]);
    }
    if (font) continue;
    Keep(tab, 0, 0, space_ascent, space_descent);  // no runs
    return;
  }
}

// The parts stand as the display system stands the runs of a line: the
// line is as high as the highest ascent and deepest descent among them,
// that of the word's font where none holds a character that picks a font
// (VeskPlaceLines, the parts being the pieces of one line), and each
// part's runs are lowered by its own ascent's distance below the line's,
// under any tops they stand at within it (a tab may stand in a font of its
// own).  The runs keep tops (from the word's top) only where a part is
// lower or less deep than the line, whose selected text then takes the
// text background over the line's rows (DrawRange).
void VeskLineParts::StandOnOneLine(wxDC& dc, const wxString& word, size_t run_count,
                                   std::vector<int64_t>* tops, int64_t* ascent,
                                   int64_t* descent,
                                   const VeskBaselineReferences* references) {
  const VeskTextExtents extents = VeskExtentsIn(dc, references);
  if (m_first.empty() && m_firstAscent >= 0)
    Keep(0, 0, run_count, m_firstAscent, m_firstDescent);
  if (!m_first.empty()) {
    int64_t space_ascent = 0, space_descent = 0;
    extents(" ", &space_ascent, &space_descent);
    AddTabsInTheWordsFont(word, space_ascent, space_descent);
  }
  VeskPieces pieces;
  pieces.cuts.swap(m_first);
  bool lower = VeskPlaceLines(extents, word, pieces, false, std::vector<size_t>(), &m_ascent,
                              &m_descent, 1, ascent, descent);
  for (int64_t below : m_descent) lower = lower || below != *descent;
  if (!lower) return;
  tops->resize(run_count);
  for (size_t part = 0; part < pieces.cuts.size(); ++part) {
    for (size_t run = m_firstRun[part]; run < m_endRun[part]; ++run)
      (*tops)[run] += m_ascent[part];
  }
}

// As the toolkit measures a text, or as a piece of a word of baseline
// references is handed (after its first line's).
VeskTextExtents VeskExtentsIn(wxDC& dc, const VeskBaselineReferences* references) {
  return [&dc, references](const wxString& text, int64_t* above, int64_t* below) {
    if (references) {
      VeskHanding handing;
      handing.reference = references->Of(0);
      const VeskTextExtent extent = VeskMeasureHanded(dc, text, handing);
      *above = extent.ascent;
      *below = extent.descent;
      return;
    }
    wxCoord width = 0, height = 0, deep = 0;
    dc.GetTextExtent(text, &width, &height, &deep);
    *above = (int64_t(height) - deep) * VeskHtmlWordCell::kTopUnits;
    *below = int64_t(deep) * VeskHtmlWordCell::kTopUnits;
  };
}
