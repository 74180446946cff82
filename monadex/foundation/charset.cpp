/*
 * Character-set names.
 */
#include "monadex/foundation/charset.h"

#include "monadex/foundation/string_func.h"

namespace {

// Converts between character-set names and eCharset values through one table. string2Charset
// compares names without regard to case: first "ascii", then "utf8" or "utf-8", then each ISO 8859
// part under four prefixes. It writes the charset and answers true only on a match, and leaves
// charset unchanged otherwise. charset2XMLName reads the table entry at the enum value, so ASCII
// also gives "UTF-8".
struct CharsetName {
  eCharset charset;
  const char* isoPart; /* nullptr for the sets not named after ISO 8859 */
  const char* xmlName;
};

/* Indexed by the eCharset value. */
const CharsetName kCharsets[] = {
    {kCSASCII, nullptr, "UTF-8"},          {kCSISO_8859_1, "1", "ISO-8859-1"},
    {kCSISO_8859_8, "8", "ISO-8859-8"},    {kCSUTF8, nullptr, "UTF-8"},
    {kCSISO_8859_2, "2", "ISO-8859-2"},    {kCSISO_8859_3, "3", "ISO-8859-3"},
    {kCSISO_8859_4, "4", "ISO-8859-4"},    {kCSISO_8859_5, "5", "ISO-8859-5"},
    {kCSISO_8859_6, "6", "ISO-8859-6"},    {kCSISO_8859_7, "7", "ISO-8859-7"},
    {kCSISO_8859_9, "9", "ISO-8859-9"},    {kCSISO_8859_10, "10", "ISO-8859-10"},
    {kCSISO_8859_13, "13", "ISO-8859-13"}, {kCSISO_8859_14, "14", "ISO-8859-14"},
    {kCSISO_8859_15, "15", "ISO-8859-15"}, {kCSISO_8859_16, "16", "ISO-8859-16"},
};

/* An ISO 8859 part is accepted written "iso", "_" or "-", "8859", "_" or "-"
 * and the part number. */
bool namesIsoPart(const std::string& name, const char* part) {
  static const char* const kPrefixes[] = {"iso_8859-", "iso_8859_", "iso-8859_", "iso-8859-"};
  for (const char* prefix : kPrefixes) {
    // The whole name is compared, so "iso-8859-15" matches part "15" but not part "1".
    if (strcmpNocase(name, std::string(prefix) + part) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool string2Charset(const std::string& name, eCharset& charset) {
  if (strcmpNocase(name, "ascii") == 0) {
    charset = kCSASCII;
    return true;
  }
  if (strcmpNocase(name, "utf8") == 0 || strcmpNocase(name, "utf-8") == 0) {
    charset = kCSUTF8;
    return true;
  }
  for (const CharsetName& entry : kCharsets) {
    // The ASCII and UTF-8 entries have no ISO part and are skipped here, since both were checked
    // above.
    if (entry.isoPart != nullptr && namesIsoPart(name, entry.isoPart)) {
      charset = entry.charset;
      return true;
    }
  }
  return false;
}

const char* charset2XMLName(eCharset charset) {
  int index = static_cast<int>(charset);
  // An out-of-range value answers "UTF-8" instead of reading past the table.
  if (index < 0 || index >= static_cast<int>(sizeof(kCharsets) / sizeof(kCharsets[0]))) {
    return "UTF-8";
  }
  return kCharsets[index].xmlName;
}
