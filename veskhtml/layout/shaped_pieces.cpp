// A long text of one direction level laid out a piece at a time
// (VeskShapedLayout::LayOutInPieces, shaped_text.h), to measure it and to
// keep it as checkpoints and a window (windowed_layout.cpp) without ever
// handing the display system more than kPieceLength characters at once:
// the display system keeps its shaping buffer for the whole process at
// the size of the longest text it shaped, which for a text laid out whole
// is larger than the page that holds it.
//
// Each piece is laid out with kReachClusters clusters of the text on each
// side of its own: the shaper looks only a few characters around each, so
// the piece's own characters are shaped as in the whole text, their glyphs
// have the same advances, and its clusters stand where the whole text's
// do, shifted by what stands before them.  The shift is found at the
// cluster where the piece starts, which the piece before holds too (in its
// reach past its end).  The promise is the one the window's drawing
// already stands on; where a piece shows it broken (its clusters start
// elsewhere, its runs stand at another level or on a baseline the text
// before it does not give), the text is laid out whole instead.
//
// To measure a page, a piece gives only its size: its own glyphs'
// advances, summed, are the whole text's width, and no cluster is walked.
// The clusters and checkpoints are found when the text is first drawn or
// its clusters asked for (VeskShapedLayout::KeepPieces), by the same pieces.
#include "bidi_types.h"
#include "shaped_layout_state.h"

#include <algorithm>
#include <string>

#include <fribidi.h>

namespace {

// How many clusters of the text a piece takes on each side of its own.
// The shaper sees the characters around those it shapes: HarfBuzz takes
// at most five from outside the item, Arabic joining the next letter
// past any marks, a font's contextual lookups at most its usMaxContext
// glyphs (44 in Liberation Sans, the most of the fonts here; DejaVu's
// lookups look a glyph or two), and a cluster is a glyph at least.  The
// reach counts clusters, not characters: a letter under many marks is
// shaped by the letter before them.
const size_t kReachClusters = 64;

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
// size, and where kept its clusters (columns in Pango units, from the
// first piece's left edge) and the shifts of its runs.
class Pieces {
public:
  Pieces(PangoLayout* model, const wchar_t* codes, size_t length, const char* utf8,
         std::vector<VeskRunShift>* shifts, bool keep_clusters, size_t piece_length)
      : m_model(model),
        m_codes(codes),
        m_length(length),
        m_utf8(utf8),
        m_from(codes),
        m_to(codes),
        m_own(codes),
        m_shifts(shifts),
        m_keep(keep_clusters),
        m_piece_length(piece_length) {}

  size_t Add(size_t start);
  void Finish();

  std::vector<VeskTextCluster> clusters;
  bool right_to_left = false;
  int64_t width = 0, ascent = 0, descent = 0;
  size_t per_character = 0;

private:
  bool OwnEnd(const PangoLogAttr* attributes, size_t from, size_t to, size_t start);
  bool ShiftOf(PangoLayout* layout, int* correction) const;
  bool KeepClusters(PangoLayout* layout, size_t from, size_t start);
  int64_t LeadingEdge(const VeskTextCluster& cluster) const {
    return right_to_left ? cluster.right : cluster.left;
  }
  static int64_t OwnAdvances(PangoLayout* layout, int low, int high);
  void Measure(PangoLayout* layout, int correction, size_t characters, bool first);

