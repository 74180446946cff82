// VeskHtmlWindow (window.h): creation, page setting, layout and scroll bars,
// magnification, resizing and the pending page.  Painting is in
// window_paint.cpp, loading and anchors in window_load.cpp, the mouse in
// window_mouse.cpp.
#include "veskhtml/window/window.h"

#include <algorithm>

#include <wx/filesys.h>

#include "veskhtml/layout/container.h"
#include "veskhtml/layout/rendering_style.h"
#include "veskhtml/reader/values.h"
#include "veskhtml/window/form_panels.h"
#include "veskhtml/window/measuring_dc.h"
#include "veskhtml/window/parsing_structure.h"

wxIMPLEMENT_DYNAMIC_CLASS(VeskHtmlWindow, wxScrolledWindow);

namespace {
const char kEmptyPage[] = "<?xml version='1.0' encoding='utf-8'?><html><body></body></html>";

}  // namespace

VeskHtmlWindow::VeskHtmlWindow() : VeskHtmlWindowMouseHelper(this) { Init(); }

VeskHtmlWindow::VeskHtmlWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size, long style, const wxString& name)
    : VeskHtmlWindowMouseHelper(this) {
  Init();
  Create(parent, id, pos, size, style, name);
}

// The cell tree goes before the file system and the forms: deleting it
// destroys the panels of the page's form controls, which the forms read.
VeskHtmlWindow::~VeskHtmlWindow() {
  if (HasCapture()) ReleaseMouse();  // a drag may be under way
  m_autoScrollTimer.reset();
  m_selection.reset();
  m_widgetCells.clear();
  m_rootCell.reset();
  m_fs.reset();
  m_forms.reset();
  VeskHtmlPaintInfo::ViewGoes(this);
}

void VeskHtmlWindow::Init() {
  m_created = false;
  m_pagePending = false;
  m_fs.reset(new wxFileSystem);
  m_pageBackgroundColour = wxNullColour;
  m_magnification = 100;
  m_borderWidth = 0;
  m_backgroundRepeat = kRepeatBoth;
  m_makingSelection = false;
  m_lastDoubleClick = 0;
  m_dragStartPoint = wxPoint(0, 0);
  m_dragStartCell = nullptr;
  m_drawingLock = 0;
  m_pageGeneration = 0;
  m_inLayout = false;
  m_inScroll = false;
  m_mousePosition = wxPoint(0, 0);
}

// GTK sends the create event only when the window is shown (at once when
// its parent already is), so the window counts as created as soon as its
// panel exists.  A page set before then takes the place of the empty page.
bool VeskHtmlWindow::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                            const wxSize& size, long style, const wxString& name) {
  SetTargetWindow(this);
  SetBackgroundStyle(wxBG_STYLE_PAINT);  // every paint covers the client area
  const bool page_was_set = m_pagePending;
  if (!wxScrolledWindow::Create(parent, id, pos, size, style | wxHSCROLL | wxVSCROLL, name))
    return false;
  m_created = true;
  std::string ignored;
  if (m_pagePending) {
    m_pagePending = false;
    DoSetPage(m_pageSource, ignored);
  } else if (!page_was_set) {
    SetPage(kEmptyPage, ignored);
  }
  return true;
}

void VeskHtmlWindow::OnWindowCreate(wxWindowCreateEvent& event) {
  event.Skip();
  if (event.GetWindow() != this) return;  // a child's, passed up
  m_created = true;
  if (m_pagePending) {
    m_pagePending = false;
    std::string ignored;
    DoSetPage(m_pageSource, ignored);
  }
}

// ---------------------------------------------------------------------------
// Pages

bool VeskHtmlWindow::SetPage(const wxString& source, std::string& error) {
  m_openedTitle.clear();
  m_openedAnchor.clear();
  m_openedPage.clear();
  return DoSetPage(source, error);
}

bool VeskHtmlWindow::SetMagnification(int percent, std::string& error) {
  m_magnification = percent;
  return DoSetPage(m_pageSource, error);
}

void VeskHtmlWindow::SetFS(wxFileSystem* fs) {
  m_fs.release();
  m_fs.reset(fs);
}

void VeskHtmlWindow::OnSetTitle(const wxString& title) { m_openedTitle = title; }

void VeskHtmlWindow::OnFormSubmit(const VeskHtmlFormValues&, const std::string&,
                                  const std::string&) {}

void VeskHtmlWindow::ShowStatusText(const wxString&) {}

