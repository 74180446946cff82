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
class VeskBaselineReferences;
class VeskPaintLayouts;
class VeskShapedLayout;
struct VeskHanding;
struct VeskTextCluster;

// One word, or one space, measured with the device context's current font.
//
// A word is measured, drawn and hit by the selection in runs: the text
// between two tabs (only PRE and PRE-WRAP keep them), and, in a word of
// simple text (shaped_text.h), cut every kRunLength characters.  Each run
// is measured and drawn whole, starting where the run before it ends; a
// tab moves on to the first tab stop at least a space further (stops stand
// every eight spaces of the font from the start of the word).  The runs'
// positions are summed in 64 bits, so a word of a million letters is as
// wide as its letters, and drawing hands the toolkit only the runs in
// view.  In simple text a character's left edge is its run's start plus
// the width of the run's text before it: the one measure that places the
// text, draws a selection inside it and finds the characters under a
// point.
//
// Other text (right-to-left, marks, scripts that join or shape) is a
// shaped word: the text between tabs is one run, laid out whole as the
// display system draws it, unless its letters measure more than
// kMaxShapedWidth pixels, it holds more than kMaxShapedLength characters,
// a cluster holds more than kRunLength characters, kRunLength characters
// in a row have no width or are default-ignorable (zero-width spaces and
// joiners, marks of direction, variation selectors, in clusters of any
// length), or, past kWholeLength characters, it changes direction more
// than kMaxDirectionRuns times; then it is cut between grapheme clusters
// into runs of at most kRunLength characters and of one direction level
// each, which stand where the text laid out whole puts its levels, each
// handed to the display system at the level the whole text gives it (a
// longer cluster shows its first kRunLength characters, the rest of it
// being a hidden run; runs that leave no ink are not drawn).  So the
// display system is never handed a text whose layout costs more than its
// length allows.  A run of kKeptLayoutLength characters or more laid out
// whole keeps its layout (kept_layouts.h, within a bound of bytes for
// every window) for the device context's font and scale, made when the
// word is measured and made anew in another font or at another scale, or
// once it was let go: painting hands the display system only the glyphs
// in view, and the selection takes the clusters' columns from it, so a
// paint or a drag step over a long run lays nothing out.  A selection in
// a shaped word takes whole grapheme clusters and tabs: those whose middle
// the drag covers, by their columns in the run as laid out whole; its
// highlight is those columns, over the text drawn whole.
class VeskHtmlWordCell : public VeskHtmlCell {
public:
  // The most characters a run holds.  The display system's text layout
  // counts in 1/1024 pixel in an int, so it measures and draws a text no
  // wider than 2^21 pixels; 128 characters stay below that at the largest
  // font (1000 points) unless a glyph is more than 12 em wide.
  static const size_t kRunLength = 128;
  // The widest text of a shaped word that is laid out whole: half of what
  // the display system's text layout can place.
  static const int64_t kMaxShapedWidth = int64_t(1) << 20;
  // The longest text of a shaped word that is laid out whole, in
  // characters: kMaxShapedWidth pixels of letters 4 pixels wide (Latin
  // or Arabic letters at 5 points).  Only text of many zero-width
  // characters or in tiny fonts is longer within that width; laying out
  // such a run whole would take the display system over a second and keep
  // some ten megabytes.
  static const size_t kMaxShapedLength = size_t(1) << 18;
  // The longest text of a shaped word laid out whole however many
  // direction runs it holds: one run.  The display system lays a text out
  // in time that grows with the square of its direction runs (some 3 ms
  // for 513 characters that change direction every letter, 2 s for a
  // megabyte page of them), while pieces handed over at the levels the
  // whole text gives them draw as the whole does.
  static constexpr size_t kWholeLength = kRunLength;
  // The most direction runs (right-to-left letters among left-to-right
  // ones, and back) in a longer text laid out whole.
  static constexpr size_t kMaxDirectionRuns = 128;
  // The most opening brackets in a longer text laid out whole: the display
  // system walks back from every pair that holds no letter or number to
  // the letter before it ("()" 50 000 times and an Arabic digit, 4 s),
  // where the levels of a text cut into pieces are found without that.
  static constexpr size_t kMaxOpeningBrackets = 128;
  // The shortest text of a shaped word laid out whole that keeps its
  // layout.  A shorter one is laid out again where it is drawn or
  // selected, which costs a paint or a drag step up to three times what
  // simple text of its length costs, and keeps nothing: a layout kept
  // takes 25 to 60 bytes a character in one script (over a hundred in
  // text that changes direction), several times what a page holds for
  // the word otherwise.
  static const size_t kKeptLayoutLength = 512;
  // Pango units in a pixel (1/1024 pixel each), in which a word's runs are
  // measured from their baselines and placed below its top: the display
  // system stands runs of fonts of other baselines a fraction of a pixel
  // apart.
  static const int64_t kTopUnits = 1024;

