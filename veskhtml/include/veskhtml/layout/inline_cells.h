// The terminal cells that stand in a container's lines: words, negative
// space, colour and font changes, pictures, rules, line and page breaks and
// anchors.  The HTML handler makes them in reading order; containers lay
// them out; colour and font cells have no size and change the device
// context's state when drawing reaches them, even outside the visible band.
#ifndef VESKHTML_INLINE_CELLS_H
#define VESKHTML_INLINE_CELLS_H

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include "veskhtml/layout/cell.h"
#include "veskhtml/layout/picture.h"

class wxFSFile;

// One word, or one space, measured with the device context's current font.
//
// A tab (only PRE and PRE-WRAP keep them) moves on to the next tab stop,
// every eight spaces of the font from the start of the word, as the
// display system's text layout would place it; the cell places its tabs
// itself and hands the toolkit only the pieces between them, since that
// layout looks at every earlier tab for each one.
class VeskHtmlWordCell : public VeskHtmlCell {
public:
  VeskHtmlWordCell(const wxString& word, wxDC& dc);
  ~VeskHtmlWordCell() override;

  // Glues this word to the previous one of the same container when neither
  // the end of the one nor the start of the other is white space.
  void SetPreviousWord(const VeskHtmlWordCell* previous);

  wxCursor GetCursorFor(VeskHtmlWindowInterface* window) const override;
  bool CanBreakBefore() const override;
  int GetWhiteSpaceMode() const override;
  wxString GetText() const override;
  wxString GetSelectedText(const VeskHtmlSelection* selection) const override;
  bool IsSpace() const override;
  void Draw(wxDC& dc, int x, int y, int band_top, int band_bottom,
            VeskHtmlPaintInfo& info) override;

  // Width in pixels of a piece of the word, as drawing measures it.
  typedef std::function<int(const wxString& piece)> Measurer;

  // The characters [i, j) of the word that a selection from `from` to `to`
  // (page coordinates; wxDefaultPosition when the selection goes on past
  // that side) covers.  A point selects a character when it lies at or
  // beyond the character's middle; characters are measured alone, a tab as
  // far as its tab stop.  Both indices lie in [0, length].
  //
  // The characters' edges are measured once, with the first measurer
  // given (a word is always drawn in one font), and then searched by
  // bisection: a drag over a long word costs no measuring per step.
  void SelectionCharRange(wxDC& dc, const wxPoint& from, const wxPoint& to, int* i,
                          int* j) const;
  void SelectionCharRange(const Measurer& measure, const wxPoint& from, const wxPoint& to,
                          int* i, int* j) const;

  bool AllowsBreakBefore() const { return m_allowBreakBefore; }

  // A word of a given size, not measured (the handler's space cells and
  // words without tabs).
  VeskHtmlWordCell(const wxString& word, int width, int height, int descent);

protected:
  // The flag first: it takes the tail of the cell's fields.
  bool m_allowBreakBefore;
  wxString m_word;

private:
  int PlaceTabs(wxDC& dc);
  void DrawSelectionBoundary(wxDC& dc, int x, int y, VeskHtmlPaintInfo& info, bool shows,
                             bool* runs_on);
  // Draws the characters [from, to) where they stand in the word.
  void DrawTabbedRange(wxDC& dc, int left, int top, int from, int to);
  void FillJustifiedGap(wxDC& dc, int x, int y);
  const std::vector<int64_t>& CharEdges(const Measurer& measure) const;

  // Only for a word with tabs: where each piece between two tabs starts,
  // in pixels from the word's left edge (the first piece at 0).
  std::unique_ptr<std::vector<int>> m_pieceStarts;
  // The left edge of every character and, last, the word's end, as the
  // selection measures them; made on first use.
  mutable std::unique_ptr<std::vector<int64_t>> m_charEdges;

  wxDECLARE_ABSTRACT_CLASS(VeskHtmlWordCell);
};

// An empty word of negative width that pulls what follows to the left; it
// never starts a line and draws nothing.
class VeskHtmlNegativeSpaceCell : public VeskHtmlWordCell {
public:
  VeskHtmlNegativeSpaceCell(int width, wxDC& dc);
  void Draw(wxDC& dc, int x, int y, int band_top, int band_bottom,
            VeskHtmlPaintInfo& info) override;

  wxDECLARE_ABSTRACT_CLASS(VeskHtmlNegativeSpaceCell);
};

// Flags of a colour cell.
enum { kColourForeground = 1, kColourBackground = 2 };

