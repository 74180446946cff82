// Selection, the clipboard and auto-scroll in VeskHtmlWindow (window.h).
//
// A left press starts a drag and captures the mouse; the selection itself
// is made at idle time from the drag's start to the pointer, once the
// pointer has moved more than 2 pixels, so a press and release in place
// stays a click.  The display system reports a double click after the
// second press (press, release, press, double click, release), so the
// double click ends the drag that press began before it selects the word.
#include "veskhtml/window/window.h"

#include <cstdlib>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/debug.h>
#include <wx/time.h>

#include "veskhtml/layout/container.h"
#include "veskhtml/layout/inline_cells.h"
#include "veskhtml/window/measuring_dc.h"

namespace {

// A press this soon after a double click selects the visual line.
const int kLineClickMillis = 200;
// A drag selects once the pointer has moved further than this.
const int kDragThreshold = 2;
const int kAutoScrollMillis = 50;

int Depth(const VeskHtmlCell* cell) {
  int depth = 0;
  for (; cell; cell = cell->GetParent()) ++depth;
  return depth;
}

// The next cell in document order that has no children: the next sibling,
// or the next sibling of the nearest ancestor that has one, then down
// through first children.
const VeskHtmlCell* NextLeaf(const VeskHtmlCell* cell) {
  const VeskHtmlCell* next = cell->GetNext();
  if (!next) {
    const VeskHtmlCell* up = cell->GetParent();
    while (up && !up->GetNext()) up = up->GetParent();
    if (!up) return nullptr;
    next = up->GetNext();
  }
  while (next->GetFirstChild()) next = next->GetFirstChild();
  return next;
}

// The font drawing has selected when it reaches the cell: that of the last
// font cell before it in document order (a page opens with one); the null
// font when there is none.
wxFont FontBefore(const VeskHtmlCell* root, const VeskHtmlCell* cell) {
  wxFont font;
  const VeskHtmlCell* leaf = root;
  while (leaf->GetFirstChild()) leaf = leaf->GetFirstChild();
  for (; leaf && leaf != cell; leaf = NextLeaf(leaf)) {
    const auto* change = dynamic_cast<const VeskHtmlFontCell*>(leaf);
    if (change) font = change->GetFont();
  }
  return font;
}

// Makes the character ranges of the selection's first and last cells that
// no paint has made, each in its word's font.
void MakeCharRanges(const VeskHtmlCell* root, VeskHtmlSelection* selection) {
  for (const VeskHtmlCell* cell : {selection->GetFromCell(), selection->GetToCell()}) {
    const auto* word = dynamic_cast<const VeskHtmlWordCell*>(cell);
    if (!word) continue;
    const wxPoint& kept = cell == selection->GetFromCell() ? selection->GetFromCharRange()
                                                           : selection->GetToCharRange();
    if (kept != wxPoint(-1, -1)) continue;
    VeskMeasuringDC dc;
    const wxFont font = root ? FontBefore(root, cell) : wxFont();
    if (font.IsOk()) dc.SetFont(font);
    word->MakeSelectionCharRange(dc, selection);
  }
}

}  // namespace

