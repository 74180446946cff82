/*
 * What the program said to a text of statements, read as a user of its
 * console reads it: the result each statement printed (a table, a sheaf)
 * or the error report that names it, in the order they came.  A statement
 * neither named by a report nor followed by another's answer, with no
 * report left over that names no statement, was not said to fail: the
 * user takes it to have run.
 *
 * The fault sweep (fault_sweep.h) catches its points' answers here and
 * reads them: which statements answered success, and whether each report
 * says its cause once.
 */
#ifndef FAULT_ANSWERS_H
#define FAULT_ANSWERS_H

#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

struct FaultColumn;

/* The process's standard streams, caught in room taken before the fault
 * is armed, in the order the engine writes them: its answers, each
 * statement's after the one before. */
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


struct StatementAnswer {
  bool failed = false;
  /* The error report that names it. */
  std::string report;
  /* The first row of the table it printed (a transaction statement's
   * "true" or "false"). */
  std::string row;
};

class Answers {
public:
  Answers(const std::string& said, const std::vector<std::string>& statements);

  /* Which statements stored what they did, bit i for statement i: those
   * that answered success, or in a transaction of the caller's those
   * that did when its COMMIT answered true and none otherwise. */
  unsigned storedMask() const;
  /* A transaction was begun and its end said that it failed. */
  bool transactionLeftToAbort() const;
  bool anyFailed() const;
  /* For each failed statement: no cause said, or a cause said twice. */
  std::string faultsOfCauses(const FaultColumn* column, bool fired) const;

private:
  bool isTransaction() const;
  bool began() const;
  void readEvents(const std::string& said);

  std::vector<std::string> m_statements;
  std::vector<StatementAnswer> m_answers;
  /* Reports said that name no statement. */
  std::string m_unnamed;
};

#endif
