/*
 * What the program's display tests share about its pages and dialogs.
 *
 * DialogHook plays the user at every modal dialog while it lives: it
 * notes what the dialog shows (title; a message box's text and style; the
 * page of a page view in it; notebook tabs) and answers with the next
 * code queued, wxID_OK when none is.
 *
 * pageText and findWordCell read a page view as the user sees it: its
 * words run together, and the first word cell of a text.
 */
#ifndef SUPPORT_PAGES_H
#define SUPPORT_PAGES_H

#include <wx/gdicmn.h>
#include <wx/modalhook.h>
#include <wx/string.h>

#include <deque>
#include <string>
#include <vector>

class VeskHtmlCell;
class VeskHtmlWindow;

struct ShownDialog {
  wxString title;
  wxString message; /* a message box's text */
  long style = 0;   /* a message box's style */
  wxString page;    /* the source of the first page view in it */
  std::vector<wxString> tabs;
  wxSize notebookSize;
};

class DialogHook : public wxModalDialogHook {
public:
  DialogHook() { Register(); }
  ~DialogHook() override { Unregister(); }

  void answer(int code) { m_answers.push_back(code); }
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog*) override {}

  std::vector<wxString> titles() const;

  std::vector<ShownDialog> shown;

private:
  std::deque<int> m_answers;
};

/* The words and blanks of the shown page as the widget holds them, run
 * together. */
std::string pageText(const VeskHtmlWindow& window);

/* The first word cell of the text; null when there is none. */
const VeskHtmlCell* findWordCell(const VeskHtmlWindow& window, const std::string& text);

#endif
