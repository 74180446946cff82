// Form records, their values and the realisation of a control as a panel
// (forms.h).
#include "veskhtml/window/forms.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include "veskhtml/reader/minidom.h"
#include "veskhtml/window/form_panels.h"

// Each panel made by makePanel takes this counter's current value as its window id and then
// advances it. The counter starts at kFirstControlId and is never reset in this file.
int nextControlId = kFirstControlId;

namespace {

// A width from the page: -1 (the toolkit's default) for any negative one.
int ControlWidth(int64_t pixels) {
  // Any negative width becomes -1. Any other width is capped at kMaxControlWidth before the cast,
  // so the result fits in an int; for example 40 stays 40.
  if (pixels < 0) return -1;
  return static_cast<int>(std::min(pixels, int64_t(kMaxControlWidth)));
}

}  // namespace

// selectedIndex starts at 0, so the first option is the initial one unless addOption marks
// another. m_standIn of -1 means no place stands in for a hidden option. All panel pointers stay
// null until makePanel runs.
VeskHtmlFormControl::VeskHtmlFormControl(int form_number, int control_kind, int control_size,
                                         int control_max_length,
                                         const std::string& control_name)
    : formNumber(form_number),
      kind(control_kind),
      selectedIndex(0),
      cell(nullptr),
      textPanel(nullptr),
      radioPanel(nullptr),
      comboPanel(nullptr),
      disabled(false),
      size(control_size),
      maxLength(control_max_length),
      submitOnSelect(false),
      name(control_name),
      m_standIn(-1) {}

void VeskHtmlFormControl::addOption(const std::string& value, const std::string& label,
                                    bool selected) {
  options.emplace_back(value, label);
  // A later selected option overrides an earlier one. With a, b(selected), c(selected),
  // selectedIndex ends at 2.
  if (selected) selectedIndex = static_cast<int>(options.size()) - 1;
}

int VeskHtmlFormControl::CurrentChoice() const {
  // Reads the selection from the widget that is actually shown. The widget's own -1 for no
  // selection passes through unchanged.
  if (kind == kRadioBox && radioPanel) return radioPanel->GetRadioBox()->GetSelection();
  if (kind == kComboBox && comboPanel) return comboPanel->GetComboBox()->GetSelection();
  return -1;
}

size_t VeskHtmlFormControl::InitialOption() const {
  // An out-of-range selectedIndex falls back to 0. This also happens when there are no options, so
  // callers check for empty options first.
  return selectedIndex >= 0 && size_t(selectedIndex) < options.size() ? selectedIndex : 0;
}

std::string VeskHtmlFormControl::getValue() const {
  switch (kind) {
    case kSubmit:
      // A submit control with no options sends "submit".
      return options.empty() ? "submit" : options.front().first;
    case kHidden:
      return options.empty() ? "null" : options.front().first;
    case kRadioBox:
    case kComboBox: {
      if (options.empty()) return std::string();
      const bool shown = kind == kRadioBox ? radioPanel != nullptr : comboPanel != nullptr;
      // The control was never shown, so the page's initial choice is sent.
      if (!shown) return options[InitialOption()].first;  // left out of the page
      const int choice = CurrentChoice();
      // No selection in the widget sends the first option's value.
      if (choice < 0) return options.front().first;
      // The last shown place may show a hidden option. With 10 options, option 7 initial and 5
      // places, m_standIn is 7: a choice of 4 sends option 7, while a choice of 2 sends option 2.
      const bool stood_in = m_standIn >= 0 && size_t(choice) + 1 == shownChoices();
      const size_t option = stood_in ? size_t(m_standIn) : size_t(choice);
      if (option >= options.size()) return options.back().first;
      return options[option].first;
    }
    case kTextInput:
      // A shown text field sends whatever its panel reports, not the page's value.
      if (textPanel) return textPanel->SentValue();
      return options.empty() ? std::string() : options.front().first;
    default:
      return "null";
  }
}

// A radio box or list that cannot show every option still shows the one
// the page chose, in its last place, so that the form sends the page's
// choice until the user makes another.
int VeskHtmlFormControl::StandInFor(size_t count) const {
  if (count == 0 || options.empty()) return -1;
  const size_t initial = InitialOption();
  // With 5 places and initial option 7, the result is 7 and the last place shows option 7. With
  // initial option 3, the result is -1.
  return initial >= count ? int(initial) : -1;
}

