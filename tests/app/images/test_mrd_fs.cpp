/*
 * The "imgfs:" handler over a configuration document held without a
 * database: word images named, drawn once and served readable, the
 * failures that reach the caller, missing pictures, and the picture type
 * a stored picture's name chooses.  Every test asks for names of its own:
 * the served names last for the whole process.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "monadex/foundation/base64.h"
#include "monadex/foundation/monadex_exception.h"
#include "renderer_state.h"
#include "support_fonts.h"
#include "support_imgfs.h"
#include "support_language.h"
#include "tags_exception.h"
#include "word_image.h"

namespace {

// Each language key holds an imagelist whose images map numbers to word forms; Spanish also has a
// negative number and lemma metadata, whose number 10001 is served as the lemma itself.
const char kDocument[] = R"({
  "spanish": {"imagelist": {
    "images": {"42": {"form": "hablo"}, "43": {"form": "hablas"}, "44": {"form": "habla"},
               "45": {"form": "hablamos"}, "46": {"form": "habláis"},
               "47": {"form": "hablan"}, "-7": {"form": "hablé"}, "50": {"form": "comí"},
               "51": {"form": "viví"}},
    "lemma_metadata": {"10001": {"lemma": "hablar", "gloss": "speak"}}}},
  "hebrew": {"imagelist": {"images": {"1": {"form": "שָׁלוֹם"}}}},
  "aramaic": {"imagelist": {"images": {"1": {"form": "מַלְכָּא"}}}},
  "greek": {"imagelist": {"images": {"1": {"form": "λόγος"}}}},
  "latin": {"imagelist": {"images": {"1": {"form": "amo"}}}},
  "italian": {"imagelist": {"images": {"1": {"form": "parlo"}}}},
  "klingon": {"imagelist": {"images": {"1": {"form": "Qapla"}}}}
})";

/* The program's renderer, counting its pictures and keeping what it was
 * last asked for. */
class CountingFontEnv : public FHFontEnv {
public:
  // 90 dpi on both axes and scale 1.0 match the direct renderer of the drawing test, so their
  // pictures can be compared pixel by pixel.
  CountingFontEnv() : FHFontEnv(90, 90, 1.0) { setUpAsProgram(*this); }

  // The request is kept before forwarding, so it is seen even when setFont fails.
  bool setFont(const std::string& name, double size, const std::string& languageTag) override {
    m_askedFont = name;
    m_askedSize = size;
    m_askedTag = languageTag;
    return FHFontEnv::setFont(name, size, languageTag);
  }
  std::unique_ptr<MRDBitmap> makeImage(const std::string& text, int pixelOrder, int margin,
                                       bool highResolution) override {
    // Every call counts, including those that return no picture.
    ++m_renders;
    m_text = text;
    m_highResolution = highResolution;
    return FHFontEnv::makeImage(text, pixelOrder, margin, highResolution);
  }

  int m_renders = 0;
  std::string m_askedFont;
  double m_askedSize = 0;
  std::string m_askedTag;
  std::string m_text;
  bool m_highResolution = false;
};

class ImgfsHandler : public ::testing::Test {
protected:
  // reset hands the renderer to the state; m_renderer is only an alias, and holds only while the
  // state keeps this renderer.
  ImgfsHandler() : m_language(kDocument), m_renderer(new CountingFontEnv) {
    m_images.m_fontEnv.reset(m_renderer);
    registerImageHandlers();
  }

  // Prefixes the protocol; locations are given as UTF-8.
  wxFSFile* open(const std::string& location) {
    return m_fs.OpenFile(wxString::FromUTF8("imgfs:" + location));
  }

  LanguageFixture m_language;
  RendererState m_images;
  CountingFontEnv* m_renderer; /* the state's */
  wxFileSystem m_fs;
};

/* Where the served picture and a picture drawn directly differ; -1 when
 * their sizes differ, 0 when every pixel is the same. */
