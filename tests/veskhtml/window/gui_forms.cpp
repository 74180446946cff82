// Forms in a window: the records the handler makes (repeated hidden names,
// radio boxes, lists, text fields, buttons, defaults), the panels and
// their identifiers and places, and submission: posted, handled on a later
// turn of the event loop with the values in byte order and "GET", dropped
// when another page has been set meanwhile.
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include "gui_test.h"
#include "vesk_page.h"
#include "vesk_shown_window.h"
#include "veskhtml/reader/utf8.h"
#include "veskhtml/window/form_panels.h"
#include "veskhtml/window/forms.h"
#include "veskhtml/window/window.h"

namespace {

struct Submission {
  VeskHtmlFormValues values;
  std::string method;
  std::string action;
};

class RecordingHtmlWindow : public VeskHtmlWindow {
public:
  explicit RecordingHtmlWindow(wxWindow* parent) : VeskHtmlWindow(parent) {}
  void OnFormSubmit(const VeskHtmlFormValues& values, const std::string& method,
                    const std::string& action) override {
    submissions.push_back({values, method, action});
  }
  std::vector<Submission> submissions;
};

// A quiz question's form: the state in hidden fields (one name twice), the
// choices, the limit, a typed answer and the button.
const char kQuestion[] =
    "<p>Which form?</p><form action='quiz://spanish/answer' method='POST'>"
    "<input type='hidden' name='right' value='3'/>"
    "<input type='hidden' name='right' value='7'/>"
    "<input value='Presente &amp; m&#225;s'/>"
    "<radiobox name='choice'><option value='a' label='first'/>"
    "<option value='b' label='second' selected='false'/><option value='c' label='third'/>"
    "</radiobox>"
    "<select name='Limit' width='90'><option value='10' label='ten'/>"
    "<option value='20' label='twenty' selected=''/></select>"
    "<input type='text' name='typed' value='yo' size='20'/>"
    "<input type='submit' value='Check answer'/></form>";

class Forms : public ShownWindowTestOf<RecordingHtmlWindow> {
protected:
  const VeskHtmlForm& Form(int number) {
    static const VeskHtmlForm none(0);
    const VeskHtmlFormsMap* forms = html->GetFormsMap();
    if (!forms || !forms->count(number)) return none;
    return *forms->at(number);
  }
  VeskHtmlFormControl* Control(int form, const std::string& name) {
    return Form(form).findControl(name);
  }

  // Clicks a button as the toolkit would: its command event, from the
  // button up to the panel.
  static void Click(wxButton* button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  }
  wxButton* Button(int form = 1) {
    auto* panel =
        dynamic_cast<VeskHtmlButtonPanel*>(Control(form, "submit")->cell->GetWindow());
    return panel ? panel->GetButton() : nullptr;
  }
  // What the first form sends when it is submitted now.
  VeskHtmlFormValues Submitted(const std::string& what) {
    html->PostFormSubmit(1, html->GetPageGeneration());
    PumpEvents();
    EXPECT_EQ(html->submissions.size(), 1u) << what;
    const VeskHtmlFormValues values =
        html->submissions.empty() ? VeskHtmlFormValues() : html->submissions[0].values;
    html->submissions.clear();
    return values;
  }
};

TEST_F(Forms, TheRecordsOfAQuestionPage) {
  Set(kQuestion);
  const VeskHtmlForm& form = Form(1);
  EXPECT_EQ(form.number, 1);
  EXPECT_EQ(form.method, "POST");
  EXPECT_EQ(form.action, "quiz://spanish/answer");
  const struct {
    const char* name;
    int kind;
    const char* options;  // value=label, ...
    int selected, size, max_length;
  } cases[] = {
      {"Limit", kComboBox, "10=ten,20=twenty", 1, 90, -1},
      {"choice", kRadioBox, "a=first,b=second,c=third", 1, -1, -1},
      {"hidden_name", kHidden, "Presente & m\xc3\xa1s=", 0, -1, -1},
      {"right", kHidden, "3=,7=", 0, -1, -1},
      {"submit", kSubmit, "Check answer=Check answer", 0, -1, -1},
      {"typed", kTextInput, "yo=", 0, 20, 15},
  };
  ASSERT_EQ(form.controls.size(), 6u);
  auto next = form.controls.begin();
  for (const auto& c : cases) {
    ASSERT_EQ(next->first, c.name);
    const VeskHtmlFormControl& control = *next++->second;
    std::string options;
    for (const auto& option : control.options)
      options += (options.empty() ? "" : ",") + option.first + "=" + option.second;
    EXPECT_EQ(control.kind, c.kind) << c.name;
    EXPECT_EQ(options, c.options) << c.name;
    EXPECT_EQ(control.selectedIndex, c.selected) << c.name;
    EXPECT_EQ(control.size, c.size) << c.name;
    EXPECT_EQ(control.maxLength, c.max_length) << c.name;
    EXPECT_EQ(control.formNumber, 1);
    EXPECT_EQ(control.cell == nullptr, c.kind == kHidden) << c.name;
  }

  // The controls show what the page said.
  EXPECT_EQ(Control(1, "choice")->radioPanel->GetRadioBox()->GetSelection(), 1);
  EXPECT_EQ(Control(1, "choice")->radioPanel->GetRadioBox()->GetString(2), "third");
  EXPECT_EQ(Control(1, "Limit")->comboPanel->GetComboBox()->GetValue(), "twenty");
  wxTextCtrl* text = Control(1, "typed")->textPanel->GetTextCtrl();
  EXPECT_EQ(text->GetValue(), "yo");
  EXPECT_EQ(text->GetSize().x, 20 * 9);
  EXPECT_EQ(Button()->GetLabel(), "Check answer");
  EXPECT_NE(Dump(html->GetRootCell()).find("panel panel panel panel"), std::string::npos);
}

// Identifiers count from 20000 in the order the panels are made (a list or
// radio box at its end tag), anew for every page.
TEST_F(Forms, IdentifiersFromTwentyThousandOnEveryPage) {
  for (int page = 0; page < 2; ++page) {
    Set(kQuestion);
    const std::vector<wxWindow*> panels = Panels();
    ASSERT_EQ(panels.size(), 4u);
    const char* names[] = {"choice", "Limit", "typed", "submit"};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(panels[k]->GetId(), kFirstControlId + k) << page << " " << k;
      EXPECT_EQ(Control(1, names[k])->cell->GetWindow(), panels[k]) << names[k];
    }
  }
}

