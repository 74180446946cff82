/*
 * The owner-drawn toolbar (styled_toolbar.h).
 */
#include "styled_toolbar.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/image.h>

#include <algorithm>

namespace {

// Any value other than wxITEM_CHECK would serve: separators, controls and spaces never take the
// check-tool paths.
const int kNotAButtonKind = 4;

// An invalid bitmap measures 0, so a tool without a picture takes no room.
int bitmapWidth(const wxBitmap& bitmap) { return bitmap.IsOk() ? bitmap.GetWidth() : 0; }
int bitmapHeight(const wxBitmap& bitmap) { return bitmap.IsOk() ? bitmap.GetHeight() : 0; }

}  // namespace

// ---------------------------------------------------------------------------
// One tool

MyToolBarTool::MyToolBarTool(MyStyledToolBar* toolbar, int style, int id, int kind)
    : m_toolbar(toolbar),
      m_control(nullptr),
      m_style(style),
      m_id(id),
      m_kind(kind),
      m_enabled(true),
      m_toggled(true),
      m_shown(true),
      m_x(0),
      m_y(0),
      m_stretchWidth(0) {}

// ClearTools and the toolbar's destructor therefore destroy every control window along with its
// tool.
MyToolBarTool::~MyToolBarTool() {
  if (m_control != nullptr) m_control->Destroy();
}

int MyToolBarTool::GetSeparatorWidth() const {
  // The extra 2 pixels leave one free pixel on each side, because DrawTools draws the picture at
  // m_x + 1.
  return m_separatorBitmap.IsOk() ? m_separatorBitmap.GetWidth() + 2 : 2;
}

void MyToolBarTool::ResetControl() {
  if (m_style != kToolControl || !m_shown || m_control == nullptr) return;
  // OnSize calls this before LayoutTools, so a control that was made larger shrinks back to its
  // best size when the bar is resized.
  m_control->SetSize(0, 0, 0, 0);
}

wxSize MyToolBarTool::GetControlLayoutSize() const {
  const wxSize current = m_control->GetSize();
  const wxSize best = m_control->GetBestSize();
  // A control now 80 x 20 whose best size is 100 x 18 is laid out at 100 x 20.
  return wxSize(std::max(current.x, best.x), std::max(current.y, best.y));
}

wxSize MyToolBarTool::GetToolSize() const {
  if (!m_shown) return wxSize(0, 0);
  switch (m_style) {
    case kToolButton:
      // A check tool shows its disabled bitmap while untoggled, so it is given room for the larger
      // of its two pictures.
      if (m_kind == wxITEM_CHECK) {
        return wxSize(std::max(bitmapWidth(m_bitmap), bitmapWidth(m_disabledBitmap)),
                      std::max(bitmapHeight(m_bitmap), bitmapHeight(m_disabledBitmap)));
      }
      // A normal button is measured by its normal bitmap only, even while its disabled bitmap is
      // drawn.
      return wxSize(bitmapWidth(m_bitmap), bitmapHeight(m_bitmap));
    case kToolSeparator:
      return wxSize(GetSeparatorWidth(), bitmapHeight(m_separatorBitmap));
    case kToolControl:
      if (m_control == nullptr) return wxSize(0, 0);
      // The width is the larger of best and current, but the height is the current height alone.
      return wxSize(std::max(m_control->GetBestSize().x, m_control->GetSize().x),
                    m_control->GetSize().y);
    case kToolStretchableSpace:
      return wxSize(m_stretchWidth, 0);
    default:
      return wxSize(0, 0);
  }
}

// ---------------------------------------------------------------------------
// The toolbar

// clang-format off
wxBEGIN_EVENT_TABLE(MyStyledToolBar, MyStyledPanel)
  EVT_LEFT_UP(MyStyledToolBar::OnLeftUp)
wxEND_EVENT_TABLE()
    // clang-format on

    MyStyledToolBar::MyStyledToolBar(const wxBitmap& background, const wxColour& colour,
                                     wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                     long style)
    : MyStyledPanel(background, colour, parent, id, pos, style), m_margin(4), m_spacing(2) {}

MyStyledToolBar::~MyStyledToolBar() { ClearTools(); }

MyToolBarTool* MyStyledToolBar::Append(std::unique_ptr<MyToolBarTool> tool, bool by_id) {
  MyToolBarTool* added = tool.get();
  m_tools.push_back(std::move(tool));
  // FindById, EnableTool and ToggleTool therefore reach only the first tool with a repeated id.
  // Separators and spaces, which all have wxID_ANY, are never entered.
  if (by_id) m_toolsById.emplace(added->m_id, added); /* the first one stays */
  return added;
}

