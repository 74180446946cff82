/*
 * The page codec and the VFS layer that puts it between SQLite and the
 * files (see page_codec.h for the format).
 *
 * The layer wraps the default VFS.  Every file opened through it is a
 * CodecFile holding the real file.  A main database file carries its codec
 * (null while the file is plain); its rollback journal finds that codec
 * through the main file, so a journal is always read and written with the
 * key of its database.  Other files (temporary files, super-journals) pass
 * through untouched: with temp_store = MEMORY, which keyed files insist
 * on, statement journals and VACUUM's copy never reach a file.
 *
 * The first shared lock on a main file proves its key (or, for a file
 * without a codec, that it is not a scrambled one) before SQLite may look
 * for a hot journal; see proveKey.
 */
#include "monadex/storage/page_codec.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "monadex/storage/codec_key_derivation.h"
#include "sqlite_file_format.h"

const char* const CODEC_VFS_NAME = "monadex-codec";

namespace {

/* ---------------------------------------------------------------- keys */

const int KEY_TABLE_WORDS = CODEC_KEY_TABLE_WORDS;
const int KEY_TABLE_TEXT_LENGTH = 87;
const int KEY_PAIR_TEXT_LENGTH = 21;
const int RAW_KEY_LENGTH = CODEC_RAW_KEY_LENGTH;

const char KEY_TABLE_FORMAT[] = "0x%08x 0x%08x 0x%08x 0x%08x 0x%08x 0x%08x 0x%08x 0x%08x";

static_assert(std::is_same<uint32_t, unsigned int>::value, "the key table is read with %x");
static_assert(sizeof(CodecKeyTable::words) / sizeof(uint32_t) == KEY_TABLE_WORDS,
              "a key table has eight words");

/* A table that holds no key: what a plain database answers. */
const CodecKeyTable NO_KEY = {{0, 0, 0, 0, 0, 0, 0, 0}};

/* Reads the table text into the table, as the key text says; a text that
 * does not yield all eight numbers leaves the table as it was. */
int parseTableText(const char* text, CodecKeyTable& table) {
  uint32_t w[KEY_TABLE_WORDS];
  int read = std::sscanf(text, "%x %x %x %x %x %x %x %x", &w[0], &w[1], &w[2], &w[3], &w[4],
                         &w[5], &w[6], &w[7]);
  if (read != KEY_TABLE_WORDS) {
    return 1;
  }
  std::memcpy(table.words, w, sizeof w);
  return 0;
}

void formatTable(const uint32_t* w, char text[KEY_TABLE_TEXT_LENGTH + 1]) {
  std::snprintf(text, KEY_TABLE_TEXT_LENGTH + 1, KEY_TABLE_FORMAT, w[0], w[1], w[2], w[3],
                w[4], w[5], w[6], w[7]);
}

/* ------------------------------------------------------- page transform */

/* A codec installed on one database file. */
struct CodecState {
  CodecKeyTable key;         /* parsed for this file alone */
  bool keyProven;            /* a page of the file decoded under it */
  unsigned char* pageBuffer; /* scrambled images of written pages */
  int bufferSize;
};

/* Byte 60 of page 1, the high byte of the header's user version. */
const int MARKER_OFFSET = 60;
const unsigned char MARKER_SCRAMBLED = 1;
const int PLAIN_TEST_SIZE = 512;

uint32_t loadLE32(const unsigned char* p) {
  uint32_t word;
  std::memcpy(&word, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap32(word);
#endif
  return word;
}

void storeLE32(unsigned char* p, uint32_t word) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap32(word);
#endif
  std::memcpy(p, &word, 4);
}

/* Copies (or, with in == out, rewrites) one page image of page n through
 * the keystream: word i is XORed with s_i, where s_0 is the page's seed and
 * s_(i+1) = s_i * m + c.  The stream runs as sixteen interleaved lanes,
 * each sixteen steps apart (s_(i+16) = s_i * m^16 + c16, with c16 = c *
 * (m^15 + ... + m + 1)), kept four to a vector, so that the
 * multiplications neither wait on each other nor go one word at a time;
 * words past the last whole 64 bytes take the lanes' values in turn.  Page
 * 1 is copied plain with its marker byte set.  The transform is its own
 * inverse. */
typedef uint32_t CodecLanes __attribute__((vector_size(16)));
const int LANE_VECTORS = 4;
const int LANES = 4 * LANE_VECTORS;

void codecTransformPage(const CodecState* state, const unsigned char* in, unsigned char* out,
                        int size, uint32_t n) {
  if (n == 1) {
    if (out != in) {
      std::memcpy(out, in, size);
    }
    out[MARKER_OFFSET] = MARKER_SCRAMBLED;
    return;
  }
  uint32_t seed = n ^ (CODEC_SEED_MIX >> (n & 15u)) ^ ((n ^ (n << 8)) << 16);
  const uint32_t m = state->key.words[2 * (seed & 3u)];
  const uint32_t c = state->key.words[2 * (seed & 3u) + 1];

  /* The first value of every lane, and the step of sixteen. */
  uint32_t lane[LANES];
  lane[0] = seed;
  for (int j = 1; j < LANES; j++) {
    lane[j] = lane[j - 1] * m + c;
  }
  uint32_t step_m = 1;
  uint32_t step_c = 0;
  for (int j = 0; j < LANES; j++) {
    step_c = step_c * m + c;
    step_m *= m;
  }

  int offset = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  CodecLanes stream[LANE_VECTORS];
  std::memcpy(stream, lane, sizeof(stream));
  const CodecLanes multiplier = {step_m, step_m, step_m, step_m};
  const CodecLanes increment = {step_c, step_c, step_c, step_c};
  for (; offset + 4 * LANES <= size; offset += 4 * LANES) {
    for (int k = 0; k < LANE_VECTORS; k++) {
      CodecLanes words;
      std::memcpy(&words, in + offset + 16 * k, 16);
      words ^= stream[k];
      std::memcpy(out + offset + 16 * k, &words, 16);
      stream[k] = stream[k] * multiplier + increment;
    }
  }
  std::memcpy(lane, stream, sizeof(lane));
#endif
  for (int word = 0; offset < size; offset += 4, word++) {
    storeLE32(out + offset, loadLE32(in + offset) ^ lane[word % LANES]);
    lane[word % LANES] = lane[word % LANES] * step_m + step_c;
  }
}

/* The buffer that receives scrambled images: allocated at the first write
 * and grown when the page size grows, never per page. */
unsigned char* codecPageBuffer(CodecState* state, int size) {
  if (size > state->bufferSize) {
    void* grown = sqlite3_realloc(state->pageBuffer, size);
    if (grown == nullptr) {
      return nullptr;
    }
    state->pageBuffer = static_cast<unsigned char*>(grown);
    state->bufferSize = size;
  }
  return state->pageBuffer;
}

void codecFree(CodecState* state) {
  if (state != nullptr) {
    sqlite3_free(state->pageBuffer);
    sqlite3_free(state);
  }
}

/* ------------------------------------------------------------ VFS layer */

enum eCodecFileKind { kOtherFile, kMainDatabase, kMainJournal };

/* Follows a journal's reads or writes to tell page records from the rest.
 * A page record is the page number (4 bytes, big-endian), the page image
 * and a 4-byte checksum, each read or written on its own.  A 4-byte
 * operation arms the cursor for an image at the next offset, unless it is
 * the checksum right after an image. */
struct JournalCursor {
  sqlite3_int64 imageOffset; /* where an armed image would start, or -1 */
  uint32_t pageNumber;       /* the armed page number */
  sqlite3_int64 imageEnd;    /* just after the last image, or -1 */
  int pageSize;              /* from the last journal header, 0 if unseen */
};

struct CodecFile {
  sqlite3_file base;
  sqlite3_file* real;    /* the default VFS's file, right after this */
  sqlite3_vfs* realVfs;  /* the VFS that opened it */
  sqlite3_filename name; /* main database: its name as SQLite gave it */
  eCodecFileKind kind;
  CodecState* codec;   /* main database: its codec, null when plain */
  bool plainChecked;   /* main database without codec: seen unscrambled */
  bool refused;        /* main database: its key failed the proof */
  CodecFile* database; /* journal: its main database's file, or null */
  int journalRefused;  /* main database: errno of a journal not opened */
  mode_t journalKind;  /* main database: type bits of a journal refused */
  int journalLinks;    /* main database: names of a journal refused for them */
  bool ownerKnown;     /* main database: fileGroup and fileMode read */
  gid_t fileGroup;     /* main database: its group */
  mode_t fileMode;     /* main database: its permission bits */
  JournalCursor reading;
  JournalCursor writing;
};

/* How many journal refusals have been kept, by every handle of the
 * process: a connection asks for the cause of one only after this has
 * changed (codecJournalRefusalCount), not before every statement. */
std::atomic<uint64_t> g_journalRefusals(0);

/* The real file lives in the same allocation, aligned for any use. */
const int CODEC_FILE_SIZE = (sizeof(CodecFile) + 15) & ~15;

sqlite3_file* realFileOf(CodecFile* p) {
  return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(p) + CODEC_FILE_SIZE);
}

