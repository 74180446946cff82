/*
 * The main window under Xvfb, made as start-up makes it: its tools and
 * menus, the router and the history, the front, statistics and About
 * pages, links, and its destruction.
 */
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/html/helpctrl.h>
#include <wx/menu.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include <set>
#include <string>
#include <vector>

#include "answer_counters.h"
#include "gui_test.h"
#include "monadex/foundation/monadex_exception.h"
#include "mrd_app.h"
#include "mrd_env.h"
#include "my_html_window.h"
#include "program_pages.h"
#include "quiz_catalogue.h"
#include "quiz_url.h"
#include "settings_store.h"
#include "styled_toolbar.h"
#include "tag_strings.h"
#include "support_imgfs.h"
#include "support_main_window.h"
#include "update_settings.h"
#include "vesk_page.h"
#include "veskhtml/window/form_panels.h"

namespace {

// Used to compare the frame's history entries.
typedef std::vector<std::string> Urls;

class MainWindow : public MainWindowFixture {
protected:
  // Searches the run-together page text, so a phrase matches only if its words and blanks are
  // stored exactly as shown.
  bool shows(const std::string& text) const {
    return shownText().find(text) != std::string::npos;
  }
  /* The enabled state the toolbar shows for the tool after its update-UI
   * pass. */
  bool toolEnabled(int id) {
    // Running the update-UI pass first makes m_enabled match the current history, not what an
    // earlier pass left behind.
    m_frame->GetToolBarPanel()->UpdateWindowUI();
    return m_frame->GetToolBarPanel()->FindById(id)->m_enabled;
  }
};

TEST_F(MainWindow, TheToolsInOrderAndTheWebToolAtTheRightEnd) {
  MyStyledToolBar* toolbar = m_frame->GetToolBarPanel();
  struct Tool {
    int id;
    int style;
    const char* shortHelp;
    const char* longHelp;
  } const tools[] = {
      {ID_GO_BACK, kToolButton, "Go backwards", "Go backwards in the history"},
      {ID_GO_FORWARD, kToolButton, "Go forwards", "Go forwards in the history"},
      {ID_GO_HOME, kToolButton, "Go home", "Go home"},
      {ID_QUIZ_SPANISH, kToolButton, "Choose Spanish quiz", "Choose Spanish quiz"},
      {wxID_ANY, kToolStretchableSpace, "", ""},
      {ID_WEB_HOME, kToolButton, "", "Visit the web home page"},
  };
  // Six tools: four buttons, a stretchable space, and the web button.
  ASSERT_EQ(toolbar->GetToolsCount(), 6);
  for (int i = 0; i < 6; ++i) {
    const MyToolBarTool* tool = toolbar->GetToolAt(i);
    EXPECT_EQ(tool->m_id, tools[i].id) << i;
    EXPECT_EQ(tool->m_style, tools[i].style) << i;
    EXPECT_EQ(tool->m_shortHelp, tools[i].shortHelp) << i;
    EXPECT_EQ(tool->m_longHelp, tools[i].longHelp) << i;
    // Only buttons carry pictures; the space has none.
    if (tool->m_style == kToolButton) {
      EXPECT_TRUE(tool->m_bitmap.IsOk()) << i; /* the stored pictures */
      EXPECT_TRUE(tool->m_disabledBitmap.IsOk()) << i;
    }
  }
  /* Left to right in adding order, the web tool against the right end at
   * every size. */
  for (const wxSize size : {wxSize(1020, 730), wxSize(640, 480), wxSize(1200, 700)}) {
    m_frame->SetSize(size);
    PumpEvents();
    const int width = toolbar->GetClientSize().GetWidth();
    EXPECT_EQ(width, m_frame->GetClientSize().GetWidth());
    // The first four tools start at the margin, and each next x is the previous x plus that tool's
    // width plus the spacing. Example: margin 4, widths 24, spacing 2 gives x = 4, 30, 56, 82.
    int x = toolbar->GetMargin();
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(toolbar->GetToolAt(i)->m_x, x) << i << " at " << width;
      x += toolbar->GetToolAt(i)->GetWidth() + toolbar->GetToolSpacing();
    }
    // The web tool's right edge plus the spacing and the margin reaches the full width, so the
    // stretchable space takes up whatever is left.
    const MyToolBarTool* web = toolbar->GetToolAt(5);
    EXPECT_EQ(web->m_x + web->GetWidth() + toolbar->GetToolSpacing() + toolbar->GetMargin(),
              width);
    // The toolbar is exactly as tall as its background picture.
    EXPECT_EQ(toolbar->GetSize().GetHeight(), toolbar->GetBackgroundHeight());
  }
}

