// The comparisons of a word as the widget draws, drags and highlights it
// with the toolkit's drawing and layout of it whole (whole_word.h).
#include "whole_word.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <wx/fontutil.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include "vesk_test_cells.h"

wxFont Face(const char* name, int points) {
  static const std::string kBoldItalic = " bold italic";
  const std::string face = name;
  // A trailing " bold italic" (12 characters) is split off the name: `at` is where that suffix
  // would start, clamped to 0 for names shorter than 12 so compare never starts before the string.
  // For example, "Sans bold italic" (16 characters) gives at = 4, so the font is face "Sans" made
  // bold and italic; plain "Sans" gives at = 0, the compare fails, and the name is used as it
  // stands.
  const size_t at = face.size() - std::min(face.size(), kBoldItalic.size());
  if (face.compare(at, std::string::npos, kBoldItalic) != 0)
    return wxFont(wxFontInfo(points).FaceName(name));
  return wxFont(wxFontInfo(points).FaceName(face.substr(0, at)).Bold().Italic());
}

// The UTF-8 piece is converted afresh on each pass; a count of zero or less gives an empty string.
wxString Repeat(const char* utf8, int times) {
  wxString text;
  for (int k = 0; k < times; ++k) text += wxString::FromUTF8(utf8);
  return text;
}

// The indents are what put the word's corner at (10, 5), the same offsets DrawWhole and
// CompareTiles use for the whole text, so both drawings line up pixel for pixel. `word` is kept
// only to reach the cell after AppendCell. Layout gets a width of 100000, far wider than any test
// word.
PlacedWord::PlacedWord(const wxString& text, wxDC& dc) {
  root.SetIndents(10, 0, 5, 0);
  word = new VeskHtmlWordCell(text, dc);
  root.AppendCell(word);
  root.Layout(100000);
}

// Returning the same dc whose font was just set lets this be used inside a member initializer,
// where the word must be measured in the face before it is laid out.
wxDC& InFace(Canvas& canvas, const char* face, int points) {
  canvas.dc().SetFont(Face(face, points));
  return canvas.dc();
}

// Members initialize in declaration order (widget, whole, placed), so the widget canvas exists and
// has its font when `placed` measures the word; the whole canvas gets the same face only in the
// body, before any caller draws on it.
SideBySide::SideBySide(const wxString& text, const char* face, int width, int height,
                       int points)
    : widget(width, height), whole(width, height), placed(text, InFace(widget, face, points)) {
  InFace(whole, face, points);
}

// An empty or reversed range passes no cell, so nothing is selected but the container still draws.
// Clearing first keeps the previous tile's pixels out of the snapshot.
void Paint(Canvas& canvas, PlacedWord& placed, int from, int to) {
  canvas.ClearForText();
  DrawWithWordSelected(placed.root, canvas.dc(), from < to ? placed.word : nullptr, from, to);
}

void DrawWhole(Canvas& canvas, const wxString& text, int x, int y) {
  canvas.ClearForText();
  canvas.dc().DrawText(text, x, y);
}

// A pixel counts once if any of red, green or blue differs; alpha is not read. Columns are clamped
// to [0, width of a), and b must be at least as large as a. For example, first 5 and end INT_MAX
// on a 100-wide image checks columns 5 to 99.
int DifferentPixels(const wxImage& a, const wxImage& b, int first_column, int end_column) {
  int count = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = std::max(0, first_column); x < std::min(a.GetWidth(), end_column); ++x)
      count += a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
               a.GetBlue(x, y) != b.GetBlue(x, y);
  return count;
}

// A pixel counts when the channels differ at all but none by more than 1: (1,0,1) counts, while
// (2,0,0) and (0,0,0) do not. Every such pixel is also counted by DifferentPixels, so faint_pixels
// is a part of pixels.
int FaintlyDifferentPixels(const wxImage& a, const wxImage& b) {
  int count = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x) {
      const int red = std::abs(a.GetRed(x, y) - b.GetRed(x, y));
      const int green = std::abs(a.GetGreen(x, y) - b.GetGreen(x, y));
      const int blue = std::abs(a.GetBlue(x, y) - b.GetBlue(x, y));
      count += red + green + blue > 0 && std::max(red, std::max(green, blue)) <= 1;
    }
  return count;
}

