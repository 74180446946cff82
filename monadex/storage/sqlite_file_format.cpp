/*
 * Reading SQLite's file structures for the page codec's key proof (see
 * sqlite_file_format.h).  The layouts are those of SQLite's documented file
 * format: b-tree page headers, table-leaf cells and records of the schema
 * table, and rollback-journal headers and page records.
 */
#include "sqlite_file_format.h"

#include <cstring>

namespace {

const unsigned char JOURNAL_MAGIC[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

/* Page types of a b-tree page header. */
const unsigned char INDEX_INTERIOR = 2;
const unsigned char TABLE_INTERIOR = 5;
const unsigned char INDEX_LEAF = 10;
const unsigned char TABLE_LEAF = 13;

const int MAX_FRAGMENTED_BYTES = 60;
/* The smallest cell: a cell pointer never points closer to the end. */
const int MIN_CELL_SIZE = 4;
/* The schema table's columns: type, name, tbl_name, rootpage, sql. */
const int ROOTPAGE_COLUMN = 3;

/* Reads a variable-length integer of at most 9 bytes that must end before
 * `end`; false when it does not. */
bool readVarint(const unsigned char*& p, const unsigned char* end, uint64_t& value) {
  value = 0;
  for (int i = 0; i < 9; i++) {
    if (p >= end) {
      return false;
    }
    const unsigned char byte = *p++;
    if (i == 8) {
      value = (value << 8) | byte;
      return true;
    }
    value = (value << 7) | (byte & 0x7f);
    if ((byte & 0x80) == 0) {
      return true;
    }
  }
  return false;
}

/* The size in a record's body of a value of this serial type. */
uint64_t serialTypeSize(uint64_t type) {
  static const uint64_t sizes[12] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, 0, 0};
  return type < 12 ? sizes[type] : (type - 12) / 2;
}

/* The bytes of a table-leaf cell's payload that lie on the page itself;
 * the rest goes to overflow pages. */
uint64_t localPayloadSize(uint64_t payload, int usableSize) {
  const uint64_t max_local = static_cast<uint64_t>(usableSize) - 35;
  if (payload <= max_local) {
    return payload;
  }
  const uint64_t min_local = (static_cast<uint64_t>(usableSize) - 12) * 32 / 255 - 23;
  const uint64_t surplus = min_local + (payload - min_local) % (usableSize - 4);
  return surplus <= max_local ? surplus : min_local;
}

/* The root page in the schema record of the cell at `cell`, or 0 when the
 * record has none (a view or trigger) or does not read as a record. */
uint32_t rootPageOfCell(const unsigned char* page, int usableSize, int cell) {
  const unsigned char* end = page + usableSize;
  const unsigned char* p = page + cell;
  uint64_t payload = 0;
  uint64_t rowid = 0;
  if (!readVarint(p, end, payload) || !readVarint(p, end, rowid)) {
    return 0;
  }
  const uint64_t local = localPayloadSize(payload, usableSize);
  if (local > static_cast<uint64_t>(end - p)) {
    return 0;
  }
  const unsigned char* record = p;
  const unsigned char* record_end = p + local;

  uint64_t header_size = 0;
  if (!readVarint(p, record_end, header_size) ||
      header_size > static_cast<uint64_t>(record_end - record)) {
    return 0;
  }
  const unsigned char* header_end = record + header_size;
  uint64_t offset = 0;
  uint64_t type = 0;
  for (int column = 0; column <= ROOTPAGE_COLUMN; column++) {
    if (!readVarint(p, header_end, type)) {
      return 0;
    }
    if (column < ROOTPAGE_COLUMN) {
      offset += serialTypeSize(type);
    }
  }
  /* The root page is a positive integer of 1 to 4 bytes. */
  if (type < 1 || type > 4 || offset + type > static_cast<uint64_t>(record_end - header_end)) {
    return 0;
  }
  uint32_t value = 0;
  for (uint64_t i = 0; i < type; i++) {
    value = (value << 8) | header_end[offset + i];
  }
  return value;
}

}  // namespace