void resetCursor(JournalCursor& cursor) {
  cursor.imageOffset = -1;
  cursor.pageNumber = 0;
  cursor.imageEnd = -1;
}

/* Moves the cursor over one operation; answers the page number when the
 * operation is the image of a page record, else 0.  `data` holds the bytes
 * written, or read. */
uint32_t cursorStep(JournalCursor& cursor, const unsigned char* data, int amount,
                    sqlite3_int64 offset) {
  if (amount == 4) {
    bool is_checksum = offset == cursor.imageEnd;
    cursor.imageOffset = is_checksum ? -1 : offset + 4;
    cursor.pageNumber = is_checksum ? 0 : loadBE32(data);
    cursor.imageEnd = -1;
    return 0;
  }
  uint32_t page = 0;
  if (offset == cursor.imageOffset && cursor.pageNumber != 0 && isPageSize(amount) &&
      (cursor.pageSize == 0 || cursor.pageSize == amount) &&
      cursor.pageNumber != lockBytePage(amount)) {
    page = cursor.pageNumber;
  }
  cursor.imageOffset = -1;
  cursor.pageNumber = 0;
  cursor.imageEnd = page != 0 ? offset + amount : -1;
  return page;
}

/* A journal header written carries the page size of the records after it;
 * a super-journal name written after its own 4-byte mark is no record. */
void noteJournalHeader(JournalCursor& cursor, const unsigned char* data, int amount) {
  JournalHeader header;
  if (amount >= JOURNAL_HEADER_READ_SIZE && readJournalHeader(data, header)) {
    cursor.pageSize = static_cast<int>(header.pageSize);
  }
}

CodecState* journalCodec(const CodecFile* p) {
  return p->database != nullptr ? p->database->codec : nullptr;
}

int codecClose(sqlite3_file* file) {
  CodecFile* p = reinterpret_cast<CodecFile*>(file);
  codecFree(p->codec);
  p->codec = nullptr;
  return p->real->pMethods->xClose(p->real);
}

int codecRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  CodecFile* p = reinterpret_cast<CodecFile*>(file);
  if (p->refused && offset >= PLAIN_TEST_SIZE && isPageSize(amount)) {
    return SQLITE_NOTADB; /* a page past page 1, under a wrong key */
  }
  int rc = p->real->pMethods->xRead(p->real, buffer, amount, offset);
  unsigned char* data = static_cast<unsigned char*>(buffer);
  bool got_data = rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ;

  if (p->kind == kMainDatabase) {
    if (got_data && p->codec != nullptr && isPageSize(amount) && offset % amount == 0) {
      uint32_t n = static_cast<uint32_t>(offset / amount) + 1;
      codecTransformPage(p->codec, data, data, amount, n);
    }
  } else if (p->kind == kMainJournal) {
    if (!got_data) {
      resetCursor(p->reading);
      return rc;
    }
    uint32_t n = cursorStep(p->reading, data, amount, offset);
    CodecState* codec = journalCodec(p);
    if (n != 0 && codec != nullptr) {
      codecTransformPage(codec, data, data, amount, n);
    }
  }
  return rc;
}

int codecWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  CodecFile* p = reinterpret_cast<CodecFile*>(file);
  const unsigned char* data = static_cast<const unsigned char*>(buffer);
  CodecState* codec = nullptr;
  uint32_t n = 0;

  if (p->kind == kMainDatabase) {
    codec = p->codec;
    if (codec != nullptr && isPageSize(amount) && offset % amount == 0) {
      n = static_cast<uint32_t>(offset / amount) + 1;
    } else if (codec != nullptr && offset <= MARKER_OFFSET &&
               MARKER_OFFSET < offset + amount) {
      /* A write of part of the header keeps the marker too. */
      unsigned char* out = codecPageBuffer(codec, amount);
      if (out == nullptr) {
        return SQLITE_IOERR_NOMEM;
      }
      std::memcpy(out, data, amount);
      out[MARKER_OFFSET - offset] = MARKER_SCRAMBLED;
      return p->real->pMethods->xWrite(p->real, out, amount, offset);
    }
  } else if (p->kind == kMainJournal) {
    noteJournalHeader(p->writing, data, amount);
    n = cursorStep(p->writing, data, amount, offset);
    codec = journalCodec(p);
  }

  if (n != 0 && codec != nullptr) {
    unsigned char* out = codecPageBuffer(codec, amount);
    if (out == nullptr) {
      return SQLITE_IOERR_NOMEM;
    }
    codecTransformPage(codec, data, out, amount, n);
    data = out;
  }
  return p->real->pMethods->xWrite(p->real, data, amount, offset);
}

