/*
 * The tree of a parsed JSON text.
 */
#include "monadex/foundation/json.h"

#include <algorithm>

// Holds one parsed JSON value as a tagged union, where m_kind says which member of m_value is
// live. The string, list and object constructors take ownership of the heap object by releasing
// the unique_ptr, and the destructor deletes only the member its kind owns. Each getter checks the
// kind first and answers a neutral value on a mismatch: false, 0, an empty string, an empty list,
// no keys or nullptr.
JSONValue::JSONValue() : m_kind(kJSONNull) { m_value.integer = 0; }

JSONValue::JSONValue(bool boolean) : m_kind(kJSONBoolean) { m_value.boolean = boolean; }

JSONValue::JSONValue(int64_t integer) : m_kind(kJSONInteger) { m_value.integer = integer; }

JSONValue::JSONValue(std::unique_ptr<std::string> text) : m_kind(kJSONString) {
  m_value.text = text.release();
}

JSONValue::JSONValue(std::unique_ptr<JSONValueList> elements) : m_kind(kJSONList) {
  // The list is kept in the reverse of the order it was handed over in.
  std::reverse(elements->begin(), elements->end());
  m_value.list = elements.release();
}

JSONValue::JSONValue(std::unique_ptr<JSONObjectMap> members) : m_kind(kJSONObject) {
  m_value.object = members.release();
}

/* Nesting is bounded by the parser's stack, so the recursion is shallow. */
JSONValue::~JSONValue() {
  switch (m_kind) {
    case kJSONString:
      delete m_value.text;
      break;
    case kJSONList:
      delete m_value.list;
      break;
    case kJSONObject:
      delete m_value.object;
      break;
    default:
      break;
  }
}

bool JSONValue::getBoolean() const { return m_kind == kJSONBoolean && m_value.boolean; }

int64_t JSONValue::getInteger() const { return m_kind == kJSONInteger ? m_value.integer : 0; }

std::string JSONValue::getString() const {
  return m_kind == kJSONString ? *m_value.text : std::string();
}

const JSONValueList& JSONValue::getList() const {
  // A static empty list gives non-lists a reference that stays valid after the call.
  static const JSONValueList emptyList;
  return m_kind == kJSONList ? *m_value.list : emptyList;
}

std::vector<std::string> JSONValue::getObjectKeys() const {
  std::vector<std::string> keys;
  if (m_kind == kJSONObject) {
    keys.reserve(m_value.object->size());
    for (const auto& member : *m_value.object) {
      keys.push_back(member.first);
    }
  }
  return keys;
}

const JSONValue* JSONValue::getObjectValue(const std::string& key) const {
  if (m_kind != kJSONObject) {
    return nullptr;
  }
  auto found = m_value.object->find(key);
  // An absent key answers nullptr, and the value found stays owned by the map.
  return found == m_value.object->end() ? nullptr : found->second.get();
}

bool JSONValue::hasObjectKey(const std::string& key) const {
  return m_kind == kJSONObject && m_value.object->count(key) != 0;
}