// A column counts if any row in the band is exactly the system highlight colour; the inner loop
// stops at the first match. Rows are not clamped, so top + height must fit the image. The result
// is in ascending order, which set_symmetric_difference in CompareTiles needs.
std::vector<int> HighlightColumns(const wxImage& image, int top, int height) {
  const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  std::vector<int> columns;
  for (int x = 0; x < image.GetWidth(); ++x) {
    bool shows = false;
    for (int y = top; y < top + height && !shows; ++y)
      shows = image.GetRed(x, y) == highlight.Red() &&
              image.GetGreen(x, y) == highlight.Green() &&
              image.GetBlue(x, y) == highlight.Blue();
    if (shows) columns.push_back(x);
  }
  return columns;
}

// The sorted columns are grouped into runs of consecutive values: {3,4,5,9} gives bands at 3
// (width 3) and at 9 (width 1). Each band gets the highlight brush with no outline, then the whole
// text is drawn again in the highlight text colour, clipped to the band, so a glyph crossing a
// band edge is split exactly there. The band's x goes through DeviceToLogicalX so that it follows
// a shifted device origin. The dc keeps the highlight colours and brush after return.
void DrawWholeHighlighted(Canvas& canvas, const wxString& text, int x, int y, int height,
                          const std::vector<int>& columns) {
  wxDC& dc = canvas.dc();
  DrawWhole(canvas, text, x, y);
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
  dc.SetPen(*wxTRANSPARENT_PEN);
  for (size_t k = 0; k < columns.size();) {
    size_t end = k + 1;
    while (end < columns.size() && columns[end] == columns[end - 1] + 1) ++end;
    const wxRect band(dc.DeviceToLogicalX(columns[k]), y, columns[end - 1] - columns[k] + 1,
                      height);
    dc.DrawRectangle(band);
    dc.SetClippingRegion(band);
    dc.DrawText(text, x, y);
    dc.DestroyClippingRegion();
    k = end;
  }
}