class VeskHtmlColourCell : public VeskHtmlCell {
public:
  VeskHtmlColourCell(const wxColour& colour, int flags);
  const wxColour& GetColour() const { return m_colour; }
  int GetFlags() const { return m_flags; }
  void Draw(wxDC& dc, int x, int y, int band_top, int band_bottom,
            VeskHtmlPaintInfo& info) override;
  void DrawInvisible(wxDC& dc, int x, int y, VeskHtmlPaintInfo& info) override;

private:
  uint8_t m_flags;  // first: it takes the tail of the cell's fields
  wxColour m_colour;

  wxDECLARE_ABSTRACT_CLASS(VeskHtmlColourCell);
};

class VeskHtmlFontCell : public VeskHtmlCell {
public:
  VeskHtmlFontCell(const wxFont& font, bool underlined);
  const wxFont& GetFont() const { return m_font; }
  bool IsUnderlined() const { return m_underlined; }
  void Draw(wxDC& dc, int x, int y, int band_top, int band_bottom,
            VeskHtmlPaintInfo& info) override;
  void DrawInvisible(wxDC& dc, int x, int y, VeskHtmlPaintInfo& info) override;

private:
  bool m_underlined;  // first: it takes the tail of the cell's fields
  wxFont m_font;

  wxDECLARE_ABSTRACT_CLASS(VeskHtmlFontCell);
};

// A picture.  Width and height are -1 when the page gave none.  A picture
// that cannot be opened or decoded shows the toolkit's missing-image art,
// framed when the page gave a size.  Sizes are clamped to 0..32767.
//
// The cell shows a picture it may share with other cells (picture.h).  At
// a size other than the picture's own it draws the part in view only, each
// pixel averaged from the picture's pixels beneath it (at most four by
// four of them) or, enlarged, the one under its centre; so time and memory
// follow the window, not the size the page states, and the picture stays
// as it was loaded.
class VeskHtmlImageCell : public VeskHtmlCell {
public:
  // The largest picture side in page pixels.
  static const int kMaxImageSide = 32767;

  // Loads the first picture of the input (null: the location did not
  // open) at that image scale.
  VeskHtmlImageCell(wxFSFile* input, double image_scale, int width, int height,
                    double display_scale, int align, const wxString& map_name);
  // Shows a picture already decoded; null shows the missing-image art.
  VeskHtmlImageCell(std::shared_ptr<VeskHtmlPicture> picture, int width, int height,
                    double display_scale, int align, const wxString& map_name);
  ~VeskHtmlImageCell() override;

  void Draw(wxDC& dc, int x, int y, int band_top, int band_bottom,
            VeskHtmlPaintInfo& info) override;
  VeskHtmlLinkInfo* GetLinkAt(int x, int y) const override;

  const wxBitmap* GetBitmap() const { return m_picture ? &m_picture->GetBitmap() : nullptr; }
  int GetImageWidth() const { return m_imageWidth; }
  int GetImageHeight() const { return m_imageHeight; }
  bool ShowsFrame() const { return m_showFrame; }
  double GetDisplayScale() const { return m_displayScale; }

private:
  void DrawScaledPart(wxDC& dc, int left, int top, int band_top, int band_bottom);

  std::shared_ptr<VeskHtmlPicture> m_picture;
  int m_imageWidth;
  int m_imageHeight;
  bool m_showFrame;
  double m_displayScale;
  mutable const VeskHtmlCell* m_imageMap;  // not owned
  mutable wxString m_mapName;
};

// A horizontal rule: filled grey, or a grey outline when m_noShade is set.
class VeskHtmlLineCell : public VeskHtmlCell {
public:
  // A requested width below 0 asks for the full width.
  VeskHtmlLineCell(int height, int requested_width, bool no_shade);
  int GetRequestedWidth() const { return m_requestedWidth; }
  bool IsNoShade() const { return m_noShade; }
  void Layout(int width) override;
  void Draw(wxDC& dc, int x, int y, int band_top, int band_bottom,
            VeskHtmlPaintInfo& info) override;

private:
  bool m_noShade;
  int m_requestedWidth;
};

class VeskHtmlLineBreakCell : public VeskHtmlCell {
public:
  explicit VeskHtmlLineBreakCell(int size);
  bool ForcesLineBreak() const override;
};

class VeskHtmlPagebreakCell : public VeskHtmlCell {
public:
  VeskHtmlPagebreakCell();
  void Layout(int width) override;
  bool FitPageBreak(int* pagebreak, int limit, int extra) override;

private:
  bool m_used;
};

class VeskHtmlAnchorCell : public VeskHtmlCell {
public:
  explicit VeskHtmlAnchorCell(const wxString& name);
  const VeskHtmlCell* Find(int condition, const wxString& name) const override;
  const wxString& GetAnchorName() const { return m_anchorName; }

private:
  wxString m_anchorName;
};

#endif
