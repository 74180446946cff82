/*
 * Tag-text regular expressions (tag_regex.h), with PCRE2 (8-bit, UTF-8).
 */
#include "tag_regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <new>
#include <utility>

#include "tags_exception.h"

// Owns the three PCRE2 objects. The match data and the context are made once per expression, and
// every match reuses them.
struct TagRegex::Compiled {
  pcre2_code* code = nullptr;
  pcre2_match_data* matchData = nullptr;
  pcre2_match_context* context = nullptr;

  Compiled() = default;
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  // The PCRE2 free functions do nothing for null, so an object that was only partly built can
  // still be destroyed.
  ~Compiled() {
    pcre2_match_context_free(context);
    pcre2_match_data_free(matchData);
    pcre2_code_free(code);
  }
};

TagRegex::TagRegex(const std::string& expression, eBadExpression bad) {
  // The objects are held here until every step has succeeded. A throw frees what was made, and
  // m_compiled stays null when compiling fails.
  std::unique_ptr<Compiled> compiled(new Compiled);
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  compiled->code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(),
                    PCRE2_UTF | PCRE2_DOTALL, &error_code, &error_offset, nullptr);
  if (compiled->code == nullptr) {
    if (bad == kRaise) {
      throw TagsException("Could not compile the regular expression '" + expression + "'.");
    }
    return;
  }
  // The match data is sized from the pattern's own capture groups, so pcre2_match cannot return 0
  // (vector too small); a positive result is a match.
  compiled->matchData = pcre2_match_data_create_from_pattern(compiled->code, nullptr);
  compiled->context = pcre2_match_context_create(nullptr);
  if (compiled->matchData == nullptr || compiled->context == nullptr) throw std::bad_alloc();
  // The step limit goes on the context that every pcre2_match call passes, so it applies to each
  // match.
  pcre2_set_match_limit(compiled->context, kMatchLimit);
  m_compiled = std::move(compiled);
}

// The destructor is defined here, where Compiled is a complete type, because unique_ptr's deleter
// needs the full type.
TagRegex::~TagRegex() {}

bool TagRegex::matchesIn(const std::string& text, int flags) const {
  if (!m_compiled) return false;
  uint32_t options = 0;
  // wxRE_NOTBOL stops "^" from matching at the start of the text, and wxRE_NOTEOL stops "$" from
  // matching at its end.
  if (flags & wxRE_NOTBOL) options |= PCRE2_NOTBOL;
  if (flags & wxRE_NOTEOL) options |= PCRE2_NOTEOL;
  /* Errors (no UTF-8, the match limit) are no match. */
  return pcre2_match(m_compiled->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                     0, options, m_compiled->matchData, m_compiled->context) > 0;
}

bool TagRegex::matchesIn(const wxString& text, int flags) const {
  // utf8.length() is the byte count, so the copy keeps any embedded NUL byte.
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return matchesIn(std::string(utf8.data(), utf8.length()), flags);
}
