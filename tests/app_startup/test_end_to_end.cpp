/*
 * The finished program end to end under Xvfb, on the staged data root
 * with its language database: the program's own start-up inside the test
 * process, then a whole quiz walked by the pointer (the X server's own
 * clicks at the screen positions of links and controls): the front page,
 * the choose pages, a start page, questions answered right and wrong, the
 * answers, the evaluation with its grade; and questions answered with the
 * keys alone.  Every step checks the page text, the counters and the
 * history, and leaves a screenshot in the build's screenshots/ folder.
 * CTest runs it at GDK_SCALE 1 and 2; at 2 the widget's "@2x" requests
 * reach the high-resolution pictures.
 *
 * Under a window manager of its own (icewm) at the program's own window
 * size, with GTK's scroll bars as a desktop has them, at scale 1 and 2 (where
 * the window is the whole work area), a full-parsing run over words that two
 * verbs share and a wrong answer with long lists: every reading of a word
 * counts, the way on and the verdict are in view when an answer page
 * appears, with all that stands beside the verdict, the page shows that it
 * scrolls, and a question answered again from the history says that it is
 * not counted.
 *
 * The smoke runs start bin/morphodrill itself on the same display as a
 * brand-new account would, and once with a home that cannot hold its
 * settings, see its front page on the screen and quit it with Ctrl+Q.
 * Under openbox and under jwm it starts without a word on its standard
 * error stream, and its Options dialog takes the first key on its check
 * box.  Under the same two, at scale 1 and 2, every line of an answer
 * page's verdict column keeps its margin off the rule between the columns
 * at widths of the window from the narrowest to the widest.
 */
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/gdicmn.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>
#include <wx/image.h>
#include <wx/process.h>
#include <wx/radiobox.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "answer_counters.h"
#include "font_env.h"
#include "gui_test.h"
#include "language_config.h"
#include "mrd_app.h"
#include "mrd_env.h"
#include "mrd_frame.h"
#include "mrd_fs.h"
#include "my_html_window.h"
#include "quiz_score.h"
#include "support_captured_stderr.h"
#include "support_images.h"
#include "support_pages.h"
#include "support_startup.h"
#include "tag_strings.h"
#include "veskhtml/layout/cell.h"
#include "veskhtml/layout/container.h"
#include "veskhtml/layout/inline_cells.h"
#include "veskhtml/layout/table.h"
#include "veskhtml/window/form_panels.h"

/* Last: Xlib's macros (None, Success, Bool...) would clash with names above. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace {

typedef std::vector<std::string> Urls;

/* Lets the program work until the condition holds, at most 60 s; false
 * when it never did.  The wait ends as soon as the condition holds, so the
 * long limit costs nothing on a quiet machine and spares a sanitizer build
 * on a loaded one a false failure. */
bool waitFor(const std::function<bool()>& condition) {
  wxStopWatch watch;
  while (!condition()) {
    if (watch.Time() > 60000) return false;
    wxTheApp->Yield(true);
    wxMilliSleep(5);
  }
  PumpEventsFor(30);
  return true;
}

/* The screen, as the X server shows it, into the screenshots folder;
 * answers the picture it left there. */
wxImage screenshot(const std::string& name) {
  const double scale =
      MRDApp::GetFrame() != nullptr ? MRDApp::GetFrame()->GetContentScaleFactor() : 1.0;
  const wxString folder =
      wxString::Format("%s/scale%d", MORPHODRILL_SCREENSHOT_DIR, static_cast<int>(scale));
  wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  const wxString file = folder + "/" + wxString::FromUTF8(name) + ".png";
  const wxChar* argv[] = {L"import", L"-window", L"root", file.wc_str(), nullptr};
  EXPECT_EQ(wxExecute(argv, wxEXEC_SYNC | wxEXEC_NOEVENTS), 0) << name;
  EXPECT_TRUE(wxFileName::FileExists(file)) << file;
  return wxFileName::FileExists(file) ? wxImage(file, wxBITMAP_TYPE_PNG) : wxImage();
}

/* The screen as the X server shows it. */
wxImage screenImage() {
  const TempFolder folder;
  const wxString file = wxString::FromUTF8(folder.file("screen.png"));
  const wxChar* argv[] = {L"import", L"-window", L"root", file.wc_str(), nullptr};
  if (wxExecute(argv, wxEXEC_SYNC | wxEXEC_NOEVENTS) != 0) return wxImage();
  return wxImage(file, wxBITMAP_TYPE_PNG);
}

/* How many pixels of the picture's rectangle are darker than `below` in
 * every channel (below 0xff: every pixel that is not the page's white). */
int darkPixelsIn(const wxImage& picture, const wxRect& area, int below) {
  int count = 0;
  const wxRect inside = area.Intersect(wxRect(picture.GetSize()));
  for (int y = inside.GetTop(); y <= inside.GetBottom(); ++y) {
    for (int x = inside.GetLeft(); x <= inside.GetRight(); ++x) {
      count += picture.GetRed(x, y) < below && picture.GetGreen(x, y) < below &&
               picture.GetBlue(x, y) < below;
    }
  }
  return count;
}

/* A line of ink as the screen shows it: rows that hold ink, between rows
 * that hold none, and the pixels of the page's white between its last ink
 * and the column of pixels to its right where the measure ends. */
struct InkLine {
  int top;
  int bottom;
  int margin;
};

/* Whether a reader sees ink there on the page's white: any channel below
 * 0xe0 (the faint edge of a letter, too). */
bool isInk(const wxImage& picture, int x, int y) {
  return std::min({picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y)}) <
         0xe0;
}

/* The lines of ink in the pixels left..end-1 of the rows top..bottom,
 * each with its margin to the column `end`. */
std::vector<InkLine> inkLinesBefore(const wxImage& picture, int left, int end, int top,
                                    int bottom) {
  std::vector<InkLine> lines;
  bool in_line = false;
  for (int y = top; y <= bottom; ++y) {
    int last = -1;
    for (int x = left; x < end; ++x) {
      if (isInk(picture, x, y)) last = x;
    }
    if (last < 0) {
      in_line = false;
      continue;
    }
    if (!in_line) lines.push_back(InkLine{y, y, end - 1 - last});
    in_line = true;
    lines.back().bottom = y;
    lines.back().margin = std::min(lines.back().margin, end - 1 - last);
  }
  return lines;
}

/* Records how a started process ended. */
class WatchedProcess : public wxProcess {
public:
  void OnTerminate(int, int status) override {
    ended = true;
    exitCode = status;
  }
  bool ended = false;
  int exitCode = -1;
};

/* The simulator takes the toolkit's logical coordinates and scales them
 * to the screen's device pixels itself. */
void clickAt(const wxPoint& screen) {
  wxUIActionSimulator user;
  user.MouseMove(screen);
  PumpEventsFor(30);
  user.MouseClick();
}

class EndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    startupApp().programDir = MORPHODRILL_STAGE_DIR "/bin";
    ASSERT_TRUE(startupApp().OnInit());
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].message;
    frame = MRDApp::GetFrame();
    ASSERT_NE(frame, nullptr);
    html = frame->GetHtmlWindow();
    PumpEventsFor(100);
  }
  void TearDown() override {
    if (MRDApp::GetFrame() != nullptr) MRDApp::GetFrame()->Destroy();
    PumpEventsFor(50);
    startupApp().OnExit();
  }

  std::string text() const { return pageText(*html); }
  bool shows(const std::string& fragment) const {
    return text().find(fragment) != std::string::npos;
  }
  const Urls& history() const { return frame->GetHistory().GetEntries(); }
  MRDAnswerCounters& counters() const { return frame->GetAnswerCounters(); }

  /* Scrolls the page so that the page rectangle is in view and answers
   * its screen position. */
  wxPoint bringIntoView(const wxRect& onPage) {
    const int height = html->GetClientSize().GetHeight();
    const wxPoint shown = html->CalcScrolledPosition(onPage.GetPosition());
    if (shown.y < 0 || shown.y + onPage.GetHeight() > height) {
      html->Scroll(-1, std::max(0, onPage.GetY() - height / 3) / VeskHtmlWindow::kScrollUnit);
      PumpEventsFor(50);
    }
    return html->ClientToScreen(html->CalcScrolledPosition(onPage.GetPosition()));
  }

  /* Clicks the middle of the first cell linked to the address, then waits
   * for the history to reach the address. */
  void clickLink(const std::string& href, const std::string& reached) {
    const VeskHtmlCell* cell = findLink(html->GetRootCell(), href);
    ASSERT_NE(cell, nullptr) << href << " on\n" << text();
    clickCell(*cell);
    ASSERT_TRUE(waitFor([&] { return history().back() == reached; }))
        << href << ": " << history().back();
  }

  void clickCell(const VeskHtmlCell& cell) {
    const wxRect onPage(cell.GetAbsPos(), wxSize(cell.GetWidth(), cell.GetHeight()));
    const wxPoint corner = bringIntoView(onPage);
    clickAt(corner + wxSize(onPage.GetWidth() / 2, onPage.GetHeight() / 2));
  }

  /* Presses the key as the X server delivers it: to the window under the
   * pointer, since there is no window manager to give the focus. */
  void press(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator user;
    user.MouseMove(html->GetScreenPosition() + wxSize(2, 2));
    PumpEventsFor(30);
    user.Char(key, modifiers);
    PumpEventsFor(30);
  }

  /* Enter, then waits for the history to reach an address that begins so. */
  void pressEnterTo(const std::string& reached_prefix) {
    /* A new visit, also from a page of the history: the entries after it
     * give way to it. */
    const int32_t before = frame->GetHistory().GetIndex();
    press(WXK_RETURN);
    ASSERT_TRUE(waitFor([&] {
      return frame->GetHistory().GetIndex() > before &&
             static_cast<size_t>(frame->GetHistory().GetIndex()) == history().size() - 1 &&
             history().back().find(reached_prefix) == 0;
    })) << reached_prefix
        << ": " << history().back();
  }

  /* The radio box that holds the keyboard focus, with the label (when
   * one is given) as its first item; null when the focus is elsewhere. */
  static wxRadioBox* focusedBox(const std::string& label) {
    wxRadioBox* box = dynamic_cast<wxRadioBox*>(wxWindow::FindFocus());
    if (box == nullptr || box->GetCount() == 0) return nullptr;
    if (!label.empty() && box->GetString(0) != wxString::FromUTF8(label)) return nullptr;
    return box;
  }

  /* What holds the keyboard focus, for a failure's message. */
  static std::string focusName() {
    const wxWindow* focus = wxWindow::FindFocus();
    if (focus == nullptr) return "nothing";
    return wxString(focus->GetClassInfo()->GetClassName()).ToStdString();
  }

  /* Down until the focused box shows the item of that label, which lies
   * below the chosen one; or is the chosen one already, where the caller
   * allows it (`may_be_chosen`). */
  void chooseByKeys(wxRadioBox* box, const std::string& label, bool may_be_chosen = false) {
    const int item = box->FindString(wxString::FromUTF8(label));
    if (may_be_chosen) {
      ASSERT_GE(item, box->GetSelection()) << label;
    } else {
      ASSERT_GT(item, box->GetSelection()) << label;
    }
    while (box->GetSelection() < item) press(WXK_DOWN);
    EXPECT_EQ(box->GetSelection(), item) << label;
  }

  static const VeskHtmlCell* findLink(const VeskHtmlCell* cell, const std::string& href) {
    for (; cell != nullptr; cell = cell->GetNext()) {
      if (cell->GetLink() != nullptr &&
          std::string(cell->GetLink()->GetHref().utf8_str()) == href && cell->GetWidth() > 0) {
        return cell;
      }
      if (const VeskHtmlCell* found = findLink(cell->GetFirstChild(), href)) return found;
    }
    return nullptr;
  }

  /* The page's radio box whose items include the label's beginning. */
  wxRadioBox* radioBoxWith(const std::string& label, int& item) const {
    for (wxWindow* panel : html->GetChildren()) {
      for (wxWindow* child : panel->GetChildren()) {
        wxRadioBox* box = dynamic_cast<wxRadioBox*>(child);
        if (box == nullptr) continue;
        for (unsigned i = 0; i < box->GetCount(); ++i) {
          if (std::string(box->GetString(i).utf8_str()).find(label) == 0) {
            item = static_cast<int>(i);
            return box;
          }
        }
      }
    }
    return nullptr;
  }

  /* Clicks the item of the radio box: a point of the item found through
   * the toolkit's own hit test. */
  void clickItem(wxRadioBox* box, int item) {
    const wxRect onPage(html->CalcUnscrolledPosition(box->GetParent()->GetPosition()),
                        box->GetParent()->GetSize());
    bringIntoView(onPage);
    const wxPoint origin = box->GetScreenPosition();
    const wxSize size = box->GetSize();
    for (int y = 2; y < size.y; y += 3) {
      for (int x = 2; x < size.x; x += 3) {
        const wxPoint point = origin + wxSize(x, y);
        if (box->GetItemFromPoint(point) == item) {
          clickAt(point + wxSize(4, 2));
          ASSERT_TRUE(waitFor([&] { return box->GetSelection() == item; }))
              << box->GetString(item);
          return;
        }
      }
    }
    FAIL() << "no point of " << box->GetString(item);
  }

  /* Clicks the page's button of that label and waits for the address. */
  void clickButton(const std::string& label, const std::string& reached_prefix) {
    wxButton* button = nullptr;
    for (wxWindow* panel : html->GetChildren()) {
      for (wxWindow* child : panel->GetChildren()) {
        wxButton* candidate = dynamic_cast<wxButton*>(child);
        if (candidate != nullptr && candidate->GetLabel() == wxString::FromUTF8(label)) {
          button = candidate;
        }
      }
    }
    ASSERT_NE(button, nullptr) << label << " on\n" << text();
    /* A new visit, also from a page of the history: the entries after it
     * give way to it. */
    const int32_t before = frame->GetHistory().GetIndex();
    const wxRect onPage(html->CalcUnscrolledPosition(button->GetParent()->GetPosition()),
                        button->GetParent()->GetSize());
    bringIntoView(onPage);
    clickAt(button->GetScreenPosition() + button->GetSize() / 2);
    ASSERT_TRUE(waitFor([&] {
      return frame->GetHistory().GetIndex() > before &&
             static_cast<size_t>(frame->GetHistory().GetIndex()) == history().size() - 1 &&
             history().back().find(reached_prefix) == 0;
    })) << label
        << ": " << history().back();
  }

  /* A hidden field of the shown page. */
  std::string hiddenField(const std::string& name) const {
    const std::string page(html->GetPageSource().utf8_str());
    const std::string key = "name=\"" + name + "\" value=\"";
    const size_t start = page.find(key);
    if (start == std::string::npos) return "";
    const size_t value = start + key.size();
    return page.substr(value, page.find('"', value) - value);
  }

  /* The pictures of the shown page, once it is painted, stand at the
   * display's scale: at scale 2 each is a high-resolution ("@2x") picture
   * drawn at its own pixels, none a picture of fewer pixels scaled up.
   * Answers how many pictures the page has. */
  size_t expectPicturesAtScale(const std::string& page) {
    html->Refresh();
    html->Update();
    PumpEventsFor(30);
    const double scale =
        frame->GetContentScaleFactor() >= 2 ? frame->GetContentScaleFactor() : 1;
    size_t pictures = 0;
    std::function<void(const VeskHtmlCell*)> visit = [&](const VeskHtmlCell* cell) {
      for (; cell != nullptr; cell = cell->GetNext()) {
        if (const auto* image = dynamic_cast<const VeskHtmlImageCell*>(cell)) {
          ++pictures;
          const wxBitmap* bitmap = image->GetBitmap();
          EXPECT_TRUE(bitmap != nullptr && bitmap->IsOk()) << page;
          if (bitmap == nullptr || !bitmap->IsOk()) continue;
          EXPECT_EQ(bitmap->GetScaleFactor(), scale) << page << " picture " << pictures;
          EXPECT_EQ(bitmap->GetLogicalWidth(), image->GetWidth()) << page << " " << pictures;
          EXPECT_EQ(bitmap->GetLogicalHeight(), image->GetHeight()) << page << " " << pictures;
        }
        visit(cell->GetFirstChild());
      }
    };
    visit(html->GetRootCell());
    return pictures;
  }

  void expectTally(int32_t answers, int32_t correct) {
    EXPECT_EQ(counters().GetAnswerCount(), answers);
    EXPECT_EQ(counters().GetCorrectCount(), correct);
    EXPECT_EQ(counters().GetScore(), 3 * correct - (answers - correct));
  }

  DialogHook dialogs;
  SettingsHome home;
  MRDFrame* frame = nullptr;
  MyHtmlWindow* html = nullptr;
};

