/*
 * Integer and string lists.
 */
#include "monadex/foundation/string_list.h"

#include <algorithm>
#include <sstream>

#include "monadex/foundation/string_func.h"

const char SOURCE[] = "string_list";

/* Reads integers one after another until the stream fails or ends. */
template <>
ParserList<int32_t>::ParserList(const std::string& text, const std::string& delimiter) {
  // Any delimiter other than a single space throws before anything is read; the extraction below
  // splits on any run of white space, not only spaces.
  if (delimiter != " ") {
    MONADEX_THROW(MonadexException, SOURCE, "delimiter is not ' '");
  }
  std::istringstream stream(text);
  int32_t value;
  // A token that is not a number ends the loop silently and keeps the values read so far: "1 2 x
  // 3" gives 1 and 2.
  while (stream >> value) {
    m_values.push_back(value);
    if (stream.eof()) {
      break;
    }
  }
}

// Tokens are runs of non-spaces, and each must be accepted by decimal2long. Empty or all-space
// text gives an empty list and true.
bool readIntegerListStrictly(const std::string& text, IntegerList& list) {
  IntegerList read;
  size_t start = text.find_first_not_of(' ');
  while (start != std::string::npos) {
    const size_t end = std::min(text.find(' ', start), text.size());
    int32_t value = 0;
    if (!decimal2long(text.substr(start, end - start), value)) {
      return false;
    }
    read.addValueBack(value);
    start = text.find_first_not_of(' ', end);
  }
  // The list is replaced only after every token has parsed, so a false return leaves it as it was.
  list = read;
  return true;
}

template <>
std::string ParserList<int32_t>::getDelimitedString(const std::string& separator) const {
  if (m_values.empty()) {
    return "";
  }
  // The separator also goes before the first value and after the last one: 1 and 2 with "," give
  // ",1,2,". An empty list gives "", not the separator.
  std::string text = separator;
  for (int32_t value : m_values) {
    text += long2string(value);
    text += separator;
  }
  return text;
}

template <>
std::string ParserList<std::string>::getDelimitedString(const std::string& separator) const {
  if (m_values.empty()) {
    return "";
  }
  std::string text = separator;
  for (const std::string& value : m_values) {
    text += value;
    text += separator;
  }
  return text;
}
