/*
 * The renderer's interface defaults and FHFontEnv's fonts: records by
 * PostScript name, the language tag's shaping, and the faces it opens.
 */
#include <gtest/gtest.h>

#include "font_handles.h"
#include "support_fonts.h"

namespace {

// The base FontEnv accepts no font and makes no picture: makeImage returns null and writes one
// error line to standard error.
TEST(FontEnv, TheInterfaceRendersNothing) {
  FontEnv renderer(90, 90, 1.0);
  EXPECT_FALSE(renderer.addFont(bundledFont(kGentiumFile)));
  EXPECT_FALSE(renderer.setFont("GentiumPlus", 46.0, "esp"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(renderer.makeImage("hablo", 0, 6, false), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ZR200: Error: FontEnv::makeImage() called.\n");
}

// A new FHFontEnv starts with default colours and an empty font name and language.
TEST(FontEnv, StartsWithoutColoursOrNames) {
  FHFontEnv renderer(90, 90, 1.0);
  EXPECT_EQ(renderer.getForegroundColour(), RGBAColour());
  EXPECT_EQ(renderer.getBackgroundColour(), RGBAColour());
  EXPECT_EQ(renderer.getFontName(), "");
  EXPECT_EQ(renderer.getLanguage(), "");
}

// pointsToPixels truncates yResolution times points over 72; for example 96 dpi and 46 pt give
// 61.33, so 61, and 72 dpi and 10.5 pt give 10. Neither the x resolution nor the scale enters.
TEST(FontEnv, PointsToPixelsUsesTheVerticalResolution) {
  struct Case {
    int32_t yResolution;
    double points;
  } cases[] = {{90, 46.0}, {96, 46.0}, {144, 46.0}, {96, 20.0}, {72, 10.5}};
  for (const Case& c : cases) {
    FontEnv renderer(300, c.yResolution, 2.0);
    EXPECT_EQ(renderer.pointsToPixels(c.points),
              static_cast<int>(c.yResolution * c.points / 72))
        << c.yResolution << " dpi, " << c.points << " pt";
    EXPECT_EQ(renderer.getXResolution(), 300);
    EXPECT_EQ(renderer.getYResolution(), c.yResolution);
  }
}

// Each bundled file files one face, at index 0, under its PostScript name. Lookup is by exact
// name, and a miss returns an empty record whose faceIndex is -1.
TEST(FHFontEnv, AddFontFilesEveryFaceByPostScriptName) {
  FHFontEnv renderer(96, 96, 1.0);
  EXPECT_TRUE(renderer.addFont(bundledFont(kEzraFile)));
  EXPECT_TRUE(renderer.addFont(bundledFont(kGentiumFile)));
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {{"EzraSIL", bundledFont(kEzraFile)},
               {"GentiumPlus", bundledFont(kGentiumFile)}};
  for (const Case& c : cases) {
    const FontRecord record = renderer.getFontRecord(c.name);
    EXPECT_EQ(record.path, c.path);
    EXPECT_EQ(record.postScriptName, c.name);
    EXPECT_EQ(record.faceIndex, 0);
  }
  const FontRecord missing = renderer.getFontRecord("Gentium Plus");
  EXPECT_EQ(missing.path, "");
  EXPECT_EQ(missing.postScriptName, "");
  EXPECT_EQ(missing.faceIndex, -1);
}

TEST(FHFontEnv, FilesWithoutUsableFaces) {
  FHFontEnv renderer(96, 96, 1.0);
  EXPECT_FALSE(renderer.addFont("/nonexistent-folder/font.ttf"));
  // A file that opens but is no font fails like a missing one.
  EXPECT_FALSE(renderer.addFont("/etc/hostname"));
  /* A bitmap font has a Unicode map but no PostScript name: nothing is
   * filed, though the file opened. */
  EXPECT_TRUE(renderer.addFont("/usr/share/fonts/X11/misc/6x13.pcf.gz"));
  EXPECT_FALSE(renderer.setFont("Fixed", 13.0, "esp"));
  // Neither a guessed name nor the empty name finds the bitmap font, since it was filed under
  // none.
  EXPECT_FALSE(renderer.setFont("", 13.0, "esp"));
}

// A repeated name keeps the record added first; the second addFontRecord changes nothing.
TEST(FHFontEnv, TheFirstRecordUnderANameStays) {
  FHFontEnv renderer(96, 96, 1.0);
  renderer.addFontRecord(FontRecord("first.ttf", "Same", 2));
  renderer.addFontRecord(FontRecord("second.ttf", "Same", 0));
  EXPECT_EQ(renderer.getFontRecord("Same").path, "first.ttf");
  EXPECT_EQ(renderer.getFontRecord("Same").faceIndex, 2);
}

// Only heb and ara become the codes he and ar with right-to-left direction; grc chooses Greek,
// every other tag is kept as the language with Latin script, and matching is case-sensitive, so
// HEB counts as Latin.
TEST(FHFontEnv, TheLanguageTagSetsLanguageScriptAndDirection) {
  struct Case {
    const char* tag;
    const char* language;
    hb_script_t script;
    int32_t rightToLeft;
  } cases[] = {
      {"heb", "he", HB_SCRIPT_HEBREW, 1}, {"ara", "ar", HB_SCRIPT_ARABIC, 1},
      {"grc", "grc", HB_SCRIPT_GREEK, 0}, {"esp", "esp", HB_SCRIPT_LATIN, 0},
      {"lat", "lat", HB_SCRIPT_LATIN, 0}, {"eng", "eng", HB_SCRIPT_LATIN, 0},
      {"HEB", "HEB", HB_SCRIPT_LATIN, 0},
  };
  // programRenderer gives a renderer on which the GentiumPlus and EzraSIL names can be set.
  std::unique_ptr<FHFontEnv> renderer = programRenderer(96, 96, 1.0);
  for (const Case& c : cases) {
    /* From right-to-left Hebrew to the tag, then back, so that every field
     * is seen to change. */
    for (const char* tag : {"heb", c.tag}) {
      EXPECT_TRUE(renderer->setFont("GentiumPlus", 20.0, tag));
    }
    EXPECT_EQ(renderer->getLanguage(), c.language) << c.tag;
    EXPECT_EQ(renderer->getScript(), c.script) << c.tag;
    EXPECT_EQ(renderer->getRightToLeft(), c.rightToLeft) << c.tag;
  }
}

// A failed setFont keeps the previous font and size but still takes the new tag's language, script
// and direction.
TEST(FHFontEnv, AnUnknownNameKeepsTheFontButTakesTheTag) {
  std::unique_ptr<FHFontEnv> renderer = programRenderer(96, 96, 1.0);
  ASSERT_TRUE(renderer->setFont("EzraSIL", 46.0, "heb"));
  EXPECT_FALSE(renderer->setFont("NoSuchFont", 20.0, "grc"));
  EXPECT_EQ(renderer->getFontName(), "EzraSIL");
  EXPECT_EQ(renderer->getSize(), 46.0);
  EXPECT_EQ(renderer->getLanguage(), "grc");
  EXPECT_EQ(renderer->getScript(), HB_SCRIPT_GREEK);
  EXPECT_EQ(renderer->getRightToLeft(), 0);
}

// Pixels per em are size times scale times resolution over 72 on each axis; 46 pt at 72 by 144 dpi
// gives 46 wide and 92 high.
TEST(FHFontEnv, FacesAreSizedBySizeScaleAndResolution) {
  struct Case {
    double size, scale;
    int32_t xResolution, yResolution;
  } cases[] = {
      {46.0, 1.5, 144, 144}, /* 4416 units of 1/64 point: 138 pixels */
      {46.0, 1.0, 144, 144}, {20.0, 1.0, 72, 72},
      {20.0, 2.0, 90, 90},   {46.0, 1.0, 72, 144}, /* width follows the x resolution */
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " pt x " << c.scale << " at " << c.xResolution
                                    << "/" << c.yResolution << " dpi");
    std::unique_ptr<FHFontEnv> renderer =
        programRenderer(c.xResolution, c.yResolution, c.scale);
    ASSERT_TRUE(renderer->setFont("GentiumPlus", c.size, "esp"));
    FaceHandle face(renderer->openFace());
    ASSERT_TRUE(face);
    // Every case gives a whole number, so comparing the integer metric with the double product is
    // exact.
    EXPECT_EQ(face->size->metrics.x_ppem, c.size * c.scale * c.xResolution / 72);
    EXPECT_EQ(face->size->metrics.y_ppem, c.size * c.scale * c.yResolution / 72);
  }
}

// openFace selects the first Unicode map in the face's table order, so the (1,0) table that comes
// first in EzraSIL is passed over for (3,1).
TEST(FHFontEnv, FacesGetTheFirstUnicodeMapInTheirOrder) {
  /* Gentium Plus has (0,3) (0,4) (3,1) (3,10); Ezra SIL has (1,0) (3,1). */
  struct Case {
    const char* name;
    FT_UShort platform, encoding;
  } cases[] = {{"GentiumPlus", 0, 3}, {"EzraSIL", 3, 1}};
  std::unique_ptr<FHFontEnv> renderer = programRenderer(96, 96, 1.0);
  for (const Case& c : cases) {
    ASSERT_TRUE(renderer->setFont(c.name, 20.0, "esp"));
    FaceHandle face(renderer->openFace());
    ASSERT_TRUE(face);
    EXPECT_EQ(face->charmap->platform_id, c.platform) << c.name;
    EXPECT_EQ(face->charmap->encoding_id, c.encoding) << c.name;
  }
}

// openFace gives null without a chosen font, and also when setFont accepted a record whose file
// does not exist: setFont succeeds on the record alone.
TEST(FHFontEnv, NoFaceWithoutAFont) {
  std::unique_ptr<FHFontEnv> renderer = programRenderer(96, 96, 1.0);
  EXPECT_EQ(renderer->openFace(), nullptr);
  renderer->addFontRecord(FontRecord("/nonexistent-folder/font.ttf", "Gone", 0));
  ASSERT_TRUE(renderer->setFont("Gone", 20.0, "esp"));
  EXPECT_EQ(renderer->openFace(), nullptr);
}

}  // namespace