TEST_F(EndToEnd, AWholeQuizByClicking) {
  const double scale = frame->GetContentScaleFactor();
  EXPECT_EQ(MRDApp::GetFontEnv()->getScale(), scale);

  /* The front page. */
  EXPECT_TRUE(shows("Welcome to Morphodrill")) << text();
  EXPECT_TRUE(shows("Dip your toes"));
  EXPECT_EQ(history(), Urls{"home:"});
  expectTally(0, 0);
  screenshot("1-front-page");
  EXPECT_EQ(expectPicturesAtScale("front page"), 1u);

  /* Choose: the Spanish button, the pronouns, the subject pronouns. */
  clickLink("quiz://spanish/choose/", "quiz://spanish/choose/");
  EXPECT_TRUE(shows("Choose Spanish quiz")) << text();
  screenshot("2-choose");
  clickLink("quiz://spanish/choose?slug=pronouns", "quiz://spanish/choose?slug=pronouns");
  clickLink("quiz://spanish/start?slug=subject_pronouns",
            "quiz://spanish/start?slug=subject_pronouns");
  EXPECT_TRUE(shows("Choose forms to quiz:")) << text();
  EXPECT_EQ(history(),
            (Urls{"home:", "quiz://spanish/choose/", "quiz://spanish/choose?slug=pronouns",
                  "quiz://spanish/start?slug=subject_pronouns"}));

  /* Start: the singular forms, multiple choice, all questions. */
  int item = -1;
  wxRadioBox* forms = radioBoxWith("Singular (", item);
  ASSERT_NE(forms, nullptr) << text();
  clickItem(forms, item);
  const std::string exercise(forms->GetString(item).utf8_str());
  const int questions = std::stoi(exercise.substr(exercise.find('(') + 1));
  ASSERT_GE(questions, 3);
  screenshot("3-start");
  clickButton("Start the quiz", "quiz://spanish/question?");

  /* Questions: right, wrong, then right to the end. */
  int32_t answers = 0;
  int32_t correct = 0;
  for (int q = 0; q < questions; ++q) {
    EXPECT_TRUE(shows("What is this form?")) << text();
    const std::string id = hiddenField("question_image_number");
    ASSERT_FALSE(id.empty());
    EXPECT_TRUE(isServedImage(wordImageFileName("spanish", std::stoi(id), false, scale >= 2)))
        << id;
    std::set<std::string> right_labels;
    for (const std::string& tag : getImageTagList("spanish", id)) {
      right_labels.insert(describeTags("spanish", tag));
    }
    const bool answer_right = q != 1;
    wxRadioBox* choice = radioBoxWith("", item);
    ASSERT_NE(choice, nullptr);
    int pick = -1;
    for (unsigned i = 0; i < choice->GetCount(); ++i) {
      const bool is_right =
          right_labels.count(std::string(choice->GetString(i).utf8_str())) != 0;
      if (is_right == answer_right && pick < 0) pick = static_cast<int>(i);
    }
    ASSERT_GE(pick, 0) << id;
    clickItem(choice, pick);
    if (q < 2) screenshot("4-question-" + std::to_string(q + 1));
    EXPECT_EQ(expectPicturesAtScale("question " + id), 1u);
    clickButton("Check answer", "quiz://spanish/answer?");

    ++answers;
    if (answer_right) ++correct;
    expectTally(answers, correct);
    EXPECT_TRUE(shows(answer_right ? "Answer is correct" : "Answer is not correct")) << text();
    if (q < 2) screenshot("5-answer-" + std::to_string(q + 1));
    EXPECT_GE(expectPicturesAtScale("answer " + id), 2u);
    const bool last = q + 1 == questions;
    clickButton(last ? "On to evaluation" : "Next question",
                last ? "quiz://spanish/evaluate?" : "quiz://spanish/question?");
  }

  /* The evaluation and its grade. */
  EXPECT_TRUE(shows("Percentage right:")) << text();
  EXPECT_TRUE(shows("Right answers: " + std::to_string(correct))) << text();
  EXPECT_TRUE(shows("Total answers: " + std::to_string(answers))) << text();
  bool trophy = false;
  std::string message;
  const std::string grade = GradeForPercentage(correct, answers, trophy, message);
  EXPECT_TRUE(shows("Your grade for this quiz")) << text();
  EXPECT_NE(findWordCell(*html, grade), nullptr) << grade << " on\n" << text();
  expectTally(answers, correct);
  EXPECT_EQ(history().size(), 4u + 2u * questions + 1u);
  screenshot("6-evaluation");
  expectPicturesAtScale("evaluation");

  /* Back over the last answer and question and forward again: the pages
   * come back, nothing is counted twice. */
  const std::string evaluation = text();
  for (int id : {ID_GO_BACK, ID_GO_BACK, ID_GO_FORWARD, ID_GO_FORWARD}) {
    wxCommandEvent step(wxEVT_MENU, id);
    frame->GetEventHandler()->ProcessEvent(step);
    PumpEventsFor(30);
    expectTally(answers, correct);
  }
  EXPECT_EQ(text(), evaluation);
  EXPECT_EQ(history().size(), 4u + 2u * questions + 1u);
  EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].message;
  /* At scale 2 the widget asked for the high-resolution pictures, and
   * the stored one came from the data. */
  EXPECT_EQ(isServedImage("Button-Spanish.png@2x"), scale >= 2);
}

