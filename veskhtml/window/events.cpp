// The widget's event classes and the mouse helper (events.h).
#include "veskhtml/window/events.h"

#include <wx/debug.h>
#include <wx/window.h>

#include "veskhtml/layout/cell.h"

// Form submission uses a plain wxCommandEvent and needs no class of its own.
wxDEFINE_EVENT(VESKHTML_CELL_CLICKED, VeskHtmlCellEvent);
wxDEFINE_EVENT(VESKHTML_CELL_HOVER, VeskHtmlCellEvent);
wxDEFINE_EVENT(VESKHTML_LINK_CLICKED, VeskHtmlLinkEvent);
wxDEFINE_EVENT(VESKHTML_FORM_SUBMIT, wxCommandEvent);

wxIMPLEMENT_DYNAMIC_CLASS(VeskHtmlCellEvent, wxCommandEvent);
wxIMPLEMENT_DYNAMIC_CLASS(VeskHtmlLinkEvent, wxCommandEvent);

// wxIMPLEMENT_DYNAMIC_CLASS needs a default constructor to create the event by its class info.
VeskHtmlCellEvent::VeskHtmlCellEvent()
    : wxCommandEvent(wxEVT_NULL, 0), m_cell(nullptr), m_point(0, 0), m_linkClicked(false) {}

VeskHtmlCellEvent::VeskHtmlCellEvent(wxEventType type, int id, VeskHtmlCell* cell,
                                     const wxPoint& point, const wxMouseEvent& event)
    : wxCommandEvent(type, id),
      m_cell(cell),
      m_mouseEvent(event),
      m_point(point),
      m_linkClicked(false) {}

// wxWidgets clones an event when it is queued rather than processed at once, so Clone must copy
// every member, including the mouse event.
wxEvent* VeskHtmlCellEvent::Clone() const { return new VeskHtmlCellEvent(*this); }

VeskHtmlLinkEvent::VeskHtmlLinkEvent() : wxCommandEvent(wxEVT_NULL, 0) {}

// A link event's type is always VESKHTML_LINK_CLICKED; only the id varies.
VeskHtmlLinkEvent::VeskHtmlLinkEvent(int id, const VeskHtmlLinkInfo& link)
    : wxCommandEvent(VESKHTML_LINK_CLICKED, id), m_link(link) {}

wxEvent* VeskHtmlLinkEvent::Clone() const { return new VeskHtmlLinkEvent(*this); }

// ---------------------------------------------------------------------------
// The mouse helper

VeskHtmlWindowMouseHelper::VeskHtmlWindowMouseHelper(VeskHtmlWindowInterface* window)
    : m_mouseMoved(false), m_lastLink(nullptr), m_lastCell(nullptr), m_window(window) {}

VeskHtmlWindowMouseHelper::~VeskHtmlWindowMouseHelper() {}

// After this call, the next HandleIdle treats any non-null cell as newly entered and sets the
// cursor and status text again.
void VeskHtmlWindowMouseHelper::ForgetLastCell() {
  m_lastLink = nullptr;
  m_lastCell = nullptr;
}

bool VeskHtmlWindowMouseHelper::OnCellClicked(VeskHtmlCell* cell, int x, int y,
                                              const wxMouseEvent& event) {
  // With a null cell, the function returns false without sending any event.
  wxCHECK_MSG(cell, false, "can't be called with NULL cell");
  wxWindow* window = m_window->GetWindow();
  VeskHtmlCellEvent cell_event(VESKHTML_CELL_CLICKED, window->GetId(), cell, wxPoint(x, y),
                               event);
  cell_event.SetEventObject(window);
  // If a handler processes the event without skipping it, the cell's own click handling is
  // suppressed. The return value is the event's link-clicked flag as left by processing.
  if (!window->GetEventHandler()->ProcessEvent(cell_event))
    cell->ProcessMouseClick(m_window, wxPoint(x, y), event);
  // The click may have replaced the page: the cell is not touched again.
  return cell_event.GetLinkClicked();
}

void VeskHtmlWindowMouseHelper::OnCellMouseHover(VeskHtmlCell* cell, int x, int y) {
  wxWindow* window = m_window->GetWindow();
  // A hover carries an empty mouse event, since it comes from idle handling and not from a mouse
  // message.
  VeskHtmlCellEvent hover(VESKHTML_CELL_HOVER, window->GetId(), cell, wxPoint(x, y),
                          wxMouseEvent());
  hover.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(hover);
}

// The cursor and link are looked up only when the cell under the mouse changes, and the status
// text changes only when the link does. Staying over the same non-null cell sends a hover event on
// each call instead.
void VeskHtmlWindowMouseHelper::HandleIdle(VeskHtmlCell* cell, const wxPoint& point) {
  if (cell != m_lastCell) {
    const VeskHtmlLinkInfo* link = cell ? cell->GetLinkAt(point.x, point.y) : nullptr;
    const wxCursor cursor =
        cell ? cell->GetCursorFor(m_window) : m_window->GetStockCursor(kCursorDefault);
    m_window->GetWindow()->SetCursor(cursor);
    if (link != m_lastLink) {
      m_window->ShowStatusText(link ? link->GetHref() : wxString());
      m_lastLink = link;
    }
    m_lastCell = cell;
  } else if (cell) {
    OnCellMouseHover(cell, point.x, point.y);
  }
  m_mouseMoved = false;
}
