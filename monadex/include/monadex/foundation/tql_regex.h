/*
 * TQLRegex: the compiled regular expression of a "~" or "!~" comparison,
 * with what a match needs, built with PCRE2 (8-bit).
 *
 * A pattern is compiled as written, every byte of it (a zero byte
 * included), with no options: byte-wise, without UTF-8 checks, so any
 * bytes compile or fail with PCRE2's message.  It is then compiled for the
 * JIT where the library has one; a JIT failure is no error, the pattern
 * is then interpreted.
 *
 * Every match runs under limits, so that no pattern and no subject can
 * hold a query for long: a match limit on the steps of one match, a depth
 * and a heap limit on the interpreter.  The JIT gets a stack of its own;
 * when that is not enough, the match is run again by the interpreter, so
 * that a JIT resource error never decides a match.
 *
 * The query evaluation matches with it, and so does the REGEXP function of
 * the SQLite backend, so that a pre-query narrows exactly as the
 * evaluation decides.
 */
#ifndef MONADEX_QUERY_TQL_REGEX_H
#define MONADEX_QUERY_TQL_REGEX_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TQLRegex {
public:
  /* The limits every match runs under. */
  static const uint32_t kMatchLimit = 1000000;
  static const uint32_t kDepthLimit = 250000;
  static const uint32_t kHeapLimitKiB = 64 * 1024;
  static const size_t kJITStackStart = 32 * 1024;
  static const size_t kJITStackMax = 1024 * 1024;

  /* The compiled pattern, or null with PCRE2's message and the offset in
   * the pattern at which compiling failed. */
  static std::unique_ptr<TQLRegex> compile(const std::string& pattern, std::string& error_text,
                                           size_t& error_offset);
  TQLRegex(const TQLRegex&) = delete;
  TQLRegex& operator=(const TQLRegex&) = delete;
  ~TQLRegex();

  /* PCRE2's answer to the capture-count question: 0 and the count, or
   * the library's error code. */
  int captureCount(uint32_t& count) const;
  bool isJITCompiled() const;

  /* Runs the pattern over the whole subject from its start: a positive
   * number on a match, PCRE2_ERROR_NOMATCH when there is none, another
   * negative code when a limit was reached. */
  int match(const std::string& subject) const;
  int match(const char* subject, size_t length) const;

private:
  /* The library's objects, which this header does not show. */
  struct Compiled;
  explicit TQLRegex(std::unique_ptr<Compiled> compiled);

  std::unique_ptr<Compiled> m_compiled;
};

#endif