/* The windows a property of the root window lists (at most `most`),
 * as the window manager has set it; none when it has not. */
std::vector<Window> rootWindowList(const char* property, long most) {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  const Atom atom = XInternAtom(display, property, False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<Window> windows;
  if (XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, most, False, XA_WINDOW,
                         &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    const Window* listed = reinterpret_cast<const Window*>(data);
    windows.assign(listed, listed + count);
  }
  if (data != nullptr) XFree(data);
  return windows;
}

/* A window manager on the test's display, as a learner's desktop has
 * one (icewm, openbox, jwm), started before the program's window and
 * ended with the test. */
class WindowManager {
public:
  explicit WindowManager(const wxString& program) {
    const wxChar* argv[] = {program.wc_str(), nullptr};
    m_pid = wxExecute(argv, wxEXEC_ASYNC, &m_process);
  }
  ~WindowManager() {
    if (m_pid <= 0 || m_process.ended) return;
    wxProcess::Kill(m_pid, wxSIGTERM);
    waitFor([&] { return m_process.ended; });
  }
  /* Whether it manages the screen: it has announced itself on the root
   * window. */
  bool manages() const {
    if (m_pid <= 0 || m_process.ended) return false;
    return rootWindowList("_NET_SUPPORTING_WM_CHECK", 1).size() == 1;
  }

private:
  WatchedProcess m_process;
  long m_pid = 0;
};

class UnderAWindowManager : public EndToEnd {
protected:
  explicit UnderAWindowManager(const char* manager_name = "icewm")
      : managerName(manager_name), manager(manager_name) {}

  void SetUp() override {
    /* GTK's scroll bars as a desktop has them: overlaid, shown only while
     * the pointer moves, unless the program keeps them. */
    unsetenv("GTK_OVERLAY_SCROLLING");
    ASSERT_TRUE(waitFor([&] { return manager.manages(); })) << managerName << " did not start";
    EndToEnd::SetUp();
  }

  /* Clicks the options of the labels, each in the radio box that has it,
   * then "Check answer". */
  void answerByClicking(const std::vector<std::string>& labels) {
    for (const std::string& label : labels) {
      int item = -1;
      wxRadioBox* box = radioBoxWith(label, item);
      ASSERT_NE(box, nullptr) << label << " on\n" << text();
      clickItem(box, item);
    }
    clickButton("Check answer", "quiz://spanish/answer?");
  }

  /* The rectangle of the view's page area on the screen. */
  wxRect viewOnScreen() const {
    return wxRect(html->ClientToScreen(wxPoint(0, 0)), html->GetClientSize());
  }

  /* Where the cell lies on the screen, in the toolkit's coordinates. */
  wxRect cellOnScreen(const VeskHtmlCell& cell) const {
    return wxRect(html->ClientToScreen(html->CalcScrolledPosition(cell.GetAbsPos())),
                  wxSize(cell.GetWidth(), cell.GetHeight()));
  }

  /* The screenshot's pixels of a rectangle in the toolkit's coordinates,
   * which at scale 2 are half as many. */
  wxRect inScreenPixels(const wxRect& logical) const {
    const int scale = static_cast<int>(frame->GetContentScaleFactor());
    return wxRect(logical.GetPosition() * scale, logical.GetSize() * scale);
  }

  /* As the answer page appears: its verdict and the button that leads on
   * are in view, and the button shows on the screen; and so is all that
   * stands beside and under the verdict before the lists (the line of an
   * answer not counted, the word, its lemmas), so that no way on was made
   * room for by pushing them out. */
  void expectVerdictAndWayOnInView(const std::string& way_on, const std::string& name) {
    const wxRect view = viewOnScreen();
    EXPECT_TRUE(wxRect(wxGetDisplaySize()).Contains(view)) << name;
    const VeskHtmlCell* verdict = findWordCell(*html, "correct");
    ASSERT_NE(verdict, nullptr) << text();
    const wxRect verdict_rect = cellOnScreen(*verdict);
    EXPECT_TRUE(view.Contains(verdict_rect)) << name << ": the verdict at " << verdict_rect.y;
    const VeskHtmlCell* table = verdict;
    while (table != nullptr && dynamic_cast<const VeskHtmlTableCell*>(table) == nullptr)
      table = table->GetParent();
    ASSERT_NE(table, nullptr) << name << ": no table holds the verdict";
    const wxRect table_rect = cellOnScreen(*table);
    EXPECT_TRUE(view.Contains(table_rect))
        << name << ": the verdict's table ends at " << table_rect.GetBottom()
        << ", the view at " << view.GetBottom();
    wxButton* button = nullptr;
    for (wxWindow* child : html->GetChildren()) {
      auto* panel = dynamic_cast<VeskHtmlButtonPanel*>(child);
      if (panel != nullptr && panel->GetButton()->GetLabel() == way_on)
        button = panel->GetButton();
    }
    ASSERT_NE(button, nullptr) << way_on << " on\n" << text();
    const wxRect button_rect(button->GetScreenPosition(), button->GetSize());
    EXPECT_TRUE(view.Contains(button_rect))
        << name << ": \"" << way_on << "\" at " << button_rect.y << ", the view ends at "
        << view.GetBottom();
    const wxImage screen = screenImage();
    ASSERT_TRUE(screen.IsOk());
    EXPECT_GT(darkPixelsIn(screen, inScreenPixels(button_rect.Intersect(view)), 0x80), 20)
        << name << ": no button to see";
    screenshot(name);
  }

  /* The verdict's column of the answer page keeps off the rule between
   * the columns as the screen shows them: the rule is the first column of
   * pixels right of the column's middle that is dark in every row the view
   * shows of it, and every line of ink left of it (the verdict, the line
   * of an answer not counted, the word) ends at least 8 pixels (16 at
   * scale 2) of the page's white before it, as a reader sees a margin, not
   * letters that touch the rule.  A page wider than its view is scrolled
   * so that the rule shows, and a column the view does not show whole so
   * that its top stands at the view's top, its lines below it; the screen
   * measured is left as a screenshot. */
  void expectTheVerdictColumnOffTheRule(const std::string& name) {
    const VeskHtmlCell* column = findWordCell(*html, "correct");
    ASSERT_NE(column, nullptr) << name << ": no verdict on\n" << text();
    while (column->GetParent() != nullptr &&
           dynamic_cast<const VeskHtmlTableCell*>(column->GetParent()) == nullptr)
      column = column->GetParent();
    const int unit = VeskHtmlWindow::kScrollUnit;
    const int beyond_rule = column->GetAbsPos().x + column->GetWidth() + 8;
    const int past_view = beyond_rule - html->GetClientSize().GetWidth();
    const int x_units = past_view > 0 ? (past_view + unit - 1) / unit : -1;
    const int y_units =
        viewOnScreen().Contains(cellOnScreen(*column)) ? -1 : column->GetAbsPos().y / unit;
    if (x_units >= 0 || y_units >= 0) {
      html->Scroll(x_units, y_units);
      html->Update();
      PumpEventsFor(50);
    }
    const int scale = static_cast<int>(frame->GetContentScaleFactor());
    const wxRect area = inScreenPixels(cellOnScreen(*column).Intersect(viewOnScreen()));
    ASSERT_GT(area.GetHeight(), 4 * scale) << name << ": the verdict's column is out of view";
    const wxImage screen = screenshot(name);
    ASSERT_TRUE(screen.IsOk());
    /* At scale 2 the screen's pixels may stand one off the toolkit's
     * coordinates: the rule is looked for in the rows within. */
    int rule = -1;
    for (int x = area.GetLeft() + area.GetWidth() / 2;
         rule < 0 && x <= area.GetRight() + 8 * scale; ++x) {
      const wxRect pixels(x, area.GetTop() + scale, 1, area.GetHeight() - 2 * scale);
      if (darkPixelsIn(screen, pixels, 0x80) == pixels.GetHeight()) rule = x;
    }
    ASSERT_GE(rule, 0) << name << ": no rule beside the verdict's column";
    const std::vector<InkLine> lines =
        inkLinesBefore(screen, area.GetLeft(), rule, area.GetTop(), area.GetBottom());
    EXPECT_GE(lines.size(), 2u) << name << ": no verdict and word to see";
    for (const InkLine& line : lines) {
      EXPECT_GE(line.margin, 8 * scale)
          << name << ": the line of rows " << line.top << "-" << line.bottom << " ends "
          << line.margin << " pixels before the rule at " << rule;
    }
  }

  /* A page taller than the view shows a scroll bar beside it, at once,
   * without the pointer over it. */
  void expectAScrollBarToSee(const std::string& name) {
    ASSERT_GT(html->GetVirtualSize().GetHeight(), html->GetClientSize().GetHeight())
        << name << ": the page is not taller than the view";
    EXPECT_LT(html->GetClientSize().GetWidth(), html->GetSize().GetWidth() - 4)
        << name << ": the scroll bar takes no room";
    PumpEventsFor(1500); /* an overlaid bar would have faded by now */
    const wxImage screen = screenImage();
    ASSERT_TRUE(screen.IsOk());
    const wxRect strip = inScreenPixels(
        wxRect(html->GetScreenPosition() + wxSize(html->GetSize().GetWidth() - 8, 0),
               wxSize(8, html->GetSize().GetHeight())));
    EXPECT_GT(darkPixelsIn(screen, strip, 0xff), strip.GetWidth() * strip.GetHeight() / 2)
        << name << ": no scroll bar to see";
  }

  bool badgeShows(const std::string& label, const std::string& value) const {
    const std::string page(html->GetPageSource().utf8_str());
    return page.find(">" + label + "</font>&#160;<font color=\"#ffffff\" size=\"-2\">" +
                     value + "</font>") != std::string::npos;
  }

  const std::string managerName;
  WindowManager manager;
};

/* A full-parsing run of all verb forms, started as the start form starts
 * it, over di (dar's preterite, decir's imperative), leyerais answered as
 * a plural of the first person (wrong, with long lists) and fue (ser's and
 * ir's preterite); then fue answered again from the history. */
TEST_F(UnderAWindowManager, EveryReadingCountsTheWayOnIsInViewAndTheHistorySaysWhatCounted) {
  const wxSize size = frame->GetSize();
  std::printf("The window: %dx%d, its page view %dx%d\n", size.x, size.y,
              html->GetClientSize().x, html->GetClientSize().y);
  const std::string di = imageOf("spanish", "di", "dar");
  const std::string fue = imageOf("spanish", "fue", "ser");
  frame->GoToURL("quiz://spanish/question?question_limit=all&right_answers=0&no_of_answers=0&"
                 "quiz_name=All_forms&quiz_kind=fullparse&question_array=" +
                     di + "%20" + imageOf("spanish", "leyerais", "leer") + "%20" + fue +
                     "%20V....",
                 false);
  PumpEventsFor(100);
  ASSERT_TRUE(shows("What is this form?")) << text();

  /* di as decir's imperative: right, both verbs shown. */
  answerByClicking({"imperative", "second person", "singular"});
  expectTally(1, 1);
  EXPECT_TRUE(shows("Answer is correct")) << text();
  EXPECT_TRUE(shows("meaning 'to give'")) << text();
  EXPECT_TRUE(shows("meaning 'to say, to tell'")) << text();
  expectVerdictAndWayOnInView("Next question", "8-di-answered-as-imperative");
  clickButton("Next question", "quiz://spanish/question?");

  /* leyerais as a plural of the first person: wrong, long lists. */
  answerByClicking({"subjunctive", "imperfect", "first person", "plural"});
  expectTally(2, 1);
  EXPECT_TRUE(shows("Answer is not correct")) << text();
  EXPECT_TRUE(shows("Your answer corresponds to one of the following forms:")) << text();
  expectVerdictAndWayOnInView("Next question", "9-leyerais-answered-as-first-person");
  expectAScrollBarToSee("leyerais");
  clickButton("Next question", "quiz://spanish/question?");

  /* fue: right, both verbs shown; the last question. */
  answerByClicking({"indicative", "preterite", "third person", "singular"});
  expectTally(3, 2);
  EXPECT_TRUE(shows("meaning 'to be'")) << text();
  EXPECT_TRUE(shows("meaning 'to go'")) << text();
  EXPECT_FALSE(shows("not counted")) << text();
  expectVerdictAndWayOnInView("On to evaluation", "10-fue-answered");

  /* Back to fue's question, answered wrong now: nothing counts, and the
   * page says so, naming the verdict that was counted under this answer's
   * own. */
  wxCommandEvent back(wxEVT_MENU, ID_GO_BACK);
  frame->GetEventHandler()->ProcessEvent(back);
  PumpEventsFor(100);
  ASSERT_TRUE(shows("What is this form?")) << text();
  answerByClicking({"indicative", "preterite", "first person", "singular"});
  expectTally(3, 2);
  EXPECT_TRUE(shows("Answer is not correct")) << text();
  EXPECT_TRUE(shows("This question was answered before, and that answer was counted as "
                    "correct; this answer is not counted."))
      << text();
  EXPECT_TRUE(badgeShows("Remaining", "0"));
  expectVerdictAndWayOnInView("On to evaluation", "11-fue-answered-again");
  expectTheVerdictColumnOffTheRule("11-fue-answered-again");

  /* The first answer page from the history: the verdict that counted,
   * and the badges of the run as it stands. */
  while (frame->GetHistory().GetIndex() > 2) {
    frame->GetEventHandler()->ProcessEvent(back);
    PumpEventsFor(30);
  }
  EXPECT_TRUE(shows("Answer is correct")) << text();
  EXPECT_TRUE(shows("This answer was counted before; it is not counted again.")) << text();
  EXPECT_TRUE(badgeShows("Remaining", "0"));
  EXPECT_TRUE(badgeShows("Incorrect", "1"));
  expectTally(3, 2);
  expectTheVerdictColumnOffTheRule("12-di-from-the-history");
  EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].message;
}