TEST_F(Forms, SubmittedValuesInByteOrderWithGet) {
  Set(kQuestion);
  Control(1, "choice")->radioPanel->GetRadioBox()->SetSelection(2);
  Control(1, "typed")->textPanel->GetTextCtrl()->SetValue(wxString::FromUTF8("t\xc3\xba"));
  Click(Button());
  EXPECT_TRUE(html->submissions.empty()) << "handled on a later turn of the loop";
  PumpEvents();
  ASSERT_EQ(html->submissions.size(), 1u);
  const Submission& sent = html->submissions.front();
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.action, "quiz://spanish/answer");
  const VeskHtmlFormValues expected = {{"Limit", "20"},
                                       {"choice", "c"},
                                       {"hidden_name", "Presente & m\xc3\xa1s"},
                                       {"right", "3"},
                                       {"submit", "Check answer"},
                                       {"typed", "t\xc3\xba"}};
  EXPECT_EQ(sent.values, expected);
  EXPECT_EQ(sent.values.begin()->first, "Limit") << "a capital sorts first";
}

TEST_F(Forms, EnterAndSubmitOnSelect) {
  Set("<form action='a'><input type='text' name='t'/>"
      "<select name='now' submitOnSelect='true'><option value='1'/><option value='2'/></select>"
      "<select name='later' submitOnSelect='True'><option value='3'/></select></form>");
  wxTextCtrl* text = Control(1, "t")->textPanel->GetTextCtrl();
  wxCommandEvent enter(wxEVT_TEXT_ENTER, text->GetId());
  enter.SetEventObject(text);
  text->GetEventHandler()->ProcessEvent(enter);
  EXPECT_TRUE(html->submissions.empty());
  PumpEvents();
  ASSERT_EQ(html->submissions.size(), 1u);
  EXPECT_EQ(html->submissions[0].values.at("t"), "hidden_value");  // the default value

  // A list that submits on select: the choice is made, then submitted.
  for (const char* name : {"now", "later"}) {
    wxComboBox* combo = Control(1, name)->comboPanel->GetComboBox();
    combo->SetSelection(combo->GetCount() - 1);
    wxCommandEvent chosen(wxEVT_COMBOBOX, combo->GetId());
    chosen.SetEventObject(combo);
    combo->GetEventHandler()->ProcessEvent(chosen);
  }
  PumpEvents();
  ASSERT_EQ(html->submissions.size(), 2u) << "only the list with exactly \"true\" submits";
  EXPECT_EQ(html->submissions[1].values.at("now"), "2");
}

TEST_F(Forms, AStaleSubmitIsDropped) {
  Set(kQuestion);
  Click(Button());
  Set(kQuestion);  // the same form, another page
  PumpEvents();
  EXPECT_TRUE(html->submissions.empty());

  // A form number the page does not have does nothing.
  wxCommandEvent unknown(VESKHTML_FORM_SUBMIT, 0);
  unknown.SetInt(2);
  unknown.SetExtraLong(html->GetPageGeneration());
  html->GetEventHandler()->ProcessEvent(unknown);
  EXPECT_TRUE(html->submissions.empty());
  Click(Button());
  PumpEvents();
  EXPECT_EQ(html->submissions.size(), 1u);
}

TEST_F(Forms, PanelsFollowTheScroll) {
  Set("<div height='400'></div><form action='a'>x <input type='submit' value='Go'/></form>");
  const VeskHtmlWidgetCell* cell = Control(1, "submit")->cell;
  wxWindow* panel = cell->GetWindow();
  const wxPoint page = cell->GetAbsPos();
  EXPECT_EQ(panel->GetPosition(), page);
  EXPECT_EQ(panel->GetSize(), wxSize(cell->GetWidth(), cell->GetHeight()));
  html->Scroll(0, 3);
  EXPECT_EQ(html->GetViewStart().y, 3);
  EXPECT_EQ(panel->GetPosition(), page - wxPoint(0, 3 * VeskHtmlWindow::kScrollUnit));
  html->Scroll(0, 0);
  EXPECT_EQ(panel->GetPosition(), page);
  // A line down through the scroll bar's own event.
  wxScrollWinEvent line(wxEVT_SCROLLWIN_LINEDOWN, 0, wxVERTICAL);
  line.SetEventObject(html);
  html->GetEventHandler()->ProcessEvent(line);
  EXPECT_EQ(html->GetViewStart().y, 1);
  EXPECT_EQ(panel->GetPosition(), page - wxPoint(0, VeskHtmlWindow::kScrollUnit));
}

// However close the page comes to the window's height, scrolled to the
// bottom the page shows its last button whole: the scroll range covers the
// page's last line and the button's full height.  The page has no padding,
// so the button ends where the page does.
TEST_F(Forms, ScrolledToTheBottomTheLastButtonIsWhole) {
  auto set_page = [this](int above) {
    std::string error;
    ASSERT_TRUE(html->SetPage(Page("<div height='" + std::to_string(above) +
                                       "'></div><form action='a'><input type='submit' "
                                       "value='Next question'/></form>",
                                   "padding='0'"),
                              error))
        << error;
    PumpEvents();
  };
  set_page(0);
  const int button_line = html->GetRootCell()->GetHeight();
  const int client_height = html->GetClientSize().y;
  const int line = html->GetCharHeight();
  for (int height = client_height - 2 * line - 16; height <= client_height + 16; ++height) {
    set_page(height - button_line);
    ASSERT_EQ(html->GetRootCell()->GetHeight(), height);
    wxScrollWinEvent bottom(wxEVT_SCROLLWIN_BOTTOM, 0, wxVERTICAL);
    bottom.SetEventObject(html);
    html->GetEventHandler()->ProcessEvent(bottom);
    const wxRect shown = Button()->GetParent()->GetRect();
    EXPECT_GE(shown.GetTop(), 0) << height;
    EXPECT_LE(shown.GetBottom(), html->GetClientSize().y - 1)
        << "page " << height << ", range " << html->GetVirtualSize().y;
  }
}

