// Container drawing, read back from the pixels of a memory canvas:
// background colour within the visible band, borders, background pictures
// (tiling phase and band edges), and which children draw, with the paint
// state's selection bookkeeping.
#include <gtest/gtest.h>

#include <wx/image.h>

#include "gui_test.h"
#include "vesk_page.h"
#include "vesk_test_cells.h"
#include "veskhtml/layout/container.h"

namespace {

const wxColour kGrey(128, 128, 128);
const wxColour kBlue(0, 0, 255);
const wxColour kGreen(0, 255, 0);

// A container of fixed pixel size, laid out.
void MakeBox(VeskHtmlContainerCell& box, int width, int height) {
  // The box is laid out against 1000 pixels of width, more than any box in this file asks for.
  box.SetWidthFloat(width, kUnitsPixels);
  box.SetFixedHeight(height);
  box.Layout(1000);
}

// A 4 by 4 tile: two rows blue over two rows green.
wxBitmap Tile() {
  // Rows 0 and 1 are blue and rows 2 and 3 green, so a tile laid from row r shows blue at row y
  // exactly when (y - r) % 4 < 2.
  wxImage image(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const wxColour& colour = y < 2 ? kBlue : kGreen;
      image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
    }
  return wxBitmap(image);
}

// Colours are compared as text so that a failure prints both colours, and the stream adds the
// coordinates.
#define EXPECT_PIXEL(image, x, y, colour) \
  EXPECT_EQ(PixelText(image, x, y), ColourText(colour)) << "pixel " << (x) << "," << (y)

TEST(Drawing, BackgroundFillsTheBoxWithinTheBand) {
  VeskHtmlContainerCell box;
  MakeBox(box, 40, 30);
  box.SetBackgroundColour(*wxRED);
  box.Layout(1000);
  {
    // Grey marks unpainted canvas. The box covers columns 5 to 44 and rows 5 to 34, so (44, 34) is
    // its last pixel and (45, 5), (5, 35) and (4, 4) lie just outside it.
    Canvas canvas(60, 60, kGrey);
    DrawCell(box, canvas.dc(), 5, 5, 0, 59);
    wxImage image = canvas.Snapshot();
    EXPECT_PIXEL(image, 5, 5, *wxRED);
    EXPECT_PIXEL(image, 44, 34, *wxRED);
    EXPECT_PIXEL(image, 45, 5, kGrey);
    EXPECT_PIXEL(image, 5, 35, kGrey);
    EXPECT_PIXEL(image, 4, 4, kGrey);
  }
  {
    Canvas canvas(60, 60, kGrey);
    // The band of rows 10 to 14 clips the fill, although the box itself spans rows 5 to 34.
    DrawCell(box, canvas.dc(), 5, 5, 10, 14);
    wxImage image = canvas.Snapshot();
    EXPECT_PIXEL(image, 20, 9, kGrey);
    EXPECT_PIXEL(image, 20, 10, *wxRED);
    EXPECT_PIXEL(image, 20, 14, *wxRED);
    EXPECT_PIXEL(image, 20, 15, kGrey);
  }
  // Setting the null colour removes the background, so the later draw leaves the grey untouched.
  box.SetBackgroundColour(wxNullColour);
  EXPECT_FALSE(box.HasBackground());
  EXPECT_FALSE(box.GetBackgroundColour().IsOk());
  Canvas canvas(60, 60, kGrey);
  DrawCell(box, canvas.dc(), 5, 5, 0, 59);
  EXPECT_EQ(ColourText(canvas.Pixel(20, 20)), ColourText(kGrey));
}

TEST(Drawing, Borders) {
  VeskHtmlContainerCell box;
  MakeBox(box, 40, 30);
  // The pixels read below fix the side order: 0 is the top row, 1 the right column, 2 the bottom
  // row and 3 the left column. With width 1, each line takes only its edge, and the next row or
  // column in stays white.
  box.SetBorder(0, kBorderSolid, 1, *wxRED, wxNullColour);
  box.SetBorder(1, kBorderSolid, 1, kGreen, wxNullColour);
  box.SetBorder(2, kBorderSolid, 1, kBlue, wxNullColour);
  box.SetBorder(3, kBorderSolid, 1, *wxBLACK, wxNullColour);
  Canvas canvas(60, 60);
  DrawCell(box, canvas.dc(), 5, 5, 0, 59);
  wxImage image = canvas.Snapshot();
  EXPECT_PIXEL(image, 20, 5, *wxRED);
  EXPECT_PIXEL(image, 44, 20, kGreen);
  EXPECT_PIXEL(image, 20, 34, kBlue);
  EXPECT_PIXEL(image, 5, 20, *wxBLACK);
  EXPECT_PIXEL(image, 20, 20, *wxWHITE);
  EXPECT_PIXEL(image, 20, 6, *wxWHITE);
  EXPECT_PIXEL(image, 43, 20, *wxWHITE);
  EXPECT_PIXEL(image, 20, 35, *wxWHITE);

  // Outset: top and left in the first colour, right and bottom in the
  // second (here the lighter shade made from the first).
  VeskHtmlContainerCell outset;
  MakeBox(outset, 40, 30);
  for (int side = 0; side < 4; ++side)
    outset.SetBorder(side, kBorderOutset, 1, wxColour(150, 90, 30), wxNullColour);
  Canvas second(60, 60);
  DrawCell(outset, second.dc(), 5, 5, 0, 59);
  image = second.Snapshot();
  EXPECT_PIXEL(image, 20, 5, wxColour(150, 90, 30));
  EXPECT_PIXEL(image, 5, 20, wxColour(150, 90, 30));
  // The second shade is the first scaled by 4/3: 150 becomes 200, 90 becomes 120 and 30 becomes
  // 40.
  EXPECT_PIXEL(image, 44, 20, wxColour(200, 120, 40));
  EXPECT_PIXEL(image, 20, 34, wxColour(200, 120, 40));

  // A side of style none draws nothing even with a width.
  VeskHtmlContainerCell none;
  MakeBox(none, 40, 30);
  // The top side has width 3 but style none, so row 5 stays white, while the solid bottom side
  // still draws.
  none.SetBorder(0, kBorderNone, 3, *wxRED, wxNullColour);
  none.SetBorder(2, kBorderSolid, 1, kBlue, wxNullColour);
  Canvas third(60, 60);
  DrawCell(none, third.dc(), 5, 5, 0, 59);
  image = third.Snapshot();
  EXPECT_PIXEL(image, 20, 5, *wxWHITE);
  EXPECT_PIXEL(image, 20, 34, kBlue);
}

TEST(Drawing, TiledBackgroundsCoverTheVisibleBandInPhase) {
  VeskHtmlContainerCell box;
  MakeBox(box, 20, 30);
  box.SetBackgroundImage(Tile(), kRepeatBoth);
  Canvas canvas(30, 40, kGrey);
  // The tile phase counts from the box's top row (3), not from the band's top (10). Row 10 gives
  // (10 - 3) % 4 = 3, so green. Row 11 gives 0, so blue. Column 20 is past the box's 20 columns (0
  // to 19) and stays grey.
  DrawCell(box, canvas.dc(), 0, 3, 10, 25);  // the box spans rows 3 to 32
  wxImage image = canvas.Snapshot();
  for (int y = 0; y < 40; ++y) {
    const bool in_band = y >= 10 && y <= 25;
    const wxColour expected = !in_band ? kGrey : (y - 3) % 4 < 2 ? kBlue : kGreen;
    EXPECT_PIXEL(image, 0, y, expected);
    EXPECT_PIXEL(image, 19, y, expected);
    EXPECT_PIXEL(image, 20, y, kGrey);
  }
}

TEST(Drawing, BackgroundPicturesWithoutRepeatOrAlongOneAxis) {
  // The box is 20 by 12 at the origin. Row 12 and column 21 lie outside it, so they stay grey.
  // Each picture begins at the box's corner. Along y, row 9 gives 9 % 4 = 1, so blue, and row 11
  // gives 3, so green.
  const struct {
    int repeat;
    int x, y;
    wxColour colour;
  } cases[] = {
      {kRepeatNone, 1, 1, kBlue},    {kRepeatNone, 1, 3, kGreen},
      {kRepeatNone, 5, 1, *wxWHITE}, {kRepeatNone, 1, 5, *wxWHITE},
      {kRepeatNone, 1, 12, kGrey},   {kRepeatX, 17, 1, kBlue},
      {kRepeatX, 17, 3, kGreen},     {kRepeatX, 17, 5, *wxWHITE},
      {kRepeatX, 21, 1, kGrey},      {kRepeatY, 1, 9, kBlue},
      {kRepeatY, 1, 11, kGreen},     {kRepeatY, 5, 9, *wxWHITE},
      {kRepeatY, 1, 12, kGrey},
  };
  for (const auto& c : cases) {
    VeskHtmlContainerCell box;
    MakeBox(box, 20, 12);
    box.SetBackgroundImage(Tile(), c.repeat);
    Canvas canvas(30, 30, kGrey);
    DrawCell(box, canvas.dc(), 0, 0, 0, 29);
    wxImage image = canvas.Snapshot();
    EXPECT_PIXEL(image, c.x, c.y, c.colour) << " repeat " << c.repeat;
  }
}

// Four children on four lines, 10 rows each; the band sees the middle two.
class FourLines : public testing::Test {
protected:
  VeskHtmlContainerCell box;
  // Each child appends one line to log as it is drawn or visited invisibly, naming itself, its
  // position and its selection state.
  std::vector<std::string> log;
  // The children are kept so the tests can name them as selection ends.
  VeskHtmlCell* cells[4];

