/*
 * PageHistory: the main window's list of visited URLs and the current
 * position in it.
 *
 * The history keeps URLs, not pages: going back or forward hands the
 * stored URL to the router again, which builds the page anew.  A new
 * visit after a step back drops the entries after the current one before
 * it is appended, and becomes the current entry.  Moving changes the
 * position before the page is built, so a page that fails still moves
 * it.  There is no size limit and nothing ever clears it.
 *
 * The index is -1 while the history is empty, else from 0 to the number
 * of entries minus 1.
 *
 * Each entry also remembers the quiz run its page belongs to (0: none), so
 * that a page built again from the history is graded as part of the run
 * it was first shown in (answer_counters.h).  An entry pushed without a
 * run belongs to the run of the entry that was current.
 */
#ifndef PAGE_HISTORY_H
#define PAGE_HISTORY_H

#include <cstdint>
#include <string>
#include <vector>

class PageHistory {
public:
  /* Records a visit as the new current entry. */
  void Push(const std::string& url);
  void Push(const std::string& url, int32_t run);

  /* The run of the current entry; 0 while the history is empty. */
  int32_t GetRun() const;

  bool CanGoBack() const;
  bool CanGoForward() const;

  /* Moves one entry back (forward) and answers its URL; false, without
   * moving, at the first (last) entry. */
  bool Back(std::string& url);
  bool Forward(std::string& url);

  const std::vector<std::string>& GetEntries() const { return m_history; }
  int32_t GetIndex() const { return m_historyIndex; }

private:
  std::vector<std::string> m_history;
  std::vector<int32_t> m_runs; /* one per entry */
  int32_t m_historyIndex = -1;
};

#endif
