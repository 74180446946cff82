/*
 * A bitmap's BMP file as bytes, for the tests that compare bitmaps or
 * read their files back.
 */
#ifndef SUPPORT_BITMAPS_H
#define SUPPORT_BITMAPS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "mrd_bitmap.h"

inline std::vector<uint8_t> encode(MRDBitmap& bitmap) {
  uint8_t* bytes = nullptr;
  size_t length = 0;
  EXPECT_TRUE(bitmap.encodeBMP(bytes, length));
  std::vector<uint8_t> file(bytes, bytes + length);
  std::free(bytes);
  return file;
}

#endif
