/*
 * Hashing of names, and the string hash table.
 */
#include "monadex/foundation/omf_hash.h"

#include <utility>

#include "monadex/foundation/monadex_exception.h"

static const char SOURCE[] = "omf_hash";

// Starts at 5381, then for each byte multiplies by 33 and XORs the byte in. The byte is
// sign-extended first, so bytes 0x80-0xFF are XORed in with all high bits set. For "a": 5381*33 =
// 177573, XOR 97 gives 177604, and the remainder by tableSize picks the bucket. tableSize must not
// be 0.
uint32_t hashString(const std::string& key, uint32_t tableSize) {
  /* Unsigned arithmetic: the sum is meant to wrap around. */
  uint32_t h = 5381;
  for (char c : key) {
    int32_t byte = static_cast<int8_t>(static_cast<uint8_t>(c));
    h = (h * 33) ^ static_cast<uint32_t>(byte);
  }
  return h % tableSize;
}

MonadexStringHashTable::MonadexStringHashTable(uint32_t bucket_count)
    : m_bucketCount(bucket_count), m_entryCount(0), m_table(bucket_count) {}

MonadexStringHashTable::~MonadexStringHashTable() { clear(); }

// Guards the modulo in hashString. A table built with zero buckets has an empty m_table, so every
// lookup and insertion throws here instead of dividing by zero.
void MonadexStringHashTable::checkTable() const {
  if (m_table.empty()) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "MonadexStringHashTable::addEntry(): m_table is 0.");
  }
}

bool MonadexStringHashTable::addEntry(const std::string& key, int32_t value) {
  int32_t existing = 0;
  // A duplicate key is refused with false, and the table is left unchanged.
  if (findEntry(key, existing)) {
    return false;
  }
  std::unique_ptr<Entry>& bucket = m_table[hashString(key, m_bucketCount)];
  // The new entry takes the old chain as its next, so it becomes the head of the bucket. The count
  // rises only here.
  bucket.reset(new Entry{key, value, std::move(bucket)});
  ++m_entryCount;
  return true;
}

bool MonadexStringHashTable::findEntry(const std::string& key, int32_t& value) const {
  checkTable();
  for (const Entry* entry = m_table[hashString(key, m_bucketCount)].get(); entry;
       entry = entry->next.get()) {
    if (entry->key == key) {
      value = entry->value;
      return true;
    }
  }
  return false;
}

/* Bucket by bucket, entry by entry: a long bucket must not recurse. */
void MonadexStringHashTable::clear() {
  for (std::unique_ptr<Entry>& bucket : m_table) {
    std::unique_ptr<Entry> entry = std::move(bucket);
    while (entry) {
      // Each assignment destroys the previous node only after its next has been moved out, so no
      // destructor chain forms.
      entry = std::move(entry->next);
    }
  }
  m_entryCount = 0;
}
