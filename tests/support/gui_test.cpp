// Helpers for display tests (gui_test.h).
#include "gui_test.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

namespace {
// The innermost live ExpectedAssertions, or null when none is; instances chain to the one they
// hide through m_outer.
ExpectedAssertions* g_expected = nullptr;
}

// Each instance pushes itself, so nested scopes collect into the innermost; they must end in
// reverse order for the outer to be restored.
ExpectedAssertions::ExpectedAssertions() : m_outer(g_expected) { g_expected = this; }

ExpectedAssertions::~ExpectedAssertions() { g_expected = m_outer; }

void RecordToolkitAssertion(const std::string& message) {
  // Only the innermost collector receives the message; outer collectors see nothing.
  if (g_expected)
    g_expected->m_messages.push_back(message);
  else
    ADD_FAILURE() << "Unexpected toolkit assertion: " << message;
}

void OnToolkitAssertion(const wxString& file, int line, const wxString&,
                        const wxString& condition, const wxString& message) {
  // Falls back to the condition when the message is empty, giving for example "x > 0
  // (file.cpp:12)".
  RecordToolkitAssertion(
      std::string(message.empty() ? condition.utf8_str() : message.utf8_str()) + " (" +
      std::string(file.utf8_str()) + ":" + std::to_string(line) + ")");
}

Canvas::Canvas(int width, int height, const wxColour& fill, double scale) {
  if (scale == 1)
    m_bitmap.Create(width, height, 24);
  else
    m_bitmap.CreateWithDIPSize(wxSize(width, height), scale, 24);
  m_dc.SelectObject(m_bitmap);
  m_dc.SetBackground(wxBrush(fill));
  m_dc.Clear();
}

Canvas::~Canvas() { m_dc.SelectObject(wxNullBitmap); }

wxImage Canvas::Snapshot() {
  m_dc.SelectObject(wxNullBitmap);
  wxImage image = m_bitmap.ConvertToImage();
  m_dc.SelectObject(m_bitmap);
  return image;
}

// Takes a whole snapshot on every call, so reading many pixels is cheaper through one Snapshot and
// PixelText.
wxColour Canvas::Pixel(int x, int y) {
  const wxImage image = Snapshot();
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

void Canvas::ClearForText() {
  m_dc.SetBackground(*wxWHITE_BRUSH);
  m_dc.Clear();
  m_dc.SetTextForeground(*wxBLACK);
  m_dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

std::string ColourText(const wxColour& colour) {
  return std::to_string(colour.Red()) + "," + std::to_string(colour.Green()) + "," +
         std::to_string(colour.Blue());
}

std::string PixelText(const wxImage& image, int x, int y) {
  return ColourText(wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)));
}

void PumpEvents() {
  for (int round = 0; round < 4; ++round) {
    wxTheApp->Yield(true);
    wxMilliSleep(5);
  }
  // A last yield delivers what was posted during the final sleep.
  wxTheApp->Yield(true);
}

void PumpEventsFor(int milliseconds) {
  wxStopWatch watch;
  // Yields at least once, even for a zero or negative time.
  do {
    wxTheApp->Yield(true);
    wxMilliSleep(5);
  } while (watch.Time() < milliseconds);
}
