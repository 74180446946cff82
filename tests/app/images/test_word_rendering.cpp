/*
 * Word pictures from the bundled fonts: picture sizes, shaping, where the
 * ink lands, and the BMP form read back by the toolkit.
 */
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <cstdlib>
#include <vector>

#include "shaped_text.h"
#include "support_bitmaps.h"
#include "support_fonts.h"

namespace {

const int kMargin = 6;

/* The rows and columns that hold a pixel other than the background. */
struct InkExtent {
  int32_t top = -1, bottom = -1, left = -1, right = -1;
  bool empty() const { return top < 0; }
};

InkExtent inkExtent(const MRDBitmap& bitmap, const RGBAColour& background) {
  InkExtent ink;
  for (int32_t y = 0; y < bitmap.getHeight(); ++y) {
    for (int32_t x = 0; x < bitmap.getWidth(); ++x) {
      if (bitmap.getPixel(x, y) == background) {
        continue;
      }
      if (ink.empty()) {
        ink.top = y;
        ink.left = x;
        ink.right = x;
      }
      ink.bottom = y;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
    }
  }
  return ink;
}

TEST(WordRendering, PictureSizesWithoutInk) {
  struct Case {
    bool withFace;
    const char* text;
    int margin;
    int32_t size; /* width and height */
  } cases[] = {
      {true, "", 6, 12},  {true, "", 2, 4},        {true, "", 0, 0},
      {false, "", 6, 11}, {false, "hablo", 6, 11}, {false, "hablo", 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.withFace ? "face" : "no face") << " \"" << c.text
                                    << "\" margin " << c.margin);
    std::unique_ptr<FHFontEnv> renderer = programRenderer(96, 96, 1.0);
    if (c.withFace) {
      ASSERT_TRUE(renderer->setFont("GentiumPlus", 46.0, "esp"));
    }
    std::unique_ptr<MRDBitmap> picture = renderer->makeImage(c.text, 0, c.margin, false);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->getWidth(), c.size);
    EXPECT_EQ(picture->getHeight(), c.size);
    EXPECT_TRUE(inkExtent(*picture, kWhite).empty());
  }
}

TEST(WordRendering, BlanksAreInklessAndSpanThePen) {
  std::unique_ptr<FHFontEnv> renderer = programRenderer(96, 96, 1.0);
  ASSERT_TRUE(renderer->setFont("GentiumPlus", 46.0, "esp"));
  ShapedText one(" ", 0);
  one.shape(*renderer);
  ASSERT_GT(one.getWidth(), 0);
  for (int blanks = 1; blanks <= 4; ++blanks) {
    std::unique_ptr<MRDBitmap> picture =
        renderer->makeImage(std::string(blanks, ' '), 0, kMargin, false);
    EXPECT_EQ(picture->getWidth(), blanks * one.getWidth() + 2 * kMargin) << blanks;
    EXPECT_EQ(picture->getHeight(), 2 * kMargin) << blanks;
    EXPECT_TRUE(inkExtent(*picture, kWhite).empty()) << blanks;
  }
}

TEST(WordRendering, HebrewIsShapedRightToLeftInVisualOrder) {
  std::unique_ptr<FHFontEnv> renderer = programRenderer(96, 96, 1.0);
  ASSERT_TRUE(renderer->setFont("EzraSIL", 46.0, "heb"));
  /* shalom, pointed: its first letter's cluster starts at byte 0. */
  const std::string word = "\xD7\xA9\xD7\x81\xD6\xB8\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D";
  ShapedText shaped(word, renderer->getRightToLeft());
  shaped.shape(*renderer);
  const hb_buffer_t* buffer = shaped.getBuffer();
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(hb_buffer_get_direction(buffer), HB_DIRECTION_RTL);
  EXPECT_EQ(hb_buffer_get_script(buffer), HB_SCRIPT_HEBREW);
  EXPECT_STREQ(hb_language_to_string(hb_buffer_get_language(buffer)), "he");
  /* Visual order: the clusters run from the word's end to its start. */
  const unsigned int count = shaped.getGlyphCount();
  ASSERT_GE(count, 4u);
  for (unsigned int i = 1; i < count; ++i) {
    EXPECT_LE(shaped.getGlyphInfos()[i].cluster, shaped.getGlyphInfos()[i - 1].cluster) << i;
  }
  EXPECT_EQ(shaped.getGlyphInfos()[count - 1].cluster, 0u);
  EXPECT_GT(shaped.getGlyphInfos()[0].cluster, 0u);
  /* The last letter, final mem, is the first glyph: painted at the left. */
  ShapedText lastLetter("\xD7\x9D", 1);
  lastLetter.shape(*renderer);
  ASSERT_EQ(lastLetter.getGlyphCount(), 1u);
  EXPECT_EQ(shaped.getGlyphInfos()[0].codepoint, lastLetter.getGlyphInfos()[0].codepoint);
  std::unique_ptr<MRDBitmap> picture = renderer->makeImage(word, 0, kMargin, false);
  EXPECT_EQ(picture->getWidth(), shaped.getWidth() + 2 * kMargin);
  EXPECT_EQ(picture->getHeight(), shaped.getHeight() + 2 * kMargin);
  EXPECT_FALSE(inkExtent(*picture, kWhite).empty());
}