TEST_F(MainWindow, AToolClickIsTheCommand) {
  MyStyledToolBar* toolbar = m_frame->GetToolBarPanel();
  const MyToolBarTool* spanish = toolbar->FindById(ID_QUIZ_SPANISH);
  wxMouseEvent click(wxEVT_LEFT_UP);
  // Clicks at the x of the Spanish tool's right edge, 3 pixels from the top, and expects that to
  // count as a click on that tool.
  click.SetPosition(wxPoint(spanish->m_x + spanish->GetWidth(), 3));
  click.SetEventObject(toolbar);
  toolbar->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(history(), (Urls{"home:", "quiz://spanish/choose/"}));

  const MyToolBarTool* web = toolbar->FindById(ID_WEB_HOME);
  click.SetPosition(wxPoint(web->m_x + 1, 3)); /* its left edge is the space's right */
  toolbar->GetEventHandler()->ProcessEvent(click);
  // The web tool adds no history entry; its URL goes only to the launcher.
  ASSERT_EQ(m_launcher->urls.size(), 1u);
  EXPECT_EQ(m_launcher->urls[0], kDefaultWebSite);
}

TEST_F(MainWindow, MenusAndAccelerators) {
  const wxMenuBar* bar = m_frame->GetMenuBar();
  ASSERT_EQ(bar->GetMenuCount(), 4u);
  const char* const titles[] = {"&File", "&Go", "&Tools", "&Help"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(bar->GetMenuLabel(i), titles[i]);

  struct Item {
    size_t menu;
    int id;
    const char* label;
    const char* help;
    int flags;
    int key;
  } const items[] = {
      {0, wxID_EXIT, "E&xit", "Exit the program", wxACCEL_CTRL, 'Q'},
      {1, ID_GO_HOME, "&Home", "Go to the front (home) page", wxACCEL_CTRL, 'A'},
      {1, ID_QUIZ_SPANISH, "&Spanish", "Start a Spanish quiz", wxACCEL_CTRL, 'G'},
      {2, wxID_PREFERENCES, "&Preferences...", "Preferences", wxACCEL_CTRL, ','},
      {3, wxID_HELP, "&Help", "See the User's Guide", wxACCEL_NORMAL, WXK_F1},
      {3, ID_CHECK_FOR_UPDATE, "&Check for update...",
       "Close the program and check for update on the Internet", 0, 0},
      {3, ID_VISIT_WEBSITE, "&Visit the program's website...",
       "Visit the program's website in your favorite webbrowser", 0, 0},
      {3, wxID_ABOUT, "&About Morphodrill", "See the About box", 0, 0},
  };
  for (const Item& item : items) {
    const wxMenuItem* found = bar->GetMenu(item.menu)->FindItem(item.id);
    ASSERT_NE(found, nullptr) << item.label;
    // Labels are compared only up to the tab, because the accelerator text follows it.
    EXPECT_EQ(found->GetItemLabel().BeforeFirst('\t'), item.label);
    EXPECT_EQ(found->GetHelp(), item.help) << item.label;
    EXPECT_EQ(found->GetKind(), wxITEM_NORMAL) << item.label;
    // wxMenuItem::GetAccel returns a new entry that the caller must delete, so it is held in a
    // unique_ptr.
    std::unique_ptr<wxAcceleratorEntry> accel(found->GetAccel());
    // A key of 0 marks an item that must have no accelerator.
    if (item.key == 0) {
      EXPECT_EQ(accel, nullptr) << item.label;
      continue;
    }
    ASSERT_NE(accel, nullptr) << item.label;
    EXPECT_EQ(accel->GetFlags(), item.flags) << item.label;
    EXPECT_EQ(accel->GetKeyCode(), item.key) << item.label;
  }
  /* The help menu: a separator before the About item. */
  const wxMenu* help = bar->GetMenu(3);
  // Five items: the four listed ones plus the separator at position 3.
  ASSERT_EQ(help->GetMenuItemCount(), 5u);
  EXPECT_TRUE(help->FindItemByPosition(3)->IsSeparator());
  /* The other five languages have commands but no item. */
  for (int id : {ID_QUIZ_GREEK, ID_QUIZ_HEBREW, ID_QUIZ_ITALIAN, ID_QUIZ_LATIN,
                 ID_QUIZ_ARAMAIC, ID_WEB_HOME, ID_GO_BACK, ID_GO_FORWARD}) {
    // wxMenuBar::FindItem searches every menu, so null means no menu has the id.
    EXPECT_EQ(bar->FindItem(id), nullptr) << id;
  }
}

TEST_F(MainWindow, TheCommandsOfTheAccelerators) {
  // The menu events are sent directly; no key presses are simulated.
  command(ID_QUIZ_SPANISH); /* Ctrl+G */
  command(ID_GO_HOME);      /* Ctrl+A */
  EXPECT_EQ(history(), (Urls{"home:", "quiz://spanish/choose/", "home:"}));
  EXPECT_TRUE(shows("Welcome to Morphodrill"));
  {
    DialogHook user;
    // Cancel closes the Options dialog without applying it.
    user.answer(wxID_CANCEL);
    command(wxID_PREFERENCES); /* Ctrl+, */
    EXPECT_EQ(user.titles(), (std::vector<wxString>{"Options"}));
  }
  // No help controller exists until the first F1.
  EXPECT_EQ(m_frame->GetHelpController(), nullptr);
  command(wxID_HELP); /* F1 */
  wxHtmlHelpController* help = m_frame->GetHelpController();
  ASSERT_NE(help, nullptr);
  ASSERT_NE(help->GetFrame(), nullptr);
  EXPECT_TRUE(help->GetFrame()->IsShown());
  command(wxID_HELP);
  EXPECT_EQ(m_frame->GetHelpController(), help); /* one controller */
  PumpEvents();

  // Exit closes the frame. After pumping, the application knows no frame, so the fixture's
  // destroyFrame deletes nothing.
  command(wxID_EXIT); /* Ctrl+Q */
  PumpEvents();
  EXPECT_EQ(MRDApp::GetFrame(), nullptr);
}

TEST_F(MainWindow, HistoryWithBackAndForward) {
  EXPECT_EQ(history(), (Urls{"home:"}));
  EXPECT_EQ(m_frame->GetHistory().GetIndex(), 0);
  EXPECT_FALSE(toolEnabled(ID_GO_BACK));
  EXPECT_FALSE(toolEnabled(ID_GO_FORWARD));

  command(ID_QUIZ_SPANISH);
  EXPECT_TRUE(toolEnabled(ID_GO_BACK));
  EXPECT_FALSE(toolEnabled(ID_GO_FORWARD));
  // Saved to compare with the page that going forward shows again.
  const std::string choose_page = shownText();

  command(ID_GO_BACK);
  EXPECT_EQ(m_frame->GetHistory().GetIndex(), 0);
  EXPECT_TRUE(shows("Welcome to Morphodrill"));
  EXPECT_FALSE(toolEnabled(ID_GO_BACK));
  EXPECT_TRUE(toolEnabled(ID_GO_FORWARD));

  command(ID_GO_FORWARD);
  EXPECT_EQ(shownText(), choose_page);
  EXPECT_EQ(m_frame->GetHistory().GetIndex(), 1);
  command(ID_GO_FORWARD); /* nothing further */
  EXPECT_EQ(m_frame->GetHistory().GetIndex(), 1);

  /* A new visit after a step back replaces what came after. */
  command(ID_GO_BACK);
  m_frame->GoToURL("statistics://", false);
  EXPECT_EQ(history(), (Urls{"home:", "statistics://"}));
  EXPECT_TRUE(toolEnabled(ID_GO_BACK));
  EXPECT_FALSE(toolEnabled(ID_GO_FORWARD));
  /* "home:" and anything after it is the front page, kept as it came. */
  m_frame->GoToURL("home:again", false);
  EXPECT_TRUE(shows("Welcome to Morphodrill"));
  // History keeps "home:again" as it was given, not as "home:".
  EXPECT_EQ(history(), (Urls{"home:", "statistics://", "home:again"}));
}

TEST_F(MainWindow, BackReBuildsAQuizPageWithoutCountingAgain) {
  const std::string answer =
      "quiz://spanish/answer?quiz_kind=multiplechoice&question_array=PS-...&"
      "question_image_number=2223&right_answers=0&no_of_answers=0&choice=nothing&quiz_name=Q";
  // The first visit to an answer URL counts it once.
  m_frame->GoToURL(answer, false);
  EXPECT_EQ(m_frame->GetAnswerCounters().GetAnswerCount(), 1);
  command(ID_GO_HOME);
  // Going back rebuilds the answer page from history, and the counter stays at 1.
  command(ID_GO_BACK);
  EXPECT_EQ(history(), (Urls{"home:", answer, "home:"}));
  EXPECT_EQ(m_frame->GetHistory().GetIndex(), 1);
  EXPECT_TRUE(shows("Answer is not correct"));
  EXPECT_EQ(m_frame->GetAnswerCounters().GetAnswerCount(), 1);
}

/* A quiz run walked through its forms, back and forward over its answer,
 * question and evaluation pages: each question counts once, with the
 * verdict of its first answer, and the evaluation agrees. */
class QuizRun : public MainWindow {
protected:
  std::string source() const {
    return std::string(m_frame->GetHtmlWindow()->GetPageSource().utf8_str());
  }
  // Finds the first `name="..." value="` text in the page source and returns what follows, up to
  // the next quote. Example: `name="right_answers" value="1"` gives "1". Returns "" when the name
  // is absent, and expects the name attribute to come before the value.
  std::string hidden(const std::string& name) const {
    const std::string page = source();
    const std::string key = "name=\"" + name + "\" value=\"";
    const size_t at = page.find(key);
    if (at == std::string::npos) return "";
    const size_t value = at + key.size();
    // If no closing quote is found, find gives npos and substr takes the rest of the page.
    return page.substr(value, page.find('"', value) - value);
  }
  /* Presses the page's button of that label; the form goes on a later
   * turn. */
  void press(const std::string& label) {
    // The loop does not stop early, so the last button with the label wins.
    VeskHtmlButtonPanel* panel = nullptr;
    for (wxWindow* child : m_frame->GetHtmlWindow()->GetChildren()) {
      auto* button = dynamic_cast<VeskHtmlButtonPanel*>(child);
      if (button != nullptr && button->GetButton()->GetLabel() == label) panel = button;
    }
    ASSERT_NE(panel, nullptr) << label << " on " << shownText();
    wxCommandEvent click(wxEVT_BUTTON, panel->GetButton()->GetId());
    click.SetEventObject(panel->GetButton());
    panel->GetButton()->GetEventHandler()->ProcessEvent(click);
    // The form is submitted on a later event turn, so events are pumped before returning.
    PumpEvents();
  }
  /* Picks a right (or a wrong) option of the shown question and checks
   * it; the page shows this answer's verdict. */
  void answer(bool right) {
    // Right answers are the descriptions of every tag of the shown question's image.
    std::set<std::string> right_labels;
    for (const std::string& tag : getImageTagList("spanish", hidden("question_image_number")))
      right_labels.insert(describeTags("spanish", tag));
    wxRadioBox* box = nullptr;
    for (wxWindow* child : m_frame->GetHtmlWindow()->GetChildren()) {
      // Uses the last radio box panel among the page's children.
      if (auto* panel = dynamic_cast<VeskHtmlRadioBoxPanel*>(child)) box = panel->GetRadioBox();
    }
    ASSERT_NE(box, nullptr) << shownText();
    int pick = -1;
    // Picks the first option whose label is in, or out of, the right set, as asked.
    for (unsigned i = 0; i < box->GetCount() && pick < 0; ++i) {
      const std::string label(box->GetString(i).utf8_str());
      if ((right_labels.count(label) != 0) == right) pick = static_cast<int>(i);
    }
    ASSERT_GE(pick, 0) << shownText();
    box->SetSelection(pick);
    press("Check answer");
    // When the verdict is missing, the ASSERT ends only this helper, so callers go on to check
    // their own expectations.
    ASSERT_TRUE(shows(right ? "Answer is correct" : "Answer is not correct")) << shownText();
  }
  /* The line of a question answered again, which names the verdict that
   * was counted. */
  bool showsNotCounted(bool counted_right) const {
    return shows(std::string("This question was answered before, and that answer was counted "
                             "as ") +
                 (counted_right ? "correct" : "not correct") + "; this answer is not counted.");
  }
  bool showsCountedBefore() const {
    return shows("This answer was counted before; it is not counted again.");
  }
  void expectTally(int32_t answers, int32_t correct) {
    const MRDAnswerCounters& counters = m_frame->GetAnswerCounters();
    EXPECT_EQ(counters.GetAnswerCount(), answers);
    EXPECT_EQ(counters.GetCorrectCount(), correct);
    // The score is 3 per correct answer minus 1 per wrong one. Example: 2 answers with 1 correct
    // gives 3 - 1 = 2.
    EXPECT_EQ(counters.GetScore(), 3 * correct - (answers - correct));
  }
  void expectEvaluation(int right, int total) {
    EXPECT_TRUE(shows("Right answers: " + std::to_string(right))) << shownText();
    EXPECT_TRUE(shows("Total answers: " + std::to_string(total))) << shownText();
  }
  void back() { command(ID_GO_BACK); }
  void forward() { command(ID_GO_FORWARD); }

  /* Two questions, as the start form asks for them. */
  const std::string startUrl =
      "quiz://spanish/question?question_limit=2&right_answers=0&no_of_answers=0&"
      "quiz_name=Q&quiz_kind=multiplechoice&question_array=2223%201578%20287%20PS-...";
};

TEST_F(QuizRun, BackAndForwardCountEachQuestionOnce) {
  // Once this run is done, history holds six entries: home, question 1, answer 1, question 2,
  // answer 2, evaluation.
  m_frame->GoToURL(startUrl, false);
  answer(true);
  expectTally(1, 1);
  press("Next question");
  answer(false);
  expectTally(2, 1);
  press("On to evaluation");
  expectEvaluation(1, 2);
  ASSERT_EQ(history().size(), 6u);

  /* The last answer page again, and the evaluation again. */
  back();
  EXPECT_TRUE(shows("Answer is not correct"));
  EXPECT_TRUE(showsCountedBefore()) << shownText();
  // The answer page's hidden count of right answers still holds the first-run value.
  EXPECT_EQ(hidden("right_answers"), "1");
  expectTally(2, 1);
  forward();
  expectEvaluation(1, 2);
  back();
  press("On to evaluation");
  // Pressing the button again is a new visit that replaces the evaluation entry at index 5, and
  // nothing is counted.
  expectEvaluation(1, 2);
  expectTally(2, 1);

  /* The second question answered again, right this time: not counted,
   * and the line names the verdict that was. */
  back();
  // From the evaluation at index 5, two steps back reach question 2 at index 3.
  back();
  EXPECT_TRUE(shows("What is this form?"));
  // Answering makes a new answer page at index 4, which cuts off the entries after it.
  answer(true);
  EXPECT_TRUE(showsNotCounted(false)) << shownText();
  EXPECT_EQ(hidden("right_answers"), "1");
  EXPECT_EQ(hidden("no_of_answers"), "2");
  expectTally(2, 1);
  press("On to evaluation");
  expectEvaluation(1, 2);
  /* That page from the history: still not counted, and the line still
   * names the verdict that was. */
  back();
  EXPECT_TRUE(shows("Answer is correct"));
  EXPECT_TRUE(showsNotCounted(false)) << shownText();
  forward();

  /* From the first answer on again: its next question is the same one. */
  while (m_frame->GetHistory().GetIndex() > 2) back();
  EXPECT_TRUE(shows("Answer is correct"));
  EXPECT_TRUE(showsCountedBefore()) << shownText();
  expectTally(2, 1);
  // A new visit from index 2 replaces what came after it.
  press("Next question");
  answer(true);
  EXPECT_TRUE(showsNotCounted(false)) << shownText();
  expectTally(2, 1);
  // Nothing is after the new answer page, so forward does nothing.
  forward(); /* nothing after it */
  press("On to evaluation");
  expectEvaluation(1, 2);
  expectTally(2, 1);

  /* The first question from the history, answered wrong now. */
  while (m_frame->GetHistory().GetIndex() > 1) back();
  answer(false);
  EXPECT_TRUE(showsNotCounted(true)) << shownText();
  EXPECT_EQ(hidden("right_answers"), "1");
  expectTally(2, 1);

  /* A new run of the same quiz counts again. */
  m_frame->GoToURL(startUrl, false);
  answer(false);
  EXPECT_FALSE(showsNotCounted(false) || showsNotCounted(true) || showsCountedBefore())
      << shownText();
  expectTally(3, 1);
  press("Next question");
  answer(true);
  expectTally(4, 2);
  press("On to evaluation");
  expectEvaluation(1, 2);
}

TEST_F(MainWindow, TheRoutersErrorBox) {
  const char* const unknown[] = {"https://morphodrill.org/",
                                 "HTTP://morphodrill.org/",
                                 "Home:",
                                 "ftp://x",
                                 "",
                                 "quiz:/spanish"};
  for (const char* url : unknown) {
    DialogHook user;
    m_frame->GoToURL(url, false);
    ASSERT_EQ(user.shown.size(), 1u) << url;
    EXPECT_EQ(user.shown[0].title, "Something went wrong... oops...");
    EXPECT_EQ(user.shown[0].message, wxString("Error opening URL:") + url);
    // Only the button bits of the style are checked: the box offers OK alone.
    EXPECT_EQ(user.shown[0].style & (wxOK | wxCANCEL | wxYES_NO), wxOK);
  }
  EXPECT_EQ(history(), (Urls{"home:"}));
  EXPECT_TRUE(m_launcher->urls.empty());
  EXPECT_TRUE(shows("Welcome to Morphodrill"));

  /* http goes to the browser, silently even when it does not start. */
  DialogHook user;
  m_launcher->starts = false;
  // The quote is sent to the launcher encoded as %22. The launcher reports failure, yet no box is
  // shown.
  m_frame->GoToURL("http://morphodrill.org/a\"b", false);
  EXPECT_EQ(m_launcher->urls, (std::vector<wxString>{"http://morphodrill.org/a%22b"}));
  EXPECT_TRUE(user.shown.empty());
  EXPECT_EQ(history(), (Urls{"home:"}));
}

TEST_F(MainWindow, AnExceptionOfAPageIsShownAndRecordsNothing) {
  /* Statistics without the image list's numbers. */
  MRDApp::GetMRDEnv()->storeDatabase("spanish", nullptr, nullptr);
  DialogHook user;
  m_frame->GoToURL("statistics://", false);
  ASSERT_EQ(user.shown.size(), 1u);
  EXPECT_EQ(user.shown[0].title, "Something went wrong... oops...");
  EXPECT_EQ(user.shown[0].message, "Image list not found for Language 'spanish'.");
  EXPECT_EQ(history(), (Urls{"home:"}));
  EXPECT_TRUE(shows("Welcome to Morphodrill"));
  // The busy cursor is ended even though the page threw.
  EXPECT_FALSE(wxIsBusy());
}

TEST_F(MainWindow, ARefusedPageIsReported) {
  DialogHook user;
  // A page cut off in the middle. The box's message must start with the prefix and carry some
  // error text after it.
  m_frame->SetPageOrReport("<?xml version='1.0'?><html><body><p>cut", kPageErrorPrefix);
  ASSERT_EQ(user.shown.size(), 1u);
  EXPECT_EQ(user.shown[0].title, "Something went wrong... oops...");
  EXPECT_EQ(user.shown[0].message.rfind("Error in setting page:\n", 0), 0u);
  EXPECT_GT(user.shown[0].message.size(), std::string("Error in setting page:\n").size());
}

TEST_F(MainWindow, CommandTenThousandShowsTheExceptionPage) {
  // The command goes to the Greek quiz. History still records the URL, and the page shown is the
  // exception page.
  command(ID_QUIZ_GREEK);
  EXPECT_EQ(history(), (Urls{"home:", "quiz://greek/choose/"}));
  const std::string source(m_frame->GetHtmlWindow()->GetPageSource().utf8_str());
  EXPECT_EQ(source.rfind(kExceptionPageHead, 0), 0u) << source;
  EXPECT_TRUE(shows("An exception occurred."));
}

TEST_F(MainWindow, ABareAnchorScrollsAndRecordsNothing) {
  std::string page = "<?xml version='1.0' encoding='utf-8' ?><html><body><p><a "
                     "href=\"#far\">down</a></p>";
  // Eighty filler paragraphs push the anchor below the first view.
  for (int i = 0; i < 80; ++i) page += "<p>filler</p>";
  page += "<p><a name=\"far\"></a>bottom</p></body></html>";
  std::string error;
  MyHtmlWindow* html = m_frame->GetHtmlWindow();
  ASSERT_TRUE(html->SetPage(wxString::FromUTF8(page), error)) << error;
  PumpEvents();
  EXPECT_EQ(html->GetViewStart().y, 0);
  releaseOver("down", wxEVT_LEFT_UP);
  // Following "#far" scrolls the view down and adds nothing to history.
  EXPECT_GT(html->GetViewStart().y, 0);
  EXPECT_EQ(history(), (Urls{"home:"}));
}

TEST_F(MainWindow, TheFrontPageAndARightButtonLink) {
  const std::string text = shownText();
  for (const char* shown : {"Welcome to Morphodrill", "Dip your toes",
                            "Practice not only makes perfect. It makes "
                            "permanent.",
                            "You can see some statistics for the program."}) {
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
  }
  EXPECT_EQ(text.find("{{"), std::string::npos);
  EXPECT_EQ(text.find("dictionary"), std::string::npos); /* the comments */
  EXPECT_EQ(linkOf("statistics"), "statistics://");
  EXPECT_EQ(linkOf("toes"), "quiz://spanish/question?question_limit=all&right_answers=0&"
                            "no_of_answers=0&quiz_name=Subject_Pronouns&quiz_kind="
                            "multiplechoice&question_array=2223%201578%20287%20288%202434%"
                            "202418%20286%202225%202433%201577%202224%20PS%2d%2e%2e%2e");

  /* The right button follows a link as the left one does. */
  releaseOver("statistics", wxEVT_RIGHT_UP);
  EXPECT_EQ(history(), (Urls{"home:", "statistics://"}));
  // The expected numbers come from the same functions the page uses, so the test does not depend
  // on the database's counts.
  int32_t forms = 0, lemmas = 0, quizzes = 0, images = 0;
  getImageListStats("spanish", forms, lemmas);
  computeQuizStatistics("spanish", quizzes, images);
  const std::string statistics = shownText();
  // Starting at the first "Morphodrill", the table's cells run together with no blanks between
  // them.
  EXPECT_EQ(statistics.substr(statistics.find("Morphodrill")),
            "Morphodrill Information StatisticsWhatSpanishTotal forms known" +
                std::to_string(forms) + "Total lemmas known" + std::to_string(lemmas) +
                "Total quizzes available" + std::to_string(quizzes) + "Quizzable forms" +
                std::to_string(images) + "Back to the front page.");
  EXPECT_EQ(linkOf("front"), "home:");

  /* Its link back leads home. */
  releaseOver("front", wxEVT_LEFT_UP);
  EXPECT_EQ(history(), (Urls{"home:", "statistics://", "home:"}));
}

TEST_F(MainWindow, ASubmittedFormIsTheNextVisit) {
  releaseOver("toes", wxEVT_LEFT_UP);
  ASSERT_EQ(history().size(), 2u);
  EXPECT_EQ(history()[1].rfind("quiz://spanish/question?", 0), 0u);
  VeskHtmlButtonPanel* submit = nullptr;
  for (wxWindow* child : m_frame->GetHtmlWindow()->GetChildren()) {
    // Uses the last button panel on the question page, which is its submit button.
    if (auto* button = dynamic_cast<VeskHtmlButtonPanel*>(child)) submit = button;
  }
  ASSERT_NE(submit, nullptr) << shownText();
  wxCommandEvent click(wxEVT_BUTTON, submit->GetButton()->GetId());
  click.SetEventObject(submit->GetButton());
  submit->GetButton()->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(history().size(), 2u) << "submitted on a later turn";
  PumpEvents();
  ASSERT_EQ(history().size(), 3u);
  /* The form's fields in byte order of their names, encoded. */
  const std::string& answer = history()[2];
  EXPECT_EQ(answer.rfind("quiz://spanish/answer?", 0), 0u) << answer;
  const std::vector<std::string> names = {
      "no_of_answers=", "question_array=", "question_image_number=",
      "quiz_kind=",     "quiz_name=",      "right_answers="};
  // at moves to each name once found, so the names must appear in this order. A missing name
  // leaves at where it was.
  size_t at = 0;
  for (const std::string& name : names) {
    const size_t found = answer.find(name, at);
    EXPECT_NE(found, std::string::npos) << name << " in " << answer;
    at = found == std::string::npos ? at : found;
  }
  // The first id of the array has been asked, so the array in the submitted answer now starts at
  // 1578.
  EXPECT_NE(answer.find("question_array=1578%20287%20"), std::string::npos) << answer;
  // The submitted answer is counted once.
  EXPECT_EQ(m_frame->GetAnswerCounters().GetAnswerCount(), 1);
}

TEST_F(MainWindow, AboutOpensAndCloses) {
  // Both OK and Cancel close the About box, and neither adds a history entry.
  for (int closing : {wxID_OK, wxID_CANCEL}) {
    DialogHook user;
    user.answer(closing);
    command(wxID_ABOUT);
    ASSERT_EQ(user.shown.size(), 1u);
    const ShownDialog& about = user.shown[0];
    EXPECT_EQ(about.title, "About the program");
    EXPECT_EQ(about.tabs, (std::vector<wxString>{"About"}));
    EXPECT_EQ(about.notebookSize, wxSize(500, 400));
    EXPECT_NE(about.page.find("<h1>About this copy of Morphodrill</h1>"), wxString::npos);
    EXPECT_NE(about.page.find(wxString("<a href=\"") + kDefaultWebSite + "\">"),
              wxString::npos);
  }
  EXPECT_EQ(history(), (Urls{"home:"}));
}

TEST_F(MainWindow, TheWebSiteIsASetting) {
  // The first visit uses the default site. The setting written afterwards is what the web tool
  // uses next, so the site is read at each command.
  command(ID_VISIT_WEBSITE);
  WriteSetting("/Update/WebSite", wxString("http://mirror.test/"));
  command(ID_WEB_HOME);
  EXPECT_EQ(m_launcher->urls, (std::vector<wxString>{kDefaultWebSite, "http://mirror.test/"}));

  // When the launcher fails, the box names the site taken from the setting.
  m_launcher->starts = false;
  DialogHook user;
  command(ID_VISIT_WEBSITE);
  ASSERT_EQ(user.shown.size(), 1u);
  EXPECT_EQ(user.shown[0].title, "Could not launch web browser");
  EXPECT_EQ(user.shown[0].message,
            "Sorry, I could not launch the web browser.\nPlease open your web browser and "
            "visit:\n\nhttp://mirror.test/");
}

/* The widget refuses a page whose picture makes the image handler throw
 * (a location of four pieces); the page view takes the focus all the
 * same, and the router reports the refusal. */
TEST_F(MainWindow, ARefusedPageTakesTheFocusToo) {
  MyHtmlWindow* html = m_frame->GetHtmlWindow();
  wxWindow* elsewhere = new wxTextCtrl(m_frame, wxID_ANY);
  // A text control takes the focus first, so a later move of the focus to the page view can be
  // seen.
  elsewhere->SetFocus();
  PumpEvents();
  // Notes whether SetFocus worked on this display; the focus check below runs only when it did.
  const bool focus_moves = wxWindow::FindFocus() == elsewhere;
  const wxString page =
      "<?xml version='1.0'?><html><body><img src=\"imgfs:a/b/c/d\"/></body></html>";
  std::string error;
  EXPECT_FALSE(html->SetPage(page, error));
  EXPECT_EQ(error, "An unknown exception occurred while parsing HTML.");
  PumpEvents();
  if (focus_moves) {
    EXPECT_EQ(wxWindow::FindFocus(), html);
  }
  DialogHook user;
  // The reported message is the prefix followed by the widget's error text.
  m_frame->SetPageOrReport(page, kStatisticsPageErrorPrefix);
  ASSERT_EQ(user.shown.size(), 1u);
  EXPECT_EQ(user.shown[0].message,
            "Error in setting page in window:\nAn unknown exception occurred while parsing "
            "HTML.");
  elsewhere->Destroy();
}

TEST_F(MainWindow, AStoredPictureThatIsNoPngIsAnEmptyBitmapSilently) {
  // Stores base64 data under a .png name whose bytes are no PNG picture.
  MRDApp::GetMRDEnv()->storePicture("broken.png", "bm90IGEgcGljdHVyZQ==");
  CountingLog log;
  EXPECT_FALSE(MRDFrame::LoadStoredBitmap("broken.png").IsOk());
  EXPECT_FALSE(MRDFrame::LoadStoredBitmap("missing.png").IsOk());
  // A picture that is in the copied database loads.
  EXPECT_TRUE(MRDFrame::LoadStoredBitmap("home.png").IsOk());
  // Neither the broken picture nor the missing one writes any log message.
  EXPECT_EQ(log.messages(), 0);
}

TEST_F(MainWindow, WithoutALanguageEnvironmentTheWindowCannotBeMade) {
  // The frame is destroyed and the environment moved out, so the application has no MRDEnv when
  // the new frame is made.
  destroyFrame();
  std::unique_ptr<MRDEnv> env = std::move(m_state.m_mrdEnv);
  try {
    new TestFrame(nullptr, wxID_ANY, "Morphodrill", wxDefaultPosition, wxSize(400, 300),
                  wxDEFAULT_FRAME_STYLE);
    ADD_FAILURE() << "made";
  } catch (const MonadexException& exception) {
    // The constructor throws when it tries to load its first stored picture. No frame and no
    // answer counters are left registered.
    EXPECT_EQ(exception.text(), "MonadexException:mrdenv:379:MRDEnv not found for filename: "
                                "toolbar_background.png");
  }
  EXPECT_EQ(MRDApp::GetFrame(), nullptr);
  EXPECT_EQ(MRDApp::GetAnswerCounters(), nullptr);
  // The environment is put back so the state owns it again until the fixture ends.
  m_state.m_mrdEnv = std::move(env);
}

TEST_F(MainWindow, GetFrameIsNullOnceTheFrameIsGone) {
  EXPECT_EQ(MRDApp::GetFrame(), m_frame);
  EXPECT_EQ(MRDApp::GetAnswerCounters(), &m_frame->GetAnswerCounters());
  // Sounds are turned off before the frame is destroyed. Destroying the frame writes PlaySounds=0
  // to the test's own configuration store.
  m_frame->GetAnswerCounters().SetPlaySounds(false);
  destroyFrame();
  EXPECT_EQ(MRDApp::GetFrame(), nullptr);
  EXPECT_EQ(MRDApp::GetAnswerCounters(), nullptr);
  EXPECT_NE(m_home.storeText().find("PlaySounds=0"), std::string::npos) << m_home.storeText();
}

}  // namespace
