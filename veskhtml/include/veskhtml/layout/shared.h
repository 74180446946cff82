// The small records that tie the widget's pieces together without tying
// them to the window class.
//
// VeskHtmlWindowInterface is how cells and the HTML handler talk to the
// window; VeskHtmlLinkInfo is the link record that cells own and events
// carry; VeskHtmlSelection is the window's selection, which word cells draw
// from and cache their character ranges in.  The window's context during a
// parse is in window/parsing_structure.h.
#ifndef VESKHTML_SHARED_H
#define VESKHTML_SHARED_H

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/cursor.h>
#include <wx/gdicmn.h>
#include <wx/object.h>
#include <wx/string.h>

class VeskHtmlCell;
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

// A point of the page in 64 bits.  Positions are stored relative to the
// parent in 32 bits; their sums down a deep or huge page, and a position
// plus a size, may pass that range.
struct VeskPagePoint {
  int64_t x;
  int64_t y;
  // Each coordinate clamped into the integer range.
  wxPoint Clamped() const;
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
