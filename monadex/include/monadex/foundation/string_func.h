/*
 * String and number helpers shared by the whole engine and the application.
 *
 * All text is handled as bytes; "letter" means the ASCII letters only.
 * Conversions are named after source and target with a "2" in between.
 */
#ifndef STRING_FUNC_H
#define STRING_FUNC_H

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "monadex/foundation/monadex_types.h"

/* Numbers and booleans to text. */
std::string long2string(int32_t value);
std::string longlong2string(int64_t value);
std::string unsigned2string(uint32_t value);
std::string id_d2string(id_d_t id_d);  /* "nil" for NIL */
std::string bool2string(bool b);       /* "1" or "0" */
std::string bool2TrueFalse(bool b);    /* "true" or "false" */
char bool2YN(bool b);                  /* 'Y' or 'N' */
std::string uint2hex8(uint32_t value); /* 8 lowercase hex digits */

/* Text to numbers and booleans. */
int32_t string2long(const std::string& text); /* clamps at the 32-bit limits */
/* Strict: true only for an optional minus sign and 1 to 10 decimal digits
 * within 32 bits, nothing before or after; value is set only then. */
bool decimal2long(const std::string& text, int32_t& value);
int64_t cstring2longlong(const char* text); /* wraps silently */
int64_t string2longlong(const std::string& text);
int32_t hexString2long(const std::string& text);
bool string2bool(const std::string& text); /* true only for "1" */
bool YN2bool(char c);                      /* true only for 'Y' */

/* Comparison, case and trimming. */
int strcmpCase(const std::string& a, const std::string& b);
int strcmpNocase(const std::string& a, const std::string& b);
void makeLowercase(std::string& text);
void lowercaseCopy(const std::string& source, std::string& out);
std::string lowercaseCopyOf(const std::string& text);
void lowercaseInto(const std::string& source, std::string& out);
std::string stripWhitespace(const std::string& text);
bool isIdentifier(const std::string& text);

/* Escaping, splitting, joining, replacing, encoding. */
std::string escapeString(const std::string& text);
void splitString(const std::string& text, const std::string& delimiters,
                 std::list<std::string>& pieces);
void splitStringToVector(const std::string& text, const std::string& delimiters,
                         std::vector<std::string>& pieces);
std::string joinList(const std::string& separator, const std::list<std::string>& elements,
                     int32_t chunkSize);
std::string replaceString(const std::string& text, const std::string& pattern,
                          const std::string& replacement);
void codepoint2utf8(int32_t codepoint, std::string& out);

#endif