  VeskHtmlWordCell(const wxString& word, wxDC& dc);
  ~VeskHtmlWordCell() override;

  // Whether a word is one run: no tab and at most kRunLength characters.
  // Only such a word may be made from a size measured elsewhere (a shaped
  // word of that length is laid out whole all the same).
  static bool IsOneRun(const wxString& word);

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

  // Width in pixels of a text, as drawing measures it.
  typedef std::function<int(const wxString& text)> Measurer;

  // The characters [i, j) of the word that a selection from `from` to `to`
  // (page coordinates; wxDefaultPosition when the selection goes on past
  // that side) covers, in the device context's font.  A point selects a
  // character when it lies at or beyond the character's middle, the
  // character's edges being where drawing puts them.  Both indices lie in
  // [0, length].  In a shaped word the range holds the grapheme clusters
  // whose middle lies between the two points (from the word's left edge
  // without a from point, to its right edge without a to point), from the
  // first of them to the last in the text's order; (0, 0) when none.
  //
  // In simple text the run under a point is found by bisection over the
  // runs' positions, the character by bisection inside that run: a step of
  // a drag over a long word measures a few texts of one run, not the word.
  void SelectionCharRange(wxDC& dc, const wxPoint& from, const wxPoint& to, int* i,
                          int* j) const;
  // The same for a word of simple text, measured by `measure`.
  void SelectionCharRange(const Measurer& measure, const wxPoint& from, const wxPoint& to,
                          int* i, int* j) const;

  // The word's character range in the selection (which must have the word
  // as its first or last cell): the one kept there, else computed in the
  // device context's font (the word's own) and kept.
  wxPoint MakeSelectionCharRange(wxDC& dc, VeskHtmlSelection* selection) const;

  // Whether the word is laid out as the display system shapes it rather
  // than cut anywhere (see above).
  bool IsShaped() const;
  // How many runs the word stands in (see above): 1 for a word of one run.
  size_t GetRunCount() const { return RunCount(); }
  // The first character of a run: a run is the most the display system is
  // handed of the word at once.
  size_t GetRunFirst(size_t run) const { return RunFirst(run); }

  bool AllowsBreakBefore() const { return m_allowBreakBefore; }

