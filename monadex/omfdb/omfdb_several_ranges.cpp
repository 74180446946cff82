/*
 * The pre-query condition that passes over the objects of one range.
 *
 * An object type whose objects may have several ranges stores each
 * object's monads in the column monads as compact text
 * (SetOfMonads::toCompactString), in which a "y" stands between two
 * ranges and nowhere else: the digits are the letters "0" to "o".  A text
 * without a "y" reads as one range at most, so every object of several
 * ranges has a "y" in its text; a text with one that still reads as one
 * range is fetched and passed over by its reader.
 */
#include "monadex/omfdb/omfdb.h"

std::string OmfDB::severalRangesPrequery(const std::string& pre_query_string) {
  static const char kSeveralRanges[] = "instr(OS.monads, 'y') > 0";
  if (pre_query_string.empty()) {
    return kSeveralRanges;
  }
  return "(" + pre_query_string + ") AND " + kSeveralRanges;
}
