// VeskHtmlContainerCell: the child chain, line layout, hit tests and the
// outer-spacing rule (container.h).  Drawing is in container_draw.cpp, the
// block-style setters in block_style.cpp.
//
// Layout breaks the children into lines: a break falls before a child that
// allows one when the line plus the unbreakable run starting there would
// pass the line width, and before every forced line break; spaces that
// would open a line are hidden instead.  Cells are first placed relative to
// their line's baseline, then the finished line is shifted by its alignment
// and moved down to its baseline.
#include "veskhtml/layout/container.h"

#include <algorithm>
#include <vector>

#include "veskhtml/reader/values.h"

wxIMPLEMENT_ABSTRACT_CLASS(VeskHtmlContainerCell, VeskHtmlCell);

VeskHtmlContainerCell::VeskHtmlContainerCell(VeskHtmlContainerCell* parent)
    : m_fitContent(false),
      m_hasBorder(false),
      m_hasBackground(false),
      m_whiteSpace(0),
      m_alignHor(kAlignLeft),
      m_alignVer(kAlignBottom),
      m_widthUnits(kUnitsPercent),
      m_direction(0),
      m_minHeightAlign(kAlignTop),
      m_indentLeft(0),
      m_indentRight(0),
      m_indentTop(0),
      m_indentBottom(0),
      m_textIndent(0),
      m_minHeight(0),
      m_widthValue(100),
      m_lastLayoutWidth(-1),
      m_unwrappedWidth(0),
      m_fixedHeight(-1),
      m_backgroundRgba(0),
      m_firstChild(nullptr),
      m_lastChild(nullptr) {
  if (parent) parent->AppendCell(this);
}

VeskHtmlContainerCell::~VeskHtmlContainerCell() {
  VeskHtmlCell* cell = m_firstChild;
  while (cell) {
    VeskHtmlCell* next = cell->GetNext();
    delete cell;
    cell = next;
  }
}

VeskHtmlContainerCell::Decoration& VeskHtmlContainerCell::MakeDecoration() {
  if (!m_decoration) m_decoration.reset(new Decoration);
  return *m_decoration;
}

void VeskHtmlContainerCell::AppendCell(VeskHtmlCell* cell) {
  if (m_lastChild)
    m_lastChild->SetNext(cell);
  else
    m_firstChild = cell;
  m_lastChild = cell;
  cell->SetParent(this);
  m_lastLayoutWidth = -1;
}

void VeskHtmlContainerCell::DeleteChildrenAfter(VeskHtmlCell* cell) {
  VeskHtmlCell* doomed = cell->GetNext();
  cell->SetNext(nullptr);
  m_lastChild = cell;
  while (doomed) {
    VeskHtmlCell* next = doomed->GetNext();
    delete doomed;
    doomed = next;
  }
  m_lastLayoutWidth = -1;
}

namespace {

// The unwrapped width of a container's children, summed as they come from
// each child's own (unwrapped or natural) width: terminal cells stand side
// by side, a block stands on a line of its own, and the widest of the
// blocks and of the runs between them counts.
class UnwrappedSum {
public:
  void Add(const VeskHtmlCell* cell, int64_t width) {
    if (cell->IsTerminal()) {
      m_running += width;
      return;
    }
    m_widest = std::max(m_widest, m_running);
    if (std::max<int64_t>(cell->GetWidth(), width) > m_widest) {
      m_widest = width;
      m_running = 0;
    }
  }
  int64_t Total() const { return std::max(m_widest, m_running); }

private:
  int64_t m_running = 0;  // since the last block that counted
  int64_t m_widest = 0;
};

}  // namespace

int VeskHtmlContainerCell::GetUnwrappedWidth() const { return m_unwrappedWidth; }
bool VeskHtmlContainerCell::IsContentSized() const { return m_fitContent; }
bool VeskHtmlContainerCell::ShrinksToContent() const { return m_fitContent; }
VeskHtmlCell* VeskHtmlContainerCell::GetFirstChild() const { return m_firstChild; }
int VeskHtmlContainerCell::GetWhiteSpaceMode() const { return m_whiteSpace; }
bool VeskHtmlContainerCell::IsTerminal() const { return false; }

// The children summed again as the last layout summed them, with their
// natural widths: the difference is what tables inside ask beyond their
// content, and the indents stand as that layout resolved them.
int VeskHtmlContainerCell::GetNaturalWidth() const {
  UnwrappedSum unwrapped, natural;
  for (const VeskHtmlCell* cell = m_firstChild; cell; cell = cell->GetNext()) {
    unwrapped.Add(cell, cell->GetUnwrappedWidth());
    natural.Add(cell, cell->GetNaturalWidth());
  }
  return VeskClampToInt(int64_t(m_unwrappedWidth) + natural.Total() - unwrapped.Total());
}

