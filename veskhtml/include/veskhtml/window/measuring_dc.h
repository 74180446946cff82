// VeskMeasuringDC: the device context a parse measures text in, a memory
// context on a 1 x 1 bitmap in text mode (one logical unit per pixel).  It
// needs no window, and no window exists yet when a page is set early.
#ifndef VESKHTML_MEASURING_DC_H
#define VESKHTML_MEASURING_DC_H

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

class VeskMeasuringDC : public wxMemoryDC {
public:
  VeskMeasuringDC();
  ~VeskMeasuringDC() override;

private:
  wxBitmap m_bitmap;
};

#endif