  // A word of a given size, not measured (the handler's space cells and
  // words that are one run): the whole word is one run.
  VeskHtmlWordCell(const wxString& word, int width, int height, int descent);

protected:
  // The flag first: it takes the tail of the cell's fields.
  bool m_allowBreakBefore;
  wxString m_word;

private:
  // Where each run starts: its first character and its left edge in
  // pixels from the word's left edge, in the text's order; in a shaped
  // word also where each run's text ends (empty otherwise; kHiddenRun for
  // a hidden run, which is drawn nowhere): its runs may stand right to
  // left; whether it leaves no ink (empty otherwise); whether it keeps
  // its layout (kept_layouts.h; empty when none does); and whether it is
  // handed to the display system inside an override of its level's
  // direction, and which (right to left for an odd level; both empty when
  // none is); where a run stands below the word's top or is less deep
  // than its line (a word cut into lines, runs of fonts of other heights
  // on one line), the top each run is drawn at, from the word's top, in
  // Pango units (1/1024 pixel: the display system stands runs of fonts of
  // other baselines a fraction of a pixel apart; empty otherwise);
  // the runs in the order the display system draws a text laid out whole
  // (its lines from the top, each from the left), where that is not their
  // own order (empty otherwise); and where the word holds a script of a
  // baseline of its own, the baseline references its runs are handed
  // after (shaped_text.h; null otherwise).
  //
  // A word of a million runs holds each of its columns of positions in as
  // few bytes as all of its values fit once made: 16 bits for a word
  // narrower than 32,768 pixels (and tops within 32 pixels), 32 for one
  // narrower than two million, 64 otherwise.
  struct Positions {
    std::vector<int64_t> wide;       // as the runs are made, and where one needs it
    std::vector<int32_t> narrow;     // once made, where every one fits
    std::vector<int16_t> narrowest;  // the same
    size_t size() const {
      return !narrowest.empty() ? narrowest.size()
             : !narrow.empty()  ? narrow.size()
                                : wide.size();
    }
    bool empty() const { return size() == 0; }
    int64_t operator[](size_t k) const {
      return !narrowest.empty() ? narrowest[k] : !narrow.empty() ? narrow[k] : wide[k];
    }
    void Narrow();
  };
  struct Runs {
    Runs();
    ~Runs();
    std::vector<uint32_t> first;
    Positions left;
    Positions top;
    Positions right;
    std::vector<bool> blank;
    std::vector<bool> keeps;
    std::vector<bool> wrapped;
    std::vector<bool> levels_odd;
    std::vector<uint8_t> carried;  // the script of the carrier handed over with (0: none)
    // Runs whose last cluster ends in characters the text laid out whole
    // puts at another direction level, and those characters' column.
    std::vector<std::pair<uint32_t, int64_t>> strays;
    // Runs that start inside the last cluster of the run before them (a
    // mark laid out apart at its own level), in order.
    std::vector<uint32_t> continued;
    // The runs in the order they are drawn, where it is not their own.
    std::vector<uint32_t> drawn;
    std::unique_ptr<VeskBaselineReferences> references;

    // The columns that some runs leave empty cut to the runs' count, the
    // columns of positions narrowed, and every column's spare memory given
    // back.
    void Trim();
  };
  // A shaped text between tabs being made runs (cut_word.h).
  struct CutText;
  typedef std::function<int64_t(const wxString& text)> RunMeasurer;
  static const int64_t kHiddenRun = INT64_MIN;