// ---------------------------------------------------------------------------
// Layout

struct VeskHtmlContainerCell::Line {
  std::vector<VeskHtmlCell*> cells;  // the cells placed on the line
  int64_t used = 0;                  // width used, text indent included
  int64_t ascent = 0;
  int64_t descent = 0;
  int64_t y = 0;       // top of the line
  int64_t widest = 0;  // widest line so far
};

namespace {

// A negative indent -N is N percent of the container's width.
int64_t ResolveIndent(int indent, int64_t width) {
  if (indent >= 0) return indent;
  return -int64_t(indent) * width / 100;
}

}  // namespace

void VeskHtmlContainerCell::Layout(int width) {
  SetPosition(0, 0);
  m_visible = true;
  if (width == m_lastLayoutWidth) return;
  m_lastLayoutWidth = width;
  if (width < 1) {
    m_width = 0;
    for (VeskHtmlCell* cell = m_firstChild; cell; cell = cell->GetNext()) cell->Layout(0);
    return;
  }

  const int64_t available = width;
  int64_t own_width;
  if (m_widthUnits == kUnitsPercent)
    own_width = (m_widthValue >= 0 ? int64_t(m_widthValue) : int64_t(m_widthValue) + 100) *
                available / 100;
  else
    own_width = m_widthValue >= 0 ? int64_t(m_widthValue) : available + m_widthValue;
  m_width = VeskClampToInt(own_width);

  const int64_t left = ResolveIndent(m_indentLeft, m_width);
  const int64_t right = ResolveIndent(m_indentRight, m_width);
  const int64_t line_width = int64_t(m_width) - left - right;
  // Indents that leave the content no room lay it out as narrow as it
  // goes, never not at all: it stands beside them, the box grows to hold
  // both, and a table that measures a cell's narrowest width this way
  // counts the cell's paddings as well as what they hold.
  const int inner_width = VeskClampToInt(std::max<int64_t>(line_width, 1));
  std::vector<VeskHtmlCell*> children;
  for (VeskHtmlCell* cell = m_firstChild; cell; cell = cell->GetNext()) {
    cell->SetVisible(true);
    cell->Layout(inner_width);
    children.push_back(cell);
  }

  // run_after[k]: widths of the children after k up to, not including, the
  // first that allows a break before itself.
  const size_t count = children.size();
  std::vector<int64_t> run_after(count, 0);
  for (size_t k = count; k-- > 1;) {
    if (!children[k]->CanBreakBefore())
      run_after[k - 1] = children[k]->GetWidth() + run_after[k];
  }

  const bool right_to_left = m_direction == 1;
  const int64_t start_indent = right_to_left ? right : left;
  const int64_t pen_start = right_to_left ? m_width - start_indent : 0;
  int64_t pen = pen_start;
  Line line;
  line.y = m_indentTop;
  if (m_textIndent != 0) {
    pen += right_to_left ? -int64_t(m_textIndent) : int64_t(m_textIndent);
    line.used = m_textIndent;
  }
  UnwrappedSum unwrapped;
  bool first_line = true;

  for (size_t k = 0; k < count; ++k) {
    VeskHtmlCell* cell = children[k];
    if (!first_line && line.used == 0 && cell->IsSpace()) {
      unwrapped.Add(cell, cell->GetUnwrappedWidth());
      cell->SetVisible(false);
      continue;
    }

    const int64_t height = cell->GetHeight();
    const int64_t descent = cell->GetDescent();
    int64_t offset;
    if (m_alignVer == kAlignTop)
      offset = 0;
    else if (m_alignVer == kAlignCenter)
      offset = -height / 2 - descent;  // the old height counts as 0
    else
      offset = -height;
    line.descent = std::max(line.descent, offset + height + descent);
    line.ascent = std::max(line.ascent, -(offset + descent));
    const int relative_y = VeskClampToInt(offset + descent);
    if (right_to_left) {
      pen -= cell->GetWidth();
      cell->SetPosition(VeskClampToInt(pen), relative_y);
    } else {
      cell->SetPosition(VeskClampToInt(pen), relative_y);
      pen += cell->GetWidth();
    }
    line.used += cell->GetWidth();
    line.cells.push_back(cell);

    unwrapped.Add(cell, cell->GetUnwrappedWidth());

    if (k + 1 == count) break;
    VeskHtmlCell* next = children[k + 1];
    const int64_t run = next->GetWidth() + run_after[k + 1];
    bool break_due =
        (line.used + run > line_width && next->CanBreakBefore()) || next->ForcesLineBreak();
    if (break_due && GetWhiteSpaceMode() == 1) break_due = false;
    if (break_due) {
      EndLine(line, VeskClampToInt(line_width), VeskClampToInt(start_indent), false);
      first_line = false;
      pen = pen_start;
    }
  }
  if (count > 0) EndLine(line, VeskClampToInt(line_width), VeskClampToInt(start_indent), true);

  int64_t height = m_fixedHeight >= 0 ? m_fixedHeight : line.y + m_indentBottom;
  m_descent = 0;
  if (height < m_minHeight) {
    const int64_t room = m_minHeight - height;
    int64_t shift = room;
    if (m_minHeightAlign == kAlignTop)
      shift = 0;
    else if (m_minHeightAlign == kAlignCenter)
      shift = room / 2;
    for (VeskHtmlCell* cell : children)
      cell->SetPosition(cell->GetPosX(), VeskClampToInt(cell->GetPosY() + shift));
    height = m_minHeight;
  }
  m_height = VeskClampToInt(height);
  m_unwrappedWidth = VeskClampToInt(unwrapped.Total() + left + right);
  m_width = VeskClampToInt(std::max<int64_t>(m_width, line.widest + left + right));
}

