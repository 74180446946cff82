// Text as the display system shapes it, for word cells (inline_cells.h).
//
// The display system lays a text out whole: it joins and reorders letters,
// puts marks on their base letters and writes right-to-left scripts from
// the right.  A text cut into pieces that are drawn one after the other
// looks the same only where every character is drawn alike alone and in
// company: those are the simple texts, which the widget may cut anywhere.
// Every other text is measured, drawn and hit as the display system lays
// it out whole, its grapheme clusters (a letter with its marks, a conjunct)
// being the smallest parts a selection takes.
//
// Everything here measures in the device context's current font, through
// the display system's own text layout (Pango, as the toolkit draws text).
// Each concern has a file of its own: which characters are simple
// (simple_text.cpp), where clusters begin (cluster_starts.cpp) and the
// columns they take laid out (layout_clusters.cpp), direction levels
// (direction_levels.cpp and the steps of bidi_types.h), paragraphs
// (paragraphs.cpp), the visual order of parts (visual_order.cpp),
// characters' scripts and carriers (character_scripts.cpp,
// carried_text.cpp), the text handed for a piece (level_text.cpp), and
// the text laid out and kept (shaped_layout.cpp, windowed_layout.cpp,
// layout_bytes.cpp).
#ifndef VESKHTML_SHAPED_TEXT_H
#define VESKHTML_SHAPED_TEXT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

class wxDC;
typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

// Whether characters [from, to) of the text are all of the simple kind:
// left-to-right letters, digits, punctuation and symbols of scripts that
// neither join nor reorder, without marks or invisible controls, and tabs.
bool VeskIsSimpleText(const wxString& text, size_t from, size_t to);

// Whether the text, laid out alone, is written from the right: its first
// character of a strong direction (a letter, or a control of embedding or
// override) is a right-to-left one (direction_levels.cpp).
bool VeskIsRightToLeft(const wxString& text);

// Whether a grapheme cluster of the text begins at each of its characters
// (at the first, for a text that is not empty).
std::vector<bool> VeskClusterStarts(const wxString& text);

// Whether a character is default-ignorable (Unicode's
// Default_Ignorable_Code_Point: zero-width spaces and joiners, marks and
// controls of direction, variation selectors, the soft hyphen, fillers,
// tags): the display system draws it as nothing.
bool VeskIsDefaultIgnorable(uint32_t code);

// Whether the text holds `length` or more default-ignorable characters in
// a row, whatever clusters they make.  The display system lays such a
// stretch out in time that grows with the square of its length.
bool VeskHasIgnorableStretch(const wxString& text, size_t length);

// A paragraph of a text as the display system lays it out, on lines of
// its own: the characters [start, end), ended by a line feed, a carriage
// return (a line feed after it too) or a paragraph separator (U+2029),
// which stand up to `next` (the text's end for the last), and its own
// direction: that of its first strong character, else that of the
// paragraph before it (the first, VeskIsRightToLeft of the whole text).
struct VeskParagraph {
  size_t start, end, next;
  bool right_to_left;
};

// The text's paragraphs, in order (one for a text without a line end).
std::vector<VeskParagraph> VeskParagraphsOf(const wxString& text);

// The direction level of each character of the text laid out whole, as
// the display system gives it (even: left to right, odd: right to left),
// each paragraph at its own direction (VeskParagraphsOf); in time that
// grows with the text's length for every control of direction (isolates
// among neutrals inside an isolate or beside embeddings, overrides or
// brackets, and brackets whose pairing past an isolate is not known,
// excepted: see direction_levels.cpp).  All 0 when the bidirectional algorithm fails
// (it could not have its memory), as the display system then draws it.
std::vector<uint8_t> VeskDirectionLevels(const wxString& text);

// How many opening brackets the text holds, as the bidirectional
// algorithm pairs them (of a neutral type).  The display system's
// algorithm walks back from every pair that holds no letter or number to
// the strong character before it, however far.
size_t VeskOpeningBrackets(const wxString& text);

// The order, from the left, in which parts of a text that follow each
// other stand when the text is laid out whole, given each part's
// direction level (each part being of one level) and the text's own
// level: the bidirectional algorithm's reordering of levels, part by
// part.
std::vector<size_t> VeskVisualOrder(const std::vector<uint8_t>& levels, uint8_t own_level);

