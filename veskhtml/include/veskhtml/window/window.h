// VeskHtmlWindow: the scrolled window that shows one XHTML page at a time.
//
// Setting a page runs the whole pipeline: the text is parsed into a cell
// tree (VeskHtmlParsingStructure::Parse), the root is laid out for the
// client width, the scroll bars are sized in 16-pixel units (reaching at
// most kMaxPageExtent pixels of the page), and the window is repainted
// from an off-screen buffer.  A page set before the native window exists
// is kept and shown once it does.  A page that does not parse leaves no
// tree: nothing is drawn until the next page.
//
// Links: a released button over a linked cell becomes a cell event, then
// the cell's link, then a VeskHtmlLinkEvent (events.h); a link that nobody
// handles is loaded with LoadPage when the left button was released.
// LoadPage shows an anchor of the shown page or opens a document through
// the window's file system; documents and pictures open only at locations
// that VeskIsAllowedImageLocation accepts (location.h).  The page keeps the
// anchor it was last scrolled to across re-layouts (resize, magnification).
//
// Forms: the page's form controls are panels, children of the window,
// placed over their cells after every layout and every scroll.  Focusing
// the window focuses the page's first control that can take the keys.  A
// control that submits asks PostFormSubmit, which takes the form's values
// at once and posts VESKHTML_FORM_SUBMIT; on a later turn of the event loop
// the window calls OnFormSubmit with those values, "GET" and the form's
// action, unless another page has been set meanwhile (every page setting
// counts a new page generation).  Keys that reach the page in between
// (typed right after Enter) change nothing that is sent.
//
// Selection (unless VESKHTML_NO_SELECTION): a drag with the left button
// selects from where it started to the pointer once the pointer has moved
// more than 2 pixels, extended at idle time; a double click selects a word,
// a click within 200 ms after it the visual line (and copies it); Ctrl+C
// and the copy commands put the selection on the clipboard as text, one
// line feed between the texts of different blocks.  While a drag holds the
// mouse outside the window, a timer scrolls toward the pointer every 50 ms.
//
// GUI thread only.  The drawing lock is a counter, not a lock: while it is
// above 0 the window neither paints nor refreshes after a new page.
#ifndef VESKHTML_WINDOW_H
#define VESKHTML_WINDOW_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/longlong.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>

#include "veskhtml/layout/shared.h"
#include "veskhtml/window/events.h"
#include "veskhtml/window/forms.h"

class VeskHtmlContainerCell;
struct VeskHtmlStandInLook;
class VeskHtmlWidgetCell;
class VeskHtmlWinAutoScrollTimer;
class wxClipboardTextEvent;
class wxFileSystem;

// Window styles, besides the toolkit's.
enum {
  VESKHTML_SCROLLBAR_NEVER = 0x0002,  // no scroll bars; laid out for the client width
  VESKHTML_SCROLLBAR_AUTO = 0x0004,   // scroll bars as the page needs (the default)
  VESKHTML_NO_SELECTION = 0x0008      // no text selection, no copy
};

