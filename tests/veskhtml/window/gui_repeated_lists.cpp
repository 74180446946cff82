// A list name repeated on a page: the one control of that name shows every
// option in one list, made once, and submits the choice made there.
#include <string>

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/frame.h>

#include "gui_test.h"
#include "vesk_page.h"
#include "veskhtml/window/form_panels.h"
#include "veskhtml/window/forms.h"
#include "veskhtml/window/window.h"

namespace {

int PanelCount(VeskHtmlWindow* html) {
  int count = 0;
  for (wxWindow* child : html->GetChildren()) count += child->GetName() == "panel";
  return count;
}

TEST(RepeatedLists, FurtherOptionsGoToTheListShownFirst) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "lists");
  frame->SetClientSize(400, 300);
  VeskHtmlWindow* html = new VeskHtmlWindow(frame);
  frame->Show();
  PumpEvents();

  const struct {
    int lists;
    int selected;  // the option written selected; -1 none
  } cases[] = {{2, -1}, {3, 1}, {1000, 998}};
  for (const auto& c : cases) {
    std::string body = "<form action='a'>";
    for (int k = 0; k < c.lists; ++k) {
      const std::string number = std::to_string(k);
      body += "<select name='s'><option value='v" + number + "' label='l" + number + "'" +
              (k == c.selected ? " selected=''" : "") + "/></select>";
    }
    body += "<input type='submit'/></form>";
    std::string error;
    ASSERT_TRUE(html->SetPage(wxString::FromUTF8(Page(body)), error)) << error;

    const VeskHtmlFormControl* control = html->GetFormsMap()->at(1)->findControl("s");
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(control->options.size(), size_t(c.lists));
    EXPECT_EQ(PanelCount(html), 2) << "one list and the button, " << c.lists << " lists";
    wxComboBox* combo = control->comboPanel->GetComboBox();
    ASSERT_EQ(combo->GetCount(), unsigned(c.lists));
    EXPECT_EQ(combo->GetString(c.lists - 1), "l" + std::to_string(c.lists - 1));
    EXPECT_EQ(combo->GetSelection(), c.selected < 0 ? 0 : c.selected) << c.lists;
    EXPECT_EQ(control->getValue(), "v" + std::to_string(c.selected < 0 ? 0 : c.selected));
    combo->SetSelection(c.lists - 1);
    EXPECT_EQ(control->getValue(), "v" + std::to_string(c.lists - 1));
  }
  delete frame;
}

}  // namespace