int differingPixels(const wxImage& served, const MRDBitmap& drawn) {
  if (served.GetWidth() != drawn.getWidth() || served.GetHeight() != drawn.getHeight()) {
    return -1;
  }
  int differing = 0;
  for (int y = 0; y < drawn.getHeight(); ++y) {
    for (int x = 0; x < drawn.getWidth(); ++x) {
      const RGBAColour pixel = drawn.getPixel(x, y);
      differing += served.GetRed(x, y) != pixel.red || served.GetGreen(x, y) != pixel.green ||
                   served.GetBlue(x, y) != pixel.blue;
    }
  }
  return differing;
}

// A served name is the language, an optional small_, the number padded with zeros after any sign
// to five characters, .bmp, and any @2x after that. Empty path parts and a space before the number
// are ignored; small asks for 20 pt instead of 46, @2x for high resolution, Hebrew and Aramaic for
// EzraSIL with heb, Greek, Latin and Italian for their own tags, and klingon for eng.
TEST_F(ImgfsHandler, WordImagesAreNamedDrawnAndServed) {
  const struct {
    const char* location;
    const char* file;
    const char* text;
    const char* font;
    const char* tag;
    double size;
    bool highResolution;
  } cases[] = {
      {"spanish/42", "spanish_00042.bmp", "hablo", "GentiumPlus", "esp", 46, false},
      {"spanish///43", "spanish_00043.bmp", "hablas", "GentiumPlus", "esp", 46, false},
      {"/spanish/44/", "spanish_00044.bmp", "habla", "GentiumPlus", "esp", 46, false},
      {"spanish/42/small", "spanish_small_00042.bmp", "hablo", "GentiumPlus", "esp", 20,
       false},
      {"spanish/45/small@2x", "spanish_small_00045.bmp@2x", "hablamos", "GentiumPlus", "esp",
       20, true},
      {"spanish/46@2x", "spanish_00046.bmp@2x", "habláis", "GentiumPlus", "esp", 46, true},
      {"spanish/ 47", "spanish_00047.bmp", "hablan", "GentiumPlus", "esp", 46, false},
      {"spanish/-7", "spanish_-0007.bmp", "hablé", "GentiumPlus", "esp", 46, false},
      {"spanish/10001", "spanish_10001.bmp", "hablar", "GentiumPlus", "esp", 46, false},
      {"hebrew/1", "hebrew_00001.bmp", "שָׁלוֹם", "EzraSIL", "heb", 46, false},
      {"aramaic/1/small", "aramaic_small_00001.bmp", "מַלְכָּא", "EzraSIL", "heb", 20, false},
      {"greek/1", "greek_00001.bmp", "λόγος", "GentiumPlus", "grc", 46, false},
      {"latin/1", "latin_00001.bmp", "amo", "GentiumPlus", "lat", 46, false},
      {"italian/1", "italian_00001.bmp", "parlo", "GentiumPlus", "ita", 46, false},
      {"klingon/1", "klingon_00001.bmp", "Qapla", "GentiumPlus", "eng", 46, false},
  };
  // The direct drawing uses highResolution false, so the served picture must match it for @2x
  // requests too.
  std::unique_ptr<FHFontEnv> direct = programRenderer(90, 90, 1.0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    // Counts are taken relative to the previous case, so each location must draw exactly once.
    const int renders = m_renderer->m_renders;
    CountingLog log;
    wxFSFile* file = open(c.location);
    ASSERT_NE(file, nullptr);
    // The file is served from the memory filesystem under the composed name.
    EXPECT_EQ(file->GetLocation(), wxString("memory:") + c.file);
    EXPECT_EQ(log.messages(), 0);
    EXPECT_EQ(m_renderer->m_renders, renders + 1);
    EXPECT_EQ(m_renderer->m_text, c.text);
    EXPECT_EQ(m_renderer->m_askedFont, c.font);
    EXPECT_EQ(m_renderer->m_askedTag, c.tag);
    EXPECT_EQ(m_renderer->m_askedSize, c.size);
    EXPECT_EQ(m_renderer->m_highResolution, c.highResolution);
    EXPECT_TRUE(isServedImage(c.file));

    ASSERT_TRUE(direct->setFont(c.font, c.size, c.tag));
    const std::unique_ptr<MRDBitmap> drawn = direct->makeImage(c.text, 0, 6, false);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(differingPixels(readPicture(file, wxBITMAP_TYPE_BMP), *drawn), 0);
  }
}