  PangoLayout* const m_model;
  const wchar_t* const m_codes;
  const size_t m_length;
  const char* m_utf8;
  ByteWalk m_from, m_to, m_own;  // of each piece's first, end and own characters
  std::vector<VeskRunShift>* m_shifts;
  const bool m_keep;
  const size_t m_piece_length;
  int m_level = -1;
  size_t m_next_from = 0;  // where the next piece's reach starts
  size_t m_last = 0;       // where the piece's own characters end
  int64_t m_anchor = 0;    // the leading edge of the cluster the next piece starts with
  int64_t m_delta = 0;     // how far the last piece's columns were moved
  int64_t m_first_width = 0, m_last_width = 0;
};

// The piece that starts at cluster `start`, laid out with its reach on
// each side, its size (and where kept its clusters) added; answers where
// the next piece starts (the text's length after the last), or 0 where
// the piece is not shaped as the text laid out whole.
size_t Pieces::Add(size_t start) {
  const size_t from = m_next_from;
  const size_t to = std::min(m_length, from + m_piece_length);
  VeskLayoutPtr layout(pango_layout_copy(m_model));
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
  int attribute_count = 0;
  const PangoLogAttr* attributes =
      pango_layout_get_log_attrs_readonly(layout.get(), &attribute_count);
  if (size_t(attribute_count) != to - from + 1) return 0;
  if (start > from && !VeskStartsCluster(m_codes + from, attributes, start - from)) return 0;
  if (!OwnEnd(attributes, from, to, start)) return 0;
  if (m_keep) {
    if (!KeepClusters(layout.get(), from, start)) return 0;
  } else {
    const int low = static_cast<int>(m_own.At(start) - first_byte);
    width += OwnAdvances(layout.get(), low, static_cast<int>(m_own.At(m_last) - first_byte));
  }
  Measure(layout.get(), correction, to - from, start == 0);
  return m_last;
}

// The piece's own characters end kReachClusters whole clusters before
// the laid out characters do (the last of them may be cut), and the next
// piece's reach starts kReachClusters clusters before that; a piece of
// clusters too long to leave its own characters is not laid out so.
bool Pieces::OwnEnd(const PangoLogAttr* attributes, size_t from, size_t to, size_t start) {
  if (to == m_length) {
    m_last = m_length;
    return true;
  }
  const wchar_t* piece = m_codes + from;
  size_t i = to - from, found = 0;
  while (i > start - from + 1 && found <= kReachClusters)
    found += VeskStartsCluster(piece, attributes, --i);
  if (found <= kReachClusters) return false;
  m_last = from + i;
  // The piece's first character starts a cluster.
  for (found = 0; i > 0 && found < kReachClusters;) {
    --i;
    found += i == 0 || VeskStartsCluster(piece, attributes, i);
  }
  if (found < kReachClusters) return false;
  m_next_from = from + i;
  return true;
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

// The piece's own clusters, moved to where the piece before places the
// first of them, are added; the one the next piece starts with gives it
// its anchor.  The anchor is that cluster's leading edge (its left in
// left-to-right text, its right in right-to-left text), which only the
// characters before it place: its own shape may differ between the two
// pieces, as a letter joined across invisible characters past one
// piece's reach is drawn unjoined there.
bool Pieces::KeepClusters(PangoLayout* layout, size_t from, size_t start) {
  const VeskLaidOutText laid = VeskTextOf(layout);
  const std::vector<VeskTextCluster> own = VeskClusterUnits(layout, laid);
  size_t k = 0;
  while (k < own.size() && from + own[k].first < start) ++k;
  if (k == own.size() || from + own[k].first != start) return false;
  m_delta = start == 0 ? 0 : m_anchor - LeadingEdge(own[k]);
  for (; k < own.size() && from + own[k].first < m_last; ++k) {
    const VeskTextCluster& cluster = own[k];
    clusters.push_back(VeskTextCluster{static_cast<uint32_t>(from + cluster.first),
                                       static_cast<int32_t>(cluster.left + m_delta),
                                       static_cast<int32_t>(cluster.right + m_delta)});
  }
  if (m_last == m_length) return true;
  if (k == own.size() || from + own[k].first != m_last) return false;
  m_anchor = LeadingEdge(own[k]) + m_delta;
  return true;
}

// The advances of the glyphs of the piece's own characters (the bytes
// [low, high) of its text): each glyph is of the character its cluster
// starts with, and the whole text's line is as wide as all its glyphs'
// advances.
int64_t Pieces::OwnAdvances(PangoLayout* layout, int low, int high) {
  int64_t sum = 0;
  const PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
  for (GSList* r = line->runs; r; r = r->next) {
    const PangoLayoutRun* run = static_cast<const PangoLayoutRun*>(r->data);
    const int offset = run->item->offset;
    if (offset >= high || offset + run->item->length <= low) continue;
    const PangoGlyphString* glyphs = run->glyphs;
    for (int g = 0; g < glyphs->num_glyphs; ++g) {
      const int byte = offset + glyphs->log_clusters[g];
      if (byte >= low && byte < high) sum += glyphs->glyphs[g].geometry.width;
    }
  }
  return sum;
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
  size_t runs = 0, cursor_positions = 0;
  const size_t bytes = VeskLayoutBytes(layout, &runs, &cursor_positions);
  per_character = std::max(per_character, bytes / characters);
}

// The first piece's left edge is the whole text's in left-to-right text;
// in right-to-left text the last piece's is.  Counted, the width is
// already the sum of every piece's own.
void Pieces::Finish() {
  if (!m_keep) return;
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
// not or a piece shows it is not shaped as the text laid out whole.  To
// measure, it keeps the text to lay out in pieces again when drawn.
//
// The pieces tell the level (the text's letters and numbers tell it at
// once where they are of two): every two characters side by side stand in
// one piece, and each piece must stand at the level of the first.  Without
// controls of direction, a text whose pieces all stand at level 0 holds
// no right-to-left letter and no Arabic number (each stands at an odd
// level, or 2, in any paragraph), and is at level 0 throughout laid out
// whole; one whose pieces all stand at level 1 holds no left-to-right
// letter and no number (each stands at an even level), its first letter
// makes its paragraph right to left, and it is at level 1 throughout; a
// text of no letter at all takes the same direction whole as in pieces.
bool VeskShapedLayout::LayOutInPieces(wxDC& dc, const wxString& text, bool to_measure) {
  const size_t length = text.length();
  const wchar_t* codes = text.wc_str();
  size_t bytes = 0;
  for (size_t k = 0; k < length; ++k) {
    if (VeskBreaksOneLevel(codes[k])) return false;
    bytes += BytesOfUTF8(codes[k]);
  }
  // Letters of both directions, or numbers among right-to-left letters,
  // stand at two levels: known at once, no piece laid out.  Without
  // controls of direction only a right-to-left letter is of a
  // right-to-left type, and every strong type is a letter.
  const VeskBidiTypes types = VeskTypesOf(text);
  if (FRIBIDI_IS_RTL(types.ored) &&
      (!FRIBIDI_IS_RTL(types.anded_strong) || FRIBIDI_IS_NUMBER(types.ored)))
    return false;
  const VeskUTF8Form utf8(codes, length);
  if (bytes != utf8.size()) return false;
  std::unique_ptr<Layout> layout(new Layout(dc));
  std::unique_ptr<Windowed> windowed(new Windowed);
  windowed->utf8.assign(utf8.data(), utf8.size());
  if (!KeepPieces(layout->layout.get(), codes, length, std::move(windowed), !to_measure,
                  kPieceLength))
    return false;
  m_layout = std::move(layout);
  return true;
}

// The pieces of the text, of at most `piece_length` characters, laid out
// from copies of `model` (an empty layout of the font and context): its
// extent, its checkpoints and clusters where kept, and what it holds.
bool VeskShapedLayout::KeepPieces(PangoLayout* model, const wchar_t* codes, size_t length,
                                  std::unique_ptr<Windowed> windowed, bool keep,
                                  size_t piece_length) {
  Pieces pieces(model, codes, length, windowed->utf8.data(), &windowed->shifts, keep,
                piece_length);
  for (size_t start = 0; start < length;) {
    start = pieces.Add(start);
    if (start == 0) return false;
  }
  pieces.Finish();
  m_extent.width = VeskExtentPixels(pieces.width);
  m_extent.ascent = pieces.ascent;
  m_extent.descent = pieces.descent;
  windowed->right_to_left = pieces.right_to_left;
  windowed->baseline = static_cast<int>(pieces.ascent);
  windowed->budget = Windowed::Budget(pieces.per_character);
  if (!keep) {
    m_windowed = std::move(windowed);
    m_bytes = WindowedBytes();
    return true;
  }
  ByteWalk bytes(codes);
  KeepCheckpoints(std::move(windowed), std::move(pieces.clusters),
                  [&bytes](uint32_t character) { return bytes.At(character); });
  m_bytes = WindowedBytes();
  return true;
}

// A text measured in pieces is laid out in pieces again, its clusters and
// checkpoints kept (as when laid out to be drawn), from its empty layout.
// This is done in a paint (the text is drawn where it was measured),
// which hands the display system a few thousand characters at most: the
// pieces are a quarter as long.  A text of long clusters (letters under
// dozens of marks) may hold fewer clusters in so few characters than a
// piece reaches past its own on each side; it is kept by the pieces that
// measured it, which agree as they did: each is the same text laid out
// from the same model, and keeping checks nothing counting did not (a
// piece's clusters are its cursor positions; its own first and last
// start one).  Where they disagree all the same, the text is laid out
// whole from the empty layout.
void VeskShapedLayout::KeepMeasuredPieces() {
  const std::string utf8 = std::move(m_windowed->utf8);
  m_windowed.reset();
  const wxString text = wxString::FromUTF8(utf8.data(), utf8.size());
  PangoLayout* model = m_layout->layout.get();
  const VeskTextExtent extent = m_extent;
  // Each try keeps a copy of the UTF-8 form, which one that fails lets go.
  const auto keep_in_pieces_of = [&](size_t piece_length) {
    std::unique_ptr<Windowed> windowed(new Windowed);
    windowed->utf8 = utf8;
    return KeepPieces(model, text.wc_str(), text.length(), std::move(windowed), true,
                      piece_length);
  };
  if (!keep_in_pieces_of(kPieceLength / 4) && !keep_in_pieces_of(kPieceLength)) {
    VeskLayoutPtr whole(pango_layout_copy(model));
    pango_layout_set_text(whole.get(), utf8.data(), static_cast<int>(utf8.size()));
    m_layout->layout = std::move(whole);
  }
  // The page was laid out with the extent measured, which stays: the kept
  // pieces give the same where each shapes its own characters as the whole
  // text does, and a drawing must not stand wider or narrower than the
  // room the page made for it where one did not.
  m_extent = extent;
}
