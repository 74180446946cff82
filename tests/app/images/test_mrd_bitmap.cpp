/*
 * RGBAColour blending and MRDBitmap: pixel orders, clamped blending and
 * the BMP bytes, checked field by field against the file layout.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "mrd_bitmap.h"
#include "support_bitmaps.h"

namespace {

// Opaque white and black, the paper and ink of the later tests.
const RGBAColour kWhite(255, 255, 255, 255);
const RGBAColour kBlack(0, 0, 0, 255);

// Reads a little-endian 32-bit field, the byte order in which the header fields are checked.
uint32_t u32At(const std::vector<uint8_t>& file, size_t offset) {
  return uint32_t(file[offset]) | uint32_t(file[offset + 1]) << 8 |
         uint32_t(file[offset + 2]) << 16 | uint32_t(file[offset + 3]) << 24;
}

uint16_t u16At(const std::vector<uint8_t>& file, size_t offset) {
  // The bytes promote to int, so the shifted high byte fits before the result is narrowed.
  return uint16_t(file[offset] | file[offset + 1] << 8);
}

/* The four file bytes of pixel (x, y): rows are stored bottom-up. */
std::vector<uint8_t> filePixel(const std::vector<uint8_t>& file, int32_t width, int32_t height,
                               int32_t x, int32_t y) {
  // Pixel data starts at byte 122 and row y is stored as row height-1-y; in a 3 by 2 picture pixel
  // (0,0) sits at 122 + (1*3 + 0)*4 = 134.
  const size_t offset = 122 + (size_t(height - 1 - y) * width + x) * 4;
  return std::vector<uint8_t>(file.begin() + offset, file.begin() + offset + 4);
}

// The file's byte order for one pixel: alpha, then red, green and blue.
std::vector<uint8_t> argb(const RGBAColour& c) { return {c.alpha, c.red, c.green, c.blue}; }

// Over an opaque destination each channel is the truncated mean (s*alpha + d*(255-alpha))/255,
// checked for every alpha from 0 to 255, and the result stays opaque; alpha 128 with ink 0 on 255
// gives 127.
TEST(RGBAColour, OverAnOpaqueDestinationFollowsTheWeightedMean) {
  const uint8_t channels[][2] = {{0, 255}, {255, 0}, {37, 201}, {128, 128}, {254, 1}};
  for (int alpha = 0; alpha <= 255; ++alpha) {
    for (const auto& pair : channels) {
      // Red and green swap the pair between destination and source so both directions are tried at
      // once, while blue has the same value on both sides and must come back unchanged.
      const RGBAColour destination(pair[1], pair[0], pair[1], 255);
      const RGBAColour source(pair[0], pair[1], pair[1], static_cast<uint8_t>(alpha));
      const RGBAColour got = destination.blendOver(source);
      auto mean = [alpha](int s, int d) { return (s * alpha + d * (255 - alpha)) / 255; };
      ASSERT_EQ(got, RGBAColour(mean(pair[0], pair[1]), mean(pair[1], pair[0]),
                                mean(pair[1], pair[1]), 255))
          << "alpha " << alpha << " channels " << int(pair[0]) << "/" << int(pair[1]);
    }
  }
}

// Besides the half-covered case, these pin the blend where one side is fully opaque or fully
// transparent, including destinations that are not opaque.
TEST(RGBAColour, BlendCases) {
  struct Case {
    RGBAColour destination, source, expected;
  } cases[] = {
      /* Half-covered black ink on white paper. */
      {kWhite, RGBAColour(0, 0, 0, 128), RGBAColour(127, 127, 127, 255)},
      /* An opaque source replaces any destination. */
      {RGBAColour(9, 8, 7, 0), RGBAColour(1, 2, 3, 255), RGBAColour(1, 2, 3, 255)},
      {RGBAColour(9, 8, 7, 100), RGBAColour(1, 2, 3, 255), RGBAColour(1, 2, 3, 255)},
      /* Over nothing at all the source stays as it is. */
      {RGBAColour(), RGBAColour(10, 20, 30, 128), RGBAColour(10, 20, 30, 128)},
      {RGBAColour(), RGBAColour(), RGBAColour()},
      /* Nothing over something leaves it. */
      {RGBAColour(40, 50, 60, 70), RGBAColour(1, 2, 3, 0), RGBAColour(40, 50, 60, 70)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.destination.blendOver(c.source), c.expected);
  }
}

// writeARGB puts alpha first, the order the encoded file uses for each pixel.
TEST(RGBAColour, WritesAlphaRedGreenBlue) {
  uint8_t bytes[4] = {};
  RGBAColour(0x11, 0x22, 0x33, 0x44).writeARGB(bytes);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4),
            (std::vector<uint8_t>{0x44, 0x11, 0x22, 0x33}));
}

