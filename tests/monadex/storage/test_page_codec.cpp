#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/storage/page_codec.h"
#include "monadex/storage/sqlite3conn.h"
#include "support_temp_folder.h"

namespace {

/* A key table as the 87-character key gives it, and that key. */
struct TableKey {
  uint32_t words[8];

  std::string text() const {
    char buffer[88];
    std::snprintf(buffer, sizeof buffer,
                  "0x%08x 0x%08x 0x%08x 0x%08x 0x%08x 0x%08x 0x%08x 0x%08x", words[0],
                  words[1], words[2], words[3], words[4], words[5], words[6], words[7]);
    return buffer;
  }
};

const TableKey TABLE_KEY = {{0x2545f491, 0x6c8e9cf5, 0x5851f42d, 0x14057b7f, 0x41c64e6d,
                             0x00003039, 0x9e3779b9, 0x7f4a7c15}};
/* Pair 1 multiplies and adds nothing: its pages keep all but word 0. */
const TableKey ZERO_PAIR_KEY = {
    {0x2545f491, 0x6c8e9cf5, 0, 0, 0x41c64e6d, 0x00003039, 0x9e3779b9, 0x7f4a7c15}};

const std::string RAW_KEY("\x91\x05\xf3\x7a\x80\xff\x11", 7);
const std::string RAW_KEY_TEXT = "0x7af30591 0x0011ff80"; /* the same 7 bytes */

const char MARKER[] = "PLAINTEXT-MARKER";

/* The 87-character form of a table whose word 0 is 0: no key. */
const char KEY_TABLE_NO_KEY[] =
    "0x00000000 0x6c8e9cf5 0x5851f42d 0x14057b7f 0x41c64e6d 0x00003039 0x9e3779b9 0x7f4a7c15";

/* Keys under which a file scrambled with RAW_KEY must not be read: another
 * raw key, none at all, and a table that holds no key. */
std::vector<std::string> refusedKeys() {
  std::string other = RAW_KEY;
  other[3] = '\x7b';
  return {other, "", std::string(KEY_TABLE_NO_KEY)};
}

/* A parsed table as its 87-character key. */
std::string tableText(const CodecKeyTable& table) {
  TableKey key;
  std::copy(std::begin(table.words), std::end(table.words), key.words);
  return key.text();
}

uint32_t bigEndian16(const std::string& bytes, size_t at) {
  return (uint32_t(uint8_t(bytes[at])) << 8) | uint8_t(bytes[at + 1]);
}

size_t pageSizeOf(const std::string& file) {
  uint32_t size = bigEndian16(file, 16);
  return size == 1 ? 65536 : size;
}

/* The keystream applied by hand: page n (from 2 on) is XORed word by word
 * with s_0 = seed(n), s_(i+1) = s_i * m + c.  Scrambling and unscrambling
 * are the same. */
std::string scrambleByHand(std::string file, const uint32_t table[8]) {
  const size_t page_size = pageSizeOf(file);
  for (size_t start = page_size; start + page_size <= file.size(); start += page_size) {
    const uint32_t n = static_cast<uint32_t>(start / page_size) + 1;
    uint32_t s = n ^ (0x6b1e07c9u >> (n & 15)) ^ ((n ^ (n << 8)) << 16);
    const uint32_t m = table[2 * (s & 3)];
    const uint32_t c = table[2 * (s & 3) + 1];
    for (size_t at = start; at < start + page_size; at += 4) {
      for (int b = 0; b < 4; b++) {
        file[at + b] = static_cast<char>(uint8_t(file[at + b]) ^ uint8_t(s >> (8 * b)));
      }
      s = s * m + c;
    }
  }
  return file;
}

/* Whether a page from 2 on holds the text. */
bool laterPageHolds(const std::string& file, const std::string& text) {
  size_t at = file.find(text, pageSizeOf(file));
  return at != std::string::npos;
}

/* Opens a file with the stock library (default VFS, no codec) and asks it
 * to check itself; the answer of "PRAGMA integrity_check" and a row count. */
std::string stockCheck(const std::string& path, const std::string& countQuery, int* count) {
  sqlite3* db = nullptr;
  std::string answer = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      answer = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    } else {
      answer = sqlite3_errmsg(db);
    }
    sqlite3_finalize(stmt);
    stmt = nullptr;
    if (count != nullptr &&
        sqlite3_prepare_v2(db, countQuery.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      *count = sqlite3_column_int(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return answer;
}

/* Rows whose text a plain file shows and a scrambled one must not. */
void fillWords(SQLite3OmfConnection& conn, int first, int count) {
  ASSERT_TRUE(conn.beginTransaction());
  for (int i = first; i < first + count; i++) {
    const std::string n = std::to_string(i);
    ASSERT_TRUE(conn.execCommand("INSERT INTO words (n, form) VALUES (" + n + ", '" + MARKER +
                                 "-" + n + "-abcdefghijklmnopqrstuvwxyz')"))
        << conn.getLocalError();
  }
  ASSERT_TRUE(conn.commitTransaction());
}

void createWords(const std::string& path, const std::string& key, int rows) {
  SQLite3OmfConnection conn("omf", "");
  ASSERT_TRUE(conn.useDatabase(path, key, true)) << conn.getLocalError();
  ASSERT_TRUE(
      conn.execCommand("CREATE TABLE words (n INTEGER PRIMARY KEY, form TEXT NOT NULL);"
                       "CREATE INDEX words_form ON words (form);"));
  fillWords(conn, 1, rows);
}

/* -1 when the query fails or yields no number (a file read under the
 * wrong key may even yield NULL). */
int32_t queryNumber(SQLite3OmfConnection& conn, const std::string& query) {
  int32_t value = -1;
  try {
    if (!conn.execSelect(query) || !conn.accessTuple(0, value)) {
      value = -1;
    }
  } catch (const MonadexException&) {
    value = -1;
  }
  conn.finalize();
  return value;
}

int32_t countWords(SQLite3OmfConnection& conn) {
  return queryNumber(conn, "SELECT count(*) FROM words WHERE form LIKE '" +
                               std::string(MARKER) + "-' || n || '-%'");
}

int32_t countWordsIn(const std::string& path, const std::string& key) {
  SQLite3OmfConnection conn(path, key);
  return conn.connectionOk() ? countWords(conn) : -1;
}

off_t fileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

}  // namespace

TEST(PageCodecKeys, ThreeFormsAndRejectedLengths) {
  /* The 87-character form is the table itself. */
  const std::string text = TABLE_KEY.text();
  ASSERT_EQ(text.size(), 87u);
  CodecKeyTable table;
  ASSERT_EQ(codecParseKey(text.data(), 87, table), 0);
  EXPECT_EQ(tableText(table), text);

  /* The 7 bytes and their 21-character text derive the same table. */
  CodecKeyTable from_raw;
  ASSERT_EQ(codecParseKey(RAW_KEY.data(), 7, from_raw), 0);
  ASSERT_EQ(RAW_KEY_TEXT.size(), 21u);
  ASSERT_EQ(codecParseKey(RAW_KEY_TEXT.data(), 21, table), 0);
  EXPECT_EQ(tableText(table), tableText(from_raw));

  /* Every derived multiplier is 1 modulo 4 and every increment odd. */
  for (int pair = 0; pair < 4; pair++) {
    EXPECT_EQ(from_raw.words[2 * pair] % 4, 1u) << pair;
    EXPECT_EQ(from_raw.words[2 * pair + 1] % 2, 1u) << pair;
  }
  const std::string other_raw("\x91\x05\xf3\x7a\x80\xff\x12", 7);
  ASSERT_EQ(codecParseKey(other_raw.data(), 7, table), 0);
  EXPECT_NE(tableText(table), tableText(from_raw));

  /* A key that does not parse leaves the table as it was. */
  const std::string before = tableText(table);
  const std::string long_text(100, '1');
  for (int bad : {0, 6, 8, 20, 22, 86, 88}) {
    EXPECT_EQ(codecParseKey(long_text.data(), bad, table), 1) << bad;
  }
  EXPECT_EQ(codecParseKey("0x12345678 zzzzzzzzzz", 21, table), 1);
  std::string short_table = text;
  short_table.replace(77, 10, "zzzzzzzzzz");
  EXPECT_EQ(codecParseKey(short_table.data(), 87, table), 1);
  EXPECT_EQ(tableText(table), before);
}

/* Whether a key would parse is told without deriving it, for every form
 * and for what is no key. */
TEST(PageCodecKeys, ReadableKeysAreTheOnesThatParse) {
  std::string short_table = TABLE_KEY.text();
  short_table.replace(77, 10, "zzzzzzzzzz");
  const std::string keys[] = {TABLE_KEY.text(),
                              RAW_KEY,
                              RAW_KEY_TEXT,
                              short_table,
                              "0x12345678 zzzzzzzzzz",
                              std::string(20, '1'),
                              std::string(8, '\0'),
                              ""};
  for (const std::string& key : keys) {
    CodecKeyTable table;
    const bool parses = codecParseKey(key.data(), static_cast<int>(key.size()), table) == 0;
    EXPECT_EQ(codecKeyReadable(key.data(), static_cast<int>(key.size())), parses)
        << key.size();
  }
  EXPECT_TRUE(codecKeyReadable(RAW_KEY_TEXT.data(), 21));
  EXPECT_FALSE(codecKeyReadable("0x12345678 zzzzzzzzzz", 21));
}

/* The key of a database is asked of its handle: each handle answers with
 * the table of its own file, a plain database with one that holds no key,
 * as the 87-character text in memory of the library's allocator. */
TEST(PageCodecKeys, EachHandleAnswersWithItsOwnKey) {
  TempFolder folder;
  struct Case {
    std::string file;
    std::string key;
    std::string answer;
  };
  CodecKeyTable from_raw;
  ASSERT_EQ(codecParseKey(RAW_KEY.data(), 7, from_raw), 0);
  const Case cases[] = {{"table.db", TABLE_KEY.text(), TABLE_KEY.text()},
                        {"raw.db", RAW_KEY, tableText(from_raw)},
                        {"plain.db", "", tableText(CodecKeyTable{{0, 0, 0, 0, 0, 0, 0, 0}})}};
  std::vector<sqlite3*> handles;
  for (const Case& c : cases) {
    sqlite3* db = nullptr;
    ASSERT_EQ(codecOpenWithKey(folder.file(c.file).c_str(), c.key.data(),
                               static_cast<int>(c.key.size()), &db),
              SQLITE_OK);
    handles.push_back(db);
  }
  for (size_t i = 0; i < handles.size(); i++) {
    void* key = nullptr;
    int length = 0;
    codecGetKey(handles[i], 0, &key, &length);
    ASSERT_EQ(length, 87);
    EXPECT_EQ(std::string(static_cast<char*>(key), 87), cases[i].answer) << cases[i].file;
    EXPECT_EQ(static_cast<char*>(key)[87], '\0');
    sqlite3_free(key);
  }
  for (sqlite3* db : handles) {
    sqlite3_close(db);
  }
}

TEST(PageCodecOnDisk, FirstPageIsSQLitesOwnAndTheRestDecodesByHand) {
  for (const TableKey& table : {TABLE_KEY, ZERO_PAIR_KEY}) {
    SCOPED_TRACE(table.text());
    TempFolder folder;
    const std::string plain_path = folder.file("plain.db");
    const std::string keyed_path = folder.file("keyed.db");
    createWords(plain_path, "", 600);
    createWords(keyed_path, table.text(), 600);

    const std::string plain = readWholeFile(plain_path);
    const std::string keyed = readWholeFile(keyed_path);
    const size_t page_size = pageSizeOf(plain);
    ASSERT_EQ(keyed.size(), plain.size());
    ASSERT_GE(keyed.size(), 6 * page_size);

    std::string expected_first = plain.substr(0, page_size);
    EXPECT_EQ(expected_first[60], 0);
    expected_first[60] = 1;
    EXPECT_EQ(keyed.substr(0, page_size), expected_first);

    std::string decoded = scrambleByHand(keyed, table.words);
    decoded[60] = 0;
    EXPECT_TRUE(decoded == plain);
    if (&table == &TABLE_KEY) {
      EXPECT_TRUE(laterPageHolds(plain, MARKER));
      EXPECT_FALSE(laterPageHolds(keyed, MARKER));
    }

    const std::string decoded_path = folder.file("decoded.db");
    writeWholeFile(decoded_path, scrambleByHand(keyed, table.words));
    int rows = 0;
    EXPECT_EQ(stockCheck(decoded_path, "SELECT count(*) FROM words", &rows), "ok");
    EXPECT_EQ(rows, 600);
    EXPECT_EQ(countWordsIn(keyed_path, table.text()), 600);
  }
}

TEST(PageCodecOnDisk, NewFileTakesAnyPageSize) {
  for (int page_size : {512, 8192, 65536}) {
    SCOPED_TRACE(page_size);
    TempFolder folder;
    const std::string path = folder.file("keyed.db");
    {
      SQLite3OmfConnection conn("omf", "");
      ASSERT_TRUE(conn.useDatabase(path, TABLE_KEY.text(), true));
      ASSERT_TRUE(
          conn.execCommand("PRAGMA page_size = " + std::to_string(page_size) +
                           "; CREATE TABLE words (n INTEGER PRIMARY KEY, form TEXT);"));
      fillWords(conn, 1, 300);
    }
    const std::string file = readWholeFile(path);
    ASSERT_EQ(pageSizeOf(file), static_cast<size_t>(page_size));
    EXPECT_FALSE(laterPageHolds(file, MARKER));
    const std::string decoded_path = folder.file("decoded.db");
    writeWholeFile(decoded_path, scrambleByHand(file, TABLE_KEY.words));
    int rows = 0;
    EXPECT_EQ(stockCheck(decoded_path, "SELECT count(*) FROM words", &rows), "ok");
    EXPECT_EQ(rows, 300);
  }
}

TEST(PageCodecOnDisk, AllThreeKeyFormsOpenTheSameFile) {
  TempFolder folder;
  const std::string path = folder.file("keyed.db");
  createWords(path, RAW_KEY, 300);

  CodecKeyTable table;
  ASSERT_EQ(codecParseKey(RAW_KEY.data(), 7, table), 0);

  for (const std::string& key : {RAW_KEY, RAW_KEY_TEXT, tableText(table)}) {
    EXPECT_EQ(countWordsIn(path, key), 300) << key.size();
  }
  std::string other = RAW_KEY;
  other[6] = '\x12';
  EXPECT_NE(countWordsIn(path, other), 300);
  EXPECT_NE(countWordsIn(path, ""), 300);
}

TEST(PageCodecOnDisk, PlainFileOpenedWithAKeyStaysPlain) {
  TempFolder folder;
  const std::string path = folder.file("plain.db");
  createWords(path, "", 200);
  {
    SQLite3OmfConnection conn(path, RAW_KEY);
    ASSERT_TRUE(conn.connectionOk()) << conn.getLocalError();
    fillWords(conn, 201, 200);
    EXPECT_EQ(countWords(conn), 400);
  }
  const std::string file = readWholeFile(path);
  EXPECT_EQ(file[60], 0);
  EXPECT_NE(file.find(std::string(MARKER) + "-399-"), std::string::npos);
  int rows = 0;
  EXPECT_EQ(stockCheck(path, "SELECT count(*) FROM words", &rows), "ok");
  EXPECT_EQ(rows, 400);
}

TEST(PageCodecOnDisk, VacuumKeepsTheFileScrambledUnderItsKey) {
  TempFolder folder;
  const std::string path = folder.file("keyed.db");
  const std::string key = TABLE_KEY.text();
  createWords(path, key, 800);
  const off_t before = fileSize(path);
  {
    SQLite3OmfConnection conn(path, key);
    ASSERT_TRUE(conn.execCommand("DELETE FROM words WHERE n % 2 = 0"));
    ASSERT_TRUE(conn.vacuum(true)) << conn.getLocalError();
    EXPECT_EQ(countWords(conn), 400);
  }
  const std::string file = readWholeFile(path);
  EXPECT_LT(static_cast<off_t>(file.size()), before);
  EXPECT_EQ(file[60], 1);
  EXPECT_FALSE(laterPageHolds(file, MARKER));

  const std::string decoded_path = folder.file("decoded.db");
  writeWholeFile(decoded_path, scrambleByHand(file, TABLE_KEY.words));
  int rows = 0;
  EXPECT_EQ(stockCheck(decoded_path, "SELECT count(*) FROM words", &rows), "ok");
  EXPECT_EQ(rows, 400);
  EXPECT_EQ(countWordsIn(path, key), 400);

  /* VACUUM copies a new page size back in pieces of the old one, which
   * the codec would scramble under the wrong numbers: the size stays. */
  SQLite3OmfConnection conn(path, key);
  EXPECT_TRUE(conn.execCommand("PRAGMA page_size = 4096"));
  EXPECT_FALSE(conn.execCommand("PRAGMA page_size = 8192"));
  EXPECT_EQ(conn.getLocalError(), "page_size cannot change for a keyed database");
  EXPECT_TRUE(conn.vacuum(false));
  EXPECT_EQ(pageSizeOf(readWholeFile(path)), 4096u);
  EXPECT_EQ(countWords(conn), 400);
}

TEST(PageCodecOnDisk, TwoFilesWithDifferentKeysSideBySide) {
  TempFolder folder;
  const std::string path_a = folder.file("a.db");
  const std::string path_b = folder.file("b.db");
  createWords(path_a, TABLE_KEY.text(), 10);
  createWords(path_b, ZERO_PAIR_KEY.text(), 10);
  {
    SQLite3OmfConnection a(path_a, TABLE_KEY.text());
    SQLite3OmfConnection b(path_b, ZERO_PAIR_KEY.text());
    for (int round = 0; round < 4; round++) {
      fillWords(a, 11 + 100 * round, 100);
      fillWords(b, 11 + 100 * round, 50);
    }
    EXPECT_EQ(countWords(a), 410);
    EXPECT_EQ(countWords(b), 210);
  }
  EXPECT_EQ(countWordsIn(path_a, TABLE_KEY.text()), 410);
  EXPECT_EQ(countWordsIn(path_b, ZERO_PAIR_KEY.text()), 210);

  const std::string decoded_path = folder.file("decoded.db");
  writeWholeFile(decoded_path, scrambleByHand(readWholeFile(path_a), TABLE_KEY.words));
  EXPECT_EQ(stockCheck(decoded_path, "", nullptr), "ok");
}

/* Each connection keeps the key it was opened with: threads that create
 * keyed files side by side, each under a key of its own, never scramble a
 * page under another thread's key. */
TEST(PageCodecOnDisk, ThreadsCreatingKeyedFilesKeepTheirOwnKeys) {
  TempFolder folder;
  const int threads = 4;
  const int files_per_thread = 150;
  auto key_of = [](int thread) {
    std::string key = RAW_KEY;
    key[0] = static_cast<char>('a' + thread);
    return key;
  };
  auto path_of = [&folder](int thread, int file) {
    return folder.file("t" + std::to_string(thread) + "-" + std::to_string(file) + ".db");
  };

  std::vector<std::thread> creators;
  for (int t = 0; t < threads; t++) {
    creators.emplace_back([&key_of, &path_of, t] {
      for (int f = 0; f < files_per_thread; f++) {
        SQLite3OmfConnection conn("omf", "");
        if (!conn.useDatabase(path_of(t, f), key_of(t), true) ||
            !conn.execCommand("PRAGMA synchronous = OFF;"
                              "CREATE TABLE words (n INTEGER PRIMARY KEY, form TEXT NOT NULL);"
                              "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s "
                              "WHERE i < 20) INSERT INTO words SELECT i, 'PLAINTEXT-MARKER-' "
                              "|| i || '-' FROM s;")) {
          return; /* the count below shows it */
        }
      }
    });
  }
  for (std::thread& creator : creators) {
    creator.join();
  }

  int misread = 0;
  for (int t = 0; t < threads; t++) {
    for (int f = 0; f < files_per_thread; f++) {
      const std::string path = path_of(t, f);
      if (countWordsIn(path, key_of(t)) != 20 ||
          countWordsIn(path, key_of((t + 1) % threads)) != -1) {
        misread++;
        ADD_FAILURE() << path;
      }
    }
  }
  EXPECT_EQ(misread, 0);
}

/* A file's key is proved on a b-tree page that the schema names, before
 * anything else is read.  Whatever shape the schema has, the file's own
 * key passes, and another key, or none, is refused without a byte of the
 * file changing. */
TEST(PageCodecKeyProof, EveryShapeOfSchemaTakesItsOwnKeyOnly) {
  const std::string words = "CREATE TABLE words (n INTEGER PRIMARY KEY, form TEXT NOT NULL);";
  std::string many_tables;
  for (int i = 0; i < 120; i++) {
    many_tables += "CREATE TABLE filler" + std::to_string(i) + " (a INTEGER, b TEXT);";
  }
  std::string wide_table = "CREATE TABLE wide (c0 INTEGER";
  for (int i = 1; i < 150; i++) {
    wide_table += ", column_with_a_long_name_" + std::to_string(i) + " TEXT";
  }
  wide_table += ");";
  struct Shape {
    const char* what;
    int pageSize;
    std::string sql;
  };
  const Shape shapes[] = {
      {"one table", 4096, words},
      {"a view first", 4096, "CREATE VIEW v AS SELECT 1;" + words},
      {"the first table dropped", 4096,
       "CREATE TABLE gone (a); INSERT INTO gone VALUES (1);" + words + "DROP TABLE gone;"},
      {"a schema beyond page 1", 512, many_tables + words},
      {"a first entry that overflows", 512, wide_table + words},
      {"auto-vacuum", 1024, "PRAGMA auto_vacuum = FULL;" + words},
      {"large pages", 65536, words},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    TempFolder folder;
    const std::string path = folder.file("shape.db");
    {
      SQLite3OmfConnection conn("omf", "");
      ASSERT_TRUE(conn.useDatabase(path, RAW_KEY, true));
      ASSERT_TRUE(conn.execCommand("PRAGMA page_size = " + std::to_string(shape.pageSize) +
                                   ";" + shape.sql))
          << conn.getLocalError();
      fillWords(conn, 1, 50);
    }
    const std::string bytes = readWholeFile(path);
    for (const std::string& key : refusedKeys()) {
      EXPECT_EQ(countWordsIn(path, key), -1) << "key of length " << key.size();
    }
    EXPECT_TRUE(readWholeFile(path) == bytes);
    EXPECT_EQ(countWordsIn(path, RAW_KEY), 50);
  }
}

TEST(PageCodecOnDisk, JournalRecordsAreScrambledAndRollBack) {
  TempFolder folder;
  const std::string path = folder.file("keyed.db");
  const std::string key = TABLE_KEY.text();
  createWords(path, key, 600);

  SQLite3OmfConnection conn(path, key);
  ASSERT_TRUE(conn.execCommand("PRAGMA cache_size = 4"));
  ASSERT_TRUE(conn.beginTransaction());
  ASSERT_TRUE(conn.execCommand("UPDATE words SET form = 'changed' || n"));
  const std::string journal = readWholeFile(path + "-journal");
  const std::string file = readWholeFile(path);
  ASSERT_GT(journal.size(), 4 * pageSizeOf(file));
  EXPECT_EQ(journal.find(MARKER), std::string::npos);
  EXPECT_FALSE(laterPageHolds(file, "changed"));

  ASSERT_TRUE(conn.abortTransaction());
  EXPECT_EQ(countWords(conn), 600);
  int32_t changed = -1;
  ASSERT_TRUE(conn.execSelect("SELECT count(*) FROM words WHERE form LIKE 'changed%'"));
  ASSERT_TRUE(conn.accessTuple(0, changed));
  EXPECT_EQ(changed, 0);
}

/* With the journal synced at each cache spill, SQLite starts a new journal
 * header at the next sector boundary.  After 512 records (of a 4096-byte
 * page) that boundary is the byte after a record's checksum, a page-sized
 * write at the offset a page image would take; it must stay plain.  On this
 * table a cache of 146 pages gets there (the test checks that it does). */
TEST(PageCodecOnDisk, JournalHeaderRightAfterARecordStaysPlain) {
  TempFolder folder;
  const std::string path = folder.file("keyed.db");
  const std::string key = TABLE_KEY.text();
  SQLite3OmfConnection conn("omf", "");
  ASSERT_TRUE(conn.useDatabase(path, key, true));
  /* The table is written under SQLite's own default page cache (the
   * connection's is larger), which lays the file out as this test needs. */
  ASSERT_TRUE(conn.execCommand(
      "PRAGMA cache_size = -2000;"
      "CREATE TABLE t (id INTEGER PRIMARY KEY, p TEXT); BEGIN;"
      "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 20000) "
      "INSERT INTO t SELECT i, printf('%0300d', i) FROM s; COMMIT;"
      "PRAGMA synchronous = NORMAL; PRAGMA cache_size = 146;"));
  ASSERT_TRUE(conn.beginTransaction());
  ASSERT_TRUE(conn.execCommand("UPDATE t SET p = printf('%0300d', id + 1)"));

  const std::string journal = readWholeFile(path + "-journal");
  const std::string magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
  const size_t sector = 4096;
  const size_t record = 4096 + 8;
  size_t previous = 0;
  int headers = 0;
  int headers_right_after_a_record = 0;
  for (size_t at = sector; at + sector <= journal.size(); at += sector) {
    if (journal.compare(at, 8, magic) == 0) {
      headers++;
      if ((at - previous - sector) % record == 0) {
        headers_right_after_a_record++;
      }
      previous = at;
    }
  }
  EXPECT_GT(headers, 0);
  EXPECT_GT(headers_right_after_a_record, 0);

  ASSERT_TRUE(conn.abortTransaction());
  int32_t unchanged = -1;
  ASSERT_TRUE(conn.execSelect("SELECT count(*) FROM t WHERE p = printf('%0300d', id)"));
  ASSERT_TRUE(conn.accessTuple(0, unchanged));
  conn.finalize();
  EXPECT_EQ(unchanged, 20000);
  std::string check;
  ASSERT_TRUE(conn.execSelect("PRAGMA integrity_check"));
  ASSERT_TRUE(conn.accessTuple(0, check));
  EXPECT_EQ(check, "ok");
}

TEST(PageCodecOnDisk, KeyedFileRefusesWalAndTemporaryFiles) {
  TempFolder folder;
  const std::string path = folder.file("keyed.db");
  createWords(path, RAW_KEY, 10);
  SQLite3OmfConnection conn(path, RAW_KEY);
  ASSERT_TRUE(conn.execCommand("PRAGMA locking_mode = EXCLUSIVE"));
  EXPECT_FALSE(conn.execCommand("PRAGMA journal_mode = WAL"));
  EXPECT_EQ(conn.getLocalError(), "journal_mode WAL is not available for a keyed database");
  conn.clearLocalError();
  EXPECT_FALSE(conn.execCommand("PRAGMA temp_store = FILE"));
  EXPECT_EQ(conn.getLocalError(), "temp_store must stay MEMORY for a keyed database");
  EXPECT_TRUE(conn.execCommand("PRAGMA journal_mode = TRUNCATE; PRAGMA temp_store = 2"));
  fillWords(conn, 11, 10);
  EXPECT_EQ(countWords(conn), 20);
  EXPECT_EQ(readWholeFile(path)[18], 1); /* still a rollback-journal file */
}

TEST(PageCodecAttach, AttachedDatabaseAndPlainOpenThroughTheLayer) {
  TempFolder folder;
  const std::string main_path = folder.file("main.db");
  const std::string aux_path = folder.file("aux.db");
  const std::string key = TABLE_KEY.text();
  const std::string aux_key = ZERO_PAIR_KEY.text();

  sqlite3* db = nullptr;
  ASSERT_EQ(codecOpenWithKey(main_path.c_str(), key.data(), 87, &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, ("ATTACH '" + aux_path + "' AS aux").c_str(), nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  EXPECT_EQ(codecAttach(db, 2, aux_key.data(), 87), SQLITE_OK);
  EXPECT_EQ(codecAttach(db, 1, key.data(), 87), SQLITE_OK); /* temp is in memory */
  EXPECT_EQ(codecAttach(db, 9, key.data(), 87), SQLITE_ERROR);
  EXPECT_EQ(codecAttach(db, 0, key.data(), 86), SQLITE_ERROR);
  void* answer = nullptr;
  int length = 0;
  codecGetKey(db, 2, &answer, &length);
  EXPECT_EQ(std::string(static_cast<char*>(answer), length), aux_key);
  sqlite3_free(answer);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE aux.t (a TEXT);"
                         "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                         "FROM s WHERE i < 300) "
                         "INSERT INTO aux.t SELECT 'PLAINTEXT-MARKER' || i FROM s;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);

  const std::string aux = readWholeFile(aux_path);
  EXPECT_EQ(aux[60], 1);
  const std::string decoded_path = folder.file("decoded.db");
  writeWholeFile(decoded_path, scrambleByHand(aux, ZERO_PAIR_KEY.words));
  int rows = 0;
  EXPECT_EQ(stockCheck(decoded_path, "SELECT count(*) FROM t", &rows), "ok");
  EXPECT_EQ(rows, 300);

  /* Without a key the layer opens and writes plainly. */
  const std::string plain_path = folder.file("plain.db");
  ASSERT_EQ(codecOpenWithKey(plain_path.c_str(), nullptr, 0, &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (a); INSERT INTO t VALUES ('PLAINTEXT-MARKER');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  EXPECT_TRUE(laterPageHolds(readWholeFile(plain_path), MARKER));

  /* A key that does not parse opens nothing. */
  db = reinterpret_cast<sqlite3*>(&rows);
  EXPECT_EQ(codecOpenWithKey(folder.file("never.db").c_str(), "short", 5, &db), 1);
  EXPECT_EQ(db, nullptr);
  EXPECT_EQ(fileSize(folder.file("never.db")), -1);
}

namespace {

const int CRASH_ROWS = 40;

/* Writes transaction after transaction through the codec and reports each
 * commit on the pipe, until it is killed.  Transaction k inserts its rows
 * as "ins-k-i-..." and rewrites those of k-1 as "upd-k-i-..."; the tiny
 * page cache makes SQLite write pages into the file before the commit, so
 * a kill in the middle leaves work for the hot journal. */
[[noreturn]] void crashChild(const std::string& path, const std::string& key, int report) {
  SQLite3OmfConnection conn(path, key);
  const std::string pad = "substr(hex(zeroblob(120)), 1, 200)";
  int32_t k = 0;
  bool ok = conn.connectionOk() &&
            conn.execCommand("PRAGMA synchronous = OFF; PRAGMA cache_size = 6;") &&
            conn.execSelect("SELECT txn FROM progress") && conn.accessTuple(0, k);
  conn.finalize();
  for (int round = 0; ok && round < 100000; round++) {
    k++;
    const std::string n = std::to_string(k);
    ok = conn.beginTransaction() &&
         conn.execCommand(
             "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " +
             std::to_string(CRASH_ROWS) + ") INSERT INTO t (txn, i, payload) SELECT " + n +
             ", i, printf('ins-%d-%d-', " + n + ", i) || " + pad + " FROM s;") &&
         conn.execCommand("UPDATE t SET payload = printf('upd-%d-%d-', " + n + ", i) || " +
                          pad + " WHERE txn = " + n + " - 1;") &&
         conn.execCommand("UPDATE progress SET txn = " + n) && conn.commitTransaction() &&
         write(report, &k, sizeof k) == sizeof k;
  }
  _exit(ok ? 0 : 3);
}

/* A file and its journal as they lie on the disk ("absent" for a missing
 * journal). */
std::string fileAndJournal(const std::string& path) {
  const std::string journal = path + "-journal";
  return readWholeFile(path) + "\n--journal--\n" +
         (fileSize(journal) < 0 ? "absent" : readWholeFile(journal));
}

/* Opening the file under a key that is not its own and reading from it
 * fails, and leaves the file and its journal (hot or not) byte for byte
 * as they were: the journal is never played back under a wrong key. */
void expectRefusedAndUntouched(const std::string& path) {
  const std::string before = fileAndJournal(path);
  for (const std::string& key : refusedKeys()) {
    SCOPED_TRACE("key of length " + std::to_string(key.size()));
    {
      SQLite3OmfConnection conn(path, key);
      EXPECT_EQ(queryNumber(conn, "SELECT txn FROM progress"), -1);
      EXPECT_FALSE(conn.execCommand("UPDATE progress SET txn = 0"));
    }
    ASSERT_TRUE(fileAndJournal(path) == before) << "the refused open changed the files";
  }
}

/* A crashed writer's file without a kill: a file and its hot journal
 * copied while a transaction that has spilled pages into the file is
 * open. */
void crashedCopy(const std::string& path, const std::string& key, const std::string& copy) {
  SQLite3OmfConnection conn(path, key);
  ASSERT_TRUE(conn.execCommand("PRAGMA cache_size = 4"));
  ASSERT_TRUE(conn.beginTransaction());
  ASSERT_TRUE(conn.execCommand("UPDATE words SET form = 'changed' || n"));
  ASSERT_GT(fileSize(path + "-journal"), 0);
  writeWholeFile(copy, readWholeFile(path));
  writeWholeFile(copy + "-journal", readWholeFile(path + "-journal"));
  ASSERT_TRUE(conn.abortTransaction());
}

}  // namespace

/* A hot journal is played back under the file's own key (in any of its
 * forms), and a plain file's under any key; under a key the file refuses,
 * file and journal stay as they are, and the file's own key recovers the
 * committed rows afterwards. */
TEST(PageCodecCrash, AHotJournalIsPlayedBackOnlyUnderItsFilesKey) {
  struct Case {
    const char* what;
    std::string fileKey;
    std::string openKey;
    bool refused;
  };
  const Case cases[] = {
      {"another key", RAW_KEY, refusedKeys()[0], true},
      {"no key", RAW_KEY, "", true},
      {"a table without a key", RAW_KEY, KEY_TABLE_NO_KEY, true},
      {"the key's text form", RAW_KEY, RAW_KEY_TEXT, false},
      {"a key on a plain file", "", RAW_KEY, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string path = folder.file("words.db");
    const std::string crashed = folder.file("crashed.db");
    createWords(path, c.fileKey, 600);
    crashedCopy(path, c.fileKey, crashed);
    const std::string before = fileAndJournal(crashed);

    EXPECT_EQ(countWordsIn(crashed, c.openKey), c.refused ? -1 : 600);
    if (c.refused) {
      EXPECT_TRUE(fileAndJournal(crashed) == before);
      EXPECT_EQ(countWordsIn(crashed, c.fileKey), 600);
    }
    EXPECT_EQ(fileSize(crashed + "-journal"), -1);
    SQLite3OmfConnection conn(crashed, c.fileKey);
    EXPECT_EQ(queryNumber(conn, "SELECT count(*) FROM words WHERE form LIKE 'changed%'"), 0);
    std::string check;
    ASSERT_TRUE(conn.execSelect("PRAGMA integrity_check"));
    ASSERT_TRUE(conn.accessTuple(0, check));
    EXPECT_EQ(check, "ok");
  }
}

/* After every kill the file is first opened under keys that are not its
 * own, which must change nothing, then recovered under its own key. */
TEST(PageCodecCrash, KilledWritersLeaveExactlyTheCommittedData) {
  TempFolder folder;
  const std::string path = folder.file("crash.db");
  const std::string key = RAW_KEY;
  {
    SQLite3OmfConnection conn("omf", "");
    ASSERT_TRUE(conn.useDatabase(path, key, true));
    ASSERT_TRUE(conn.execCommand(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, txn INTEGER, i INTEGER, payload TEXT);"
        "CREATE INDEX t_txn ON t (txn);"
        "CREATE TABLE progress (txn INTEGER); INSERT INTO progress VALUES (0);"));
  }

  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay(2, 40);
  const int kills = 24;
  int hot_journals = 0;
  int32_t reported = 0;

  for (int kill_ = 0; kill_ < kills; kill_++) {
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(channel[0]);
      crashChild(path, key, channel[1]);
    }
    close(channel[1]);
    /* The kill comes at a random moment after the writer's first commit, so
     * that every writer has work of its own however slowly it starts. */
    int32_t k = 0;
    ASSERT_EQ(read(channel[0], &k, sizeof k), static_cast<ssize_t>(sizeof k));
    reported = k;
    std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;
    while (read(channel[0], &k, sizeof k) == sizeof k) {
      reported = k;
    }
    close(channel[0]);

    if (fileSize(path + "-journal") > 0) {
      hot_journals++;
    }
    expectRefusedAndUntouched(path);
    SQLite3OmfConnection conn(path, key);
    ASSERT_TRUE(conn.connectionOk()) << conn.getLocalError();
    const int32_t committed = queryNumber(conn, "SELECT txn FROM progress");
    /* The last commit may have landed without being reported. */
    ASSERT_TRUE(committed == reported || committed == reported + 1)
        << committed << " after " << reported << " reported";
    reported = committed;
    const std::string n = std::to_string(committed);
    EXPECT_EQ(queryNumber(conn, "SELECT count(*) FROM t"), CRASH_ROWS * committed);
    EXPECT_EQ(
        queryNumber(conn, "SELECT count(*) FROM (SELECT txn FROM t GROUP BY txn "
                          "HAVING count(*) = " +
                              std::to_string(CRASH_ROWS) + " AND min(i) = 1 AND max(i) = " +
                              std::to_string(CRASH_ROWS) + ")"),
        committed);
    EXPECT_EQ(queryNumber(conn, "SELECT count(*) FROM t WHERE payload NOT LIKE CASE "
                                "WHEN txn = " +
                                    n +
                                    " THEN printf('ins-%d-%d-%%', txn, i) "
                                    "ELSE printf('upd-%d-%d-%%', txn + 1, i) END"),
              0);
    std::string check;
    ASSERT_TRUE(conn.execSelect("PRAGMA integrity_check"));
    ASSERT_TRUE(conn.accessTuple(0, check));
    conn.finalize();
    ASSERT_EQ(check, "ok");
  }
  EXPECT_GT(reported, 0);
  EXPECT_GT(hot_journals, 0);
  RecordProperty("hot_journals", hot_journals);
  RecordProperty("commits", reported);
}