int codecTruncate(sqlite3_file* file, sqlite3_int64 size) {
  CodecFile* p = reinterpret_cast<CodecFile*>(file);
  resetCursor(p->reading);
  resetCursor(p->writing);
  return p->real->pMethods->xTruncate(p->real, size);
}

int codecSync(sqlite3_file* file, int flags) {
  sqlite3_file* real = reinterpret_cast<CodecFile*>(file)->real;
  return real->pMethods->xSync(real, flags);
}

int codecFileSize(sqlite3_file* file, sqlite3_int64* size) {
  sqlite3_file* real = reinterpret_cast<CodecFile*>(file)->real;
  return real->pMethods->xFileSize(real, size);
}

/* ------------------------------------------------------------ key proof
 *
 * SQLite looks for a hot journal right after it takes the shared lock on
 * the database file, and plays it back at once.  A journal read under the
 * wrong key fails its record checksums, and SQLite takes the first failure
 * for the end of the journal: it applies what came before and deletes the
 * rest, and the file is lost.  So the layer proves the key while it takes
 * the shared lock, before SQLite can read anything.
 *
 * The proof decodes a b-tree page that the schema on page 1 names and asks
 * for a well-formed b-tree page header, which noise has only a tiny chance
 * to show.  A crashed writer may have left the file half-written; its hot
 * journal then holds the images from before its transaction, and the proof
 * takes page 1 and the b-tree page from there when the journal has them
 * (the b-tree page only when its record's checksum holds under the key).
 * Every page image in the file or the journal was written under the file's
 * key, so the right key always passes.
 *
 * A file that fails the proof (or a scrambled file opened without a key)
 * is refused: with a hot journal, the shared lock itself; without one, the
 * lock is given, but only page 1, which is plain, can be read, and no
 * write lock is given, so that the file is never written under a wrong
 * key.
 */

/* The type bits of what a journal's name leads to when that is not a
 * journal of its own, else 0 (a regular file of one name, or nothing
 * there); seen gets what is there.  The library would wait forever to
 * open a fifo for reading, take a folder for an I/O error and a link for a
 * file it cannot open, so none of them is opened as a journal.  Nor is a
 * regular file with another name besides (a hard link, which any user who
 * may write the folder can make to a file of another's): the library
 * would write its pages into that file and cut it to nothing, and the
 * journal's sharing would change its group and permission bits; its type
 * bits stand for it (S_IFREG).  The name itself is looked at, not what a
 * link in its place leads to. */
mode_t refusedJournalKind(const char* name, struct stat& seen) {
  if (lstat(name, &seen) != 0) {
    seen.st_nlink = 0;
    return 0;
  }
  if (S_ISREG(seen.st_mode)) {
    return seen.st_nlink > 1 ? S_IFREG : 0;
  }
  return seen.st_mode & S_IFMT;
}

/* A file of the wrapped VFS opened beside SQLite's own handles.  It goes
 * through that VFS, which keeps the process's locks on the file when it
 * closes. */
class SideFile {
public:
  explicit SideFile(sqlite3_vfs* vfs)
      : m_vfs(vfs), m_file(static_cast<sqlite3_file*>(sqlite3_malloc(vfs->szOsFile))) {
    if (m_file != nullptr) {
      m_file->pMethods = nullptr;
    }
  }
  ~SideFile() {
    if (m_file != nullptr && m_file->pMethods != nullptr) {
      m_file->pMethods->xClose(m_file);
    }
    sqlite3_free(m_file);
  }
  SideFile(const SideFile&) = delete;
  SideFile& operator=(const SideFile&) = delete;

  bool open(sqlite3_filename name, int flags) {
    int out_flags = 0;
    struct stat seen;
    if ((flags & SQLITE_OPEN_MAIN_JOURNAL) != 0 && refusedJournalKind(name, seen) != 0) {
      return false;
    }
    return m_file != nullptr &&
           m_vfs->xOpen(m_vfs, name, m_file, flags, &out_flags) == SQLITE_OK &&
           m_file->pMethods != nullptr;
  }
  bool read(void* buffer, int amount, sqlite3_int64 offset) {
    return m_file->pMethods->xRead(m_file, buffer, amount, offset) == SQLITE_OK;
  }
  sqlite3_int64 size() {
    sqlite3_int64 bytes = 0;
    return m_file->pMethods->xFileSize(m_file, &bytes) == SQLITE_OK ? bytes : 0;
  }

private:
  sqlite3_vfs* m_vfs;
  sqlite3_file* m_file;
};

/* One page record of a journal, in the order SQLite plays them back. */
struct JournalRecord {
  uint32_t page;
  sqlite3_int64 imageOffset;
  uint32_t nonce;
};

/* A journal SQLite would play back, and its page records. */
struct HotJournal {
  bool isHot;
  std::vector<JournalRecord> records;
};

/* The page records of a journal up to the first that SQLite would not play
 * back (a page number of 0 or of the lock-byte page), segment by segment.
 * Records of another page size, or after a header that does not read, are
 * none of SQLite's either. */
void readJournalRecords(SideFile& journal, int pageSize, HotJournal& hot) {
  const sqlite3_int64 size = journal.size();
  const sqlite3_int64 record_size = pageSize + 8;
  sqlite3_int64 segment = 0;
  sqlite3_int64 sector_size = 0;
  unsigned char bytes[JOURNAL_HEADER_READ_SIZE];
  JournalHeader header;
  while (segment + JOURNAL_HEADER_READ_SIZE <= size &&
         journal.read(bytes, JOURNAL_HEADER_READ_SIZE, segment) &&
         readJournalHeader(bytes, header)) {
    hot.isHot = true;
    if (header.pageSize != uint32_t(pageSize)) {
      return;
    }
    if (sector_size == 0) {
      sector_size = header.sectorSize; /* the first header's holds for all */
    }
    const sqlite3_int64 first = segment + sector_size;
    const bool by_size = header.recordCount == JOURNAL_COUNT_BY_SIZE;
    const sqlite3_int64 count = by_size ? (size - first) / record_size : header.recordCount;
    for (sqlite3_int64 i = 0; i < count; i++) {
      const sqlite3_int64 at = first + i * record_size;
      unsigned char number[4];
      if (at + record_size > size || !journal.read(number, 4, at)) {
        return;
      }
      const uint32_t page = loadBE32(number);
      if (page == 0 || page == lockBytePage(pageSize)) {
        return;
      }
      hot.records.push_back(JournalRecord{page, at + 4, header.nonce});
    }
    if (by_size) {
      return;
    }
    const sqlite3_int64 end = first + count * record_size;
    segment = (end + sector_size - 1) / sector_size * sector_size;
  }
}

