// The widget's events and its mouse helper.
//
// VeskHtmlCellEvent reports a click on a cell (VESKHTML_CELL_CLICKED) or a
// pointer moving within one (VESKHTML_CELL_HOVER); VeskHtmlLinkEvent
// reports a clicked link (VESKHTML_LINK_CLICKED).  All are command events
// that the window sends to its own event handler, synchronously.
// VESKHTML_FORM_SUBMIT is a plain command event that form controls post to
// the window: its integer is the form number, its extra long the page
// generation the control was made for.
//
// VeskHtmlWindowMouseHelper is the part of the window that turns a click on
// a cell into a cell event and, when nobody handles that, into the cell's
// own click (which reports its link), and that follows the cell under the
// pointer at idle time: the cursor, the status text of the link, hover
// events.  The last cell and link it remembers are compared only, never
// followed; a new page forgets them.
#ifndef VESKHTML_EVENTS_H
#define VESKHTML_EVENTS_H

#include <wx/event.h>

#include "veskhtml/layout/shared.h"

class VeskHtmlCell;

class VeskHtmlCellEvent : public wxCommandEvent {
public:
  VeskHtmlCellEvent();
  VeskHtmlCellEvent(wxEventType type, int id, VeskHtmlCell* cell, const wxPoint& point,
                    const wxMouseEvent& event);
  VeskHtmlCellEvent(const VeskHtmlCellEvent& other) = default;  // for Clone

  // Not owned; the cell may be gone once the event has been handled.
  VeskHtmlCell* GetCell() const { return m_cell; }
  // The position relative to the cell.
  wxPoint GetPoint() const { return m_point; }
  const wxMouseEvent& GetMouseEvent() const { return m_mouseEvent; }
  // A handler says that it followed a link.
  void SetLinkClicked(bool clicked) { m_linkClicked = clicked; }
  bool GetLinkClicked() const { return m_linkClicked; }

  wxEvent* Clone() const override;

private:
  VeskHtmlCell* m_cell;
  wxMouseEvent m_mouseEvent;
  wxPoint m_point;
  bool m_linkClicked;

  wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(VeskHtmlCellEvent);
};

class VeskHtmlLinkEvent : public wxCommandEvent {
public:
  VeskHtmlLinkEvent();
  VeskHtmlLinkEvent(int id, const VeskHtmlLinkInfo& link);
  VeskHtmlLinkEvent(const VeskHtmlLinkEvent& other) = default;  // for Clone

  const VeskHtmlLinkInfo& GetLinkInfo() const { return m_link; }

  wxEvent* Clone() const override;

private:
  VeskHtmlLinkInfo m_link;

  wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(VeskHtmlLinkEvent);
};

wxDECLARE_EVENT(VESKHTML_CELL_CLICKED, VeskHtmlCellEvent);
wxDECLARE_EVENT(VESKHTML_CELL_HOVER, VeskHtmlCellEvent);
wxDECLARE_EVENT(VESKHTML_LINK_CLICKED, VeskHtmlLinkEvent);
wxDECLARE_EVENT(VESKHTML_FORM_SUBMIT, wxCommandEvent);

typedef void (wxEvtHandler::*VeskHtmlCellEventFunction)(VeskHtmlCellEvent&);
typedef void (wxEvtHandler::*VeskHtmlLinkEventFunction)(VeskHtmlLinkEvent&);
#define VeskHtmlCellEventHandler(func) wxEVENT_HANDLER_CAST(VeskHtmlCellEventFunction, func)
#define VeskHtmlLinkEventHandler(func) wxEVENT_HANDLER_CAST(VeskHtmlLinkEventFunction, func)
#define EVT_VESKHTML_CELL_CLICKED(id, fn) \
  wx__DECLARE_EVT1(VESKHTML_CELL_CLICKED, id, VeskHtmlCellEventHandler(fn))
#define EVT_VESKHTML_CELL_HOVER(id, fn) \
  wx__DECLARE_EVT1(VESKHTML_CELL_HOVER, id, VeskHtmlCellEventHandler(fn))
#define EVT_VESKHTML_LINK_CLICKED(id, fn) \
  wx__DECLARE_EVT1(VESKHTML_LINK_CLICKED, id, VeskHtmlLinkEventHandler(fn))
#define EVT_VESKHTML_FORM_SUBMIT(id, fn) \
  wx__DECLARE_EVT1(VESKHTML_FORM_SUBMIT, id, wxCommandEventHandler(fn))

class VeskHtmlWindowMouseHelper {
public:
  // The window's own interface; its window receives the events.
  explicit VeskHtmlWindowMouseHelper(VeskHtmlWindowInterface* window);
  virtual ~VeskHtmlWindowMouseHelper();

  // Sends a cell-clicked event; when no handler processes it, the cell
  // processes the click (and reports its link).  The answer is the event's
  // link-clicked flag.  The cell must not be null.
  bool OnCellClicked(VeskHtmlCell* cell, int x, int y, const wxMouseEvent& event);
  // Sends a hover event for a pointer that moved within the cell.
  virtual void OnCellMouseHover(VeskHtmlCell* cell, int x, int y);
  // At idle after the pointer moved: cell is the cell under the pointer
  // (or null), point the pointer relative to it.
  void HandleIdle(VeskHtmlCell* cell, const wxPoint& point);

protected:
  void SetMouseMoved(bool moved) { m_mouseMoved = moved; }
  bool HasMouseMoved() const { return m_mouseMoved; }
  // The cell tree is going away: nothing remembered refers into it.
  void ForgetLastCell();

private:
  bool m_mouseMoved;
  const VeskHtmlLinkInfo* m_lastLink;  // compared only
  const VeskHtmlCell* m_lastCell;      // compared only
  VeskHtmlWindowInterface* m_window;
};

#endif