MyToolBarTool* MyStyledToolBar::AddTool(int id, const wxString&, const wxBitmap& bitmap,
                                        const wxBitmap& disabled_bitmap, wxItemKind kind,
                                        const wxString& short_help,
                                        const wxString& long_help) {
  std::unique_ptr<MyToolBarTool> tool(new MyToolBarTool(this, kToolButton, id, kind));
  tool->m_bitmap = bitmap;
  if (disabled_bitmap.IsOk()) {
    tool->m_disabledBitmap = disabled_bitmap;
  } else if (bitmap.IsOk()) {
    // The greyed picture is made once, when the tool is added.
    tool->m_disabledBitmap = wxBitmap(bitmap.ConvertToImage().ConvertToDisabled());
  }
  tool->m_shortHelp = short_help;
  tool->m_longHelp = long_help;
  return Append(std::move(tool), true);
}

MyToolBarTool* MyStyledToolBar::AddControl(wxWindow* control) {
  std::unique_ptr<MyToolBarTool> tool(
      new MyToolBarTool(this, kToolControl, control->GetId(), kNotAButtonKind));
  tool->m_control = control;
  return Append(std::move(tool), true);
}

MyToolBarTool* MyStyledToolBar::AddSeparator() {
  std::unique_ptr<MyToolBarTool> tool(
      new MyToolBarTool(this, kToolSeparator, wxID_ANY, kNotAButtonKind));
  // The separator bitmap is copied when the separator is added, so a later SetSeparatorBitmap
  // changes only separators added after it.
  tool->m_separatorBitmap = m_separatorBitmap;
  return Append(std::move(tool), false);
}

MyToolBarTool* MyStyledToolBar::AddStretchableSpace() {
  return Append(std::unique_ptr<MyToolBarTool>(
                    new MyToolBarTool(this, kToolStretchableSpace, wxID_ANY, kNotAButtonKind)),
                false);
}

MyToolBarTool* MyStyledToolBar::GetToolAt(int position) const {
  if (position < 0 || position >= static_cast<int>(m_tools.size())) return nullptr;
  return m_tools[position].get();
}

void MyStyledToolBar::ShowTool(int position, bool show, bool relayout) {
  MyToolBarTool* tool = GetToolAt(position);
  if (tool == nullptr) return;
  // A control's window is shown or hidden only when the state actually changes.
  if (tool->m_shown != show) {
    tool->m_shown = show;
    if (tool->m_style == kToolControl && tool->m_control != nullptr)
      tool->m_control->Show(show);
  }
  // Passing false lets a caller change several tools and lay out once at the end.
  if (relayout) {
    LayoutTools();
    Refresh();
  }
}

void MyStyledToolBar::HideTool(int position) { ShowTool(position, false, true); }

void MyStyledToolBar::SetSeparatorBitmap(const wxBitmap& bitmap) {
  m_separatorBitmap = bitmap;
}

wxBitmap MyStyledToolBar::GetSeparatorBitmap() const { return m_separatorBitmap; }

bool MyStyledToolBar::ToggleTool(int id, bool toggle) {
  MyToolBarTool* tool = FindById(id);
  // An unknown id and an unchanged state both give false.
  if (tool == nullptr || tool->m_toggled == toggle) return false;
  tool->m_toggled = toggle;
  return true;
}

bool MyStyledToolBar::EnableTool(int id, bool enable) {
  MyToolBarTool* tool = FindById(id);
  if (tool == nullptr || tool->m_enabled == enable) return false;
  tool->m_enabled = enable;
  return true;
}

void MyStyledToolBar::ClearTools() {
  m_toolsById.clear();
  m_tools.clear();
}

// Needed after tools are added, because adding lays nothing out.
bool MyStyledToolBar::Realize() {
  LayoutTools();
  Refresh(true);
  return true;
}

void MyStyledToolBar::SetMargin(int margin) { m_margin = margin; }

MyToolBarTool* MyStyledToolBar::FindById(int id) const {
  const auto found = m_toolsById.find(id);
  return found == m_toolsById.end() ? nullptr : found->second;
}

int MyStyledToolBar::GetToolsCount() const { return static_cast<int>(m_tools.size()); }

void MyStyledToolBar::SetToolSpacing(int spacing) { m_spacing = spacing; }

int MyStyledToolBar::GetToolSpacing() const { return m_spacing; }

std::vector<ToolExtent> MyStyledToolBar::Extents() const {
  std::vector<ToolExtent> extents;
  for (const std::unique_ptr<MyToolBarTool>& tool : m_tools) {
    ToolExtent extent = {tool->m_style, tool->m_shown, tool->GetWidth(), tool->GetHeight()};
    // A hidden tool keeps its 0 x 0 size from GetToolSize; a shown control is measured by its
    // layout size instead.
    if (tool->m_style == kToolControl && tool->m_control != nullptr && tool->m_shown) {
      const wxSize size = tool->GetControlLayoutSize();
      extent.width = size.x;
      extent.height = size.y;
    }
    extents.push_back(extent);
  }
  return extents;
}

std::vector<ToolPlace> MyStyledToolBar::Places() const {
  std::vector<ToolPlace> places;
  for (const std::unique_ptr<MyToolBarTool>& tool : m_tools) {
    ToolPlace place;
    place.x = tool->m_x;
    place.y = tool->m_y;
    place.width = tool->GetWidth();
    places.push_back(place);
  }
  return places;
}

