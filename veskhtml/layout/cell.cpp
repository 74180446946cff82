// VeskHtmlCell's default behaviour and the tag cell (cell.h).
#include "veskhtml/layout/cell.h"

#include <wx/debug.h>
#include <wx/event.h>

#include "veskhtml/layout/container.h"
#include "veskhtml/reader/values.h"

wxIMPLEMENT_ABSTRACT_CLASS(VeskHtmlCell, wxObject);

// A new cell starts visible and splittable, with zero size and no parent or sibling.
VeskHtmlCell::VeskHtmlCell()
    : m_next(nullptr),
      m_parent(nullptr),
      m_width(0),
      m_height(0),
      m_descent(0),
      m_x(0),
      m_y(0),
      m_scriptBaseline(0),
      m_scriptMode(kScriptNormal),
      m_visible(true),
      m_splittable(true) {}

VeskHtmlCell::~VeskHtmlCell() {}

int VeskHtmlCell::GetUnwrappedWidth() const { return m_width; }
int VeskHtmlCell::GetNaturalWidth() const { return GetUnwrappedWidth(); }
bool VeskHtmlCell::ForcesLineBreak() const { return false; }
bool VeskHtmlCell::IsContentSized() const { return false; }
bool VeskHtmlCell::ShrinksToContent() const { return false; }
// The base cell ignores the coordinates and returns its own link without giving up ownership of
// it.
VeskHtmlLinkInfo* VeskHtmlCell::GetLinkAt(int, int) const { return m_link.get(); }

wxCursor VeskHtmlCell::GetCursorFor(VeskHtmlWindowInterface* window) const {
  // The cursor depends only on the link at the cell's origin.
  return window->GetStockCursor(GetLinkAt(0, 0) ? kCursorLink : kCursorDefault);
}

VeskHtmlCell* VeskHtmlCell::GetFirstChild() const { return nullptr; }

void VeskHtmlCell::SetPosition(int x, int y) {
  m_x = x;
  m_y = y;
}

// The base layout ignores the width and only places the cell at 0,0.
void VeskHtmlCell::Layout(int) { SetPosition(0, 0); }

void VeskHtmlCell::Draw(wxDC&, int, int, int, int, VeskHtmlPaintInfo&) {}
void VeskHtmlCell::DrawInvisible(wxDC&, int, int, VeskHtmlPaintInfo&) {}

const VeskHtmlCell* VeskHtmlCell::Find(int, const wxString&) const { return nullptr; }

bool VeskHtmlCell::ProcessMouseClick(VeskHtmlWindowInterface* window, const wxPoint& point,
                                     const wxMouseEvent& event) {
  wxCHECK_MSG(window, false, "window interface must be provided");
  VeskHtmlLinkInfo* link = GetLinkAt(point.x, point.y);
  if (!link) return false;
  // The link is copied, so setting the event and the cell does not alter the stored link.
  VeskHtmlLinkInfo clicked(*link);
  clicked.SetEvent(&event);
  clicked.SetHtmlCell(this);
  window->NotifyLinkClicked(clicked);
  return true;
}

bool VeskHtmlCell::FitPageBreak(int* pagebreak, int, int) {
  // Only an unsplittable cell that straddles the break moves it, up to the cell's top. With m_y
  // 100, height 50 and break 120, the break becomes 100. The sum is taken in 64 bits to avoid
  // overflow.
  if (!m_splittable && *pagebreak > m_y && *pagebreak < int64_t(m_y) + m_height) {
    *pagebreak = m_y;
    return true;
  }
  return false;
}

bool VeskHtmlCell::CanBreakBefore() const {
  // A cell with no size never allows a break before it, and neither does white-space mode 1.
  if (m_width == 0 && m_height == 0) return false;
  return GetWhiteSpaceMode() != 1;
}

int VeskHtmlCell::GetWhiteSpaceMode() const { return 0; }
wxString VeskHtmlCell::GetText() const { return wxString(); }
bool VeskHtmlCell::IsTerminal() const { return true; }

VeskHtmlCell* VeskHtmlCell::FindCellAt(int x, int y, unsigned flags) const {
  VeskHtmlCell* self = const_cast<VeskHtmlCell*>(this);
  // A point inside the cell always finds it. Otherwise kFindAfter finds it for points above, or
  // left of its right edge within its height. kFindBefore finds it for points below, and misses it
  // for points above or to the left.
  if (x >= 0 && x < m_width && y >= 0 && y < m_height) return self;
  if (flags & kFindAfter) {
    if (y < 0 || (y < m_height && x < m_width)) return self;
  } else if (flags & kFindBefore) {
    if (y >= m_height) return self;
    if (y < 0 || x < 0) return nullptr;
    return self;
  }
  return nullptr;
}

VeskHtmlCell* VeskHtmlCell::FirstTerminalCell() const {
  return const_cast<VeskHtmlCell*>(this);
}

VeskHtmlCell* VeskHtmlCell::LastTerminalCell() const {
  return const_cast<VeskHtmlCell*>(this);
}

wxString VeskHtmlCell::GetSelectedText(const VeskHtmlSelection*) const { return wxString(); }
void VeskHtmlCell::SetVisible(bool visible) { m_visible = visible; }
bool VeskHtmlCell::IsSpace() const { return false; }

void VeskHtmlCell::SetDescent(int descent) { m_descent = VeskClampLength(int64_t(descent)); }

VeskPagePoint VeskHtmlCell::GetPagePos() const {
  VeskPagePoint position = {m_x, m_y};
  // The page position adds the offsets of every ancestor. GetAbsPos then clamps the result to
  // wxPoint's range.
  for (const VeskHtmlCell* up = m_parent; up; up = up->m_parent) {
    position.x += up->m_x;
    position.y += up->m_y;
  }
  return position;
}

wxPoint VeskHtmlCell::GetAbsPos() const { return GetPagePos().Clamped(); }

VeskHtmlCell* VeskHtmlCell::GetRootCell() const {
  const VeskHtmlCell* cell = this;
  while (cell->m_parent) cell = cell->m_parent;
  return const_cast<VeskHtmlCell*>(cell);
}

void VeskHtmlCell::SetScriptMode(int mode, int baseline) {
  m_scriptMode = mode;
  m_scriptBaseline = baseline;
}

VeskHtmlTagCell::VeskHtmlTagCell(VeskMiniDOMTag* tag) : m_tag(tag) {}

VeskHtmlTagCell::VeskHtmlTagCell(std::shared_ptr<const VeskMiniDOMTag> tag)
    : m_tag(std::move(tag)) {}

VeskHtmlTagCell::~VeskHtmlTagCell() {}

// Without a tag the text is empty.
wxString VeskHtmlTagCell::GetText() const { return m_tag ? m_tag->toString() : wxString(); }
