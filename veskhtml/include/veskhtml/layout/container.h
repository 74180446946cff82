// VeskHtmlContainerCell: the block of the widget (page body, division,
// paragraph, table cell, list item content).
//
// It owns a chain of child cells, breaks them into lines for an available
// width, aligns the lines, stacks them top to bottom, and draws its
// background colour, background picture and borders before its children.
// Layout is a pure function of the available width and the fields: a second
// layout with the same width returns at once, and every setter and every
// appended cell forces the next one.  Geometry sums run in 64 bits and are
// clamped back into 32.
//
// Indents of 0 or more are pixels; a negative indent -N is N percent of the
// container's own width.  Indents that take the whole width leave the
// children one pixel to lay out in, and the container grows to hold them
// beside its indents.  The block-style setters (block_style.h) read the
// style from a tag's attributes.
#ifndef VESKHTML_CONTAINER_H
#define VESKHTML_CONTAINER_H

#include <cstdint>
#include <memory>

#include <wx/bitmap.h>
#include <wx/colour.h>

#include "veskhtml/layout/cell.h"

class VeskHtmlTag;

class VeskHtmlContainerCell : public VeskHtmlCell {
public:
  // With a parent, the new container is appended to it at once.
  explicit VeskHtmlContainerCell(VeskHtmlContainerCell* parent = nullptr);
  ~VeskHtmlContainerCell() override;

  // Takes ownership of the cell and links it after the last child.
  void AppendCell(VeskHtmlCell* cell);
  // Deletes the children that follow `cell`, one of the children.
  void DeleteChildrenAfter(VeskHtmlCell* cell);

  int GetUnwrappedWidth() const override;
  int GetNaturalWidth() const override;
  bool IsContentSized() const override;
  bool ShrinksToContent() const override;
  VeskHtmlLinkInfo* GetLinkAt(int x, int y) const override;
  VeskHtmlCell* GetFirstChild() const override;
  void Layout(int width) override;
  void Draw(wxDC& dc, int x, int y, int band_top, int band_bottom,
            VeskHtmlPaintInfo& info) override;
  void DrawInvisible(wxDC& dc, int x, int y, VeskHtmlPaintInfo& info) override;
  const VeskHtmlCell* Find(int condition, const wxString& name) const override;
  bool ProcessMouseClick(VeskHtmlWindowInterface* window, const wxPoint& point,
                         const wxMouseEvent& event) override;
  bool FitPageBreak(int* pagebreak, int limit, int extra) override;
  int GetWhiteSpaceMode() const override;
  bool IsTerminal() const override;
  VeskHtmlCell* FindCellAt(int x, int y, unsigned flags) const override;
  VeskHtmlCell* FirstTerminalCell() const override;
  VeskHtmlCell* LastTerminalCell() const override;
  // Removes the space above the first and below the last content, reaching
  // into the first and last inner blocks.  The handler calls it once on the
  // root when the document ends.
  virtual void ClearOuterSpacing(bool top, bool bottom);

  // True when every child is terminal and has no size (or there is none).
  static bool HasOnlyEmptyCells(const VeskHtmlContainerCell* container);

  // Block styles read from a tag (block_style.cpp).
  void SetAlignHorFromTag(const VeskHtmlTag& tag);
  void SetAlignVerFromTag(const VeskHtmlTag& tag);
  void SetDirectionFromTag(const VeskHtmlTag& tag);
  void SetWidthFromTag(const VeskHtmlTag& tag, double pixel_scale);
  void SetHeightFromTag(const VeskHtmlTag& tag, double pixel_scale);
  void SetIndentsFromTag(const std::string& element_name, const VeskHtmlTag& tag,
                         wxString& style_text, int default_paragraph_margin);
  // A null (not initialised) colour clears the background.
  void SetBackgroundColour(const wxColour& colour);
  // Side 0 top, 1 right, 2 bottom, 3 left; style as eBorderStyle.
  void SetBorder(int side, int style, int width, const wxColour& colour,
                 const wxColour& colour2);

