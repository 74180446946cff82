// Lists: rows of a mark (a bullet or an item's number) beside the item's
// content, each row lined up on the first baselines of its two parts.
//
// The HTML handler makes a VeskHtmlListCell at ul or ol and, for every li, a
// mark container and a content container, both children of the list, which
// it registers with AddItem.  VeskHtmlListmarkCell is the round bullet of
// unordered lists; VeskHtmlListcontentCell is a container that keeps no
// top indent.  Of the list's own indents only the left one counts.
#ifndef VESKHTML_LIST_H
#define VESKHTML_LIST_H

#include <cstdint>
#include <vector>

#include <wx/brush.h>
#include <wx/colour.h>

#include "veskhtml/layout/container.h"

class wxDC;

class VeskHtmlListCell : public VeskHtmlContainerCell {
public:
  explicit VeskHtmlListCell(VeskHtmlContainerCell* parent);
  ~VeskHtmlListCell() override;

  // Both cells are children of the list already; the list does not own
  // them twice.
  void AddItem(VeskHtmlCell* mark, VeskHtmlCell* content);
  void Layout(int width) override;
  int GetNaturalWidth() const override;

  int GetNumRows() const { return static_cast<int>(m_rows.size()); }
  int GetMaxBulletWidth() const { return m_maxBulletWidth; }

private:
  struct Row {
    VeskHtmlCell* mark;
    VeskHtmlCell* content;
  };
  void Measure();

  std::vector<Row> m_rows;
  int m_maxBulletWidth;  // the widest mark any layout has seen; never shrinks
  bool m_measured;       // the three widths below stand
  int64_t m_narrowestContent;
  int64_t m_unwrappedContent;
  int m_rowsWidth;  // the list width the rows were last laid out for; -1 none
};

// The distance from a cell's top to the baseline of its first line: the
// first positive answer of its children (plus the child's y), else its
// height less its descent; 0 without a cell.
int FirstBaseline(const VeskHtmlCell* cell);

// A round bullet as high and wide as a line of the device context's font.
class VeskHtmlListmarkCell : public VeskHtmlCell {
public:
  VeskHtmlListmarkCell(wxDC& dc, const wxColour& colour);
  void Draw(wxDC& dc, int x, int y, int band_top, int band_bottom,
            VeskHtmlPaintInfo& info) override;

private:
  wxBrush m_brush;
};

class VeskHtmlListcontentCell : public VeskHtmlContainerCell {
public:
  explicit VeskHtmlListcontentCell(VeskHtmlContainerCell* parent);
  void Layout(int width) override;
};

#endif