// The same order of the `count` parts of the given levels, appended to
// `order` (each part by its place among them).
void VeskVisualOrderInto(const uint8_t* levels, size_t count, uint8_t own_level,
                         std::vector<uint32_t>* order);

// The text the display system is handed for the characters [from, to) of
// a text, a piece of one direction level of it, so that laid out alone
// the piece stands and is shaped as in the text laid out whole: inside an
// override of its level's direction (LRO or RLO, then PDF), so that every
// character of it takes that direction, its own controls of embedding and
// override, which would end or nest that override, handed over as
// zero-width spaces (invisible and transparent to joining, as they are),
// its controls of isolation as PDIs that close nothing (invisible, and
// joining nothing, as they are); outside the override, a zero-width
// joiner on each side where the character of the text there would join
// the piece's letter (the display system shapes a run with up to five
// characters of the text around it; level_text.cpp), inside it where
// marks of another script end the piece, so that it stands as far from
// the letter's run as that character.  A piece that starts the text with
// combining marks hands them over first, as they stand in the text (on
// one dotted circle).  A `carrier`, when not 0, is an
// invisible character of the script the piece takes in the text, handed
// over inside the override before the piece's own, where the piece alone
// holds no character of that script (a number and its marks after Arabic
// letters are shaped as Arabic); before the override where the piece
// starts with combining marks, which the text laid out whole shapes with
// no letter under them.  *added, when asked for, tells which
// characters handed over are not the piece's own.
wxString VeskLevelText(const wxString& text, size_t from, size_t to, bool right_to_left,
                       uint32_t carrier = 0, std::vector<bool>* added = nullptr);

// The same text written over *handed, which keeps its memory: a word of
// a million pieces makes no string for each.
void VeskLevelTextInto(const wxString& text, size_t from, size_t to, bool right_to_left,
                       uint32_t carrier, wxString* handed, std::vector<bool>* added = nullptr);

// The characters [*from_read, *to_read) of the text that the text handed
// for [from, to) (VeskLevelText) is made from, with its direction and
// carrier, and their place among them: pieces whose read characters,
// places, direction and carrier are the same are handed the same text
// (a piece that ends in marks after a letter common to scripts reads back
// to the last letter of a script of its own).
void VeskLevelTextReads(const wxString& text, size_t from, size_t to, size_t* from_read,
                        size_t* to_read);

// Whether the bidirectional algorithm removes a character before its
// rules (BN: joiners, the soft hyphen), as it removes the controls of
// embedding handed over as zero-width spaces; the controls of isolation,
// handed over as PDIs that close nothing, are neutral and take their
// level alike.
bool VeskIsRemovedByTheAlgorithm(uint32_t code);

// The script each character of a text takes in the display system's
// itemisation (a GUnicodeScript value): a common or inherited character
// takes that of the run of one script it stands in (a closing bracket
// that of its opening one), as Pango's script runs give them.
std::vector<uint8_t> VeskCharacterScripts(const wxString& text);

// The character of a script that a piece of it that holds no character of
// that script is handed over with (VeskLevelText), so that its common
// characters and marks take that script as in the text: the Arabic letter
// mark (invisible) for Arabic, a letter for Hebrew and Latin (shaped as
// nothing: VeskCarrierShapedAsNothing); 0 for the other scripts and for
// a piece that holds a character of the script.
uint32_t VeskScriptCarrier(const wxString& text, size_t from, size_t to, uint8_t script);

// The carrier of a script, whatever the piece holds.
uint32_t VeskCarrierOf(uint8_t script);

// Whether a carrier is a visible letter, which the display system is told
// to shape as nothing (no ink, no width): it then gives the characters
// after it its script, and stands before them as they see it.
bool VeskCarrierShapedAsNothing(uint32_t carrier);

// One grapheme cluster of a text laid out whole: its first character and
// the columns its letters take, [left, right) from the text's left edge
// (a text laid out whole is narrower than 2^21 pixels).
struct VeskTextCluster {
  uint32_t first;
  int32_t left;
  int32_t right;
};

// The clusters of the text laid out whole in the device context's font, in
// the text's (logical) order; a cluster ends where the next one begins.
// A `carrier` (VeskScriptCarrier) the text holds is shaped as nothing.
std::vector<VeskTextCluster> VeskLayOutClusters(wxDC& dc, const wxString& text,
                                                uint32_t carrier = 0);

