// What the parsing structure holds and hands over (parsing_structure.h).
// The parse itself is in parse.cpp.
#include "veskhtml/window/parsing_structure.h"

#include "veskhtml/layout/cell.h"

VeskHtmlParsingStructure::VeskHtmlParsingStructure()
    : m_rootCell(nullptr),
      m_fs(nullptr),
      m_dc(nullptr),
      m_pixelScale(1.0),
      m_window(nullptr) {}

// The structure owns its root cell until TakeRootCell hands it over.
VeskHtmlParsingStructure::~VeskHtmlParsingStructure() { delete m_rootCell; }

void VeskHtmlParsingStructure::SetDC(wxDC* dc, double pixel_scale) {
  m_dc = dc;
  m_pixelScale = pixel_scale;
}

// The map is made on the first request, and later calls return the same one.
VeskHtmlFormsMap& VeskHtmlParsingStructure::CreateFormsMap() {
  if (!m_forms) m_forms.reset(new VeskHtmlFormsMap);
  return *m_forms;
}

void VeskHtmlParsingStructure::SetRootCell(VeskHtmlCell* cell) {
  // Setting the same cell again keeps it alive, while nullptr deletes the old tree.
  if (cell != m_rootCell) delete m_rootCell;
  m_rootCell = cell;
}

// Ownership passes to the caller, so the destructor then deletes nothing.
VeskHtmlCell* VeskHtmlParsingStructure::TakeRootCell() {
  VeskHtmlCell* cell = m_rootCell;
  m_rootCell = nullptr;
  return cell;
}
