// Helpers for tests that run with a display (see gui.cmake): expected
// toolkit assertions, a memory canvas whose pixels can be read back, and
// pumping the toolkit's pending events.
//
// Any toolkit assertion that a test does not expect fails that test.
#ifndef TESTS_SUPPORT_GUI_TEST_H
#define TESTS_SUPPORT_GUI_TEST_H

#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

// While alive, toolkit assertion messages are collected instead of failing
// the test.
class ExpectedAssertions {
public:
  ExpectedAssertions();
  ~ExpectedAssertions();
  const std::vector<std::string>& messages() const { return m_messages; }

private:
  std::vector<std::string> m_messages;
  ExpectedAssertions* m_outer;
  friend void RecordToolkitAssertion(const std::string& message);
};

void RecordToolkitAssertion(const std::string& message);

// The toolkit's assertion handler for test programs (wxSetAssertHandler):
// records the message with RecordToolkitAssertion.
void OnToolkitAssertion(const wxString& file, int line, const wxString& function,
                        const wxString& condition, const wxString& message);

// A 24-bit bitmap selected into a memory device context, filled white.
class Canvas {
public:
  // A content scale other than 1 makes a bitmap of that many pixels to
  // each of the canvas's (its snapshots are of those pixels).
  Canvas(int width, int height, const wxColour& fill = *wxWHITE, double scale = 1);
  ~Canvas();
  wxMemoryDC& dc() { return m_dc; }
  // The pixels as they are now (the bitmap is deselected and selected
  // again around the copy).
  wxImage Snapshot();
  wxColour Pixel(int x, int y);
  // Cleared white, for black text on a transparent background.
  void ClearForText();

private:
  wxBitmap m_bitmap;
  wxMemoryDC m_dc;
};

// Lets the toolkit deliver what is pending (sizes, paints, window creation)
// although the tests run no event loop of their own.
void PumpEvents();

// Lets the toolkit deliver what is pending for about the time given.
void PumpEventsFor(int milliseconds);

// "r,g,b" for readable failure messages.
std::string ColourText(const wxColour& colour);

// ColourText of one pixel of an image.
std::string PixelText(const wxImage& image, int x, int y);

#endif
