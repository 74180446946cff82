// Pieces of a cut word as they are handed to the display system
// (shaped_text.h): a carrier letter shaped as nothing, so that the
// characters after it take its script but it leaves no ink and no width,
// and a baseline reference and a letter of the piece's script before the
// piece, shaped as nothing too, so that its runs stand where the word laid
// out whole stands them.
#include "pango_text.h"

#include <algorithm>
#include <cmath>

#include "word_pieces.h"

namespace {

const wxUniChar kNonJoiner(0x200C), kZeroWidthSpace(0x200B);

// An attribute over the bytes [start, end) of a layout's text, added.
void Add(PangoAttrList* attributes, PangoAttribute* attribute, size_t start, size_t end) {
  attribute->start_index = static_cast<guint>(start);
  attribute->end_index = static_cast<guint>(end);
  pango_attr_list_insert(attributes, attribute);
}

PangoAttribute* ShapedAsNothing() {
  PangoRectangle nothing = {0, 0, 0, 0};
  return pango_attr_shape_new(&nothing, &nothing);
}

// The characters handed before a text's own: the reference's letter, then
// the lead's, each with a zero-width non-joiner and a zero-width space,
// then a mark of the paragraph's direction: the algorithm gives a control
// it removes the level of the character before it, which is then the
// paragraph's, as at the start of the text alone.  None where the text
// holds the end of a paragraph (the direction given to its first would be
// given to all).
wxString Before(const wxString& text, const VeskHanding& handing, bool right_to_left) {
  wxString before;
  if (!handing.reference.letter) return before;
  for (wxUniChar c : text) {
    if (VeskIsParagraphEnd(c)) return before;
  }
  before << wxUniChar(handing.reference.letter) << wxUniChar(right_to_left ? 0x200F : 0x200E)
         << kNonJoiner << kZeroWidthSpace;
  if (handing.lead) before << wxUniChar(handing.lead) << kNonJoiner << kZeroWidthSpace;
  return before;
}

size_t Bytes(const wxString& text) { return text.utf8_str().length(); }

bool IsOverrideOpener(wxUniChar c) { return c == wxUniChar(0x202D) || c == wxUniChar(0x202E); }

bool LeavesNoInk(PangoLayout* layout) {
  PangoRectangle ink;
  pango_layout_get_extents(layout, &ink, nullptr);
  return ink.width <= 0 || ink.height <= 0;
}

VeskTextExtent ExtentOf(PangoLayout* layout) {
  int units_wide = 0, units_high = 0;
  pango_layout_get_size(layout, &units_wide, &units_high);
  VeskTextExtent extent;
  extent.width = VeskExtentPixels(units_wide);
  extent.ascent = pango_layout_get_baseline(layout);
  extent.descent = int64_t(units_high) - extent.ascent;
  return extent;
}

}  // namespace

