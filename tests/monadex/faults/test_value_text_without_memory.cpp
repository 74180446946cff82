/*
 * A value the library cannot turn into text for want of memory.
 *
 * A text stored in UTF-16 is read as UTF-8: the library makes the UTF-8
 * form in memory of its own, and with that allocation failing it hands
 * back no text at all.  The read must fail as out of memory; taken as an
 * empty text it would answer a wrong value as if it were stored.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <new>
#include <string>

#include "fault_injection.h"
#include "monadex/storage/sqlite3conn.h"
#include "support_temp_folder.h"

namespace {

/* Longer than the library's small blocks kept per connection, so that
 * its UTF-8 form is allocated from the heap. */
std::string longText() {
  std::string text;
  for (int i = 0; text.size() < 5000; ++i) {
    text += "word" + std::to_string(i) + " ";
  }
  return text;
}

/* A file in UTF-16 with one row holding text. */
void makeUtf16File(const std::string& path, const std::string& text) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string sql = "PRAGMA encoding = 'UTF-16le'; CREATE TABLE t(x); "
                          "INSERT INTO t VALUES('" +
                          text + "');";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST(ValueTextWithoutMemory, FailsTheReadAsOutOfMemory) {
  ASSERT_TRUE(faultInjectionReady());
  TempFolder folder;
  const std::string path = folder.file("utf16.db");
  const std::string text = longText();
  makeUtf16File(path, text);

  SQLite3OmfConnection connection(path, "");
  ASSERT_TRUE(connection.connectionOk());
  ASSERT_TRUE(connection.execSelect("SELECT x FROM t"));
  ASSERT_TRUE(connection.hasMoreTuples());

  std::string value = "unread";
  armFault(kFaultLibraryAllocation, 1);
  EXPECT_THROW(connection.accessTuple(0, value), std::bad_alloc);
  EXPECT_TRUE(disarmFault()) << "the text was made without an allocation of the library's";
  EXPECT_EQ(value, "unread");

  /* With memory again the row reads whole (read anew: the library let
   * the value go with its failed translation). */
  connection.finalize();
  ASSERT_TRUE(connection.execSelect("SELECT x FROM t"));
  ASSERT_TRUE(connection.hasMoreTuples());
  EXPECT_TRUE(connection.accessTuple(0, value));
  EXPECT_EQ(value, text);
  connection.finalize();
}

}  // namespace
