// Form controls on the page: the panels that hold the toolkit's controls,
// the widget cell that stands for a panel in the cell tree, and the
// stand-in the widget draws for a button or text field past the page's
// budget of native controls (forms.h).
//
// Each control lives in a small panel, a child of the HTML window with the
// next control identifier (forms.h), that fits itself to its control.  The
// widget cell takes the panel's size in line layout and destroys the panel
// with itself.  The window places the panels after every layout and every
// scroll (VeskHtmlWindow::PlacePanels); drawing moves no window.
//
// A stand-in is a widget cell without a panel, as large as the native
// control would be, drawn by the widget with the toolkit's renderer: a
// button that submits its form when the left button is released over it,
// or a text field that shows the page's value until its first such click,
// which gives it its panel (VeskHtmlWindow::ShowStandInPanel).  Neither
// takes the keyboard focus, as no other cell of the page does; a field
// does once it has its panel.
//
// Submitting: the button, Enter in a text field and a choice in a list
// that submits on select ask the HTML window to submit their form
// (VeskHtmlWindow::PostFormSubmit), with the page generation the panel was
// made for; the window takes the form's values then and posts
// VESKHTML_FORM_SUBMIT, handles it on a later turn of the event loop and
// drops it when another page has been set meanwhile.  A list asks only
// after its selection event has finished.
//
// GUI thread only.
#ifndef VESKHTML_FORM_PANELS_H
#define VESKHTML_FORM_PANELS_H

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/panel.h>

#include "veskhtml/layout/bounded_cache.h"
#include "veskhtml/layout/cell.h"
#include "veskhtml/window/field_value.h"

class VeskHtmlFormControl;
class VeskHtmlWindow;
class VeskLabelRuler;  // form_panels.cpp
class wxButton;
class wxComboBox;
class wxRadioBox;
class wxTextCtrl;
typedef struct _GtkEntryBuffer GtkEntryBuffer;

class VeskHtmlWidgetCell : public VeskHtmlCell {
public:
  // The cell owns the panel from now on; a stand-in has none yet.
  explicit VeskHtmlWidgetCell(wxWindow* panel);
  ~VeskHtmlWidgetCell() override;

  // The panel takes its best size; the cell takes the panel's.  A cell
  // without a panel keeps its size.
  void Layout(int width) override;

  // Null for a stand-in that has no panel (yet).
  wxWindow* GetWindow() const { return m_window; }

protected:
  // The cell owns the panel from now on.
  void SetWindow(wxWindow* panel) { m_window = panel; }

private:
  wxWindow* m_window;

  wxDECLARE_ABSTRACT_CLASS(VeskHtmlWidgetCell);
};

// What a stand-in takes from the native controls to look like them: their
// font, what a button adds around its label and how large it is at least,
// and the size of a text field of the toolkit's default width and where
// its text starts.  Measured on samples, made and destroyed in `parent`.
// The faces the toolkit draws for them are kept too, as the toolkit takes
// long to draw one, and so are the sizes of the buttons by label, within a
// bound of bytes that holds a label of any length, as it takes long to
// measure one and a page's buttons mostly share a few.  Labels are
// measured in a measuring context of the look's own, which keeps the
// controls' font.
struct VeskHtmlStandInLook {
  explicit VeskHtmlStandInLook(wxWindow* parent);
  ~VeskHtmlStandInLook();

  // A button's or text field's frame and background at that size, drawn
  // for `window` once and kept; null past the room kept for faces (the
  // caller draws that one itself).
  const wxBitmap* Face(wxWindow* window, bool button, const wxSize& size);
  // The size of a button of that label (UTF-8) at the toolkit's default
  // width.
  wxSize ButtonSize(const std::string& label);
  // How many labels it has measured since it was made.
  size_t LabelsMeasured() const;
  // What a control shows of a page's text (UTF-8): as much as can show
  // (kMaxShownCharacters, forms.h), cut between grapheme clusters.
  wxString ShownText(const std::string& text);

  wxFont font;
  wxSize buttonMargins;  // a button's size less its label's
  wxSize leastButton;    // a button's with a short label
  wxSize textField;
  int textInset;  // from a text field's left edge to its text
  std::map<std::tuple<bool, int, int>, wxBitmap> faces;  // by kind and size
  VeskBoundedCache<wxSize> buttonSizes;                  // by label
  std::unique_ptr<VeskLabelRuler> labels;                // measures in `font`
};

// What a control made in `parent` is handed of a page's text: the look of
// the HTML window's controls cuts it (VeskHtmlStandInLook::ShownText); a
// panel outside an HTML window is handed kMaxShownCharacters characters.
wxString VeskShownText(wxWindow* parent, const std::string& text);

