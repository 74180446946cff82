// What a text laid out and kept (VeskShapedLayout, shaped_text.h) holds:
// the display system's layout with what it was made for, where its runs
// stand, and for a long text of one direction level the checkpoints and
// window it draws from instead (windowed_layout.cpp).  Shared by the
// files of that class alone.
#ifndef VESKHTML_SHAPED_LAYOUT_STATE_H
#define VESKHTML_SHAPED_LAYOUT_STATE_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pango_text.h"

struct VeskFontOptionsDeleter {
  void operator()(cairo_font_options_t* options) const { cairo_font_options_destroy(options); }
};
typedef std::unique_ptr<cairo_font_options_t, VeskFontOptionsDeleter> VeskFontOptionsPtr;

// What of a device context a layout on it depends on besides the font: its
// scale, and on a cairo context its transformation (without the
// translation) and font options (the target's with the context's own over
// them), as the display system's text layout takes them.
struct VeskLayoutTarget {
  double scale, user_x, user_y;
  bool cairo;
  cairo_matrix_t matrix;
  VeskFontOptionsPtr options;

  explicit VeskLayoutTarget(wxDC& dc);
  bool operator==(const VeskLayoutTarget& other) const;
};

// Where a run of glyphs stands in a layout: its left edge and its line's
// baseline, in Pango units from the layout's corner.
struct VeskShapedLayout::RunPlace {
  const PangoGlyphItem* run;
  int64_t left;
  int baseline;
};

struct VeskShapedLayout::Layout {
  VeskLayoutPtr layout;
  VeskLayoutTarget target;
  std::vector<RunPlace> places;  // made on the first drawing
  Layout(wxDC& dc, const wxString& text, const VeskHanding& handing, size_t* skipped)
      : layout(VeskNewHandedLayout(dc, text, handing, skipped)), target(dc) {}
  // An empty layout, for a text laid out in pieces or windows.
  explicit Layout(wxDC& dc) : layout(VeskNewLayout(dc)), target(dc) {}
};

// How far the display system shifts a run of a font in a script from its
// line's baseline (PangoLayoutRun's y_offset, up), in the text laid out
// whole.  The font is held while the shift is.
struct VeskRunShift {
  PangoFont* font;
  int script;
  int shift;
};

// Whether a character ends a line or a paragraph or is a control of
// direction: a text that holds one is not kept as a window.
inline bool VeskBreaksOneLevel(wchar_t code) {
  return code == '\n' || code == '\r' || code == 0x2028 || code == 0x2029 ||
         (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// The direction level of every run of a layout of one line that starts at
// byte `from` or after; -1 where the layout has more lines or such runs
// more levels.
int VeskLevelOfLine(PangoLayout* layout, int from);

// The shift of each font and script of a layout's one line not yet in
// `shifts`, added with `correction` (how much higher the line's runs
// stand in the whole text than in the layout).
void VeskAddShifts(PangoLayout* layout, int correction, std::vector<VeskRunShift>* shifts);

// How many characters stand between checkpoints (see Windowed below).
const size_t kVeskCheckpointLength = 512;

// The clusters, asked in the text's order by their first characters, that
// checkpoints stand at: the first, then the first that starts
// kVeskCheckpointLength characters or more after the last taken.
class VeskCheckpointSpacing {
public:
  bool Takes(uint32_t first) {
    if (m_any && first - m_last < kVeskCheckpointLength) return false;
    m_any = true;
    m_last = first;
    return true;
  }

private:
  bool m_any = false;
  uint32_t m_last = 0;
};

// A long text of one direction level keeps its UTF-8 form and, every
// kCheckpointLength characters (at the next cluster start), a checkpoint:
// the cluster that starts there and its left edge in the text laid out
// whole (in Pango units; the edges run from the left in left-to-right
// text, from the right in right-to-left text).  A drawing lays out only the characters from
// two checkpoints before those in view to two after (a window), and places its glyphs by the
// first checkpoint in view: laid out alone, a window shapes its characters as the whole text
// does but for a few at its two ends (the shaper looks a few characters around each), which a
// checkpoint's length keeps out of view, and its glyphs stand at the same sums of the same
// advances, shifted by what stands before the checkpoint.  The window stays for the next
// drawing while what it shows is within it, unless it holds more than its budget (twice what
// the whole layout holds for as many characters, plus a little).  A text
// laid out in pieces to measure a page keeps its UTF-8 form alone until it
// is drawn or its clusters are asked for (Measured).
struct VeskShapedLayout::Windowed {
  static const size_t kCheckpointLength = kVeskCheckpointLength;
  static const size_t kBudgetCharacters = 16 * kCheckpointLength;
  std::string utf8;
  std::vector<uint32_t> characters, bytes;  // of each checkpoint
  std::vector<int64_t> edges;               // of each checkpoint
  bool right_to_left = false;
  size_t budget = 0;
  // The baseline of the text laid out whole, and the shifts of its runs
  // from it: a window laid out alone stands its runs on its own first
  // run's baseline, which the text's may not be.
  int baseline = 0;
  std::vector<VeskRunShift> shifts;
  // The window: the characters from checkpoint first to checkpoint last
  // (the text's end for the count of checkpoints), and how far its glyphs
  // are shifted from where it places them.
  VeskLayoutPtr layout;
  std::vector<RunPlace> places;
  size_t first = 0, last = 0;
  int64_t shift = 0;
  size_t window_bytes = 0;  // what the window and its places hold (0: none)

  ~Windowed();
  size_t Count() const { return characters.size(); }
  // What a window may hold, for a text whose layout holds `per_character`
  // bytes a character: twice as much, plus a little.
  static size_t Budget(size_t per_character) {
    return 2 * (per_character + 1) * kBudgetCharacters + 4096;
  }
  // Measured only: no checkpoints yet (a text kept has one at least).
  bool Measured() const { return characters.empty(); }
  // The baseline a run of the window stands on, in the text laid out
  // whole.
  int BaselineOf(const PangoLayoutRun* run) const;
  uint32_t ByteOf(size_t checkpoint) const {
    return checkpoint < Count() ? bytes[checkpoint] : uint32_t(utf8.size());
  }
  // An edge that grows from the text's first character on.
  int64_t Key(size_t checkpoint) const {
    return right_to_left ? -edges[checkpoint] : edges[checkpoint];
  }
};

#endif