bool VeskHtmlWindow::IsBefore(const VeskHtmlCell* first, const VeskHtmlCell* second) {
  if (first == second) return true;
  int first_depth = Depth(first), second_depth = Depth(second);
  for (; first_depth > second_depth; --first_depth) first = first->GetParent();
  for (; second_depth > first_depth; --second_depth) second = second->GetParent();
  while (first->GetParent() != second->GetParent()) {
    first = first->GetParent();
    second = second->GetParent();
  }
  if (first != second && !first->GetParent()) {
    wxFAIL_MSG("Cells are in different trees");
    return false;
  }
  for (const VeskHtmlCell* sibling = first; sibling; sibling = sibling->GetNext()) {
    if (sibling == second) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// The mouse

void VeskHtmlWindow::OnMouseDown(wxMouseEvent& event) {
  if (HasFlag(VESKHTML_NO_SELECTION)) return;
  m_mousePosition = event.GetPosition();
  const wxPoint point = PagePosition(event.GetPosition());
  if (wxGetLocalTimeMillis() - m_lastDoubleClick <= kLineClickMillis) {
    SelectLine(point);
    CopySelection();
    return;
  }
  m_makingSelection = true;
  if (m_selection) {
    m_selection.reset();
    Refresh(true);
  }
  m_dragStartPoint = point;
  m_dragStartCell = nullptr;
  if (!HasCapture()) CaptureMouse();
}

void VeskHtmlWindow::EndDrag() {
  if (HasCapture()) ReleaseMouse();
  m_makingSelection = false;
  m_autoScrollTimer.reset();
}

void VeskHtmlWindow::OnMouseCaptureLost(wxMouseCaptureLostEvent&) {
  if (!m_makingSelection) return;
  m_makingSelection = false;
  m_autoScrollTimer.reset();
  m_selection.reset();
  m_dragStartCell = nullptr;
  Refresh(true);
}

void VeskHtmlWindow::OnDoubleClick(wxMouseEvent& event) {
  if (HasFlag(VESKHTML_NO_SELECTION)) {
    event.Skip();
    return;
  }
  EndDrag();
  SelectWord(PagePosition(event.GetPosition()));
  m_lastDoubleClick = wxGetLocalTimeMillis();
}

// The drag's start cell is found once (at the start point, else the first
// cell after it or the last before it, by the drag's direction); the end
// cell is the one under the pointer, else the nearest one on the drag's
// side.
void VeskHtmlWindow::ExtendSelection(const wxPoint& point, VeskHtmlCell* cell) {
  const wxPoint& start = m_dragStartPoint;
  if (!m_dragStartCell) m_dragStartCell = m_rootCell->FindCellAt(start.x, start.y, kFindExact);
  VeskPagePoint reference = {start.x, start.y};
  if (m_dragStartCell) {
    reference = m_dragStartCell->GetPagePos();
    if (point.x < start.x) {
      reference.x += m_dragStartCell->GetWidth();
      reference.y += m_dragStartCell->GetHeight();
    }
  }
  const bool going_down =
      reference.y < point.y || (reference.y == point.y && reference.x < point.x);
  if (!m_dragStartCell) {
    m_dragStartCell =
        m_rootCell->FindCellAt(start.x, start.y, going_down ? kFindAfter : kFindBefore);
    if (!m_dragStartCell)
      m_dragStartCell =
          going_down ? m_rootCell->FirstTerminalCell() : m_rootCell->LastTerminalCell();
  }
  VeskHtmlCell* end = cell;
  if (!end) {
    end = m_rootCell->FindCellAt(point.x, point.y, going_down ? kFindBefore : kFindAfter);
    if (!end)
      end = going_down ? m_rootCell->LastTerminalCell() : m_rootCell->FirstTerminalCell();
  }
  if (!m_dragStartCell || !end) return;

  if (!m_selection) {
    if (std::abs(int64_t(point.x) - start.x) <= kDragThreshold &&
        std::abs(int64_t(point.y) - start.y) <= kDragThreshold)
      return;
    m_selection.reset(new VeskHtmlSelection);
  }
  if (IsBefore(m_dragStartCell, end))
    m_selection->Set(start, m_dragStartCell, point, end);
  else
    m_selection->Set(point, end, start, m_dragStartCell);
  m_selection->ClearCharRanges();
  Refresh(true);
}

// ---------------------------------------------------------------------------
// Word and line

void VeskHtmlWindow::SelectWord(const wxPoint& point) {
  if (!m_rootCell) return;
  VeskHtmlCell* cell = m_rootCell->FindCellAt(point.x, point.y, kFindExact);
  if (!cell) return;
  m_selection.reset(new VeskHtmlSelection);
  m_selection->Set(cell, cell);
  const VeskPagePoint corner = cell->GetPagePos();
  const VeskPagePoint offset = ViewOffset();
  const VeskPagePoint client = {corner.x - offset.x, corner.y - offset.y};
  RefreshRect(wxRect(client.Clamped(), wxSize(cell->GetWidth(), cell->GetHeight())), true);
}

// The line is the run of the cell's siblings that overlap its rows: from
// the first of the unbroken run before it to the last of the run after it.
void VeskHtmlWindow::SelectLine(const wxPoint& point) {
  if (!m_rootCell) return;
  VeskHtmlCell* cell = m_rootCell->FindCellAt(point.x, point.y, kFindExact);
  if (!cell) return;
  const int64_t top = cell->GetAbsPos().y;
  const int64_t bottom = top + cell->GetHeight();
  auto on_line = [top, bottom](const VeskHtmlCell* other) {
    const int64_t other_top = other->GetAbsPos().y;
    return other_top + other->GetHeight() > top && other_top < bottom;
  };
  VeskHtmlCell* last = cell;
  for (VeskHtmlCell* next = cell->GetNext(); next && on_line(next); next = next->GetNext())
    last = next;
  VeskHtmlCell* first = nullptr;
  for (VeskHtmlCell* sibling = cell->GetParent()->GetFirstChild(); sibling != cell;
       sibling = sibling->GetNext()) {
    if (!on_line(sibling))
      first = nullptr;
    else if (!first)
      first = sibling;
  }
  m_selection.reset(new VeskHtmlSelection);
  m_selection->Set(first ? first : cell, last);
  Refresh(true);
}

// ---------------------------------------------------------------------------
// Text and the clipboard

wxString VeskHtmlWindow::SelectionToText(const VeskHtmlSelection* selection) const {
  wxString text;
  if (!selection || !selection->GetFromCell()) return text;
  VeskHtmlSelection ranged = *selection;
  MakeCharRanges(m_rootCell.get(), &ranged);
  selection = &ranged;
  const VeskHtmlCell* to = selection->GetToCell();
  const VeskHtmlContainerCell* last_parent = nullptr;
  bool any = false;
  for (const VeskHtmlCell* cell = selection->GetFromCell(); cell; cell = NextLeaf(cell)) {
    if (cell->IsTerminal()) {
      const wxString piece = cell->GetSelectedText(selection);
      if (!piece.empty()) {
        if (any && cell->GetParent() != last_parent) text += '\n';
        text += piece;
        last_parent = cell->GetParent();
        any = true;
      }
    }
    if (cell == to) break;
  }
  return text;
}

bool VeskHtmlWindow::CopySelection() {
  if (!m_selection) return false;
  wxClipboardLocker locker;
  if (!locker) return false;
  wxTheClipboard->SetData(new wxTextDataObject(SelectionToText(m_selection.get())));
  return true;
}

void VeskHtmlWindow::OnKeyUp(wxKeyEvent& event) {
  if (HasFlag(VESKHTML_NO_SELECTION) || event.GetKeyCode() != 'C' || !event.ControlDown())
    return;
  wxClipboardTextEvent copy(wxEVT_TEXT_COPY, GetId());
  copy.SetEventObject(this);
  GetEventHandler()->ProcessEvent(copy);
}

void VeskHtmlWindow::OnCopy(wxCommandEvent&) { CopySelection(); }

// ---------------------------------------------------------------------------
// Auto-scroll

bool VeskHtmlWindow::SendAutoScrollEvents(wxScrollWinEvent&) const { return false; }

void VeskHtmlWindow::OnMouseEnter(wxMouseEvent& event) {
  m_autoScrollTimer.reset();
  event.Skip();
}

void VeskHtmlWindow::OnMouseLeave(wxMouseEvent& event) {
  event.Skip();
  if (HasCapture()) StartAutoScroll(event.GetPosition());
}

// Toward the side the pointer left by: left or up scroll back to position
// 0, right or down toward the end.  A pointer inside stops the scrolling.
void VeskHtmlWindow::StartAutoScroll(const wxPoint& client) {
  const wxSize size = GetClientSize();
  const wxSize virtual_size = GetVirtualSize();
  int orientation, position;
  if (client.x < 0) {
    orientation = wxHORIZONTAL;
    position = 0;
  } else if (client.y < 0) {
    orientation = wxVERTICAL;
    position = 0;
  } else if (client.x > size.x) {
    orientation = wxHORIZONTAL;
    position = virtual_size.x / kScrollUnit;
  } else if (client.y > size.y) {
    orientation = wxVERTICAL;
    position = virtual_size.y / kScrollUnit;
  } else {
    // Stopped, not deleted: this may run within the timer's own Notify.
    if (m_autoScrollTimer) m_autoScrollTimer->Stop();
    return;
  }
  const bool can_scroll =
      orientation == wxHORIZONTAL ? virtual_size.x > size.x : virtual_size.y > size.y;
  if (!can_scroll) return;
  const wxEventType type = position == 0 ? wxEVT_SCROLLWIN_LINEUP : wxEVT_SCROLLWIN_LINEDOWN;
  if (m_autoScrollTimer && m_autoScrollTimer->IsRunning() &&
      m_autoScrollTimer->GetScrollType() == type &&
      m_autoScrollTimer->GetOrientation() == orientation)
    return;  // already on its way
  m_autoScrollTimer.reset(new VeskHtmlWinAutoScrollTimer(this, type, position, orientation));
  m_autoScrollTimer->Start(kAutoScrollMillis);
}

VeskHtmlWinAutoScrollTimer::VeskHtmlWinAutoScrollTimer(VeskHtmlWindow* window,
                                                       wxEventType type, int position,
                                                       int orientation)
    : m_window(window), m_type(type), m_position(position), m_orientation(orientation) {}

// After a line's scroll the pointer, at its last position, lies over
// other text: a motion there lets the next idle pass extend the selection.
void VeskHtmlWinAutoScrollTimer::Notify() {
  if (!m_window->HasCapture()) {
    Stop();
    return;
  }
  wxScrollWinEvent scroll(m_type, m_position, m_orientation);
  scroll.SetEventObject(m_window);
  if (!m_window->GetEventHandler()->ProcessEvent(scroll)) {
    Stop();
    return;
  }
  wxMouseEvent motion(wxEVT_MOTION);
  motion.SetPosition(m_window->GetLastMousePosition());
  motion.SetEventObject(m_window);
  m_window->GetEventHandler()->ProcessEvent(motion);
}
