/*
 * The literal prefix of a regular expression: the bytes with which every
 * subject that a pattern of "~" matches must begin.  Knowing them, the
 * database may read only the strings that lie between the prefix and the
 * least string above all strings that begin with it (prefixUpperBound),
 * through an index on the strings, and leave the match to decide among
 * them.
 *
 * The pattern is read as TQLRegex compiles it: byte for byte, with no
 * options.  A prefix is found only where it is certain, and it may be
 * shorter than the longest one there is:
 * - the pattern begins with ^ or \A, so every match begins at the subject's
 *   start (with no options ^ matches nowhere else), and it has no
 *   alternation at its top level;
 * - the prefix is the run of plain bytes, escaped punctuation and \Q...\E
 *   text that follows, up to the first other item; the last byte of that
 *   run is left out where what follows might repeat it or leave it out (a
 *   quantifier, or a comment or option setting that a quantifier may
 *   follow);
 * - a pattern that sets an option before the run, (?i) or (?m) say, or
 *   starts otherwise, has no prefix; nor has one that does not compile.
 * PCRE2 itself confirms that the pattern is anchored and that it knows the
 * prefix's first byte as the first byte of every match.
 *
 * Both functions are pure.  A pattern with many bars is given up on rather
 * than examined: each bar outside the run costs one compile of the pattern
 * up to it.
 */
#ifndef MONADEX_FOUNDATION_REGEX_PREFIX_H
#define MONADEX_FOUNDATION_REGEX_PREFIX_H

#include <string>

/* The prefix as bytes, or "" where no byte of it is certain. */
std::string regexLiteralPrefix(const std::string& pattern);

/* The least string above every string that begins with prefix, compared
 * byte by byte as unsigned bytes (memcmp, SQLite's BINARY collation): the
 * prefix without its trailing 0xFF bytes, its last byte then one higher.
 * False when there is none: the prefix is empty or all 0xFF. */
bool prefixUpperBound(const std::string& prefix, std::string& upper);

#endif
