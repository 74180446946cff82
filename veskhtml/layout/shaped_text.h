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
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>

class wxDC;
typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

// Whether a face's own font draws a character (VeskFaceDrawsIn).
typedef std::function<bool(uint32_t)> VeskFaceDraws;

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

// The text the display system is handed for the characters [from, to) of a
// text, a piece of one direction level of it, so that laid out alone the piece
// stands and is shaped as in the text laid out whole: inside an override of
// its level's direction (LRO or RLO, then PDF, which a piece that ends in
// marks leaves out where nothing follows it), so that every character of it
// takes that direction, its own controls of embedding and override, which
// would end or nest that override, handed over as zero-width spaces (invisible
// and transparent to joining, as they are), but its pairs of them (an
// opener and the PDF that closes it) as they stand, its other closers
// after an opener of the override's direction that each closes, its other
// openers that follow a combining mark before a PDF, its controls of
// isolation as PDIs
// that close nothing (invisible, and joining nothing, as they are); outside
// the override, a zero-width joiner on each side where the character of the
// text there would join the piece's letter (the display system shapes a run
// with up to five characters of the text around it; level_text.cpp), inside it
// where marks of another script end the piece, so that it stands as far from
// the letter's run as that character, and, left to right, where the character
// before stands in the piece's own item of the text laid out whole (the shaper
// joins nothing across items).  A piece that starts the text with combining
// marks hands them over first, as they stand in the text (on one dotted
// circle); without a carrier, it is handed without the override, which
// would stand between the marks and what follows them (it is of its
// paragraph's level, which it takes alone too, right to left from a mark of
// that direction after it), and its closers of embeddings, which close
// nothing there, as they stand.  A `carrier`, when not
// 0, is an invisible character of the script the piece takes in the text,
// handed over inside the override before the piece's own, where the piece
// alone holds no character of that script (a number and its marks after Arabic
// letters are shaped as Arabic); before the override where the piece starts
// with combining marks, which the text laid out whole shapes with no letter
// under them.  *added, when asked for, tells which characters handed over are
// not the piece's own.
wxString VeskLevelText(const wxString& text, size_t from, size_t to, bool right_to_left,
                       uint32_t carrier = 0, std::vector<bool>* added = nullptr,
                       const VeskFaceDraws* face_draws = nullptr);

// The same text written over *handed, which keeps its memory: a word of
// a million pieces makes no string for each.
// A word's face, where it is known, tells which characters its own font
// draws (no fallback font): the pieces are handed as that font and the
// fallback ones split the text laid out whole.
void VeskLevelTextInto(const wxString& text, size_t from, size_t to, bool right_to_left,
                       uint32_t carrier, wxString* handed, std::vector<bool>* added = nullptr,
                       const VeskFaceDraws* face_draws = nullptr);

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
// a piece that holds a character of the script, unless it starts with
// marks inside the text.
uint32_t VeskScriptCarrier(const wxString& text, size_t from, size_t to, uint8_t script);

// The carrier of a script, whatever the piece holds.
uint32_t VeskCarrierOf(uint8_t script);

// Whether a carrier is a visible letter, which the display system is told
// to shape as nothing (no ink, no width): it then gives the characters
// after it its script, and stands before them as they see it.
bool VeskCarrierShapedAsNothing(uint32_t carrier);

// Whether the display system's script runs take a script (a
// GUnicodeScript value) as one of its own: not common to all scripts,
// inherited or unknown.
bool VeskIsOwnScript(int script);

// The display system stands each run of a line on the baseline the line's
// first item (in the text's order) gives it: the baseline of that item's
// script (the ideographic one for Han, kana and Hangul, the hanging one
// for Devanagari and its kin, else the roman one) in the item's font,
// against the same baseline in the run's own font.  A run of a font whose
// baseline stands elsewhere is shifted by the difference, and the line is
// as high as its runs stand.  A piece of a word laid out alone would take
// its own first item as the reference: where the word holds a character
// of a script of another baseline than the roman one
// (VeskHoldsBaselineScript), each piece is handed after the reference of
// its line, a character of the line's first item's script in that item's
// font, shaped as nothing (baseline_reference.cpp).  Handed before a
// piece, the reference is followed by a zero-width non-joiner (nothing
// joins it) and a zero-width space (it is a cluster of its own).
struct VeskBaselineReference {
  uint32_t letter;         // 0: none
  const wxString* family;  // of the first item's font
  uint32_t family_index;   // among the families of the word's references
};

// Whether the text holds a character of a script whose baseline is not
// the roman one.
bool VeskHoldsBaselineScript(const wxString& text);