  void MeasureRuns(wxDC& dc);
  int64_t AddShapedRuns(wxDC& dc, const RunMeasurer& measure, size_t start, size_t end,
                        int64_t x, Runs* runs, int64_t* ascent, int64_t* descent,
                        std::vector<uint8_t>* word_scripts) const;
  size_t RunCount() const { return m_runs ? m_runs->first.size() : 1; }
  size_t RunFirst(size_t run) const { return m_runs ? m_runs->first[run] : 0; }
  int64_t RunLeft(size_t run) const { return m_runs ? m_runs->left[run] : 0; }
  // A run's top in Pango units (kTopUnits a pixel), and in whole pixels
  // where the word's runs stand a whole number of pixels apart (its runs
  // handed to the toolkit as they are).
  int64_t RunTop(size_t run) const {
    return m_runs && !m_runs->top.empty() ? m_runs->top[run] : 0;
  }
  int64_t RunTopPixels(size_t run) const { return RunTop(run) / kTopUnits; }
  size_t DrawnRun(size_t k) const {
    return m_runs && !m_runs->drawn.empty() ? m_runs->drawn[k] : k;
  }
  bool EndsParagraph(size_t run) const;
  size_t RunEnd(size_t run) const;
  int64_t RunRight(size_t run) const;
  size_t RunOf(size_t character) const;
  size_t RunAt(int64_t x) const;
  int64_t ShapedRunRight(size_t run) const { return m_runs ? m_runs->right[run] : m_width; }
  bool DrawsNothing(size_t run) const {
    return m_runs && !m_runs->blank.empty() && m_runs->blank[run];
  }
  wxString RunText(size_t run) const;
  bool RunWrapped(size_t run) const {
    return m_runs && run < m_runs->wrapped.size() && m_runs->wrapped[run];
  }
  wxString DrawnText(wxDC& dc, size_t run, std::vector<bool>* added = nullptr) const;
  uint32_t RunCarrier(size_t run) const;
  VeskHanding RunHanding(size_t run) const;
  void DrawRunText(wxDC& dc, size_t run, int x, int top, VeskPaintLayouts* layouts) const;
  void DrawPartOnTheLine(wxDC& dc, const wxString& part, int x, int top,
                         int64_t run_top) const;
  void ReachTheParagraphEnd(size_t run, std::vector<VeskTextCluster>* clusters) const;
  bool ReachesTheParagraphEnd(size_t run) const;
  bool StrayColumn(size_t run, int64_t* column) const;
  void ReachTheStrays(size_t run, std::vector<VeskTextCluster>* clusters) const;
  bool ClustersReachOut(size_t run) const;
  bool ContinuesACluster(size_t run) const;
  bool TabColumns(size_t run, int64_t* left, int64_t* right) const;
  VeskShapedLayout* KeptLayout(wxDC& dc, size_t run) const;
  const std::vector<VeskTextCluster>& RunClusters(
      wxDC& dc, size_t run, std::vector<VeskTextCluster>* laid_out) const;
  // A cluster as the word laid out whole has it: its columns, from the
  // word's left edge, and its characters [from, to).
  struct WordCluster {
    int64_t left, right;
    size_t from, to;
  };
  static const WordCluster kNoParts;
  // A run as a walk of its clusters reads it, once for all of them: its
  // left edge, its characters [first, end), whether it starts inside the
  // last cluster of the run before it, and whether its last cluster goes
  // on into the next run.
  struct WalkedRun {
    int64_t left;
    size_t first, end;
    bool continues, goes_on;
  };
  WalkedRun WalkedRunOf(size_t run) const;
  template <typename Take>
  void TakeWholeClusters(const WalkedRun& run, const std::vector<VeskTextCluster>& clusters,
                         WordCluster* parts, Take take) const;
  static bool JoinParts(bool is_first, bool continues, bool goes_on, WordCluster* parts,
                        WordCluster* whole);
  int64_t CharEdge(const Measurer& measure, size_t character) const;
  size_t CharsReached(const Measurer& measure, size_t at, int64_t x) const;
  void SelectionSpan(const wxPoint& from, const wxPoint& to, int64_t* x1, int64_t* x2) const;
  void ShapedCharRange(wxDC& dc, int64_t x1, int64_t x2, int* i, int* j) const;

  void DrawSelectionBoundary(wxDC& dc, int x, int y, VeskHtmlPaintInfo& info, bool shows,
                             bool* runs_on);
  // Draws the characters [from, to) where they stand in the word.
  void DrawRange(wxDC& dc, int left, int top, size_t from, size_t to);
  // Draws a shaped word's runs that the target shows, each whole.
  void DrawShapedRuns(wxDC& dc, int left, int top);
  // Draws the columns of the clusters [from, to) of a shaped word again,
  // over the selection's background.
  void DrawShapedHighlight(wxDC& dc, int left, int top, size_t from, size_t to);
  void DrawShapedBand(wxDC& dc, const wxRect& band, int left, int top);
  void FillJustifiedGap(wxDC& dc, int x, int y);

  // Null for a word of one run.
  std::unique_ptr<Runs> m_runs;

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
  // The null colour when the cell was given the null colour.
  wxColour GetColour() const;
  int GetFlags() const { return m_flags & (kColourForeground | kColourBackground); }
  void Draw(wxDC& dc, int x, int y, int band_top, int band_bottom,
            VeskHtmlPaintInfo& info) override;
  void DrawInvisible(wxDC& dc, int x, int y, VeskHtmlPaintInfo& info) override;

private:
  // Besides the flags: the colour is set (not the null colour).
  static const uint8_t kColourSet = 0x80;

  // In the tail of the cell's fields: a page holds colour cells by the
  // hundred thousand.
  uint8_t m_flags;
  uint32_t m_rgba;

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
// four of them) or, along an enlarged side, shaded between the two picture
// pixels whose centres lie on either side of its own centre; so time and
// memory follow the window, not the size the page states, and the picture
// stays as it was loaded.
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
