// Words of scripts that the display system shapes, laid out whole:
// right-to-left letters, marks on their base letters, joined letters and
// conjuncts.  Each is compared with what the toolkit draws: the word drawn
// whole by the toolkit beside the widget's paint, and the letters under a
// drag read from the ink of the word's parts drawn by the toolkit.
#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui_test.h"
#include "vesk_test_cells.h"
#include "whole_word.h"

namespace {

// Each word looks exactly as the toolkit draws it whole: a right-to-left
// word and line past 128 characters, marks and conjuncts where a cut every
// 128 characters would fall inside a cluster, a thousand marks on one
// letter (of which those past the 128th would stand hundreds of pixels
// above the line).  Selected, its highlighted columns show the same letters drawn
// whole in the selection's colours.
TEST(ShapedWords, LookAsTheToolkitDrawsThemWhole) {
  const struct {
    const char* name;
    const char* face;
    wxString text;
    int from, to;  // a selection of whole clusters
  } cases[] = {
      {"an Arabic word of 160 letters", "DejaVu Sans", Repeat("محمد", 32) + Repeat("كتاب", 8),
       40, 100},
      {"an Arabic line with spaces", "DejaVu Sans", Repeat("محمد كتاب ", 16), 30, 90},
      {"e and U+0301, cut at 128 inside a letter", "DejaVu Sans",
       "a" + Repeat("e\xCC\x81", 100), 51, 151},
      {"Devanagari, cut at 128 inside a conjunct", "Lohit Devanagari", Repeat("क्ष", 60), 60,
       120},
      {"a thousand marks on one letter", "DejaVu Sans", "a" + Repeat("\xCC\x81", 1000), 0,
       1001},
      {"letters around long stretches of zero-width spaces and word joiners", "DejaVu Sans",
       "a" + Repeat("\xE2\x80\x8B", 300) + "b" + Repeat("\xE2\x81\xA0", 300) + "c", 250, 420},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SideBySide sides(c.text, c.face, 1700, 60);
    Canvas &widget = sides.widget, &whole = sides.whole;
    PlacedWord& placed = sides.placed;
    ASSERT_LT(placed.word->GetWidth() + 20, 1700);
    Paint(widget, placed);
    DrawWhole(whole, c.text, 10, 5);
    EXPECT_EQ(DifferentPixels(widget.Snapshot(), whole.Snapshot()), 0);
    // A drag across it takes all of it.
    int i = -7, j = -7;
    placed.word->SelectionCharRange(widget.dc(), wxPoint(5, 10),
                                    wxPoint(placed.word->GetWidth() + 15, 10), &i, &j);
    EXPECT_EQ(wxPoint(i, j), wxPoint(0, int(c.text.length())));

    // Selected: the columns the paint highlights, and in them the word
    // drawn whole in the selection's colours.
    Paint(widget, placed, c.from, c.to);
    const wxImage selected = widget.Snapshot();
    const std::vector<int> columns = HighlightColumns(selected, 5, placed.word->GetHeight());
    ASSERT_FALSE(columns.empty());
    DrawWholeHighlighted(whole, c.text, 10, 5, placed.word->GetHeight(), columns);
    EXPECT_EQ(DifferentPixels(selected, whole.Snapshot()), 0);
  }
}

// Words of grapheme clusters for the drag and highlight tests, each in a
// face that has its letters: letters with marks, conjuncts and
// right-to-left letters.  (The right-to-left letters here never join, so
// each part has the letters of the whole.)
struct ClusterWord {
  const char* name;
  const char* face;
  std::vector<std::string> clusters;
  bool right_to_left;