// The references of a word's lines, each kept where it differs from the
// one of the line before.
class VeskBaselineReferences {
public:
  // Finds the reference of the line [first, end) of the word, in a
  // paragraph that starts at `paragraph` and is written from the right
  // or not, in the device context's font, and keeps it.  Lines are added
  // in order.
  void Find(wxDC& dc, const wxString& word, size_t paragraph, size_t first, size_t end,
            bool right_to_left);
  // The reference of the line that holds the word's character `at`.
  VeskBaselineReference Of(size_t at) const;
  bool Empty() const { return m_first.empty(); }

private:
  std::vector<uint32_t> m_first, m_letter, m_family;  // m_family: in m_families
  std::deque<wxString> m_families;
  // The paragraph read so far, how far, and its last letter of a script
  // of its own before that and its first one ahead of it (SIZE_MAX: none).
  size_t m_paragraph = SIZE_MAX, m_read = 0, m_before = SIZE_MAX, m_ahead = SIZE_MAX;
};

// How a text is handed to the display system beside its own characters:
// with a carrier letter it holds shaped as nothing (VeskScriptCarrier, 0
// for none), and after a baseline reference (none where its letter is 0),
// and with the first character of the piece's script before its own
// where common characters start it and nothing else gives them their
// script after the reference (VeskScriptLead).
struct VeskHanding {
  uint32_t carrier = 0;
  VeskBaselineReference reference = {0, nullptr, 0};
  uint32_t lead = 0;
};

// How the characters [first, end) of a word (a run or a piece of it)
// are handed: with the carrier given, and where the word has baseline
// references, after the reference of the line that holds them and their
// script's letter (VeskScriptLead).  A piece that starts the word with
// combining marks is handed without: the word laid out whole sets them on
// a dotted circle, which nothing may stand before, and their item is the
// word's first.
VeskHanding VeskHandingOf(const wxString& word, size_t first, size_t end, uint32_t carrier,
                          const VeskBaselineReferences* references);

// Whether a character is a combining mark (at the very start of a text
// the shaper puts it on a dotted circle).
bool VeskIsCombiningMark(uint32_t code);

// The letter that gives the characters [from, to) of a text their script
// after a reference: where the first is of no script of its own and no
// carrier does, the first of a script of its own among them, when that
// script is not the reference's; 0 otherwise.
uint32_t VeskScriptLead(const wxString& text, size_t from, size_t to, uint32_t carrier,
                        const VeskBaselineReference& reference);

// Pango units (1/1024 pixel) in whole pixels as the toolkit's text
// extents give them: rounded up.
int64_t VeskExtentPixels(int64_t pango_units);

// A text's ascent and descent in Pango units rounded as the toolkit's text
// extents round its height and descent (each up to a whole pixel), in
// Pango units.
void VeskInWholePixels(int64_t* ascent, int64_t* descent);

// A text measured as the toolkit's text extents measure it: its width (in
// whole pixels, rounded up), and how far its lines reach above its first
// baseline and below it, in Pango units (1/1024 pixel).
struct VeskTextExtent {
  int64_t width = 0;
  int64_t ascent = 0, descent = 0;
};

// One grapheme cluster of a text laid out whole: its first character and
// the columns its letters take, [left, right) from the text's left edge
// (a text laid out whole is narrower than 2^21 pixels).
struct VeskTextCluster {
  uint32_t first;
  int32_t left;
  int32_t right;
};

// The clusters of the text laid out whole in the device context's font, in
// the text's (logical) order, as handed (a carrier shaped as nothing, a
// reference before it, whose clusters are not the text's); a cluster ends
// where the next one begins.  The characters `added` tells are not the
// text's own (VeskLevelText) take no share of a glyph cluster's columns.
std::vector<VeskTextCluster> VeskLayOutClusters(wxDC& dc, const wxString& text,
                                                const VeskHanding& handing = VeskHanding(),
                                                const std::vector<bool>* added = nullptr);

// Whether the text, laid out whole in the device context's font as
// handed, leaves no ink (invisible characters only).
bool VeskDrawsNothing(wxDC& dc, const wxString& text,
                      const VeskHanding& handing = VeskHanding());

// A text handed so measured as the toolkit's text extents measure, and
// drawn as it draws text, in the device context's font and text colour,
// with its corner at (x, y).  Drawing answers false where the device
// context draws without the display system's graphics.
VeskTextExtent VeskMeasureHanded(wxDC& dc, const wxString& text, const VeskHanding& handing);
bool VeskDrawHanded(wxDC& dc, const wxString& text, const VeskHanding& handing, double x,
                    double y);

