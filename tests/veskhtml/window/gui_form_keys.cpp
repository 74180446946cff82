// The keyboard in a form, as the X server delivers it: after a page is set
// and the window takes the focus, the arrows move the selection of the
// focused radio box and Enter submits its form, as the form's button does.
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
  void Press(int key) {
    wxUIActionSimulator user;
    user.Char(key);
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
  // The focus in the radio box, where the window's activation puts it
  // when the page takes the focus (the test's display has no window
  // manager to activate the window).
  box->SetFocus();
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

}  // namespace
