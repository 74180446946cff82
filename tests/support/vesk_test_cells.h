// Test-only cells and a recording window for the widget's tests: cells of a
// given size and descent (so layout tests need no fonts), a word of a given
// size, a cell that records how it was drawn, a window interface that
// records link clicks and cursor requests, and a cell drawn with a
// selection, or with one inside a word.
#ifndef TESTS_SUPPORT_VESK_TEST_CELLS_H
#define TESTS_SUPPORT_VESK_TEST_CELLS_H

#include <string>
#include <vector>

#include <wx/dc.h>

#include "veskhtml/layout/cell.h"
#include "veskhtml/layout/inline_cells.h"
#include "veskhtml/layout/rendering_style.h"

// A terminal cell of fixed size.  A space cell answers IsSpace; a glued
// cell never allows a break before itself.
class FixedCell : public VeskHtmlCell {
public:
  enum Kind { kPlain, kSpace, kGlued };

  FixedCell(int width, int height, int descent = 0, Kind kind = kPlain) : m_kind(kind) {
    m_width = width;
    m_height = height;
    m_descent = descent;
  }
  bool IsSpace() const override { return m_kind == kSpace; }
  bool CanBreakBefore() const override {
    return m_kind != kGlued && VeskHtmlCell::CanBreakBefore();
  }

private:
  Kind m_kind;
};

// A word cell whose size is given rather than measured.
class FixedWordCell : public VeskHtmlWordCell {
public:
  FixedWordCell(const wxString& word, int width, int height, int descent = 0)
      : VeskHtmlWordCell(word, width, height, descent) {}
};

// Records, for each Draw and DrawInvisible, its name and the paint info's
// selection state into a shared log.
class DrawLogCell : public FixedCell {
public:
  DrawLogCell(const std::string& name, int width, int height, std::vector<std::string>* log)
      : FixedCell(width, height), m_name(name), m_log(log) {}
  void Draw(wxDC&, int x, int y, int, int, VeskHtmlPaintInfo& info) override {
    m_log->push_back("draw " + m_name + " at " + std::to_string(x + m_x) + "," +
                     std::to_string(y + m_y) + " state " +
                     std::to_string(info.selectionState));
  }
  void DrawInvisible(wxDC&, int, int, VeskHtmlPaintInfo& info) override {
    m_log->push_back("invisible " + m_name + " state " + std::to_string(info.selectionState));
  }

private:
  std::string m_name;
  std::vector<std::string>* m_log;
};

// A window interface that records what cells ask of it.
class RecordingWindow : public VeskHtmlWindowInterface {
public:
  std::vector<VeskHtmlLinkInfo> clicks;
  std::vector<eHtmlCursorKind> cursors;

  void NotifyLinkClicked(const VeskHtmlLinkInfo& link) override { clicks.push_back(link); }
  wxWindow* GetWindow() override { return nullptr; }
  wxColour GetPageBackgroundColour() const override { return *wxWHITE; }
  void SetPageBackgroundColour(const wxColour&) override {}
  void SetPageBackgroundImage(const wxBitmap&, int) override {}
  void ShowStatusText(const wxString&) override {}
  wxCursor GetStockCursor(eHtmlCursorKind kind) override {
    cursors.push_back(kind);
    return wxCursor();
  }
};

// Draws the cell on a white page in the default rendering style, with the
// selection (none when null) and the page's left edge at x, as a paint of
// `view` (a window).
inline void DrawWithSelection(VeskHtmlCell& root, wxDC& dc, VeskHtmlSelection* selection,
                              int x = 0, const void* view = nullptr) {
  VeskDefaultHtmlRenderingStyle style;
  VeskHtmlPaintInfo info(view);
  info.style = &style;
  info.selection = selection;
  info.pageBgColour = *wxWHITE;
  root.Draw(dc, x, 0, 0, dc.GetSize().y - 1, info);
}

// Draws the cell on a white page in the default rendering style, the
// characters [from, to) of `word` (a cell inside it) selected; without a
// selection when `word` is null.
inline void DrawWithWordSelected(VeskHtmlCell& root, wxDC& dc, VeskHtmlWordCell* word,
                                 int from, int to) {
  VeskHtmlSelection selection;
  selection.Set(word, word);
  selection.SetFromCharRange(wxPoint(from, to));
  selection.SetToCharRange(wxPoint(from, to));
  DrawWithSelection(root, dc, word ? &selection : nullptr);
}

#endif