// A native control whose labels are all short, of at most
// kMaxWholeLabelBytes bytes, is handed them whole at first (VeskWholeLabel:
// but for the controls of direction that the display system must not be
// handed as they stand, direction_controls.h), not measured apart: the
// toolkit lays such a label out in far less time than it takes to make the
// control, and measures it anyway.  A control it makes wider than
// kMaxControlWidth with them (VeskWiderThanAllowed) is handed VeskShownText
// of its labels instead, so that no control is handed more than can show.
// A control of a longer label is handed VeskShownText of its labels.
const size_t kMaxWholeLabelBytes = 1024;
wxString VeskWholeLabel(const std::string& text);
bool VeskWiderThanAllowed(wxWindow* control);

// A button or text field past the page's budget, drawn by the widget.
class VeskHtmlStandInCell : public VeskHtmlWidgetCell {
public:
  // The control must be a button or a text field and live as long as the
  // cell (the window's forms outlive its cells).
  VeskHtmlStandInCell(VeskHtmlFormControl* control, VeskHtmlWindow* window);

  void Draw(wxDC& dc, int x, int y, int band_top, int band_bottom,
            VeskHtmlPaintInfo& info) override;
  // The left button's release: a button submits its form, a field without
  // a panel takes one.
  bool ProcessMouseClick(VeskHtmlWindowInterface* window, const wxPoint& point,
                         const wxMouseEvent& event) override;

private:
  // What the control shows: a button's label, a field's value.
  wxString Text() const;

  VeskHtmlFormControl* m_control;
  VeskHtmlWindow* m_htmlWindow;
};

// What every panel that submits knows: its form, its page and its window.
class VeskHtmlSubmitter {
public:
  // `window` may be null (a panel outside an HTML window): posting then
  // reports the toolkit's "need an object to post event to".
  VeskHtmlSubmitter(VeskHtmlWindow* window, int form_number);
  // Asks the window to submit the form.
  void PostSubmit();

  VeskHtmlWindow* GetHtmlWindow() const { return m_htmlWindow; }
  int GetFormNumber() const { return m_formNumber; }

private:
  VeskHtmlWindow* m_htmlWindow;
  int m_formNumber;
  long m_generation;
};

class VeskHtmlButtonPanel : public wxPanel, public VeskHtmlSubmitter {
public:
  VeskHtmlButtonPanel(wxWindow* parent, int id, const wxString& label, int form_number,
                      int width);
  wxButton* GetButton() const { return m_button; }
  // Hands the button another label, and fits the panel to it.
  void ShowLabel(const wxString& label);

private:
  void OnButtonClicked(wxCommandEvent& event);

  wxString m_label;
  wxButton* m_button;

  wxDECLARE_EVENT_TABLE();
};

// A text field of the page's `value` (UTF-8), handed `shown` for display:
// the value's first characters one for one, a character of it standing
// for one of the value (field_value.h).
class VeskHtmlTextInputPanel : public wxPanel, public VeskHtmlSubmitter {
public:
  VeskHtmlTextInputPanel(bool enabled, int form_number, const std::string& value,
                         const wxString& shown, wxWindow* parent, int id, int width,
                         bool submit_on_enter);
  ~VeskHtmlTextInputPanel() override;
  wxTextCtrl* GetTextCtrl() const { return m_textCtrl; }
  // What the form sends: the page's value with every edit of the field.
  const std::string& SentValue() const { return m_value.Value(); }

private:
  void OnTextEnter(wxCommandEvent& event);

  wxTextCtrl* m_textCtrl;
  bool m_submitOnEnter;
  VeskFieldValue m_value;
  GtkEntryBuffer* m_buffer;  // the toolkit's text of the field, which m_value follows

  wxDECLARE_EVENT_TABLE();
};

class VeskHtmlRadioBoxPanel : public wxPanel {
public:
  VeskHtmlRadioBoxPanel(bool enabled, int selection, wxWindow* parent, int id,
                        const wxArrayString& choices, int width);
  wxRadioBox* GetRadioBox() const { return m_radioBox; }
  // Makes the radio box again with these choices, as enabled as it was,
  // the selection chosen when it is one of them.
  void ShowChoices(const wxArrayString& choices, int selection);

private:
  wxRadioBox* MakeRadioBox(const wxArrayString& choices);
  void ShowSelection(bool enabled, int selection);

  wxRadioBox* m_radioBox;
  int m_width;
};

class VeskHtmlComboBoxPanel : public wxPanel, public VeskHtmlSubmitter {
public:
  VeskHtmlComboBoxPanel(int selection, wxWindow* parent, int id, const wxString& text,
                        const wxArrayString& choices, int width, int form_number,
                        bool submit_on_select);
  wxComboBox* GetComboBox() const { return m_comboBox; }
  // The list's choices made again with these, the selection chosen when it
  // is one of them, the panel fitted to it.
  void ShowChoices(const wxArrayString& choices, int selection);

  virtual void OnComboSelect(wxCommandEvent& event);
  virtual void SubmitForm();

private:
  bool m_submitOnSelect;
  wxComboBox* m_comboBox;

  wxDECLARE_EVENT_TABLE();
};

#endif
