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

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/cursor.h>
#include <wx/gdicmn.h>
#include <wx/object.h>
#include <wx/string.h>

class VeskHtmlCell;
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

enum eHtmlUnits {
  kUnitsPixels = 1,
  kUnitsPercent = 2
};

enum eBackgroundRepeat {
  kRepeatNone = 0,
  kRepeatX = 1,
  kRepeatY = 2,
  kRepeatBoth = 3
};

enum eBorderStyle {
  kBorderNone = 0,
  kBorderSolid = 1,
  kBorderOutset = 2
};

enum eHtmlCursorKind {
  kCursorDefault = 0,
  kCursorLink = 1,
  kCursorText = 2
};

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
// are not owned; the root cell is, until someone takes it.  The window is the
// HTML window running the parse, held as its toolkit base so that this
// library does not depend on the window class; null for a parse without a
// window.
class VeskHtmlParsingStructure {
public:
  VeskHtmlParsingStructure();
  virtual ~VeskHtmlParsingStructure();
  VeskHtmlParsingStructure(const VeskHtmlParsingStructure&) = delete;
  VeskHtmlParsingStructure& operator=(const VeskHtmlParsingStructure&) = delete;

  virtual wxFileSystem* GetFS() const { return m_fs; }
  virtual void SetFS(wxFileSystem* fs) { m_fs = fs; }
  virtual wxDC* GetDC() const { return m_dc; }
  virtual void SetDC(wxDC* dc, double pixelScale = 1.0);
  virtual void SetPageBackgroundColour(const wxColour& colour) { m_pageBackground = colour; }
  virtual wxColour GetPageBackgroundColour() const { return m_pageBackground; }
  virtual VeskHtmlCell* GetRootCell() const { return m_rootCell; }
  // Takes ownership; a root cell held before is deleted.
  virtual void SetRootCell(VeskHtmlCell* cell);

  // Hands the root cell over to the caller, who owns it from then on.
  VeskHtmlCell* TakeRootCell();
  double GetPixelScale() const { return m_pixelScale; }
  wxWindow* GetWindow() const { return m_window; }
  void SetWindow(wxWindow* window) { m_window = window; }

private:
  VeskHtmlCell* m_rootCell;
  wxFileSystem* m_fs;
  wxDC* m_dc;
  wxColour m_pageBackground;
  double m_pixelScale;
  wxWindow* m_window;
};

// The window's selection: two points in page coordinates, the first and last
// selected cells in document order, and the character ranges the first and
// last word cells compute while drawing ((-1, -1) until computed).
class VeskHtmlSelection {
public:
  VeskHtmlSelection();

  void Set(const wxPoint& fromPoint, VeskHtmlCell* fromCell,
           const wxPoint& toPoint, VeskHtmlCell* toCell);
  // Points from the cells: the from cell's page position, the to cell's
  // page position plus its size.  A null cell leaves its point at (-1, -1).
  void Set(VeskHtmlCell* fromCell, VeskHtmlCell* toCell);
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
