// A long text of one direction level laid out a piece at a time
// (VeskShapedLayout::LayOutInPieces, shaped_text.h), to measure it and to
// keep it as checkpoints and a window (windowed_layout.cpp) without ever
// handing the display system more than kPieceLength characters at once:
// the display system keeps its shaping buffer for the whole process at
// the size of the longest text it shaped, which for a text laid out whole
// is larger than the page that holds it.
//
// Each piece is laid out with kPieceReach characters of the text on each
// side of its own: the shaper looks only a few characters around each, so
// the piece's own characters are shaped as in the whole text, their glyphs
// have the same advances, and its clusters stand where the whole text's
// do, shifted by what stands before them.  The shift is found at the
// cluster where the piece starts, which the piece before holds too (in its
// reach past its end).  The promise is the one the window's drawing
// already stands on; where a piece shows it broken (its clusters start
// elsewhere, its runs stand at another level or on a baseline the text
// before it does not give), the text is laid out whole instead.
#include "shaped_layout_state.h"
#include "word_pieces.h"

#include <algorithm>

namespace {

// How many characters of the text a piece takes on each side of its own.
const size_t kPieceReach = 512;

size_t BytesOfUTF8(wchar_t code) {
  const uint32_t value = static_cast<uint32_t>(code);
  return value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
}

// The UTF-8 offset of a text's characters, asked in the text's order.
class ByteWalk {
public:
  explicit ByteWalk(const wchar_t* codes) : m_codes(codes) {}
  uint32_t At(size_t character) {
    for (; m_at < character; ++m_at)
      m_byte += static_cast<uint32_t>(BytesOfUTF8(m_codes[m_at]));
    return m_byte;
  }

private:
  const wchar_t* m_codes;
  size_t m_at = 0;
  uint32_t m_byte = 0;
};

// What the pieces laid out so far give of the text laid out whole: its
// clusters (columns in Pango units, from the first piece's left edge),
// the shifts of its runs, its height and width.
class Pieces {
public:
  Pieces(const wchar_t* codes, size_t length, const char* utf8,
         std::vector<VeskRunShift>* shifts)
      : m_length(length), m_utf8(utf8), m_from(codes), m_to(codes), m_shifts(shifts) {}

  size_t Add(wxDC& dc, size_t start);
  void Finish();

  std::vector<VeskTextCluster> clusters;
  bool right_to_left = false;
  int64_t width = 0, ascent = 0, descent = 0;
  size_t per_character = 0, runs = 0;

private:
  bool ShiftOf(PangoLayout* layout, int* correction) const;
  void Measure(PangoLayout* layout, int correction, size_t characters, bool first);

