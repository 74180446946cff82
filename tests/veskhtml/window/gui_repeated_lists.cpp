// A list or radio box name repeated on a page: the one control of that
// name shows every option in the list or radio box shown first, made once
// (a radio box once more at the end of the page), and submits the choice
// made there.
#include <string>

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/radiobox.h>

#include "gui_test.h"
#include "vesk_shown_window.h"
#include "veskhtml/window/form_panels.h"
#include "veskhtml/window/forms.h"
#include "veskhtml/window/window.h"

namespace {

class RepeatedLists : public ShownWindowTest {
protected:
  // The option of value v<k> and label l<k>, written selected when k is
  // `selected`.
  static std::string Option(int k, int selected) {
    const std::string number = std::to_string(k);
    return "<option value='v" + number + "' label='l" + number + "'" +
           (k == selected ? " selected=''" : "") + "/>";
  }
};

TEST_F(RepeatedLists, FurtherOptionsGoToTheListShownFirst) {
  const struct {
    int lists;
    int selected;  // the option written selected; -1 none
  } cases[] = {{2, -1}, {3, 1}, {1000, 998}};
  for (const auto& c : cases) {
    std::string body = "<form action='a'>";
    for (int k = 0; k < c.lists; ++k)
      body += "<select name='s'>" + Option(k, c.selected) + "</select>";
    Set(body + "<input type='submit'/></form>");

    const VeskHtmlFormControl* control = html->GetFormsMap()->at(1)->findControl("s");
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(control->options.size(), size_t(c.lists));
    EXPECT_EQ(Panels().size(), 2u) << "one list and the button, " << c.lists << " lists";
    wxComboBox* combo = control->comboPanel->GetComboBox();
    ASSERT_EQ(combo->GetCount(), unsigned(c.lists));
    EXPECT_EQ(combo->GetString(c.lists - 1), "l" + std::to_string(c.lists - 1));
    EXPECT_EQ(combo->GetSelection(), c.selected < 0 ? 0 : c.selected) << c.lists;
    EXPECT_EQ(control->getValue(), "v" + std::to_string(c.selected < 0 ? 0 : c.selected));
    combo->SetSelection(c.lists - 1);
    EXPECT_EQ(control->getValue(), "v" + std::to_string(c.lists - 1));
  }
}

TEST_F(RepeatedLists, FurtherChoicesGoToTheRadioBoxShownFirst) {
  const struct {
    const char* repeated;  // the element that repeats the radio box's name
    int times;
    int selected;  // the option written selected; -1 none
  } cases[] = {{"radiobox", 1, -1}, {"radiobox", 199, 150}, {"select", 300, 2}};
  for (const auto& c : cases) {
    std::string body =
        "<form action='a'><radiobox name='r'>" + Option(0, c.selected) + "</radiobox>";
    for (int k = 1; k <= c.times; ++k)
      body += std::string("<") + c.repeated + " name='r'>" + Option(k, c.selected) + "</" +
              c.repeated + ">";
    Set(body + "<input type='submit'/></form>");

    const VeskHtmlFormControl* control = html->GetFormsMap()->at(1)->findControl("r");
    ASSERT_NE(control, nullptr);
    const int choices = c.times + 1;
    ASSERT_EQ(control->options.size(), size_t(choices));
    EXPECT_EQ(Panels().size(), 2u) << "one radio box and the button, " << c.times;
    wxRadioBox* radio = control->radioPanel->GetRadioBox();
    ASSERT_EQ(radio->GetCount(), unsigned(choices));
    EXPECT_EQ(radio->GetString(choices - 1), "l" + std::to_string(choices - 1));
    const int chosen = c.selected < 0 ? 0 : c.selected;
    EXPECT_EQ(radio->GetSelection(), chosen) << c.times;
    EXPECT_EQ(control->getValue(), "v" + std::to_string(chosen));
    radio->SetSelection(choices - 1);
    EXPECT_EQ(control->getValue(), "v" + std::to_string(choices - 1));
  }
}

}  // namespace
