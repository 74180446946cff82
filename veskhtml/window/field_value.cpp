// A text field's value under the user's edits (field_value.h).
#include "veskhtml/window/field_value.h"

#include <algorithm>

#include "veskhtml/reader/utf8.h"

namespace {

// The bytes of each character the decoder makes of the first `count` of
// `bytes`, appended to `lengths`.
void AppendLengths(const char* bytes, size_t size, size_t count,
                   std::vector<uint8_t>& lengths) {
  // Decoding stops after `count` characters or at the end of the bytes, whichever comes first. For
  // "aé" with count 5, the lengths appended are 1 and 2.
  size_t at = 0;
  for (size_t k = 0; k < count && at < size; ++k) {
    const size_t length = VeskUTF8CharacterLength(bytes + at, size - at);
    lengths.push_back(uint8_t(length));
    at += length;
  }
}

}  // namespace

// m_lengths holds one byte length per character of the first `shown` characters.
VeskFieldValue::VeskFieldValue(const std::string& value, size_t shown) : m_value(value) {
  AppendLengths(m_value.data(), m_value.size(), shown, m_lengths);
}

// With lengths {1, 2, 1}, at = 2 gives byte 3; any at past the end gives the byte total.
size_t VeskFieldValue::ByteOf(size_t at) const {
  size_t byte = 0;
  for (size_t k = 0; k < at && k < m_lengths.size(); ++k) byte += m_lengths[k];
  return byte;
}

void VeskFieldValue::Insert(size_t at, const char* text, size_t bytes) {
  // A position past the end is clamped, so the text is appended. The inserted text's lengths are
  // decoded from all of its bytes.
  at = std::min(at, m_lengths.size());
  m_value.insert(ByteOf(at), text, bytes);
  std::vector<uint8_t> added;
  AppendLengths(text, bytes, bytes, added);
  m_lengths.insert(m_lengths.begin() + std::ptrdiff_t(at), added.begin(), added.end());
}

// count is clamped to the characters after at, and the bytes and their lengths are erased together
// so they stay in step.
void VeskFieldValue::Delete(size_t at, size_t count) {
  at = std::min(at, m_lengths.size());
  count = std::min(count, m_lengths.size() - at);
  const size_t from = ByteOf(at);
  m_value.erase(from, ByteOf(at + count) - from);
  m_lengths.erase(m_lengths.begin() + std::ptrdiff_t(at),
                  m_lengths.begin() + std::ptrdiff_t(at + count));
}
