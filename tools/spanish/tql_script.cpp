/*
 * Writing and reading back the language database script (tql_script.h).
 */
#include "tql_script.h"

#include <cctype>

#include "monadex/foundation/base64.h"

namespace {

// Two single-monad object types: db for the names and the configuration JSON, and image with its
// name indexed and its data held as text.
const char kObjectTypes[] = "CREATE OBJECT TYPE WITH SINGLE MONAD OBJECTS\n"
                            "[db\n"
                            "  dbname : STRING;\n"
                            "  editionname : STRING;\n"
                            "  json : STRING;\n"
                            "]\n"
                            "GO\n"
                            "CREATE OBJECT TYPE WITH SINGLE MONAD OBJECTS\n"
                            "[image\n"
                            "  imagename : STRING WITH INDEX;\n"
                            "  imagedata : STRING;\n"
                            "]\n"
                            "GO\n";

// -1 marks a non-digit; callers test for a value of at least 0.
int octalDigit(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/* Reads the string literal whose opening quote is at start; answers the
 * position after its closing quote, or npos when it does not close. */
size_t readLiteral(const std::string& script, size_t start, std::string& value) {
  value.clear();
  size_t p = start + 1;
  while (p < script.size()) {
    const char c = script[p];
    if (c == '"') return p + 1;
    // A plain character, or a backslash that is the script's last character, is copied as it
    // stands.
    if (c != '\\' || p + 1 >= script.size()) {
      value += c;
      ++p;
      continue;
    }
    const char e = script[p + 1];
    // The two strings run in parallel: the escape letter at position k of simple stands for the
    // byte at position k of bytes, so "n" at 0 gives a newline.
    static const std::string simple = "ntrabfv?\\\"'";
    static const std::string bytes = "\n\t\r\a\b\f\v?\\\"'";
    const size_t kind = simple.find(e);
    if (kind != std::string::npos) {
      value += bytes[kind];
      p += 2;
    } else if (e >= '0' && e <= '3' && p + 3 < script.size() &&
               octalDigit(script[p + 2]) >= 0 && octalDigit(script[p + 3]) >= 0) {
      // Takes exactly three octal digits with the first from 0 to 3, so the value fits a byte. For
      // example, \101 gives 1*64+0*8+1 = 65.
      value += static_cast<char>((e - '0') * 64 + octalDigit(script[p + 2]) * 8 +
                                 octalDigit(script[p + 3]));
      p += 4;
    } else if (e == 'x' && p + 3 < script.size() && hexDigit(script[p + 2]) >= 0 &&
               hexDigit(script[p + 3]) >= 0) {
      // Takes exactly two hex digits. For example, \x41 gives 4*16+1 = 65.
      value += static_cast<char>(hexDigit(script[p + 2]) * 16 + hexDigit(script[p + 3]));
      p += 4;
    } else {
      // Any other escape, or one with too few digits, keeps the backslash and the character
      // unchanged.
      value += '\\';
      value += e;
      p += 2;
    }
  }
  return std::string::npos;
}

}  // namespace

// Only the double quote and the backslash get a backslash, and other bytes, newlines included, go
// in raw. readLiteral gives back exactly the original text.
std::string tqlStringLiteral(const std::string& text) {
  std::string literal = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') literal += '\\';
    literal += c;
  }
  return literal + "\"";
}

std::string makeDatabaseScript(const std::string& dbname, const std::string& editionname,
                               const std::string& json,
                               const std::vector<StoredPicture>& pictures) {
  std::string script =
      "// The language database \"" + dbname +
      "\": its configuration document and its pictures.\n"
      "// Made by the language-data generator; run it on a new, open database.\n";
  script += kObjectTypes;
  script += "BEGIN TRANSACTION GO\n";
  script += "CREATE OBJECT FROM MONADS = { 1 }\n[db\n  dbname := " + tqlStringLiteral(dbname) +
            ";\n  editionname := " + tqlStringLiteral(editionname) +
            ";\n  json := " + tqlStringLiteral(json) + ";\n]\nGO\n";
  // Monad 1 belongs to the db object, so pictures take 2, 3 and on, in list order.
  int monad = 2;
  for (const StoredPicture& picture : pictures) {
    // Base64 keeps the picture data in the literal as printable text rather than raw file bytes.
    const std::string data = base64Encode(
        reinterpret_cast<const unsigned char*>(picture.bytes.data()), picture.bytes.size());
    script += "CREATE OBJECT FROM MONADS = { " + std::to_string(monad++) +
              " }\n[image\n  imagename := " + tqlStringLiteral(picture.name) +
              ";\n  imagedata := " + tqlStringLiteral(data) + ";\n]\nGO\n";
  }
  script += "COMMIT TRANSACTION GO\n";
  return script;
}

std::vector<std::pair<std::string, std::string>> scriptStringAssignments(
    const std::string& script) {
  std::vector<std::pair<std::string, std::string>> assignments;
  size_t p = 0;
  for (;;) {
    // The name is the run of letters, digits and underscores before the sign, with blanks between
    // name and sign skipped.
    const size_t sign = script.find(":= \"", p);
    if (sign == std::string::npos) break;
    size_t name_end = sign;
    while (name_end > 0 && script[name_end - 1] == ' ') --name_end;
    size_t name_start = name_end;
    while (name_start > 0 && (isalnum(static_cast<unsigned char>(script[name_start - 1])) ||
                              script[name_start - 1] == '_')) {
      --name_start;
    }
    std::string value;
    // sign + 3 is the position of the opening quote.
    const size_t after = readLiteral(script, sign + 3, value);
    // An unclosed literal ends the search, so it and any later assignments are left out.
    if (after == std::string::npos) break;
    assignments.emplace_back(script.substr(name_start, name_end - name_start), value);
    // Searching resumes after the closing quote, so a ":= \"" inside a string value is never taken
    // for an assignment.
    p = after;
  }
  return assignments;
}