/* The file's hot journal, if it has one.  The journal is read while this
 * handle holds the reserved lock, so that no writer starts a journal
 * meanwhile; when another handle holds that lock the journal is a live
 * writer's, who cannot have touched the file while this one holds its
 * shared lock. */
HotJournal readHotJournal(CodecFile* p, int pageSize) {
  HotJournal hot{false, {}};
  const char* journal_name = sqlite3_filename_journal(p->name);
  int exists = 0;
  if (journal_name == nullptr ||
      p->realVfs->xAccess(p->realVfs, journal_name, SQLITE_ACCESS_EXISTS, &exists) !=
          SQLITE_OK ||
      exists == 0) {
    return hot;
  }
  sqlite3_file* real = p->real;
  if (real->pMethods->xLock(real, SQLITE_LOCK_RESERVED) != SQLITE_OK) {
    return hot;
  }
  SideFile journal(p->realVfs);
  if (journal.open(journal_name, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_JOURNAL)) {
    readJournalRecords(journal, pageSize, hot);
  }
  real->pMethods->xUnlock(real, SQLITE_LOCK_SHARED);
  return hot;
}

/* Page n as it stood before a crashed transaction, decoded under the
 * file's key: from the journal when it holds a record of the page whose
 * checksum holds, else from the file.  A page-1 record that fails its
 * checksum ends the records SQLite would play back.  False when the page
 * cannot be read. */
bool readOriginalPage(CodecFile* p, std::vector<JournalRecord>& records, uint32_t n,
                      std::vector<unsigned char>& page) {
  const int page_size = static_cast<int>(page.size());
  for (size_t i = 0; i < records.size(); i++) {
    if (records[i].page != n) {
      continue;
    }
    SideFile journal(p->realVfs);
    unsigned char checksum[4];
    if (journal.open(sqlite3_filename_journal(p->name),
                     SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_JOURNAL) &&
        journal.read(page.data(), page_size, records[i].imageOffset) &&
        journal.read(checksum, 4, records[i].imageOffset + page_size)) {
      codecTransformPage(p->codec, page.data(), page.data(), page_size, n);
      if (journalChecksum(records[i].nonce, page.data(), page_size) == loadBE32(checksum)) {
        return true;
      }
    }
    if (n == 1) {
      records.resize(i);
    }
    break;
  }
  const sqlite3_int64 offset = static_cast<sqlite3_int64>(n - 1) * page_size;
  if (p->real->pMethods->xRead(p->real, page.data(), page_size, offset) != SQLITE_OK) {
    return false;
  }
  codecTransformPage(p->codec, page.data(), page.data(), page_size, n);
  return true;
}

enum eKeyCheck {
  kKeyPassed,   /* proved, or a plain file */
  kKeyUnproven, /* nothing written yet that could prove it */
  kKeyRefused,
};

/* Whether the header of the file (when it has one yet) reads. */
bool readDatabaseHeader(CodecFile* p, unsigned char header[DATABASE_HEADER_SIZE]) {
  sqlite3_int64 size = 0;
  return p->real->pMethods->xFileSize(p->real, &size) == SQLITE_OK &&
         size >= DATABASE_HEADER_SIZE &&
         p->real->pMethods->xRead(p->real, header, DATABASE_HEADER_SIZE, 0) == SQLITE_OK;
}

/* The proof of the file's key.  A new file takes the key it is written
 * with; a file whose schema names no table yet has nothing to prove it. */
eKeyCheck proveKey(CodecFile* p, bool& hotJournal) {
  unsigned char header[DATABASE_HEADER_SIZE];
  if (!readDatabaseHeader(p, header)) {
    return kKeyUnproven;
  }
  const int page_size = headerPageSize(header);
  const int usable_size = headerUsableSize(header);
  HotJournal hot = readHotJournal(p, page_size);
  hotJournal = hot.isHot;
  if (usable_size == 0) {
    return kKeyRefused;
  }
  std::vector<unsigned char> page(page_size);
  if (!readOriginalPage(p, hot.records, 1, page)) {
    return kKeyRefused;
  }
  const uint32_t btree_page = schemaBtreePage(page.data(), usable_size);
  if (btree_page == 0) {
    return kKeyUnproven;
  }
  if (!readOriginalPage(p, hot.records, btree_page, page) ||
      !isBtreePage(page.data(), 0, usable_size)) {
    return kKeyRefused;
  }
  return kKeyPassed;
}

/* A file without a codec is refused when its mark says it is scrambled:
 * it was opened without its key. */
eKeyCheck checkPlain(CodecFile* p, bool& hotJournal) {
  unsigned char header[DATABASE_HEADER_SIZE];
  if (!readDatabaseHeader(p, header)) {
    return kKeyUnproven;
  }
  if (header[MARKER_OFFSET] != MARKER_SCRAMBLED) {
    return kKeyPassed;
  }
  hotJournal = readHotJournal(p, headerPageSize(header)).isHot;
  return kKeyRefused;
}

/* Under the shared lock just taken on a main file: SQLITE_OK, or
 * SQLITE_NOTADB when the lock must be refused, or SQLITE_IOERR_NOMEM when
 * the check had no memory (it is made again at the next lock).  The check
 * reads through containers of its own, whose failed allocation must not
 * unwind through the library, which called this and would be left
 * half-way (a statement never finished keeps the connection from
 * closing). */
int checkKeyUnderSharedLock(CodecFile* p) {
  bool* passed = p->codec != nullptr ? &p->codec->keyProven : &p->plainChecked;
  if (*passed) {
    return SQLITE_OK;
  }
  bool hot_journal = false;
  eKeyCheck check = kKeyUnproven;
  try {
    check = p->codec != nullptr ? proveKey(p, hot_journal) : checkPlain(p, hot_journal);
  } catch (const std::bad_alloc&) {
    return SQLITE_IOERR_NOMEM;
  }
  *passed = check == kKeyPassed;
  p->refused = check == kKeyRefused;
  return p->refused && hot_journal ? SQLITE_NOTADB : SQLITE_OK;
}

