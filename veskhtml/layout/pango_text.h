// The display system's text layout (Pango, as the toolkit draws text on
// GTK) as the shaped text's files use it (shaped_text.h): a text's UTF-8
// form, layouts made on a device context's own cairo context (so that they
// measure with the same font options as the toolkit's text extents and
// drawing), the text a layout holds, its clusters' columns, its glyphs
// drawn in part, and the bytes it holds.  Nothing here is of the widget's
// cells; every function answers what the display system itself gives.
#ifndef VESKHTML_PANGO_TEXT_H
#define VESKHTML_PANGO_TEXT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <pango/pangocairo.h>
#include <wx/dc.h>
#include <wx/string.h>

#include "shaped_text.h"

// Characters' UTF-8 form as the toolkit's conversion gives it, written
// here a character at a time (that conversion costs a word of a million
// characters several times more), into memory that is not cleared first:
// of its four bytes a character, the pages no byte is written to are
// never touched.  Characters of which one has no UTF-8 form are left to
// the toolkit.
class VeskUTF8Form {
public:
  VeskUTF8Form(const wchar_t* codes, size_t length);
  const char* data() const { return m_bytes.get(); }
  size_t size() const { return m_size; }

private:
  std::unique_ptr<char[]> m_bytes;
  size_t m_size;
};

struct VeskLayoutDeleter {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
typedef std::unique_ptr<PangoLayout, VeskLayoutDeleter> VeskLayoutPtr;

// The device context's cairo context; null where it draws without one.
cairo_t* VeskCairoOf(wxDC& dc);

// A layout in the device context's font, on its cairo context; without one
// on the default font map (the same fonts, maybe other font options).
VeskLayoutPtr VeskNewLayout(wxDC& dc);
// The same, holding the text.
VeskLayoutPtr VeskNewLayout(wxDC& dc, const wxString& text);

// Shows a layout with its top left corner at (x, y) on a cairo context, at
// the device context's text colour, as the toolkit's graphics context
// draws text: it sets that colour as the source, and leaves it set.
void VeskShowLayout(cairo_t* cairo, wxDC& dc, PangoLayout* layout, double x, double y);

// Whether the device context's font itself draws a character, where the
// display system would take it from no fallback font.
bool VeskFaceDrawsIn(wxDC& dc, uint32_t code);

// A layout whose paragraphs are written in the given direction, whatever
// their letters are.
void VeskSetParagraphDirection(PangoLayout* layout, bool right_to_left);

// A layout of a text as it is handed (VeskHanding, handed_text.cpp): the
// reference and the lead before it, shaped as nothing, the reference in
// its family alone; the carrier shaped as nothing; and after a reference
// the direction the text alone gives its paragraph.  *skipped: how many
// characters stand before the text's own.
VeskLayoutPtr VeskNewHandedLayout(wxDC& dc, const wxString& text, const VeskHanding& handing,
                                  size_t* skipped = nullptr);

// Clusters of a layout made so, counted from the text's own first
// character: those of the characters handed before it left out.
void VeskDropHanded(size_t skipped, std::vector<VeskTextCluster>* clusters);

// A layout's text: its characters and where each starts in its UTF-8 form
// (the text's length in bytes last).
struct VeskLaidOutText {
  std::vector<wchar_t> codes;
  std::vector<uint32_t> starts;