// Every header field is read at its fixed offset: the total and pixel-data sizes follow the
// picture, width and height are stored as given, pixel data begins at 122 and the bytes from 74 up
// to it are zero.
TEST(MRDBitmap, HeaderFields) {
  struct Case {
    int32_t width, height, xResolution, yResolution;
    // The pixels per metre match dpi times 10000 over 254, truncated, each axis on its own: 96
    // gives 3779, 90 gives 3543 and 144 gives 5669.
    uint32_t xPixelsPerMetre, yPixelsPerMetre;
  } cases[] = {
      {12, 12, 96, 96, 3779, 3779},
      {3, 2, 90, 144, 3543, 5669},
      {1, 5, 144, 90, 5669, 3543},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    MRDBitmap bitmap(c.width, c.height, 0, c.xResolution, c.yResolution);
    const std::vector<uint8_t> file = encode(bitmap);
    // Four bytes per pixel keep every row a multiple of four bytes, so no padding enters the size.
    const uint32_t pixelLength = uint32_t(4 * c.width * c.height);
    ASSERT_EQ(file.size(), 122 + pixelLength);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(u32At(file, 2), 122 + pixelLength);
    EXPECT_EQ(u32At(file, 6), 0u);
    EXPECT_EQ(u32At(file, 10), 122u);
    EXPECT_EQ(u32At(file, 14), 108u);
    EXPECT_EQ(u32At(file, 18), uint32_t(c.width));
    EXPECT_EQ(u32At(file, 22), uint32_t(c.height));
    EXPECT_EQ(u16At(file, 26), 1);
    EXPECT_EQ(u16At(file, 28), 32);
    EXPECT_EQ(u32At(file, 30), 3u);
    EXPECT_EQ(u32At(file, 34), pixelLength);
    EXPECT_EQ(u32At(file, 38), c.xPixelsPerMetre);
    EXPECT_EQ(u32At(file, 42), c.yPixelsPerMetre);
    EXPECT_EQ(u32At(file, 46), 0u);
    EXPECT_EQ(u32At(file, 50), 0u);
    // Each mask selects a different byte of the little-endian pixel word.
    EXPECT_EQ(u32At(file, 54), 0x0000FF00u);
    EXPECT_EQ(u32At(file, 58), 0x00FF0000u);
    EXPECT_EQ(u32At(file, 62), 0xFF000000u);
    EXPECT_EQ(u32At(file, 66), 0x000000FFu);
    EXPECT_EQ(u32At(file, 70), 0x73524742u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 74, file.begin() + 122),
              std::vector<uint8_t>(48, 0));
  }
}

// 144 pixels of four bytes are 576 bytes, plus the 122 header bytes, 698.
TEST(MRDBitmap, TwelveSquareIs698Bytes) {
  MRDBitmap bitmap(12, 12, 0, 90, 90);
  EXPECT_EQ(encode(bitmap).size(), 698u);
}

// Order 0 keeps red, green, blue, alpha in memory and order 1 blue, green, red, alpha, each row 12
// bytes wide; both encode to the same file. The colours are opaque, so each blend onto the new
// bitmap stores the colour itself.
TEST(MRDBitmap, PixelOrdersStoreTheirBytesAndEncodeAlike) {
  const RGBAColour colours[2][3] = {
      {RGBAColour(0x10, 0x20, 0x30, 0xFF), RGBAColour(0x40, 0x50, 0x60, 0xFF), kBlack},
      {kWhite, RGBAColour(0xA1, 0xB2, 0xC3, 0xFF), RGBAColour(0x01, 0x02, 0x03, 0xFF)},
  };
  std::vector<uint8_t> files[2];
  for (int32_t order = 0; order < 2; ++order) {
    SCOPED_TRACE(testing::Message() << "order " << order);
    MRDBitmap bitmap(3, 2, order, 96, 96);
    for (int32_t y = 0; y < 2; ++y) {
      for (int32_t x = 0; x < 3; ++x) {
        bitmap.blendPixel(x, y, colours[y][x]);
        const RGBAColour& c = colours[y][x];
        const uint8_t* stored = bitmap.getPixels() + y * 12 + x * 4;
        const std::vector<uint8_t> expected =
            order == 0 ? std::vector<uint8_t>{c.red, c.green, c.blue, c.alpha}
                       : std::vector<uint8_t>{c.blue, c.green, c.red, c.alpha};
        EXPECT_EQ(std::vector<uint8_t>(stored, stored + 4), expected);
        EXPECT_EQ(bitmap.getPixel(x, y), c);
      }
    }
    files[order] = encode(bitmap);
    for (int32_t y = 0; y < 2; ++y) {
      for (int32_t x = 0; x < 3; ++x) {
        EXPECT_EQ(filePixel(files[order], 3, 2, x, y), argb(colours[y][x])) << x << "," << y;
      }
    }
    /* The top-left pixel opens the last row of the file. */
    EXPECT_EQ(
        std::vector<uint8_t>(files[order].begin() + 122 + 12, files[order].begin() + 122 + 16),
        argb(colours[0][0]));
  }
  EXPECT_EQ(files[0], files[1]);
}

