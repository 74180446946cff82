/*
 * Integer and string lists.
 */
#include "monadex/foundation/string_list.h"

#include <sstream>

#include "monadex/foundation/string_func.h"

const char SOURCE[] = "string_list";

/* Reads integers one after another until the stream fails or ends. */
template <>
ParserList<int32_t>::ParserList(const std::string& text, const std::string& delimiter) {
  if (delimiter != " ") {
    MONADEX_THROW(MonadexException, SOURCE, "delimiter is not ' '");
  }
  std::istringstream stream(text);
  int32_t value;
  while (stream >> value) {
    m_values.push_back(value);
    if (stream.eof()) {
      break;
    }
  }
}

template <>
std::string ParserList<int32_t>::getDelimitedString(const std::string& separator) const {
  if (m_values.empty()) {
    return "";
  }
  std::string text = separator;
  for (int32_t value : m_values) {
    text += long2string(value);
    text += separator;
  }
  return text;
}

template <>
std::string ParserList<std::string>::getDelimitedString(
    const std::string& separator) const {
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