/* The answer page's verdict column under the window managers of two
 * desktops, at scale 1 and 2: a multiple-choice question answered right by
 * the pointer, then again from the history by the keys and wrong, so that
 * the column holds its longest lines (the verdict "Answer is not correct"
 * and the line of an answer not counted) above the word.  At each width of
 * the window every line keeps its margin off the rule.  The widths, in the
 * screen's pixels, run from the narrowest a learner is taken to drag the
 * window to, where the page is wider than its view at scale 2, and take in
 * those where the verdict only just fits its column (524 and 530 at scale
 * 1, 720, 1034 and 1040 at scale 2) and 1024, a screen's width that the
 * window fills at scale 2. */
class TheVerdictColumn : public UnderAWindowManager,
                         public ::testing::WithParamInterface<const char*> {
protected:
  TheVerdictColumn() : UnderAWindowManager(GetParam()) {}

  /* The window so many pixels of the screen wide, as a learner drags its
   * edge, and the page laid out anew for it from its top. */
  void resizeTo(int screen_pixels) {
    const int width = screen_pixels / static_cast<int>(frame->GetContentScaleFactor());
    frame->SetSize(wxSize(width, frame->GetSize().y));
    ASSERT_TRUE(waitFor([&] { return frame->GetSize().x == width; }))
        << managerName << " keeps the window " << frame->GetSize().x << " wide, not " << width;
    html->Scroll(0, 0);
    html->Refresh();
    html->Update();
    PumpEventsFor(100);
  }
};