// Whether the text, laid out whole in the device context's font, leaves no
// ink (invisible characters only).
bool VeskDrawsNothing(wxDC& dc, const wxString& text, uint32_t carrier = 0);

// A text that holds a carrier (VeskScriptCarrier) measured as the
// toolkit's text extents measure (whole pixels, rounded up) and drawn as
// it draws text, in the device context's font and text colour, at (x, y);
// the carrier shaped as nothing.  Drawing answers false where the device
// context draws without the display system's graphics.
void VeskMeasureCarried(wxDC& dc, const wxString& text, uint32_t carrier, int64_t* width,
                        int64_t* height, int64_t* descent);
bool VeskDrawCarried(wxDC& dc, const wxString& text, uint32_t carrier, int x, int y);

// A text laid out whole in one font at one scale and kept: it measures the
// text, draws it again and gives its clusters' columns without a new
// layout, so a paint, a scroll step or a drag step over a long text costs
// what the part in view costs.  It holds the display system's layout (the
// text, its lines, runs and items, their glyphs, the per-character
// attributes) and, once asked for them, the places of the runs and the
// clusters; how many bytes that is depends on the text far more than on
// its length (a word that changes direction every two letters holds three
// times what a one-script word of its length does), so it is counted from
// the layout itself.
class VeskShapedLayout {
public:
  // The text laid out in the device context's current font.  A layout
  // made to measure a page (`to_measure`) keeps it whole: the first paint,
  // on the window's own graphics, lays the text out anew (see IsFor).
  VeskShapedLayout(wxDC& dc, const wxString& text, bool to_measure = false);
  ~VeskShapedLayout();
  VeskShapedLayout(const VeskShapedLayout&) = delete;
  VeskShapedLayout& operator=(const VeskShapedLayout&) = delete;

  // Whether it was laid out in the device context's current font at its
  // scale, with its font options (hinting, antialiasing); another font,
  // scale or options need a layout of their own.
  bool IsFor(wxDC& dc) const;

  // The bytes it holds on the heap, at most: every block of the display
  // system's layout and of its own, counted from the layout when it is
  // made, as the allocator hands them out (a header and the rounding up of
  // each block); the places and clusters that are made on first use are
  // counted as they will be.
  size_t GetBytes() const { return m_bytes; }

  // The text's size as the toolkit measures it (wxDC::GetTextExtent).
  int64_t GetWidth() const { return m_width; }
  int64_t GetHeight() const { return m_height; }
  int64_t GetDescent() const { return m_descent; }

  // Draws the text in the device context's text colour with its left top
  // corner at (x, y), as the toolkit draws it whole; only the glyphs that
  // stand in the columns [from, to) (from the text's left edge) are handed
  // over, so `from` and `to` take the glyphs' ink past their advance into
  // account.  False, drawing nothing, where the device context draws
  // without the display system's graphics (cairo).
  bool Draw(wxDC& dc, int64_t x, int y, int64_t from, int64_t to);

  // The clusters, as VeskLayOutClusters gives them; made on first use or
  // on the first drawing.
  const std::vector<VeskTextCluster>& GetClusters();

  // A text of at least this many characters, of one direction level
  // throughout and without controls of direction or line ends, keeps only
  // a part of its layout: the characters around those in view (see
  // windowed_layout.cpp).
  static const size_t kWindowedLength = 8192;

private:
  struct Layout;
  struct RunPlace;
  struct Windowed;
  const std::vector<RunPlace>& Places();
  static void PlaceRuns(PangoLayout* layout, std::vector<RunPlace>* places);
  static void ShowRuns(cairo_t* cairo, wxDC& dc, const std::vector<RunPlace>& places,
                       int64_t shift, int64_t x, int y, int64_t from, int64_t to);
  void KeepWindowed(wxDC& dc, size_t length, size_t whole, size_t runs,
                    size_t cursor_positions);
  void DrawWindow(cairo_t* cairo, wxDC& dc, int64_t x, int y, int64_t from, int64_t to);
  bool LayOutWindow(wxDC& dc, size_t first, size_t last);

  std::unique_ptr<Layout> m_layout;
  std::unique_ptr<Windowed> m_windowed;  // null for a text laid out whole
  size_t m_bytes;
  int64_t m_width, m_height, m_descent;
  std::vector<VeskTextCluster> m_clusters;
};

#endif