// The ascent and descent, from its baseline, of the runs of a handed text
// (VeskLevelText) that hold one of the word's own characters (`added`
// false), in Pango units; false where no run does.  The runs of the
// characters handed only around them stand in the face's own font, which
// the word laid out whole may not reach.  *extent and *draws_nothing,
// where asked for, take what VeskMeasureHanded and VeskDrawsNothing answer
// for the text, read from the same layout.
bool VeskMeasureOwnRuns(wxDC& dc, const wxString& text, const VeskHanding& handing,
                        const std::vector<bool>& added, int64_t* ascent, int64_t* descent,
                        VeskTextExtent* extent = nullptr, bool* draws_nothing = nullptr);

// Whether a text is handed otherwise than the toolkit hands it (a carrier
// shaped as nothing, a reference): it is then measured and drawn by the
// two functions above.
inline bool VeskHandedApart(const VeskHanding& handing) {
  return VeskCarrierShapedAsNothing(handing.carrier) || handing.reference.letter != 0;
}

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
  // The text laid out in the device context's current font, as handed
  // (VeskHanding).  A layout made to measure a page (`to_measure`) keeps
  // it whole: the first paint, on the window's own graphics, lays the
  // text out anew (see IsFor).
  VeskShapedLayout(wxDC& dc, const wxString& text, bool to_measure = false,
                   const VeskHanding& handing = VeskHanding());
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
  // counted as they will be.  A long text of one level kept as a window
  // is counted as it holds now: measured alone, its text; drawn, its
  // clusters and checkpoints too, and the window while it keeps one.  It
  // grows when first drawn or asked for its clusters, and changes when a
  // drawing lays out another window: a holder of it counts it again.
  size_t GetBytes() const { return m_bytes; }

  // The text's size as the toolkit measures it (wxDC::GetTextExtent).
  int64_t GetWidth() const { return m_extent.width; }
  int64_t GetHeight() const;
  int64_t GetDescent() const;
  // Its width, and its height above and below its baseline in Pango units.
  const VeskTextExtent& GetExtent() const { return m_extent; }

  // Draws the text in the device context's text colour with its left top
  // corner at (x, y), as the toolkit draws it whole; only the glyphs that
  // stand in the columns [from, to) (from the text's left edge) are handed
  // over, so `from` and `to` take the glyphs' ink past their advance into
  // account.  False, drawing nothing, where the device context draws
  // without the display system's graphics (cairo).
  bool Draw(wxDC& dc, int64_t x, double y, int64_t from, int64_t to);

  // The clusters, as VeskLayOutClusters gives them; made on first use or
  // on the first drawing.
  const std::vector<VeskTextCluster>& GetClusters();

  // A text of at least this many characters, of one direction level
  // throughout and without controls of direction or line ends, keeps only
  // a part of its layout: the characters around those in view (see
  // windowed_layout.cpp).
  static const size_t kWindowedLength = 8192;

  // A text of more than this many characters, of one direction level
  // throughout and handed as it stands, is laid out a piece of at most
  // this many characters at a time, to measure it and to find its
  // checkpoints and clusters (see shaped_pieces.cpp): the display system
  // keeps, for the whole process, a shaping buffer as large as the
  // longest text it ever shaped at once (about 50 bytes a character).
  static const size_t kPieceLength = 16384;

private:
  struct Layout;
  struct RunPlace;
  struct Windowed;
  const std::vector<RunPlace>& Places();
  static void PlaceRuns(PangoLayout* layout, std::vector<RunPlace>* places,
                        const Windowed* windowed = nullptr);
  static void ShowRuns(cairo_t* cairo, wxDC& dc, const std::vector<RunPlace>& places,
                       int64_t shift, int64_t x, double y, int64_t from, int64_t to);
  void KeepWindowed(wxDC& dc, size_t length, size_t whole);
  bool LayOutInPieces(wxDC& dc, const wxString& text, bool to_measure);
  bool KeepPieces(PangoLayout* model, const wchar_t* codes, size_t length,
                  std::unique_ptr<Windowed> windowed, bool keep, size_t piece_length);
  void KeepMeasuredPieces();
  void KeepCheckpoints(std::unique_ptr<Windowed> windowed,
                       std::vector<VeskTextCluster> clusters,
                       const std::function<uint32_t(uint32_t)>& byte_of);
  size_t WindowedBytes() const;
  void DrawWindow(cairo_t* cairo, wxDC& dc, int64_t x, double y, int64_t from, int64_t to);
  bool LayOutWindow(wxDC& dc, size_t first, size_t last);

  // The characters handed before the text's own (VeskNewHandedLayout),
  // counted as the layout is made.
  size_t m_skipped = 0;
  std::unique_ptr<Layout> m_layout;
  std::unique_ptr<Windowed> m_windowed;  // null for a text laid out whole
  size_t m_bytes;
  VeskTextExtent m_extent;
  std::vector<VeskTextCluster> m_clusters;
};

#endif
