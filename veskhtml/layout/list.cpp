// Lists (list.h): the two-column layout on first baselines, the bullet and
// the content container.
#include "veskhtml/layout/list.h"

#include <algorithm>

#include <wx/dc.h>

#include "veskhtml/layout/rendering_style.h"
#include "veskhtml/reader/values.h"

VeskHtmlListCell::VeskHtmlListCell(VeskHtmlContainerCell* parent)
    : VeskHtmlContainerCell(parent),
      m_maxBulletWidth(0),
      m_measured(false),
      m_narrowestContent(0),
      m_unwrappedContent(0),
      m_rowsWidth(-1) {}

VeskHtmlListCell::~VeskHtmlListCell() {}

void VeskHtmlListCell::AddItem(VeskHtmlCell* mark, VeskHtmlCell* content) {
  m_rows.push_back({mark, content});
  InvalidateLayout();
}

// Lays every row out at width 1: the widest mark and the narrowest and
// unwrapped widths of the contents.  None of this depends on the width the
// list is given, so it is done once and kept until the list changes.
void VeskHtmlListCell::Measure() {
  if (m_measured) return;
  m_measured = true;
  m_rowsWidth = -1;  // the rows now stand at width 1
  int64_t narrowest = 0, unwrapped = 0;
  for (const Row& row : m_rows) {
    row.mark->Layout(1);
    row.content->Layout(1);
    m_maxBulletWidth = std::max(m_maxBulletWidth, row.mark->GetWidth());
    unwrapped = std::max<int64_t>(unwrapped, row.content->GetUnwrappedWidth());
    narrowest = std::max<int64_t>(narrowest, row.content->GetWidth());
  }
  m_narrowestContent = narrowest;
  m_unwrappedContent = unwrapped;
}

// The widest row again, with natural widths; the marks stand as the last
// layout measured them.
int VeskHtmlListCell::GetNaturalWidth() const {
  int64_t unwrapped = 0, natural = 0;
  for (const Row& row : m_rows) {
    unwrapped = std::max<int64_t>(unwrapped, row.content->GetUnwrappedWidth());
    natural = std::max<int64_t>(natural, row.content->GetNaturalWidth());
  }
  return VeskClampToInt(int64_t(m_unwrappedWidth) + natural - unwrapped);
}

// The geometry depends on the given width only through the list's own width,
// so a layout to the width the rows stand at already changes nothing.  That
// keeps nested lists linear: each level measures once and lays its rows out
// once per width it takes, instead of twice per layout of the level above.
void VeskHtmlListCell::Layout(int available) {
  SetPosition(0, 0);
  m_visible = true;
  if (m_lastLayoutWidth == -1) m_measured = false;  // changed since the last layout
  m_lastLayoutWidth = available;
  Measure();
  const int64_t marks = int64_t(m_maxBulletWidth) + m_indentLeft;
  const int64_t narrowest = m_narrowestContent + marks;
  const int64_t unwrapped = m_unwrappedContent + marks;
  m_unwrappedWidth = VeskClampToInt(unwrapped);
  m_width = VeskClampToInt(std::max(std::min<int64_t>(available, unwrapped), narrowest));
  if (m_rows.empty()) {
    m_height = 0;
    return;
  }
  if (m_width == m_rowsWidth) return;
  m_rowsWidth = m_width;

  const int content_width = VeskClampToInt(int64_t(m_width) - marks);
  const int content_x = VeskClampToInt(marks);
  int64_t y = 0;
  for (const Row& row : m_rows) {
    row.mark->Layout(m_maxBulletWidth);
    row.content->Layout(content_width);
    const int mark_baseline = FirstBaseline(row.mark);
    const int content_baseline = FirstBaseline(row.content);
    const int64_t mark_y = y + std::max(0, content_baseline - mark_baseline);
    const int64_t content_y = y + std::max(0, mark_baseline - content_baseline);
    row.mark->SetPosition(m_indentLeft, VeskClampToInt(mark_y));
    row.content->SetPosition(content_x, VeskClampToInt(content_y));
    y = std::max(mark_y + row.mark->GetHeight(), content_y + row.content->GetHeight());
  }
  m_height = VeskClampToInt(y);
}

int FirstBaseline(const VeskHtmlCell* cell) {
  if (!cell) return 0;
  for (const VeskHtmlCell* child = cell->GetFirstChild(); child; child = child->GetNext()) {
    const int baseline = FirstBaseline(child);
    if (baseline > 0) return VeskClampToInt(int64_t(baseline) + child->GetPosY());
  }
  return cell->GetHeight() - cell->GetDescent();
}

VeskHtmlListmarkCell::VeskHtmlListmarkCell(wxDC& dc, const wxColour& colour)
    : m_brush(colour, wxBRUSHSTYLE_SOLID) {
  m_width = m_height = dc.GetCharHeight();
  m_descent = m_height / 3;
}

// A bullet the target does not show is not drawn: far out on a huge page
// its coordinates would pass the toolkit's integers.
void VeskHtmlListmarkCell::Draw(wxDC& dc, int x, int y, int, int, VeskHtmlPaintInfo&) {
  const int diameter = m_width / 3;
  const int64_t left = int64_t(x) + m_x + m_width / 3;
  const int64_t top = int64_t(y) + m_y + m_height / 3;
  if (VeskVisiblePart(dc, left, top, diameter, diameter).IsEmpty()) return;
  dc.SetBrush(m_brush);
  dc.DrawEllipse(int(left), int(top), diameter, diameter);
}

VeskHtmlListcontentCell::VeskHtmlListcontentCell(VeskHtmlContainerCell* parent)
    : VeskHtmlContainerCell(parent) {}

void VeskHtmlListcontentCell::Layout(int width) {
  m_indentTop = 0;
  m_lastLayoutWidth = -1;
  VeskHtmlContainerCell::Layout(width);
}