  // The character that starts at a byte, looked for first next to the one
  // found before (a layout is visited character by character); the
  // text's length for a byte past the last character.
  size_t CharacterAt(size_t byte, size_t before) const {
    if (before + 1 < codes.size() && starts[before + 1] == byte) return before + 1;
    if (before > 0 && before <= codes.size() && starts[before - 1] == byte) return before - 1;
    return static_cast<size_t>(std::lower_bound(starts.begin(), starts.end(), byte) -
                               starts.begin());
  }
};

VeskLaidOutText VeskTextOf(PangoLayout* layout);

// The run a layout's iterator stands at, read from the layout's lines in
// step with it (Next as pango_layout_iter_next_run steps: each line's runs,
// then its end, where there is none).  The iterator's own answer
// (pango_layout_iter_get_run_readonly) marks the line as handed out, and
// the display system measures every glyph of it again at each later
// question about the layout's size or lines.
class VeskRunWalk {
public:
  explicit VeskRunWalk(PangoLayout* layout)
      : m_line(pango_layout_get_lines_readonly(layout)), m_run(RunsOf(m_line)) {}
  const PangoLayoutRun* Run() const {
    return m_run ? static_cast<const PangoLayoutRun*>(m_run->data) : nullptr;
  }
  void Next() {
    if (m_run) {
      m_run = m_run->next;
    } else if (m_line) {
      m_line = m_line->next;
      m_run = RunsOf(m_line);
    }
  }

private:
  static GSList* RunsOf(GSList* line) {
    return line ? static_cast<const PangoLayoutLine*>(line->data)->runs : nullptr;
  }
  GSList* m_line;
  GSList* m_run;
};

// Pango units in whole pixels, rounded to the nearest.
int64_t VeskPixels(int64_t pango_units);

// The consonants that a virama joins into a conjunct all lie in
// [kVeskFirstConjunctConsonant, kVeskLastConjunctConsonant].
const wchar_t kVeskFirstConjunctConsonant = 0x0915;
const wchar_t kVeskLastConjunctConsonant = 0x0D3A;

// Whether character i > 0, a cursor position of the display system's,
// stands inside a conjunct (cluster_starts.cpp).
bool VeskInsideConjunct(const wchar_t* text, size_t i);

// Whether a grapheme cluster starts at character i > 0, given the display
// system's cursor positions.  Asked once a character of every text cut
// into clusters, so the common case is answered here.
inline bool VeskStartsCluster(const wchar_t* text, const PangoLogAttr* attributes, size_t i) {
  if (!attributes[i].is_cursor_position) return false;
  if (text[i] < kVeskFirstConjunctConsonant || text[i] > kVeskLastConjunctConsonant)
    return true;
  return !VeskInsideConjunct(text, i);
}

// The clusters of a layout in the text's order, each with its columns in
// Pango units from the layout's left edge (layout_clusters.cpp); the
// layout's text read once by a caller that needs it too.  `added`, where
// given, tells which characters of a text handed after `skipped` others
// are not the text's own (VeskLevelText): they take no share of a glyph
// cluster that holds one of its own.
std::vector<VeskTextCluster> VeskClusterUnits(PangoLayout* layout, const VeskLaidOutText& text,
                                              const std::vector<bool>* added = nullptr,
                                              size_t skipped = 0);
std::vector<VeskTextCluster> VeskClusterUnits(PangoLayout* layout);

// The same in whole pixels.
std::vector<VeskTextCluster> VeskClustersOf(PangoLayout* layout,
                                            const std::vector<bool>* added = nullptr,
                                            size_t skipped = 0);

// The glyphs of one run of a layout that stand in the columns [from, to)
// (Pango units from the layout's left edge, which stands at x; the run
// starts at run_left), drawn on the run's baseline.  A glyph stands where
// its origin and offset put it, as wide as its advance.  The glyphs are
// placed as the display system places them when it draws the layout whole:
// each from the same sums of the same Pango units.
void VeskShowGlyphsIn(cairo_t* cairo, const PangoGlyphItem* run, int64_t run_left, double x,
                      double baseline, int64_t from, int64_t to);

// What a block of `bytes` takes on the heap (layout_bytes.cpp).
size_t VeskHeapBlock(size_t bytes);

// What the display system keeps of a layout beside what its lines give:
// its layout and context objects, their font description, font options
// and language (a few hundred bytes).
const size_t kVeskLayoutObjectBytes = 1024;

// What an instance of a GLib type takes on the heap.
size_t VeskInstanceBytes(GType type);

// The bytes a laid-out layout holds (layout_bytes.cpp); also answers how
// many runs it has and the cursor positions (at most one cluster begins
// at each).
size_t VeskLayoutBytes(PangoLayout* layout, size_t* runs, size_t* cursor_positions);

#endif
