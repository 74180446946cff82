/*
 * The pictures of the program's pages, for comparing two builds pixel for
 * pixel (scripts/compare-page-pictures runs it in each and compares the
 * folders).  From the front page, every link the program's pages give to
 * its own pages is followed (a page once), and on every page with a form,
 * each of its buttons pressed once, the radio boxes at their first choice:
 * start pages, questions, answers, evaluations.  After each answer, the
 * answer page again from the history ("counted before") and the question
 * answered otherwise ("not counted").  Each page is drawn by the page view
 * itself (VeskHtmlWindow::DrawPage), band by band down its whole height,
 * into PNG files named by the order of the visit, and the pages a button
 * led to once more with the line of their middle word selected.  The
 * quizzes' draws are seeded before each visit, so both builds see the same
 * pages.
 *
 * Run by hand (it writes files and takes minutes under a sanitizer):
 *   MORPHODRILL_PAGE_PICTURES=folder app_gui_tests \
 *     --gtest_also_run_disabled_tests --gtest_filter=PagePictures.*
 */
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/radiobox.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "gui_test.h"
#include "mrd_frame.h"
#include "my_html_window.h"
#include "support_main_window.h"
#include "veskhtml/layout/cell.h"
#include "veskhtml/layout/container.h"
#include "veskhtml/layout/inline_cells.h"
#include "veskhtml/window/form_panels.h"

namespace {

/* The hrefs of a cell and what it holds, in page order. */
void collectLinks(const VeskHtmlCell* cell, std::vector<std::string>* links) {
  for (; cell != nullptr; cell = cell->GetNext()) {
    if (cell->GetLink() != nullptr)
      links->push_back(std::string(cell->GetLink()->GetHref().utf8_str()));
    collectLinks(cell->GetFirstChild(), links);
  }
}

/* The word cells of a cell and what it holds, in page order. */
void collectWords(VeskHtmlCell* cell, std::vector<VeskHtmlCell*>* words) {
  for (; cell != nullptr; cell = cell->GetNext()) {
    if (dynamic_cast<VeskHtmlWordCell*>(cell) != nullptr && cell->GetWidth() > 0)
      words->push_back(cell);
    collectWords(cell->GetFirstChild(), words);
  }
}

/* A link to one of the program's own pages (not the web, not a picture). */
bool isOwnPage(const std::string& href) {
  return href.rfind("quiz://", 0) == 0 || href.rfind("statistics:", 0) == 0 ||
         href.rfind("home:", 0) == 0;
}

class PagePictures : public MainWindowFixture {
protected:
  /* The shown page drawn whole, band by band, into folder/NNNN-B.png; the
   * page's source beside it.  Answers the files written. */
  int picture(const std::string& folder, int visit) {
    MyHtmlWindow* html = m_frame->GetHtmlWindow();
    const wxSize client = html->GetClientSize();
    const wxSize page = html->GetVirtualSize();
    int unit_x = 1, unit_y = 1;
    html->GetScrollPixelsPerUnit(&unit_x, &unit_y);
    const std::string name = folder + "/" + wxString::Format("%04d", visit).ToStdString();
    std::ofstream(name + ".html") << html->GetPageSource().utf8_str();
    int files = 0;
    for (int top = 0; files == 0 || top < page.y; top += client.y) {
      if (unit_y > 0) html->Scroll(0, top / unit_y);
      PumpEvents();
      wxBitmap band(client);
      wxMemoryDC dc(band);
      html->DrawPage(dc);
      dc.SelectObject(wxNullBitmap);
      band.ConvertToImage().SaveFile(wxString::FromUTF8(name) + wxString::Format("-%d.png", files),
                                     wxBITMAP_TYPE_PNG);
      ++files;
      if (unit_y <= 0) break;
    }
    html->Scroll(0, 0);
    return files;
  }

  /* The line of the page's middle word selected, as a triple click
   * selects it; false on a page without words. */
  bool selectMiddleLine() {
    MyHtmlWindow* html = m_frame->GetHtmlWindow();
    std::vector<VeskHtmlCell*> words;
    collectWords(html->GetRootCell(), &words);
    if (words.empty()) return false;
    const VeskHtmlCell* middle = words[words.size() / 2];
    const wxPoint at = middle->GetAbsPos();
    html->SelectLine(wxPoint(at.x + middle->GetWidth() / 2, at.y + middle->GetHeight() / 2));
    PumpEvents();
    return html->GetSelection() != nullptr;
  }

