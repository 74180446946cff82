// VeskHtmlCell: the base of the tree of cells that a displayed page is.
//
// Containers (container.h) hold child chains and lay them out; terminal
// cells (inline_cells.h) are words, pictures, rules, breaks, font and colour
// changes and anchors.  Every cell has a box of m_width by m_height whose
// corner (m_x, m_y) is relative to its parent's corner; the baseline lies
// m_descent above the box's bottom.  A cell owns its link record; a
// container owns its children; nobody else deletes a cell.
//
// The behaviour here is that of every cell unless its class overrides it.
#ifndef VESKHTML_CELL_H
#define VESKHTML_CELL_H

#include <cstdint>
#include <memory>

#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/gdicmn.h>
#include <wx/object.h>
#include <wx/string.h>

#include "veskhtml/layout/shared.h"
#include "veskhtml/reader/minidom.h"

class VeskHtmlContainerCell;
struct VeskHtmlPaintInfo;
class wxDC;
class wxMouseEvent;

enum eScriptMode { kScriptNormal = 0, kScriptSub = 1, kScriptSup = 2 };

enum eFindCondition {
  kFindAnchor = 1,
  kFindMap = 2  // no cell of this widget answers it
};

// Flags of FindCellAt.
enum { kFindExact = 1, kFindBefore = 2, kFindAfter = 4 };

class VeskHtmlCell : public wxObject {
public:
  VeskHtmlCell();
  ~VeskHtmlCell() override;
  VeskHtmlCell(const VeskHtmlCell&) = delete;
  VeskHtmlCell& operator=(const VeskHtmlCell&) = delete;

  virtual int GetUnwrappedWidth() const;
  // What the content needs to stand unbroken: the unwrapped width, but a
  // table that asks for a share of the page counts what its columns hold
  // instead (table.h).  A nowrap table cell is this wide at least.
  virtual int GetNaturalWidth() const;
  virtual bool ForcesLineBreak() const;
  virtual bool IsContentSized() const;
  virtual bool ShrinksToContent() const;
  virtual VeskHtmlLinkInfo* GetLinkAt(int x, int y) const;
  virtual wxCursor GetCursorFor(VeskHtmlWindowInterface* window) const;
  virtual VeskHtmlCell* GetFirstChild() const;
  virtual void SetPosition(int x, int y);
  virtual void Layout(int width);
  // (x, y) is the parent's corner; band is the visible range of window rows.
  virtual void Draw(wxDC& dc, int x, int y, int band_top, int band_bottom,
                    VeskHtmlPaintInfo& info);
  virtual void DrawInvisible(wxDC& dc, int x, int y, VeskHtmlPaintInfo& info);
  virtual const VeskHtmlCell* Find(int condition, const wxString& name) const;
  virtual bool ProcessMouseClick(VeskHtmlWindowInterface* window, const wxPoint& point,
                                 const wxMouseEvent& event);
  // A printing hook: moves *pagebreak up to the cell's top when an
  // unsplittable cell straddles it.  The window never calls it.
  virtual bool FitPageBreak(int* pagebreak, int limit, int extra);
  virtual bool CanBreakBefore() const;
  virtual int GetWhiteSpaceMode() const;
  virtual wxString GetText() const;
  virtual bool IsTerminal() const;
  virtual VeskHtmlCell* FindCellAt(int x, int y, unsigned flags) const;
  virtual VeskHtmlCell* FirstTerminalCell() const;
  virtual VeskHtmlCell* LastTerminalCell() const;
  virtual wxString GetSelectedText(const VeskHtmlSelection* selection) const;
  virtual void SetVisible(bool visible);
  virtual bool IsSpace() const;

  int GetPosX() const { return m_x; }
  int GetPosY() const { return m_y; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetDescent() const { return m_descent; }
  // Clamped to +-kVeskMaxLength (values.h), as every page-given length.
  void SetDescent(int descent);
  bool IsVisible() const { return m_visible; }
  // The cell's corner in page coordinates: its own and every ancestor's
  // position summed in 64 bits, since a page's sums may pass the integer
  // range; GetAbsPos clamps it into that range.
  VeskPagePoint GetPagePos() const;
  wxPoint GetAbsPos() const;

  VeskHtmlCell* GetNext() const { return m_next; }
  void SetNext(VeskHtmlCell* next) { m_next = next; }
  VeskHtmlContainerCell* GetParent() const { return m_parent; }
  void SetParent(VeskHtmlContainerCell* parent) { m_parent = parent; }
  // The root of the tree the cell stands in.
  VeskHtmlCell* GetRootCell() const;

  VeskHtmlLinkInfo* GetLink() const { return m_link.get(); }
  // Takes ownership of the record; null clears the link.
  void SetLink(VeskHtmlLinkInfo* link) { m_link.reset(link); }

  int GetScriptMode() const { return m_scriptMode; }
  int GetScriptBaseline() const { return m_scriptBaseline; }
  void SetScriptMode(int mode, int baseline);

  bool IsSplittable() const { return m_splittable; }

protected:
  // A page holds a great many cells: the fields are ordered so that they
  // pack, the small ones last, where a subclass's small fields follow them,
  // and the background picture, which only containers draw, is the
  // container's.
  VeskHtmlCell* m_next;
  VeskHtmlContainerCell* m_parent;
  std::unique_ptr<VeskHtmlLinkInfo> m_link;
  int m_width;
  int m_height;
  int m_descent;
  int m_x;
  int m_y;
  int m_scriptBaseline;
  uint8_t m_scriptMode;
  bool m_visible;
  bool m_splittable;

  wxDECLARE_ABSTRACT_CLASS(VeskHtmlCell);
};

// Marks where a block element starts or ends, so that text taken from the
// cells keeps the element.  No size, draws nothing.  A record without
// attributes may be shared by the cells of every such tag of a page.
class VeskHtmlTagCell : public VeskHtmlCell {
public:
  // Takes ownership of the tag (null allowed).
  explicit VeskHtmlTagCell(VeskMiniDOMTag* tag);
  explicit VeskHtmlTagCell(std::shared_ptr<const VeskMiniDOMTag> tag);
  ~VeskHtmlTagCell() override;
  wxString GetText() const override;
  const VeskMiniDOMTag* GetTag() const { return m_tag.get(); }

private:
  std::shared_ptr<const VeskMiniDOMTag> m_tag;
};

#endif