void VeskHtmlContainerCell::EndLine(Line& line, int line_width, int start_indent,
                                    bool is_last) {
  line.widest = std::max(line.widest, line.used);
  line.ascent = std::max<int64_t>(line.ascent, 0);
  line.descent = std::max<int64_t>(line.descent, 0);
  const int64_t baseline = line.y + line.ascent;
  const int64_t free = int64_t(line_width) - line.used;
  const bool right_to_left = m_direction == 1;

  // Uniform shift of the line; the justified case below spreads the free
  // space over the gaps instead.
  int64_t shift;
  if (!right_to_left) {
    if (m_alignHor == kAlignCenter)
      shift = free / 2;
    else if (m_alignHor == kAlignRight)
      shift = free;
    else
      shift = 0;
    shift = std::max<int64_t>(0, shift + start_indent);
  } else {
    // Cells stand right-aligned at the start indent already.
    if (free <= 0 || m_alignHor == kAlignRight || m_alignHor == kAlignJustify)
      shift = 0;
    else if (m_alignHor == kAlignCenter)
      shift = -(free / 2);
    else
      shift = -free;
  }

  bool justified = false;
  if (m_alignHor == kAlignJustify && !is_last && free > 0) {
    int64_t gaps = -1;
    for (VeskHtmlCell* cell : line.cells) gaps += cell->CanBreakBefore() ? 1 : 0;
    if (gaps > 0) {
      justified = true;
      const int64_t base = right_to_left ? 0 : start_indent;
      const int64_t direction = right_to_left ? -1 : 1;
      bool past_first = false;
      int64_t spread = 0;
      for (VeskHtmlCell* cell : line.cells) {
        if (cell->CanBreakBefore()) {
          if (past_first) spread += free;
          past_first = true;
        }
        const int64_t move = base + direction * (spread / gaps);
        cell->SetPosition(VeskClampToInt(cell->GetPosX() + move),
                          VeskClampToInt(cell->GetPosY() + baseline));
      }
    }
  }
  if (!justified) {
    for (VeskHtmlCell* cell : line.cells)
      cell->SetPosition(VeskClampToInt(cell->GetPosX() + shift),
                        VeskClampToInt(cell->GetPosY() + baseline));
  }

  line.y = baseline + line.descent;
  line.cells.clear();
  line.used = 0;
  line.ascent = 0;
  line.descent = 0;
}

// ---------------------------------------------------------------------------
// Hit tests and searches

// Edges are summed in 64 bits: a child's position plus its size may pass
// the integer range.  The point passed on is relative to the child, and
// clamped: outside the child only its side of the child matters.
VeskHtmlCell* VeskHtmlContainerCell::FindCellAt(int x, int y, unsigned flags) const {
  auto ask = [x, y, flags](const VeskHtmlCell* cell) {
    return cell->FindCellAt(VeskClampToInt(int64_t(x) - cell->GetPosX()),
                            VeskClampToInt(int64_t(y) - cell->GetPosY()), flags);
  };
  if (flags & kFindExact) {
    for (VeskHtmlCell* cell = m_firstChild; cell; cell = cell->GetNext()) {
      const int64_t left = cell->GetPosX(), top = cell->GetPosY();
      if (x >= left && x < left + cell->GetWidth() && y >= top && y < top + cell->GetHeight())
        return ask(cell);
    }
    return nullptr;
  }
  if (flags & kFindAfter) {
    for (VeskHtmlCell* cell = m_firstChild; cell; cell = cell->GetNext()) {
      if (cell->GetWidth() == 0 && cell->GetHeight() == 0) continue;
      const int64_t left = cell->GetPosX(), top = cell->GetPosY();
      const int64_t bottom = top + cell->GetHeight(), right = left + cell->GetWidth();
      if (y < top || (y < bottom && x < right)) {
        VeskHtmlCell* found = ask(cell);
        if (found) return found;
      }
    }
    return nullptr;
  }
  if (flags & kFindBefore) {
    VeskHtmlCell* remembered = nullptr;
    for (VeskHtmlCell* cell = m_firstChild; cell; cell = cell->GetNext()) {
      if (cell->GetWidth() == 0 && cell->GetHeight() == 0) continue;
      const int64_t left = cell->GetPosX(), top = cell->GetPosY();
      if (top + cell->GetHeight() > y && (y < top || x < left)) break;
      VeskHtmlCell* found = ask(cell);
      if (found) remembered = found;
    }
    return remembered;
  }
  return nullptr;
}

