// Pieces of a cut word handed to the display system with a carrier
// (shaped_text.h): the carrier letter shaped as nothing, so that the
// characters after it take its script but it leaves no ink and no width.
#include "pango_text.h"

namespace {

// A layout of a text that holds a carrier: the carrier's bytes carry an
// empty shape (no ink, no width), an item of their own whose script the
// script runs still read.  It stands after the override's opener, which
// gives the paragraph its direction before any letter does.
VeskLayoutPtr NewCarriedLayout(wxDC& dc, const wxString& text, uint32_t carrier) {
  const size_t at =
      VeskCarrierShapedAsNothing(carrier) ? text.find(wxUniChar(carrier)) : wxString::npos;
  VeskLayoutPtr layout = VeskNewLayout(dc, text);
  if (at == wxString::npos) return layout;
  const size_t start = text.substr(0, at).utf8_str().length();
  const size_t end = start + wxString(text[at]).utf8_str().length();
  PangoRectangle nothing = {0, 0, 0, 0};
  PangoAttribute* shape = pango_attr_shape_new(&nothing, &nothing);
  shape->start_index = static_cast<guint>(start);
  shape->end_index = static_cast<guint>(end);
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, shape);
  pango_layout_set_attributes(layout.get(), attributes);
  pango_attr_list_unref(attributes);
  return layout;
}

}  // namespace

std::vector<VeskTextCluster> VeskLayOutClusters(wxDC& dc, const wxString& text,
                                                uint32_t carrier) {
  if (text.empty()) return std::vector<VeskTextCluster>();
  return VeskClustersOf(NewCarriedLayout(dc, text, carrier).get());
}

bool VeskDrawsNothing(wxDC& dc, const wxString& text, uint32_t carrier) {
  PangoRectangle ink;
  pango_layout_get_extents(NewCarriedLayout(dc, text, carrier).get(), &ink, nullptr);
  return ink.width <= 0 || ink.height <= 0;
}

void VeskMeasureCarried(wxDC& dc, const wxString& text, uint32_t carrier, int64_t* width,
                        int64_t* height, int64_t* descent) {
  VeskLayoutPtr layout = NewCarriedLayout(dc, text, carrier);
  int units_wide = 0, units_high = 0;
  pango_layout_get_size(layout.get(), &units_wide, &units_high);
  *width = VeskExtentPixels(units_wide);
  *height = VeskExtentPixels(units_high);
  *descent = VeskExtentPixels(int64_t(units_high) - pango_layout_get_baseline(layout.get()));
}

bool VeskDrawCarried(wxDC& dc, const wxString& text, uint32_t carrier, int x, int y) {
  cairo_t* cairo = VeskCairoOf(dc);
  if (!cairo) return false;
  VeskLayoutPtr layout = NewCarriedLayout(dc, text, carrier);
  const wxColour colour = dc.GetTextForeground();
  cairo_save(cairo);
  cairo_set_source_rgba(cairo, colour.Red() / 255.0, colour.Green() / 255.0,
                        colour.Blue() / 255.0, colour.Alpha() / 255.0);
  cairo_move_to(cairo, x, y);
  pango_cairo_show_layout(cairo, layout.get());
  cairo_restore(cairo);
  return true;
}