// Ink is any pixel whose red is below 200; only red is read. Scanning column by column, the break
// leaves each column at its first inked row, so `last` ends as the rightmost inked column.
std::pair<int, int> InkColumns(const wxImage& image) {
  int first = -1, last = -1;
  for (int x = 0; x < image.GetWidth(); ++x)
    for (int y = 0; y < image.GetHeight(); ++y)
      if (image.GetRed(x, y) < 200) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

// The layout is made on the dc's own cairo context, in the dc's font, so the text is shaped for
// the same surface the whole word is drawn on. Everything is in Pango units until the final
// rounding.
std::vector<WholeCluster> WholeClusters(wxDC& dc, const wxString& text) {
  cairo_t* cairo = static_cast<cairo_t*>(dc.GetGraphicsContext()->GetNativeContext());
  PangoLayout* layout = pango_cairo_create_layout(cairo);
  pango_layout_set_font_description(layout, dc.GetFont().GetNativeFontInfo()->description);
  const wxScopedCharBuffer utf8 = text.utf8_str();
  pango_layout_set_text(layout, utf8.data(), int(utf8.length()));
  // Maps each UTF-8 byte offset that starts a character to that character's index; other offsets
  // stay -1. For example, "aé" gives offset 0 → 0, offset 1 → 1, offset 2 → -1, and length 2,
  // since é takes two bytes.
  std::vector<int> character_at(utf8.length() + 1, -1);
  int length = 0;
  for (const char* at = utf8.data(); *at; at = g_utf8_next_char(at))
    character_at[at - utf8.data()] = length++;
  int count = 0;
  const PangoLogAttr* attributes = pango_layout_get_log_attrs_readonly(layout, &count);
  std::vector<WholeCluster> clusters;
  // A cluster starts at character 0 and at every cursor position; cluster_of gives each character
  // its cluster. With cursor positions at 0 and 2 in a 3-character text, the firsts are 0 and 2
  // and cluster_of is {0,0,1}. INT_MAX/INT_MIN mean not yet measured, so a cluster no character
  // box reaches keeps left > right.
  std::vector<size_t> cluster_of(size_t(length), 0);
  for (int i = 0; i < length; ++i) {
    if (i == 0 || attributes[i].is_cursor_position)
      clusters.push_back(WholeCluster{i, INT_MAX, INT_MIN});
    cluster_of[size_t(i)] = clusters.size() - 1;
  }
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  // A `continue` in a do-while jumps to the loop test, so the iterator still advances past a
  // skipped position. Each character's box widens its cluster; both ends of the box are taken, so
  // a box with negative width still counts.
  do {
    const int index = pango_layout_iter_get_index(iter);
    if (index >= int(utf8.length())) continue;
    // At a line's end the iterator stands on no run, and gives the line's
    // box: the end of a paragraph, drawn nowhere.
    if (pango_layout_iter_get_run_readonly(iter) == nullptr) continue;
    PangoRectangle box;
    pango_layout_iter_get_char_extents(iter, &box);
    // The iterator's index is a character start here, so character_at gives a real index and not
    // -1.
    WholeCluster& cluster = clusters[cluster_of[size_t(character_at[size_t(index)])]];
    cluster.left = std::min(cluster.left, std::min(box.x, box.x + box.width));
    cluster.right = std::max(cluster.right, std::max(box.x, box.x + box.width));
  } while (pango_layout_iter_next_char(iter));
  pango_layout_iter_free(iter);
  g_object_unref(layout);
  // Rounds to the nearest pixel, halves away from zero, with PANGO_SCALE units per pixel. For
  // example, 1536 → 2, 511 → 0, and -1536 → -2.
  auto pixels = [](int units) {
    return units >= 0 ? (units + PANGO_SCALE / 2) / PANGO_SCALE
                      : -((-units + PANGO_SCALE / 2) / PANGO_SCALE);
  };
  for (WholeCluster& cluster : clusters) {
    if (cluster.left > cluster.right) continue;  // the end of a paragraph: on no line
    cluster.left = pixels(cluster.left);
    cluster.right = pixels(cluster.right);
  }
  return clusters;
}

// A cluster's middle is left + max(1, ceil(width / 2)), since width - width / 2 rounds up. For
// example, left 10 and right 15 give width 5 and middle 13, taken when x1 < 13 ≤ x2. The range
// runs from the lowest taken first to the next cluster's first (or `length` for the last cluster).
// Starting at low = length and high = 0 makes "nothing taken" come out as (0, 0). Unmeasured
// clusters are skipped.
wxPoint WholeDragRange(const std::vector<WholeCluster>& clusters, int length, int x1, int x2) {
  int low = length, high = 0;
  for (size_t k = 0; k < clusters.size(); ++k) {
    if (clusters[k].left > clusters[k].right) continue;
    const int width = clusters[k].right - clusters[k].left;
    const int middle = clusters[k].left + std::max(1, width - width / 2);
    if (middle <= x1 || middle > x2) continue;
    low = std::min(low, clusters[k].first);
    high = std::max(high, k + 1 < clusters.size() ? clusters[k + 1].first : length);
  }
  return low < high ? wxPoint(low, high) : wxPoint(0, 0);
}

void CompareTiles(SideBySide& sides, const wxString& text,
                  const std::vector<WholeCluster>& clusters, int from, int to, int tile,
                  WholeWordDifference* difference) {
  const int width =
      std::max(sides.placed.word->GetWidth(), sides.whole.dc().GetTextExtent(text).x);
  const int height = sides.placed.word->GetHeight();
  // One flag per column from the text's left edge, offset by the 10 the text is drawn at. Clusters
  // reaching past the end all mark the last slot.
  std::vector<bool> selected(size_t(width) + 40, false);  // from the word's left edge + 10
  for (const WholeCluster& cluster : clusters) {
    if (cluster.first < from || cluster.first >= to) continue;
    for (int x = std::max(0, cluster.left); x < cluster.right; ++x)
      selected[size_t(std::min(x + 10, int(selected.size()) - 1))] = true;
  }
  wxDC& dc = sides.whole.dc();
  // Each pass shifts both canvases' device origin by -scrolled, so tile-wide canvases together
  // cover width + 20 columns. For example, width 300 and tile 340 take one pass, while a word
  // wider than the 16000 cap takes several.
  for (int scrolled = 0; scrolled < width + 20; scrolled += tile) {
    for (Canvas* canvas : {&sides.widget, &sides.whole})
      canvas->dc().SetDeviceOrigin(-scrolled, 0);
    Paint(sides.widget, sides.placed, from, to);
    const wxImage painted = sides.widget.Snapshot();
    DrawWhole(sides.whole, text, 10, 5);
    wxImage whole = sides.whole.Snapshot();
    // The expected picture for a selection is composed from two drawings. Pixels come from a full
    // drawing in highlight colours, but only in the selected columns and the word's rows [5, 5 +
    // height), and the rest is the plain drawing. `column` turns a canvas pixel back into the flag
    // index, since both count from the same logical origin.
    if (from < to) {
      dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
      dc.Clear();
      dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
      dc.DrawText(text, 10, 5);
      const wxImage highlighted = sides.whole.Snapshot();
      for (int x = 0; x < whole.GetWidth(); ++x) {
        const int column = x + scrolled;
        if (column >= int(selected.size()) || !selected[size_t(column)]) continue;
        for (int y = 5; y < std::min(5 + height, whole.GetHeight()); ++y)
          whole.SetRGB(x, y, highlighted.GetRed(x, y), highlighted.GetGreen(x, y),
                       highlighted.GetBlue(x, y));
      }
      // The symmetric difference holds the columns highlighted in only one picture. The first one
      // is reported in the word's own columns: add the scroll, subtract the 10 of the margin.
      const std::vector<int> a = HighlightColumns(painted, 5, height);
      const std::vector<int> b = HighlightColumns(whole, 5, height);
      std::vector<int> either;
      std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(),
                                    std::back_inserter(either));
      if (!either.empty() && difference->first_wrong.empty())
        difference->first_wrong = "the selection " + std::to_string(from) + " to " +
                                  std::to_string(to) + " highlights column " +
                                  std::to_string(either.front() + scrolled - 10) +
                                  " unlike the whole word";
      difference->highlight_columns += int(either.size());
    }
    difference->pixels += DifferentPixels(painted, whole);
    // The same count is added again only when nothing is selected, so unselected_pixels is the
    // part of pixels that comes from plain painting.
    if (from >= to) difference->unselected_pixels += DifferentPixels(painted, whole);
    difference->faint_pixels += FaintlyDifferentPixels(painted, whole);
  }
  // The origins are reset so that later drawing or hit-testing on these canvases is not shifted.
  for (Canvas* canvas : {&sides.widget, &sides.whole}) canvas->dc().SetDeviceOrigin(0, 0);
}