TEST_F(Forms, PagesThatMakeNoPanel) {
  // A page that fails after a control leaves no panel behind.
  Set(kQuestion);
  std::string error;
  EXPECT_FALSE(html->SetPage(
      Page("<form><input type='submit'/><select name='s'><option/></select><p>cut"), error));
  EXPECT_TRUE(Panels().empty());
  EXPECT_EQ(html->GetFormsMap(), nullptr);

  // Controls before the first form make nothing; one after a form's end
  // still belongs to it.
  Set("<input type='submit'/><select name='s'><option/></select><radiobox name='r'/>"
      "<form action='one'></form><input name='late' value='v'/><form action='two'/>");
  EXPECT_TRUE(Panels().empty());
  EXPECT_EQ(Form(1).controls.size(), 1u);
  EXPECT_NE(Control(1, "late"), nullptr);
  EXPECT_TRUE(Form(2).controls.empty());

  // A list whose name is that of a hidden value has no control to show.
  EXPECT_FALSE(html->SetPage(
      Page("<form><input name='x'/><select name='x'><option/></select></form>"), error));
  EXPECT_EQ(error, "An unknown exception occurred while parsing HTML.");
  EXPECT_TRUE(Panels().empty());
}

// A page shows at most a budget of native controls and of choices in them;
// the rest are left out, the page is shown and its forms still submit
// every control.  Buttons are counted apart.
TEST_F(Forms, APageShowsAtMostItsBudgetOfControls) {
  std::string body = "<form action='a'><select name='list'>";
  for (int k = 0; k < kMaxShownOptions + 200; ++k)
    body += "<option value='" + std::to_string(k) + "' label='" + std::to_string(k) + "'/>";
  body += "</select><radiobox name='radio'><option value='r'/></radiobox>";
  for (int k = 0; k < kMaxFormPanels; ++k)
    body += "<input type='text' name='t" + std::to_string(k) + "' value='x'/>";
  body += "<input type='submit' value='Go'/></form><p>after</p>";
  Set(body);
  EXPECT_EQ(Panels().size(), size_t(kMaxFormPanels) + 1) << "the controls and the button";
  EXPECT_EQ(Control(1, "list")->comboPanel->GetComboBox()->GetCount(),
            unsigned(kMaxShownOptions));
  EXPECT_EQ(Control(1, "radio")->radioPanel, nullptr) << "no choice left to show";
  EXPECT_NE(Control(1, "t" + std::to_string(kMaxFormPanels - 2))->textPanel, nullptr);
  EXPECT_EQ(Control(1, "t" + std::to_string(kMaxFormPanels - 1))->textPanel, nullptr);
  EXPECT_NE(Control(1, "submit")->cell, nullptr);
  const VeskHtmlFormValues values = Form(1).getValues();
  EXPECT_EQ(values.size(), size_t(kMaxFormPanels + 3));
  EXPECT_EQ(values.at("radio"), "r");
  EXPECT_EQ(values.at("submit"), "Go");
  EXPECT_NE(html->GetRootCell(), nullptr);
}

// Options value<k> for k in [1, count], labelled <label><k>, the one
// numbered `selected` written selected.
std::string Options(const std::string& value, int count, int selected,
                    const std::string& label = "L") {
  std::string options;
  for (int k = 1; k <= count; ++k) {
    const std::string number = std::to_string(k);
    options += "<option value='" + value + number + "' label='" + label + number + "'" +
               (k == selected ? " selected=''" : "") + "/>";
  }
  return options;
}

// Past the page's budget, a control left out of the page submits what the
// page chose for it, a radio box or list cut at the budget (when it is
// shown, or when a later one of its name gives it more options) still
// shows its initial choice, in its last place, and submits it, and the
// form's button shows and submits the form.  The controls before spend the
// budget.
TEST_F(Forms, PastTheBudgetTheFormSubmitsThePagesChoices) {
  std::string fields, radios;
  for (int k = 0; k < kMaxFormPanels; ++k) {
    fields += "<input type='text' name='t" + std::to_string(k) + "' value='x'/>";
    radios += "<radiobox name='q" + std::to_string(k) + "'><option value='a'/></radiobox>";
  }
  auto list = [](const std::string& name, const std::string& options) {
    return "<select name='" + name + "'>" + options + "</select>";
  };
  auto radio_box = [](const std::string& options) {
    return "<radiobox name='x'>" + options + "</radiobox>";
  };
  const struct {
    std::string before;
    std::string after;
    VeskHtmlFormValues expected;  // of the controls after
    const char* last_places;      // the labels of the last two places of x
    const char* before_last;      // the value of the place before x's last
  } cases[] = {
      {fields,
       "<input type='text' name='keep' value='keep-me'/>" + list("s", Options("s", 3, 2)) +
           "<radiobox name='r'>" + Options("r", 3, 3) + "</radiobox>",
       {{"keep", "keep-me"}, {"s", "s2"}, {"r", "r3"}},
       "",
       ""},
      {radios, "", {}, "", ""},
      {list("long", Options("l", 999, 0)),
       list("x", Options("x", 5, 3)),
       {{"x", "x3"}},
       "L3",
       ""},
      {list("long", Options("l", 998, 0)),
       radio_box(Options("x", 5, 3)),
       {{"x", "x3"}},
       "L1 L3",
       "x1"},
      {list("x", Options("x", 998, 0)),
       list("x", Options("y", 3, 3)),
       {{"x", "y3"}},
       "L1 L3",
       "y1"},
      {list("long", Options("l", 998, 0)),
       radio_box(Options("x", 1, 0)) + radio_box(Options("y", 3, 3)),
       {{"x", "y3"}},
       "L1 L3",
       "x1"},
  };
  for (const auto& c : cases) {
    const std::string what = c.after.empty() ? "radio boxes" : c.after.substr(0, 40);
    Set("<form action='a'>" + c.before + c.after + "<input type='submit' value='Go'/></form>");
    VeskHtmlFormValues values = Submitted(what);
    for (const auto& entry : c.expected) EXPECT_EQ(values[entry.first], entry.second) << what;

    if (*c.last_places) {
      VeskHtmlFormControl* cut = Control(1, "x");
      wxItemContainerImmutable* places = nullptr;
      if (cut->comboPanel) places = cut->comboPanel->GetComboBox();
      if (cut->radioPanel) places = cut->radioPanel->GetRadioBox();
      ASSERT_NE(places, nullptr) << what;
      std::string shown;
      for (unsigned k = places->GetCount() < 2 ? 0 : places->GetCount() - 2;
           k < places->GetCount(); ++k)
        shown += (shown.empty() ? "" : " ") + places->GetString(k).ToStdString();
      EXPECT_EQ(shown, c.last_places) << what;
      EXPECT_EQ(places->GetSelection(), int(places->GetCount()) - 1) << what;
      if (cut->comboPanel) {
        EXPECT_EQ(cut->comboPanel->GetComboBox()->GetValue().ToStdString(), "L3") << what;
      }
      if (*c.before_last) {
        // The place before stands for its own option.
        places->SetSelection(places->GetCount() - 2);
        EXPECT_EQ(Submitted(what)["x"], c.before_last) << what;
        places->SetSelection(places->GetCount() - 1);
      }
    }

    // The button is on the page, where its cell is, and a click sends the
    // form.
    const VeskHtmlFormControl* button = Control(1, "submit");
    ASSERT_NE(button, nullptr) << what;
    if (button->cell == nullptr) {
      ADD_FAILURE() << what << ": the button is left out";
      continue;
    }
    wxWindow* panel = button->cell->GetWindow();
    EXPECT_TRUE(panel->IsShown()) << what;
    EXPECT_EQ(panel->GetRect(),
              wxRect(button->cell->GetAbsPos(),
                     wxSize(button->cell->GetWidth(), button->cell->GetHeight())))
        << what;
    Click(Button());
    PumpEvents();
    ASSERT_EQ(html->submissions.size(), 1u) << what;
    values = html->submissions[0].values;
    html->submissions.clear();
    EXPECT_EQ(values["submit"], "Go") << what;
    for (const auto& entry : c.expected) EXPECT_EQ(values[entry.first], entry.second) << what;
  }
}

