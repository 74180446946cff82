// Form records, their values and the realisation of a control as a panel
// (forms.h).
#include "veskhtml/window/forms.h"

#include <algorithm>

#include <wx/combobox.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include "veskhtml/reader/minidom.h"
#include "veskhtml/reader/utf8.h"
#include "veskhtml/window/form_panels.h"

int nextControlId = kFirstControlId;

namespace {

// The widest control a page may ask for, in pixels: the display system
// makes no window wider than 32767.
const int64_t kMaxControlWidth = 10000;

// A width from the page: -1 (the toolkit's default) for any negative one.
int ControlWidth(int64_t pixels) {
  if (pixels < 0) return -1;
  return static_cast<int>(std::min(pixels, kMaxControlWidth));
}

}  // namespace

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
      name(control_name) {}

void VeskHtmlFormControl::addOption(const std::string& value, const std::string& label,
                                    bool selected) {
  options.emplace_back(value, label);
  if (selected) selectedIndex = static_cast<int>(options.size()) - 1;
}

int VeskHtmlFormControl::CurrentChoice() const {
  if (kind == kRadioBox && radioPanel) return radioPanel->GetRadioBox()->GetSelection();
  if (kind == kComboBox && comboPanel) return comboPanel->GetComboBox()->GetSelection();
  return -1;
}

std::string VeskHtmlFormControl::getValue() const {
  switch (kind) {
    case kSubmit:
      return options.empty() ? "submit" : options.front().first;
    case kHidden:
      return options.empty() ? "null" : options.front().first;
    case kRadioBox:
    case kComboBox: {
      if (options.empty()) return std::string();
      const int choice = CurrentChoice();
      if (choice < 0) return options.front().first;
      if (size_t(choice) >= options.size()) return options.back().first;
      return options[choice].first;
    }
    case kTextInput:
      return textPanel ? VeskToUTF8(textPanel->GetTextCtrl()->GetValue()) : std::string();
    default:
      return "null";
  }
}

namespace {

// The labels of options [first, end) as the controls show them.
wxArrayString Labels(const std::vector<std::pair<std::string, std::string>>& options,
                     size_t first, size_t end) {
  wxArrayString labels;
  for (size_t k = first; k < end; ++k) labels.Add(VeskFromUTF8(options[k].second));
  return labels;
}

}  // namespace

VeskHtmlWidgetCell* VeskHtmlFormControl::realizeCell(wxWindow* parent, size_t max_choices) {
  if (!parent) throw VeskException("realizeCell(0)");
  const wxArrayString labels = Labels(options, 0, std::min(options.size(), max_choices));
  wxWindow* panel = nullptr;
  switch (kind) {
    case kSubmit: {
      if (options.empty()) options.emplace_back("Submit", "Submit");
      const wxString label = VeskFromUTF8(options.front().second);
      panel = new VeskHtmlButtonPanel(parent, nextControlId++, label, formNumber,
                                      ControlWidth(size));
      break;
    }
    case kRadioBox:
      radioPanel = new VeskHtmlRadioBoxPanel(!disabled, selectedIndex, parent, nextControlId++,
                                             labels, ControlWidth(size));
      panel = radioPanel;
      break;
    case kComboBox: {
      const wxString text = selectedIndex >= 0 && size_t(selectedIndex) < labels.size()
                                ? labels[selectedIndex]
                                : wxString();
      comboPanel =
          new VeskHtmlComboBoxPanel(selectedIndex, parent, nextControlId++, text, labels,
                                    ControlWidth(size), formNumber, submitOnSelect);
      panel = comboPanel;
      break;
    }
    case kTextInput: {
      const wxString text = options.empty() ? wxString() : VeskFromUTF8(options.front().first);
      textPanel =
          new VeskHtmlTextInputPanel(!disabled, formNumber, text, parent, nextControlId++,
                                     ControlWidth(int64_t(size) * 9), true);
      panel = textPanel;
      break;
    }
    default:
      return nullptr;
  }
  cell = new VeskHtmlWidgetCell(panel);
  return cell;
}

size_t VeskHtmlFormControl::showNewOptions(size_t max_more) {
  wxComboBox* combo = comboPanel->GetComboBox();
  const size_t first = combo->GetCount();
  const size_t end = std::min(options.size(), first + std::min(max_more, options.size()));
  if (end <= first) return 0;
  combo->Append(Labels(options, first, end));
  if (selectedIndex >= 0 && size_t(selectedIndex) >= first && size_t(selectedIndex) < end)
    combo->SetSelection(selectedIndex);
  return end - first;
}

size_t VeskHtmlFormControl::showNewChoices(size_t max_more) {
  const size_t shown = radioPanel->GetRadioBox()->GetCount();
  const size_t end = std::min(options.size(), shown + std::min(max_more, options.size()));
  if (end <= shown) return 0;
  radioPanel->ShowChoices(Labels(options, 0, end), selectedIndex);
  return end - shown;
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
  std::unique_ptr<VeskHtmlFormControl>& control = controls[control_name];
  if (!control)
    control.reset(new VeskHtmlFormControl(number, control_kind, control_size,
                                          control_max_length, control_name));
  return control.get();
}

VeskHtmlFormControl* VeskHtmlForm::findControl(const std::string& control_name) const {
  auto found = controls.find(control_name);
  return found == controls.end() ? nullptr : found->second.get();
}

VeskHtmlFormValues VeskHtmlForm::getValues() const {
  VeskHtmlFormValues values;
  for (const auto& entry : controls) values[entry.first] = entry.second->getValue();
  return values;
}
