// Form controls on the page: the panels that hold the toolkit's controls
// and the widget cell that stands for a panel in the cell tree.
//
// Each control lives in a small panel, a child of the HTML window with the
// next control identifier (forms.h), that fits itself to its control.  The
// widget cell takes the panel's size in line layout and destroys the panel
// with itself.  The window places the panels after every layout and every
// scroll (VeskHtmlWindow::PlacePanels); drawing moves no window.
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

#include <wx/arrstr.h>
#include <wx/panel.h>

#include "veskhtml/layout/cell.h"

class VeskHtmlWindow;
class wxButton;
class wxComboBox;
class wxRadioBox;
class wxTextCtrl;

class VeskHtmlWidgetCell : public VeskHtmlCell {
public:
  // The cell owns the panel from now on.
  explicit VeskHtmlWidgetCell(wxWindow* panel);
  ~VeskHtmlWidgetCell() override;

  // The panel takes its best size; the cell takes the panel's.
  void Layout(int width) override;

  wxWindow* GetWindow() const { return m_window; }

private:
  wxWindow* m_window;

  wxDECLARE_ABSTRACT_CLASS(VeskHtmlWidgetCell);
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

private:
  void OnButtonClicked(wxCommandEvent& event);

  wxString m_label;
  wxButton* m_button;

  wxDECLARE_EVENT_TABLE();
};

class VeskHtmlTextInputPanel : public wxPanel, public VeskHtmlSubmitter {
public:
  VeskHtmlTextInputPanel(bool enabled, int form_number, const wxString& text, wxWindow* parent,
                         int id, int width, bool submit_on_enter);
  wxTextCtrl* GetTextCtrl() const { return m_textCtrl; }

private:
  void OnTextEnter(wxCommandEvent& event);

  wxTextCtrl* m_textCtrl;
  bool m_submitOnEnter;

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

  virtual void OnComboSelect(wxCommandEvent& event);
  virtual void SubmitForm();

private:
  bool m_submitOnSelect;
  wxComboBox* m_comboBox;

  wxDECLARE_EVENT_TABLE();
};

#endif