// A list or radio box cut short at the budget shows the option its form
// sends: the page's choice, the last selected of its name, in its last
// place, chosen, and as the text the list shows closed; also when a later
// list or radio box of its name chose it.  Choosing anew sends nothing,
// even from a list that sends its form when the user chooses.
TEST_F(Forms, ACutControlShowsWhatItsFormSends) {
  auto list = [](const std::string& options, const std::string& attributes = "") {
    return "<select name='s'" + attributes + ">" + options + "</select>";
  };
  auto radio_box = [](const std::string& options) {
    return "<radiobox name='s'>" + options + "</radiobox>";
  };
  const struct {
    std::string body;
    const char* sent;
    const char* shown;
  } cases[] = {
      {list(Options("o", 1001, 1001)), "o1001", "L1001"},
      {list(Options("o", 1001, 1001)) + list(Options("x", 2, 2, "X")), "x2", "X2"},
      {list(Options("o", 1200, 1100)) + list(Options("x", 2, 2, "X")), "x2", "X2"},
      {list(Options("o", 1200, 1100)) + list(Options("x", 2, 0, "X")), "o1100", "L1100"},
      {list(Options("o", 1000, 5)) + list(Options("x", 2, 2, "X")), "x2", "X2"},
      {list(Options("o", 1001, 1001), " submitOnSelect='true'") +
           list(Options("x", 2, 2, "X")),
       "x2", "X2"},
      {radio_box(Options("o", 1001, 1001)) + radio_box(Options("x", 2, 2, "X")), "x2", "X2"},
      {radio_box(Options("o", 1200, 1100)) + radio_box(Options("x", 2, 2, "X")), "x2", "X2"},
  };
  for (const auto& c : cases) {
    const std::string what = c.body.substr(c.body.size() - 60);
    Set("<form action='a'>" + c.body + "</form>");
    const VeskHtmlFormControl* cut = Control(1, "s");
    wxItemContainerImmutable* places = nullptr;
    if (cut->comboPanel) {
      wxComboBox* combo = cut->comboPanel->GetComboBox();
      EXPECT_EQ(combo->GetValue().utf8_string(), c.shown) << what;
      places = combo;
    }
    if (cut->radioPanel) places = cut->radioPanel->GetRadioBox();
    ASSERT_NE(places, nullptr) << what;
    ASSERT_EQ(places->GetCount(), unsigned(kMaxShownOptions)) << what;
    EXPECT_EQ(places->GetSelection(), kMaxShownOptions - 1) << what;
    EXPECT_EQ(places->GetString(kMaxShownOptions - 1).utf8_string(), c.shown) << what;
    EXPECT_EQ(Submitted(what)["s"], c.sent) << what;
  }
}

// The buttons and text fields past the budget are as large as the native
// ones of the same label or width on the page, and draw their label or
// value inside that size and nothing outside it, as the native do.
TEST_F(Forms, StandInsAreAsLargeAsTheNativeControls) {
  const char* const labels[] = {"x", "Check answer", "&amp;Save",
                                "A label wider than any button the toolkit makes by default"};
  const char* const sizes[] = {"", " size='3'", " size='40'", " size='-2'"};
  const int kinds = 4;
  const int count = std::max(kMaxFormButtons, kMaxFormPanels) + kinds;
  std::string body;
  for (int k = 0; k < count; ++k) {
    body += "<form action='a'><input type='text' name='t'" + std::string(sizes[k % kinds]) +
            " value='typed'/><input type='submit' value='" + labels[k % kinds] +
            "'/></form><br/>";
  }
  Set(body);
  for (int k = count - kinds; k < count; ++k) {
    for (const char* name : {"t", "submit"}) {
      const VeskHtmlWidgetCell* native = Control(k + 1 - kinds, name)->cell;
      VeskHtmlWidgetCell* drawn = Control(k + 1, name)->cell;
      ASSERT_NE(drawn, nullptr) << "form " << k + 1 << " shows no " << name;
      ASSERT_EQ(drawn->GetWindow(), nullptr) << name;
      EXPECT_EQ(drawn->GetWidth(), native->GetWindow()->GetSize().x) << name << " " << k;
      EXPECT_EQ(drawn->GetHeight(), native->GetWindow()->GetSize().y) << name << " " << k;

      // Drawn alone on white: text within, and nothing outside.
      const wxRect within(10, 10, drawn->GetWidth(), drawn->GetHeight());
      Canvas canvas(within.width + 20, within.height + 20);
      DrawCell(*drawn, canvas.dc(), 10 - drawn->GetPosX(), 10 - drawn->GetPosY(), 0,
               within.height + 20);
      const wxImage image = canvas.Snapshot();
      int text = 0, outside = 0;
      for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
          const bool in = within.Contains(x, y);
          const bool white = PixelText(image, x, y) == ColourText(*wxWHITE);
          outside += !in && !white;
          text += in && image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 300;
        }
      }
      EXPECT_GT(text, 10) << name << " " << k;
      EXPECT_EQ(outside, 0) << name << " " << k;
    }
  }
}