TEST_P(TheVerdictColumn, KeepsItsMarginOffTheRuleAtEveryWidth) {
  frame->GoToURL("quiz://spanish/question?question_limit=all&right_answers=0&no_of_answers=0&"
                 "quiz_name=Imperfect_subjunctive&quiz_kind=multiplechoice&question_array=" +
                     imageOf("spanish", "diera", "dar") + "%20" +
                     imageOf("spanish", "leyerais", "leer") + "%20VSI..",
                 false);
  PumpEventsFor(100);
  ASSERT_TRUE(shows("What is this form?")) << text();
  const std::string id = hiddenField("question_image_number");
  std::set<std::string> right_labels;
  for (const std::string& tag : getImageTagList("spanish", id))
    right_labels.insert(describeTags("spanish", tag));
  int item = -1;
  wxRadioBox* choices = radioBoxWith("", item);
  ASSERT_NE(choices, nullptr) << text();
  int right = -1;
  for (unsigned i = 0; i < choices->GetCount() && right < 0; ++i) {
    if (right_labels.count(std::string(choices->GetString(i).utf8_str())) != 0)
      right = static_cast<int>(i);
  }
  ASSERT_GE(right, 0) << id << " has no right choice";
  clickItem(choices, right);
  clickButton("Check answer", "quiz://spanish/answer?");
  ASSERT_TRUE(shows("Answer is correct")) << text();

  wxCommandEvent back(wxEVT_MENU, ID_GO_BACK);
  frame->GetEventHandler()->ProcessEvent(back);
  PumpEventsFor(100);
  choices = focusedBox("");
  ASSERT_NE(choices, nullptr) << "no focus on the choices of " << id;
  std::string wrong_label;
  for (int i = choices->GetSelection(); i < static_cast<int>(choices->GetCount()); ++i) {
    const std::string label(choices->GetString(i).utf8_str());
    if (wrong_label.empty() && right_labels.count(label) == 0) wrong_label = label;
  }
  ASSERT_FALSE(wrong_label.empty()) << id;
  chooseByKeys(choices, wrong_label, true);
  pressEnterTo("quiz://spanish/answer?");
  ASSERT_TRUE(shows("Answer is not correct")) << text();
  ASSERT_TRUE(shows("that answer was counted as correct; this answer is not counted."))
      << text();

  for (const int width : {500, 510, 524, 530, 720, 1024, 1034, 1040}) {
    resizeTo(width);
    expectTheVerdictColumnOffTheRule("verdict-column-under-" + managerName + "-" +
                                     std::to_string(width));
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, TheVerdictColumn, ::testing::Values("openbox", "jwm"),
                         [](const ::testing::TestParamInfo<const char*>& manager) {
                           return std::string(manager.param);
                         });

/* The keyboard alone answers questions: every question page opens with
 * the focus on its first enabled choice, for "Dip your toes" as for a
 * full-parsing quiz of one tense, whose locked mood and tense come first;
 * Down chooses, Tab goes to the next choice, Enter checks the answer and
 * goes on. */
TEST_F(EndToEnd, QuestionsAnsweredWithTheKeyboard) {
  const VeskHtmlCell* dip = findWordCell(*html, "Dip");
  ASSERT_NE(dip, nullptr) << text();
  clickCell(*dip);
  ASSERT_TRUE(waitFor([&] { return history().back().find("quiz://spanish/question?") == 0; }))
      << history().back();
  wxRadioBox* choices = focusedBox("");
  ASSERT_NE(choices, nullptr) << "no focus on the answers";
  /* Down to the first reading that the database gives the word, Enter:
   * the walk's first right answer. */
  std::set<std::string> right_labels;
  for (const std::string& tag :
       getImageTagList("spanish", hiddenField("question_image_number"))) {
    right_labels.insert(describeTags("spanish", tag));
  }
  std::string right_label;
  for (unsigned i = 0; i < choices->GetCount() && right_label.empty(); ++i) {
    const std::string label(choices->GetString(i).utf8_str());
    if (right_labels.count(label) != 0) right_label = label;
  }
  ASSERT_FALSE(right_label.empty()) << text();
  /* The right reading may be the first, which the page chose already. */
  chooseByKeys(choices, right_label, true);
  pressEnterTo("quiz://spanish/answer?");
  EXPECT_TRUE(shows("Answer is correct")) << right_label << "\n" << text();
  EXPECT_EQ(counters().GetAnswerCount(), 1);
  pressEnterTo("quiz://spanish/question?");
  EXPECT_TRUE(shows("What is this form?")) << text();

  /* The start page by keys too: the forms, Tab to the quiz kind, Down to
   * full parsing, Enter. */
  frame->GoToURL("quiz://spanish/start?slug=imperfect_subjunctive", false);
  PumpEventsFor(50);
  press(WXK_TAB);
  ASSERT_NE(focusedBox("Multiple choice (single answer)"), nullptr);
  press(WXK_DOWN);
  pressEnterTo("quiz://spanish/question?");
  ASSERT_EQ(hiddenField("quiz_kind"), "fullparse");
  for (int q = 0; q < 2; ++q) {
    const std::string id = hiddenField("question_image_number");
    const std::string tag = getImageTagList("spanish", id).at(0); /* ":VSI3P:" */
    ASSERT_EQ(tag.substr(0, 4), ":VSI") << id;
    screenshot("8-keys-question-" + std::to_string(q + 1));
    wxRadioBox* person = focusedBox("Person");
    ASSERT_NE(person, nullptr) << "the focus is not on the first enabled choice";
    chooseByKeys(person, getLanguageString("spanish", "person-" + tag.substr(4, 1)));
    press(WXK_TAB);
    wxRadioBox* number = focusedBox("Number");
    ASSERT_NE(number, nullptr) << "Tab did not reach the number";
    chooseByKeys(number, getLanguageString("spanish", "number-" + tag.substr(5, 1)));
    /* Tab goes round the enabled controls and nothing else: the button,
     * the person again (past the toolbar and the locked features), and
     * back to the button, where Enter checks the answer. */
    press(WXK_TAB);
    const wxWindow* button = wxWindow::FindFocus();
    ASSERT_TRUE(button != nullptr && button->GetLabel() == "Check answer");
    press(WXK_TAB);
    EXPECT_EQ(wxWindow::FindFocus(), person) << focusName();
    press(WXK_TAB, wxMOD_SHIFT);
    EXPECT_EQ(wxWindow::FindFocus(), button);
    pressEnterTo("quiz://spanish/answer?");
    EXPECT_TRUE(shows("Answer is correct")) << id << " " << tag << "\n" << text();
    pressEnterTo("quiz://spanish/question?");
  }
  /* Three answers, each of them right. */
  expectTally(3, 3);
}

/* The lemmas' pictures in the quiz titles of the irregular verbs, each
 * a small picture beside its gloss. */
TEST_F(EndToEnd, TheLemmaPicturesOfTheQuizTitlesStandAtTheDisplaysScale) {
  frame->GoToURL("quiz://spanish/choose?slug=irregular_verbs", false);
  PumpEventsFor(50);
  EXPECT_TRUE(shows("to be able to")) << text();
  screenshot("7-irregular-verbs");
  EXPECT_GE(expectPicturesAtScale("irregular verbs"), 10u);
}

/* F1 opens the User's Guide, which the program's own start-up makes
 * readable, without a toolkit message on the console. */
TEST_F(EndToEnd, TheHelpOpensWithoutToolkitCriticals) {
  const TempFolder folder;
  std::string written;
  {
    CapturedStderr captured(folder.file("stderr.txt"));
    wxCommandEvent f1(wxEVT_MENU, wxID_HELP);
    frame->ProcessWindowEvent(f1);
    PumpEventsFor(200);
    written = captured.text();
  }
  EXPECT_EQ(written.find("CRITICAL"), std::string::npos) << written;
  EXPECT_EQ(written.find("WARNING"), std::string::npos) << written;
  wxHtmlHelpController* help = frame->GetHelpController();
  ASSERT_NE(help, nullptr);
  ASSERT_NE(help->GetFrame(), nullptr);
  EXPECT_TRUE(help->GetFrame()->IsShown());
  EXPECT_EQ(help->GetHelpWindow()->GetHtmlWindow()->GetOpenedPageTitle(),
            "Welcome to Morphodrill");
  help->GetFrame()->Close(true);
  PumpEventsFor(50);
}

/* How many pixels of the screen show the colour. */
int countOnScreen(const wxColour& colour) {
  const wxImage picture = screenImage();
  if (!picture.IsOk()) return 0;
  int count = 0;
  for (int y = 0; y < picture.GetHeight(); ++y) {
    for (int x = 0; x < picture.GetWidth(); ++x) {
      count += picture.GetRed(x, y) == colour.Red() &&
               picture.GetGreen(x, y) == colour.Green() &&
               picture.GetBlue(x, y) == colour.Blue();
    }
  }
  return count;
}

/* Starts bin/morphodrill, sees its front page on the screen, lets
 * `meanwhile` (when given) use it and quits it with Ctrl+Q; what it wrote
 * to the standard error stream goes to said. */
void runTheProgram(const std::string& screenshot_name, std::string& said,
                   const std::function<void()>& meanwhile = nullptr) {
  wxInitAllImageHandlers();
  WatchedProcess* process = new WatchedProcess();
  process->Redirect();
  const wxString program = MORPHODRILL_STAGE_DIR "/bin/morphodrill";
  const wxChar* argv[] = {program.wc_str(), nullptr};
  const long pid = wxExecute(argv, wxEXEC_ASYNC, process);
  ASSERT_GT(pid, 0);
  /* Read as it comes, so that no full pipe stops the program. */
  const auto drain = [&] {
    char buffer[4096];
    while (process->IsInputAvailable())
      process->GetInputStream()->Read(buffer, sizeof(buffer));
    while (process->IsErrorAvailable()) {
      said.append(buffer, process->GetErrorStream()->Read(buffer, sizeof(buffer)).LastRead());
    }
  };

  /* Its window appears and shows the front page's heading (#24356a). */
  EXPECT_TRUE(waitFor([&] {
    drain();
    return countOnScreen(wxColour(0x24, 0x35, 0x6a)) > 200;
  })) << "no front page of the program on the screen";
  screenshot(screenshot_name);
  if (meanwhile) meanwhile();

  /* Ctrl+Q, with the pointer over the window (in the middle of the
   * screen, where it is centred), ends it well. */
  wxUIActionSimulator user;
  const wxSize screen = wxGetDisplaySize();
  user.MouseMove(screen.x / 2, screen.y / 2);
  PumpEventsFor(100);
  user.Char('q', wxMOD_CONTROL);
  const bool ended = waitFor([&] {
    drain();
    return process->ended;
  });
  EXPECT_TRUE(ended) << "the program did not quit on Ctrl+Q";
  if (ended) {
    EXPECT_EQ(process->exitCode, 0);
    drain();
    delete process;
  } else {
    wxProcess::Kill(pid, wxSIGKILL);
  }
}

/* As a brand-new account starts it: an empty home without .config. */
TEST(TheProgram, StartsShowsTheFrontPageAndQuitsOnCtrlQ) {
  const SettingsHome home;
  std::string said;
  runTheProgram("program-front-page", said);
  EXPECT_NE(readWholeFile(home.settingsFile()).find("DateOfLastCheck="), std::string::npos);
  EXPECT_EQ(said.find("settings file"), std::string::npos) << said;
}

/* A home that cannot hold the settings (a file): the same, with one line
 * on the standard error stream that says so, and no box. */
TEST(TheProgram, RunsWhereItCannotStoreItsSettings) {
  const SettingsHome home;
  const std::string file = home.path() + "/a-file";
  writeWholeFile(file, "");
  setenv("HOME", file.c_str(), 1);
  std::string said;
  runTheProgram("program-without-settings", said);
  ExpectLinesNamingTheSettings(said, file, 1);
  EXPECT_EQ(readWholeFile(file), "");
}

/* The screen rectangle of the shown top-level window of that title
 * among those the window manager lists; empty when it lists none. */
wxRect listedWindow(const std::string& title) {
  GdkDisplay* gdk_display = gdk_display_get_default();
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  const Window root = DefaultRootWindow(display);
  wxRect found;
  /* A listed window may go while it is read. */
  gdk_x11_display_error_trap_push(gdk_display);
  for (const Window window : rootWindowList("_NET_CLIENT_LIST", 1024)) {
    char* name = nullptr;
    XWindowAttributes attributes;
    if (XFetchName(display, window, &name) != 0 && name != nullptr && title == name &&
        XGetWindowAttributes(display, window, &attributes) != 0 &&
        attributes.map_state == IsViewable) {
      int x = 0;
      int y = 0;
      Window child = None;
      XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
      found = wxRect(x, y, attributes.width, attributes.height);
    }
    if (name != nullptr) XFree(name);
    if (!found.IsEmpty()) break;
  }
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
  return found;
}

/* How many pixels of the screen's rectangle show the theme's blue, the
 * colour of a ticked check box; -1 without a picture of the screen. */
int bluePixelsIn(const wxRect& area) {
  const wxImage screen = screenImage();
  if (!screen.IsOk()) return -1;
  int count = 0;
  const wxRect inside = area.Intersect(wxRect(screen.GetSize()));
  for (int y = inside.GetTop(); y <= inside.GetBottom(); ++y) {
    for (int x = inside.GetLeft(); x <= inside.GetRight(); ++x) {
      count += screen.GetBlue(x, y) > screen.GetRed(x, y) + 80;
    }
  }
  return count;
}

/* The program under the window managers of two desktops, each in a run
 * of its own: openbox, which reports its decorations when asked before
 * the window shows, and jwm, which does not.  Started as a brand-new
 * account, the program writes nothing on its standard error stream.
 * Ctrl+, opens the Options dialog with the focus on "Play sounds": Space
 * unticks it and the dialog stays open; Enter then stores the setting. */
class TheProgramUnderAWindowManager : public ::testing::TestWithParam<const char*> {};

TEST_P(TheProgramUnderAWindowManager, IsQuietAndItsOptionsTakeTheFirstKey) {
  const std::string name = GetParam();
  const WindowManager manager(name);
  ASSERT_TRUE(waitFor([&] { return manager.manages(); })) << name << " did not start";
  const SettingsHome home;
  std::string said;
  runTheProgram("program-under-" + name, said, [&] {
    wxUIActionSimulator user;
    const wxSize screen = wxGetDisplaySize();
    user.MouseMove(screen.x / 2, screen.y / 2);
    PumpEventsFor(100);
    user.Char(',', wxMOD_CONTROL);
    wxRect dialog;
    ASSERT_TRUE(waitFor([&] {
      dialog = listedWindow("Options");
      return !dialog.IsEmpty() && bluePixelsIn(dialog) > 20;
    })) << "Ctrl+, opened no Options dialog with \"Play sounds\" ticked";
    /* The pointer over it, as a user with a focus that follows it has. */
    user.MouseMove(dialog.GetPosition() + dialog.GetSize() / 2);
    PumpEventsFor(300);
    screenshot("options-under-" + name);

    /* Space: either the tick goes or the dialog does. */
    user.Char(' ');
    ASSERT_TRUE(waitFor([&] {
      dialog = listedWindow("Options");
      return dialog.IsEmpty() || bluePixelsIn(dialog) == 0;
    })) << "Space changed nothing";
    PumpEventsFor(300);
    screenshot("options-after-space-under-" + name);
    dialog = listedWindow("Options");
    ASSERT_FALSE(dialog.IsEmpty()) << "Space closed the dialog";
    EXPECT_EQ(bluePixelsIn(dialog), 0) << "Space did not untick \"Play sounds\"";

    user.Char(WXK_RETURN);
    EXPECT_TRUE(waitFor([&] { return listedWindow("Options").IsEmpty(); }))
        << "Enter did not close the dialog";
    /* The program stores the choice once its dialog is gone, in its own
     * time: the file is read until it holds the choice. */
    EXPECT_TRUE(waitFor([&] {
      return readWholeFile(home.settingsFile()).find("PlaySounds=0") != std::string::npos;
    })) << readWholeFile(home.settingsFile());
  });
  EXPECT_EQ(said, "");
}

INSTANTIATE_TEST_SUITE_P(Desktops, TheProgramUnderAWindowManager,
                         ::testing::Values("openbox", "jwm"),
                         [](const ::testing::TestParamInfo<const char*>& manager) {
                           return std::string(manager.param);
                         });

}  // namespace
