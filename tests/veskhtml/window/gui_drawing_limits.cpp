// Drawing at the edges of the page's numbers: positions and sizes summed
// past the integer range, tiled backgrounds wider than a bitmap may be, and
// pictures stated far larger than the window.  Each is drawn without
// undefined arithmetic, without a toolkit assertion (the test program makes
// every assertion a failure) and with the pixels the plain rules give for
// the part that shows.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/fs_mem.h>
#include <wx/image.h>

#include "gui_test.h"
#include "heap_use.h"
#include "vesk_page.h"
#include "veskhtml/layout/container.h"
#include "veskhtml/layout/inline_cells.h"
#include "veskhtml/layout/rendering_style.h"
#include "veskhtml/window/window.h"

namespace {

const wxColour kGrey(128, 128, 128);
const wxColour kBlue(0, 0, 255);
const wxColour kGreen(0, 255, 0);
const wxColour kBlack(0, 0, 0);

// A 4 by 4 tile of 2 by 2 quarters: blue, green over red, black.
wxColour QuarterColour(int x, int y) {
  if (y % 4 < 2) return x % 4 < 2 ? kBlue : kGreen;
  return x % 4 < 2 ? *wxRED : kBlack;
}

wxImage Quarters() {
  wxImage image(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const wxColour colour = QuarterColour(x, y);
      image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
    }
  return image;
}

// Left half red, right half blue.
wxImage Halves(int width, int height) {
  wxImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.SetRGB(x, y, x < width / 2 ? 255 : 0, 0, x < width / 2 ? 0 : 255);
  return image;
}

class DrawingLimits : public testing::Test {
protected:
  static void SetUpTestSuite() {
    wxFileSystem::AddHandler(new wxMemoryFSHandler);
    wxMemoryFSHandler::AddFile("limits-tile.png", Quarters(), wxBITMAP_TYPE_PNG);
    wxMemoryFSHandler::AddFile("limits-halves.png", Halves(40, 20), wxBITMAP_TYPE_PNG);
  }
  static void TearDownTestSuite() {
    wxMemoryFSHandler::RemoveFile("limits-tile.png");
    wxMemoryFSHandler::RemoveFile("limits-halves.png");
  }

  // The page in a window, painted at its top and at its end: positions
  // beyond the integer range are clamped, never wrapped.
  void PaintAtBothEnds(const std::string& body) {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "limits");
    frame->SetClientSize(400, 300);
    VeskHtmlWindow* html = new VeskHtmlWindow(frame);
    frame->Show();
    PumpEvents();
    std::string error;
    EXPECT_TRUE(html->SetPage(wxString::FromUTF8(Page(body)), error)) << error;
    for (int end = 0; end < 2; ++end) {
      if (end) html->Scroll(0, html->GetRootCell()->GetHeight() / VeskHtmlWindow::kScrollUnit);
      Canvas canvas(400, 300);
      html->DrawPage(canvas.dc());
    }
    delete frame;
  }
};

// 21 500 rules of 100 000 pixels stack past the integer range; the
// paragraph below them is drawn for its colour and font changes only.
TEST_F(DrawingLimits, ChildrenBeyondTheIntegerRange) {
  std::string body;
  for (int k = 0; k < 21500; ++k) body += "<hr size='100000'/>";
  body += "<p>x</p>";
  PaintAtBothEnds(body);
}

// 25 000 negative spaces of 100 000 pixels in a paragraph with a tiled
// background.
TEST_F(DrawingLimits, TiledBackgroundOfAWidthBeyondTheIntegerRange) {
  std::string body = "<p background_image='memory:limits-tile.png'>";
  for (int k = 0; k < 25000; ++k) body += "x<negspace pixels='-100000'/>";
  body += "</p>";
  PaintAtBothEnds(body);
}

// A box wider than any bitmap, its right end in view: the tiles there are
// in phase with the box's corner, and nothing is drawn past its edge.
TEST_F(DrawingLimits, TiledBackgroundsWiderThanABitmapCanBe) {
  const int widths[] = {33000, 100000, 2000000000};
  for (int width : widths) {
    VeskHtmlContainerCell box;
    box.SetWidthFloat(width, kUnitsPixels);
    box.SetFixedHeight(30);
    box.Layout(1000);
    box.SetBackgroundImage(wxBitmap(Quarters()), kRepeatBoth);
    Canvas canvas(30, 40, kGrey);
    const int x = 20 - width;  // the box's last column lands on canvas column 19
    DrawCell(box, canvas.dc(), x, 3, 10, 25);
    const wxImage image = canvas.Snapshot();
    for (int y = 0; y < 40; ++y) {
      for (int column = 0; column < 30; ++column) {
        const bool inside = column < 20 && y >= 10 && y <= 25;
        const wxColour expected =
            inside ? QuarterColour(int((int64_t(column) - x) % 4), y - 3) : kGrey;
        ASSERT_EQ(PixelText(image, column, y), ColourText(expected))
            << "width " << width << " pixel " << column << "," << y;
      }
    }
  }
}

