/*
 * Tests StringSetCache, which keys one StringSetCacheEntry by object type id and feature column,
 * and each entry, which maps id_d to string and back. Lookups through the cache never create an
 * entry, while getEntry creates an unloaded one on first use and returns the same pointer
 * afterwards. The reverse map is built on the first findID_D and then kept up to date by every
 * addString. Any addition clears the entry's loaded flag. id_ds and strings come out in id_d
 * order, whatever order they were added in.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monadex/foundation/monads.h"
#include "monadex/foundation/table.h"
#include "monadex/omfdb/string_set_cache.h"

namespace {

// Two distinct object type ids; the tests need only that they differ.
const int32_t kWord = 65536;
const int32_t kPhrase = 131072;

TEST(StringSetCache, LookupsWithoutAnEntryCreateNone) {
  StringSetCache cache;
  std::string text = "unchanged";
  id_d_t id_d = 99;
  // A failed lookup leaves its output argument untouched and adds no entry, as the checks below
  // show.
  EXPECT_FALSE(cache.findString(kWord, "ftr_surface", 1, text));
  EXPECT_FALSE(cache.findID_D(kWord, "ftr_surface", "walk", id_d));
  EXPECT_EQ(text, "unchanged");
  EXPECT_EQ(id_d, 99);
  EXPECT_EQ(cache.entryCount(), 0u);

  // getEntry is the call that creates an entry, and it starts unloaded.
  StringSetCacheEntry* entry = cache.getEntry(kWord, "ftr_surface");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->getObjectTypeId(), kWord);
  EXPECT_EQ(entry->getFeatureColumn(), "ftr_surface");
  EXPECT_FALSE(entry->getIsLoaded());
  EXPECT_EQ(cache.getEntry(kWord, "ftr_surface"), entry);
  EXPECT_EQ(cache.entryCount(), 1u);
}

TEST(StringSetCache, StringsAreFoundBothWaysUnderTheirKeyOnly) {
  StringSetCache cache;
  // The first two additions share one key, so these four calls make three entries, as checked
  // below.
  cache.addString(kWord, "ftr_surface", 1, "walk");
  cache.addString(kWord, "ftr_surface", 2, "talk");
  cache.addString(kWord, "ftr_lemma", 1, "lemma");
  cache.addString(kPhrase, "ftr_surface", 1, "phrase");

  struct Case {
    int32_t objectTypeId;
    std::string column;
    id_d_t id_d;
    std::string text;
  };
  const Case cases[] = {
      {kWord, "ftr_surface", 1, "walk"},
      {kWord, "ftr_surface", 2, "talk"},
      {kWord, "ftr_lemma", 1, "lemma"},
      {kPhrase, "ftr_surface", 1, "phrase"},
  };
  for (const Case& c : cases) {
    std::string text;
    id_d_t id_d = 0;
    EXPECT_TRUE(cache.findString(c.objectTypeId, c.column, c.id_d, text));
    EXPECT_EQ(text, c.text);
    EXPECT_TRUE(cache.findID_D(c.objectTypeId, c.column, c.text, id_d));
    EXPECT_EQ(id_d, c.id_d);
  }
  std::string text;
  id_d_t id_d = 0;
  EXPECT_FALSE(cache.findString(kWord, "ftr_surface", 3, text));
  // "lemma" exists only under ftr_lemma, and the next line shows that the column must match
  // exactly, so each key is separate.
  EXPECT_FALSE(cache.findID_D(kWord, "ftr_surface", "lemma", id_d));
  EXPECT_FALSE(cache.findID_D(kWord, "ftr_surfac", "walk", id_d));
  EXPECT_EQ(cache.entryCount(), 3u);

  cache.clear();
  EXPECT_EQ(cache.entryCount(), 0u);
  EXPECT_FALSE(cache.findString(kWord, "ftr_surface", 1, text));
}

TEST(StringSetCacheEntry, ReverseMapFavoursTheHighestThenTheLatestId_D) {
  StringSetCache cache;
  StringSetCacheEntry* entry = cache.getEntry(kWord, "ftr_surface");
  // Two id_ds share "go". The first findID_D builds the reverse map and picks 8, the higher one,
  // whatever the order of addition.
  entry->addString(8, "go");
  entry->addString(3, "go");
  id_d_t id_d = 0;
  EXPECT_TRUE(entry->findID_D("go", id_d));
  EXPECT_EQ(id_d, 8);

  /* Once built, the reverse map follows every addition. */
  entry->addString(5, "walk");
  EXPECT_TRUE(entry->findID_D("walk", id_d));
  EXPECT_EQ(id_d, 5);
  // Once the map is built, the latest addition wins even though 2 is lower than 8.
  entry->addString(2, "go");
  EXPECT_TRUE(entry->findID_D("go", id_d));
  EXPECT_EQ(id_d, 2);

  /* A new string under a known id_d replaces the old one by id_d. */
  entry->addString(5, "stroll");
  std::string text;
  EXPECT_TRUE(entry->findString(5, text));
  EXPECT_EQ(text, "stroll");
}

TEST(StringSetCacheEntry, AnyAdditionClearsTheLoadedFlag) {
  StringSetCache cache;
  StringSetCacheEntry* entry = cache.getEntry(kWord, "ftr_surface");
  // The loaded flag is cleared whether the string comes through the cache or straight into the
  // entry.
  entry->setIsLoaded(true);
  cache.addString(kWord, "ftr_surface", 1, "walk");
  EXPECT_FALSE(entry->getIsLoaded());
  entry->setIsLoaded(true);
  entry->addString(2, "talk");
  EXPECT_FALSE(entry->getIsLoaded());
}

TEST(StringSetCacheEntry, IdDsAndStringsComeInIdDOrder) {
  StringSetCache cache;
  StringSetCacheEntry* entry = cache.getEntry(kWord, "ftr_surface");
  for (id_d_t id_d : {7, 2, 1, 3}) entry->addString(id_d, "s" + std::to_string(id_d));
  // The set starts holding 10. addID_Ds merges into it, so 1, 2, 3 and 7 join 10 rather than
  // replacing it.
  SetOfMonads ids(10, 10);
  entry->addID_Ds(ids);
  EXPECT_EQ(ids.toString(), " { 1-3, 7, 10 } ");

  StringSetCacheEntry* letters = cache.getEntry(kWord, "ftr_letter");
  letters->addString(2, "a");
  letters->addString(1, "b");
  Table table;
  // The table already holds a row, and appendStrings adds after it in id_d order: id 1 is "b" and
  // id 2 is "a", although they were added the other way round.
  table.appendHeader("string", kTCString, "");
  table.append("first");
  letters->appendStrings(table);
  std::vector<std::string> rows;
  for (TableIterator it = table.iterator(); it.hasNext();)
    rows.push_back(it.next().getColumn(1));
  EXPECT_EQ(rows, (std::vector<std::string>{"first", "b", "a"}));
}

}  // namespace
