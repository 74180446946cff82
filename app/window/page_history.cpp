/*
 * The page history (page_history.h).
 */
#include "page_history.h"

// Inherits the current entry's run, so a link followed from a page of run 3 is pushed into run 3;
// on an empty history GetRun gives 0.
void PageHistory::Push(const std::string& url) { Push(url, GetRun()); }

void PageHistory::Push(const std::string& url, int32_t run) {
  // With entries A, B, C at index 0, both vectors are cut to one entry before the append, so
  // m_runs stays parallel to m_history and the new URL lands at index 1.
  if (CanGoForward()) {
    m_history.resize(static_cast<size_t>(m_historyIndex) + 1);
    m_runs.resize(m_history.size());
  }
  m_history.push_back(url);
  m_runs.push_back(run);
  ++m_historyIndex;
}

int32_t PageHistory::GetRun() const {
  return m_historyIndex < 0 ? 0 : m_runs[static_cast<size_t>(m_historyIndex)];
}

bool PageHistory::CanGoBack() const { return !m_history.empty() && m_historyIndex > 0; }

bool PageHistory::CanGoForward() const {
  return !m_history.empty() && m_historyIndex < static_cast<int32_t>(m_history.size()) - 1;
}

bool PageHistory::Back(std::string& url) {
  if (!CanGoBack()) return false;
  --m_historyIndex;
  url = m_history[m_historyIndex];
  return true;
}

bool PageHistory::Forward(std::string& url) {
  if (!CanGoForward()) return false;
  ++m_historyIndex;
  url = m_history[m_historyIndex];
  return true;
}
