/*
 * Hashing of names, and the engine's string hash table.
 *
 * MonadexStringHashTable maps texts to integers in a fixed number of
 * buckets chosen at construction; the feature table of an object type
 * (FeatureEnv) keeps its name-to-index map in one.  Keys are copied and
 * compared byte for byte with their lengths, so keys that differ only after
 * a zero byte are different keys.
 */
#ifndef OMF_HASH_H
#define OMF_HASH_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/*
 * The bucket of a key among tableSize buckets (djb2 with XOR).  Every byte
 * counts as a signed 8-bit value, so bytes 0x80 to 0xFF mix in as -128 to -1;
 * tables built with this function depend on exactly these buckets.
 */
uint32_t hashString(const std::string& key, uint32_t tableSize);

class MonadexStringHashTable {
public:
  /* A table of bucket_count buckets; with none it has no bucket array,
   * and entering or looking up raises. */
  explicit MonadexStringHashTable(uint32_t bucket_count);
  MonadexStringHashTable(const MonadexStringHashTable&) = delete;
  MonadexStringHashTable& operator=(const MonadexStringHashTable&) = delete;
  ~MonadexStringHashTable();

  /* Enters key with value; a key that is there already keeps its value
   * and the answer is false. */
  bool addEntry(const std::string& key, int32_t value);
  /* The value of key, when the table has it. */
  bool findEntry(const std::string& key, int32_t& value) const;
  /* Deletes every entry; the buckets stay. */
  void clear();

  uint32_t getEntryCount() const { return m_entryCount; }

private:
  struct Entry {
    std::string key;
    int32_t value;
    std::unique_ptr<Entry> next;
  };

  void checkTable() const;

  uint32_t m_bucketCount;
  uint32_t m_entryCount;
  std::vector<std::unique_ptr<Entry>> m_table;
};

#endif
