/*
 * Writing PNG files (png_writer.h) with zlib.
 */
#include "png_writer.h"

#include <stdexcept>

#include <zlib.h>

namespace {

// The most significant byte comes first, as PNG requires; each cast keeps the low eight bits, so
// 44 becomes 00 00 00 2C.
void putBigEndian(std::string& out, uint32_t value) {
  out += static_cast<char>(value >> 24);
  out += static_cast<char>(value >> 16);
  out += static_cast<char>(value >> 8);
  out += static_cast<char>(value);
}

// The length counts only the data. The CRC-32 covers the four type bytes and the data, but not the
// length.
void putChunk(std::string& out, const char* type, const std::string& data) {
  putBigEndian(out, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  putBigEndian(out,
               static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(body.data()),
                                           static_cast<uInt>(body.size()))));
}

}  // namespace

std::string encodePng(int width, int height, const std::vector<uint8_t>& rgba) {
  // The size is computed in size_t, so a large width times height does not overflow int before the
  // comparison.
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
    throw std::invalid_argument("encodePng: the pixels do not fit the size");
  }
  std::string header;
  putBigEndian(header, static_cast<uint32_t>(width));
  putBigEndian(header, static_cast<uint32_t>(height));
  // Together with the width and height, these five bytes make the 13-byte IHDR body.
  header += std::string("\x08\x06\x00\x00\x00",
                        5); /* 8 bits, RGBA, deflate, no filter, no interlace */

  /* Every row starts with its filter type: 0, none. */
  std::string raw;
  const size_t stride = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    // With width 16, each row takes 1 + 64 = 65 bytes.
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(rgba.data()) + y * stride, stride);
  }
  // compressBound gives the worst-case size. compress2 lowers size to the bytes actually written,
  // so the resize below trims the buffer to them.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                9) != Z_OK) {
    throw std::runtime_error("encodePng: zlib failed");
  }
  packed.resize(size);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", packed);
  // IEND carries no data, so its length field is zero.
  putChunk(png, "IEND", "");
  return png;
}
