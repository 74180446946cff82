// The link record, the window interface and the selection (shared.h).
#include "veskhtml/layout/shared.h"

#include "veskhtml/layout/cell.h"
#include "veskhtml/reader/values.h"

// Each coordinate is clamped into int range on its own, so a page point far beyond the int limits
// still gives a usable wxPoint.
wxPoint VeskPagePoint::Clamped() const {
  return wxPoint(VeskClampToInt(x), VeskClampToInt(y));
}

VeskHtmlLinkInfo::VeskHtmlLinkInfo() : m_event(nullptr), m_cell(nullptr) {}

VeskHtmlLinkInfo::VeskHtmlLinkInfo(const wxString& href, const wxString& target)
    : m_href(href), m_target(target), m_event(nullptr), m_cell(nullptr) {}

// The base wxObject starts fresh, while the event and cell pointers are copied as they are, so
// both records point at the same objects.
VeskHtmlLinkInfo::VeskHtmlLinkInfo(const VeskHtmlLinkInfo& other)
    : wxObject(),
      m_href(other.m_href),
      m_target(other.m_target),
      m_event(other.m_event),
      m_cell(other.m_cell) {}

VeskHtmlLinkInfo& VeskHtmlLinkInfo::operator=(const VeskHtmlLinkInfo& other) {
  m_href = other.m_href;
  m_target = other.m_target;
  m_event = other.m_event;
  m_cell = other.m_cell;
  return *this;
}

VeskHtmlWindowInterface::~VeskHtmlWindowInterface() {}

VeskHtmlSelection::VeskHtmlSelection()
    : m_fromPos(wxDefaultPosition),
      m_toPos(wxDefaultPosition),
      m_fromCharRange(-1, -1),
      m_toCharRange(-1, -1),
      m_fromCell(nullptr),
      m_toCell(nullptr) {}

// The character ranges are left as they were; ClearCharRanges resets them.
void VeskHtmlSelection::Set(const wxPoint& from_point, VeskHtmlCell* from_cell,
                            const wxPoint& to_point, VeskHtmlCell* to_cell) {
  m_fromPos = from_point;
  m_fromCell = from_cell;
  m_toPos = to_point;
  m_toCell = to_cell;
}

// The end point is the bottom-right corner of to_cell: page position (10, 20) with width 30 and
// height 5 gives (40, 25). A null cell leaves its point at wxDefaultPosition.
void VeskHtmlSelection::Set(VeskHtmlCell* from_cell, VeskHtmlCell* to_cell) {
  wxPoint from_point = wxDefaultPosition;
  wxPoint to_point = wxDefaultPosition;
  if (from_cell) from_point = from_cell->GetAbsPos();
  if (to_cell) {
    VeskPagePoint corner = to_cell->GetPagePos();
    corner.x += to_cell->GetWidth();
    corner.y += to_cell->GetHeight();
    to_point = corner.Clamped();
  }
  Set(from_point, from_cell, to_point, to_cell);
}

// (-1, -1) is the same empty value the constructor sets.
void VeskHtmlSelection::ClearCharRanges() {
  m_fromCharRange = wxPoint(-1, -1);
  m_toCharRange = wxPoint(-1, -1);
}
