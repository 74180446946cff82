/*
 * The capture of the standard error stream (support_captured_stderr.h).
 */
#include "support_captured_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "support_temp_folder.h"

// Flushes stdio first so text written earlier keeps its old destination, then keeps a duplicate of
// descriptor 2 for restore() and points 2 at the file; the opened descriptor can be closed because
// 2 now holds the file.
CapturedStderr::CapturedStderr(const std::string& path) : m_path(path) {
  std::fflush(stderr);
  m_saved = dup(2);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(file, 2);
  close(file);
}

CapturedStderr::~CapturedStderr() { restore(); }

std::string CapturedStderr::text() {
  restore();
  return readWholeFile(m_path);
}

void CapturedStderr::restore() {
  // A negative m_saved marks the capture as ended, so text() followed by the destructor restores
  // only once.
  if (m_saved < 0) return;
  std::fflush(stderr);
  dup2(m_saved, 2);
  close(m_saved);
  m_saved = -1;
}

size_t countLines(const std::string& text) {
  size_t lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  // For "a\nb" this counts 1 + 1 = 2 lines, for "a\n" 1, and for "" 0.
  return lines + (!text.empty() && text.back() != '\n' ? 1 : 0);
}
