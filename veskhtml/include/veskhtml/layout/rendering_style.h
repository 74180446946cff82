// What drawing passes down the cell tree: the paint state and the policy
// that colours selected text.
//
// The painter makes one VeskHtmlPaintInfo per paint.  Containers move its
// selection state as they pass the selection's first and last cells; colour
// and font cells set its text colours and underline flag on the way.  The
// device context's background mode doubles as the record of which colours
// are in force: solid while selected colours (or an explicit text
// background) are set, transparent otherwise.
#ifndef VESKHTML_RENDERING_STYLE_H
#define VESKHTML_RENDERING_STYLE_H

#include <cstdint>

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include "veskhtml/layout/shared.h"

class wxDC;

class VeskHtmlRenderingStyle {
public:
  virtual ~VeskHtmlRenderingStyle();
  // Colour of selected text, given the colour it would have outside.
  virtual wxColour GetSelectedTextColour(const wxColour& normal) = 0;
  // Background of selected text, given the background outside.
  virtual wxColour GetSelectedTextBgColour(const wxColour& normal) = 0;
};

// The system's highlight colours, whatever the text's own colours.
class VeskDefaultHtmlRenderingStyle : public VeskHtmlRenderingStyle {
public:
  wxColour GetSelectedTextColour(const wxColour& normal) override;
  wxColour GetSelectedTextBgColour(const wxColour& normal) override;
};

enum eSelectionState {
  kSelNone = 0,     // outside the selection
  kSelInside = 1,   // inside it
  kSelBoundary = 2  // the selection starts or ends in the cell being drawn
};

// Its life is the paint's: what the paint draws is kept for the next one
// (the kept layouts of long shaped words), so one is neither copied nor
// made for anything else.  `view` stands for what is painted (the window):
// what each view's latest paint drew is kept, whatever other views paint
// between two of its paints.
struct VeskHtmlPaintInfo {
  explicit VeskHtmlPaintInfo(const void* view = nullptr);
  ~VeskHtmlPaintInfo();
  VeskHtmlPaintInfo(const VeskHtmlPaintInfo&) = delete;
  VeskHtmlPaintInfo& operator=(const VeskHtmlPaintInfo&) = delete;

  VeskHtmlSelection* selection;   // null when nothing is selected
  VeskHtmlRenderingStyle* style;  // not owned
  int selectionState;
  wxColour fgColour;  // set by the last colour cell
  wxColour bgColour;  // set by the last colour cell
  bool underline;     // set by font cells
  wxColour pageBgColour;

  // The view paints no more (its window goes): what it drew is kept as
  // what no paint shows, and its address may stand for another view.
  static void ViewGoes(const void* view);
};

// Switches the device context between selected and normal text colours.
void ApplySelectionColours(wxDC& dc, VeskHtmlPaintInfo& info, bool selected);

// The part of the page, in the device context's logical coordinates, that
// its surface shows: nothing drawn outside it can be seen, so cells that
// would make bitmaps for what they draw make them for this part only.
wxRect VeskDrawableArea(const wxDC& dc);

// The part of a rectangle, given in logical coordinates of any size, that
// the device context's surface shows, widened by 2 pixels on every side so
// that a pen's stroke along a cut edge stays out of sight; empty when none
// of it shows.  Drawing only this part keeps every coordinate the toolkit
// is handed within its integers, however far the rectangle reaches.
wxRect VeskVisiblePart(const wxDC& dc, int64_t left, int64_t top, int64_t width,
                       int64_t height);

#endif