// Buttons past the budget of one label are as large as the native ones of
// that label and width, whichever of them comes first, however long the
// label and however its letters are shaped (kerned pairs, a word written
// from the right).
TEST_F(Forms, StandInsOfOneLabelAreAsLargeAsTheNativeOnes) {
  const std::string buttons[] = {
      "<input type='submit' value='Go' size='300'/>",
      "<input type='submit' value='Go'/>",
      "<input type='submit' value='" + std::string(400, 'i') + "'/>",
      "<input type='submit' value='AVAVAV To Ta WAVE'/>",
      "<input type='submit' value='سلام abc'/>",
  };
  const int kinds = 5;
  const int drawn[] = {0, 1, 0, 2, 2, 1, 3, 4, 3, 4};
  std::string body;
  for (int k = 0; k < kMaxFormButtons; ++k)
    body += "<form action='a'>" + buttons[k % kinds] + "</form>";
  for (int kind : drawn) body += "<form action='a'>" + buttons[kind] + "</form>";
  Set(body);
  int form = kMaxFormButtons;
  for (int kind : drawn) {
    const VeskHtmlWidgetCell* native = Control(kind + 1, "submit")->cell;
    const VeskHtmlWidgetCell* stand_in = Control(++form, "submit")->cell;
    ASSERT_NE(stand_in, nullptr) << form;
    ASSERT_EQ(stand_in->GetWindow(), nullptr) << form;
    EXPECT_EQ(stand_in->GetWidth(), native->GetWindow()->GetSize().x) << form;
    EXPECT_EQ(stand_in->GetHeight(), native->GetWindow()->GetSize().y) << form;
  }
}

// A word of `count` copies of `piece`.
std::string Repeated(const std::string& piece, size_t count) {
  std::string word;
  for (size_t k = 0; k < count; ++k) word += piece;
  return word;
}

// The buttons past the budget of one label measure it once, however long
// the label: past 256 bytes, past what a stand-in shows (kMaxShownCharacters
// letters, cut among letters of two and four bytes), and again on the
// next page of it, or of a label that differs only past the bytes that
// show.  Each is as large as a fresh look measures it, and as the native
// button of that label.
TEST_F(Forms, ALabelOfAnyLengthIsMeasuredOnce) {
  const size_t shown = size_t(kMaxShownCharacters);
  const std::string labels[] = {
      "Next",
      Repeated("a", 256),
      Repeated("b", 257),
      Repeated("abcdefghij", 30),
      "&amp;" + Repeated("c", 999),
      Repeated("ghijklmnop", 100),
      Repeated("d", shown),
      Repeated("e", shown + 1),
      Repeated("\xc3\xa9", shown + 1),
      Repeated("\xf0\x9d\x84\x9e", shown + 1),
      Repeated("f", 100000),
  };
  const int stand_ins = 20;
  VeskHtmlStandInLook& look = html->GetStandInLook();
  for (const std::string& label_of_page : labels) {
    const std::string what =
        std::to_string(label_of_page.size()) + "-byte label " + label_of_page.substr(0, 12);
    // Form 1 holds the native button, and the page's other native buttons
    // have a short label.
    std::string body =
        "<form action='a'><input type='submit' value='" + label_of_page + "'/></form>";
    for (int k = 1; k < kMaxFormButtons; ++k)
      body += "<form action='a'><input type='submit' value='x'/></form>";
    for (int k = 0; k < stand_ins; ++k)
      body += "<form action='a'><input type='submit' value='" + label_of_page + "'/></form>";
    const size_t before = look.LabelsMeasured();
    Set(body);
    EXPECT_EQ(look.LabelsMeasured() - before, 1u) << what;

    // The label as the page gives it to the control.
    const std::string label = Control(kMaxFormButtons + 1, "submit")->options.at(0).second;
    VeskHtmlStandInLook fresh(html);
    const wxSize measured = fresh.ButtonSize(label);
    EXPECT_EQ(measured, Control(1, "submit")->cell->GetWindow()->GetSize()) << what;
    for (int k = kMaxFormButtons + 1; k <= kMaxFormButtons + stand_ins; ++k) {
      const VeskHtmlWidgetCell* stand_in = Control(k, "submit")->cell;
      ASSERT_NE(stand_in, nullptr) << what;
      ASSERT_EQ(stand_in->GetWindow(), nullptr) << what;
      EXPECT_EQ(wxSize(stand_in->GetWidth(), stand_in->GetHeight()), measured) << what;
    }

    // Kept for the next page, and for a label alike in what shows.
    const size_t again = look.LabelsMeasured();
    Set(body);
    if (label_of_page.size() > 4 * (shown + 1)) {
      const size_t at = body.rfind(label_of_page) + label_of_page.size();
      body.insert(at, "past what shows");
      Set(body);
    }
    EXPECT_EQ(look.LabelsMeasured(), again) << what;
  }
}

