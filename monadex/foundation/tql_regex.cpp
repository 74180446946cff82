/*
 * Regular expressions of feature comparisons and of the SQL function
 * REGEXP, with PCRE2.
 */
#include "monadex/foundation/tql_regex.h"

// pcre2.h requires this before inclusion; 8 selects the byte-unit functions, which match the char
// data of std::string.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <new>
#include <utility>

// Owns the four PCRE2 objects and frees them together; the PCRE2 free functions ignore null, so a
// partly built record is freed correctly. Copying is deleted because two copies would free the
// same objects.
struct TQLRegex::Compiled {
  pcre2_code* code = nullptr;
  pcre2_match_data* match_data = nullptr;
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* jit_stack = nullptr;
  bool jit = false;

  Compiled() = default;
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  ~Compiled() {
    pcre2_jit_stack_free(jit_stack);
    pcre2_match_context_free(context);
    pcre2_match_data_free(match_data);
    pcre2_code_free(code);
  }
};

std::unique_ptr<TQLRegex> TQLRegex::compile(const std::string& pattern,
                                            std::string& error_text, size_t& error_offset) {
  // Held by unique_ptr so that a failure below, including the bad_alloc throw, frees whatever was
  // already created.
  std::unique_ptr<Compiled> compiled(new Compiled);
  int error_code = 0;
  PCRE2_SIZE offset = 0;
  // The explicit length makes any NUL bytes part of the pattern; no compile options are set.
  compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                 0, &error_code, &offset, nullptr);
  if (compiled->code == nullptr) {
    PCRE2_UCHAR message[256];
    // A negative return means no message could be produced, and the error text is then empty.
    if (pcre2_get_error_message(error_code, message, sizeof message) < 0) {
      message[0] = 0;
    }
    error_text = reinterpret_cast<const char*>(message);
    error_offset = offset;
    return nullptr;
  }
  // JIT failure is not an error; matching then uses the interpreter.
  compiled->jit = pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE) == 0;

  // Sized from the pattern's captures and reused by every match, so each match overwrites the
  // previous one's results.
  compiled->match_data = pcre2_match_data_create_from_pattern(compiled->code, nullptr);
  compiled->context = pcre2_match_context_create(nullptr);
  if (compiled->match_data == nullptr || compiled->context == nullptr) {
    throw std::bad_alloc();
  }
  pcre2_set_match_limit(compiled->context, kMatchLimit);
  pcre2_set_depth_limit(compiled->context, kDepthLimit);
  pcre2_set_heap_limit(compiled->context, kHeapLimitKiB);
  if (compiled->jit) {
    /* Without a stack of its own the JIT has 32 KiB on the machine
     * stack; lacking one, the interpreter answers for it. */
    compiled->jit_stack = pcre2_jit_stack_create(kJITStackStart, kJITStackMax, nullptr);
    if (compiled->jit_stack) {
      pcre2_jit_stack_assign(compiled->context, nullptr, compiled->jit_stack);
    }
  }
  return std::unique_ptr<TQLRegex>(new TQLRegex(std::move(compiled)));
}

TQLRegex::TQLRegex(std::unique_ptr<Compiled> compiled) : m_compiled(std::move(compiled)) {}

TQLRegex::~TQLRegex() {}

bool TQLRegex::isJITCompiled() const { return m_compiled->jit; }

int TQLRegex::captureCount(uint32_t& count) const {
  return pcre2_pattern_info(m_compiled->code, PCRE2_INFO_CAPTURECOUNT, &count);
}

int TQLRegex::match(const std::string& subject) const {
  return match(subject.data(), subject.size());
}

int TQLRegex::match(const char* subject, size_t length) const {
  const PCRE2_SPTR text = reinterpret_cast<PCRE2_SPTR>(subject);
  int result = pcre2_match(m_compiled->code, text, length, 0, 0, m_compiled->match_data,
                           m_compiled->context);
  // JIT stack exhaustion is retried once through the interpreter, still under the context's match,
  // depth and heap limits.
  if (result == PCRE2_ERROR_JIT_STACKLIMIT) {
    result = pcre2_match(m_compiled->code, text, length, 0, PCRE2_NO_JIT,
                         m_compiled->match_data, m_compiled->context);
  }
  // This is pcre2_match's result: a positive capture count on a match, PCRE2_ERROR_NOMATCH or
  // another negative code otherwise.
  return result;
}
