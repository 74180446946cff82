// The forms of a page: one VeskHtmlForm per form element with its controls
// by name, the reading of their current values, and the counter that
// numbers the window identifiers of form-control panels.
//
// The HTML handler makes the forms, in document order, in a forms map that
// it creates with the first form of a page; the parsing structure holds
// that map until the window takes it together with the cell tree, and the
// window keeps it until the next page replaces it.  A page without forms
// has no forms map; a failed parse keeps none.
//
// A control records what the page said (kind, options, initial choice,
// width); realizeCell makes the toolkit control that shows it, in a panel
// that a widget cell stands for in the cell tree (form_panels.h).  The
// panels belong to the HTML window and die with the cell tree, which the
// window always deletes before the forms; a control only reads them.
//
// Names, values and labels are UTF-8 byte strings.
#ifndef VESKHTML_FORMS_H
#define VESKHTML_FORMS_H

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

class VeskHtmlWidgetCell;
class VeskHtmlTextInputPanel;
class VeskHtmlRadioBoxPanel;
class VeskHtmlComboBoxPanel;
class wxWindow;

enum eFormControlKind {
  kSubmit = 0,    // a submit button
  kHidden = 1,    // a fixed value without a control
  kRadioBox = 2,  // a group of radio buttons
  kComboBox = 3,  // a read-only drop-down list
  kTextInput = 4  // a one-line text field
};

// Name to value, in byte order of the names.
typedef std::map<std::string, std::string> VeskHtmlFormValues;

class VeskHtmlFormControl {
public:
  VeskHtmlFormControl(int form_number, int control_kind, int control_size,
                      int control_max_length, const std::string& control_name);

  // Appends a choice; a selected one becomes the initial choice (the last
  // selected wins).
  void addOption(const std::string& value, const std::string& label, bool selected);
  // The current value: a button's or hidden value's first option, the
  // chosen option of a radio box or list, a text field's value as the user
  // changed it (field_value.h).  A radio box, list or text field that the
  // page left out (it has no panel) submits what the page chose for it: its
  // initial choice, or its value.
  std::string getValue() const;
  // Makes the panel that shows the control, as a child of `parent` (the
  // HTML window); null for a hidden value.  A radio box or list shows
  // `max_choices` places at most: its first options, the last place given
  // to its initial choice when that lies past them.  Throws VeskException
  // "realizeCell(0)" without a parent.
  wxWindow* makePanel(wxWindow* parent, size_t max_choices = size_t(-1));
  // makePanel, and the widget cell that stands for the panel; null for a
  // hidden value.
  VeskHtmlWidgetCell* realizeCell(wxWindow* parent, size_t max_choices = size_t(-1));
  // The width the page asks for, in pixels (a text field's 9 a character),
  // within what a window may be; -1 for the toolkit's default.
  int pixelWidth() const;
  // Gives the list's panel places for the options it does not show yet,
  // `max_more` of them at most, and selects the initial choice; the number
  // of places added.  Lists only, once realised.
  size_t showNewOptions(size_t max_more);
  // Makes the radio box of the radio box's panel again with the options it
  // did not show yet, `max_more` of them at most; the number of places
  // added.  Radio boxes only, once realised.
  size_t showNewChoices(size_t max_more);
  // The choices the control's radio box or list shows; 0 for other kinds.
  size_t shownChoices() const;

  int formNumber;
  int kind;                                                  // eFormControlKind
  std::vector<std::pair<std::string, std::string>> options;  // (value, label)
  int selectedIndex;
  VeskHtmlWidgetCell* cell;  // the last cell made; owned by the cell tree
  VeskHtmlTextInputPanel* textPanel;
  VeskHtmlRadioBoxPanel* radioPanel;
  VeskHtmlComboBoxPanel* comboPanel;
  bool disabled;
  int size;       // characters for a text field, pixels otherwise; -1 default
  int maxLength;  // kept from the page; nothing applies it
  bool submitOnSelect;
  std::string name;

private:
  int CurrentChoice() const;
  // The option the page chose: the initial choice, or the first option.
  size_t InitialOption() const;
  // The option that the last of `count` places stands for instead of its
  // own: the initial choice when it lies past them; -1 when none does.
  int StandInFor(size_t count) const;
  // The page's label of place `place` of `count`; the label as a control
  // made in `parent` is handed it (VeskShownText, form_panels.h); every
  // label of them so.  The last makes the places' stand-in the current
  // one, as FirstLabels does, which hands them whole (VeskWholeLabel) and
  // says so in *whole when every one is short enough, as ShownLabels
  // otherwise.
  const std::string& PlaceLabel(size_t place, size_t count) const;
  wxString ShownLabel(wxWindow* parent, size_t place, size_t count) const;
  wxArrayString ShownLabels(wxWindow* parent, size_t count);
  wxArrayString FirstLabels(wxWindow* parent, size_t count, bool* whole);
  // The place of `count` that shows the initial choice; -1 when none does.
  int InitialPlace(size_t count) const;

  int m_standIn;  // the option the last place shows; -1 when it shows its own
};

class VeskHtmlForm {
public:
  explicit VeskHtmlForm(int form_number);

  // Makes a control unless the form has one of that name, which then keeps
  // it; the control of that name either way.
  VeskHtmlFormControl* addControl(const std::string& control_name, int control_kind,
                                  int control_size, int control_max_length);
  // The control of that name, or null.
  VeskHtmlFormControl* findControl(const std::string& control_name) const;
  // Every control's current value, hidden values, disabled controls and the
  // button included.
  VeskHtmlFormValues getValues() const;

  int number;  // counted by the handler in document order
  std::map<std::string, std::unique_ptr<VeskHtmlFormControl>> controls;
  std::string method;  // "GET" unless the page says otherwise; unused
  std::string action;  // where the values go; empty when absent
};

// Form number to form, owned.
typedef std::map<int, std::unique_ptr<VeskHtmlForm>> VeskHtmlFormsMap;

// The budget of a page: at most kMaxFormPanels of its controls other than
// buttons get a panel with a native control, its radio boxes and lists
// show at most kMaxShownOptions choices together, and at most
// kMaxFormButtons of its buttons are native, counted apart so that a
// form's button is native however many controls come before it.  A button
// or text field past the budget is drawn by the widget instead
// (VeskHtmlStandInCell, form_panels.h), so every form keeps its button and
// fields.  The radio boxes and lists past it are left out of the page (one
// with choices but none left to show included), and further choices of a
// control that shows are left out of it, but for its initial choice, which
// takes its last place.  Each control keeps its record, so its form still
// submits it, with the value the page gave it until the user changes it.
const int kMaxFormPanels = 100;
const int kMaxShownOptions = 1000;
const int kMaxFormButtons = 100;

// The widest control a page may ask for, in pixels: the display system
// makes no window wider than 32767.
const int kMaxControlWidth = 10000;

// A control is handed no more of a page's text than can show in it, and is
// as wide as that: its first grapheme clusters up to the first that ends
// past kMaxControlWidth pixels in the controls' font, and
// kMaxShownCharacters characters at most, which pass that width in every
// script but texts of invisible or hair-thin characters (which the display
// system may lay out in time of the square of their number).  The form
// sends the page's values whole.
const int kMaxShownCharacters = 4096;

// Window identifiers of form-control panels are counted from here anew for
// every page.
const int kFirstControlId = 20000;

// The identifier the next form-control panel gets.  The window sets it back
// to kFirstControlId before every parse.
extern int nextControlId;

#endif
