/*
 * Tag-text regular expressions (tag_regex.h).
 */
#include "tag_regex.h"

#include <wx/log.h>

#include "tags_exception.h"

TagRegex::TagRegex(const std::string& expression) {
  /* The toolkit would report a bad expression in a message box of its own;
   * the caller's error page says it instead. */
  wxLogNull quiet;
  if (!m_regex.Compile(wxString::FromUTF8(expression), wxRE_EXTENDED)) {
    throw TagsException("Could not compile the regular expression '" + expression + "'.");
  }
}

bool TagRegex::matchesIn(const std::string& text) const {
  return m_regex.Matches(wxString::FromUTF8(text));
}
