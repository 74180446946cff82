/*
 * MRDBitmap: a rendered word as a plain 32-bit pixel buffer that encodes
 * itself as a BMP file.
 *
 * The word-image renderer fills it with the background and blends glyph
 * coverage into it; the image file-system handler takes its BMP bytes,
 * which the toolkit's BMP reader turns back into an image.
 *
 * Row 0 is the top row.  Each pixel is four bytes in the pixel order: 0
 * red, green, blue, alpha; 1 blue, green, red, alpha.  With any other order
 * writing a pixel does nothing and reading one gives (0, 0, 0, 0).
 *
 * The BMP is a 122-byte header (file header and a BITMAPV4HEADER with
 * BI_BITFIELDS masks and the sRGB colour space) followed by the rows from
 * the bottom up, each pixel as the bytes alpha, red, green, blue.  Every
 * field is written byte by byte, little-endian, whatever the machine.
 */
#ifndef MRD_BITMAP_H
#define MRD_BITMAP_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rgba_colour.h"

class MRDBitmap {
public:
  /* Size of the BMP header in front of the pixel rows. */
  static constexpr int32_t kBMPHeaderSize = 122;

  /* All pixels zero.  A negative width or height counts as 0. */
  MRDBitmap(int32_t width, int32_t height, int32_t pixelOrder, int32_t xResolution,
            int32_t yResolution);
  virtual ~MRDBitmap();

  MRDBitmap(const MRDBitmap&) = delete;
  MRDBitmap& operator=(const MRDBitmap&) = delete;

  /* Writes the BMP file to path; true only when the file was opened and all
   * of its bytes were written and flushed. */
  virtual bool writeToFile(const std::string& path);

  /* The BMP file in a new buffer from malloc() that the caller releases with
   * free().  False, with bytes null and length 0, when no buffer could be
   * had. */
  virtual bool encodeBMP(uint8_t*& bytes, size_t& length);

  void fill(const RGBAColour& colour);

  /* Blends colour over the pixel at (x, y), clamped into the picture.  An
   * empty picture is left alone. */
  void blendPixel(int32_t x, int32_t y, const RGBAColour& colour);

  /* The pixel at (x, y), which must lie inside the picture. */
  RGBAColour getPixel(int32_t x, int32_t y) const;

  /* The pixel bytes, row 0 first, 4 x width bytes a row, each pixel in the
   * pixel order. */
  const uint8_t* getPixels() const { return m_pixels.data(); }
  int32_t getWidth() const { return m_width; }
  int32_t getHeight() const { return m_height; }
  int32_t getPixelOrder() const { return m_pixelOrder; }
  /* The rows below the baseline of the word it shows: a picture set in a
   * line of text has this descent.  0 until the renderer sets it. */
  int32_t getDescent() const { return m_descent; }
  void setDescent(int32_t descent) { m_descent = descent; }

private:
  uint8_t* pixelBytes(int32_t x, int32_t y) { return &m_pixels[y * m_stride + x * 4]; }
  const uint8_t* pixelBytes(int32_t x, int32_t y) const {
    return &m_pixels[y * m_stride + x * 4];
  }
  RGBAColour readPixel(const uint8_t* bytes) const;
  void writePixel(uint8_t* bytes, const RGBAColour& colour) const;

  int32_t m_width;
  int32_t m_height;
  int32_t m_stride;
  int32_t m_xResolution;
  int32_t m_yResolution;
  int32_t m_pixelOrder;
  int32_t m_descent;
  std::vector<uint8_t> m_pixels;
};

#endif