TEST(WordRendering, InkLiesInTheMeasuredBox) {
  /* The top ink row is the margin's, the bottom one is the margin plus the
   * height; columns start at the margin plus the first glyph's bearing. */
  const char* words[] = {"hablo", "vivíamos", "pidió", "Ñ", "cantaríais", "ÉL"};
  std::unique_ptr<FHFontEnv> renderer = programRenderer(96, 96, 1.0);
  ASSERT_TRUE(renderer->setFont("GentiumPlus", 46.0, "esp"));
  for (const char* word : words) {
    SCOPED_TRACE(word);
    ShapedText shaped(word, 0);
    shaped.shape(*renderer);
    std::unique_ptr<MRDBitmap> picture = renderer->makeImage(word, 0, kMargin, false);
    EXPECT_EQ(picture->getWidth(), shaped.getWidth() + 2 * kMargin);
    EXPECT_EQ(picture->getHeight(), shaped.getHeight() + 2 * kMargin);
    const InkExtent ink = inkExtent(*picture, kWhite);
    ASSERT_FALSE(ink.empty());
    EXPECT_EQ(ink.top, kMargin);
    EXPECT_EQ(ink.bottom, kMargin + shaped.getHeight());
    EXPECT_GE(ink.left, kMargin);
    EXPECT_LT(ink.right, picture->getWidth());
    EXPECT_GT(shaped.getBaseline(), 0);
    EXPECT_LE(shaped.getBaseline(), shaped.getHeight());
  }
}

TEST(WordRendering, InkLeftOfThePictureIsClampedOntoItsFirstColumn) {
  /* Gentium's "j" reaches further left than a margin of 6.  With a margin
   * of 40 nothing is clamped, and the picture with 6 is the same picture
   * moved 34 pixels up and left, except for its first column, where
   * everything left of it was blended in as well. */
  const char* word = "jugábamos";
  const int32_t shift = 40 - kMargin;
  std::unique_ptr<FHFontEnv> renderer = programRenderer(96, 96, 1.0);
  ASSERT_TRUE(renderer->setFont("GentiumPlus", 46.0, "esp"));
  std::unique_ptr<MRDBitmap> clamped = renderer->makeImage(word, 0, kMargin, false);
  std::unique_ptr<MRDBitmap> roomy = renderer->makeImage(word, 0, 40, false);
  ASSERT_EQ(clamped->getWidth() + 2 * shift, roomy->getWidth());
  ASSERT_EQ(clamped->getHeight() + 2 * shift, roomy->getHeight());
  ASSERT_LT(inkExtent(*roomy, kWhite).left, shift);
  int darkerRows = 0;
  for (int32_t y = 0; y < clamped->getHeight(); ++y) {
    for (int32_t x = 1; x < clamped->getWidth(); ++x) {
      ASSERT_EQ(clamped->getPixel(x, y), roomy->getPixel(x + shift, y + shift))
          << x << "," << y;
    }
    const RGBAColour edge = clamped->getPixel(0, y);
    const RGBAColour unclamped = roomy->getPixel(shift, y + shift);
    EXPECT_LE(edge.red, unclamped.red) << y;
    darkerRows += edge.red < unclamped.red ? 1 : 0;
  }
  EXPECT_GT(darkerRows, 0);
}