// Empty parts, a leading slash and a leading zero all resolve to the one file drawn on the first
// request.
TEST_F(ImgfsHandler, ASecondRequestDrawsNothing) {
  for (const char* location : {"spanish/50", "spanish//50", "/spanish/50", "spanish/050"}) {
    SCOPED_TRACE(location);
    wxFSFile* file = open(location);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetLocation(), "memory:spanish_00050.bmp");
    EXPECT_TRUE(readPicture(file, wxBITMAP_TYPE_BMP).IsOk());
    EXPECT_EQ(m_renderer->m_renders, 1);
  }
  /* Small and high-resolution pictures are files of their own. */
  delete open("spanish/50/small");
  delete open("spanish/50@2x");
  // Each of the two new files draws once, bringing the count to 3.
  EXPECT_EQ(m_renderer->m_renders, 3);
}

// Too many parts and the unimplemented searches throw MonadexException, the first with the
// location exactly as given.
TEST_F(ImgfsHandler, FailuresReachTheCallerAsTheyAre) {
  const char* too_many[] = {"spanish/42/small/extra", "spanish//51///small/x/"};
  for (const char* location : too_many) {
    try {
      // The returned file belongs to the caller; deleting null does nothing.
      delete open(location);
      ADD_FAILURE() << location << " raised nothing";
    } catch (const MonadexException& e) {
      EXPECT_EQ(e.text(),
                std::string("MonadexException:mrdfs:90:url did not have one, two, or three "
                            "parts: ") +
                    location);
    }
  }
  MRDFSHandler handler;
  try {
    handler.FindFirst("imgfs:*");
    ADD_FAILURE() << "FindFirst raised nothing";
  } catch (const MonadexException& e) {
    EXPECT_EQ(e.text(), "MRDFSHandler::FindFirst: Not implemented");
  }
  try {
    handler.FindNext();
    ADD_FAILURE() << "FindNext raised nothing";
  } catch (const MonadexException& e) {
    EXPECT_EQ(e.text(), "MRDFSHandler::FindNext: Not implemented");
  }
  /* A number the image list lacks: the lookup's exception, nothing filed. */
  EXPECT_THROW(delete open("spanish/99"), TagsException);
  EXPECT_FALSE(isServedImage("spanish_00099.bmp"));
  // No request in this test drew, not even the malformed ones.
  EXPECT_EQ(m_renderer->m_renders, 0);
}

