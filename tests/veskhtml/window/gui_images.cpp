// Pictures in pages: memory files, the "@2x" variant on a display of pixel
// scale 2 (not 1.5), locations the widget refuses to open (a plain path,
// "file:", an anchor, an archive), and the element's size, alignment,
// descent, link and script position.
#include <string>

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/fs_arc.h>
#include <wx/fs_mem.h>
#include <wx/mstream.h>
#include <wx/zipstrm.h>

#include "gui_test.h"
#include "heap_use.h"
#include "vesk_page.h"

namespace {

// A picture of one colour.
wxImage Plain(int width, int height, const wxColour& colour) {
  wxImage image(width, height);
  image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
  return image;
}

std::string PngBytes(const wxImage& image) {
  wxMemoryOutputStream out;
  image.SaveFile(out, wxBITMAP_TYPE_PNG);
  std::string bytes(out.GetSize(), '\0');
  out.CopyTo(&bytes[0], bytes.size());
  return bytes;
}

class Images : public testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!wxFileSystem::HasHandlerForPath("memory:x"))
      wxFileSystem::AddHandler(new wxMemoryFSHandler);
    archives = new wxArchiveFSHandler;
    wxFileSystem::AddHandler(archives);
    wxMemoryFSHandler::AddFile("pic.png", Plain(20, 10, *wxRED), wxBITMAP_TYPE_PNG);
    wxMemoryFSHandler::AddFile("pic.png@2x", Plain(40, 20, *wxBLUE), wxBITMAP_TYPE_PNG);
    wxMemoryFSHandler::AddFile("only.png", Plain(20, 10, *wxRED), wxBITMAP_TYPE_PNG);
    wxMemoryFSHandler::AddFile("square.png", Plain(64, 64, *wxRED), wxBITMAP_TYPE_PNG);
    // The same picture in an archive and as a local file, both of which
    // the file system could open.
    const std::string png = PngBytes(Plain(20, 10, *wxRED));
    wxMemoryOutputStream zip_bytes;
    {
      wxZipOutputStream zip(zip_bytes);
      zip.PutNextEntry("pic.png");
      zip.Write(png.data(), png.size());
    }
    std::string zip(zip_bytes.GetSize(), '\0');
    zip_bytes.CopyTo(&zip[0], zip.size());
    wxMemoryFSHandler::AddFile("pics.zip", zip.data(), zip.size());
    local_path = wxFileName::CreateTempFileName("vesk-picture");
    Plain(20, 10, *wxRED).SaveFile(local_path, wxBITMAP_TYPE_PNG);
  }
  static void TearDownTestSuite() {
    for (const char* name : {"pic.png", "pic.png@2x", "only.png", "square.png", "pics.zip"})
      wxMemoryFSHandler::RemoveFile(name);
    delete wxFileSystem::RemoveHandler(archives);
    wxRemoveFile(local_path);
  }

  // The picture cells of a page parsed at this pixel scale.
  std::vector<VeskHtmlImageCell*> Pictures(const std::string& body, double pixel_scale = 1.0) {
    parsed = ParsePage(Page(body), 100, nullptr, &fs, pixel_scale);
    EXPECT_TRUE(parsed.ok) << body << ": " << parsed.error;
    return CellsOf<VeskHtmlImageCell>(parsed.root.get());
  }

  static std::string CornerColour(const VeskHtmlImageCell* cell) {
    if (!cell->GetBitmap()) return "none";
    return PixelText(cell->GetBitmap()->ConvertToImage(), 0, 0);
  }

  static wxArchiveFSHandler* archives;
  static wxString local_path;
  wxFileSystem fs;
  ParsedPage parsed;
};

wxArchiveFSHandler* Images::archives = nullptr;
wxString Images::local_path;

TEST_F(Images, HighResolutionVariantAtPixelScaleTwo) {
  const struct {
    const char* source;
    double scale;
    int bitmap_width;
    double bitmap_scale;
    const char* colour;
  } cases[] = {
      {"memory:pic.png", 2.0, 40, 2.0, "0,0,255"},  // the @2x file, at half its size
      {"memory:pic.png", 1.5, 20, 1.0, "255,0,0"},
      {"memory:pic.png", 1.0, 20, 1.0, "255,0,0"},
      {"memory:only.png", 2.0, 20, 1.0, "255,0,0"},  // no @2x file
  };
  for (const auto& c : cases) {
    const auto cells = Pictures(std::string("<img src='") + c.source + "'/>", c.scale);
    ASSERT_EQ(cells.size(), 1u) << c.source << " " << c.scale;
    const VeskHtmlImageCell* cell = cells.front();
    EXPECT_EQ(cell->GetWidth(), 20) << c.source << " " << c.scale;
    EXPECT_EQ(cell->GetHeight(), 10) << c.source << " " << c.scale;
    ASSERT_NE(cell->GetBitmap(), nullptr);
    EXPECT_EQ(cell->GetBitmap()->GetWidth(), c.bitmap_width) << c.source << " " << c.scale;
    EXPECT_EQ(cell->GetBitmap()->GetScaleFactor(), c.bitmap_scale) << c.source;
    EXPECT_EQ(CornerColour(cell), c.colour) << c.source << " " << c.scale;
    EXPECT_FALSE(cell->ShowsFrame());
  }
}

