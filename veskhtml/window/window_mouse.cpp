// The mouse in VeskHtmlWindow (window.h): clicks on cells and links, the
// pointer's cell at idle time, and the stock cursors.  The selection's
// part of the mouse is in window_selection.cpp.
//
// The pointer position is the one of the last mouse event, not a query of
// the screen: not every display system tells a program where its pointer
// is.
#include "veskhtml/window/window.h"

#include <wx/module.h>

#include "veskhtml/layout/container.h"

namespace {

// Made on first use, kept until the toolkit shuts down.
wxCursor* g_linkCursor = nullptr;
wxCursor* g_textCursor = nullptr;

class VeskHtmlCursorModule : public wxModule {
public:
  bool OnInit() override { return true; }
  void OnExit() override {
    delete g_linkCursor;
    g_linkCursor = nullptr;
    delete g_textCursor;
    g_textCursor = nullptr;
  }

private:
  wxDECLARE_DYNAMIC_CLASS(VeskHtmlCursorModule);
};

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(VeskHtmlCursorModule, wxModule);

wxCursor VeskHtmlWindow::GetStockCursor(eHtmlCursorKind kind) {
  if (kind == kCursorLink) {
    if (!g_linkCursor) g_linkCursor = new wxCursor(wxCURSOR_HAND);
    return *g_linkCursor;
  }
  if (kind == kCursorText) {
    if (!g_textCursor) g_textCursor = new wxCursor(wxCURSOR_IBEAM);
    return *g_textCursor;
  }
  return *wxSTANDARD_CURSOR;
}

wxPoint VeskHtmlWindow::PagePosition(const wxPoint& client) const {
  const VeskPagePoint offset = ViewOffset();
  return VeskPagePoint{offset.x + client.x, offset.y + client.y}.Clamped();
}

VeskPagePoint VeskHtmlWindow::ViewOffset() const {
  int unit_x = 0, unit_y = 0;
  GetViewStart(&unit_x, &unit_y);
  int pixels_x = 0, pixels_y = 0;
  GetScrollPixelsPerUnit(&pixels_x, &pixels_y);
  return {int64_t(unit_x) * pixels_x, int64_t(unit_y) * pixels_y};
}

// The release that ends a drag that made a selection is no click.
void VeskHtmlWindow::OnMouseUp(wxMouseEvent& event) {
  if (m_makingSelection) {
    EndDrag();
    if (m_selection) return;
  }
  SetFocus();
  const wxPoint point = PagePosition(event.GetPosition());
  if (!m_rootCell) return;
  VeskHtmlCell* cell = m_rootCell->FindCellAt(point.x, point.y, kFindExact);
  if (!cell) return;
  const wxPoint corner = cell->GetAbsPos();
  OnCellClicked(cell, point.x - corner.x, point.y - corner.y, event);
}

// Under a drag's mouse grab the display system sends no leave event: the
// motion itself tells that the pointer has left the window.
void VeskHtmlWindow::OnMouseMove(wxMouseEvent& event) {
  m_mousePosition = event.GetPosition();
  SetMouseMoved(true);
  if (m_makingSelection && HasCapture()) StartAutoScroll(m_mousePosition);
}

void VeskHtmlWindow::OnInternalIdle() {
  Update();
  wxScrolledWindow::OnInternalIdle();
  if (!m_rootCell || !HasMouseMoved()) return;
  const wxPoint point = PagePosition(m_mousePosition);
  VeskHtmlCell* cell = m_rootCell->FindCellAt(point.x, point.y, kFindExact);
  if (m_makingSelection) ExtendSelection(point, cell);
  HandleIdle(cell, cell ? point - cell->GetAbsPos() : point);
}

void VeskHtmlWindow::NotifyLinkClicked(const VeskHtmlLinkInfo& link) { OnLinkClicked(link); }

// A handler may set a new page: the link is a copy, and nothing of the old
// page is used after the event.
void VeskHtmlWindow::OnLinkClicked(const VeskHtmlLinkInfo& link) {
  const wxString href = link.GetHref();
  const wxMouseEvent* mouse = link.GetEvent();
  const bool left_release = !mouse || mouse->GetEventType() == wxEVT_LEFT_UP;
  VeskHtmlLinkEvent event(GetId(), link);
  event.SetEventObject(this);
  if (GetEventHandler()->ProcessEvent(event) || !left_release) return;
  std::string ignored;
  LoadPage(href, ignored);
}