int codecLock(sqlite3_file* file, int level) {
  CodecFile* p = reinterpret_cast<CodecFile*>(file);
  sqlite3_file* real = p->real;
  if (level > SQLITE_LOCK_SHARED && p->refused) {
    return SQLITE_NOTADB; /* never written under a wrong key */
  }
  int rc = real->pMethods->xLock(real, level);
  if (rc != SQLITE_OK || level != SQLITE_LOCK_SHARED || p->kind != kMainDatabase) {
    return rc;
  }
  rc = checkKeyUnderSharedLock(p);
  if (rc != SQLITE_OK) {
    real->pMethods->xUnlock(real, SQLITE_LOCK_NONE);
  }
  return rc;
}

int codecUnlock(sqlite3_file* file, int level) {
  sqlite3_file* real = reinterpret_cast<CodecFile*>(file)->real;
  return real->pMethods->xUnlock(real, level);
}

int codecCheckReservedLock(sqlite3_file* file, int* result) {
  sqlite3_file* real = reinterpret_cast<CodecFile*>(file)->real;
  return real->pMethods->xCheckReservedLock(real, result);
}

/* The page size in the header of a file that holds pages, or 0. */
int storedPageSize(CodecFile* p) {
  unsigned char header[DATABASE_HEADER_SIZE];
  return readDatabaseHeader(p, header) ? headerPageSize(header) : 0;
}

/* A scrambled file refuses the pragmas that would put page images where
 * the codec cannot follow them: WAL frames (WAL needs no shared memory in
 * exclusive locking mode), a temporary store on disk, and a new page size,
 * which VACUUM copies back in pieces of the old size, so that the pieces
 * would be scrambled under the wrong page numbers. */
int refuseUnscrambledPragma(CodecFile* p, char** args) {
  const char* name = args[1];
  const char* value = args[2];
  const char* refusal = nullptr;
  if (value == nullptr) {
    return SQLITE_NOTFOUND;
  }
  if (sqlite3_stricmp(name, "journal_mode") == 0 && sqlite3_stricmp(value, "wal") == 0) {
    refusal = "journal_mode WAL is not available for a keyed database";
  } else if (sqlite3_stricmp(name, "temp_store") == 0 && value[0] != '2' &&
             sqlite3_stricmp(value, "memory") != 0) {
    refusal = "temp_store must stay MEMORY for a keyed database";
  } else if (sqlite3_stricmp(name, "page_size") == 0) {
    const long requested = std::strtol(value, nullptr, 10);
    const int stored = storedPageSize(p);
    if (isPageSize(requested) && stored != 0 && requested != stored) {
      refusal = "page_size cannot change for a keyed database";
    }
  }
  if (refusal == nullptr) {
    return SQLITE_NOTFOUND;
  }
  args[0] = sqlite3_mprintf("%s", refusal);
  return SQLITE_ERROR;
}

/* Every other control is the real file's: SQLITE_FCNTL_HAS_MOVED, say,
 * answers for a keyed file as for a plain one. */
int codecFileControl(sqlite3_file* file, int op, void* arg) {
  CodecFile* p = reinterpret_cast<CodecFile*>(file);
  if (op == SQLITE_FCNTL_PRAGMA && p->kind == kMainDatabase && p->codec != nullptr) {
    int rc = refuseUnscrambledPragma(p, static_cast<char**>(arg));
    if (rc != SQLITE_NOTFOUND) {
      return rc;
    }
  }
  return p->real->pMethods->xFileControl(p->real, op, arg);
}

int codecSectorSize(sqlite3_file* file) {
  sqlite3_file* real = reinterpret_cast<CodecFile*>(file)->real;
  return real->pMethods->xSectorSize(real);
}

/* Atomic-write devices make SQLite buffer a journal in memory and spill it
 * in pieces that no longer show page records; claim none. */
int codecDeviceCharacteristics(sqlite3_file* file) {
  const int atomic = SQLITE_IOCAP_ATOMIC | SQLITE_IOCAP_ATOMIC512 | SQLITE_IOCAP_ATOMIC1K |
                     SQLITE_IOCAP_ATOMIC2K | SQLITE_IOCAP_ATOMIC4K | SQLITE_IOCAP_ATOMIC8K |
                     SQLITE_IOCAP_ATOMIC16K | SQLITE_IOCAP_ATOMIC32K | SQLITE_IOCAP_ATOMIC64K |
                     SQLITE_IOCAP_BATCH_ATOMIC;
  sqlite3_file* real = reinterpret_cast<CodecFile*>(file)->real;
  return real->pMethods->xDeviceCharacteristics(real) & ~atomic;
}

/* Version 1: no shared memory (so no WAL index) and no memory mapping (so
 * every page read comes through codecRead). */
