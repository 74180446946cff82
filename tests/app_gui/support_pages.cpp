/*
 * The display tests' page and dialog helpers (support_pages.h).
 */
#include "support_pages.h"

#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>

#include "my_html_window.h"
#include "vesk_page.h"

namespace {

/* The first page view among the window's descendants. */
MyHtmlWindow* findPageView(wxWindow* window) {
  // Depth first: each child is checked before its own descendants, so the first page view in child
  // order wins.
  for (wxWindow* child : window->GetChildren()) {
    if (MyHtmlWindow* page = dynamic_cast<MyHtmlWindow*>(child)) return page;
    if (MyHtmlWindow* page = findPageView(child)) return page;
  }
  return nullptr;
}

// Unlike findPageView, this looks only at direct children.
wxNotebook* findNotebook(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (wxNotebook* notebook = dynamic_cast<wxNotebook*>(child)) return notebook;
  }
  return nullptr;
}

// Follows the sibling chain and goes into each cell's first child, so text is added in document
// order. Only word cells add text, and nothing separates one word from the next.
void appendWords(const VeskHtmlCell* cell, std::string& text) {
  for (; cell != nullptr; cell = cell->GetNext()) {
    if (const VeskHtmlWordCell* word = dynamic_cast<const VeskHtmlWordCell*>(cell)) {
      text += std::string(word->GetText().utf8_str());
    }
    appendWords(cell->GetFirstChild(), text);
  }
}

// Walks the cells in the same order as appendWords and returns the first word cell whose whole
// text equals the given text.
const VeskHtmlCell* findWordIn(const VeskHtmlCell* cell, const std::string& text) {
  for (; cell != nullptr; cell = cell->GetNext()) {
    if (const VeskHtmlWordCell* word = dynamic_cast<const VeskHtmlWordCell*>(cell)) {
      if (std::string(word->GetText().utf8_str()) == text) return word;
    }
    if (const VeskHtmlCell* found = findWordIn(cell->GetFirstChild(), text)) return found;
  }
  return nullptr;
}

}  // namespace

// Records the dialog first, then answers. Queued codes are used in the order they were queued, and
// wxID_OK is used when the queue is empty.
int DialogHook::Enter(wxDialog* dialog) {
  ShownDialog seen;
  seen.title = dialog->GetTitle();
  // Message text and style are recorded only for message boxes; for other dialogs they stay empty
  // and zero.
  if (wxMessageDialogBase* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
    seen.message = box->GetMessage();
    seen.style = box->GetMessageDialogStyle();
  }
  if (MyHtmlWindow* page = findPageView(dialog)) seen.page = page->GetPageSource();
  if (wxNotebook* notebook = findNotebook(dialog)) {
    for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
      seen.tabs.push_back(notebook->GetPageText(i));
    }
    seen.notebookSize = notebook->GetSize();
  }
  shown.push_back(seen);
  if (m_answers.empty()) return wxID_OK;
  const int code = m_answers.front();
  m_answers.pop_front();
  return code;
}

std::vector<wxString> DialogHook::titles() const {
  std::vector<wxString> result;
  for (const ShownDialog& dialog : shown) result.push_back(dialog.title);
  return result;
}

// A window without a root cell gives "", because appendWords stops at null.
std::string pageText(const VeskHtmlWindow& window) {
  std::string text;
  appendWords(window.GetRootCell(), text);
  return text;
}

const VeskHtmlCell* findWordCell(const VeskHtmlWindow& window, const std::string& text) {
  const VeskHtmlContainerCell* root = window.GetRootCell();
  // Checks the root for null before searching it.
  return root == nullptr ? nullptr : findWordIn(root, text);
}
