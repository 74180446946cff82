// One parse of a page (VeskHtmlParsingStructure::Parse, parsing_structure.h)
// and the measuring device context (measuring_dc.h).
#include "veskhtml/window/parsing_structure.h"

#include "veskhtml/layout/cell.h"
#include "veskhtml/reader/qd_parser.h"
#include "veskhtml/reader/utf8.h"
#include "veskhtml/window/html_handler.h"
#include "veskhtml/window/measuring_dc.h"

// A one-by-one bitmap gives the context a surface to measure text on without any window, and the
// text mapping mode keeps one logical unit per pixel.
VeskMeasuringDC::VeskMeasuringDC() : m_bitmap(1, 1) {
  SelectObject(m_bitmap);
  SetMapMode(wxMM_TEXT);
}

// The bitmap is deselected before the context is destroyed, so it is not left selected in it.
VeskMeasuringDC::~VeskMeasuringDC() { SelectObject(wxNullBitmap); }

bool VeskHtmlParsingStructure::Parse(const wxString& source, int magnification,
                                     std::string& error) {
  error.clear();
  // Used only when no context was set: this parse makes its own, keeps the current pixel scale,
  // and unsets it before own_dc deletes it, so no pointer to it remains.
  std::unique_ptr<VeskMeasuringDC> own_dc;
  if (!GetDC()) {
    own_dc.reset(new VeskMeasuringDC);
    SetDC(own_dc.get(), m_pixelScale);
  }
  bool ok = true;
  try {
    const std::string bytes = VeskToUTF8(source);
    VeskQDMemoryInput input(bytes);
    VeskQDHTMLHandler handler(this, magnification);
    VeskQDParser parser;
    parser.parse(handler, input);
  } catch (const VeskQDException& exception) {
    error = exception.what();
    ok = false;
  } catch (...) {
    error = "An unknown exception occurred while parsing HTML.";
    ok = false;
  }
  // A failed parse leaves no partial tree, forms or widget cells, so a caller takes either a whole
  // page or nothing.
  if (!ok) {
    SetRootCell(nullptr);
    m_forms.reset();
    m_widgetCells.clear();
  }
  if (own_dc) SetDC(nullptr, m_pixelScale);
  return ok;
}
