// The keyboard and the pointer in forms, as the X server delivers them:
// after a page is set and the window takes the focus, the focus is on the
// page's first enabled control, the arrows move the selection of the
// focused radio box, Enter submits its form, as the form's button does, and
// Tab goes from one enabled control to the next.  On a page of more forms
// than the budget of native controls, every button and field shows on the
// screen and takes the user's clicks, typing and Enter.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "gui_test.h"
#include "screen_pixels.h"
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
  // The cell of a control of a form, or null.
  const VeskHtmlWidgetCell* Cell(int form, const std::string& name) {
    const VeskHtmlFormsMap* forms = html->GetFormsMap();
    if (!forms || !forms->count(form)) return nullptr;
    const VeskHtmlFormControl* control = forms->at(form)->findControl(name);
    return control ? control->cell : nullptr;
  }
  // Scrolls the cell into view; its rectangle in the client area.
  wxRect InView(const VeskHtmlCell& cell) {
    const int unit = VeskHtmlWindow::kScrollUnit;
    html->Scroll(0, std::max(0, cell.GetAbsPos().y - 50) / unit);
    html->Update();
    Settle();
    return wxRect(cell.GetAbsPos() - html->GetViewStart() * unit,
                  wxSize(cell.GetWidth(), cell.GetHeight()));
  }
  wxImage OnScreen(const wxRect& client) { return ScreenPixels(html, client); }
  // The pixels of the image as dark as text.
  static int Ink(const wxImage& image) {
    int dark = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x)
        dark += image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 100;
    return dark;
  }
  // The pointer at the middle of a rectangle of the client area, and a
  // click of the left button; a submission it asks for has arrived after.
  void ClickAt(const wxRect& client) {
    wxUIActionSimulator user;
    user.MouseMove(html->ClientToScreen(client.GetPosition() + client.GetSize() / 2));
    PumpEvents();
    user.MouseClick();
    for (int i = 0; i < 20 && html->submitted.empty(); ++i) {
      PumpEvents();
      wxMilliSleep(2);
    }
    PumpEvents();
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

// A control reached by Tab or Shift+Tab shows whole in the window, however
// far down the page it stands, and the view goes back up with the keys.
TEST_F(FormKeys, TabShowsTheControlItReaches) {
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += "line<br/>";
  const std::string button = "<form action='f'><input type='submit' value='";
  Set(button + "Top'/></form><p>" + lines + "</p>" + button + "Middle'/></form><p>" + lines +
      "</p>" + button + "Last'/></form><p>" + lines + "</p>");
  auto shows = [this](const wxString& label) {
    const wxRect panel = Button(label)->GetParent()->GetRect();
    return wxRect(html->GetClientSize()).Contains(panel);
  };
  ASSERT_EQ(wxWindow::FindFocus(), Button("Top"));
  ASSERT_FALSE(shows("Middle"));
  const struct {
    int modifiers;
    const char* reached;
  } steps[] = {{wxMOD_NONE, "Middle"}, {wxMOD_NONE, "Last"},
               {wxMOD_SHIFT, "Middle"}, {wxMOD_SHIFT, "Top"}};
  for (const auto& step : steps) {
    Press(WXK_TAB, step.modifiers);
    EXPECT_EQ(wxWindow::FindFocus(), Button(step.reached)) << step.reached;
    EXPECT_TRUE(shows(step.reached)) << step.reached;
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

// Forms of a button each, half again as many as the page's native buttons,
// in a window that shows them all: each form's button shows on the screen
// with its label, and a click on it sends that form.  The pointer of the X
// server clicks the first and last native and drawn buttons; the others
// get the toolkit's events (a native button's click, the window's press
// and release over a drawn one).
TEST_F(FormKeys, EveryButtonOfManyFormsShowsAndSubmits) {
  frame->SetClientSize(1000, 900);
  const int count = kMaxFormButtons * 3 / 2;
  std::string body;
  for (int k = 1; k <= count; ++k) {
    const std::string number = std::to_string(k);
    body += "<form action='f" + number + "'><input type='submit' value='Go " + number +
            "'/></form>";
  }
  Set(body);
  const wxImage screen = OnScreen(html->GetClientRect());
  for (int k = 1; k <= count; ++k) {
    const std::string number = std::to_string(k);
    const VeskHtmlWidgetCell* cell = Cell(k, "submit");
    ASSERT_NE(cell, nullptr) << "form " << k << " shows no button";
    const wxRect shown(cell->GetAbsPos(), wxSize(cell->GetWidth(), cell->GetHeight()));
    ASSERT_TRUE(html->GetClientRect().Contains(shown)) << k;
    EXPECT_GT(Ink(screen.GetSubImage(shown)), 20)
        << "form " << k << ": no label on the screen";
    html->submitted.clear();
    html->actions.clear();
    const bool native = cell->GetWindow() != nullptr;
    EXPECT_EQ(native, k <= kMaxFormButtons) << k;
    if (k == 1 || k == kMaxFormButtons || k == kMaxFormButtons + 1 || k == count) {
      ClickAt(shown);
    } else if (native) {
      wxButton* button = static_cast<VeskHtmlButtonPanel*>(cell->GetWindow())->GetButton();
      wxCommandEvent click(wxEVT_BUTTON, button->GetId());
      click.SetEventObject(button);
      button->GetEventHandler()->ProcessEvent(click);
    } else {
      const wxPoint middle = shown.GetPosition() + shown.GetSize() / 2;
      for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent mouse(type);
        mouse.SetPosition(middle);
        mouse.SetEventObject(html);
        html->GetEventHandler()->ProcessEvent(mouse);
      }
    }
    PumpEvents();
    ASSERT_EQ(html->submitted.size(), 1u) << "form " << k;
    EXPECT_EQ(html->actions[0], "f" + number);
    EXPECT_EQ(html->submitted[0], VeskHtmlFormValues({{"submit", "Go " + number}}));
  }
}

// One form more than the page's native fields, each a field and a button on
// a line of its own:
// the last form's field and button show on the screen where those of the
// form before stand, a line lower.  A click on the field gives it a native
// field with the keys; what is typed there and Enter send the form.
TEST_F(FormKeys, TheFieldAndButtonPastTheBudgetTakeTheUser) {
  const int count = kMaxFormPanels + 1;
  std::string body;
  for (int k = 1; k <= count; ++k) {
    const std::string number = std::to_string(k);
    body += "<form action='f" + number + "'><input type='text' name='t' value='v" + number +
            "'/><input type='submit' value='Go'/></form><br/>";
  }
  Set(body);
  for (const char* name : {"t", "submit"}) {
    const VeskHtmlWidgetCell* before = Cell(count - 1, name);
    const VeskHtmlWidgetCell* last = Cell(count, name);
    ASSERT_NE(last, nullptr) << "the last form shows no " << name;
    ASSERT_NE(before->GetWindow(), nullptr) << name;
    EXPECT_EQ(last->GetWindow(), nullptr) << name;
    EXPECT_EQ(last->GetAbsPos().x, before->GetAbsPos().x) << name;
    EXPECT_GT(last->GetAbsPos().y, before->GetAbsPos().y) << name;
    EXPECT_EQ(last->GetWidth(), before->GetWidth()) << name;
    EXPECT_EQ(last->GetHeight(), before->GetHeight()) << name;
    EXPECT_GT(Ink(OnScreen(InView(*last))), 20) << name << ": nothing on the screen";
  }
  const VeskHtmlWidgetCell* field = Cell(count, "t");
  const wxRect shown = InView(*field);
  ClickAt(shown);
  ASSERT_NE(field->GetWindow(), nullptr) << "no native field after the click";
  EXPECT_EQ(field->GetWindow()->GetRect(), shown);
  auto* text = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
  ASSERT_NE(text, nullptr) << "the keys do not reach the field";
  EXPECT_EQ(text->GetParent(), field->GetWindow());
  EXPECT_EQ(text->GetValue(), "v" + std::to_string(count));
  Press(WXK_END);
  wxUIActionSimulator user;
  user.Text("x");
  Press(WXK_RETURN);
  ASSERT_EQ(html->submitted.size(), 1u);
  EXPECT_EQ(html->actions[0], "f" + std::to_string(count));
  EXPECT_EQ(html->submitted[0],
            VeskHtmlFormValues({{"submit", "Go"}, {"t", "v" + std::to_string(count) + "x"}}));
}

// Keys typed in a field that was handed its value otherwise for display (a
// first-strong isolate as the isolate it resolves to, embeddings past the
// deepest level as zero-width spaces, a value cut where it could not show)
// change the page's value where they were typed, and the form sends the
// rest of it as the page gave it.
TEST_F(FormKeys, KeysTypedInAFieldEditThePagesValue) {
  const std::string fsi = "\xe2\x81\xa8", pdi = "\xe2\x81\xa9", lre = "\xe2\x80\xaa";
  std::string embeddings, letters;
  for (int k = 0; k < 70; ++k) embeddings += lre;
  for (int k = 0; k < 20000; ++k) letters += char('a' + k % 26);
  const struct {
    std::string value;
    std::vector<int> keys;  // a key code, or a character to type
    std::string sent;       // empty: the letters with their last shown one typed over
  } cases[] = {
      {"a" + fsi + "b" + pdi, {WXK_END, 'x'}, "a" + fsi + "b" + pdi + "x"},
      {"a" + embeddings + "b", {WXK_END, 'x'}, "a" + embeddings + "bx"},
      {"a" + fsi + "b" + pdi + "c",
       {WXK_HOME, WXK_DELETE, 'y', WXK_END, WXK_BACK},
       "y" + fsi + "b" + pdi},
      {letters, {WXK_END, WXK_BACK, 'x'}, std::string()},
  };
  for (const auto& c : cases) {
    html->submitted.clear();
    Set("<form action='f'><input type='text' name='t' value='" + c.value + "'/></form>");
    auto* text = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
    ASSERT_NE(text, nullptr) << c.value.substr(0, 20) << ": the keys do not reach the field";
    const size_t shown = size_t(text->GetLastPosition());
    wxUIActionSimulator user;
    for (int key : c.keys) {
      if (key < 128 && std::isalpha(key))
        user.Text(std::string(1, char(key)).c_str());
      else
        user.Char(key);
      Settle();
    }
    Press(WXK_RETURN);
    ASSERT_EQ(html->submitted.size(), 1u) << c.value.substr(0, 20);
    std::string sent = c.sent;
    if (sent.empty()) {
      ASSERT_LT(shown, c.value.size()) << "the letters are not cut";
      sent = c.value.substr(0, shown - 1) + "x" + c.value.substr(shown);
    }
    EXPECT_EQ(html->submitted[0].at("t"), sent) << c.value.substr(0, 20);
  }
}

}  // namespace