// Stand-ins are as large as the toolkit's own button of their label, made
// apart, however many of the label's first bytes they share with the
// labels of other stand-ins on the page (labels of 112 bytes alike before
// their ends).
TEST_F(Forms, StandInsAreAsLargeAsTheToolkitsButtonOfTheirLabel) {
  const std::string alike = Repeated("Next question ", 8);
  const std::string ends[] = {
      "", "i", "WWWWWWWWWW", "&amp;x", "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85", Repeated("m", 60)};
  std::string body;
  for (int k = 0; k < kMaxFormButtons; ++k)
    body += "<form action='a'><input type='submit' value='x'/></form>";
  for (const std::string& end : ends)
    body += "<form action='a'><input type='submit' value='" + alike + end + "'/></form>";
  Set(body);
  int form = kMaxFormButtons;
  for (const std::string& end : ends) {
    const VeskHtmlWidgetCell* stand_in = Control(++form, "submit")->cell;
    ASSERT_NE(stand_in, nullptr) << end;
    ASSERT_EQ(stand_in->GetWindow(), nullptr) << end;
    const std::string label = Control(form, "submit")->options.at(0).second;
    auto* toolkits = new wxButton(frame, wxID_ANY, wxString::FromUTF8(label));
    const wxSize best = toolkits->GetBestSize();
    EXPECT_EQ(stand_in->GetWidth(), best.x) << end;
    EXPECT_EQ(stand_in->GetHeight(), best.y) << end;
    toolkits->Destroy();
  }
}

// Each kind of native control that shows a page's text is handed the
// beginning of it that can show: whole grapheme clusters, up to the first
// that ends past the widest a control may be in the control's font (or
// kMaxShownCharacters characters of clusters of hair-thin letters), and is
// as wide as the toolkit makes a control of that text; its form sends the
// page's value whole.  A text field typed over whole sends what the user
// typed and the part of the value past what shows.
TEST_F(Forms, NativeControlsAreHandedWhatCanShowAndSendTheWhole) {
  const struct {
    const char* name;
    std::string text;
    size_t unit;  // characters of a grapheme cluster
  } texts[] = {
      {"letters", Repeated("abcdefghijklmnopqrstuvwxyz", 4000), 1},
      {"marks", Repeated("e\xcc\x81", 50000), 2},
      {"thin clusters", Repeated("i\xcc\x81\xcc\x82", 30000), 3},
      {"arabic", Repeated("\xd8\xa8\xd8\xaa\xd8\xab\xd8\xac", 25000), 1},
      // Short, and wider than can show.
      {"wide letters", Repeated("W", 1000), 1},
  };
  enum { kButton, kRadioBox, kList, kField };
  for (int kind : {kButton, kRadioBox, kList, kField}) {
    for (const auto& t : texts) {
      const std::string what =
          std::string(t.name) + " in control kind " + std::to_string(kind);
      const std::string option = "<option value='" + t.text + "' label='" + t.text + "'/>";
      const std::string controls[] = {
          "<input type='submit' value='" + t.text + "'/>",
          "<radiobox name='c'>" + option + "</radiobox>",
          "<select name='c'>" + option + "</select>",
          "<input type='text' name='c' value='" + t.text + "'/>",
      };
      Set("<form action='a'>" + controls[kind] + "</form>");
      const VeskHtmlFormControl* control = Control(1, kind == kButton ? "submit" : "c");
      ASSERT_NE(control, nullptr) << what;
      ASSERT_NE(control->cell, nullptr) << what;
      wxWindow* panel = control->cell->GetWindow();
      ASSERT_NE(panel, nullptr) << what;
      ASSERT_FALSE(panel->GetChildren().empty()) << what;
      wxWindow* native = panel->GetChildren().front();
      wxString held;
      if (kind == kButton) held = native->GetLabel();
      if (kind == kRadioBox) held = control->radioPanel->GetRadioBox()->GetString(0);
      if (kind == kList) {
        held = control->comboPanel->GetComboBox()->GetString(0);
        EXPECT_EQ(control->comboPanel->GetComboBox()->GetValue(), held) << what;
      }
      if (kind == kField) held = control->textPanel->GetTextCtrl()->GetValue();

      const wxString whole = wxString::FromUTF8(t.text);
      ASSERT_FALSE(held.empty()) << what;
      EXPECT_TRUE(whole.StartsWith(held)) << what;
      EXPECT_EQ(held.length() % t.unit, 0u) << what << ": cut inside a cluster";
      EXPECT_LE(held.length(), size_t(kMaxShownCharacters)) << what;
      // Measured apart, in the control's own font.
      wxBitmap bitmap(1, 1);
      wxMemoryDC dc(bitmap);
      dc.SetFont(native->GetFont());
      const int width = dc.GetTextExtent(held).x;
      // Less its last cluster, the letter before joined on as it is in
      // the whole text (a joiner takes no width).
      const int less = dc.GetTextExtent(held.Left(held.length() - t.unit) + L"\u200d").x;
      if (held.length() + t.unit <= size_t(kMaxShownCharacters)) {
        EXPECT_GT(width, kMaxControlWidth) << what << ": less than can show";
        EXPECT_LE(less, kMaxControlWidth) << what << ": more than can show";
      }
      // As wide as the toolkit's own control of that text, made apart.
      wxWindow* apart = nullptr;
      if (kind == kButton) apart = new wxButton(frame, wxID_ANY, held);
      if (kind == kRadioBox)
        apart = new wxRadioBox(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                               1, &held, 1, wxRA_SPECIFY_ROWS);
      if (kind == kList)
        apart = new wxComboBox(frame, wxID_ANY, held, wxDefaultPosition, wxDefaultSize, 1,
                               &held, wxCB_READONLY);
      if (apart) {
        EXPECT_EQ(control->cell->GetWidth(), apart->GetBestSize().x) << what;
        apart->Destroy();
      } else {
        EXPECT_LE(control->cell->GetWidth(), kMaxControlWidth) << what;
      }
      EXPECT_EQ(Submitted(what)[kind == kButton ? "submit" : "c"], t.text) << what;
    }
  }
  Set("<form action='a'><input type='text' name='c' value='" + texts[0].text + "'/></form>");
  wxTextCtrl* field = Control(1, "c")->textPanel->GetTextCtrl();
  const size_t shown = size_t(field->GetLastPosition());
  field->SetValue("typed");
  EXPECT_EQ(Submitted("typed")["c"], "typed" + texts[0].text.substr(shown));
}

