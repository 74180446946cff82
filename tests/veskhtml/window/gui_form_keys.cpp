// The keyboard in a form, as the X server delivers it: after a page is set
// and the window takes the focus, the focus is on the page's first enabled
// control, the arrows move the selection of the focused radio box, Enter
// submits its form, as the form's button does, and Tab goes from one
// enabled control to the next.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/radiobox.h>
#include <wx/uiaction.h>

#include "gui_test.h"
#include "vesk_page.h"
#include "veskhtml/window/form_panels.h"
#include "veskhtml/window/forms.h"
#include "veskhtml/window/window.h"

namespace {

class SubmittingHtmlWindow : public VeskHtmlWindow {
public:
  explicit SubmittingHtmlWindow(wxWindow* parent) : VeskHtmlWindow(parent) {}
  void OnFormSubmit(const VeskHtmlFormValues& values, const std::string&,
                    const std::string& action) override {
    submitted.push_back(values);
    actions.push_back(action);
  }
  std::vector<VeskHtmlFormValues> submitted;
  std::vector<std::string> actions;
};

class FormKeys : public testing::Test {
protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "keys", wxPoint(0, 0));
    frame->SetClientSize(400, 300);
    html = new SubmittingHtmlWindow(frame);
    frame->Show();
    frame->Raise();
    PumpEvents();
    // Without a window manager the keys go to the window under the pointer.
    wxUIActionSimulator user;
    user.MouseMove(frame->GetScreenPosition() + wxPoint(200, 150));
    PumpEvents();
  }
  void TearDown() override {
    delete frame;
    PumpEvents();
  }

  // Sets the page and gives the window the focus, as a page change in the
  // program does.
  void Set(const std::string& body) {
    std::string error;
    ASSERT_TRUE(html->SetPage(wxString::FromUTF8(Page(body)), error)) << error;
    html->SetFocus();
    PumpEvents();
  }
  wxRadioBox* Box(const std::string& name, int form = 1) {
    const VeskHtmlFormsMap* forms = html->GetFormsMap();
    if (!forms || !forms->count(form)) return nullptr;
    VeskHtmlFormControl* control = forms->at(form)->findControl(name);
    return control && control->radioPanel ? control->radioPanel->GetRadioBox() : nullptr;
  }
  wxButton* Button(const wxString& label) {
    for (wxWindow* panel : html->GetChildren()) {
      for (wxWindow* child : panel->GetChildren()) {
        wxButton* button = dynamic_cast<wxButton*>(child);
        if (button && button->GetLabel() == label) return button;
      }
    }
    return nullptr;
  }
  void Press(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator user;
    user.Char(key, modifiers);
    Settle();
  }
  // Lets the X server's key events arrive and be handled.
  static void Settle() {
    for (int i = 0; i < 5; ++i) {
      PumpEvents();
      wxMilliSleep(10);
    }
  }

  wxFrame* frame;
  SubmittingHtmlWindow* html;
};

TEST_F(FormKeys, ArrowsChooseInTheFocusedRadioBox) {
  Set("<form action='quiz://x/answer'><input type='hidden' name='h' value='1'/>"
      "<radiobox name='choice'><option value='a' label='first' selected='true'/>"
      "<option value='b' label='second'/><option value='c' label='third'/></radiobox>"
      "<input type='submit' value='Check answer'/></form>");
  wxRadioBox* box = Box("choice");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->GetSelection(), 0);
  const struct {
    int key;
    int selection;
  } steps[] = {{WXK_DOWN, 1}, {WXK_DOWN, 2}, {WXK_UP, 1}, {WXK_UP, 0}};
  // The focus in the radio box, where the page put it (its first enabled
  // control).
  ASSERT_EQ(wxWindow::FindFocus(), box);
  PumpEvents();
  for (const auto& step : steps) {
    Press(step.key);
    EXPECT_EQ(box->GetSelection(), step.selection) << step.key;
  }
  EXPECT_TRUE(html->submitted.empty());
}

TEST_F(FormKeys, EnterSubmitsTheFormOfTheFocusedRadioBox) {
  Set("<form action='first'><radiobox name='r'><option value='x' label='x'/></radiobox>"
      "<input type='submit' value='One'/></form>"
      "<form action='second'><radiobox name='kind' disabled='true'>"
      "<option value='locked' label='locked'/></radiobox>"
      "<radiobox name='choice'><option value='a' label='first'/>"
      "<option value='b' label='second' selected='true'/></radiobox>"
      "<input type='submit' value='Two'/></form>");
  const struct {
    const char* box;
    int form;
    const char* action;
    const char* field;
    const char* value;
  } cases[] = {
      {"r", 1, "first", "r", "x"},
      {"choice", 2, "second", "kind", "locked"},
  };
  for (const auto& c : cases) {
    html->submitted.clear();
    html->actions.clear();
    wxRadioBox* box = Box(c.box, c.form);
    ASSERT_NE(box, nullptr) << c.box;
    box->SetFocus();
    PumpEvents();
    Press(WXK_RETURN);
    ASSERT_EQ(html->submitted.size(), 1u) << c.box;
    EXPECT_EQ(html->actions[0], c.action);
    EXPECT_EQ(html->submitted[0].at(c.field), c.value);
  }
  EXPECT_EQ(html->submitted[0].at("choice"), "b");
}

