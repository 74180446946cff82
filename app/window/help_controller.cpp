/*
 * The help controller (help_controller.h).
 */
#include "help_controller.h"

#include <wx/html/helpfrm.h>
#include <wx/notebook.h>

#include <vector>

MRDHelpController::MRDHelpController() : wxHtmlHelpController(wxHF_DEFAULT_STYLE, nullptr) {}

wxHtmlHelpFrame* MRDHelpController::CreateHelpFrame(wxHtmlHelpData* data) {
  wxHtmlHelpFrame* frame = wxHtmlHelpController::CreateHelpFrame(data);
  // Laying the frame out first gives the notebook its real client size before the pages are sized
  // to it.
  frame->Layout();
  std::vector<wxWindow*> windows{frame};
  // An explicit stack walks the frame's whole window tree, so a notebook at any depth is found.
  while (!windows.empty()) {
    wxWindow* window = windows.back();
    windows.pop_back();
    if (wxNotebook* notebook = dynamic_cast<wxNotebook*>(window)) {
      for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
        // Every page, shown yet or not, takes the notebook's client size.
        notebook->GetPage(i)->SetSize(notebook->GetClientSize());
        notebook->GetPage(i)->Layout();
      }
    }
    for (wxWindow* child : window->GetChildren()) windows.push_back(child);
  }
  return frame;
}