  const size_t m_length;
  const char* m_utf8;
  ByteWalk m_from, m_to;
  std::vector<VeskRunShift>* m_shifts;
  int m_level = -1;
  int64_t m_anchor = 0;  // the left edge of the cluster the next piece starts with
  int64_t m_delta = 0;   // how far the last piece's columns were moved
  int64_t m_first_width = 0, m_last_width = 0;
};

// The piece that starts at cluster `start`, laid out with its reach on
// each side, its clusters added; answers where the next piece starts (the
// text's length after the last), or 0 where the piece is not shaped as
// the text laid out whole.
size_t Pieces::Add(wxDC& dc, size_t start) {
  const size_t from = start > kPieceReach ? start - kPieceReach : 0;
  const size_t to = std::min(m_length, from + VeskShapedLayout::kPieceLength);
  VeskLayoutPtr layout = VeskNewLayout(dc);
  const uint32_t first_byte = m_from.At(from);
  pango_layout_set_text(layout.get(), m_utf8 + first_byte,
                        static_cast<int>(m_to.At(to) - first_byte));
  const int level = VeskLevelOfLine(layout.get(), 0);
  if (level < 0 || (m_level >= 0 && level != m_level)) return 0;
  m_level = level;
  right_to_left =
      pango_layout_get_line_readonly(layout.get(), 0)->resolved_dir == PANGO_DIRECTION_RTL;
  int correction = 0;
  if (start > 0 && !ShiftOf(layout.get(), &correction)) return 0;
  const VeskLaidOutText laid = VeskTextOf(layout.get());
  if (laid.codes.size() != to - from) return 0;
  const std::vector<VeskTextCluster> own = VeskClusterUnits(layout.get(), laid);
  size_t k = 0;
  while (k < own.size() && from + own[k].first < start) ++k;
  if (k == own.size() || from + own[k].first != start) return 0;
  m_delta = start == 0 ? 0 : m_anchor - own[k].left;
  // The piece ends at the first cluster within its reach of the laid
  // out characters' end, with half its reach after it at least.
  const size_t last = to == m_length ? m_length : to - kPieceReach;
  for (; k < own.size() && from + own[k].first < last; ++k) {
    const VeskTextCluster& cluster = own[k];
    clusters.push_back(VeskTextCluster{static_cast<uint32_t>(from + cluster.first),
                                       static_cast<int32_t>(cluster.left + m_delta),
                                       static_cast<int32_t>(cluster.right + m_delta)});
  }
  if (last < m_length) {
    if (k == own.size() || from + own[k].first > to - kPieceReach / 2) return 0;
    m_anchor = own[k].left + m_delta;
  }
  Measure(layout.get(), correction, to - from, start == 0);
  return last < m_length ? from + own[k].first : m_length;
}

// How much higher the piece's runs stand in the whole text than laid out
// alone: the display system stands a line's runs on the baseline of its
// first item's font and script, which the piece's first may not be.  Its
// runs of a font and script the text before it holds tell; they must
// tell one thing.
bool Pieces::ShiftOf(PangoLayout* layout, int* correction) const {
  bool found = false;
  const PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
  for (GSList* r = line->runs; r; r = r->next) {
    const PangoLayoutRun* run = static_cast<const PangoLayoutRun*>(r->data);
    for (const VeskRunShift& shift : *m_shifts) {
      if (shift.font != run->item->analysis.font || shift.script != run->item->analysis.script)
        continue;
      const int told = shift.shift - run->y_offset;
      if (found && told != *correction) return false;
      *correction = told;
      found = true;
    }
  }
  return found;
}

// The line's height is that of all its runs, each standing where the
// whole text stands it; its width the sum of its glyphs' advances.
void Pieces::Measure(PangoLayout* layout, int correction, size_t characters, bool first) {
  VeskAddShifts(layout, correction, m_shifts);
  // The layout's one line gives its size and baseline at one measure of
  // its glyphs.
  PangoRectangle logical;
  pango_layout_line_get_extents(pango_layout_get_line_readonly(layout, 0), nullptr, &logical);
  const int units_wide = logical.width, units_high = logical.height, baseline = -logical.y;
  ascent = std::max(ascent, int64_t(baseline) + correction);
  descent = std::max(descent, int64_t(units_high) - baseline - correction);
  if (first) m_first_width = units_wide;
  m_last_width = units_wide;
  size_t layout_runs = 0, cursor_positions = 0;
  const size_t bytes = VeskLayoutBytes(layout, &layout_runs, &cursor_positions);
  per_character = std::max(per_character, bytes / characters);
  runs += layout_runs;
}

// The first piece's left edge is the whole text's in left-to-right text;
// in right-to-left text the last piece's is.
void Pieces::Finish() {
  if (!right_to_left) {
    width = m_delta + m_last_width;
    return;
  }
  width = m_first_width - m_delta;
  for (VeskTextCluster& cluster : clusters) {
    cluster.left = static_cast<int32_t>(cluster.left - m_delta);
    cluster.right = static_cast<int32_t>(cluster.right - m_delta);
  }
}

}  // namespace

// The text handed as it stands, of one level throughout and of characters
// that all have a UTF-8 form; answers false, keeping nothing, where it is
// not or a piece shows it is not shaped as the text laid out whole.
bool VeskShapedLayout::LayOutInPieces(wxDC& dc, const wxString& text) {
  const size_t length = text.length();
  const wchar_t* codes = text.wc_str();
  for (size_t k = 0; k < length; ++k) {
    if (VeskBreaksOneLevel(codes[k])) return false;
  }
  if (VeskDirectionRuns(VeskDirectionLevels(text)) != 1) return false;
  const VeskUTF8Form utf8(codes, length);
  if (ByteWalk(codes).At(length) != utf8.size()) return false;
  std::unique_ptr<Windowed> windowed(new Windowed);
  Pieces pieces(codes, length, utf8.data(), &windowed->shifts);
  for (size_t start = 0; start < length;) {
    start = pieces.Add(dc, start);
    if (start == 0) return false;
  }
  pieces.Finish();
  m_extent.width = VeskExtentPixels(pieces.width);
  m_extent.ascent = pieces.ascent;
  m_extent.descent = pieces.descent;
  windowed->right_to_left = pieces.right_to_left;
  windowed->utf8.assign(utf8.data(), utf8.size());
  windowed->baseline = static_cast<int>(pieces.ascent);
  m_layout.reset(new Layout(dc));
  ByteWalk bytes(codes);
  KeepCheckpoints(
      std::move(windowed), std::move(pieces.clusters),
      [&bytes](uint32_t character) { return bytes.At(character); }, pieces.per_character,
      pieces.runs);
  return true;
}