const sqlite3_io_methods codecIoMethods = {
    1,
    codecClose,
    codecRead,
    codecWrite,
    codecTruncate,
    codecSync,
    codecFileSize,
    codecLock,
    codecUnlock,
    codecCheckReservedLock,
    codecFileControl,
    codecSectorSize,
    codecDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

sqlite3_vfs* realVfs(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

/* The main database's file of the journal of that name, or null when the
 * database was not opened through this layer. */
CodecFile* databaseOfJournal(sqlite3_filename name) {
  sqlite3_file* database = sqlite3_database_file_object(name);
  return database != nullptr && database->pMethods == &codecIoMethods
             ? reinterpret_cast<CodecFile*>(database)
             : nullptr;
}

/* Why the process may not write the file: the errno of the test, or
 * EACCES when the test passes now (the file changed in between). */
int writeRefusal(const char* name) {
  return faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0 ? errno : EACCES;
}

/* Counts a journal refusal kept in the database's file for the connection
 * to tell (codecTakeJournalRefusal).  Every refusal kept comes through
 * here, or a connection would not ask for it. */
void countJournalRefusal() { g_journalRefusals.fetch_add(1, std::memory_order_relaxed); }

/* Closes the real file, if an open left it open. */
void closeReal(sqlite3_file* real) {
  if (real->pMethods != nullptr) {
    real->pMethods->xClose(real);
    real->pMethods = nullptr;
  }
}

/*
 * A journal that the library was given to read only (another user's, as
 * the journal of a rollback stays behind emptied) would fail at its first
 * write, and the library takes it as it is.  To write a transaction the
 * library opens the journal only when it holds the write lock, so no
 * other process uses it then: an empty one holds nothing to play back and
 * is replaced by one of this process's own, which any user who may write
 * the folder may do.  One that is not empty, or that the library opens to
 * play back (without asking to create it), or that the folder does not
 * let go, is refused, and its cause kept in its database's file for the
 * connection to tell (codecTakeJournalRefusal).
 */
int openJournalWritable(sqlite3_vfs* real, sqlite3_filename name, sqlite3_file* file,
                        int flags, int* openedFlags) {
  sqlite3_int64 size = -1;
  if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) {
    size = -1;
  }
  closeReal(file);
  int cause = 0;
  if ((flags & SQLITE_OPEN_CREATE) == 0 || size != 0) {
    cause = writeRefusal(name);
  } else if (unlink(name) != 0) {
    cause = errno;
  } else {
    const int rc = real->xOpen(real, name, file, flags, openedFlags);
    if (rc != SQLITE_OK || (*openedFlags & SQLITE_OPEN_READONLY) == 0) {
      return rc;
    }
    cause = writeRefusal(name);
    closeReal(file);
  }
  if (CodecFile* database = databaseOfJournal(name)) {
    database->journalRefused = cause;
    countJournalRefusal();
  }
  return SQLITE_CANTOPEN;
}

/* Reads the main database's group and permission bits once. */
bool readOwnership(CodecFile* database) {
  struct stat file;
  if (!database->ownerKnown && database->name != nullptr && stat(database->name, &file) == 0) {
    database->ownerKnown = true;
    database->fileGroup = file.st_gid;
    database->fileMode = file.st_mode & 0777;
  }
  return database->ownerKnown;
}

/* Whether a journal as seen has the database's group and permission bits. */
bool sharedLikeDatabase(CodecFile* database, const struct stat& journal) {
  return readOwnership(database) && journal.st_gid == database->fileGroup &&
         (journal.st_mode & 0777) == database->fileMode;
}

/*
 * A journal is emptied in place, not removed, so it stays with whoever
 * made it, and where the folder's sticky bit lets nobody else remove it,
 * every user who may write the database must be able to write the journal
 * as it is.  The library gives a new journal the database's permission
 * bits and the maker's own group (the folder's, in a set-group-id folder),
 * which the database's other writers may not be in.  So a journal of this
 * process's own takes the database's group and permission bits, as far as
 * the system lets its owner give them (only a group the owner is in).  The
 * file is changed through a handle of its own, so that only the journal
 * just looked at can be changed, and only when it has no other name: a
 * hard link to another file made there since the library looked is left
 * as it is.  The number of names of the file found (0: none was).
 */
nlink_t shareJournal(CodecFile* database, const char* name) {
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return 0;
  }
  struct stat journal;
  if (fstat(fd, &journal) != 0) {
    journal.st_nlink = 0;
  } else if (S_ISREG(journal.st_mode) && journal.st_nlink == 1 &&
             journal.st_uid == geteuid() && !sharedLikeDatabase(database, journal)) {
    if (journal.st_gid != database->fileGroup) {
      (void)!fchown(fd, static_cast<uid_t>(-1), database->fileGroup);
    }
    (void)!fchmod(fd, database->fileMode);
  }
  close(fd);
  return journal.st_nlink;
}

/* A journal that is no journal of its own is refused before the library
 * opens it, and what it is kept for the connection to tell. */
int refuseJournalKind(sqlite3_filename name, mode_t kind, nlink_t links) {
  if (CodecFile* database = databaseOfJournal(name)) {
    database->journalKind = kind;
    database->journalLinks = static_cast<int>(links);
    countJournalRefusal();
  }
  return SQLITE_CANTOPEN;
}

int codecOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags,
              int* outFlags) {
  CodecFile* p = reinterpret_cast<CodecFile*>(file);
  std::memset(p, 0, sizeof *p);
  p->real = realFileOf(p);
  p->real->pMethods = nullptr;

  sqlite3_vfs* real = realVfs(vfs);
  p->realVfs = real;
  const bool journal = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0;
  struct stat seen;
  seen.st_nlink = 0;
  if (journal) {
    const mode_t kind = refusedJournalKind(name, seen);
    if (kind != 0) {
      return refuseJournalKind(name, kind, seen.st_nlink);
    }
  }
  int openedFlags = 0;
  int rc = real->xOpen(real, name, p->real, flags, &openedFlags);
  const bool journalReadOnly = rc == SQLITE_OK && journal &&
                               (flags & SQLITE_OPEN_READWRITE) != 0 &&
                               (openedFlags & SQLITE_OPEN_READONLY) != 0;
  if (journalReadOnly) {
    rc = openJournalWritable(real, name, p->real, flags, &openedFlags);
  }
  if (rc != SQLITE_OK) {
    closeReal(p->real);
    return rc;
  }
  /* A journal made now (or made again in place of another user's) or one
   * of this process's own that is not shared like the database yet.  A
   * journal shared already, as it stays from one transaction to the next,
   * is known without asking whose it is. */
  CodecFile* database = journal ? databaseOfJournal(name) : nullptr;
  const bool made = seen.st_nlink == 0 || journalReadOnly;
  if (database != nullptr && (openedFlags & SQLITE_OPEN_READWRITE) != 0 &&
      (made || (!sharedLikeDatabase(database, seen) && seen.st_uid == geteuid()))) {
    const nlink_t names = shareJournal(database, name);
    if (names > 1) {
      closeReal(p->real);
      return refuseJournalKind(name, S_IFREG, names);
    }
  }
  if (outFlags != nullptr) {
    *outFlags = openedFlags;
  }
  p->base.pMethods = &codecIoMethods;
  resetCursor(p->reading);
  resetCursor(p->writing);
  if (flags & SQLITE_OPEN_MAIN_DB) {
    p->kind = kMainDatabase;
    p->name = name;
  } else if (journal) {
    p->kind = kMainJournal;
    p->database = database;
  } else {
    p->kind = kOtherFile;
  }
  return SQLITE_OK;
}

/* Ends a journal that may not be removed by emptying it in place.  The
 * library removes a journal it played back before the connection's
 * journal mode is set; in a folder with the sticky bit only the journal's
 * owner may remove it, but any user who may write it may empty it, which
 * leaves nothing hot as surely.  The library holds the exclusive lock on
 * the database then, so no one else uses the journal. */
int emptyJournal(const char* name) {
  const int fd = open(name, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return SQLITE_IOERR_DELETE;
  }
  struct stat journal;
  const bool emptied = fstat(fd, &journal) == 0 && S_ISREG(journal.st_mode) &&
                       ftruncate(fd, 0) == 0 && fsync(fd) == 0;
  close(fd);
  return emptied ? SQLITE_OK : SQLITE_IOERR_DELETE;
}

/* Whether the name is a rollback journal's: only such a name may be
 * asked for its database (the library finds it beside the name). */
