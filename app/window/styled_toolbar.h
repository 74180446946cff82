/*
 * MyStyledToolBar: the main window's owner-drawn toolbar, a styled panel
 * (styled_panel.h) that draws its tools as plain bitmaps, lays them out
 * and hit-tests clicks itself (toolbar_layout.h), and sends the toolkit's
 * ordinary menu command events for them.
 *
 * Tools are buttons (normal or check kind), separators, controls (child
 * windows placed on the bar) and stretchable spaces, in adding order.
 * Adding lays nothing out: the first size event or Realize does.  A
 * click (left button released) on a button sends wxEVT_MENU with the
 * tool's id through the toolbar, so that it reaches the main window as a
 * menu command would; a check tool flips first and sends its new state as
 * the event's integer and extra-long values.  Clicks reach buttons
 * whether or not they are enabled; a disabled button only looks so.  The
 * enabled and checked states come from update-UI events with the tools'
 * ids, which the toolbar sends at its update-UI pass; it repaints once
 * when a state changed.
 *
 * Background and tools are painted in one buffered paint context.  The
 * tools' help texts are kept; the toolbar shows no tooltips.
 */
#ifndef STYLED_TOOLBAR_H
#define STYLED_TOOLBAR_H

#include <map>
#include <memory>
#include <vector>

#include "styled_panel.h"
#include "toolbar_layout.h"

class MyStyledToolBar;

class MyToolBarTool {
public:
  MyToolBarTool(MyStyledToolBar* toolbar, int style, int id, int kind);
  virtual ~MyToolBarTool();

  MyToolBarTool(const MyToolBarTool&) = delete;
  MyToolBarTool& operator=(const MyToolBarTool&) = delete;

  virtual void SetStretchWidth(int width) { m_stretchWidth = width; }
  /* The separator picture's width + 2; 2 without a picture. */
  virtual int GetSeparatorWidth() const;
  /* A shown control goes to (0, 0) at 0 x 0, so that the layout takes its
   * best size. */
  virtual void ResetControl();

  /* The tool's size; 0 x 0 while hidden. */
  wxSize GetToolSize() const;
  int GetWidth() const { return GetToolSize().x; }
  int GetHeight() const { return GetToolSize().y; }
  /* The size the layout gives a control: the larger of its current and
   * best sizes in each dimension. */
  wxSize GetControlLayoutSize() const;

  MyStyledToolBar* m_toolbar;
  wxWindow* m_control; /* destroyed with the tool */
  int m_style;
  int m_id;
  int m_kind;
  bool m_enabled;
  bool m_toggled;
  bool m_shown;
  wxBitmap m_bitmap;
  wxBitmap m_disabledBitmap;
  wxBitmap m_separatorBitmap;
  wxString m_shortHelp;
  wxString m_longHelp;
  int m_x;
  int m_y;
  int m_stretchWidth;
};

class MyStyledToolBar : public MyStyledPanel {
public:
  MyStyledToolBar(const wxBitmap& background, const wxColour& colour, wxWindow* parent,
                  wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                  long style = 0);
  ~MyStyledToolBar() override;

  /* A button; without a valid disabled bitmap the bitmap's greyed look
   * serves.  The label is not kept. */
  virtual MyToolBarTool* AddTool(int id, const wxString& label, const wxBitmap& bitmap,
                                 const wxBitmap& disabled_bitmap, wxItemKind kind,
                                 const wxString& short_help, const wxString& long_help);
  virtual MyToolBarTool* AddControl(wxWindow* control);
  virtual MyToolBarTool* AddSeparator();
  virtual MyToolBarTool* AddStretchableSpace();
  /* Position counts tools from 0; out of range does nothing. */
  virtual void ShowTool(int position, bool show, bool relayout);
  virtual void HideTool(int position);
  virtual void OnLeftUp(wxMouseEvent& event);
  virtual void SetSeparatorBitmap(const wxBitmap& bitmap);
  virtual wxBitmap GetSeparatorBitmap() const;
  /* True when the state changed; nothing is repainted. */
  virtual bool ToggleTool(int id, bool toggle);
  virtual void ClearTools();
  virtual bool Realize();
  virtual void DrawTools(wxDC& dc);
  virtual void SetMargin(int margin);
  virtual bool EnableTool(int id, bool enable);
  virtual MyToolBarTool* FindById(int id) const;
  virtual int GetToolsCount() const;
  virtual void SetToolSpacing(int spacing);
  virtual int GetToolSpacing() const;
  virtual void LayoutTools();

  void OnPaint(wxPaintEvent& event) override;
  void OnSize(wxSizeEvent& event) override;
  void UpdateWindowUI(long flags = wxUPDATE_UI_NONE) override;

  /* The tool at the position; null out of range. */
  MyToolBarTool* GetToolAt(int position) const;
  int GetMargin() const { return m_margin; }

private:
  MyToolBarTool* Append(std::unique_ptr<MyToolBarTool> tool, bool by_id);
  std::vector<ToolExtent> Extents() const;
  std::vector<ToolPlace> Places() const;

  wxBitmap m_separatorBitmap;
  std::vector<std::unique_ptr<MyToolBarTool>> m_tools;
  std::map<int, MyToolBarTool*> m_toolsById;
  int m_margin;
  int m_spacing;

  wxDECLARE_EVENT_TABLE();
};

#endif