void VeskSetParagraphDirection(PangoLayout* layout, bool right_to_left) {
  pango_context_set_base_dir(pango_layout_get_context(layout),
                             right_to_left ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
  pango_layout_set_auto_dir(layout, FALSE);
  pango_layout_context_changed(layout);
}

// The carrier's bytes carry an empty shape (no ink, no width), an item
// of their own whose script the script runs still read; it stands after
// the override's opener, which gives the paragraph its direction before
// any letter does (but before marks that start a piece).  The reference
// stands before all and is handed in its family alone; the text keeps the
// direction it gives its paragraph alone (the first of its characters of
// a strong direction, left to right without one).
VeskLayoutPtr VeskNewHandedLayout(wxDC& dc, const wxString& text, const VeskHanding& handing,
                                  size_t* skipped) {
  const bool right_to_left = handing.reference.letter && VeskIsRightToLeft(text);
  const wxString before = Before(text, handing, right_to_left);
  if (skipped) *skipped = before.length();
  const size_t at = VeskCarrierShapedAsNothing(handing.carrier)
                        ? text.find(wxUniChar(handing.carrier))
                        : wxString::npos;
  VeskLayoutPtr layout = VeskNewLayout(dc, before + text);
  if (at == wxString::npos && before.empty()) return layout;
  PangoAttrList* attributes = pango_attr_list_new();
  const size_t reference = Bytes(before);
  if (reference > 0) {
    const size_t own = Bytes(before.substr(0, 4));
    Add(attributes, ShapedAsNothing(), 0, reference);
    Add(attributes, pango_attr_family_new(handing.reference.family->utf8_str()), 0, own);
    Add(attributes, pango_attr_fallback_new(FALSE), 0, own);
    VeskSetParagraphDirection(layout.get(), right_to_left);
  }
  if (at != wxString::npos) {
    // A carrier before the override (marks that start the piece) takes the
    // override's opener into its item, and the joiner before the opener
    // where the text before the piece joins it: else the marks share an
    // item with them and are set on them as on a letter, where the word
    // laid out whole starts their item with them (the opener there goes
    // with the level before).  The joiner still joins the piece's letters
    // from the item before theirs, as the shaper reads past an item.
    size_t end = at + 1;
    if (end + 1 < text.length() && text[end] == wxUniChar(0x200D) &&
        IsOverrideOpener(text[end + 1]))
      ++end;
    if (end < text.length() && IsOverrideOpener(text[end])) ++end;
    const size_t start = reference + Bytes(text.substr(0, at));
    Add(attributes, ShapedAsNothing(), start, start + Bytes(text.substr(at, end - at)));
  }
  pango_layout_set_attributes(layout.get(), attributes);
  pango_attr_list_unref(attributes);
  return layout;
}

void VeskDropHanded(size_t skipped, std::vector<VeskTextCluster>* clusters) {
  if (skipped == 0) return;
  size_t kept = 0;
  for (const VeskTextCluster& cluster : *clusters) {
    if (cluster.first < skipped) continue;
    (*clusters)[kept] = cluster;
    (*clusters)[kept++].first -= static_cast<uint32_t>(skipped);
  }
  clusters->resize(kept);
}

std::vector<VeskTextCluster> VeskLayOutClusters(wxDC& dc, const wxString& text,
                                                const VeskHanding& handing,
                                                const std::vector<bool>* added) {
  if (text.empty()) return std::vector<VeskTextCluster>();
  size_t skipped = 0;
  const VeskLayoutPtr layout = VeskNewHandedLayout(dc, text, handing, &skipped);
  std::vector<VeskTextCluster> clusters = VeskClustersOf(layout.get(), added, skipped);
  VeskDropHanded(skipped, &clusters);
  return clusters;
}

bool VeskDrawsNothing(wxDC& dc, const wxString& text, const VeskHanding& handing) {
  return LeavesNoInk(VeskNewHandedLayout(dc, text, handing).get());
}

VeskTextExtent VeskMeasureHanded(wxDC& dc, const wxString& text, const VeskHanding& handing) {
  return ExtentOf(VeskNewHandedLayout(dc, text, handing).get());
}

bool VeskMeasureOwnRuns(wxDC& dc, const wxString& text, const VeskHanding& handing,
                        const std::vector<bool>& added, int64_t* ascent, int64_t* descent,
                        VeskTextExtent* extent, bool* draws_nothing) {
  size_t skipped = 0;
  VeskLayoutPtr layout = VeskNewHandedLayout(dc, text, handing, &skipped);
  if (extent) *extent = ExtentOf(layout.get());
  if (draws_nothing) *draws_nothing = LeavesNoInk(layout.get());
  // Each run's first character is counted from the run before it: the
  // runs of a text of one level follow one another, forward or back, and
  // the text is walked once, not once for each run from its start.
  const char* bytes = pango_layout_get_text(layout.get());
  const char* counted = bytes;
  size_t first = 0;
  PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
  VeskRunWalk runs(layout.get());
  bool any = false;
  do {
    const PangoLayoutRun* run = runs.Run();
    runs.Next();
    if (!run) continue;  // the end of a line
    const char* start = bytes + run->item->offset;
    first = size_t(int64_t(first) + g_utf8_pointer_to_offset(counted, start));
    counted = start;
    bool own = false;
    for (size_t k = std::max(first, skipped); k < first + run->item->num_chars && !own; ++k)
      own = k - skipped < added.size() && !added[k - skipped];
    if (!own) continue;
    PangoRectangle logical;
    pango_layout_iter_get_run_extents(iter, nullptr, &logical);
    const int64_t baseline = pango_layout_iter_get_baseline(iter);
    const int64_t above = baseline - logical.y;
    const int64_t below = int64_t(logical.y) + logical.height - baseline;
    *ascent = any ? std::max(*ascent, above) : above;
    *descent = any ? std::max(*descent, below) : below;
    any = true;
  } while (pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
  return any;
}

bool VeskDrawHanded(wxDC& dc, const wxString& text, const VeskHanding& handing, double x,
                    double y) {
  cairo_t* cairo = VeskCairoOf(dc);
  if (!cairo) return false;
  VeskLayoutPtr layout = VeskNewHandedLayout(dc, text, handing);
  cairo_save(cairo);
  VeskShowLayout(cairo, dc, layout.get(), x, y);
  cairo_restore(cairo);
  return true;
}