  int count() const { return int(clusters.size()); }
  // The text of clusters [from, to).
  wxString Join(int from, int to) const {
    std::string text;
    for (int k = from; k < to; ++k) text += clusters[k];
    return wxString::FromUTF8(text);
  }
};

const ClusterWord kClusterWords[] = {
    {"letters with marks",
     "DejaVu Sans",
     {"e\xCC\x81", "e\xCC\x81", "e\xCC\x81", "e\xCC\x81", "e\xCC\x81", "a\xCC\x88\xCC\x81",
      "o\xCC\x83", "e\xCC\x81"},
     false},
    {"conjuncts", "Lohit Devanagari", {"क्ष", "त्र", "क्ष", "ज्ञ", "क्ष", "त्र", "क्ष"}, false},
    {"right-to-left letters",
     "DejaVu Sans",
     {"د", "ذ", "ر", "ز", "و", "د", "ر", "ز", "ذ", "و"},
     true},
};

// The ink edge of the word's k-th cluster (0 <= k <= its cluster count),
// the word drawn whole by the toolkit with its corner at `corner` in the
// canvas's font: cluster k lies between edges k and k + 1, counted from
// the left for left-to-right text and from the right for right-to-left
// text.  A left-to-right word's first k clusters end where its k-th
// cluster ends; a right-to-left word's clusters from the k-th on, drawn
// at the word's left, end where its k-th cluster ends.
int ClusterInkEdge(Canvas& canvas, const ClusterWord& word, const wxPoint& corner, int k) {
  const int count = word.count();
  if (k == 0 || k == count) {
    DrawWhole(canvas, word.Join(0, count), corner.x, corner.y);
    const std::pair<int, int> ink = InkColumns(canvas.Snapshot());
    return (k == 0) == word.right_to_left ? ink.second + 1 : ink.first;
  }
  DrawWhole(canvas, word.right_to_left ? word.Join(k, count) : word.Join(0, k), corner.x,
            corner.y);
  return InkColumns(canvas.Snapshot()).second + 1;
}

// Every cluster's ink edge, k from 0 to the cluster count.
std::vector<int> ClusterInkEdges(Canvas& canvas, const ClusterWord& word,
                                 const wxPoint& corner) {
  std::vector<int> edges;
  for (int k = 0; k <= word.count(); ++k)
    edges.push_back(ClusterInkEdge(canvas, word, corner, k));
  return edges;
}

// Random drags over words of letters with marks, of conjuncts and of
// right-to-left letters: the range is the logical text of the grapheme
// clusters whose ink middle the drag covers, the clusters' ink being read
// from the toolkit's drawing of the word's parts.  Ink and letter boxes
// differ by the glyphs' side bearings, at most 4 pixels in these fonts at
// 30 points.
TEST(ShapedWords, ADragTakesTheClustersUnderIt) {
  std::mt19937 random(51);
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (const ClusterWord& c : kClusterWords) {
    SCOPED_TRACE(c.name);
    const int count = c.count();
    const wxString text = c.Join(0, count);
    Canvas canvas(800, 80);
    canvas.dc().SetFont(Face(c.face, 30));
    PlacedWord placed(text, canvas.dc());
    const wxPoint corner = placed.word->GetAbsPos();
    const std::vector<int> edges = ClusterInkEdges(canvas, c, corner);
    const std::pair<int, int> ink(std::min(edges.front(), edges.back()),
                                  std::max(edges.front(), edges.back()) - 1);

    int drags = 0;
    for (int attempt = 0; attempt < 400 && drags < 60; ++attempt) {
      const int a = pick(ink.first - 5, ink.second + 5),
                b = pick(ink.first - 5, ink.second + 5);
      const int x1 = std::min(a, b), x2 = std::max(a, b);
      int low = count, high = 0;
      bool near_a_middle = false;
      for (int k = 0; k < count; ++k) {
        const double middle = (edges[k] + edges[k + 1]) / 2.0;
        if (std::abs(middle - x1) <= 4 || std::abs(middle - x2) <= 4) near_a_middle = true;
        if (x1 < middle && middle <= x2) {
          low = std::min(low, k);
          high = std::max(high, k + 1);
        }
      }
      if (near_a_middle) continue;  // within a side bearing either way
      ++drags;
      const wxString expected = low < high ? c.Join(low, high) : wxString();
      int i = -7, j = -7;
      const int row = corner.y + placed.word->GetHeight() / 2;
      placed.word->SelectionCharRange(canvas.dc(), wxPoint(x1, row), wxPoint(x2, row), &i, &j);
      ASSERT_LE(0, i);
      ASSERT_LE(i, j);
      EXPECT_EQ(text.Mid(i, j - i), expected) << "from x " << x1 << " to x " << x2;
      // Dragged the other way, the same letters.
      int back_i = -7, back_j = -7;
      placed.word->SelectionCharRange(canvas.dc(), wxPoint(x2, row), wxPoint(x1, row), &back_i,
                                      &back_j);
      EXPECT_EQ(wxPoint(back_i, back_j), wxPoint(i, j));
    }
    EXPECT_GE(drags, 40);
  }
}

// The highlight of selected clusters stands over their ink: its band
// reaches from the ink edge where the first selected cluster starts to
// where the last one ends (from the right in right-to-left text), within
// the glyphs' side bearings (4 pixels, see above).  Each word also
// repeated to kKeptLayoutLength characters, still one run laid out whole,
// which keeps its layout.
TEST(ShapedWords, TheHighlightStandsOverTheSelectedClusters) {
  for (const ClusterWord& word : kClusterWords) {
    ClusterWord repeated = word;
    repeated.clusters.clear();
    while (repeated.Join(0, repeated.count()).length() < VeskHtmlWordCell::kKeptLayoutLength)
      repeated.clusters.insert(repeated.clusters.end(), word.clusters.begin(),
                               word.clusters.end());
    for (const ClusterWord& c : {word, repeated}) {
      const int count = c.count();
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(count) + " clusters");
      Canvas measuring(10, 10);
      measuring.dc().SetFont(Face(c.face, 30));
      Canvas canvas(measuring.dc().GetTextExtent(c.Join(0, count)).x + 30, 80);
      canvas.dc().SetFont(Face(c.face, 30));
      PlacedWord placed(c.Join(0, count), canvas.dc());
      const wxPoint corner = placed.word->GetAbsPos();
      const std::pair<int, int> selections[] = {{0, 1},
                                                {1, 3},
                                                {count / 2, count / 2 + 1},
                                                {count - 3, count - 1},
                                                {count - 1, count},
                                                {2, count}};
      for (const auto& selected : selections) {
        const int first = selected.first, end = selected.second;
        SCOPED_TRACE("clusters " + std::to_string(first) + " to " + std::to_string(end));
        Paint(canvas, placed, int(c.Join(0, first).length()), int(c.Join(0, end).length()));
        const std::vector<int> columns =
            HighlightColumns(canvas.Snapshot(), corner.y, placed.word->GetHeight());
        const int first_edge = ClusterInkEdge(canvas, c, corner, first);
        const int end_edge = ClusterInkEdge(canvas, c, corner, end);
        EXPECT_FALSE(columns.empty());
        if (columns.empty()) continue;
        EXPECT_EQ(int(columns.size()), columns.back() - columns.front() + 1) << "one band";
        EXPECT_NEAR(columns.front(), std::min(first_edge, end_edge), 4);
        EXPECT_NEAR(columns.back() + 1, std::max(first_edge, end_edge), 4);
      }
    }
  }
}

}  // namespace
