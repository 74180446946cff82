// The link record, the parsing structure and the selection (shared.h).
// The parse itself is in parse.cpp.
#include "veskhtml/shared.h"

#include "veskhtml/cell.h"

// A default link has no href, no target, and null event and cell pointers.
VeskHtmlLinkInfo::VeskHtmlLinkInfo() : m_event(nullptr), m_cell(nullptr) {}

VeskHtmlLinkInfo::VeskHtmlLinkInfo(const wxString& href, const wxString& target)
    : m_href(href), m_target(target), m_event(nullptr), m_cell(nullptr) {}

// The copy shares the original's event and cell pointers, and its wxObject base is built fresh
// rather than copied from the original.
VeskHtmlLinkInfo::VeskHtmlLinkInfo(const VeskHtmlLinkInfo& other)
    : wxObject(),
      m_href(other.m_href),
      m_target(other.m_target),
      m_event(other.m_event),
      m_cell(other.m_cell) {}

// Assignment copies the same four members as the copy constructor and leaves the wxObject base
// untouched.
VeskHtmlLinkInfo& VeskHtmlLinkInfo::operator=(const VeskHtmlLinkInfo& other) {
  m_href = other.m_href;
  m_target = other.m_target;
  m_event = other.m_event;
  m_cell = other.m_cell;
  return *this;
}

VeskHtmlWindowInterface::~VeskHtmlWindowInterface() {}

// The pixel scale stays 1.0 and the device context stays null until SetDC is called.
VeskHtmlParsingStructure::VeskHtmlParsingStructure()
    : m_rootCell(nullptr),
      m_fs(nullptr),
      m_dc(nullptr),
      m_pixelScale(1.0),
      m_window(nullptr) {}

// The structure owns its root cell unless TakeRootCell has handed it out, in which case the
// pointer is null and nothing is deleted.
VeskHtmlParsingStructure::~VeskHtmlParsingStructure() { delete m_rootCell; }

void VeskHtmlParsingStructure::SetDC(wxDC* dc, double pixel_scale) {
  m_dc = dc;
  m_pixelScale = pixel_scale;
}

// The map is created on the first call, and every later call returns that same map.
VeskHtmlFormsMap& VeskHtmlParsingStructure::CreateFormsMap() {
  if (!m_forms) m_forms.reset(new VeskHtmlFormsMap);
  return *m_forms;
}

// Passing the current root again keeps it alive; passing a different cell, or null, deletes the
// old root first.
void VeskHtmlParsingStructure::SetRootCell(VeskHtmlCell* cell) {
  if (cell != m_rootCell) delete m_rootCell;
  m_rootCell = cell;
}

// Ownership passes to the caller, so the destructor and SetRootCell no longer delete this cell.
VeskHtmlCell* VeskHtmlParsingStructure::TakeRootCell() {
  VeskHtmlCell* cell = m_rootCell;
  m_rootCell = nullptr;
  return cell;
}

// A character range of (-1, -1) stands for no range, which is also what ClearCharRanges restores.
VeskHtmlSelection::VeskHtmlSelection()
    : m_fromPos(wxDefaultPosition),
      m_toPos(wxDefaultPosition),
      m_fromCharRange(-1, -1),
      m_toCharRange(-1, -1),
      m_fromCell(nullptr),
      m_toCell(nullptr) {}

void VeskHtmlSelection::Set(const wxPoint& from_point, VeskHtmlCell* fromCell,
                            const wxPoint& to_point, VeskHtmlCell* toCell) {
  m_fromPos = from_point;
  m_fromCell = fromCell;
  m_toPos = to_point;
  m_toCell = toCell;
}

// The selection runs from fromCell's top-left corner to toCell's bottom-right corner: a toCell at
// (10, 20) that is 30 wide and 15 high gives (40, 35). A null cell leaves its point at
// wxDefaultPosition.
void VeskHtmlSelection::Set(VeskHtmlCell* fromCell, VeskHtmlCell* toCell) {
  wxPoint from_point = wxDefaultPosition;
  wxPoint to_point = wxDefaultPosition;
  if (fromCell) from_point = fromCell->GetAbsPos();
  if (toCell) {
    to_point = toCell->GetAbsPos();
    to_point.x += toCell->GetWidth();
    to_point.y += toCell->GetHeight();
  }
  Set(from_point, fromCell, to_point, toCell);
}

void VeskHtmlSelection::ClearCharRanges() {
  m_fromCharRange = wxPoint(-1, -1);
  m_toCharRange = wxPoint(-1, -1);
}