  // Plain setters for the handler, tables and lists; each forces a layout.
  void SetAlignHor(int align);
  void SetAlignVer(int align);
  void SetDirection(int direction);
  void SetWidthFloat(int value, int units);
  void SetFixedHeight(int height);
  void SetMinHeight(int height, int align = kAlignTop);
  void SetIndents(int left, int right, int top, int bottom);
  void SetTextIndent(int indent);
  void SetWhiteSpace(int mode);
  void SetBackgroundImage(const wxBitmap& bitmap, int repeat);
  // Forces the next layout even for an unchanged width.
  void InvalidateLayout() { m_lastLayoutWidth = -1; }

  // The background colour when one is set, else the null colour.
  wxColour GetBackgroundColour() const;
  bool HasBackground() const { return m_hasBackground; }
  int GetAlignHor() const { return m_alignHor; }
  int GetAlignVer() const { return m_alignVer; }
  int GetDirection() const { return m_direction; }
  int GetWidthValue() const { return m_widthValue; }
  int GetWidthUnits() const { return m_widthUnits; }
  int GetFixedHeight() const { return m_fixedHeight; }
  int GetIndentLeft() const { return m_indentLeft; }
  int GetIndentRight() const { return m_indentRight; }
  int GetIndentTop() const { return m_indentTop; }
  int GetIndentBottom() const { return m_indentBottom; }
  int GetTextIndent() const { return m_textIndent; }
  bool HasBorder() const { return m_hasBorder; }
  int GetBorderStyle(int side) const {
    return m_decoration ? m_decoration->borderStyle[side] : 0;
  }
  int GetBorderWidth(int side) const {
    return m_decoration ? m_decoration->borderWidth[side] : 0;
  }
  const wxColour& GetBorderColour(int side) const {
    return m_decoration ? m_decoration->borderColour[side] : wxNullColour;
  }
  const wxColour& GetBorderColour2(int side) const {
    return m_decoration ? m_decoration->borderColour2[side] : wxNullColour;
  }
  int GetLastLayoutWidth() const { return m_lastLayoutWidth; }
  VeskHtmlCell* GetLastChild() const { return m_lastChild; }
  const wxBitmap& GetBackgroundImage() const {
    return m_decoration ? m_decoration->backgroundImage : wxNullBitmap;
  }
  int GetBackgroundRepeat() const {
    return m_decoration ? m_decoration->backgroundRepeat : int(kRepeatNone);
  }

protected:
  // Borders and the background picture: few blocks have them, and a page
  // may hold a great many blocks, so they are made on first use.
  struct Decoration {
    int borderWidth[4] = {0, 0, 0, 0};
    int borderStyle[4] = {0, 0, 0, 0};
    wxColour borderColour[4];
    wxColour borderColour2[4];
    wxBitmap backgroundImage;
    int backgroundRepeat = kRepeatNone;
  };
  Decoration& MakeDecoration();

  // The small fields first: they take the tail of the cell's fields.
  bool m_fitContent;
  bool m_hasBorder;
  bool m_hasBackground;
  uint8_t m_whiteSpace;
  uint8_t m_alignHor;
  uint8_t m_alignVer;
  uint8_t m_widthUnits;
  uint8_t m_direction;
  uint8_t m_minHeightAlign;
  int m_indentLeft;
  int m_indentRight;
  int m_indentTop;
  int m_indentBottom;
  int m_textIndent;
  int m_minHeight;
  int m_widthValue;
  int m_lastLayoutWidth;
  int m_unwrappedWidth;
  int m_fixedHeight;
  uint32_t m_backgroundRgba;  // VeskPackColour, when m_hasBackground
  VeskHtmlCell* m_firstChild;
  VeskHtmlCell* m_lastChild;
  std::unique_ptr<Decoration> m_decoration;

private:
  struct Line;
  void EndLine(Line& line, int line_width, int start_indent, bool is_last);
  int VisibleBottom(int top, int band_bottom) const;
  void DrawBackground(wxDC& dc, int x, int y, int band_top, int band_bottom);
  void DrawBackgroundImage(wxDC& dc, int x, int y, int band_top, int band_bottom);
  void DrawBorders(wxDC& dc, int x, int y, int band_top, int band_bottom);
  void ClearSpacingFrom(bool from_top);

  wxDECLARE_ABSTRACT_CLASS(VeskHtmlContainerCell);
};

#endif