// Every one of these locations opens through the toolkit's file system
// (the last one is the control); the widget refuses all but the memory
// file and shows the missing-image cell in their place.
TEST_F(Images, RefusedLocationsReadNothing) {
  const wxString path = local_path;
  const std::string locations[] = {
      std::string(path.utf8_str()),
      std::string(wxFileSystem::FileNameToURL(wxFileName(path)).utf8_str()),
      "memory:pics.zip#zip:pic.png",
      "memory:pic.png#anchor",
  };
  for (const std::string& location : locations) {
    std::unique_ptr<wxFSFile> control(fs.OpenFile(wxString::FromUTF8(location)));
    EXPECT_NE(control, nullptr) << location;
    const auto cells = Pictures("<img src='" + location + "'/>", 2.0);
    ASSERT_EQ(cells.size(), 1u) << location;
    EXPECT_EQ(cells.front()->GetWidth(), 29) << location;
    EXPECT_EQ(cells.front()->GetHeight(), 31) << location;
    EXPECT_NE(CornerColour(cells.front()), "255,0,0") << location;
  }
  EXPECT_EQ(Pictures("<img src='memory:pic.png'/>").front()->GetWidth(), 20);
}

TEST_F(Images, SizeAlignmentDescentAndLink) {
  const struct {
    const char* body;
    int width, height, descent;
    const char* href;
  } cases[] = {
      {"<img src='memory:pic.png'/>", 20, 10, 0, ""},
      {"<img src='memory:pic.png' width='30' height='6'/>", 30, 6, 0, ""},
      {"<img src='memory:pic.png' width='50%'/>", 20, 10, 0,
       ""},  // a percentage does not read
      {"<img src='memory:pic.png' align='texttop'/>", 20, 10, 10, ""},
      {"<img src='memory:pic.png' align='center'/>", 20, 10, 5, ""},
      {"<img src='memory:pic.png' align='absCenter'/>", 20, 10, 5, ""},
      {"<img src='memory:pic.png' align='middle'/>", 20, 10, 0, ""},
      {"<img src='memory:pic.png' align='texttop' descent='3'/>", 20, 10, 3, ""},
      {"<a href='quiz://x'><img src='memory:pic.png' usemap='#m'/></a>", 20, 10, 0,
       "quiz://x"},
      {"<img src='memory:none' width='50'/>", 50, 33, 0, ""},  // missing, framed
  };
  for (const auto& c : cases) {
    const auto cells = Pictures(c.body);
    ASSERT_EQ(cells.size(), 1u) << c.body;
    const VeskHtmlImageCell* cell = cells.front();
    EXPECT_EQ(cell->GetWidth(), c.width) << c.body;
    EXPECT_EQ(cell->GetHeight(), c.height) << c.body;
    EXPECT_EQ(cell->GetDescent(), c.descent) << c.body;
    const VeskHtmlLinkInfo* link = cell->GetLinkAt(1, 1);
    EXPECT_EQ(link ? std::string(link->GetHref().utf8_str()) : "", c.href) << c.body;
  }
  // An img without a source makes nothing.
  EXPECT_TRUE(Pictures("<img width='20' height='20' align='center'/>").empty());
}

// A page that names a picture many times decodes it once: its cells show
// one bitmap, and a further reference costs its cell, not the picture.
TEST_F(Images, APictureNamedManyTimesIsDecodedOnce) {
  std::string body;
  for (int k = 0; k < 500; ++k)
    body +=
        "<img src='memory:square.png'/><img src='memory:pic.png'/><img src='memory:none'/>";
  for (double scale : {1.0, 2.0}) {
    Pictures(body, scale);  // the toolkit's caches filled
    parsed = ParsedPage();
    const HeapGrowth growth;
    const auto cells = Pictures(body, scale);
    ASSERT_EQ(cells.size(), 1500u);
    for (size_t k = 3; k < cells.size(); ++k) {
      ASSERT_NE(cells[k]->GetBitmap(), nullptr) << k;
      EXPECT_TRUE(cells[k]->GetBitmap()->IsSameAs(*cells[k % 3]->GetBitmap())) << k;
    }
    EXPECT_EQ(CornerColour(cells[1]), scale == 2 ? "0,0,255" : "255,0,0");
    EXPECT_EQ(cells[1]->GetWidth(), 20);
    EXPECT_LT(growth.bytes(), 1500 * 2048) << "bytes per reference: " << growth.bytes() / 1500;
  }
}

TEST_F(Images, RaisedInsideSuperscriptUnlessGivenADescent) {
  // Inside sup the picture is raised by half its height, like text.
  const auto raised = Pictures("x<sup><img src='memory:pic.png'/></sup>");
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised.front()->GetScriptMode(), kScriptSup);
  EXPECT_EQ(raised.front()->GetScriptBaseline(), -(10 + 1) / 2);
  EXPECT_EQ(raised.front()->GetDescent(), -(10 + 1) / 2);
  const auto given = Pictures("x<sup><img src='memory:pic.png' descent='2'/></sup>");
  EXPECT_EQ(given.front()->GetDescent(), 2);
}

}  // namespace
