/*
 * Writing zip archives (zip_writer.h): local headers and data, then the
 * central directory and its end record.
 */
#include "zip_writer.h"

#include <cstdint>
#include <stdexcept>

#include <zlib.h>

namespace {

const uint16_t kVersion = 10;  /* 1.0: stored files */
const uint16_t kDate = 0x0021; /* 1980-01-01 */

void put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

/* The fields that the local header and the central directory share. */
void putCommon(std::string& out, uint32_t crc, const std::string& name,
               const std::string& data) {
  put16(out, 0); /* flags */
  put16(out, 0); /* method: stored */
  put16(out, 0); /* time */
  put16(out, kDate);
  put32(out, crc);
  put32(out, static_cast<uint32_t>(data.size()));
  put32(out, static_cast<uint32_t>(data.size()));
  put16(out, static_cast<uint32_t>(name.size()));
  put16(out, 0); /* extra field length */
}

}  // namespace

std::string makeZip(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string archive;
  std::string directory;
  for (const auto& file : files) {
    const std::string& name = file.first;
    const std::string& data = file.second;
    if (name.empty() || name.size() > 0xFFFF || data.size() > 0x7FFFFFFF) {
      throw std::invalid_argument("makeZip: a name or file does not fit");
    }
    const uint32_t crc = static_cast<uint32_t>(crc32(
        0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    const uint32_t offset = static_cast<uint32_t>(archive.size());
    put32(archive, 0x04034b50);
    put16(archive, kVersion);
    putCommon(archive, crc, name, data);
    archive += name;
    archive += data;

    put32(directory, 0x02014b50);
    put16(directory, kVersion); /* made by */
    put16(directory, kVersion); /* needed */
    putCommon(directory, crc, name, data);
    put16(directory, 0); /* comment length */
    put16(directory, 0); /* disk */
    put16(directory, 0); /* internal attributes */
    put32(directory, 0); /* external attributes */
    put32(directory, offset);
    directory += name;
  }
  const uint32_t directory_offset = static_cast<uint32_t>(archive.size());
  archive += directory;
  put32(archive, 0x06054b50);
  put16(archive, 0);
  put16(archive, 0);
  put16(archive, static_cast<uint32_t>(files.size()));
  put16(archive, static_cast<uint32_t>(files.size()));
  put32(archive, static_cast<uint32_t>(directory.size()));
  put32(archive, directory_offset);
  put16(archive, 0); /* comment length */
  return archive;
}