VeskHtmlLinkInfo* VeskHtmlContainerCell::GetLinkAt(int x, int y) const {
  VeskHtmlCell* cell = FindCellAt(x, y, kFindExact);
  return cell ? cell->GetLinkAt(x, y) : nullptr;
}

bool VeskHtmlContainerCell::ProcessMouseClick(VeskHtmlWindowInterface* window,
                                              const wxPoint& point,
                                              const wxMouseEvent& event) {
  VeskHtmlCell* cell = FindCellAt(point.x, point.y, kFindExact);
  return cell ? cell->ProcessMouseClick(window, point, event) : false;
}

const VeskHtmlCell* VeskHtmlContainerCell::Find(int condition, const wxString& name) const {
  for (VeskHtmlCell* cell = m_firstChild; cell; cell = cell->GetNext()) {
    const VeskHtmlCell* found = cell->Find(condition, name);
    if (found) return found;
  }
  return nullptr;
}

bool VeskHtmlContainerCell::FitPageBreak(int* pagebreak, int limit, int extra) {
  if (!m_splittable) return VeskHtmlCell::FitPageBreak(pagebreak, limit, extra);
  int relative = VeskClampToInt(int64_t(*pagebreak) - m_y);
  bool moved = false;
  for (VeskHtmlCell* cell = m_firstChild; cell; cell = cell->GetNext()) {
    if (cell->FitPageBreak(&relative, limit, extra)) moved = true;
  }
  if (moved) *pagebreak = VeskClampToInt(int64_t(m_y) + relative);
  return moved;
}

VeskHtmlCell* VeskHtmlContainerCell::FirstTerminalCell() const {
  for (VeskHtmlCell* cell = m_firstChild; cell; cell = cell->GetNext()) {
    VeskHtmlCell* found = cell->FirstTerminalCell();
    if (found) return found;
  }
  return nullptr;
}

VeskHtmlCell* VeskHtmlContainerCell::LastTerminalCell() const {
  if (!m_lastChild) return nullptr;
  VeskHtmlCell* found = m_lastChild->LastTerminalCell();
  if (found) return found;
  for (VeskHtmlCell* cell = m_firstChild; cell; cell = cell->GetNext()) {
    VeskHtmlCell* last = cell->LastTerminalCell();
    if (last) found = last;
  }
  return found;
}

// ---------------------------------------------------------------------------
// Outer spacing

bool VeskHtmlContainerCell::HasOnlyEmptyCells(const VeskHtmlContainerCell* container) {
  for (VeskHtmlCell* cell = container->m_firstChild; cell; cell = cell->GetNext()) {
    if (!cell->IsTerminal() || cell->GetWidth() != 0 || cell->GetHeight() != 0) return false;
  }
  return true;
}

void VeskHtmlContainerCell::ClearOuterSpacing(bool top, bool bottom) {
  if (top) m_indentTop = 0;
  if (bottom) m_indentBottom = 0;
  if (top || bottom) m_lastLayoutWidth = -1;
  if (top) ClearSpacingFrom(true);
  if (bottom) ClearSpacingFrom(false);
}

// Walks the children from the first (or the last) to the first content and
// clears the spacing of the block it finds there.
void VeskHtmlContainerCell::ClearSpacingFrom(bool from_top) {
  std::vector<VeskHtmlCell*> children;
  for (VeskHtmlCell* cell = m_firstChild; cell; cell = cell->GetNext())
    children.push_back(cell);
  if (!from_top) std::reverse(children.begin(), children.end());
  for (VeskHtmlCell* cell : children) {
    if (cell->IsTerminal()) {
      if (cell->GetWidth() != 0 || cell->GetHeight() != 0) return;
      continue;
    }
    auto* block = static_cast<VeskHtmlContainerCell*>(cell);
    if (HasOnlyEmptyCells(block)) {
      block->m_indentTop = 0;
      block->m_indentBottom = 0;
      block->m_lastLayoutWidth = -1;
      continue;
    }
    block->ClearOuterSpacing(from_top, !from_top);
    return;
  }
}