const std::string& VeskHtmlFormControl::PlaceLabel(size_t place, size_t count) const {
  const size_t option = place + 1 == count && m_standIn >= 0 ? size_t(m_standIn) : place;
  return options[option].second;
}

wxString VeskHtmlFormControl::ShownLabel(wxWindow* parent, size_t place, size_t count) const {
  return VeskShownText(parent, PlaceLabel(place, count));
}

wxArrayString VeskHtmlFormControl::ShownLabels(wxWindow* parent, size_t count) {
  m_standIn = StandInFor(count);
  wxArrayString labels;
  for (size_t place = 0; place < count; ++place) labels.Add(ShownLabel(parent, place, count));
  return labels;
}

wxArrayString VeskHtmlFormControl::FirstLabels(wxWindow* parent, size_t count, bool* whole) {
  m_standIn = StandInFor(count);
  *whole = true;
  // Whole labels are used only if every label fits kMaxWholeLabelBytes. *whole tells the caller
  // whether it must still check the widget's width.
  for (size_t place = 0; place < count && *whole; ++place)
    *whole = PlaceLabel(place, count).size() <= kMaxWholeLabelBytes;
  // If any label is too long, every place gets shown text instead.
  if (!*whole) return ShownLabels(parent, count);
  wxArrayString labels;
  for (size_t place = 0; place < count; ++place)
    labels.Add(VeskWholeLabel(PlaceLabel(place, count)));
  return labels;
}

int VeskHtmlFormControl::InitialPlace(size_t count) const {
  if (count == 0 || options.empty()) return -1;
  if (m_standIn >= 0) return int(count) - 1;
  const size_t initial = InitialOption();
  return initial < count ? int(initial) : -1;
}

int VeskHtmlFormControl::pixelWidth() const {
  // A text field's size is counted at 9 pixels each, so 15 gives 135. Any other kind uses size
  // directly as pixels. The int64 keeps the product from overflowing.
  return ControlWidth(kind == kTextInput ? int64_t(size) * 9 : int64_t(size));
}

wxWindow* VeskHtmlFormControl::makePanel(wxWindow* parent, size_t max_choices) {
  if (!parent) throw VeskException("realizeCell(0)");
  // Places are capped by the caller's remaining budget of options.
  const size_t count = std::min(options.size(), max_choices);
  switch (kind) {
    case kSubmit: {
      // A button without options gets one; getValue then sends "Submit".
      if (options.empty()) options.emplace_back("Submit", "Submit");
      const std::string& label = options.front().second;
      const bool whole = label.size() <= kMaxWholeLabelBytes;
      auto* panel = new VeskHtmlButtonPanel(
          parent, nextControlId++, whole ? VeskWholeLabel(label) : VeskShownText(parent, label),
          formNumber, pixelWidth());
      // A whole label that makes the button too wide is replaced by shown text.
      if (whole && VeskWiderThanAllowed(panel->GetButton()))
        panel->ShowLabel(VeskShownText(parent, label));
      return panel;
    }
    case kRadioBox: {
      bool whole = false;
      const wxArrayString labels = FirstLabels(parent, count, &whole);
      const int initial = InitialPlace(count);
      // The initial place is computed after FirstLabels, which set m_standIn for count.
      radioPanel = new VeskHtmlRadioBoxPanel(!disabled, initial, parent, nextControlId++,
                                             labels, pixelWidth());
      // As with buttons, a box too wide with whole labels is rebuilt with shown text.
      if (whole && VeskWiderThanAllowed(radioPanel->GetRadioBox()))
        radioPanel->ShowChoices(ShownLabels(parent, count), initial);
      return radioPanel;
    }
    case kComboBox: {
      bool whole = false;
      const wxArrayString labels = FirstLabels(parent, count, &whole);
      const int initial = InitialPlace(count);
      // The list's text is the initial place's label, or empty when no place is initial.
      const wxString text = initial >= 0 ? labels[initial] : wxString();
      comboPanel = new VeskHtmlComboBoxPanel(initial, parent, nextControlId++, text, labels,
                                             pixelWidth(), formNumber, submitOnSelect);
      if (whole && VeskWiderThanAllowed(comboPanel->GetComboBox()))
        comboPanel->ShowChoices(ShownLabels(parent, count), initial);
      return comboPanel;
    }
    case kTextInput: {
      const std::string value = options.empty() ? std::string() : options.front().first;
      // The field starts with the first option's value, which StartInput supplies.
      textPanel = new VeskHtmlTextInputPanel(!disabled, formNumber, value,
                                             VeskShownText(parent, value), parent,
                                             nextControlId++, pixelWidth(), true);
      return textPanel;
    }
    default:
      // Hidden and other kinds make no panel, and realizeCell then returns null.
      return nullptr;
  }
}

