/*
 * CapturedStderr: while it lives, whatever the process writes to its
 * standard error stream (file descriptor 2, so also what libraries write
 * there) goes to a file; text() ends the capture and answers it.
 */
#ifndef SUPPORT_CAPTURED_STDERR_H
#define SUPPORT_CAPTURED_STDERR_H

#include <string>

class CapturedStderr {
public:
  /* Captures into the file at the path, which it replaces. */
  explicit CapturedStderr(const std::string& path);
  ~CapturedStderr();
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;

  std::string text();

private:
  void restore();

  std::string m_path;
  int m_saved;
};

/* The number of lines of the text, a last line without its newline
 * included. */
size_t countLines(const std::string& text);

#endif
