/*
 * What the main window's display tests share.
 *
 * MainWindowFixture makes the application state as start-up does: a data
 * root of the test's own (the staged help book in its doc/, the staged
 * database in its db/), settings in a configuration home of the test's
 * own, the language environment on that database, the word-image
 * renderer, the "memory:" and "imgfs:" file systems; a browser launcher
 * and an update fetcher that record what they are asked.  Then the main
 * window, shown, at "home:" as start-up leaves it.  (The program's own
 * start-up, MRDApp, is tested in tests/app_startup, each start in a process
 * of its own; these tests share one process.)
 */
#ifndef SUPPORT_MAIN_WINDOW_H
#define SUPPORT_MAIN_WINDOW_H

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "browser_launcher.h"
#include "mrd_app_state.h"
#include "mrd_frame.h"
#include "support_config.h"
#include "support_pages.h"
#include "support_temp_folder.h"
#include "update_fetcher.h"

class VeskHtmlCell;
class VeskHtmlWindow;

class RecordingLauncher : public BrowserLauncher {
public:
  bool Launch(const wxString& url) override {
    urls.push_back(url);
    return starts;
  }
  bool starts = true;
  std::vector<wxString> urls;
};

class ScriptedFetcher : public UpdateFetcher {
public:
  bool Fetch(const std::string& url, const std::string& user_agent,
             std::string& body) override {
    urls.push_back(url);
    userAgents.push_back(user_agent);
    body = answer;
    return fetches;
  }
  bool fetches = true;
  std::string answer;
  std::vector<std::string> urls;
  std::vector<std::string> userAgents;
};

/* The frame with the page-setting step open to the tests. */
class TestFrame : public MRDFrame {
public:
  using MRDFrame::MRDFrame;
  using MRDFrame::SetPageOrReport;
};

class MainWindowFixture : public ::testing::Test {
protected:
  MainWindowFixture();
  ~MainWindowFixture() override;

  /* The frame as start-up makes it; null once destroyed. */
  TestFrame* frame() const;
  void destroyFrame();

  /* The text of the shown page: its words and blanks as the widget holds
   * them, run together. */
  std::string shownText() const;
  /* The href of the first word cell of the text; "" without a link. */
  std::string linkOf(const std::string& word) const;
  /* The first word cell of the text, null when there is none. */
  const VeskHtmlCell* findWord(const std::string& text) const;
  /* A mouse button's release over the middle of the word. */
  void releaseOver(const std::string& word, wxEventType type);
  void command(int id);

  const std::vector<std::string>& history() const;

  TempConfigHome m_home;
  TempFolder m_root;
  MRDAppState m_state;
  RecordingLauncher* m_launcher;
  ScriptedFetcher* m_fetcher;
  TestFrame* m_frame;
};

#endif
