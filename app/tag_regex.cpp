/*
 * Tag-text regular expressions (tag_regex.h).
 */
#include "tag_regex.h"

#include <wx/log.h>

#include "tags_exception.h"

TagRegex::TagRegex(const std::string& expression, eBadExpression bad) {
  /* The toolkit would report a bad expression in a message box of its own;
   * the caller says it instead, or nothing at all. */
  wxLogNull quiet;
  if (!m_regex.Compile(wxString::FromUTF8(expression), wxRE_EXTENDED) && bad == kRaise) {
    throw TagsException("Could not compile the regular expression '" + expression + "'.");
  }
}

bool TagRegex::matchesIn(const std::string& text, int flags) const {
  return matchesIn(wxString::FromUTF8(text), flags);
}

bool TagRegex::matchesIn(const wxString& text, int flags) const {
  return m_regex.IsValid() && m_regex.Matches(text, flags);
}