TEST(WordRendering, InkWidthGrowsWithTheText) {
  const std::string word = "hablábamos";
  std::unique_ptr<FHFontEnv> renderer = programRenderer(96, 96, 1.0);
  ASSERT_TRUE(renderer->setFont("GentiumPlus", 46.0, "esp"));
  int32_t previous = 0;
  for (size_t length = 1; length <= word.size(); ++length) {
    const std::string prefix = word.substr(0, length);
    if ((prefix.back() & 0xC0) == 0xC0) {
      continue; /* inside the two bytes of "á" */
    }
    ShapedText shaped(prefix, 0);
    shaped.shape(*renderer);
    EXPECT_GT(shaped.getWidth(), previous) << prefix;
    previous = shaped.getWidth();
  }
}

TEST(WordRendering, SmallerAndLargerSizes) {
  /* Size, scale and resolution all reach the picture. */
  struct Case {
    double size, scale;
    int32_t resolution;
  } cases[] = {{20.0, 1.0, 96}, {46.0, 1.0, 96}, {46.0, 2.0, 96}, {46.0, 1.0, 192}};
  std::vector<int32_t> heights;
  for (const Case& c : cases) {
    std::unique_ptr<FHFontEnv> renderer = programRenderer(c.resolution, c.resolution, c.scale);
    ASSERT_TRUE(renderer->setFont("GentiumPlus", c.size, "esp"));
    heights.push_back(renderer->makeImage("hablo", 0, kMargin, false)->getHeight());
  }
  EXPECT_LT(heights[0], heights[1]);
  EXPECT_LT(heights[1], heights[2]);
  EXPECT_EQ(heights[2], heights[3]); /* twice the scale is twice the dots */
}

TEST(WordRendering, TheHighResolutionFlagChangesNothing) {
  std::unique_ptr<FHFontEnv> renderer = programRenderer(96, 96, 1.0);
  ASSERT_TRUE(renderer->setFont("GentiumPlus", 20.0, "esp"));
  std::unique_ptr<MRDBitmap> plain = renderer->makeImage("vivimos", 0, kMargin, false);
  std::unique_ptr<MRDBitmap> high = renderer->makeImage("vivimos", 0, kMargin, true);
  EXPECT_EQ(encode(*plain), encode(*high));
}

TEST(WordRendering, BothPixelOrdersGiveTheSameFile) {
  std::unique_ptr<FHFontEnv> renderer = programRenderer(96, 96, 1.0);
  renderer->setForegroundColour(RGBAColour(200, 30, 90, 255));
  renderer->setBackgroundColour(RGBAColour(250, 240, 10, 255));
  ASSERT_TRUE(renderer->setFont("GentiumPlus", 46.0, "esp"));
  std::unique_ptr<MRDBitmap> rgba = renderer->makeImage("comeríamos", 0, kMargin, false);
  std::unique_ptr<MRDBitmap> bgra = renderer->makeImage("comeríamos", 1, kMargin, false);
  EXPECT_EQ(encode(*rgba), encode(*bgra));
}