// The display system's bidirectional algorithm reads memory it has freed
// on a text whose embeddings open past the deepest level (125), and reads
// on to the text's end for each first-strong isolate: a label that could
// open past it reaches the native control with zero-width spaces for its
// controls of direction, one of first-strong isolates with the isolates
// they resolve to; the form still sends each whole.
TEST_F(Forms, ALabelReachesTheControlWithoutWhatTheDirectionRulesCannotBeHanded) {
  const struct {
    std::string label;
    wxString held;
  } cases[] = {
      {"a" + Repeated("\xE2\x80\xAA", 70) + "b", "a" + wxString(70, wxUniChar(0x200B)) + "b"},
      {Repeated("\xE2\x81\xA8.\xE2\x81\xA9", 1000) + "a",
       [] {
         wxString resolved;
         for (int k = 0; k < 1000; ++k)
           resolved += wxString(wxUniChar(0x2066)) + "." + wxUniChar(0x2069);
         return resolved + "a";
       }()},
  };
  for (const auto& c : cases) {
    Set("<form action='a'><input type='submit' value='" + c.label + "'/></form>");
    const VeskHtmlFormControl* control = Control(1, "submit");
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->cell, nullptr);
    wxWindow* panel = control->cell->GetWindow();
    ASSERT_NE(panel, nullptr);
    ASSERT_FALSE(panel->GetChildren().empty());
    EXPECT_EQ(panel->GetChildren().front()->GetLabel(), c.held);
    EXPECT_EQ(Submitted("direction")["submit"], c.label);
  }
}

// One character each, as a page or the toolkit gives it (UTF-8): letters
// of three scripts, a combining mark, a character of four bytes, the
// characters that a page must escape, a zero-width space (what a control of
// direction may be shown as), marks and every control of direction.
const char* const kFieldCharacters[] = {
    "a", "W", " ", "&", "<", "\xd8\xa8", "\xd7\x90", "\xcc\x81", "\xf0\x9d\x84\x9e",
    "\xe2\x80\x8b", "\xe2\x80\x8e", "\xe2\x80\x8f", "\xe2\x80\xaa", "\xe2\x80\xab",
    "\xe2\x80\xac", "\xe2\x80\xad", "\xe2\x80\xae", "\xe2\x81\xa6", "\xe2\x81\xa7",
    "\xe2\x81\xa8", "\xe2\x81\xa9"};
// Bytes the decoder reads as one character each, which only a control
// made by the program, not a page, can hold.
const char* const kMalformedBytes[] = {"\xff", "\x80"};

// The user's edits of a field, through the toolkit's own text control, and
// the page's value edited alike, character by character: the field is
// handed a copy of its value's beginning, in which controls of direction
// may stand as other characters and which may be cut short, and sends the
// page's characters it did not change as the page gave them, what the user
// typed as typed, and the part past what shows.  A seeded generator makes
// values of every kind (short, nested past the deepest level, past what
// shows, of bytes a page cannot hold) and edits of every kind (a character
// typed anywhere, a paste, a deletion, a selection typed over).
TEST_F(Forms, AnEditedFieldSendsWhatThePageGaveAndTheUserTyped) {
  const size_t all = sizeof kFieldCharacters / sizeof *kFieldCharacters;
  int replaced = 0, cut = 0, malformed = 0;
  for (unsigned seed : {73u, 2068u, 90210u}) {
    std::mt19937 random(seed);
    auto below = [&](size_t n) { return n == 0 ? 0 : size_t(random() % n); };
    auto characters = [&](size_t count, bool bad) {
      std::vector<std::string> made;
      for (size_t k = 0; k < count; ++k)
        made.push_back(bad && below(8) == 0 ? kMalformedBytes[below(2)]
                                             : kFieldCharacters[below(all)]);
      return made;
    };
    for (int round = 0; round < 30; ++round) {
      const std::string what = "seed " + std::to_string(seed) + " round " +
                               std::to_string(round);
      const int shape = int(below(4));
      const bool bad = shape == 3;
      std::vector<std::string> page = characters(shape == 1 ? 4100 + below(600) : below(40),
                                                 bad);
      if (shape == 2)
        page.insert(page.begin() + std::ptrdiff_t(below(page.size() + 1)), 70,
                    "\xe2\x80\xaa");
      std::string value;
      for (const std::string& c : page) value += c;

      VeskHtmlFormControl direct(1, kTextInput, -1, -1, "c");
      std::unique_ptr<VeskHtmlWidgetCell> direct_cell;
      VeskHtmlFormControl* control = &direct;
      if (bad) {
        direct.addOption(value, std::string(), false);
        direct_cell.reset(direct.realizeCell(html));
      } else {
        std::string escaped;
        for (char c : value)
          escaped += c == '&' ? "&amp;" : c == '<' ? "&lt;" : std::string(1, c);
        Set("<form action='a'><input type='text' name='c' value='" + escaped + "'/></form>");
        control = Control(1, "c");
      }
      ASSERT_NE(control, nullptr) << what;
      ASSERT_NE(control->textPanel, nullptr) << what;
      wxTextCtrl* field = control->textPanel->GetTextCtrl();
      const wxString handed = field->GetValue();
      replaced += handed != VeskFromUTF8(value).Left(handed.length());
      cut += handed.length() < page.size();
      malformed += bad;

      for (size_t edit = below(6); edit > 0; --edit) {
        const long end = field->GetLastPosition();
        long from = long(below(size_t(end) + 1));
        long to = from;
        const int kind = int(below(4));  // typed, pasted, deleted, typed over
        if (kind >= 2) to = std::min(end, from + 1 + long(below(5)));
        std::vector<std::string> typed;
        if (kind != 2) typed = characters(kind == 1 ? 10 + below(30) : 1 + below(2), false);
        std::string text;
        for (const std::string& c : typed) text += c;
        if (kind == 2) {
          field->Remove(from, to);
        } else {
          field->SetSelection(from, to);
          field->WriteText(wxString::FromUTF8(text));
        }
        page.erase(page.begin() + from, page.begin() + to);
        page.insert(page.begin() + from, typed.begin(), typed.end());
      }
      std::string expected;
      for (const std::string& c : page) expected += c;
      const std::string sent = bad ? control->getValue() : Submitted(what)["c"];
      EXPECT_EQ(sent, expected) << what;
    }
  }
  // Every kind of value came up.
  EXPECT_GT(replaced, 10);
  EXPECT_GT(cut, 10);
  EXPECT_GT(malformed, 10);
}