bool VeskHtmlWindow::DoSetPage(const wxString& source, std::string& error) {
  nextControlId = kFirstControlId;
  ++m_pageGeneration;
  if (&source != &m_pageSource) m_pageSource = source;
  m_selection.reset();
  m_dragStartCell = nullptr;
  ForgetLastCell();
  if (!m_created) {
    m_pagePending = true;
    error = "Window not yet created. Will call DoSetPage() when it has been created.";
    return false;
  }

  bool ok;
  {
    VeskMeasuringDC dc;
    SetPageBackgroundColour(wxNullColour);
    SetPageBackgroundImage(wxNullBitmap, kRepeatBoth);
    m_widgetCells.clear();
    m_rootCell.reset();
    error.clear();

    VeskHtmlParsingStructure structure;
    structure.SetWindow(this);
    structure.SetDC(&dc, GetContentScaleFactor());
    structure.SetFS(GetFS());
    structure.SetPageBackgroundColour(GetPageBackgroundColour());
    ok = structure.Parse(m_pageSource, m_magnification, error);

    VeskHtmlCell* root = structure.TakeRootCell();
    m_rootCell.reset(wxDynamicCast(root, VeskHtmlContainerCell));
    if (root && !m_rootCell) delete root;
    m_forms = structure.TakeFormsMap();
    m_submittedValues.clear();
    if (m_rootCell) m_widgetCells = structure.TakeWidgetCells();
    Scroll(0, 0);
  }

  if (ok && m_rootCell) {
    m_rootCell->SetIndents(m_borderWidth, m_borderWidth, m_borderWidth, m_borderWidth);
    m_rootCell->SetAlignHor(kAlignCenter);
    m_rootCell->InvalidateLayout();
    CreateLayout();
  }
  if (m_drawingLock == 0) {
    Refresh(true);
    Update();
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Layout

void VeskHtmlWindow::CreateLayout() {
  if (!m_rootCell || m_inLayout) return;
  m_inLayout = true;
  if (HasFlag(VESKHTML_SCROLLBAR_NEVER)) {
    SetScrollbars(1, 1, 0, 0);
    m_rootCell->Layout(GetClientSize().x);
  } else {
    LayoutForScrollBars();
  }
  m_inLayout = false;
  PlacePanels();
  if (!m_openedAnchor.empty()) ScrollToAnchor(m_openedAnchor);
}

// A vertical bar appears when the page is taller than the client area less
// one character height; the page is then laid out again for the narrower
// client area the bar leaves.  Both ranges stop at kMaxPageExtent, so that
// the toolkit's pixel sums of them stay within its integers.
void VeskHtmlWindow::LayoutForScrollBars() {
  int width = 0, height = 0;
  GetClientSize(&width, &height);
  m_rootCell->Layout(width);
  const int char_height = GetCharHeight();
  auto units = [](int64_t pixels) {
    return static_cast<int>(std::min<int64_t>(std::max<int64_t>(pixels, 0), kMaxPageExtent) /
                            kScrollUnit);
  };
  auto units_across = [this, &units]() { return units(m_rootCell->GetWidth()); };
  auto units_down = [this, &units, char_height]() {
    return units(int64_t(m_rootCell->GetHeight()) + char_height);
  };
  if (int64_t(height) < int64_t(m_rootCell->GetHeight()) + char_height) {
    SetScrollbars(kScrollUnit, kScrollUnit, units_across(), units_down(), 0, 0, false);
    GetClientSize(&width, &height);
    m_rootCell->Layout(width);
    SetScrollbars(kScrollUnit, kScrollUnit, units_across(), units_down(), 0, 0, false);
  } else {
    SetScrollbars(kScrollUnit, 1, units_across(), 0, 0, 0, false);
    m_rootCell->Layout(width);
  }
}

void VeskHtmlWindow::OnSize(wxSizeEvent&) {
  if (m_inLayout) return;  // the scroll bars changed the client area; CreateLayout re-reads it
  CreateLayout();
  if (m_selection) {
    m_selection->Set(m_selection->GetFromCell(), m_selection->GetToCell());
    m_selection->ClearCharRanges();
  }
  Refresh(true);
  Update();
}

// The window's events; the table stays as written to the end of the file.
// clang-format off
wxBEGIN_EVENT_TABLE(VeskHtmlWindow, wxScrolledWindow)
  EVT_VESKHTML_FORM_SUBMIT(wxID_ANY, VeskHtmlWindow::OnFormSubmitEvent)
  EVT_SIZE(VeskHtmlWindow::OnSize)
  EVT_LEFT_DOWN(VeskHtmlWindow::OnMouseDown)
  EVT_LEFT_UP(VeskHtmlWindow::OnMouseUp)
  EVT_RIGHT_UP(VeskHtmlWindow::OnMouseUp)
  EVT_MOTION(VeskHtmlWindow::OnMouseMove)
  EVT_ERASE_BACKGROUND(VeskHtmlWindow::OnEraseBackground)
  EVT_PAINT(VeskHtmlWindow::OnPaint)
  EVT_WINDOW_CREATE(VeskHtmlWindow::OnWindowCreate)
  EVT_LEFT_DCLICK(VeskHtmlWindow::OnDoubleClick)
  EVT_ENTER_WINDOW(VeskHtmlWindow::OnMouseEnter)
  EVT_LEAVE_WINDOW(VeskHtmlWindow::OnMouseLeave)
  EVT_MOUSE_CAPTURE_LOST(VeskHtmlWindow::OnMouseCaptureLost)
  EVT_KEY_UP(VeskHtmlWindow::OnKeyUp)
  EVT_CHAR_HOOK(VeskHtmlWindow::OnFormKey)
  EVT_MENU(wxID_COPY, VeskHtmlWindow::OnCopy)
  wx__DECLARE_EVT1(wxEVT_TEXT_COPY, wxID_ANY, wxCommandEventHandler(VeskHtmlWindow::OnCopy))
wxEND_EVENT_TABLE()