void MyStyledToolBar::LayoutTools() {
  if (m_tools.empty()) return;
  const std::vector<ToolExtent> extents = Extents();
  // The layout uses the margin, the spacing, the client width and the picture's height.
  const std::vector<ToolPlace> places = layoutTools(
      extents, m_margin, m_spacing, GetClientSize().GetWidth(), GetBackgroundHeight());
  for (size_t i = 0; i < m_tools.size(); ++i) {
    MyToolBarTool& tool = *m_tools[i];
    if (!tool.m_shown) continue;
    // A stretchable space takes the width the layout gave it, so GetToolSize reports that width
    // from then on.
    if (tool.m_style == kToolStretchableSpace) tool.SetStretchWidth(places[i].width);
    if (tool.m_style == kToolControl && tool.m_control != nullptr) {
      // Controls are moved as windows at their layout size; only drawn tools keep their place in
      // m_x and m_y.
      tool.m_control->SetSize(places[i].x, places[i].y, extents[i].width, extents[i].height,
                              wxSIZE_AUTO);
    } else {
      tool.m_x = places[i].x;
      tool.m_y = places[i].y;
    }
  }
}

void MyStyledToolBar::DrawTools(wxDC& dc) {
  for (const std::unique_ptr<MyToolBarTool>& tool : m_tools) {
    if (!tool->m_shown) continue;
    if (tool->m_style == kToolButton) {
      // A check tool's look follows its toggled state, and a normal button's look follows its
      // enabled state.
      const bool normal_look =
          tool->m_kind == wxITEM_CHECK ? tool->m_toggled : tool->m_enabled;
      const wxBitmap& bitmap = normal_look ? tool->m_bitmap : tool->m_disabledBitmap;
      // The mask lets the background show through the picture's transparent pixels.
      if (bitmap.IsOk()) dc.DrawBitmap(bitmap, tool->m_x, tool->m_y, true);
    } else if (tool->m_style == kToolSeparator && tool->m_separatorBitmap.IsOk()) {
      dc.DrawBitmap(tool->m_separatorBitmap, tool->m_x + 1, tool->m_y, false);
    }
  }
}

void MyStyledToolBar::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  // When the background cannot be drawn, the tools are not drawn either.
  if (DrawBackground(dc)) DrawTools(dc);
}

void MyStyledToolBar::OnSize(wxSizeEvent& event) {
  // The base handler renders the background again and skips the event.
  MyStyledPanel::OnSize(event);
  // Every control is reset first, so the layout measures it again from its best size.
  for (const std::unique_ptr<MyToolBarTool>& tool : m_tools) tool->ResetControl();
  LayoutTools();
}

void MyStyledToolBar::OnLeftUp(wxMouseEvent& event) {
  // The hit test uses the x position only.
  const int hit = hitTool(Extents(), Places(), event.GetX());
  // A click that hits no tool is skipped, so other handlers can still take it.
  if (hit < 0) {
    event.Skip();
    return;
  }
  MyToolBarTool& tool = *m_tools[hit];
  // A control handles its own clicks.
  if (tool.m_style == kToolControl) {
    event.Skip();
    return;
  }
  // Clicks on separators and stretchable spaces are consumed and do nothing.
  if (tool.m_style != kToolButton) return;
  wxCommandEvent command(wxEVT_MENU, tool.m_id);
  command.SetEventObject(this);
  const bool check = tool.m_kind == wxITEM_CHECK;
  if (check) {
    // The state flips before the event is sent, so the handler sees the new state, 1 or 0.
    tool.m_toggled = !tool.m_toggled;
    command.SetInt(tool.m_toggled);
    command.SetExtraLong(tool.m_toggled);
  }
  // Command events propagate to parent windows, so the event goes on from the toolbar to the main
  // window.
  GetEventHandler()->ProcessEvent(command);
  // Only a check tool changes its look on a click, so only it needs a repaint.
  if (check) Refresh();
}

void MyStyledToolBar::UpdateWindowUI(long flags) {
  MyStyledPanel::UpdateWindowUI(flags);
  // No update-UI events are sent while the top-level window is scheduled for destruction.
  if (wxTheApp != nullptr && wxTheApp->IsScheduledForDestruction(wxGetTopLevelParent(this))) {
    return;
  }
  bool changed = false;
  for (size_t i = 0; i < m_tools.size(); ++i) {
    const int id = m_tools[i]->m_id;
    const bool check = m_tools[i]->m_kind == wxITEM_CHECK;
    wxUpdateUIEvent event(id);
    event.SetEventObject(this);
    // An update-UI event that no handler processed leaves the tool unchanged.
    if (!GetEventHandler()->ProcessEvent(event)) continue;
    // A tool's state is set only when the handler actually called Enable or Check; EnableTool and
    // ToggleTool report whether anything changed, and together they decide the single Refresh at
    // the end.
    if (event.GetSetEnabled() && EnableTool(id, event.GetEnabled())) changed = true;
    if (check && event.GetSetChecked() && ToggleTool(id, event.GetChecked())) changed = true;
  }
  if (changed) Refresh();
}
