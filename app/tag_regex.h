/*
 * TagRegex: a regular expression as the quiz model matches it against tag
 * texts: the toolkit's extended syntax, case-sensitive, a match anywhere
 * in the text unless the expression anchors it.  Expressions and texts
 * are UTF-8 and are matched as wide text, so a '.' stands for one
 * character, not one byte.
 *
 * An expression that does not compile either raises TagsException (the
 * lookups that report it) or, made with kMatchNothing, matches nothing
 * without a word (the quiz catalogue, the answer choices and the answer
 * check, which treat a broken pattern as one that selects nothing).
 */
#ifndef TAG_REGEX_H
#define TAG_REGEX_H

#include <string>

#include <wx/regex.h>

class TagRegex {
public:
  /* What an expression that does not compile does. */
  enum eBadExpression { kRaise, kMatchNothing };

  /* kRaise: raises TagsException when the expression does not compile. */
  explicit TagRegex(const std::string& expression, eBadExpression bad = kRaise);

  TagRegex(const TagRegex&) = delete;
  TagRegex& operator=(const TagRegex&) = delete;

  /* Whether the expression matches somewhere in the text; flags are the
   * toolkit's match flags (wxRE_NOTBOL, wxRE_NOTEOL).  Always false for an
   * expression that did not compile. */
  bool matchesIn(const std::string& text, int flags = 0) const;
  bool matchesIn(const wxString& text, int flags = 0) const;

private:
  wxRegEx m_regex;
};

#endif
