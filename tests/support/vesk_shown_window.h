// A fixture for display tests of one page at a time: a VeskHtmlWindow
// filling the 400 x 300 client area of a shown frame of its own, made
// before each test and destroyed after it.  Needs a display (gui.cmake).
//
// Tests that watch what the window does (its submissions) give it as
// their own subclass of VeskHtmlWindow, made from the parent alone.
#ifndef TESTS_SUPPORT_VESK_SHOWN_WINDOW_H
#define TESTS_SUPPORT_VESK_SHOWN_WINDOW_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/frame.h>

#include "gui_test.h"
#include "vesk_page.h"
#include "veskhtml/window/window.h"

// Sends a mouse event of this type at a client point of the window, the
// left button down while it is pressed or dragged.
inline void SendMouse(wxWindow* window, wxEventType type, const wxPoint& client) {
  wxMouseEvent event(type);
  event.SetPosition(client);
  event.SetEventObject(window);
  event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
  window->GetEventHandler()->ProcessEvent(event);
}

template <class HtmlWindow>
class ShownWindowTestOf : public testing::Test {
protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "page");
    frame->SetClientSize(400, 300);
    html = new HtmlWindow(frame);
    frame->Show();
    PumpEvents();
  }
  void TearDown() override {
    if (html->HasCapture()) html->ReleaseMouse();  // a drag may be under way
    delete frame;
    PumpEvents();
  }

  // Sets the page made of this body; it must parse.
  void Set(const std::string& body) {
    std::string error;
    ASSERT_TRUE(html->SetPage(wxString::FromUTF8(Page(body)), error)) << error;
  }

  // The window's form-control panels (its children named "panel"), in
  // creation order.
  std::vector<wxWindow*> Panels() const {
    std::vector<wxWindow*> panels;
    for (wxWindow* child : html->GetChildren())
      if (child->GetName() == "panel") panels.push_back(child);
    return panels;
  }

  // SendMouse to the fixture's window.
  void Mouse(wxEventType type, const wxPoint& client) { SendMouse(html, type, client); }

  wxFrame* frame = nullptr;
  HtmlWindow* html = nullptr;
};

typedef ShownWindowTestOf<VeskHtmlWindow> ShownWindowTest;

#endif
