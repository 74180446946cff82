// A shaped word's text cut between grapheme clusters into pieces
// (word_pieces.h): at most a run's length each, none past the end of a
// line, and given direction levels, each of one level and one script, so
// that each piece handed to the display system alone is shaped as in the
// text laid out whole.
#include "word_pieces.h"

#include <algorithm>

namespace {

// Whether a character inside a grapheme cluster, of another level than the
// piece's from `first` on, is one the bidirectional algorithm keeps (a
// mark) and that draws ink: the display system lays it out with its level,
// apart from the piece.  So is a mark after a joiner that starts its
// cluster after a control (the joiner keeps the level before the control,
// the mark takes the control's), and a mark after a variation selector
// of its own level.  A character that draws nothing (a variation selector)
// stays in its piece: it is a stray of its level there (VeskStrayLevel),
// and its cluster's columns reach where it stands.
bool IsMarkOfAnotherLevel(const wxString& text, const std::vector<uint8_t>& levels,
                          size_t first, size_t k) {
  const uint32_t code = text[k].GetValue();
  if (VeskIsRemovedByTheAlgorithm(code) || VeskIsDefaultIgnorable(code)) return false;
  return levels[k] != levels[first];
}

// Whether a character inside a grapheme cluster, of another script than
// the one before it, is a mark of a script of its own (a Hebrew point on
// a bracket that goes on a Han letter's run): the display system lays it
// out as an item of its own, whose ink it blends with its letter's as
// that of two runs, not one.
bool IsMarkOfAnotherScript(const wxString& text, size_t k) {
  const uint32_t code = text[k].GetValue();
  return VeskIsCombiningMark(code) && !VeskIsDefaultIgnorable(code);
}

// Cut for its levels, a word may be a piece for each character (a mark of
// direction after each letter): its columns are taken at once, for as many
// pieces as the cuts between levels and scripts and those between
// paragraphs make, not grown by doubling.
void ReserveForLevels(const wxString& text, const std::vector<bool>& cluster_starts,
                      const std::vector<uint8_t>& levels, const uint8_t* scripts,
                      size_t run_length, const std::vector<size_t>* line_cuts,
                      VeskPieces* pieces) {
  size_t room = text.length() / run_length + (line_cuts ? line_cuts->size() : 0) + 1;
  for (size_t k = 1; k < text.length(); ++k) {
    const bool other_script = scripts && scripts[k] != scripts[k - 1];
    room += (levels[k] != levels[k - 1] || other_script) && cluster_starts[k];
  }
  pieces->cuts.reserve(room);
  pieces->widths.reserve(room);
  pieces->hidden.reserve(room);
}

// Where a piece that starts at `first` ends, at `last` at the latest: at
// the first cluster of another direction level, or the first that starts
// a run of another script.  The display system lays out each level apart
// even within a cluster: a mark of another level than its cluster's first
// character (after an embedding's opener) stands apart where its level
// puts it, and so does a mark of another script.
size_t LevelPieceEnd(const wxString& text, const std::vector<bool>& cluster_starts,
                     const std::vector<uint8_t>& levels, const uint8_t* scripts, size_t first,
                     size_t last) {
  for (size_t k = first + 1; k < last; ++k) {
    const bool other_script = scripts && scripts[k] != scripts[k - 1];
    const bool other_level = levels[k] != levels[first];
    if (((other_level || other_script) && cluster_starts[k]) ||
        (other_level && IsMarkOfAnotherLevel(text, levels, first, k)) ||
        (other_script && IsMarkOfAnotherScript(text, k)))
      return k;
  }
  return last;
}

}  // namespace

std::vector<VeskCutLine> VeskCutLines(const wxString& text,
                                      const std::vector<VeskParagraph>& paragraphs,
                                      std::vector<size_t>* line_cuts) {
  std::vector<VeskCutLine> lines;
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

// A cluster longer than a piece is cut after its first `run_length`
// characters; the rest of it is a hidden piece.
VeskPieces VeskCutIntoPieces(const std::function<int64_t(const wxString&)>* measure,
                             const wxString& text, const std::vector<bool>& cluster_starts,
                             const std::vector<uint8_t>* levels, const uint8_t* scripts,
                             size_t run_length, const std::vector<size_t>* line_cuts) {
  VeskPieces pieces;
  if (levels)
    ReserveForLevels(text, cluster_starts, *levels, scripts, run_length, line_cuts, &pieces);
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
    if (levels && long_cluster_end == 0)
      last = LevelPieceEnd(text, cluster_starts, *levels, scripts, first, last);
    pieces.cuts.push_back(static_cast<uint32_t>(first));
    // The end of a paragraph takes no room (laid out alone, it is two lines).
    const bool measured = measure && !(line_cuts && VeskEndsLine(text[first]));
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
