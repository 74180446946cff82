// VeskHtmlParsingStructure: the context one parse of a page runs in, and
// what it leaves behind.
//
// The window sets a page by filling a structure with itself, a device
// context to measure in, its file system and its page background, and
// calling Parse; the HTML handler (html_handler.h) builds the cell tree,
// the forms map and the form controls' widget cells into the structure,
// and the window then takes them out.
#ifndef VESKHTML_PARSING_STRUCTURE_H
#define VESKHTML_PARSING_STRUCTURE_H

#include <memory>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/string.h>

#include "veskhtml/window/forms.h"

class VeskHtmlCell;
class VeskHtmlWidgetCell;
class VeskHtmlWindow;
class wxDC;
class wxFileSystem;

// The window's context during one parse.  The file system and device context
// are not owned; the root cell and the forms map are, until someone takes
// them.  The window is the HTML window running the parse, null for a parse
// without one (the handler then sets no window state and loads no
// background pictures).
class VeskHtmlParsingStructure {
public:
  VeskHtmlParsingStructure();
  virtual ~VeskHtmlParsingStructure();
  VeskHtmlParsingStructure(const VeskHtmlParsingStructure&) = delete;
  VeskHtmlParsingStructure& operator=(const VeskHtmlParsingStructure&) = delete;

  virtual wxFileSystem* GetFS() const { return m_fs; }
  virtual void SetFS(wxFileSystem* fs) { m_fs = fs; }
  virtual wxDC* GetDC() const { return m_dc; }
  virtual void SetDC(wxDC* dc, double pixel_scale = 1.0);
  virtual void SetPageBackgroundColour(const wxColour& colour) { m_pageBackground = colour; }
  virtual wxColour GetPageBackgroundColour() const { return m_pageBackground; }
  virtual VeskHtmlCell* GetRootCell() const { return m_rootCell; }
  // Takes ownership; a root cell held before is deleted.
  virtual void SetRootCell(VeskHtmlCell* cell);

  // Parses a page into a cell tree (held as the root cell) and its forms.
  // False with the parser's or handler's message in `error` when the page
  // does not parse; the partial tree (with the panels of its form controls)
  // and the forms are then deleted.  Without a device context the parse
  // measures in one of its own.
  virtual bool Parse(const wxString& source, int magnification, std::string& error);

  // Hands the root cell over to the caller, who owns it from then on.
  VeskHtmlCell* TakeRootCell();
  // The forms map, created by the handler with the first form (null when
  // the page has none).
  VeskHtmlFormsMap* GetFormsMap() const { return m_forms.get(); }
  VeskHtmlFormsMap& CreateFormsMap();
  std::unique_ptr<VeskHtmlFormsMap> TakeFormsMap() { return std::move(m_forms); }
  // The widget cells of the page's form controls, in the order they were
  // made; they belong to the cell tree.
  void AddWidgetCell(VeskHtmlWidgetCell* cell) { m_widgetCells.push_back(cell); }
  std::vector<VeskHtmlWidgetCell*> TakeWidgetCells() { return std::move(m_widgetCells); }
  double GetPixelScale() const { return m_pixelScale; }
  VeskHtmlWindow* GetWindow() const { return m_window; }
  void SetWindow(VeskHtmlWindow* window) { m_window = window; }

private:
  VeskHtmlCell* m_rootCell;
  std::unique_ptr<VeskHtmlFormsMap> m_forms;
  std::vector<VeskHtmlWidgetCell*> m_widgetCells;
  wxFileSystem* m_fs;
  wxDC* m_dc;
  wxColour m_pageBackground;
  double m_pixelScale;
  VeskHtmlWindow* m_window;
};

#endif