// A full-parsing question of one tense: the features that the quiz fixes
// come first, locked, then the open ones and the button.
const char kOneTense[] =
    "<form action='quiz://x/answer'>"
    "<radiobox name='mood' disabled='true'><option value='nothing' label='Mood'/>"
    "<option value='S' label='subjunctive' selected='true'/></radiobox>"
    "<radiobox name='tense' disabled='true'><option value='nothing' label='Tense'/>"
    "<option value='I' label='imperfect' selected='true'/></radiobox>"
    "<radiobox name='person'><option value='nothing' label='Person'/>"
    "<option value='1' label='first'/><option value='2' label='second'/>"
    "<option value='3' label='third'/></radiobox>"
    "<radiobox name='number'><option value='nothing' label='Number'/>"
    "<option value='S' label='singular'/><option value='P' label='plural'/></radiobox>"
    "<input type='submit' value='Check answer'/></form>";

const char kMultipleChoice[] =
    "<form action='quiz://x/answer'><radiobox name='choice'>"
    "<option value='a' label='first' selected='true'/><option value='b' label='second'/>"
    "</radiobox><input type='submit' value='Check answer'/></form>";

TEST_F(FormKeys, APageOpensWithTheFocusOnItsFirstEnabledChoice) {
  const struct {
    const char* before;
    const char* page;
    const char* box;
    const char* chosen; /* after Down */
  } cases[] = {
      /* The window itself held the focus: a page without controls. */
      {"<p>front page</p>", kMultipleChoice, "choice", "b"},
      /* The answer page's button held it; the locked features come first. */
      {"<form action='q'><input type='submit' value='Next question'/></form>", kOneTense,
       "person", "1"},
      {kOneTense, kOneTense, "person", "1"},
  };
  for (const auto& c : cases) {
    Set(c.before);
    Set(c.page);
    wxRadioBox* box = Box(c.box);
    ASSERT_NE(box, nullptr) << c.box;
    EXPECT_EQ(wxWindow::FindFocus(), box) << c.box;
    html->submitted.clear();
    Press(WXK_DOWN);
    Press(WXK_RETURN);
    ASSERT_EQ(html->submitted.size(), 1u) << c.box;
    EXPECT_EQ(html->submitted[0].at(c.box), c.chosen);
  }
}

TEST_F(FormKeys, TabStopsOnlyOnEnabledControls) {
  Set(kOneTense);
  const std::vector<wxWindow*> forward = {Box("number"), Button("Check answer"),
                                          Box("person")};
  ASSERT_EQ(wxWindow::FindFocus(), Box("person"));
  for (wxWindow* stop : forward) {
    Press(WXK_TAB);
    EXPECT_EQ(wxWindow::FindFocus(), stop) << stop->GetName();
  }
  for (auto stop = forward.rbegin() + 1; stop != forward.rend(); ++stop) {
    Press(WXK_TAB, wxMOD_SHIFT);
    EXPECT_EQ(wxWindow::FindFocus(), *stop) << (*stop)->GetName();
  }
}

// Keys typed at once reach the page in order before the window handles the
// submission that Enter asked for: those typed after Enter change nothing
// that is sent (a Down after Enter would move a choice on, or wrap it back
// to no choice).
TEST_F(FormKeys, KeysTypedAfterEnterChangeNothingSent) {
  const struct {
    std::vector<int> keys;
    const char* person;
    const char* number;
  } cases[] = {
      /* Enter in a radio box. */
      {{WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_TAB, WXK_DOWN, WXK_DOWN, WXK_RETURN, WXK_DOWN},
       "3", "P"},
      /* Enter on the button. */
      {{WXK_DOWN, WXK_TAB, WXK_TAB, WXK_RETURN, WXK_UP, WXK_UP, WXK_UP}, "1", "nothing"},
  };
  for (const auto& c : cases) {
    Set(kOneTense);
    html->submitted.clear();
    wxUIActionSimulator user;
    for (const int key : c.keys) user.Char(key);
    Settle();
    ASSERT_EQ(html->submitted.size(), 1u) << c.person;
    EXPECT_EQ(html->submitted[0].at("person"), c.person);
    EXPECT_EQ(html->submitted[0].at("number"), c.number);
  }
}

}  // namespace
