/*
 * SQLite's own file structures, as far as the page codec reads them to
 * prove a key: the database header, the header of a b-tree page, the root
 * pages that the schema on page 1 names, and the header and page records of
 * a rollback journal.
 *
 * Pure functions over bytes.  Every offset is checked against the buffer:
 * a file and its journal may hold anything, and a page decoded under a
 * wrong key holds noise.
 */
#ifndef SQLITE_FILE_FORMAT_H
#define SQLITE_FILE_FORMAT_H

#include <cstdint>

/* The database header at the start of page 1. */
const int DATABASE_HEADER_SIZE = 100;

uint32_t loadBE16(const unsigned char* p);
uint32_t loadBE32(const unsigned char* p);

/* Page sizes SQLite can use: powers of two from 512 to 65536. */
bool isPageSize(int64_t size);

/* The page size a database header gives, or 0 when it gives none SQLite
 * uses. */
int headerPageSize(const unsigned char header[DATABASE_HEADER_SIZE]);

/* The bytes of each page that b-trees use: the page size less the
 * reserved bytes the header names, or 0 when that leaves too few. */
int headerUsableSize(const unsigned char header[DATABASE_HEADER_SIZE]);

/* Whether the page (of usableSize bytes in use) holds a well-formed b-tree
 * page header at `headerOffset` (100 on page 1, else 0): a b-tree page
 * type, a cell-pointer array that ends before the cell content area, a
 * content area, a first free block and cell pointers within the page, and
 * no more than 60 fragmented bytes. */
bool isBtreePage(const unsigned char* page, int headerOffset, int usableSize);

/* A b-tree page other than page 1 that the schema on page 1 names: the
 * rightmost child when the schema table has outgrown page 1, else the root
 * page of the first table or index it lists; 0 when it names none. */
uint32_t schemaBtreePage(const unsigned char* page1, int usableSize);

/* The header of one segment of a rollback journal. */
struct JournalHeader {
  uint32_t recordCount; /* 0xffffffff: as many as the journal holds */
  uint32_t nonce;       /* the start value of every record's checksum */
  uint32_t sectorSize;  /* the size of a segment header; records follow */
  uint32_t pageSize;
};

const int JOURNAL_HEADER_READ_SIZE = 28;
const uint32_t JOURNAL_COUNT_BY_SIZE = 0xffffffffu;

/* False unless the bytes begin with the journal magic and name a sector
 * size and a page size SQLite writes. */
bool readJournalHeader(const unsigned char bytes[JOURNAL_HEADER_READ_SIZE],
                       JournalHeader& header);

/* The checksum SQLite writes after a page image in a journal record. */
uint32_t journalChecksum(uint32_t nonce, const unsigned char* image, int pageSize);

/* The page that holds SQLite's lock bytes is never written as a page; its
 * number marks the end of the page records in a journal. */
uint32_t lockBytePage(int pageSize);

#endif