// Black ink on white encodes as an opaque alpha byte and three zeros; white is four 0xFF bytes.
TEST(MRDBitmap, WhitePaperAndBlackInkBytes) {
  MRDBitmap bitmap(2, 2, 0, 96, 96);
  bitmap.fill(kWhite);
  bitmap.blendPixel(1, 0, kBlack);
  const std::vector<uint8_t> file = encode(bitmap);
  EXPECT_EQ(filePixel(file, 2, 2, 0, 0), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(filePixel(file, 2, 2, 1, 0), (std::vector<uint8_t>{0xFF, 0x00, 0x00, 0x00}));
  EXPECT_EQ(filePixel(file, 2, 2, 0, 1), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
}

// Order 2 is neither known order: fill and blendPixel store nothing, getPixel returns the default
// colour, and the zeroed buffer encodes as zeros.
TEST(MRDBitmap, AnUnknownPixelOrderNeitherWritesNorReads) {
  MRDBitmap bitmap(2, 1, 2, 96, 96);
  bitmap.fill(kWhite);
  bitmap.blendPixel(0, 0, kBlack);
  EXPECT_EQ(bitmap.getPixel(0, 0), RGBAColour());
  EXPECT_EQ(std::vector<uint8_t>(bitmap.getPixels(), bitmap.getPixels() + 8),
            std::vector<uint8_t>(8, 0));
  const std::vector<uint8_t> file = encode(bitmap);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 122, file.end()), std::vector<uint8_t>(8, 0));
}

// blendPixel clamps each coordinate on its own into the picture instead of dropping the pixel,
// even from INT_MIN and INT_MAX; (-3, 9) in the 5 by 4 picture lands on (0, 3), and only that
// pixel turns 127 grey.
TEST(MRDBitmap, BlendingClampsIntoThePicture) {
  const int32_t width = 5;
  const int32_t height = 4;
  struct Case {
    int32_t x, y, expectedX, expectedY;
  } cases[] = {
      {-3, height + 5, 0, height - 1},
      {INT_MIN, INT_MAX, 0, height - 1},
      {width + 100, -100000, width - 1, 0},
      {INT_MAX, INT_MIN, width - 1, 0},
      {2, -1, 2, 0},
      {width, 1, width - 1, 1},
      {3, 2, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    MRDBitmap bitmap(width, height, 0, 96, 96);
    bitmap.fill(kWhite);
    bitmap.blendPixel(c.x, c.y, RGBAColour(0, 0, 0, 128));
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const bool target = x == c.expectedX && y == c.expectedY;
        EXPECT_EQ(bitmap.getPixel(x, y), target ? RGBAColour(127, 127, 127, 255) : kWhite)
            << x << "," << y;
      }
    }
  }
}

TEST(MRDBitmap, AnEmptyPictureHasOnlyItsHeader) {
  // A negative width becomes zero; fill and blendPixel then write nothing and the file is the 122
  // header bytes with a zero width field.
  MRDBitmap bitmap(-1, 7, 0, 96, 96);
  EXPECT_EQ(bitmap.getWidth(), 0);
  bitmap.fill(kBlack);
  bitmap.blendPixel(0, 0, kBlack);
  const std::vector<uint8_t> file = encode(bitmap);
  EXPECT_EQ(file.size(), 122u);
  EXPECT_EQ(u32At(file, 18), 0u);
}

// Reads the whole file as bytes; a file that does not open yields an empty vector.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(MRDBitmap, WriteToFileWritesTheEncodedBytes) {
  MRDBitmap bitmap(4, 3, 0, 144, 144);
  bitmap.fill(kWhite);
  bitmap.blendPixel(1, 2, RGBAColour(200, 100, 50, 255));
  // The process id keeps the names of simultaneous test runs apart.
  const std::string path =
      testing::TempDir() + "mrd_bitmap_" + std::to_string(getpid()) + ".bmp";
  ASSERT_TRUE(bitmap.writeToFile(path));
  EXPECT_EQ(readFile(path), encode(bitmap));
  std::remove(path.c_str());
}

// False is required whether opening or writing fails.
TEST(MRDBitmap, WriteToFileFailures) {
  MRDBitmap bitmap(4, 3, 0, 96, 96);
  const char* paths[] = {
      "/nonexistent-folder/word.bmp", /* does not open */
      "/",                            /* a folder */
      "/dev/full",                    /* opens, but no byte can be stored */
  };
  for (const char* path : paths) {
    EXPECT_FALSE(bitmap.writeToFile(path)) << path;
  }
}

}  // namespace
