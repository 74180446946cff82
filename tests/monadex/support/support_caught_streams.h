/*
 * The process's standard output and error streams caught in room taken
 * beforehand, without an allocation while they take text: for runs in
 * which allocations fail on purpose, where a capture that allocates would
 * fail in the engine's place (and a stream that fails only sets its
 * state, silently).  Both streams go into one text, in the order the
 * engine writes them; what passes the room is dropped.  Used by the fault
 * sweep and by the tests that fail allocations under a text's run.
 */
#ifndef SUPPORT_CAUGHT_STREAMS_H
#define SUPPORT_CAUGHT_STREAMS_H

#include <iostream>
#include <streambuf>
#include <string>

/* Catches from catchThem to release (or its end). */
class CaughtStreams : public std::streambuf {
public:
  CaughtStreams() : m_out(nullptr), m_err(nullptr) { m_text.reserve(1 << 16); }
  ~CaughtStreams() override { release(); }
  CaughtStreams(const CaughtStreams&) = delete;
  CaughtStreams& operator=(const CaughtStreams&) = delete;

  void catchThem() {
    m_out = std::cout.rdbuf(this);
    m_err = std::cerr.rdbuf(this);
  }
  void release() {
    if (m_out != nullptr) {
      std::cout.rdbuf(m_out);
      std::cerr.rdbuf(m_err);
      std::cout.clear();
      std::cerr.clear();
      m_out = nullptr;
    }
  }
  const std::string& text() const { return m_text; }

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
  std::streambuf* m_out;
  std::streambuf* m_err;
};

#endif