TEST_F(ImgfsHandler, RenderersThatDrawNothing) {
  /* None: nothing is filed, the next request tries again. */
  m_images.m_fontEnv.reset();
  EXPECT_THROW(delete open("spanish/51"), MonadexException);
  EXPECT_FALSE(isServedImage("spanish_00051.bmp"));
  /* The interface's own body, which makes no picture: no file, ever. */
  m_images.m_fontEnv.reset(new FontEnv(90, 90, 1.0));
  testing::internal::CaptureStderr();
  EXPECT_EQ(open("spanish/51"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ZR200: Error: FontEnv::makeImage() called.\n");
  // The name is filed although no picture came back, and filed names are answered without drawing,
  // so even the working renderer installed next returns null.
  EXPECT_TRUE(isServedImage("spanish_00051.bmp"));
  m_images.m_fontEnv.reset(new CountingFontEnv);
  EXPECT_EQ(open("spanish/51"), nullptr);
}

// Only the exact lower-case imgfs: prefix opens, an empty path included; other protocols and upper
// case do not.
TEST_F(ImgfsHandler, OnlyTheImgfsProtocol) {
  MRDFSHandler handler;
  const struct {
    const char* location;
    bool opens;
  } cases[] = {{"imgfs:spanish/42", true}, {"imgfs:", true},    {"IMGFS:spanish/42", false},
               {"memory:a.bmp", false},    {"imgfsx:a", false}, {"file:/imgfs/a", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(handler.CanOpen(c.location), c.opens) << c.location;
  }
}

TEST_F(ImgfsHandler, MissingStoredPicturesAreNull) {
  /* The document was stored without a database: no picture exists. */
  for (const char* name :
       {"trophy.png", "trophy.png@2x", "no picture.png", "x'y.png", "", "/"}) {
    SCOPED_TRACE(name);
    CountingLog log;
    EXPECT_EQ(open(name), nullptr);
    EXPECT_EQ(log.messages(), 0);
    EXPECT_FALSE(isServedImage(name));
  }
  /* Before start-up has made the language environment. */
  m_language.state().m_mrdEnv.reset();
  try {
    delete open("trophy.png");
    ADD_FAILURE() << "no exception";
  } catch (const MonadexException& e) {
    EXPECT_EQ(e.text(),
              "MonadexException:mrdenv:379:MRDEnv not found for filename: trophy.png");
  }
}

// Only the last three characters of a name longer than three choose: lower-case jpg gives JPEG,
// bmp gives BMP, and anything else, upper case and @2x endings included, gives PNG.
TEST(StoredPictureType, ByTheLastThreeCharacters) {
  const struct {
    const char* name;
    wxBitmapType type;
  } cases[] = {
      {"trophy.png", wxBITMAP_TYPE_PNG},  {"photo.jpg", wxBITMAP_TYPE_JPEG},
      {"icon.bmp", wxBITMAP_TYPE_BMP},    {"xbmp", wxBITMAP_TYPE_BMP},
      {"bmp", wxBITMAP_TYPE_PNG},         {"jpg", wxBITMAP_TYPE_PNG},
      {"TROPHY.PNG", wxBITMAP_TYPE_PNG},  {"PHOTO.JPG", wxBITMAP_TYPE_PNG},
      {"photo.jpeg", wxBITMAP_TYPE_PNG},  {"anim.gif", wxBITMAP_TYPE_PNG},
      {"icon.bmp@2x", wxBITMAP_TYPE_PNG}, {"", wxBITMAP_TYPE_PNG},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(storedPictureType(c.name), c.type) << c.name;
  }
}

// Every name is filed whatever its bytes; a picture is readable only when its bytes match the type
// the name chose, so upper-case .PNG works through the PNG default while GIF, .jpeg, swapped and
// empty bytes fail.
TEST_F(ImgfsHandler, StoredBytesAreReadAsTheNameSays) {
  const struct {
    const char* name;
    wxBitmapType savedAs; /* wxBITMAP_TYPE_INVALID: no bytes at all */
    bool served;
  } cases[] = {
      {"stored-a.png", wxBITMAP_TYPE_PNG, true},
      {"stored-b.jpg", wxBITMAP_TYPE_JPEG, true},
      {"stored-c.bmp", wxBITMAP_TYPE_BMP, true},
      {"stored-d.PNG", wxBITMAP_TYPE_PNG, true},
      {"stored-e.gif", wxBITMAP_TYPE_GIF, false},
      {"stored-f.jpeg", wxBITMAP_TYPE_JPEG, false},
      {"stored-g.png", wxBITMAP_TYPE_BMP, false},
      {"stored-h.bmp", wxBITMAP_TYPE_PNG, false},
      {"stored-i.png", wxBITMAP_TYPE_INVALID, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // wxBITMAP_TYPE_INVALID stands for no bytes, so this case passes an empty text.
    const std::string bytes = c.savedAs == wxBITMAP_TYPE_INVALID ? "" : pictureFile(c.savedAs);
    // The sample bytes are checked to be of their claimed type, so a later failure comes from the
    // name's choice alone.
    ASSERT_TRUE(bytes.empty() || isPictureFile(bytes, c.savedAs));
    // serveImageFile takes the picture as base64 text.
    const std::string text =
        base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    const wxBitmapType type = storedPictureType(c.name);
    CountingLog log;
    serveImageFile(c.name, text, type);
    EXPECT_TRUE(isServedImage(c.name));
    /* Served names are answered from the memory files, without a query. */
    wxFSFile* file = open(c.name);
    EXPECT_EQ(log.messages(), 0);
    const wxImage served = readPicture(file, type);
    EXPECT_EQ(served.IsOk(), c.served);
    // A readable picture must also show the sample's content.
    EXPECT_EQ(isSamplePicture(served, type), c.served);
  }
}

}  // namespace
