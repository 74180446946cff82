// Nested lists: a list lays its rows out for the width it is given with the
// same geometry as the list rules written out plainly (measure every row at
// width 1, then lay the rows out for the content width), however deep the
// nesting, and a page nested 30 lists deep lays out at all.
#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "gui_test.h"
#include "vesk_page.h"
#include "veskhtml/layout/list.h"

namespace {

// The list rules step by step: each layout measures every row at width 1
// and then lays the rows out for the content width.  The measurement comes
// out the same every time, so with `remember` it is taken once, which
// leaves the rules as they are but lets a deep chain finish.
class ModelList : public VeskHtmlListCell {
public:
  ModelList(VeskHtmlContainerCell* parent, bool remember)
      : VeskHtmlListCell(parent), m_remember(remember) {}

  void AddRow(VeskHtmlCell* mark, VeskHtmlCell* content) {
    AddItem(mark, content);
    m_modelRows.push_back({mark, content});
  }

  void Layout(int available) override {
    SetPosition(0, 0);
    m_visible = true;
    if (!m_remember || !m_measuredOnce) {
      m_measuredOnce = true;
      m_narrowest = m_unwrapped = 0;
      for (const Row& row : m_modelRows) {
        row.mark->Layout(1);
        row.content->Layout(1);
        m_widestMark = std::max(m_widestMark, row.mark->GetWidth());
        m_unwrapped = std::max<int64_t>(m_unwrapped, row.content->GetUnwrappedWidth());
        m_narrowest = std::max<int64_t>(m_narrowest, row.content->GetWidth());
      }
    }
    const int64_t marks = int64_t(m_widestMark) + m_indentLeft;
    m_unwrappedWidth = static_cast<int>(m_unwrapped + marks);
    m_width = static_cast<int>(
        std::max(std::min<int64_t>(available, m_unwrapped + marks), m_narrowest + marks));
    int64_t y = 0;
    for (const Row& row : m_modelRows) {
      row.mark->Layout(m_widestMark);
      row.content->Layout(static_cast<int>(m_width - marks));
      const int mb = FirstBaseline(row.mark), cb = FirstBaseline(row.content);
      const int64_t mark_y = y + std::max(0, cb - mb);
      const int64_t content_y = y + std::max(0, mb - cb);
      row.mark->SetPosition(m_indentLeft, static_cast<int>(mark_y));
      row.content->SetPosition(static_cast<int>(marks), static_cast<int>(content_y));
      y = std::max(mark_y + row.mark->GetHeight(), content_y + row.content->GetHeight());
    }
    m_height = static_cast<int>(y);
  }

private:
  struct Row {
    VeskHtmlCell* mark;
    VeskHtmlCell* content;
  };
  std::vector<Row> m_modelRows;
  bool m_remember;
  bool m_measuredOnce = false;
  int m_widestMark = 0;
  int64_t m_narrowest = 0, m_unwrapped = 0;
};

const int kCharWidth = 8;

VeskHtmlWordCell* Word(const char* text, int width) {
  return new VeskHtmlWordCell(text, width, 14, 3);
}

void Add(VeskHtmlListCell* list, VeskHtmlCell* mark, VeskHtmlCell* content) {
  if (auto* model = dynamic_cast<ModelList*>(list))
    model->AddRow(mark, content);
  else
    list->AddItem(mark, content);
}

// The containers the handler makes for a list item: the mark's box and the
// content's box with its inner block and the list content cell, which is
// returned.
VeskHtmlContainerCell* AddItem(VeskHtmlListCell* list, wxDC& dc) {
  auto* mark = new VeskHtmlContainerCell(list);
  mark->SetAlignVer(kAlignTop);
  mark->SetWidthFloat(kCharWidth, kUnitsPixels);
  mark->SetAlignHor(kAlignCenter);
  mark->AppendCell(new VeskHtmlListmarkCell(dc, *wxBLACK));
  auto* content = new VeskHtmlContainerCell(list);
  content->SetAlignVer(kAlignTop);
  Add(list, mark, content);
  auto* inner = new VeskHtmlContainerCell(content);
  return new VeskHtmlListcontentCell(inner);
}

// `levels` lists, each inside the first item of the one before; every list
// has a second item of three words, and the innermost item holds "x".
template <class List>
void NestLists(VeskHtmlContainerCell* parent, int levels, bool remember, wxDC& dc) {
  auto* wrapper = new VeskHtmlContainerCell(parent);
  List* list;
  if constexpr (std::is_same<List, ModelList>::value)
    list = new ModelList(wrapper, remember);
  else
    list = new List(wrapper);
  list->SetIndents(kCharWidth, 0, 0, 0);
  VeskHtmlContainerCell* first = AddItem(list, dc);
  first->AppendCell(Word("a", 9));
  if (levels > 1)
    NestLists<List>(first, levels - 1, remember, dc);
  else
    first->AppendCell(Word("x", 9));
  VeskHtmlContainerCell* second = AddItem(list, dc);
  second->AppendCell(Word("bbbbb", 45));
  second->AppendCell(Word("cc", 18));
  second->AppendCell(Word("ddddddd", 63));
}

template <class List>
std::unique_ptr<VeskHtmlContainerCell> NestedPage(int levels, bool remember, wxDC& dc) {
  std::unique_ptr<VeskHtmlContainerCell> root(new VeskHtmlContainerCell(nullptr));
  NestLists<List>(root.get(), levels, remember, dc);
  return root;
}

// Every cell's box in document order.
std::string Geometry(const VeskHtmlCell* root) {
  std::string text;
  for (const VeskHtmlCell* cell : CellsOf<VeskHtmlCell>(root)) {
    const wxPoint at = cell->GetAbsPos();
    text += std::to_string(at.x) + "," + std::to_string(at.y) + " " +
            std::to_string(cell->GetWidth()) + "x" + std::to_string(cell->GetHeight()) + "\n";
  }
  return text;
}

// Wide, narrow, narrower than anything, the same width twice, and wide again.
const int kWidths[] = {800, 300, 120, 1, 120, 120, 0, 800};

TEST(NestedLists, SameGeometryAsTheRulesAtEveryWidth) {
  VeskMeasuringDC dc;
  for (int levels = 1; levels <= 8; ++levels) {
    auto ours = NestedPage<VeskHtmlListCell>(levels, false, dc);
    auto model = NestedPage<ModelList>(levels, false, dc);
    for (int width : kWidths) {
      ours->Layout(width);
      model->Layout(width);
      ASSERT_EQ(Geometry(ours.get()), Geometry(model.get()))
          << levels << " levels at width " << width;
    }
  }
}

TEST(NestedLists, ThirtyLevelsLayOutAsTheRulesSay) {
  VeskMeasuringDC dc;
  auto ours = NestedPage<VeskHtmlListCell>(30, false, dc);
  auto model = NestedPage<ModelList>(30, true, dc);
  for (int width : kWidths) {
    ours->Layout(width);
    model->Layout(width);
    ASSERT_EQ(Geometry(ours.get()), Geometry(model.get())) << "width " << width;
  }
  // The innermost word stands 30 lists in.
  const auto lists = CellsOf<VeskHtmlListCell>(ours.get());
  ASSERT_EQ(lists.size(), 30u);
  EXPECT_GE(lists.back()->GetAbsPos().x,
            29 * (kCharWidth + lists.back()->GetMaxBulletWidth()));
}

// The page the handler makes from ul and li elements nested 30 deep.
TEST(NestedLists, ThirtyNestedListElementsLayOut) {
  std::string body;
  for (int k = 0; k < 30; ++k) body += "<ul><li>a ";
  body += "x";
  for (int k = 0; k < 30; ++k) body += "</li></ul>";
  const ParsedPage parsed = ParsePage(Page(body));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  for (int width : {800, 200, 1}) parsed.root->Layout(width);
  const auto lists = CellsOf<VeskHtmlListCell>(parsed.root.get());
  ASSERT_EQ(lists.size(), 30u);
  for (size_t k = 1; k < lists.size(); ++k) {
    EXPECT_GT(lists[k]->GetAbsPos().x, lists[k - 1]->GetAbsPos().x) << k;
    EXPECT_GT(lists[k]->GetAbsPos().y, lists[k - 1]->GetAbsPos().y) << k;
  }
}

}  // namespace
