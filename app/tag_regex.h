/*
 * TagRegex: a regular expression as the quiz model matches it against tag
 * texts: the toolkit's extended syntax, case-sensitive, a match anywhere
 * in the text unless the expression anchors it.  Expressions and texts
 * are UTF-8 and are matched as wide text, so a '.' stands for one
 * character, not one byte.
 */
#ifndef TAG_REGEX_H
#define TAG_REGEX_H

#include <string>

#include <wx/regex.h>

class TagRegex {
public:
  /* Raises TagsException when the expression does not compile. */
  explicit TagRegex(const std::string& expression);

  TagRegex(const TagRegex&) = delete;
  TagRegex& operator=(const TagRegex&) = delete;

  /* Whether the expression matches somewhere in the text. */
  bool matchesIn(const std::string& text) const;

private:
  wxRegEx m_regex;
};

#endif
