// Forms in VeskHtmlWindow (window.h): the submit posted by a control or by
// Enter in a radio box, the keyboard focus among the controls, the placing
// of the controls' panels over their cells, and the stand-ins' look and
// panels.
#include "veskhtml/window/window.h"

#include <algorithm>
#include <utility>

#include "veskhtml/layout/container.h"
#include "veskhtml/reader/values.h"
#include "veskhtml/window/form_panels.h"
#include "veskhtml/window/forms.h"

// The values are taken when the submission is asked for, not when its
// event is handled: keys typed at once with Enter reach the page before the
// event does, and would move a choice after it was sent.  A list asks after
// its selection event has finished, so its value is already the new choice.
void VeskHtmlWindow::PostFormSubmit(int form_number, long generation) {
  if (generation == m_pageGeneration && m_forms) {
    auto found = m_forms->find(form_number);
    if (found != m_forms->end())
      m_submittedValues.emplace(form_number, found->second->getValues());
  }
  wxCommandEvent submit(VESKHTML_FORM_SUBMIT, 0);
  submit.SetInt(form_number);
  submit.SetExtraLong(generation);
  submit.SetEventObject(this);
  wxPostEvent(this, submit);
}

// The values taken when the submission was asked for; a submit event posted
// by anyone else reads them now.
void VeskHtmlWindow::OnFormSubmitEvent(wxCommandEvent& event) {
  if (event.GetExtraLong() != m_pageGeneration || !m_forms) return;  // another page's
  auto found = m_forms->find(event.GetInt());
  if (found == m_forms->end()) return;
  const VeskHtmlForm& form = *found->second;
  VeskHtmlFormValues values;
  auto taken = m_submittedValues.find(form.number);
  if (taken != m_submittedValues.end()) {
    values = std::move(taken->second);
    m_submittedValues.erase(taken);
  } else {
    values = form.getValues();
  }
  const std::string action = form.action;
  OnFormSubmit(values, "GET", action);
}

