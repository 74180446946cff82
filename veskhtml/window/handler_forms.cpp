// Forms and their controls in the HTML handler (html_handler.h).
//
// Every attribute of these elements is read raw: exact names, values as
// written.  A control belongs to the form opened last (the number is not
// reset at the form's end); before the first form a control makes nothing.
// An input is realised at its start tag, a select or radiobox at its end,
// once its options are known.  Past the page's budget a button or text
// field is drawn by the widget; a radio box or list is left out.
#include "veskhtml/window/html_handler.h"

#include <algorithm>

#include "veskhtml/layout/container.h"
#include "veskhtml/reader/values.h"
#include "veskhtml/window/form_panels.h"
#include "veskhtml/window/forms.h"
#include "veskhtml/window/window.h"

namespace {

std::string RawOr(const VeskAttributeMap& attributes, const char* name,
                  const std::string& absent) {
  auto found = attributes.find(name);
  return found == attributes.end() ? absent : found->second;
}

// The leading decimal number of a raw value, or `absent`.
int RawNumberOr(const VeskAttributeMap& attributes, const char* name, int absent) {
  auto found = attributes.find(name);
  return found == attributes.end() ? absent : StringToInt(found->second);
}

bool RawIsTrue(const VeskAttributeMap& attributes, const char* name) {
  auto found = attributes.find(name);
  return found != attributes.end() && found->second == "true";
}

}  // namespace

VeskHtmlForm* VeskQDHTMLHandler::CurrentForm() const {
  VeskHtmlFormsMap* forms = m_structure->GetFormsMap();
  if (!forms) return nullptr;
  auto found = forms->find(m_formNumber);
  return found == forms->end() ? nullptr : found->second.get();
}

size_t VeskQDHTMLHandler::OptionsLeft() const {
  return size_t(std::max(0, kMaxShownOptions - m_shownOptions));
}

bool VeskQDHTMLHandler::CanShow(const VeskHtmlFormControl* control) const {
  if (control->kind == kSubmit) return m_formButtons < kMaxFormButtons;
  if (m_formPanels >= kMaxFormPanels) return false;
  const bool has_choices =
      (control->kind == kRadioBox || control->kind == kComboBox) && !control->options.empty();
  return !has_choices || OptionsLeft() > 0;
}

VeskHtmlCell* VeskQDHTMLHandler::RealizeControl(VeskHtmlFormControl* control) {
  VeskHtmlWidgetCell* cell = control->realizeCell(m_structure->GetWindow(), OptionsLeft());
  if (cell) {
    if (control->kind == kSubmit)
      ++m_formButtons;
    else
      ++m_formPanels;
    m_shownOptions += int(control->shownChoices());
    m_container->AppendCell(cell);
    m_structure->AddWidgetCell(cell);
  }
  return cell;
}

void VeskQDHTMLHandler::StartForm(const VeskAttributeMap& attributes) {
  VeskHtmlFormsMap& forms = m_structure->CreateFormsMap();
  ++m_formNumber;
  std::unique_ptr<VeskHtmlForm> form(new VeskHtmlForm(m_formNumber));
  form->method = RawOr(attributes, "method", "GET");
  form->action = RawOr(attributes, "action", std::string());
  forms[m_formNumber] = std::move(form);
}

void VeskQDHTMLHandler::StartInput(const VeskAttributeMap& attributes) {
  VeskHtmlForm* form = CurrentForm();
  if (!form) return;
  const std::string type = RawOr(attributes, "type", "hidden");
  const int kind = type == "submit" ? kSubmit : type == "text" ? kTextInput : kHidden;
  std::string name = RawOr(attributes, "name", "hidden_name");
  const std::string value = RawOr(attributes, "value", "hidden_value");
  std::string label = RawOr(attributes, "label", std::string());
  const int absent_size = kind == kTextInput ? 15 : -1;
  const int size = RawNumberOr(attributes, "size", absent_size);
  const int max_length = RawNumberOr(attributes, "maxlength", absent_size);
  if (kind == kSubmit) {
    name = "submit";
    label = value;
  }
  VeskHtmlFormControl* control = form->addControl(name, kind, size, max_length);
  control->addOption(value, label, false);
  control->disabled = false;
  if (kind == kHidden) return;
  if (CanShow(control))
    RealizeControl(control);
  else
    StandIn(control);
}

void VeskQDHTMLHandler::StandIn(VeskHtmlFormControl* control) {
  VeskHtmlWindow* window = m_structure->GetWindow();
  if (!window) throw VeskException("realizeCell(0)");
  auto* cell = new VeskHtmlStandInCell(control, window);
  control->cell = cell;
  m_container->AppendCell(cell);
}

// A select or radiobox: its name is the one the options that follow go to;
// null before the first form.
VeskHtmlFormControl* VeskQDHTMLHandler::StartChoices(const VeskAttributeMap& attributes,
                                                     int kind, const char* size_name) {
  const std::string name = RawOr(attributes, "name", "hidden_name");
  m_controlName = name;
  VeskHtmlForm* form = CurrentForm();
  if (!form) return nullptr;
  return form->addControl(name, kind, RawNumberOr(attributes, size_name, -1), -1);
}

void VeskQDHTMLHandler::StartSelect(const VeskAttributeMap& attributes) {
  if (VeskHtmlFormControl* control = StartChoices(attributes, kComboBox, "width"))
    control->submitOnSelect = RawIsTrue(attributes, "submitOnSelect");
}

void VeskQDHTMLHandler::StartRadioBox(const VeskAttributeMap& attributes) {
  if (VeskHtmlFormControl* control = StartChoices(attributes, kRadioBox, "size"))
    control->disabled = RawIsTrue(attributes, "disabled");
}

void VeskQDHTMLHandler::StartOption(const VeskAttributeMap& attributes) {
  VeskHtmlForm* form = CurrentForm();
  VeskHtmlFormControl* control = form ? form->findControl(m_controlName) : nullptr;
  if (!control) return;
  control->addOption(RawOr(attributes, "value", "hidden_value"),
                     RawOr(attributes, "label", std::string()),
                     attributes.find("selected") != attributes.end());
}

// The end of a select or radiobox shows the control with the options
// gathered since its start.  Without the form or the control it does
// nothing; a control that makes no widget (a hidden value of that name)
// ends the parse.  A list or radio box of a name that shows already takes
// the further options instead of being made again with every option so
// far, which would cost the square of the options of a page that repeats
// the name: a list at once, a radio box (which cannot grow) once at the
// end of the page.  Controls past the page's budget are left out.
void VeskQDHTMLHandler::EndControl() {
  VeskHtmlForm* form = CurrentForm();
  VeskHtmlFormControl* control = form ? form->findControl(m_controlName) : nullptr;
  if (!control) return;
  if (control->kind == kComboBox && control->comboPanel) {
    m_shownOptions += int(control->showNewOptions(OptionsLeft()));
    return;
  }
  if (control->kind == kRadioBox && control->radioPanel) {
    if (std::find(m_grownRadioBoxes.begin(), m_grownRadioBoxes.end(), control) ==
        m_grownRadioBoxes.end())
      m_grownRadioBoxes.push_back(control);
    return;
  }
  if (!CanShow(control)) return;
  if (!RealizeControl(control)) throw VeskException("pWidgetCell == 0");
}

void VeskQDHTMLHandler::ShowGrownRadioBoxes() {
  for (VeskHtmlFormControl* control : m_grownRadioBoxes)
    m_shownOptions += int(control->showNewChoices(OptionsLeft()));
  m_grownRadioBoxes.clear();
}