WholeWordDifference CompareWithWholeWord(const wxString& text, int points, int drags,
                                         int selections, unsigned seed, int canvas_height,
                                         const char* face) {
  // Canvases as wide as the word and a margin, up to a tile's width.
  Canvas measuring(10, 10);
  // The tile is the text's width plus 40, capped at 16000, measured on a scratch canvas in the
  // same face so that the canvases are built at their final size.
  const int tile = std::min(16000, InFace(measuring, face, points).GetTextExtent(text).x + 40);
  SideBySide sides(text, face, tile, canvas_height, points);
  VeskHtmlWordCell& word = *sides.placed.word;
  WholeWordDifference difference;
  difference.widget_width = word.GetWidth();
  difference.whole_width = sides.whole.dc().GetTextExtent(text).x;
  const std::vector<WholeCluster> clusters = WholeClusters(sides.whole.dc(), text);
  // First the word painted with no selection, in every tile.
  CompareTiles(sides, text, clusters, 0, 0, tile, &difference);

  // The generator is seeded, so the same seed repeats the same drags.
  std::mt19937 random(seed);
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const int width = word.GetWidth(), height = word.GetHeight();
  const wxPoint corner = word.GetAbsPos();
  // Drags run along the word's vertical middle, in the container's absolute coordinates; x values
  // are relative to the word's corner.
  const int row = corner.y + height / 2;
  for (int drag = 0; drag < drags; ++drag) {
    int x1 = pick(-5, width + 5), x2 = pick(-5, width + 5);
    // Odd drags start at the left or right edge of a random cluster and end up to 40 pixels either
    // way. This puts drag ends exactly on the column where a cluster's rounding decides.
    if (drag % 2 && !clusters.empty()) {
      // From or to a cluster's edge (one on a line: not the end of a
      // paragraph); the empty word has none.
      const WholeCluster& at = clusters[size_t(pick(0, int(clusters.size()) - 1))];
      if (at.left <= at.right) {
        x1 = pick(0, 1) ? at.left : at.right;
        x2 = x1 + pick(-40, 40);
      }
    }
    // WholeDragRange takes the columns (x1, x2], so x1 must not exceed x2.
    if (x1 > x2) std::swap(x1, x2);
    const wxPoint expected = WholeDragRange(clusters, int(text.length()), x1, x2);
    // -7 cannot be a character index, so any output SelectionCharRange leaves unset shows as a
    // mismatch.
    int i = -7, j = -7;
    word.SelectionCharRange(sides.widget.dc(), wxPoint(corner.x + x1, row),
                            wxPoint(corner.x + x2, row), &i, &j);
    ++difference.drags;
    // Only the first `selections` drags are painted, and only when they take at least one cluster.
    if (drag < selections && expected.x < expected.y)
      CompareTiles(sides, text, clusters, expected.x, expected.y, tile, &difference);
    if (wxPoint(i, j) == expected) continue;
    ++difference.wrong_drags;
    // first_wrong is shared with CompareTiles, so it keeps whichever wrong drag or highlight came
    // first.
    if (difference.first_wrong.empty())
      difference.first_wrong =
          "a drag over (" + std::to_string(x1) + ", " + std::to_string(x2) + "] takes " +
          std::to_string(i) + " to " + std::to_string(j) + ", the whole word's clusters " +
          std::to_string(expected.x) + " to " + std::to_string(expected.y);
  }
  return difference;
}

