/*
 * base64 text back to its bytes as a string, for tests that compare
 * stored pictures with what went in.
 */
#ifndef SUPPORT_BASE64_H
#define SUPPORT_BASE64_H

#include <cstdlib>
#include <string>

#include "monadex/foundation/base64.h"

inline std::string decodedBase64(const std::string& text) {
  unsigned char* bytes = nullptr;
  size_t count = 0;
  base64Decode(text, bytes, count);
  const std::string data(reinterpret_cast<const char*>(bytes), count);
  std::free(bytes);
  return data;
}

#endif
