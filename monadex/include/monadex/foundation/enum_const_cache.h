/*
 * The in-memory cache of enumeration constants: per enumeration its
 * constants by value and by name, and the enumeration's name and id, so that
 * values, names and defaults are found without SQL.
 */
#ifndef ENUM_CONST_CACHE_H
#define ENUM_CONST_CACHE_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>

/* One enumeration constant. */
class EnumConstInfo {
public:
  EnumConstInfo(const std::string& name, int32_t value, bool isDefault)
      : m_name(name), m_value(value), m_isDefault(isDefault) {}
  EnumConstInfo(const EnumConstInfo& other) = default;
  EnumConstInfo& operator=(const EnumConstInfo& other) = default;

  const std::string& getName() const { return m_name; }
  int32_t getValue() const { return m_value; }
  bool getIsDefault() const { return m_isDefault; }
  void setValue(int32_t value) { m_value = value; }
  void setIsDefault(bool isDefault) { m_isDefault = isDefault; }

private:
  std::string m_name;
  int32_t m_value;
  bool m_isDefault;
};

/* Enumerations are keyed by id exactly as the caller gives it; names are
 * compared byte by byte.  An enumeration is registered with its first
 * constant and stays so until dropEnum or clear, even with no constants
 * left.  Records handed out stay valid until their constant or enumeration
 * is dropped or the cache is cleared. */
class EnumConstCache {
public:
  EnumConstCache() = default;
  EnumConstCache(const EnumConstCache&) = delete;
  EnumConstCache& operator=(const EnumConstCache&) = delete;
  ~EnumConstCache() = default;

  /* Adds a copy of info; false (and no change) when the enumeration has a
   * constant of that value already.  Throws when the name is there already
   * with another value, leaving the copy in the by-value map only. */
  bool addEnumConst(int32_t enumId, const std::string& enumName, const EnumConstInfo& info);
  void dropEnumConst(int32_t enumId, const std::string& name);
  void dropEnum(int32_t enumId);
  void clear();

  const EnumConstInfo* findByValue(int32_t enumId, int32_t value) const;
  const EnumConstInfo* findByName(int32_t enumId, const std::string& name) const;
  const EnumConstInfo* findByEnumNameAndValue(const std::string& enumName,
                                              int32_t value) const;
  /* The default constant of smallest value, or null. */
  const EnumConstInfo* getDefault(int32_t enumId) const;

  /* Makes name the only default (none when name is not there). */
  void setDefault(int32_t enumId, const std::string& name);
  /* Gives the constant name the value newValue; nothing changes when another
   * constant of the enumeration has that value. */
  void updateValue(int32_t enumId, const std::string& name, int32_t newValue);

private:
  /* The by-value maps own the records; the by-name maps share them. */
  using ByValue = std::map<int32_t, std::unique_ptr<EnumConstInfo>>;
  using ByName = std::map<std::string, EnumConstInfo*>;

  void addEnum(int32_t enumId, const std::string& enumName);

  std::map<int32_t, ByValue> m_byValue;
  std::map<int32_t, ByName> m_byName;
  std::map<int32_t, std::string> m_enumNames;
  std::map<std::string, int32_t> m_enumIds;

  /* The tests break the cache's invariants through it to reach the checks
   * that guard them. */
  friend class EnumConstCacheTestAccess;
};

#endif