void ExpectCutAndDrawnAsTheWholeWord(const wxString& text, int selections) {
  Canvas measuring(10, 10);
  measuring.dc().SetFont(Face("DejaVu Sans", 13));
  PlacedWord placed(text, measuring.dc());
  // The word must be cut into more runs than kMaxDirectionRuns, or the test would not exercise a
  // cut word.
  ASSERT_GT(placed.word->GetRunCount(), VeskHtmlWordCell::kMaxDirectionRuns);
  const int whole_height = measuring.dc().GetTextExtent(text).y;
  EXPECT_EQ(placed.word->GetHeight(), whole_height);
  // Uses 100 drags and seed 73, on a canvas at least 40 high and 10 above the text: text 15 high
  // gives 40, and 35 gives 45.
  const WholeWordDifference difference =
      CompareWithWholeWord(text, 13, 100, selections, 73, std::max(40, whole_height + 10));
  EXPECT_EQ(difference.pixels, 0);
  EXPECT_EQ(difference.widget_width, difference.whole_width);
  EXPECT_EQ(difference.wrong_drags, 0) << "of " << difference.drags << " drags";
  EXPECT_EQ(difference.highlight_columns, 0);
  EXPECT_EQ(difference.first_wrong, "");
}

int WrongSweptDrags(const wxString& text, int points) {
  SideBySide sides(text, "DejaVu Sans", 100, 40, points);
  VeskHtmlWordCell& word = *sides.placed.word;
  const std::vector<WholeCluster> clusters = WholeClusters(sides.whole.dc(), text);
  const int width = word.GetWidth();
  const wxPoint corner = word.GetAbsPos();
  const int row = corner.y + word.GetHeight() / 2;
  int wrong = 0;
  // x steps by 3 from -5 up to width + 4. Each step makes two span sizes times three drags: a
  // short one, one past the right end, and one from before the left end. Width 30 gives 14 steps
  // and 84 drags.
  for (int x = -5; x < width + 5; x += 3) {
    for (int span : {7, 20}) {
      for (const std::pair<int, int>& drag :
           {std::make_pair(x, x + span), std::make_pair(x, width + 5),
            std::make_pair(-5, x)}) {
        const wxPoint expected =
            WholeDragRange(clusters, int(text.length()), drag.first, drag.second);
        int i = -7, j = -7;
        word.SelectionCharRange(sides.widget.dc(), wxPoint(corner.x + drag.first, row),
                                wxPoint(corner.x + drag.second, row), &i, &j);
        // Every mismatch is counted, but only the first two are reported as failures.
        if (wxPoint(i, j) != expected && ++wrong <= 2)
          ADD_FAILURE() << "a drag over (" << drag.first << ", " << drag.second << "] takes "
                        << i << " to " << j << ", the whole word's clusters " << expected.x
                        << " to " << expected.y;
      }
    }
  }
  return wrong;
}

// The word sits at x 10, so 5 is left of it and width + 15 is 5 past its right end at row 10.
// Swapping the ends must still take [0, length).
void ExpectADragOverAllTakesAll(const PlacedWord& placed, wxDC& dc, int width, size_t length) {
  for (bool backwards : {false, true}) {
    wxPoint from(5, 10), to(width + 15, 10);
    if (backwards) std::swap(from, to);
    int i = -7, j = -7;
    placed.word->SelectionCharRange(dc, from, to, &i, &j);
    EXPECT_EQ(wxPoint(i, j), wxPoint(0, int(length)))
        << (backwards ? "backwards" : "forwards");
  }
}
