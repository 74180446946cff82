// A cache kept within a bound of bytes in all, evicting the entry used
// least recently.
//
// What a page makes once and may need again (a label's size, a long
// word's text layout) is kept by a text key of any length.  A page decides
// how many such keys there are and how long each is, so the cache counts
// every byte it holds on the heap for an entry: the key's bytes, the bytes
// the caller says its value holds, and kEntryBytes of bookkeeping (the
// entry itself, the index's node, and what the allocator adds to each
// block).  Put evicts the entries used least recently until the new one
// fits; an entry that alone would pass the bound is not kept, and its key
// is not even copied.  The index is a tree, not a hash table, so that
// nothing it holds (a hash table's bucket array) outlives the entries it
// was sized for; a lookup compares the key with as many keys as the tree
// is deep, so its time grows with the key's length times the logarithm of
// the entries kept, which the bound holds.
//
// Values may be move-only (a std::unique_ptr to a layout): Put moves the
// value in only when it keeps it, and leaves it with the caller otherwise.
// A pointer that Get or Put returns stays valid until the next Put, Erase,
// Trim or Clear.  Not thread-safe: one window's cells use it from the thread
// that draws them.
#ifndef VESKHTML_BOUNDED_CACHE_H
#define VESKHTML_BOUNDED_CACHE_H

#include <cstddef>
#include <iterator>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

template <typename Value>
class VeskBoundedCache {
  struct Entry {
    std::string key;
    Value value;
    size_t bytes;  // the key's, the value's and the bookkeeping
  };
  using Order = std::list<Entry>;  // most recently used first
  // The views are of the keys the entries hold.
  using Index = std::map<std::string_view, typename Order::iterator>;

public:
  // The bytes an entry costs beyond its key and what its value holds: the
  // list node (the entry and two links), the index's node (its colour,
  // three links, the key's view and the list position), and for each of
  // the three blocks (list node, index node, the key's text) the
  // allocator's header and rounding up to 16 bytes, plus the key's
  // terminating zero.
  static constexpr size_t kEntryBytes =
      (sizeof(Entry) + 2 * sizeof(void*)) +
      (4 * sizeof(void*) + sizeof(std::string_view) + sizeof(typename Order::iterator)) +
      3 * (8 + 15) + 1;

  explicit VeskBoundedCache(size_t max_bytes) : m_maxBytes(max_bytes), m_bytes(0) {}
  VeskBoundedCache(const VeskBoundedCache&) = delete;
  VeskBoundedCache& operator=(const VeskBoundedCache&) = delete;

  // The value kept under `key`, now the most recently used; null when none.
  Value* Get(std::string_view key) {
    const auto found = m_index.find(key);
    if (found == m_index.end()) return nullptr;
    m_order.splice(m_order.begin(), m_order, found->second);
    return &found->second->value;
  }

  // Keeps `value` under `key` in place of any value kept there, its value
  // holding `value_bytes` on the heap beyond the value object itself.
  // Returns the kept value, or null when the entry alone would pass the
  // bound: then `value` is left as it was and nothing is kept under `key`.
  template <typename V>
  Value* Put(std::string_view key, V&& value, size_t value_bytes) {
    Erase(key);
    const size_t bytes = Cost(key.size(), value_bytes);
    if (bytes > m_maxBytes || bytes == kTooLarge) return nullptr;
    while (m_maxBytes - m_bytes < bytes) EraseAt(std::prev(m_order.end()));
    m_order.push_front(Entry{std::string(key), std::forward<V>(value), bytes});
    try {
      m_index.emplace(m_order.front().key, m_order.begin());
    } catch (...) {
      m_order.pop_front();
      throw;
    }
    m_bytes += bytes;
    return &m_order.front().value;
  }

  // Whether a value was kept under `key`; it is not any more.
  bool Erase(std::string_view key) {
    const auto found = m_index.find(key);
    if (found == m_index.end()) return false;
    EraseAt(found->second);
    return true;
  }

  // Erases the entries used least recently among those that `spare` (asked
  // of each value) does not keep, until those left hold at most
  // `max_bytes` in all: a second bound, within the first, for the entries
  // the caller does not need now.
  template <typename Spare>
  void Trim(size_t max_bytes, Spare spare) {
    size_t others = BytesNotSpared(spare);
    for (auto at = m_order.end(); others > max_bytes && at != m_order.begin();) {
      --at;
      if (spare(at->value)) continue;
      others -= at->bytes;
      at = EraseAt(at);
    }
  }

  // The bytes of the entries that `spare` does not keep.
  template <typename Spare>
  size_t BytesNotSpared(Spare spare) const {
    size_t bytes = 0;
    for (const Entry& entry : m_order)
      if (!spare(entry.value)) bytes += entry.bytes;
    return bytes;
  }

  void Clear() {
    m_index.clear();
    m_order.clear();
    m_bytes = 0;
  }

  size_t Count() const { return m_order.size(); }
  size_t Bytes() const { return m_bytes; }
  size_t MaxBytes() const { return m_maxBytes; }

private:
  // What an entry of a key of `key_bytes` and a value holding
  // `value_bytes` costs; kTooLarge, never kept, when the sum does not fit.
  static constexpr size_t kTooLarge = size_t(-1);
  static size_t Cost(size_t key_bytes, size_t value_bytes) {
    if (key_bytes >= kTooLarge - kEntryBytes) return kTooLarge;
    const size_t fixed = kEntryBytes + key_bytes;
    return value_bytes >= kTooLarge - fixed ? kTooLarge : fixed + value_bytes;
  }

  // Answers the entry after the one erased.
  typename Order::iterator EraseAt(typename Order::iterator at) {
    m_index.erase(std::string_view(at->key));
    m_bytes -= at->bytes;
    return m_order.erase(at);
  }

  Order m_order;
  Index m_index;
  size_t m_maxBytes;
  size_t m_bytes;
};

#endif
