// The small records that tie the widget's pieces together without tying
// them to the window class.
//
// VeskHtmlWindowInterface is how cells and the HTML handler talk to the
// window; VeskHtmlParsingStructure carries the window's context into the
// handler during one parse; VeskHtmlLinkInfo is the link record that cells
// own and events carry; VeskHtmlSelection is the window's selection, which
// word cells draw from and cache their character ranges in.
#ifndef VESKHTML_SHARED_H
#define VESKHTML_SHARED_H

#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/cursor.h>
#include <wx/gdicmn.h>
#include <wx/object.h>
#include <wx/string.h>

#include "veskhtml/forms.h"

class VeskHtmlCell;
class VeskHtmlWidgetCell;
class VeskHtmlWindow;
class wxDC;
class wxFileSystem;
class wxMouseEvent;
class wxWindow;

// One value space for horizontal and vertical alignment.
enum eHtmlAlign {
  kAlignLeft = 0,
  kAlignCenter = 1,
  kAlignRight = 2,
  kAlignTop = 4,
  kAlignBottom = 8,
  kAlignJustify = 16
};

enum eHtmlUnits { kUnitsPixels = 1, kUnitsPercent = 2 };

enum eBackgroundRepeat { kRepeatNone = 0, kRepeatX = 1, kRepeatY = 2, kRepeatBoth = 3 };

enum eBorderStyle { kBorderNone = 0, kBorderSolid = 1, kBorderOutset = 2 };

enum eHtmlCursorKind { kCursorDefault = 0, kCursorLink = 1, kCursorText = 2 };

class VeskHtmlLinkInfo : public wxObject {
public:
  VeskHtmlLinkInfo();
  VeskHtmlLinkInfo(const wxString& href, const wxString& target);
  VeskHtmlLinkInfo(const VeskHtmlLinkInfo& other);
  VeskHtmlLinkInfo& operator=(const VeskHtmlLinkInfo& other);

  const wxString& GetHref() const { return m_href; }
  const wxString& GetTarget() const { return m_target; }
  const wxMouseEvent* GetEvent() const { return m_event; }
  VeskHtmlCell* GetHtmlCell() const { return m_cell; }
  void SetEvent(const wxMouseEvent* event) { m_event = event; }
  void SetHtmlCell(VeskHtmlCell* cell) { m_cell = cell; }

private:
  wxString m_href;
  wxString m_target;
  const wxMouseEvent* m_event;  // not owned; set only in a clicked copy
  VeskHtmlCell* m_cell;         // not owned; set only in a clicked copy
};

// The window as cells and the handler see it.
class VeskHtmlWindowInterface {
public:
  virtual ~VeskHtmlWindowInterface();
  // A cell's link was clicked; the copy carries the mouse event and cell.
  virtual void NotifyLinkClicked(const VeskHtmlLinkInfo& link) = 0;
  virtual wxWindow* GetWindow() = 0;
  virtual wxColour GetPageBackgroundColour() const = 0;
  virtual void SetPageBackgroundColour(const wxColour& colour) = 0;
  virtual void SetPageBackgroundImage(const wxBitmap& bitmap, int repeat) = 0;
  virtual void ShowStatusText(const wxString& text) = 0;
  virtual wxCursor GetStockCursor(eHtmlCursorKind kind) = 0;
};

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

// The window's selection: two points in page coordinates, the first and last
// selected cells in document order, and the character ranges the first and
// last word cells compute while drawing ((-1, -1) until computed).
class VeskHtmlSelection {
public:
  VeskHtmlSelection();

  void Set(const wxPoint& from_point, VeskHtmlCell* from_cell, const wxPoint& to_point,
           VeskHtmlCell* to_cell);
  // Points from the cells: the from cell's page position, the to cell's
  // page position plus its size.  A null cell leaves its point at (-1, -1).
  void Set(VeskHtmlCell* from_cell, VeskHtmlCell* to_cell);
  void ClearCharRanges();

  const wxPoint& GetFromPos() const { return m_fromPos; }
  const wxPoint& GetToPos() const { return m_toPos; }
  VeskHtmlCell* GetFromCell() const { return m_fromCell; }
  VeskHtmlCell* GetToCell() const { return m_toCell; }
  const wxPoint& GetFromCharRange() const { return m_fromCharRange; }
  const wxPoint& GetToCharRange() const { return m_toCharRange; }
  void SetFromCharRange(const wxPoint& range) { m_fromCharRange = range; }
  void SetToCharRange(const wxPoint& range) { m_toCharRange = range; }

private:
  wxPoint m_fromPos;
  wxPoint m_toPos;
  wxPoint m_fromCharRange;  // (first, end) as x and y
  wxPoint m_toCharRange;
  VeskHtmlCell* m_fromCell;
  VeskHtmlCell* m_toCell;
};

#endif
