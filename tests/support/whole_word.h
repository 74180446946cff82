// A word as the widget draws, drags and highlights it beside the toolkit's
// drawing and layout of the same word whole (wxDC::DrawText, the display
// system's layout of it): for the widget's tests of shaped words, which
// hold that a word cut into pieces looks and selects exactly as the whole
// word does.  The comparisons are of pixels read back from canvases, and
// of the clusters the toolkit's own layout puts under a drag; nothing here
// asks the widget where it put its pieces.  Needs a display (gui.cmake)
// and the display system's text layout (pangocairo).
#ifndef TESTS_SUPPORT_WHOLE_WORD_H
#define TESTS_SUPPORT_WHOLE_WORD_H

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include <wx/font.h>
#include <wx/image.h>
#include <wx/string.h>

#include "gui_test.h"
#include "veskhtml/layout/container.h"
#include "veskhtml/layout/inline_cells.h"

// A face at a size; a name that ends in " bold italic" is that face's bold
// italic ("DejaVu Sans bold italic").
wxFont Face(const char* name, int points);

// The faces the tests' fonts offer for the scripts of shaped words, fonts
// of other heights among them: the one the toolkit falls back on, a serif
// face without Hebrew, the face "Arial" stands for, one without Arabic or
// Hebrew, and a bold italic (see Face); Han and kana come from the one
// face that has them, in each.
inline const char* const kFaces[] = {"DejaVu Sans", "DejaVu Serif", "Liberation Sans",
                                     "Open Sans", "DejaVu Sans bold italic"};

// `utf8` written `times` times.
wxString Repeat(const char* utf8, int times);

// A word in a container whose corner stands at (10, 5), laid out.
struct PlacedWord {
  VeskHtmlContainerCell root;
  VeskHtmlWordCell* word;
  PlacedWord(const wxString& text, wxDC& dc);
};

// The canvas's font set to the face at `points`; its device context.
wxDC& InFace(Canvas& canvas, const char* face, int points = 13);

// The widget's canvas and the toolkit's, both in a face at 13 points (or
// the size given), and the word placed for the widget's.
struct SideBySide {
  Canvas widget, whole;
  PlacedWord placed;
  SideBySide(const wxString& text, const char* face, int width, int height, int points = 13);
};

// Paints the word's container, with a selection of the word's characters
// [from, to) when from < to.
void Paint(Canvas& canvas, PlacedWord& placed, int from = 0, int to = 0);

// Draws a text as the toolkit draws it whole, black on white, at (x, y).
void DrawWhole(Canvas& canvas, const wxString& text, int x, int y);

// The pixels that differ in columns from `first_column` on, up to
// `end_column`.
int DifferentPixels(const wxImage& a, const wxImage& b, int first_column = 0,
                    int end_column = INT_MAX);

// The pixels that differ by at most 1 in each colour (antialiased ink
// blended otherwise).
int FaintlyDifferentPixels(const wxImage& a, const wxImage& b);

// The columns of an image that show the selection's background in the
// rows [top, top + height).
std::vector<int> HighlightColumns(const wxImage& image, int top, int height);

// Draws a text as the toolkit draws it whole at (x, y), then in each band
// of the given columns (device pixels) of the rows [y, y + height) the
// selection's background and the text drawn whole in the selection's
// colours, clipped to the band.
void DrawWholeHighlighted(Canvas& canvas, const wxString& text, int x, int y, int height,
                          const std::vector<int>& columns);

// The first and last column of an image that hold ink; (-1, -1) without.
std::pair<int, int> InkColumns(const wxImage& image);

// A grapheme cluster of a text as the toolkit lays the text out whole:
// its first character and its columns in pixels from the text's left
// edge (its characters' boxes, rounded to the nearest pixel).
struct WholeCluster {
  int first, left, right;
};

// The clusters of a text laid out whole by the toolkit's text layout
// (Pango) on the canvas's cairo context in its font, in the text's order.
std::vector<WholeCluster> WholeClusters(wxDC& dc, const wxString& text);

// The characters a drag over the columns (x1, x2] of a text laid out
// whole takes: the clusters whose middle (the left edge plus half the
// width, rounded up and at least 1) lies there, from the first to the
// last in the text's order; (0, 0) for none.
wxPoint WholeDragRange(const std::vector<WholeCluster>& clusters, int length, int x1, int x2);

// What differs between a word as the widget draws and drags it and the
// toolkit's drawing and layout of it whole, in a face at a size: the
// pixels (the word painted, then with selections), the widths, the drags
// whose range is not the clusters the whole word puts under them, and
// the columns a selection highlights that the whole word's clusters do
// not cover (or the other way round).
struct WholeWordDifference {
  int pixels = 0;
  int unselected_pixels = 0;  // of them, in the word painted without a selection
  int faint_pixels = 0;       // of them, those off by at most 1 in each colour
  int widget_width = 0, whole_width = 0;
  int drags = 0, wrong_drags = 0;
  int highlight_columns = 0;
  std::string first_wrong;  // the first wrong drag or highlight, told

  bool Exact() const {
    return pixels == 0 && wrong_drags == 0 && highlight_columns == 0 &&
           widget_width == whole_width;
  }
};

// What differs, told.
inline std::string Told(const WholeWordDifference& difference) {
  return std::to_string(difference.pixels) + " pixels, " +
         std::to_string(difference.wrong_drags) + " of " + std::to_string(difference.drags) +
         " drags, " + std::to_string(difference.highlight_columns) +
         " highlighted columns differ, " + std::to_string(difference.widget_width) +
         " pixels wide against " + std::to_string(difference.whole_width) + "; " +
         difference.first_wrong;
}

// Paints the word (with the characters [from, to) selected, when from <
// to) and, tile by tile, the toolkit's drawing of it whole: in the
// columns of the whole word's clusters in [from, to), the rows of the
// word, its drawing in the selection's colours on the selection's
// background, elsewhere its drawing in black on white.  Adds the pixels
// and the highlighted columns that differ.
void CompareTiles(SideBySide& sides, const wxString& text,
                  const std::vector<WholeCluster>& clusters, int from, int to, int tile,
                  WholeWordDifference* difference);

// The word at `points` in a face: painted, then `drags` random drags
// (half of them from or to a cluster's edge of the whole word), and
// `selections` of them painted selected.
WholeWordDifference CompareWithWholeWord(const wxString& text, int points, int drags,
                                         int selections, unsigned seed, int canvas_height = 40,
                                         const char* face = "DejaVu Sans");

// Drags over every few columns of a word, each over a few columns and
// each over the word's right or left end: those whose range is not the
// clusters the toolkit's whole word puts under them.
int WrongSweptDrags(const wxString& text, int points);

// A word cut into more runs than the toolkit lays out in one, at 13 pt:
// as high, drawn (all its lines), 100 random drags and `selections`
// selections as the toolkit draws the whole word.
void ExpectCutAndDrawnAsTheWholeWord(const wxString& text, int selections);

// A drag over the whole word, placed at x 10, from either side takes all
// of it.
void ExpectADragOverAllTakesAll(const PlacedWord& placed, wxDC& dc, int width, size_t length);

#endif