  void SetUp() override {
    const char* names[4] = {"a", "b", "c", "d"};
    for (int k = 0; k < 4; ++k) {
      cells[k] = new DrawLogCell(names[k], 60, 10, &log);
      box.AppendCell(cells[k]);
    }
    // Each child is 60 pixels wide, so in 100 pixels only one fits on a line. The children stand
    // at rows 0, 10, 20 and 30.
    box.Layout(100);
  }

  // Each call paints with a fresh paint state, so no colour or selection state carries over from
  // one draw to the next.
  void DrawWith(VeskHtmlSelection* selection, int y, int band_top, int band_bottom) {
    Canvas canvas(10, 10);
    VeskDefaultHtmlRenderingStyle style;
    VeskHtmlPaintInfo info;
    info.style = &style;
    info.selection = selection;
    box.Draw(canvas.dc(), 0, y, band_top, band_bottom, info);
  }
};

TEST_F(FourLines, ChildrenOutsideTheBandOnlyApplyTheirState) {
  VeskHtmlSelection selection;
  selection.Set(cells[1], cells[2]);
  // The band 12 to 25 meets b (rows 10 to 19) and c (rows 20 to 29). Children a and d fall outside
  // the band and are only logged as invisible, with state 0.
  DrawWith(&selection, 0, 12, 25);
  EXPECT_EQ(log, (std::vector<std::string>{"invisible a state 0", "draw b at 0,10 state 2",
                                           "draw c at 0,20 state 2", "invisible d state 0"}));
}

TEST_F(FourLines, SelectionStatesAcrossTheChildren) {
  VeskHtmlSelection selection;
  selection.Set(cells[0], cells[3]);
  // Per the expected log, the two selection ends get state 2, the children between them state 1,
  // and the rest state 0.
  DrawWith(&selection, 0, 0, 100);
  EXPECT_EQ(log,
            (std::vector<std::string>{"draw a at 0,0 state 2", "draw b at 0,10 state 1",
                                      "draw c at 0,20 state 1", "draw d at 0,30 state 2"}));
  log.clear();
  Canvas canvas(10, 10);
  VeskDefaultHtmlRenderingStyle style;
  VeskHtmlPaintInfo info;
  info.style = &style;
  info.selection = &selection;
  // The invisible pass gives every child the same states as a full draw, and it leaves the paint
  // state at kSelNone afterwards.
  box.DrawInvisible(canvas.dc(), 0, 0, info);
  EXPECT_EQ(log, (std::vector<std::string>{"invisible a state 2", "invisible b state 1",
                                           "invisible c state 1", "invisible d state 2"}));
  EXPECT_EQ(info.selectionState, kSelNone);
}

TEST_F(FourLines, DrawingStopsOnceTheBoxLiesBelowTheBand) {
  // At y = 100 the box starts below the band's end at 50, and no child is visited at all. At y =
  // 30 the children sit at rows 30, 40, 50 and 60. Only a and b meet the band 0 to 45, and c and d
  // are still visited invisibly.
  DrawWith(nullptr, 100, 0, 50);
  EXPECT_TRUE(log.empty());
  DrawWith(nullptr, 30, 0, 45);
  EXPECT_EQ(log, (std::vector<std::string>{"draw a at 0,30 state 0", "draw b at 0,40 state 0",
                                           "invisible c state 0", "invisible d state 0"}));
}

}  // namespace