// A picture stated far larger than the window is not resampled as a whole:
// the part in view shows the picture at the stated scale, limited to the
// band.  Enlarged, the picture shades between the centres of its pixels:
// across the middle, from the centre of the last red pixel to that of the
// first blue one, red gives way to blue in proportion.
TEST_F(DrawingLimits, PicturesStatedLargerThanTheWindow) {
  const struct { int width, height; } cases[] = {{8000, 6000}, {32767, 32767}};
  for (const auto& c : cases) {
    wxFileSystem fs;
    std::unique_ptr<wxFSFile> file(fs.OpenFile("memory:limits-halves.png"));
    ASSERT_TRUE(file);
    VeskHtmlImageCell cell(file.get(), 1, c.width, c.height, 1, kAlignBottom, "");
    ASSERT_EQ(cell.GetWidth(), c.width);
    ASSERT_EQ(cell.GetHeight(), c.height);
    // The share of red in cell column x: 1 up to the centre of picture
    // pixel 19, 0 from that of pixel 20 on.
    auto red = [&c](int64_t x) {
      const double at = (x + 0.5) * 40 / c.width - 0.5;
      return 255 * std::min(1.0, std::max(0.0, 20 - at));
    };
    for (int pass = 0; pass < 4; ++pass) {
      // The middle at canvas column 100 (twice), then at column 60, and the
      // edge of the blend at column 100.
      const int middle = c.width / 2;
      const int64_t left = pass < 2    ? 100 - middle
                           : pass == 2 ? 60 - middle
                                       : 100 - (int64_t(c.width) * 39 / 80);
      Canvas canvas(200, 100, kGrey);
      DrawCell(cell, canvas.dc(), int(left), -1000, 0, 49);
      const wxImage image = canvas.Snapshot();
      for (int column = 0; column < 200; column += 7) {
        const double expected = red(column - left);
        for (int y : {0, 49}) {
          EXPECT_NEAR(image.GetRed(column, y), expected, 2)
              << c.width << " pass " << pass << " column " << column;
          EXPECT_NEAR(image.GetBlue(column, y), 255 - expected, 2)
              << c.width << " pass " << pass << " column " << column;
          EXPECT_EQ(image.GetGreen(column, y), 0);
        }
        EXPECT_EQ(PixelText(image, column, 50), ColourText(kGrey))
            << c.width << " pass " << pass << " column " << column;
      }
    }
    ASSERT_NE(cell.GetBitmap(), nullptr);
    EXPECT_EQ(cell.GetBitmap()->GetWidth(), 40) << "the loaded picture stays";
  }
}

// A picture drawn at a size of its page's choosing makes the part in view
// and keeps nothing of that size: a missing picture's stand-in and a
// picture of 40 by 20 stated 4096 pixels square cost the window's pixels.
TEST_F(DrawingLimits, PicturesStatedLargeCostOnlyThePartInView) {
  const struct {
    const char* location;
    int width, height;
    bool red;  // the part in view is the picture's red half
  } cases[] = {
      {nullptr, 4096, 4096, false},
      {"memory:limits-halves.png", 4096, 4096, true},
      {"memory:limits-halves.png", 3000, 4000, true},
  };
  for (const auto& c : cases) {
    wxFileSystem fs;
    std::unique_ptr<wxFSFile> file(c.location ? fs.OpenFile(c.location) : nullptr);
    Canvas canvas(200, 100, kGrey);
    {
      // The toolkit's caches filled by a picture of that kind at a small size.
      VeskHtmlImageCell small(file.get(), 1, 50, 50, 1, kAlignBottom, "");
      DrawCell(small, canvas.dc(), 0, 0, 0, 99);
      if (file) file.reset(fs.OpenFile(c.location));
    }
    const HeapGrowth growth;
    VeskHtmlImageCell cell(file.get(), 1, c.width, c.height, 1, kAlignBottom, "");
    for (int pass = 0; pass < 3; ++pass) DrawCell(cell, canvas.dc(), -pass, 0, 0, 99);
    EXPECT_LT(growth.bytes(), 1 << 20) << c.width << "x" << c.height;
    if (c.red) {
      const wxImage image = canvas.Snapshot();
      EXPECT_EQ(PixelText(image, 10, 10), ColourText(*wxRED));
      EXPECT_EQ(PixelText(image, 199, 99), ColourText(*wxRED));
    }
  }
}

}  // namespace
