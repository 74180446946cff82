/*
 * MRDBitmap: pixel access in either byte order, clamped blending and the
 * byte-exact BMP encoding.
 */
#include "mrd_bitmap.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const int32_t kInfoHeaderSize = 108; /* BITMAPV4HEADER */
const uint32_t kBitFields = 3;       /* BI_BITFIELDS */
const uint32_t kSRGB = 0x73524742;   /* LCS_sRGB, "sRGB" */
const double kInchesPerMetre = 39.3701;

/* Fields go out one byte at a time, lowest byte first. */
class LittleEndianWriter {
public:
  explicit LittleEndianWriter(uint8_t* start) : m_at(start) {}

  void putByte(uint8_t value) { *m_at++ = value; }
  void putU16(uint16_t value) {
    putByte(static_cast<uint8_t>(value));
    putByte(static_cast<uint8_t>(value >> 8));
  }
  void putU32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
      putByte(static_cast<uint8_t>(value >> shift));
    }
  }
  void putI32(int32_t value) { putU32(static_cast<uint32_t>(value)); }
  void putZeros(size_t count) { m_at = std::fill_n(m_at, count, uint8_t(0)); }
  uint8_t* at() const { return m_at; }
  void skip(size_t count) { m_at += count; }

private:
  uint8_t* m_at;
};

/* Dots per inch to pixels per metre, truncated toward zero. */
int32_t pixelsPerMetre(int32_t dotsPerInch) {
  return static_cast<int32_t>(dotsPerInch * kInchesPerMetre);
}

}  // namespace

MRDBitmap::MRDBitmap(int32_t width, int32_t height, int32_t pixelOrder, int32_t xResolution,
                     int32_t yResolution)
    : m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_stride(4 * m_width),
      m_xResolution(xResolution),
      m_yResolution(yResolution),
      m_pixelOrder(pixelOrder),
      m_descent(0),
      m_pixels(static_cast<size_t>(m_stride) * static_cast<size_t>(m_height), 0) {}

MRDBitmap::~MRDBitmap() {}

RGBAColour MRDBitmap::readPixel(const uint8_t* bytes) const {
  switch (m_pixelOrder) {
    case 0:
      return RGBAColour(bytes[0], bytes[1], bytes[2], bytes[3]);
    case 1:
      return RGBAColour(bytes[2], bytes[1], bytes[0], bytes[3]);
    default:
      return RGBAColour();
  }
}

void MRDBitmap::writePixel(uint8_t* bytes, const RGBAColour& colour) const {
  switch (m_pixelOrder) {
    case 0:
      bytes[0] = colour.red;
      bytes[1] = colour.green;
      bytes[2] = colour.blue;
      bytes[3] = colour.alpha;
      break;
    case 1:
      bytes[0] = colour.blue;
      bytes[1] = colour.green;
      bytes[2] = colour.red;
      bytes[3] = colour.alpha;
      break;
    default:
      break;
  }
}

void MRDBitmap::fill(const RGBAColour& colour) {
  /* Pixels of an unknown order stay as they are, which is zero. */
  uint8_t pixel[4] = {0, 0, 0, 0};
  writePixel(pixel, colour);
  for (size_t offset = 0; offset < m_pixels.size(); offset += 4) {
    std::memcpy(&m_pixels[offset], pixel, 4);
  }
}

void MRDBitmap::blendPixel(int32_t x, int32_t y, const RGBAColour& colour) {
  if (m_pixels.empty()) {
    return;
  }
  x = std::min(std::max(x, 0), m_width - 1);
  y = std::min(std::max(y, 0), m_height - 1);
  uint8_t* bytes = pixelBytes(x, y);
  writePixel(bytes, readPixel(bytes).blendOver(colour));
}

RGBAColour MRDBitmap::getPixel(int32_t x, int32_t y) const {
  assert(x >= 0 && x < m_width && y >= 0 && y < m_height);
  return readPixel(pixelBytes(x, y));
}

bool MRDBitmap::encodeBMP(uint8_t*& bytes, size_t& length) {
  const size_t pixelLength = m_pixels.size();
  length = kBMPHeaderSize + pixelLength;
  bytes = static_cast<uint8_t*>(std::malloc(length));
  if (bytes == nullptr) {
    length = 0;
    return false;
  }
  LittleEndianWriter out(bytes);

  /* File header. */
  out.putByte('B');
  out.putByte('M');
  out.putU32(static_cast<uint32_t>(length));
  out.putU32(0);
  out.putU32(kBMPHeaderSize);

  /* Information header. */
  out.putI32(kInfoHeaderSize);
  out.putI32(m_width);
  out.putI32(m_height); /* positive: bottom-up rows */
  out.putU16(1);        /* planes */
  out.putU16(32);       /* bits per pixel */
  out.putU32(kBitFields);
  out.putU32(static_cast<uint32_t>(pixelLength));
  out.putI32(pixelsPerMetre(m_xResolution));
  out.putI32(pixelsPerMetre(m_yResolution));
  out.putU32(0); /* colours used */
  out.putU32(0); /* important colours */
  /* Masks over a pixel read as a little-endian 32-bit value, whose bytes
   * are alpha, red, green, blue. */
  out.putU32(0x0000FF00); /* red */
  out.putU32(0x00FF0000); /* green */
  out.putU32(0xFF000000); /* blue */
  out.putU32(0x000000FF); /* alpha */
  out.putU32(kSRGB);
  out.putZeros(36 + 12); /* colour end points, gamma values */

  for (int32_t y = m_height - 1; y >= 0; --y) {
    for (int32_t x = 0; x < m_width; ++x) {
      readPixel(pixelBytes(x, y)).writeARGB(out.at());
      out.skip(4);
    }
  }
  return out.at() == bytes + length;
}

bool MRDBitmap::writeToFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return false;
  }
  uint8_t* bytes = nullptr;
  size_t length = 0;
  bool written = encodeBMP(bytes, length) && std::fwrite(bytes, 1, length, file) == length;
  std::free(bytes);
  /* A full disk may only show when the buffered bytes are flushed. */
  if (std::fclose(file) != 0) {
    written = false;
  }
  return written;
}