// The cell wraps the panel and is kept in cell. makePanel throws on a null parent.
VeskHtmlWidgetCell* VeskHtmlFormControl::realizeCell(wxWindow* parent, size_t max_choices) {
  wxWindow* panel = makePanel(parent, max_choices);
  if (!panel) return nullptr;
  cell = new VeskHtmlWidgetCell(panel);
  return cell;
}

// Places are appended, not the whole list made again: a page that repeats
// a list's name would cost the square of its options.  Only the last place
// shown before is written again, when a stand-in held it or takes it now.
// The toolkit shows the label a place had when it was chosen, and keeps
// showing it when the label is written again: a place written again while
// chosen is chosen anew.
size_t VeskHtmlFormControl::showNewOptions(size_t max_more) {
  // Only called when comboPanel exists.
  wxComboBox* combo = comboPanel->GetComboBox();
  const size_t shown = combo->GetCount();
  // Capping max_more at the option count keeps the sum from wrapping on a huge budget. With 5
  // shown, 3 more allowed and 20 options, count is 8.
  const size_t count = std::min(options.size(), shown + std::min(max_more, options.size()));
  const int stood_in = m_standIn;
  m_standIn = StandInFor(count);
  if (shown > 0 && (stood_in >= 0 || m_standIn >= 0)) {
    const unsigned last = unsigned(shown - 1);
    combo->SetString(last, ShownLabel(comboPanel->GetParent(), last, count));
    if (combo->GetSelection() == int(last)) combo->SetSelection(wxNOT_FOUND);
  }
  wxArrayString added;
  for (size_t place = shown; place < count; ++place)
    added.Add(ShownLabel(comboPanel->GetParent(), place, count));
  if (!added.empty()) combo->Append(added);
  const int initial = InitialPlace(count);
  // The initial place is chosen again, which also restores a selection cleared above.
  if (initial >= 0) combo->SetSelection(initial);
  // Returns the number of places added, which the handler charges to the page's budget.
  return count - shown;
}

size_t VeskHtmlFormControl::showNewChoices(size_t max_more) {
  const size_t shown = radioPanel->GetRadioBox()->GetCount();
  const size_t count = std::min(options.size(), shown + std::min(max_more, options.size()));
  if (count == shown && StandInFor(count) == m_standIn) return 0;
  wxWindow* parent = radioPanel->GetParent();
  bool whole = false;
  const wxArrayString labels = FirstLabels(parent, count, &whole);
  const int initial = InitialPlace(count);
  // A radio box is rebuilt whole with every place up to count.
  radioPanel->ShowChoices(labels, initial);
  if (whole && VeskWiderThanAllowed(radioPanel->GetRadioBox()))
    radioPanel->ShowChoices(ShownLabels(parent, count), initial);
  return count - shown;
}

size_t VeskHtmlFormControl::shownChoices() const {
  if (kind == kRadioBox && radioPanel) return radioPanel->GetRadioBox()->GetCount();
  if (kind == kComboBox && comboPanel) return comboPanel->GetComboBox()->GetCount();
  return 0;
}

VeskHtmlForm::VeskHtmlForm(int form_number) : number(form_number), method("GET") {}

VeskHtmlFormControl* VeskHtmlForm::addControl(const std::string& control_name,
                                              int control_kind, int control_size,
                                              int control_max_length) {
  // operator[] makes an empty slot for a new name. A repeated name returns the existing control
  // and keeps the kind and sizes of its first call.
  std::unique_ptr<VeskHtmlFormControl>& control = controls[control_name];
  if (!control)
    control.reset(new VeskHtmlFormControl(number, control_kind, control_size,
                                          control_max_length, control_name));
  return control.get();
}

VeskHtmlFormControl* VeskHtmlForm::findControl(const std::string& control_name) const {
  auto found = controls.find(control_name);
  // Null for a name that was never added.
  return found == controls.end() ? nullptr : found->second.get();
}

VeskHtmlFormValues VeskHtmlForm::getValues() const {
  VeskHtmlFormValues values;
  // One value per name, in the map's order.
  for (const auto& entry : controls) values[entry.first] = entry.second->getValue();
  return values;
}