  /* Presses the radio boxes' `choice` (or their last) and the button of
   * that label. */
  void pressWith(const wxString& label, int choice) {
    for (wxWindow* child : m_frame->GetHtmlWindow()->GetChildren()) {
      if (auto* radio = dynamic_cast<VeskHtmlRadioBoxPanel*>(child)) {
        const int count = int(radio->GetRadioBox()->GetCount());
        radio->GetRadioBox()->SetSelection(choice < count ? choice : count - 1);
      }
    }
    pressOnly(label);
  }

  /* The labels of the page's buttons, in the order of its panels. */
  std::vector<wxString> buttons() const {
    std::vector<wxString> labels;
    for (wxWindow* child : m_frame->GetHtmlWindow()->GetChildren()) {
      if (auto* panel = dynamic_cast<VeskHtmlButtonPanel*>(child))
        labels.push_back(panel->GetButton()->GetLabel());
    }
    return labels;
  }

  /* Presses the button of that label, every radio box at its first choice. */
  void press(const wxString& label) { pressWith(label, 0); }

  void pressOnly(const wxString& label) {
    for (wxWindow* child : m_frame->GetHtmlWindow()->GetChildren()) {
      auto* panel = dynamic_cast<VeskHtmlButtonPanel*>(child);
      if (panel == nullptr || panel->GetButton()->GetLabel() != label) continue;
      wxCommandEvent click(wxEVT_BUTTON, panel->GetButton()->GetId());
      click.SetEventObject(panel->GetButton());
      panel->GetButton()->GetEventHandler()->ProcessEvent(click);
      PumpEvents();
      return;
    }
  }

  std::string opened() const {
    return std::string(m_frame->GetHtmlWindow()->GetOpenedPage().utf8_str());
  }
};

TEST_F(PagePictures, DISABLED_EveryPageOfTheWalkToFiles) {
  const char* folder = std::getenv("MORPHODRILL_PAGE_PICTURES");
  ASSERT_NE(folder, nullptr) << "set MORPHODRILL_PAGE_PICTURES to the folder to write";
  wxFileName::Mkdir(wxString::FromUTF8(folder), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  std::ofstream list(std::string(folder) + "/visits.txt");
  std::set<std::string> seen = {"home:"};
  std::deque<std::string> links = {"home:"};
  int visit = 0, files = 0;
  const int kMostVisits = 2000;
  while (!links.empty() && visit < kMostVisits) {
    const std::string url = links.front();
    links.pop_front();
    std::srand(2024);
    m_frame->GoToURL(url, false);
    PumpEvents();
    list << visit << " " << url << "\n";
    files += picture(folder, visit++);
    std::vector<std::string> found;
    collectLinks(m_frame->GetHtmlWindow()->GetRootCell(), &found);
    for (const std::string& href : found) {
      if (isOwnPage(href) && seen.insert(href).second) links.push_back(href);
    }
    // Each button of the page once, from the page itself; what it leads to
    // is drawn, and its own buttons pressed once more (an answer's "Next
    // question", an evaluation's).
    const std::vector<wxString> labels = buttons();
    for (const wxString& label : labels) {
      for (int depth = 0; depth < 3; ++depth) {
        if (depth == 0) {
          std::srand(2024);
          m_frame->GoToURL(url, false);
          PumpEvents();
          press(label);
        } else {
          const std::vector<wxString> next = buttons();
          if (next.empty()) break;
          std::srand(2024 + depth);
          press(next.front());
        }
        list << visit << " " << url << " [" << label.utf8_str() << " +" << depth << "] "
             << opened() << "\n";
        files += picture(folder, visit++);
        if (selectMiddleLine()) {
          list << visit << " the same, its middle line selected\n";
          files += picture(folder, visit++);
        }
      }
      // Back over the pages the presses led to: each from the history, and
      // the question answered again with its second choice.
      for (int steps = 0; steps < 3; ++steps) {
        if (!m_frame->GetHistory().CanGoBack()) break;
        std::srand(2024 + 10 + steps);
        command(ID_GO_BACK);
        PumpEvents();
        list << visit << " " << url << " [" << label.utf8_str() << " back " << steps + 1
             << "] " << opened() << "\n";
        files += picture(folder, visit++);
        const std::vector<wxString> again = buttons();
        if (steps == 1 && !again.empty()) {
          std::srand(2024 + 20);
          pressWith(again.front(), 1);
          list << visit << " " << url << " [" << label.utf8_str() << " again] " << opened()
               << "\n";
          files += picture(folder, visit++);
          break;
        }
      }
    }
  }
  list << visit << " visits, " << files << " pictures\n";
  std::cout << visit << " visits, " << files << " pictures into " << folder << "\n";
  EXPECT_GT(visit, 1);
}

}  // namespace
