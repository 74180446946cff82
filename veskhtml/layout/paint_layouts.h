// The layouts of the texts a word's runs hand over in one paint
// (paint_layouts.cpp).
#ifndef VESKHTML_PAINT_LAYOUTS_H
#define VESKHTML_PAINT_LAYOUTS_H

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include <wx/string.h>

#include "pango_text.h"
#include "word_pieces.h"

class wxDC;

// A word cut into many pieces holds few different texts (a bracket, a
// letter of each script, the same few again and again), and laying a
// text out is most of what drawing it costs: the runs drawn in one paint,
// or in one highlighted band, lay each different text out once.  At most
// kKept layouts are kept, the one drawn least recently let go first, so
// that a paint holds no more of them however many different texts its
// word holds.
class VeskPaintLayouts {
public:
  static constexpr size_t kKept = 64;

  explicit VeskPaintLayouts(wxDC& dc);

  // Draws a text at (x, y) as the toolkit draws text: a layout on the
  // graphics context's cairo context in the device context's font, shown
  // at the text colour.  False, drawing nothing, where the toolkit would
  // do more (an underlined or struck-through font, a solid background) or
  // draws without cairo: the toolkit is then to draw it.
  bool Draw(wxDC& dc, const wxString& text, int x, int y);

private:
  struct Laid {
    VeskLayoutPtr layout;
    uint64_t drawn;  // the draw that used it last
  };
  PangoLayout* LaidOut(wxDC& dc, const wxString& text);
  void LetTheLeastRecentGo();

  cairo_t* m_cairo;
  uint64_t m_draws = 0;
  std::unordered_map<wxString, Laid, VeskPieceTextHash, VeskPieceTextEqual> m_laid_out;
};

#endif  // VESKHTML_PAINT_LAYOUTS_H