bool isJournalName(const char* name) {
  static const char SUFFIX[] = "-journal";
  const size_t length = std::strlen(name);
  return length >= sizeof SUFFIX - 1 &&
         std::strcmp(name + length - (sizeof SUFFIX - 1), SUFFIX) == 0;
}

int codecDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
  const int rc = realVfs(vfs)->xDelete(realVfs(vfs), name, syncDir);
  if (rc == SQLITE_IOERR_DELETE && isJournalName(name) && databaseOfJournal(name) != nullptr) {
    return emptyJournal(name);
  }
  return rc;
}

int codecAccess(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
  return realVfs(vfs)->xAccess(realVfs(vfs), name, flags, result);
}

int codecFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  return realVfs(vfs)->xFullPathname(realVfs(vfs), name, size, out);
}

void* codecDlOpen(sqlite3_vfs* vfs, const char* name) {
  return realVfs(vfs)->xDlOpen(realVfs(vfs), name);
}

void codecDlError(sqlite3_vfs* vfs, int size, char* message) {
  realVfs(vfs)->xDlError(realVfs(vfs), size, message);
}

void (*codecDlSym(sqlite3_vfs* vfs, void* library, const char* symbol))(void) {
  return realVfs(vfs)->xDlSym(realVfs(vfs), library, symbol);
}

void codecDlClose(sqlite3_vfs* vfs, void* library) {
  realVfs(vfs)->xDlClose(realVfs(vfs), library);
}

int codecRandomness(sqlite3_vfs* vfs, int size, char* out) {
  return realVfs(vfs)->xRandomness(realVfs(vfs), size, out);
}

int codecSleep(sqlite3_vfs* vfs, int microseconds) {
  return realVfs(vfs)->xSleep(realVfs(vfs), microseconds);
}

int codecCurrentTime(sqlite3_vfs* vfs, double* now) {
  return realVfs(vfs)->xCurrentTime(realVfs(vfs), now);
}

int codecGetLastError(sqlite3_vfs* vfs, int size, char* message) {
  return realVfs(vfs)->xGetLastError(realVfs(vfs), size, message);
}

int codecCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now) {
  sqlite3_vfs* real = realVfs(vfs);
  if (real->iVersion >= 2 && real->xCurrentTimeInt64 != nullptr) {
    return real->xCurrentTimeInt64(real, now);
  }
  double days = 0;
  int rc = real->xCurrentTime(real, &days);
  *now = static_cast<sqlite3_int64>(days * 86400000.0);
  return rc;
}

sqlite3_vfs* registerCodecVfs() {
  static sqlite3_vfs vfs;
  if (sqlite3_initialize() != SQLITE_OK) {
    return nullptr;
  }
  sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
  if (real == nullptr) {
    return nullptr;
  }
  vfs.iVersion = 2;
  vfs.szOsFile = CODEC_FILE_SIZE + real->szOsFile;
  vfs.mxPathname = real->mxPathname;
  vfs.zName = CODEC_VFS_NAME;
  vfs.pAppData = real;
  vfs.xOpen = codecOpen;
  vfs.xDelete = codecDelete;
  vfs.xAccess = codecAccess;
  vfs.xFullPathname = codecFullPathname;
  vfs.xDlOpen = codecDlOpen;
  vfs.xDlError = codecDlError;
  vfs.xDlSym = codecDlSym;
  vfs.xDlClose = codecDlClose;
  vfs.xRandomness = codecRandomness;
  vfs.xSleep = codecSleep;
  vfs.xCurrentTime = codecCurrentTime;
  vfs.xGetLastError = codecGetLastError;
  vfs.xCurrentTimeInt64 = codecCurrentTimeInt64;
  if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) {
    return nullptr;
  }
  return &vfs;
}

/* Registered at the first open.  A registration that failed (the library
 * found no memory to start) is tried again at the next open, so that one
 * failed allocation does not refuse every file for the process's life. */
sqlite3_vfs* codecVfs() {
  static std::mutex registering;
  static sqlite3_vfs* vfs = nullptr;
  std::lock_guard<std::mutex> lock(registering);
  if (vfs == nullptr) {
    vfs = registerCodecVfs();
  }
  return vfs;
}

/* The codec's file of database `index`, or null when that database has no
 * file of its own (in memory, or not opened yet). */
int findDatabaseFile(sqlite3* db, int index, sqlite3_file** file) {
  *file = nullptr;
  const char* schema = sqlite3_db_name(db, index);
  if (schema == nullptr) {
    return SQLITE_ERROR;
  }
  if (sqlite3_file_control(db, schema, SQLITE_FCNTL_FILE_POINTER, file) != SQLITE_OK ||
      *file == nullptr || (*file)->pMethods == nullptr) {
    *file = nullptr;
  }
  return SQLITE_OK;
}

void installCodec(CodecFile* p, CodecState* state) {
  codecFree(p->codec);
  p->codec = state;
}

/* The forms of a key, as read before any table is derived. */
enum eKeyForm { KEY_UNREADABLE, KEY_TABLE, KEY_RAW };

/* Reads a key in one of its three forms: the table of an 87-character
 * key into `table`, the 7 bytes of the other two into `raw`, deriving
 * nothing.  KEY_UNREADABLE for another length or text that does not yield
 * all its numbers (`table` may then be half written). */
eKeyForm readKey(const void* key, int length, CodecKeyTable& table,
                 uint8_t raw[RAW_KEY_LENGTH]) {
  const char* bytes = static_cast<const char*>(key);
  char text[KEY_TABLE_TEXT_LENGTH + 1];
  if (length == KEY_TABLE_TEXT_LENGTH) {
    std::memcpy(text, bytes, KEY_TABLE_TEXT_LENGTH);
    text[KEY_TABLE_TEXT_LENGTH] = 0;
    return parseTableText(text, table) == 0 ? KEY_TABLE : KEY_UNREADABLE;
  }
  if (length == KEY_PAIR_TEXT_LENGTH) {
    std::memcpy(text, bytes, KEY_PAIR_TEXT_LENGTH);
    text[KEY_PAIR_TEXT_LENGTH] = 0;
    unsigned int low = 0;
    unsigned int high = 0;
    if (std::sscanf(text, "%x %x", &low, &high) != 2) {
      return KEY_UNREADABLE;
    }
    for (int i = 0; i < 4; i++) {
      raw[i] = static_cast<uint8_t>(low >> (8 * i));
    }
    for (int i = 0; i < 3; i++) {
      raw[4 + i] = static_cast<uint8_t>(high >> (8 * i));
    }
    return KEY_RAW;
  }
  if (length == RAW_KEY_LENGTH) {
    std::memcpy(raw, bytes, RAW_KEY_LENGTH);
    return KEY_RAW;
  }
  return KEY_UNREADABLE;
}

}  // namespace

