/*
 * PNG files of 8-bit RGBA pictures, for the pictures the build draws.
 *
 * The file holds only the chunks a reader needs (IHDR, IDAT, IEND): no
 * time, no text, no gamma, so the same pixels always give the same bytes.
 */
#ifndef PNG_WRITER_H
#define PNG_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

/* rgba: width * height pixels, row by row, four bytes each (not
 * premultiplied). */
std::string encodePng(int width, int height, const std::vector<uint8_t>& rgba);

#endif
