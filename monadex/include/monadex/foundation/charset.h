/*
 * The character sets a database can be declared with.
 */
#ifndef CHARSET_H
#define CHARSET_H

#include <string>

/* The numbering is not in the order of the ISO parts; stored values and the
 * database creation operations depend on it. */
enum eCharset {
  kCSASCII = 0,
  kCSISO_8859_1 = 1,
  kCSISO_8859_8 = 2,
  kCSUTF8 = 3,
  kCSISO_8859_2 = 4,
  kCSISO_8859_3 = 5,
  kCSISO_8859_4 = 6,
  kCSISO_8859_5 = 7,
  kCSISO_8859_6 = 8,
  kCSISO_8859_7 = 9,
  kCSISO_8859_9 = 10,
  kCSISO_8859_10 = 11,
  kCSISO_8859_13 = 12,
  kCSISO_8859_14 = 13,
  kCSISO_8859_15 = 14,
  kCSISO_8859_16 = 15
};

/* True, with the value, when the text names a character set (case folded);
 * false with the out value untouched otherwise. */
bool string2Charset(const std::string& name, eCharset& charset);

/* The encoding name of the XML declaration; ascii is declared as UTF-8. */
const char* charset2XMLName(eCharset charset);

#endif
