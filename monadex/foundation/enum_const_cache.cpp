/*
 * The enumeration-constant cache.
 *
 * Every record is owned by its enumeration's by-value map and shared with
 * the by-name map, so a record is deleted exactly once: when its by-value
 * entry goes.
 */
#include "monadex/foundation/enum_const_cache.h"

#include <utility>

#include "monadex/foundation/monadex_exception.h"

namespace {

/* The inconsistency texts carry the line numbers under which they have
 * always been reported, so they stay the same whatever this file's layout
 * is. */
const int32_t kLineNameThere = 126;
const int32_t kLineDropNoEnum = 344;
const int32_t kLineDropNoValue = 355;
const int32_t kLineUpdateNoEnum = 401;
const int32_t kLineUpdateNoValue = 412;

[[noreturn]] void throwAtLine(int32_t line, const char* message) {
  throw MonadexException(
      monadexExceptionText("MonadexException", "enum_const_cache", line, message));
}

}  // namespace

bool EnumConstCache::addEnumConst(int32_t enumId, const std::string& enumName,
                                  const EnumConstInfo& info) {
  addEnum(enumId, enumName);

  auto copy = std::make_unique<EnumConstInfo>(info);
  EnumConstInfo* record = copy.get();
  if (!m_byValue[enumId].try_emplace(info.getValue(), std::move(copy)).second) {
    return false;
  }
  if (!m_byName[enumId].emplace(info.getName(), record).second) {
    throwAtLine(kLineNameThere, "It was there.");
  }
  return true;
}

/* The first name given for an id is kept; a name already registered for
 * another id keeps that id. */
void EnumConstCache::addEnum(int32_t enumId, const std::string& enumName) {
  if (!m_enumNames.emplace(enumId, enumName).second) return;
  m_enumIds.emplace(enumName, enumId);
  m_byValue.try_emplace(enumId);
  m_byName.try_emplace(enumId);
}

void EnumConstCache::dropEnumConst(int32_t enumId, const std::string& name) {
  auto names = m_byName.find(enumId);
  if (names == m_byName.end()) return;
  auto entry = names->second.find(name);
  if (entry == names->second.end()) return;

  const int32_t value = entry->second->getValue();
  names->second.erase(entry);

  auto values = m_byValue.find(enumId);
  if (values == m_byValue.end()) throwAtLine(kLineDropNoEnum, "Enum wasn't there.");
  if (values->second.erase(value) == 0) {
    throwAtLine(kLineDropNoValue, "It wasn't there");
  }
}

void EnumConstCache::dropEnum(int32_t enumId) {
  auto names = m_enumNames.find(enumId);
  if (names == m_enumNames.end()) return;

  /* The name may be registered for an enumeration that came first; that
   * one keeps its entry. */
  auto ids = m_enumIds.find(names->second);
  if (ids != m_enumIds.end() && ids->second == enumId) m_enumIds.erase(ids);
  m_enumNames.erase(names);

  m_byName.erase(enumId);
  m_byValue.erase(enumId);
}

void EnumConstCache::clear() {
  m_byName.clear();
  m_byValue.clear();
  m_enumNames.clear();
  m_enumIds.clear();
}

const EnumConstInfo* EnumConstCache::findByValue(int32_t enumId, int32_t value) const {
  auto values = m_byValue.find(enumId);
  if (values == m_byValue.end()) return nullptr;
  auto entry = values->second.find(value);
  return entry == values->second.end() ? nullptr : entry->second.get();
}

const EnumConstInfo* EnumConstCache::findByName(int32_t enumId,
                                                const std::string& name) const {
  auto names = m_byName.find(enumId);
  if (names == m_byName.end()) return nullptr;
  auto entry = names->second.find(name);
  return entry == names->second.end() ? nullptr : entry->second;
}

const EnumConstInfo* EnumConstCache::findByEnumNameAndValue(const std::string& enumName,
                                                            int32_t value) const {
  auto ids = m_enumIds.find(enumName);
  if (ids == m_enumIds.end()) return nullptr;
  return findByValue(ids->second, value);
}

const EnumConstInfo* EnumConstCache::getDefault(int32_t enumId) const {
  auto values = m_byValue.find(enumId);
  if (values == m_byValue.end()) return nullptr;
  for (const auto& entry : values->second) {
    if (entry.second->getIsDefault()) return entry.second.get();
  }
  return nullptr;
}

void EnumConstCache::setDefault(int32_t enumId, const std::string& name) {
  auto names = m_byName.find(enumId);
  if (names == m_byName.end()) return;
  for (auto& entry : names->second) {
    entry.second->setIsDefault(entry.first == name);
  }
}

void EnumConstCache::updateValue(int32_t enumId, const std::string& name, int32_t newValue) {
  auto names = m_byName.find(enumId);
  if (names == m_byName.end()) return;
  auto entry = names->second.find(name);
  if (entry == names->second.end()) return;

  EnumConstInfo* record = entry->second;
  const int32_t old_value = record->getValue();
  auto values = m_byValue.find(enumId);

  /* Values are unique within an enumeration.  Moving a record onto the
   * value of another would leave one of the two outside the by-value map
   * (lost, or deleted while its name still points at it). */
  if (values != m_byValue.end() && newValue != old_value &&
      values->second.count(newValue) != 0) {
    return;
  }

  record->setValue(newValue);
  if (values == m_byValue.end()) throwAtLine(kLineUpdateNoEnum, "Enum wasn't there");

  /* Re-keying the node keeps the record where it is, so the pointers
   * handed out stay valid. */
  auto node = values->second.extract(old_value);
  if (node.empty()) throwAtLine(kLineUpdateNoValue, "It wasn't there");
  node.key() = newValue;
  values->second.insert(std::move(node));
}