bool codecKeyReadable(const void* key, int length) {
  CodecKeyTable scratch;
  uint8_t raw[RAW_KEY_LENGTH];
  return readKey(key, length, scratch, raw) != KEY_UNREADABLE;
}

int codecParseKey(const void* key, int length, CodecKeyTable& table) {
  CodecKeyTable read;
  uint8_t raw[RAW_KEY_LENGTH];
  const eKeyForm form = readKey(key, length, read, raw);
  if (form == KEY_UNREADABLE) {
    return 1;
  }
  if (form == KEY_RAW) {
    /* The table goes in through its own text, so it is always what that
     * text says. */
    uint32_t derived[KEY_TABLE_WORDS];
    char text[KEY_TABLE_TEXT_LENGTH + 1];
    codecDeriveKeyTable(raw, derived);
    formatTable(derived, text);
    if (parseTableText(text, read) != 0) {
      return 1;
    }
  }
  table = read;
  return 0;
}

int codecAttach(sqlite3* db, int index, const void* key, int length) {
  CodecKeyTable table;
  if (codecParseKey(key, length, table) != 0) {
    return SQLITE_ERROR;
  }
  return codecAttachTable(db, index, table);
}

int codecAttachTable(sqlite3* db, int index, const CodecKeyTable& table) {
  sqlite3_file* file = nullptr;
  int rc = findDatabaseFile(db, index, &file);
  if (rc != SQLITE_OK) {
    return rc;
  }
  if (file == nullptr) {
    return SQLITE_OK; /* in-memory databases are never scrambled */
  }
  if (file->pMethods != &codecIoMethods) {
    return SQLITE_ERROR; /* not opened through codecOpenWithKey */
  }
  CodecFile* p = reinterpret_cast<CodecFile*>(file);

  if (index <= 1) {
    if (table.words[0] == 0) {
      installCodec(p, nullptr);
      return SQLITE_OK;
    }
    sqlite3_int64 size = 0;
    rc = p->real->pMethods->xFileSize(p->real, &size);
    if (rc != SQLITE_OK) {
      return rc;
    }
    if (size != 0) {
      unsigned char head[PLAIN_TEST_SIZE];
      rc = p->real->pMethods->xRead(p->real, head, PLAIN_TEST_SIZE, 0);
      if (rc != SQLITE_OK) {
        return rc;
      }
      if (head[MARKER_OFFSET] != MARKER_SCRAMBLED) {
        installCodec(p, nullptr); /* a plain file stays plain */
        return SQLITE_OK;
      }
    }
  }

  CodecState* state = static_cast<CodecState*>(sqlite3_malloc(sizeof(CodecState)));
  if (state == nullptr) {
    return SQLITE_NOMEM;
  }
  state->key = table;
  state->keyProven = false;
  state->pageBuffer = nullptr;
  state->bufferSize = 0;
  installCodec(p, state);
  return SQLITE_OK;
}

int codecSetKey(sqlite3* db, const void* key, int length) {
  return codecAttach(db, 0, key, length);
}

int codecOpenWithKey(const char* fileName, const void* key, int length, sqlite3** ppDb) {
  *ppDb = nullptr;
  bool keyed = key != nullptr && length != 0;
  CodecKeyTable table;
  if (keyed && codecParseKey(key, length, table) != 0) {
    return SQLITE_ERROR;
  }
  return codecOpenWithTable(fileName, keyed ? &table : nullptr, ppDb);
}

int codecOpenWithTable(const char* fileName, const CodecKeyTable* table, sqlite3** ppDb) {
  *ppDb = nullptr;
  if (codecVfs() == nullptr) {
    return SQLITE_ERROR;
  }
  /* A handle is used by one thread at a time (sqlite3conn.h): no
   * per-call mutex. */
  int rc = sqlite3_open_v2(fileName, ppDb,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           CODEC_VFS_NAME);
  if (rc != SQLITE_OK) {
    return rc;
  }
  return table != nullptr ? codecAttachTable(*ppDb, 0, *table) : SQLITE_OK;
}

void codecGetKey(sqlite3* db, int index, void** key, int* length) {
  const CodecKeyTable* table = &NO_KEY;
  sqlite3_file* file = nullptr;
  if (db != nullptr && findDatabaseFile(db, index, &file) == SQLITE_OK && file != nullptr &&
      file->pMethods == &codecIoMethods) {
    const CodecState* codec = reinterpret_cast<CodecFile*>(file)->codec;
    if (codec != nullptr) {
      table = &codec->key;
    }
  }
  char* text = static_cast<char*>(sqlite3_malloc(KEY_TABLE_TEXT_LENGTH + 1));
  if (text == nullptr) {
    *key = nullptr;
    *length = 0;
    return;
  }
  formatTable(table->words, text);
  *key = text;
  *length = KEY_TABLE_TEXT_LENGTH;
}

bool codecKeyRefused(sqlite3* db) {
  sqlite3_file* file = nullptr;
  return findDatabaseFile(db, 0, &file) == SQLITE_OK && file != nullptr &&
         file->pMethods == &codecIoMethods && reinterpret_cast<CodecFile*>(file)->refused;
}

namespace {

const char* kindName(mode_t kind) {
  switch (kind) {
    case S_IFDIR:
      return "a folder";
    case S_IFIFO:
      return "a fifo";
    case S_IFLNK:
      return "a symbolic link";
    case S_IFSOCK:
      return "a socket";
    default:
      return "a device";
  }
}

}  // namespace

uint64_t codecJournalRefusalCount() { return g_journalRefusals.load(std::memory_order_relaxed); }

std::string codecTakeJournalRefusal(sqlite3* db) {
  sqlite3_file* file = nullptr;
  if (findDatabaseFile(db, 0, &file) != SQLITE_OK || file == nullptr ||
      file->pMethods != &codecIoMethods) {
    return "";
  }
  CodecFile* p = reinterpret_cast<CodecFile*>(file);
  std::string cause;
  if (p->journalKind == S_IFREG) {
    cause =
        "has " + std::to_string(p->journalLinks) + " names, not one of its own (a hard link)";
  } else if (p->journalKind != 0) {
    cause = std::string("is ") + kindName(p->journalKind) + ", not a regular file";
  } else if (p->journalRefused != 0) {
    cause = std::string("cannot be written: ") + std::strerror(p->journalRefused);
  }
  p->journalKind = 0;
  p->journalLinks = 0;
  p->journalRefused = 0;
  return cause;
}