uint32_t loadBE16(const unsigned char* p) { return (uint32_t(p[0]) << 8) | uint32_t(p[1]); }

uint32_t loadBE32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) |
         uint32_t(p[3]);
}

bool isPageSize(int64_t size) {
  return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

int headerPageSize(const unsigned char header[DATABASE_HEADER_SIZE]) {
  const uint32_t stored = loadBE16(header + 16);
  const int size = stored == 1 ? 65536 : static_cast<int>(stored);
  return isPageSize(size) ? size : 0;
}

int headerUsableSize(const unsigned char header[DATABASE_HEADER_SIZE]) {
  const int usable = headerPageSize(header) - header[20];
  return usable >= 480 ? usable : 0;
}

bool isBtreePage(const unsigned char* page, int headerOffset, int usableSize) {
  const unsigned char* header = page + headerOffset;
  const unsigned char type = header[0];
  const bool interior = type == INDEX_INTERIOR || type == TABLE_INTERIOR;
  if (!interior && type != INDEX_LEAF && type != TABLE_LEAF) {
    return false;
  }
  const int header_size = interior ? 12 : 8;
  if (headerOffset + header_size > usableSize) {
    return false;
  }
  const int first_free_block = static_cast<int>(loadBE16(header + 1));
  const int cell_count = static_cast<int>(loadBE16(header + 3));
  const int content_start =
      loadBE16(header + 5) == 0 ? 65536 : static_cast<int>(loadBE16(header + 5));
  const int pointers_end = headerOffset + header_size + 2 * cell_count;
  const int last_cell_start = usableSize - MIN_CELL_SIZE;

  if (pointers_end > content_start || content_start > usableSize ||
      header[7] > MAX_FRAGMENTED_BYTES ||
      (first_free_block != 0 &&
       (first_free_block < pointers_end || first_free_block > last_cell_start)) ||
      (interior && loadBE32(header + 8) == 0)) {
    return false;
  }
  for (int i = 0; i < cell_count; i++) {
    const int cell = static_cast<int>(loadBE16(header + header_size + 2 * i));
    if (cell < pointers_end || cell > last_cell_start) {
      return false;
    }
  }
  return true;
}

uint32_t schemaBtreePage(const unsigned char* page1, int usableSize) {
  if (!isBtreePage(page1, DATABASE_HEADER_SIZE, usableSize)) {
    return 0;
  }
  const unsigned char* header = page1 + DATABASE_HEADER_SIZE;
  if (header[0] == TABLE_INTERIOR) {
    const uint32_t child = loadBE32(header + 8);
    return child > 1 ? child : 0;
  }
  if (header[0] != TABLE_LEAF) {
    return 0;
  }
  const int cell_count = static_cast<int>(loadBE16(header + 3));
  for (int i = 0; i < cell_count; i++) {
    const int cell = static_cast<int>(loadBE16(header + 8 + 2 * i));
    const uint32_t root = rootPageOfCell(page1, usableSize, cell);
    if (root > 1) {
      return root;
    }
  }
  return 0;
}

bool readJournalHeader(const unsigned char bytes[JOURNAL_HEADER_READ_SIZE],
                       JournalHeader& header) {
  if (std::memcmp(bytes, JOURNAL_MAGIC, sizeof JOURNAL_MAGIC) != 0) {
    return false;
  }
  header.recordCount = loadBE32(bytes + 8);
  header.nonce = loadBE32(bytes + 12);
  header.sectorSize = loadBE32(bytes + 20);
  header.pageSize = loadBE32(bytes + 24);
  /* SQLite writes sector sizes from 32 to 65536, powers of two. */
  const uint32_t sector = header.sectorSize;
  return sector >= 32 && sector <= 65536 && (sector & (sector - 1)) == 0 &&
         isPageSize(header.pageSize);
}

uint32_t journalChecksum(uint32_t nonce, const unsigned char* image, int pageSize) {
  uint32_t sum = nonce;
  for (int i = pageSize - 200; i > 0; i -= 200) {
    sum += image[i];
  }
  return sum;
}

uint32_t lockBytePage(int pageSize) { return 0x40000000u / uint32_t(pageSize) + 1u; }