TEST(WordRendering, TheToolkitReadsTheSamePixelsBack) {
  std::unique_ptr<FHFontEnv> renderer = programRenderer(96, 96, 1.0);
  renderer->setForegroundColour(RGBAColour(20, 60, 160, 255));
  ASSERT_TRUE(renderer->setFont("GentiumPlus", 46.0, "esp"));
  std::unique_ptr<MRDBitmap> picture = renderer->makeImage("escribiésemos", 0, kMargin, false);
  const std::vector<uint8_t> file = encode(*picture);
  wxMemoryInputStream stream(file.data(), file.size());
  wxImage image(stream, wxBITMAP_TYPE_BMP);
  ASSERT_TRUE(image.IsOk());
  ASSERT_EQ(image.GetWidth(), picture->getWidth());
  ASSERT_EQ(image.GetHeight(), picture->getHeight());
  int differing = 0;
  int inked = 0;
  for (int32_t y = 0; y < picture->getHeight(); ++y) {
    for (int32_t x = 0; x < picture->getWidth(); ++x) {
      const RGBAColour pixel = picture->getPixel(x, y);
      const bool same = image.GetRed(x, y) == pixel.red &&
                        image.GetGreen(x, y) == pixel.green &&
                        image.GetBlue(x, y) == pixel.blue &&
                        (!image.HasAlpha() || image.GetAlpha(x, y) == pixel.alpha);
      differing += same ? 0 : 1;
      inked += pixel == kWhite ? 0 : 1;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(inked, 100);
}

TEST(WordRendering, GlyphsThatAreNoOutlinesAreSkippedWithAMessage) {
  /* A bitmap font's glyphs load as bitmaps: each is reported when it is
   * measured and again when it is painted, and the picture stays blank. */
  std::unique_ptr<FHFontEnv> renderer = programRenderer(72, 72, 1.0);
  renderer->addFontRecord(FontRecord("/usr/share/fonts/X11/misc/6x13.pcf.gz", "Fixed", 0));
  ASSERT_TRUE(renderer->setFont("Fixed", 13.0, "esp"));
  testing::internal::CaptureStdout();
  std::unique_ptr<MRDBitmap> picture = renderer->makeImage("ab", 0, kMargin, false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "glyph->format = bits\nglyph->format = bits\n"
            "glyph->format = bits\nglyph->format = bits\n");
  EXPECT_EQ(picture->getHeight(), 2 * kMargin);
  EXPECT_TRUE(inkExtent(*picture, kWhite).empty());
}

/* A picture knows the rows below its baseline: the margin's alone for a
 * word that stays on the baseline, the descender's too for one that goes
 * below it.  The row just above the baseline is the lowest row of ink of a
 * word without descender. */
TEST(WordRendering, ThePictureKnowsItsDescent) {
  std::unique_ptr<FHFontEnv> renderer = programRenderer(96, 96, 1.0);
  ASSERT_TRUE(renderer->setFont("GentiumPlus", 20.0, "esp"));
  const struct {
    const char* word;
    bool descender;
  } words[] = {{"ser", false}, {"hacer", false}, {"querer", true},
               {"poder", true}, {"trabajé", true}, {"vuestro", false}};
  for (const auto& w : words) {
    SCOPED_TRACE(w.word);
    std::unique_ptr<MRDBitmap> picture = renderer->makeImage(w.word, 0, kMargin, false);
    const InkExtent ink = inkExtent(*picture, kWhite);
    ASSERT_FALSE(ink.empty());
    const int32_t baseline_row = picture->getHeight() - 1 - picture->getDescent();
    if (w.descender) {
      EXPECT_GE(ink.bottom - baseline_row, 4);
    } else {
      EXPECT_LE(ink.bottom - baseline_row, 1);
      EXPECT_GE(ink.bottom - baseline_row, 0);
    }
    EXPECT_EQ(picture->getHeight() - 1 - ink.bottom, kMargin - 1);
  }
}

/* At a display scale of 2 the picture has twice the pixels of scale 1, its
 * margin too, and its sides and descent are even: it covers whole page
 * pixels, so the page widget draws it without resampling, and it takes the
 * same room on the page as at scale 1. */
TEST(WordRendering, AtScaleTwoThePictureCoversWholePagePixels) {
  std::unique_ptr<FHFontEnv> single = programRenderer(96, 96, 1.0);
  std::unique_ptr<FHFontEnv> twice = programRenderer(96, 96, 2.0);
  ASSERT_TRUE(single->setFont("GentiumPlus", 20.0, "esp"));
  ASSERT_TRUE(twice->setFont("GentiumPlus", 20.0, "esp"));
  const char* words[] = {"ser", "estar", "poder", "decir", "vuestro", "haber", "tener",
                         "hacer", "querer", "trabajé"};
  for (const char* word : words) {
    SCOPED_TRACE(word);
    std::unique_ptr<MRDBitmap> one = single->makeImage(word, 0, kMargin, false);
    std::unique_ptr<MRDBitmap> two = twice->makeImage(word, 0, 2 * kMargin, true);
    EXPECT_EQ(two->getWidth() % 2, 0);
    EXPECT_EQ(two->getHeight() % 2, 0);
    EXPECT_EQ(two->getDescent() % 2, 0);
    EXPECT_NEAR(two->getWidth() / 2, one->getWidth(), 2);
    EXPECT_NEAR(two->getHeight() / 2, one->getHeight(), 2);
    EXPECT_NEAR(two->getDescent() / 2, one->getDescent(), 1);
    const InkExtent ink = inkExtent(*two, kWhite);
    EXPECT_GE(ink.left, 2 * kMargin - 2);
    EXPECT_GE(two->getWidth() - 1 - ink.right, 2 * kMargin - 2);
  }
}

}  // namespace