class VeskHtmlWindow : public wxScrolledWindow,
                       public VeskHtmlWindowInterface,
                       public VeskHtmlWindowMouseHelper {
public:
  // The scroll unit in pixels.
  static constexpr int kScrollUnit = 16;
  // How far the scroll bars reach across and down, in pixels.  A page may
  // be laid out larger than the toolkit counts scroll positions in pixels
  // (an int): the part beyond this is cut off, as a page is below the
  // window without scroll bars.  The margin to the integer limit leaves
  // room for the client area and for a pointer outside it.
  static constexpr int kMaxPageExtent = 0x7F000000;

  // The window is created later with Create.
  VeskHtmlWindow();
  VeskHtmlWindow(wxWindow* parent, wxWindowID id = wxID_ANY,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                 long style = VESKHTML_SCROLLBAR_AUTO, const wxString& name = "htmlWindow");
  ~VeskHtmlWindow() override;

  // Creates the panel (with both scroll styles added) and shows the empty
  // page; false when the panel could not be created.
  bool Create(wxWindow* parent, wxWindowID id = wxID_ANY,
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
              long style = VESKHTML_SCROLLBAR_AUTO, const wxString& name = "htmlWindow");

  // Shows a page; clears the opened page, anchor and title.  False with
  // the reason in `error` when the page does not parse or the window does
  // not exist yet.
  virtual bool SetPage(const wxString& source, std::string& error);
  // Scrolls to an anchor of the shown page ("#name", or the opened page's
  // location with "#name") or loads a document; false with "Could not open
  // file with URL:" and the location when it does not open or is refused.
  virtual bool LoadPage(const wxString& location, std::string& error);
  // A form was submitted; this window does nothing with it.  The method is
  // always "GET".
  virtual void OnFormSubmit(const VeskHtmlFormValues& values, const std::string& method,
                            const std::string& action);
  virtual void OnSetTitle(const wxString& title);
  // A clicked link; sends VESKHTML_LINK_CLICKED, and loads the href when
  // nobody handles that and the left button was released.
  virtual void OnLinkClicked(const VeskHtmlLinkInfo& link);
  virtual wxFileSystem* GetFS() const { return m_fs.get(); }
  // Takes the new file system; the previous one stays with the caller.
  virtual void SetFS(wxFileSystem* fs);
  // Lays the stored page out again at this font scale, back at the opened
  // anchor.
  virtual bool SetMagnification(int percent, std::string& error);

  // Brings a named anchor of the shown page to the top (one scroll unit
  // above it); false and the view at the top when the page lacks it.
  bool ScrollToAnchor(const wxString& name);

  // The window interface.
  void NotifyLinkClicked(const VeskHtmlLinkInfo& link) override;
  wxWindow* GetWindow() override { return this; }
  wxColour GetPageBackgroundColour() const override { return m_pageBackgroundColour; }
  void SetPageBackgroundColour(const wxColour& colour) override;
  void SetPageBackgroundImage(const wxBitmap& bitmap, int repeat) override;
  void ShowStatusText(const wxString& text) override;
  wxCursor GetStockCursor(eHtmlCursorKind kind) override;

  // The idle hook: a drag's selection and the hover work for the last
  // pointer movement.
  void OnInternalIdle() override;
  // Scrolls the page; the panels of form controls follow.
  void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

  // Selection.  Points are page coordinates.
  void SelectWord(const wxPoint& point);
  void SelectLine(const wxPoint& point);
  // Puts the selection on the clipboard as text; false without a selection
  // or when the clipboard does not open.
  bool CopySelection();
  // The selected text: the selected part of every cell from the first to
  // the last selected one, with a line feed before the text of a cell whose
  // container differs from that of the cell whose text came before.  The
  // character ranges of the first and last words are those a paint made,
  // or else made here in the words' own fonts: the text is where the drag
  // began and ended, whatever was painted.
  wxString SelectionToText(const VeskHtmlSelection* selection) const;
  const VeskHtmlSelection* GetSelection() const { return m_selection.get(); }
  // True when the drag that started at `first` would have reached `second`
  // going forward: `first` stands before `second` in document order (a cell
  // counts as before itself and its ancestors and descendants).
  static bool IsBefore(const VeskHtmlCell* first, const VeskHtmlCell* second);
  VeskHtmlWinAutoScrollTimer* GetAutoScrollTimer() const { return m_autoScrollTimer.get(); }
  // The position of the last mouse event, client coordinates.
  const wxPoint& GetLastMousePosition() const { return m_mousePosition; }

  // Places every form-control panel over its cell, moving only those whose
  // rectangle changed.
  void PlacePanels();
  // How the page's stand-ins for native controls look (form_panels.h),
  // measured the first time it is asked for.
  VeskHtmlStandInLook& GetStandInLook();
  // A stand-in of the shown page has taken its panel: the window places it
  // with the others, lays the page out again when the panel is not the
  // stand-in's size, and gives its control the keyboard focus.
  void ShowStandInPanel(VeskHtmlWidgetCell* cell);
  // The keyboard focus, for the window and its page: a control of the
  // page that holds it keeps it; otherwise it goes to the page's first
  // control, in page order, that is enabled and shown, and to the window
  // itself when the page has none.  So the keys of a new page reach its
  // first choice at once.
  void SetFocus() override;
  // Counts the pages set; a submit posted for an older page is dropped.
  long GetPageGeneration() const { return m_pageGeneration; }
  // Takes the values of the form of the page of that generation now and
  // posts VESKHTML_FORM_SUBMIT for it.  A second request for the same form
  // before the first is handled leaves the first one's values in place.
  void PostFormSubmit(int form_number, long generation);

  // Paints the visible band of the page into `dc` (a buffer the size of
  // the client area): background, then cells.  Nothing under the drawing
  // lock or without a page.
  void DrawPage(wxDC& dc);
  void PaintBackground(wxDC& dc);

  VeskHtmlContainerCell* GetRootCell() const { return m_rootCell.get(); }
  const VeskHtmlFormsMap* GetFormsMap() const { return m_forms.get(); }
  const wxString& GetPageSource() const { return m_pageSource; }
  const wxString& GetOpenedPage() const { return m_openedPage; }
  const wxString& GetOpenedAnchor() const { return m_openedAnchor; }
  const wxString& GetOpenedTitle() const { return m_openedTitle; }
  int GetMagnification() const { return m_magnification; }
  int GetBorderWidth() const { return m_borderWidth; }
  // The space around the page; the page's body element sets it.
  void SetBorderWidth(int width) { m_borderWidth = width; }
  const wxBitmap& GetPageBackgroundBitmap() const { return m_pageBackgroundBitmap; }
  int GetBackgroundRepeat() const { return m_backgroundRepeat; }
  void LockDrawing() { ++m_drawingLock; }
  void UnlockDrawing() { --m_drawingLock; }
  int GetDrawingLock() const { return m_drawingLock; }

protected:
  bool DoSetPage(const wxString& source, std::string& error);
  void CreateLayout();

  void OnSize(wxSizeEvent& event);
  void OnWindowCreate(wxWindowCreateEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  void OnMouseDown(wxMouseEvent& event);
  void OnMouseUp(wxMouseEvent& event);
  void OnMouseMove(wxMouseEvent& event);
  void OnDoubleClick(wxMouseEvent& event);
  void OnMouseEnter(wxMouseEvent& event);
  void OnMouseLeave(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
  void OnKeyUp(wxKeyEvent& event);
  void OnCopy(wxCommandEvent& event);
  void OnFormSubmitEvent(wxCommandEvent& event);
  // Keys on their way up from the focused control: Enter in a radio box,
  // Tab (the control it reaches is scrolled into view).
  void OnFormKey(wxKeyEvent& event);
  void ShowFocusedControl();

  // Scroll and the scroll bars' own moves: the panels follow once the new
  // view start is known.
  void DoScroll(int x, int y) override;
  // The toolkit's own scrolling while the mouse is held outside; the
  // window's auto-scroll timer does it instead.
  bool SendAutoScrollEvents(wxScrollWinEvent& event) const override;

  // The local time of the last double click, in milliseconds.
  void SetLastDoubleClick(wxLongLong milliseconds) { m_lastDoubleClick = milliseconds; }

private:
  void Init();
  void LayoutForScrollBars();
  wxPoint PagePosition(const wxPoint& client) const;
  // The page point at the client area's corner: the view start in pixels.
  VeskPagePoint ViewOffset() const;
  // Scrolls the least that shows the rectangle of the page (page
  // coordinates), its top left corner first when it does not fit.
  void ShowPageRect(const VeskPagePoint& corner, int width, int height);
  // The drag's selection for the pointer at page point (x, y) over `cell`.
  void ExtendSelection(const wxPoint& point, VeskHtmlCell* cell);
  // Ends a drag: the capture goes, the flag clears.
  void EndDrag();
  // Starts scrolling toward a pointer outside the client area during a
  // drag (unless it already scrolls that way).
  void StartAutoScroll(const wxPoint& client);
  void ForgetPage();

  std::unique_ptr<VeskHtmlFormsMap> m_forms;
  // The values of the forms whose submission is on its way, by number.
  std::map<int, VeskHtmlFormValues> m_submittedValues;
  bool m_created;
  bool m_pagePending;
  wxString m_pageSource;
  std::unique_ptr<VeskHtmlContainerCell> m_rootCell;
  std::unique_ptr<wxFileSystem> m_fs;
  wxString m_openedPage;
  wxString m_openedAnchor;
  wxString m_openedTitle;
  wxColour m_pageBackgroundColour;
  int m_magnification;
  int m_borderWidth;
  std::unique_ptr<VeskHtmlSelection> m_selection;
  bool m_makingSelection;
  wxLongLong m_lastDoubleClick;
  std::unique_ptr<VeskHtmlWinAutoScrollTimer> m_autoScrollTimer;
  wxBitmap m_pageBackgroundBitmap;
  int m_backgroundRepeat;
  wxPoint m_dragStartPoint;       // page coordinates
  VeskHtmlCell* m_dragStartCell;  // not owned
  int m_drawingLock;
  long m_pageGeneration;
  std::vector<VeskHtmlWidgetCell*> m_widgetCells;  // in the cell tree, with panels
  std::unique_ptr<VeskHtmlStandInLook> m_standInLook;
  bool m_inLayout;          // CreateLayout is running
  bool m_inScroll;          // DoScroll is running
  wxPoint m_mousePosition;  // of the last mouse event, client coordinates

  wxDECLARE_DYNAMIC_CLASS(VeskHtmlWindow);
  wxDECLARE_EVENT_TABLE();
};

// Scrolls a window by one line every time it fires while a selection drag
// holds the mouse outside it, and then lets the selection follow.
class VeskHtmlWinAutoScrollTimer : public wxTimer {
public:
  // `type` is wxEVT_SCROLLWIN_LINEUP or wxEVT_SCROLLWIN_LINEDOWN,
  // `orientation` wxHORIZONTAL or wxVERTICAL.
  VeskHtmlWinAutoScrollTimer(VeskHtmlWindow* window, wxEventType type, int position,
                             int orientation);
  // Stops when the window has lost the mouse or cannot scroll.
  void Notify() override;

  wxEventType GetScrollType() const { return m_type; }
  int GetOrientation() const { return m_orientation; }

private:
  VeskHtmlWindow* m_window;
  wxEventType m_type;
  int m_position;
  int m_orientation;
};

#endif
