/*
 * The tree of a parsed JSON text.
 *
 * A value owns everything below it.  Values are made by the JSON parser
 * (json_reader.h); the getters answer a value of another kind with an empty
 * result (0, "", an empty list, null, false) and never fail.
 */
#ifndef JSON_H
#define JSON_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

enum eJSONValueKind {
  kJSONNull = 0,
  kJSONBoolean = 1,
  kJSONInteger = 2,
  kJSONString = 3,
  kJSONList = 4,
  kJSONObject = 5
};

class JSONValue;

typedef std::vector<std::unique_ptr<JSONValue>> JSONValueList;

/* std::string orders its keys byte by byte, as unsigned bytes. */
typedef std::map<std::string, std::unique_ptr<JSONValue>> JSONObjectMap;

class JSONValue {
public:
  JSONValue(); /* null */
  explicit JSONValue(bool boolean);
  explicit JSONValue(int64_t integer);

  /* Adopts the text. */
  explicit JSONValue(std::unique_ptr<std::string> text);

  /* Adopts the elements, which arrive in the order of the text, and keeps
   * them last first: a list is read in the reverse of its text. */
  explicit JSONValue(std::unique_ptr<JSONValueList> elements);

  /* Adopts the members. */
  explicit JSONValue(std::unique_ptr<JSONObjectMap> members);

  ~JSONValue();

  JSONValue(const JSONValue&) = delete;
  JSONValue& operator=(const JSONValue&) = delete;

  eJSONValueKind getKind() const { return m_kind; }

  bool getBoolean() const;
  int64_t getInteger() const;
  std::string getString() const;

  /* The value's own elements; for any other kind one shared empty list. */
  const JSONValueList& getList() const;

  /* The keys of an object in byte-wise order. */
  std::vector<std::string> getObjectKeys() const;

  /* The member under the key, still owned by the object; null when there is
   * none or the value is no object. */
  const JSONValue* getObjectValue(const std::string& key) const;
  bool hasObjectKey(const std::string& key) const;

private:
  eJSONValueKind m_kind;
  union {
    bool boolean;
    int64_t integer;
    std::string* text;
    JSONValueList* list;
    JSONObjectMap* object;
  } m_value;
};

#endif