// A stand-in draws in the controls' font and colours and leaves the page
// its own: the word after the first drawn button looks as the word after
// the last native one does.
TEST_F(Forms, AStandInLeavesThePageItsFontAndColours) {
  std::string body = "<b><font color='#c00000'>";
  for (int k = 0; k < kMaxFormButtons + 1; ++k)
    body += "<form action='a'><input type='submit' value='Go'/></form>after<br/>";
  Set(body + "</font></b>");
  std::vector<const VeskHtmlWordCell*> after;
  for (const VeskHtmlWordCell* word : CellsOf<VeskHtmlWordCell>(html->GetRootCell()))
    if (word->GetText() == "after") after.push_back(word);
  ASSERT_EQ(after.size(), size_t(kMaxFormButtons) + 1);
  const VeskHtmlWordCell* native = after[kMaxFormButtons - 1];
  const VeskHtmlWordCell* drawn = after[kMaxFormButtons];
  const VeskHtmlWidgetCell* last_native = Control(kMaxFormButtons, "submit")->cell;
  const VeskHtmlWidgetCell* first_drawn = Control(kMaxFormButtons + 1, "submit")->cell;
  ASSERT_TRUE(last_native && first_drawn) << "a button is left out";
  ASSERT_NE(last_native->GetWindow(), nullptr);
  ASSERT_EQ(first_drawn->GetWindow(), nullptr);
  html->Scroll(0, native->GetAbsPos().y / VeskHtmlWindow::kScrollUnit);
  Canvas canvas(400, 300);
  html->DrawPage(canvas.dc());
  const wxImage page = canvas.Snapshot();
  const wxPoint view = html->GetViewStart() * VeskHtmlWindow::kScrollUnit;
  auto shown = [&](const VeskHtmlWordCell* word) {
    return page.GetSubImage(
        wxRect(word->GetAbsPos() - view, wxSize(word->GetWidth(), word->GetHeight())));
  };
  const wxImage behind_native = shown(native);
  const wxImage behind_drawn = shown(drawn);
  ASSERT_TRUE(behind_native.IsOk() && behind_drawn.IsOk());
  const size_t bytes = size_t(behind_native.GetWidth()) * behind_native.GetHeight() * 3;
  EXPECT_EQ(memcmp(behind_native.GetData(), behind_drawn.GetData(), bytes), 0);
  bool red = false;
  for (int x = 0; x < behind_drawn.GetWidth(); ++x)
    for (int y = 0; y < behind_drawn.GetHeight(); ++y)
      red = red || PixelText(behind_drawn, x, y) == "192,0,0";
  EXPECT_TRUE(red) << "the word is not in the page's colour";
}

TEST(FormRecords, ValuesByKind) {
  VeskHtmlForm form(3);
  VeskHtmlFormControl* hidden = form.addControl("h", kHidden, -1, -1);
  EXPECT_EQ(form.addControl("h", kTextInput, 5, 5), hidden) << "the first of a name stays";
  VeskHtmlFormControl* radio = form.addControl("r", kRadioBox, -1, -1);
  VeskHtmlFormControl* button = form.addControl("submit", kSubmit, -1, -1);
  form.addControl("other", 9, -1, -1);
  // Without options and without panels.
  const VeskHtmlFormValues empty = {
      {"h", "null"}, {"other", "null"}, {"r", ""}, {"submit", "submit"}};
  EXPECT_EQ(form.getValues(), empty);
  radio->addOption("a", "A", true);
  radio->addOption("b", "B", true);  // the last selected wins
  radio->addOption("c", "C", false);
  EXPECT_EQ(radio->selectedIndex, 1);
  EXPECT_EQ(radio->getValue(), "b") << "not shown: the page's choice";
  EXPECT_EQ(button->formNumber, 3);
  // A parse without a window cannot show a control.
  EXPECT_THROW(button->realizeCell(nullptr), VeskException);
  const ParsedPage parsed = ParsePage(Page("<form><input type='submit'/></form>"));
  EXPECT_EQ(parsed.error, "An unknown exception occurred while parsing HTML.");
}

TEST_F(Forms, ControlsMadeDirectly) {
  // A button without options submits "Submit"; a disabled radio box still
  // submits its choice; a text field of size 20 is 180 pixels wide.
  VeskHtmlFormControl button(1, kSubmit, -1, -1, "submit");
  std::unique_ptr<VeskHtmlWidgetCell> cell(button.realizeCell(html));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(static_cast<VeskHtmlButtonPanel*>(cell->GetWindow())->GetButton()->GetLabel(),
            "Submit");
  EXPECT_EQ(button.getValue(), "Submit");
  EXPECT_EQ(cell->GetWidth(), cell->GetWindow()->GetSize().x);

  VeskHtmlFormControl radio(1, kRadioBox, -1, -1, "r");
  radio.disabled = true;
  radio.addOption("x", "X", false);
  radio.addOption("y", "Y", true);
  std::unique_ptr<VeskHtmlWidgetCell> radio_cell(radio.realizeCell(html));
  EXPECT_FALSE(radio.radioPanel->GetRadioBox()->IsEnabled());
  EXPECT_EQ(radio.getValue(), "y");

  // A button outside an HTML window has nobody to post to.
  auto* stray = new VeskHtmlButtonPanel(frame, wxID_ANY, "Go", 1, -1);
  {
    ExpectedAssertions expected;
    Click(stray->GetButton());
    ASSERT_EQ(expected.messages().size(), 1u);
    EXPECT_EQ(expected.messages()[0].find("need an object to post event to"), 0u);
  }
  stray->Destroy();

  // A list shown with nothing chosen submits its first option.
  VeskHtmlFormControl list(1, kComboBox, -1, -1, "l");
  list.addOption("p", "P", false);
  list.addOption("q", "Q", true);
  std::unique_ptr<VeskHtmlWidgetCell> list_cell(list.realizeCell(html));
  EXPECT_EQ(list.getValue(), "q");
  list.comboPanel->GetComboBox()->SetSelection(wxNOT_FOUND);
  EXPECT_EQ(list.getValue(), "p");

  VeskHtmlFormControl hidden(1, kHidden, -1, -1, "h");
  EXPECT_EQ(hidden.realizeCell(html), nullptr);
  const size_t panels = Panels().size();
  cell.reset();
  EXPECT_EQ(Panels().size(), panels - 1) << "the cell destroys its panel";
}

}  // namespace
