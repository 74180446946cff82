/*
 * The standard output and error streams caught without an allocation of
 * the test's own while they take text: for runs in which allocations fail
 * on purpose, where a capture that allocates would fail in the engine's
 * place (and a stream that fails only sets its state, silently).  Each
 * stream takes up to a fixed size, reserved beforehand; more is dropped.
 */
#ifndef SUPPORT_FIXED_CAPTURE_H
#define SUPPORT_FIXED_CAPTURE_H

#include <iostream>
#include <streambuf>
#include <string>

class FixedCapture : public std::streambuf {
public:
  FixedCapture() { m_text.reserve(1 << 20); }
  const std::string& text() const { return m_text; }
  void clear() { m_text.clear(); }

protected:
  int overflow(int c) override {
    if (c != traits_type::eof() && m_text.size() < m_text.capacity()) {
      m_text.push_back(static_cast<char>(c));
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) {
      overflow(static_cast<unsigned char>(s[i]));
    }
    return n;
  }

private:
  std::string m_text;
};

/* Points std::cout and std::cerr at fixed captures while it lives. */
class StreamsCaught {
public:
  StreamsCaught() : m_out(std::cout.rdbuf(&m_outText)), m_err(std::cerr.rdbuf(&m_errText)) {}
  ~StreamsCaught() {
    std::cout.rdbuf(m_out);
    std::cerr.rdbuf(m_err);
  }
  StreamsCaught(const StreamsCaught&) = delete;
  StreamsCaught& operator=(const StreamsCaught&) = delete;
  FixedCapture& out() { return m_outText; }
  FixedCapture& err() { return m_errText; }

private:
  FixedCapture m_outText;
  FixedCapture m_errText;
  std::streambuf* m_out;
  std::streambuf* m_err;
};

#endif
