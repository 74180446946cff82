/*
 * Fuzz target: the JSON reader.
 *
 * A text gives a tree with ok true, or no tree with ok false and the error
 * text "Parsing failed", an empty line and a "syntax error near" line.  A
 * tree written back as JSON and read again is the same tree.
 */
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "monadex/foundation/json.h"
#include "monadex/foundation/json_reader.h"
#include "monadex/foundation/string_func.h"

namespace {

void writeString(const std::string& text, std::string& out) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const uint8_t byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

/* A text the reader takes back: each list in the reverse of the tree's
 * order (the order of its text), members in key order, every string byte
 * outside printable ASCII, and the quote and backslash, as "\xNN". */
void writeJSON(const JSONValue& value, std::string& out) {
  switch (value.getKind()) {
    case kJSONNull:
      out += "null";
      break;
    case kJSONBoolean:
      out += value.getBoolean() ? "true" : "false";
      break;
    case kJSONInteger:
      out += longlong2string(value.getInteger());
      break;
    case kJSONString:
      writeString(value.getString(), out);
      break;
    case kJSONList: {
      const JSONValueList& list = value.getList();
      out += '[';
      for (auto element = list.rbegin(); element != list.rend(); ++element) {
        if (element != list.rbegin()) out += ',';
        writeJSON(**element, out);
      }
      out += ']';
      break;
    }
    case kJSONObject: {
      out += '{';
      bool first_member = true;
      for (const std::string& key : value.getObjectKeys()) {
        if (!first_member) out += ',';
        first_member = false;
        writeString(key, out);
        out += ':';
        writeJSON(*value.getObjectValue(key), out);
      }
      out += '}';
      break;
    }
  }
}

bool sameTree(const JSONValue& a, const JSONValue& b) {
  if (a.getKind() != b.getKind()) return false;
  switch (a.getKind()) {
    case kJSONNull:
      return true;
    case kJSONBoolean:
      return a.getBoolean() == b.getBoolean();
    case kJSONInteger:
      return a.getInteger() == b.getInteger();
    case kJSONString:
      return a.getString() == b.getString();
    case kJSONList: {
      const JSONValueList& x = a.getList();
      const JSONValueList& y = b.getList();
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        if (!sameTree(*x[i], *y[i])) return false;
      }
      return true;
    }
    case kJSONObject: {
      const std::vector<std::string> keys = a.getObjectKeys();
      if (keys != b.getObjectKeys()) return false;
      for (const std::string& key : keys) {
        if (!sameTree(*a.getObjectValue(key), *b.getObjectValue(key))) return false;
      }
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JSONReader reader;
  bool ok = false;
  std::unique_ptr<JSONValue> tree(reader.parse(fuzz_support::textOf(data, size), ok));
  FUZZ_CHECK(ok == (tree != nullptr));
  const std::string& error = reader.getError();
  if (!ok) {
    FUZZ_CHECK(error.rfind("Parsing failed\n\nsyntax error near ", 0) == 0);
    FUZZ_CHECK(error.back() == '\n');
    return 0;
  }
  FUZZ_CHECK(error.empty());

  std::string written;
  writeJSON(*tree, written);
  bool again_ok = false;
  std::unique_ptr<JSONValue> again(reader.parse(written, again_ok));
  FUZZ_CHECK(again_ok && again != nullptr);
  FUZZ_CHECK(sameTree(*tree, *again));
  return 0;
}