// Enter in a radio box submits its form, as the form's button does (a
// text input submits on its own, and a button takes Enter as a click).
// Tab goes on to the toolkit, which moves the focus; its control is shown
// after.
void VeskHtmlWindow::OnFormKey(wxKeyEvent& event) {
  event.Skip();
  const int key = event.GetKeyCode();
  if (key == WXK_TAB && !event.ControlDown() && !event.AltDown()) {
    CallAfter(&VeskHtmlWindow::ShowFocusedControl);
    return;
  }
  if ((key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || !m_forms) return;
  const wxWindow* focus = wxWindow::FindFocus();
  if (focus == nullptr) return;
  for (const auto& form : *m_forms) {
    for (const auto& control : form.second->controls) {
      const VeskHtmlRadioBoxPanel* panel = control.second->radioPanel;
      if (panel == nullptr || focus->GetParent() != panel) continue;
      event.Skip(false);
      PostFormSubmit(form.first, m_pageGeneration);
      return;
    }
  }
}

// The toolkit's own rule would hand the focus to the first panel even when
// its control is disabled (the panel then holds it, and shows nothing), and
// would leave it on the window when the window held it before the page
// changed (a click on the page that had no controls); either way Up, Down
// and Enter would reach no control.
void VeskHtmlWindow::SetFocus() {
  wxWindow* focus = FindFocus();
  if (focus != nullptr && focus != this && IsDescendant(focus)) return;
  for (const VeskHtmlWidgetCell* cell : m_widgetCells) {
    for (wxWindow* control : cell->GetWindow()->GetChildren()) {
      if (control->IsEnabled() && control->IsShown() && control->AcceptsFocus()) {
        control->SetFocus();
        return;
      }
    }
  }
  SetFocusIgnoringChildren();
}

// Panels are child windows in client coordinates: the page position of
// their cell less the scroll offset, computed in 64 bits.  A panel far
// outside the client area is kept at most kFarOut pixels away, which hides
// it as well and keeps the toolkit's own sums on its position in range.
void VeskHtmlWindow::PlacePanels() {
  if (m_widgetCells.empty()) return;
  const int64_t kFarOut = 1 << 24;
  const VeskPagePoint offset = ViewOffset();
  auto client = [kFarOut](int64_t page, int64_t view) {
    return static_cast<int>(std::min(std::max(page - view, -kFarOut), kFarOut));
  };
  for (VeskHtmlWidgetCell* cell : m_widgetCells) {
    const VeskPagePoint corner = cell->GetPagePos();
    const wxRect wanted(client(corner.x, offset.x), client(corner.y, offset.y),
                        cell->GetWidth(), cell->GetHeight());
    wxWindow* panel = cell->GetWindow();
    if (panel->GetRect() != wanted)
      panel->SetSize(wanted, wxSIZE_ALLOW_MINUS_ONE | wxSIZE_FORCE);
  }
}

VeskHtmlStandInLook& VeskHtmlWindow::GetStandInLook() {
  if (!m_standInLook) m_standInLook.reset(new VeskHtmlStandInLook(this));
  return *m_standInLook;
}

// The panel stands where its stand-in stood.  One of another size moves
// what follows it: the stand-in's containers are laid out again.
void VeskHtmlWindow::ShowStandInPanel(VeskHtmlWidgetCell* cell) {
  m_widgetCells.push_back(cell);
  wxWindow* panel = cell->GetWindow();
  if (panel->GetSize() != wxSize(cell->GetWidth(), cell->GetHeight())) {
    for (VeskHtmlContainerCell* up = cell->GetParent(); up; up = up->GetParent())
      up->InvalidateLayout();
    CreateLayout();
    Refresh();
  } else {
    PlacePanels();
  }
  if (!panel->GetChildren().empty()) panel->GetChildren().front()->SetFocus();
}

// The toolkit's scrolled window scrolls a child that takes the focus into
// view, but not a panel, and every control of a page stands on one: Tab
// would give the keys to a control out of sight.  Once Tab has moved the
// focus, the window shows its control; a click, or a page giving its first
// control the focus, scrolls nothing.  The panel's cell gives its place (a
// panel far out of view is not placed where its cell is).
void VeskHtmlWindow::ShowFocusedControl() {
  wxWindow* panel = wxWindow::FindFocus();
  while (panel && panel->GetParent() != this) panel = panel->GetParent();
  if (!panel) return;
  for (VeskHtmlWidgetCell* cell : m_widgetCells) {
    if (cell->GetWindow() == panel) {
      ShowPageRect(cell->GetPagePos(), cell->GetWidth(), cell->GetHeight());
      return;
    }
  }
}

// In scroll units, rounded outward so that the whole rectangle shows.
void VeskHtmlWindow::ShowPageRect(const VeskPagePoint& corner, int width, int height) {
  int unit_x = 0, unit_y = 0;
  GetScrollPixelsPerUnit(&unit_x, &unit_y);
  int client_width = 0, client_height = 0;
  GetClientSize(&client_width, &client_height);
  const VeskPagePoint view = ViewOffset();
  auto start = [](int64_t view_start, int64_t low, int64_t size, int64_t client, int unit) {
    if (unit <= 0) return int64_t(-1);
    int64_t pixels = view_start;
    if (low + size > view_start + client) pixels = low + size - client;
    if (low < pixels) pixels = low;
    pixels = std::max<int64_t>(pixels, 0);
    const bool down = pixels > view_start;
    return (pixels + (down ? unit - 1 : 0)) / unit;
  };
  const int64_t x = start(view.x, corner.x, width, client_width, unit_x);
  const int64_t y = start(view.y, corner.y, height, client_height, unit_y);
  int now_x = 0, now_y = 0;
  GetViewStart(&now_x, &now_y);
  const int new_x = x < 0 ? now_x : VeskClampToInt(x);
  const int new_y = y < 0 ? now_y : VeskClampToInt(y);
  if (new_x != now_x || new_y != now_y) Scroll(new_x, new_y);
}

// A scroll bar moved by the user scrolls the window once its position is
// stored; Scroll scrolls it before, so it places the panels itself.
void VeskHtmlWindow::ScrollWindow(int dx, int dy, const wxRect* rect) {
  wxScrolledWindow::ScrollWindow(dx, dy, rect);
  if (!m_inScroll) PlacePanels();
}

void VeskHtmlWindow::DoScroll(int x, int y) {
  m_inScroll = true;
  wxScrolledWindow::DoScroll(x, y);
  m_inScroll = false;
  PlacePanels();
}
