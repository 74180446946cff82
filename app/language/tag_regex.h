/*
 * TagRegex: a regular expression as the quiz model matches it against tag
 * texts: extended syntax, case-sensitive, a match anywhere in the text
 * unless the expression anchors it.  Expressions and texts are UTF-8 and
 * are matched as characters, so a '.' stands for one character, not one
 * byte; '.' also matches a line end, and '$' matches at the end or
 * before a line end that ends the text.  An expression that is no UTF-8
 * does not compile.
 *
 * Every match runs under a limit on its steps (kMatchLimit), so that no
 * expression, however it nests its repetitions, holds a page for long; a
 * match that reaches the limit counts as no match.  Expressions that
 * arrive in page URLs are checked before they get here (tag_strings.h).
 *
 * An expression that does not compile either raises TagsException (the
 * lookups that report it) or, made with kMatchNothing, matches nothing
 * without a word (the quiz catalogue, the answer choices and the answer
 * check, which treat a broken pattern as one that selects nothing).
 */
#ifndef TAG_REGEX_H
#define TAG_REGEX_H

#include <cstdint>
#include <memory>
#include <string>

#include <wx/regex.h>
#include <wx/string.h>

class TagRegex {
public:
  /* What an expression that does not compile does. */
  enum eBadExpression { kRaise, kMatchNothing };

  /* The steps one match may take; a tag text needs a few hundred. */
  static const uint32_t kMatchLimit = 100000;

  /* kRaise: raises TagsException when the expression does not compile. */
  explicit TagRegex(const std::string& expression, eBadExpression bad = kRaise);
  ~TagRegex();

  TagRegex(const TagRegex&) = delete;
  TagRegex& operator=(const TagRegex&) = delete;

  /* Whether the expression matches somewhere in the text; flags are the
   * toolkit's match flags (wxRE_NOTBOL, wxRE_NOTEOL).  Always false for an
   * expression that did not compile, for a text that is no UTF-8 and for
   * a match that reached the limit. */
  bool matchesIn(const std::string& text, int flags = 0) const;
  bool matchesIn(const wxString& text, int flags = 0) const;

private:
  /* The library's objects, which this header does not show. */
  struct Compiled;
  std::unique_ptr<Compiled> m_compiled; /* null when it did not compile */
};

#endif
