/*
 * The page history (page_history.h).
 */
#include "page_history.h"

void PageHistory::Push(const std::string& url) {
  // Entries ahead of the current one are dropped before the new URL goes on, so [a, b, c] at index
  // 0 pushed with d becomes [a, d] at index 1.
  if (CanGoForward()) m_history.resize(static_cast<size_t>(m_historyIndex) + 1);
  m_history.push_back(url);
  ++m_historyIndex;
}

bool PageHistory::CanGoBack() const { return !m_history.empty() && m_historyIndex > 0; }

// True only while the index is before the last entry; an empty history never goes forward.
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
