// Each piece of a cut word measured as the display system is handed it
// (cut_word.h): its width, its own ascent and descent (a word's pieces
// stand on its lines' baselines, where the display system stands runs of
// fonts of other heights), and whether it leaves ink.  A word of a million
// pieces holds few different ones, each measured once.
#include "cut_word.h"

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

// A wrapped piece's text read from one layout (OwnRunsOf): the extents
// of the runs of its own characters, its extent and whether it leaves
// ink, kept with how the text was handed and which of its characters
// were added around the piece's.
struct VeskHtmlWordCell::CutText::OwnRuns {
  VeskHanding handing;
  std::vector<bool> added;
  bool any = false;
  int64_t above = 0, below = 0;
  VeskTextExtent extent;
  bool blank = false;

  bool Of(const VeskHanding& other, const std::vector<bool>& other_added) const {
    return handing.carrier == other.carrier &&
           handing.reference.letter == other.reference.letter &&
           handing.reference.family == other.reference.family && handing.lead == other.lead &&
           added == other_added;
  }
};

// Pieces without width are drawn only when they leave ink; a word of
// invisible characters has few different pieces, and a word of a million
// pieces few different texts: each text is laid out once for its width
// (the measure's own memory, and `measured` for a text handed with a
// carrier) and once for its ink, or once for all of them and its own runs
// (`own_runs`).  Each piece's text is made once.
//
// A word of a million pieces of a character or two holds few different
// pieces among the characters around them: each piece handed over with
// an override is settled once for what its handed text is made from
// (VeskLevelTextReads), its direction, its carrier and its baseline
// reference, and the pieces like it take its width, extents and ink
// without their text being made or looked up again.  A word of ever new
// pieces keeps at most kSettledPieces of them.
class VeskHtmlWordCell::CutText::Measures {
public:
  struct Extent {
    uint32_t carrier, letter;
    const wxString* family;
    VeskTextExtent extent;

    bool Of(const VeskHanding& handing) const {
      return carrier == handing.carrier && letter == handing.reference.letter &&
             family == handing.reference.family;
    }
  };
  struct Settled {
    int32_t width;
    int64_t ascent, descent, raised;
    bool blank;
  };

  std::unordered_map<wxString, Extent, VeskPieceTextHash, VeskPieceTextEqual> measured;
  std::unordered_map<wxString, bool, VeskPieceTextHash, VeskPieceTextEqual> blank;
  std::unordered_map<wxString, OwnRuns, VeskPieceTextHash, VeskPieceTextEqual> own_runs;
  wxString part;            // each piece's text in turn, in the memory of one
  std::vector<bool> added;  // which of a wrapped piece's characters are not its own

  // A piece [first, next) of the word is keyed by the characters its
  // handed text is made from, then its direction, carrier, reference and
  // place among them (a short piece: a long one is settled by its own),
  // gathered in `reads`; false where it is not keyed.
  bool Key(const wxString& word, size_t first, size_t next, bool odd,
           const VeskHanding& handing, std::wstring_view* key) {
    if (settled.size() >= kSettledPieces || next - first > 32) return false;
    size_t from_read = 0, to_read = 0;
    VeskLevelTextReads(word, first, next, &from_read, &to_read);
    const size_t length = to_read - from_read;
    if (length > 58) return false;
    std::wmemcpy(reads, word.wc_str() + from_read, length);
    reads[length] = static_cast<wchar_t>(odd);
    reads[length + 1] = static_cast<wchar_t>(handing.carrier);
    reads[length + 2] = static_cast<wchar_t>(first - from_read);
    reads[length + 3] = static_cast<wchar_t>(next - from_read);
    reads[length + 4] = static_cast<wchar_t>(handing.reference.letter);
    reads[length + 5] = static_cast<wchar_t>(handing.reference.family_index);
    *key = std::wstring_view(reads, length + 6);
    return true;
  }

  const Settled* Find(std::wstring_view key) const {
    const auto found = settled.find(key);
    return found == settled.end() ? nullptr : &found->second;
  }

  void Settle(std::wstring_view key, const Settled& piece) {
    settled_reads.emplace_back(key);
    settled.emplace(settled_reads.back(), piece);
  }

private:
  static const size_t kSettledPieces = 4096;
  std::unordered_map<std::wstring_view, Settled> settled;  // of keys kept in `settled_reads`
  std::deque<std::wstring> settled_reads;
  wchar_t reads[64];
};

// The word's ascent and descent raised to a piece's.
void VeskHtmlWordCell::CutText::RaiseTheWords(int64_t above, int64_t below) {
  *ascent_ = std::max(*ascent_, above);
  *descent_ = std::max(*descent_, below);
}

// A text's width and its own ascent and descent, read from the measure,
// which raises the word's to those of what it measures.
int64_t VeskHtmlWordCell::CutText::ExtentsOf(const wxString& part, int64_t* above,
                                             int64_t* below) {
  const int64_t word_ascent = *ascent_, word_descent = *descent_;
  *ascent_ = *descent_ = 0;
  const int64_t width = measure_(part);
  *above = *ascent_;
  *below = *descent_;
  *ascent_ = std::max(word_ascent, *above);
  *descent_ = std::max(word_descent, *below);
  return width;
}

// On one line, the columns are taken only once a piece of another height
// than the first comes (a word in one font has none to place), or one
// whose layout stands above its own runs' baseline (`raised`).  A segment
// between tabs stands so on its own line, which stands on the word's
// beside the other segments (VeskLineParts).
void VeskHtmlWordCell::CutText::NoteExtents(size_t piece, int64_t above, int64_t below,
                                            int64_t raised) {
  if (raised != 0 || !raised_.empty()) {
    raised_.resize(count_, 0);
    raised_[piece] = raised;
  }
  if (piece_ascent_.empty()) {
    if (first_above_ < 0) {
      first_above_ = above;
      first_below_ = below;
    }
    if (above == first_above_ && below == first_below_ && raised_.empty()) return;
    piece_ascent_.assign(count_, first_above_);
    piece_descent_.assign(count_, VeskClampToInt(first_below_));
  }
  piece_ascent_[piece] = above;
  piece_descent_[piece] = VeskClampToInt(below);
}

// Whether the word's face draws none of the text's characters that pick a
// font: the runs of what a piece is handed around its own characters then
// stand in a font the word laid out whole may not reach.
//
// A run of one character (a word of a million of the same control) is
// asked about once; the face's answers are its font's table of
// characters, kept loaded (VeskFaceDrawsIn).
bool VeskHtmlWordCell::CutText::FaceDrawsNone() {
  if (face_draws_none_ < 0) {
    const wchar_t* codes = text_.wc_str();
    face_draws_none_ = 1;
    for (size_t k = 0; k < text_.length() && face_draws_none_; ++k) {
      const uint32_t code = static_cast<uint32_t>(codes[k]);
      if ((k > 0 && codes[k] == codes[k - 1]) || !VeskPicksAFont(wxUniChar(code))) continue;
      if (face_draws_(code)) face_draws_none_ = 0;
    }
  }
  return face_draws_none_ == 1;
}

// A wrapped piece's extents are those of the runs of its own characters
// where the face draws none of the word's: the line the word laid out
// whole stands on is as high as its runs, in which the characters handed
// around a piece's have no part.  The piece's layout still stands on its
// own baseline, `raised` above theirs.
//
// Such a piece is read from one layout: its runs, its extent and its ink
// (a word of controls of direction alone is many pieces of the same few
// texts, each laid out once).  Null for any other piece.  `added` comes
// with the piece's text from Handed: a word of a million pieces makes
// each text once.
const VeskHtmlWordCell::CutText::OwnRuns* VeskHtmlWordCell::CutText::OwnRunsOf(
    size_t piece, const wxString& part, const std::vector<bool>& added,
    const VeskHanding& handing, Measures* measures) {
  if (!wrapped_[piece] || !FaceDrawsNone()) return nullptr;
  auto found = measures->own_runs.find(part);
  if (found != measures->own_runs.end() && found->second.Of(handing, added))
    return &found->second;
  OwnRuns runs;
  runs.handing = handing;
  runs.added = added;
  runs.any = VeskMeasureOwnRuns(dc_, part, handing, added, &runs.above, &runs.below,
                                &runs.extent, &runs.blank);
  if (found == measures->own_runs.end())
    return &measures->own_runs.emplace(part, std::move(runs)).first->second;
  found->second = std::move(runs);
  return &found->second;
}

int64_t VeskHtmlWordCell::CutText::OwnRunsExtents(const OwnRuns& own, int64_t* above,
                                                  int64_t* below) const {
  if (!own.any) return 0;
  int64_t own_above = own.above, own_below = own.below;
  if (!references_) VeskInWholePixels(&own_above, &own_below);
  if (own_above > *above || own_below > *below) return 0;
  const int64_t raised = *above - own_above;
  *above = own_above;
  *below = own_below;
  return raised;
}

// How a piece is handed: with its carrier, after its line's reference.
VeskHanding VeskHtmlWordCell::CutText::HandingOf(size_t piece) const {
  return VeskHandingOf(cell_.m_word, start_ + pieces_.cuts[piece], start_ + Next(piece),
                       CarrierOf(piece), references_);
}

// The piece handed over, its width, its own extents and whether it
// leaves ink.  A text is kept with the carrier and the reference it was
// measured with; the same text with another carrier (a piece that holds
// both letters) or reference is measured anew.  Outside a word of
// baseline references, the extents in whole pixels as the toolkit's.
void VeskHtmlWordCell::CutText::MeasurePiece(size_t piece, Measures* measures, int64_t* above,
                                             int64_t* below, int64_t* raised) {
  wxString& part = measures->part;
  wrapped_[piece] = too_deep_ || many_levels_;
  Handed(piece, &part, &measures->added);
  if (!wrapped_[piece] && bool(piece_levels_[piece] & 1) != VeskIsRightToLeft(part)) {
    wrapped_[piece] = true;
    Handed(piece, &part, &measures->added);
  }
  const VeskHanding handing = HandingOf(piece);
  const int64_t word_ascent = *ascent_, word_descent = *descent_;
  const OwnRuns* own = OwnRunsOf(piece, part, measures->added, handing, measures);
  int64_t width = 0;
  if (own) {
    VeskTextExtent extent = own->extent;
    if (!references_) VeskInWholePixels(&extent.ascent, &extent.descent);
    RaiseTheWords(extent.ascent, extent.descent);
    *above = extent.ascent;
    *below = extent.descent;
    width = extent.width;
  } else if (VeskHandedApart(handing)) {
    auto found = measures->measured.find(part);
    VeskTextExtent extent;
    if (found != measures->measured.end() && found->second.Of(handing)) {
      extent = found->second.extent;
    } else {
      extent = VeskMeasureHanded(dc_, part, handing);
      if (!references_) VeskInWholePixels(&extent.ascent, &extent.descent);
      if (found == measures->measured.end())
        measures->measured.emplace(part,
                                   Measures::Extent{handing.carrier, handing.reference.letter,
                                                    handing.reference.family, extent});
    }
    RaiseTheWords(extent.ascent, extent.descent);
    *above = extent.ascent;
    *below = extent.descent;
    width = extent.width;
  } else {
    width = ExtentsOf(part, above, below);
  }
  *raised = own ? OwnRunsExtents(*own, above, below) : 0;
  if (*raised != 0) {
    *ascent_ = word_ascent;
    *descent_ = word_descent;
    RaiseTheWords(*above, *below);
  }
  NoteExtents(piece, *above, *below, *raised);
  pieces_.widths[piece] = VeskClampToInt(width);
  if (pieces_.widths[piece] == 0 && own) {
    draws_nothing_[piece] = own->blank;
  } else if (pieces_.widths[piece] == 0) {
    auto found = measures->blank.find(part);
    if (found == measures->blank.end())
      found = measures->blank.emplace(part, VeskDrawsNothing(dc_, part, handing)).first;
    draws_nothing_[piece] = found->second;
  }
  any_wrapped_ = any_wrapped_ || wrapped_[piece];
  any_carried_ = any_carried_ || (wrapped_[piece] && handing.carrier);
}

void VeskHtmlWordCell::CutText::MeasurePieces() {
  Measures measures;
  draws_nothing_.assign(count_, false);
  piece_ascent_.assign(cuts_ ? count_ : 0, 0);
  piece_descent_.assign(cuts_ ? count_ : 0, 0);
  for (size_t piece = 0; piece < count_; ++piece) {
    if (EndsLine(piece)) {
      pieces_.widths[piece] = 0;
      draws_nothing_[piece] = true;
      continue;
    }
    if (pieces_.hidden[piece]) continue;
    std::wstring_view key;
    const bool keyed =
        (too_deep_ || many_levels_) &&
        measures.Key(cell_.m_word, start_ + pieces_.cuts[piece], start_ + Next(piece),
                     piece_levels_[piece] & 1, HandingOf(piece), &key);
    const Measures::Settled* known = keyed ? measures.Find(key) : nullptr;
    if (known) {
      wrapped_[piece] = true;
      pieces_.widths[piece] = known->width;
      RaiseTheWords(known->ascent, known->descent);
      NoteExtents(piece, known->ascent, known->descent, known->raised);
      draws_nothing_[piece] = known->blank;
      any_wrapped_ = true;
      any_carried_ = any_carried_ || CarrierOf(piece);
      continue;
    }
    int64_t above = 0, below = 0, raised = 0;
    MeasurePiece(piece, &measures, &above, &below, &raised);
    if (keyed)
      measures.Settle(key, Measures::Settled{pieces_.widths[piece], above, below, raised,
                                             bool(draws_nothing_[piece])});
  }
}

// A piece whose layout stands higher than its own runs' ascent (see
// OwnRunsExtents) is drawn that much higher, so that its runs stand on
// the line's baseline.
void VeskHtmlWordCell::CutText::RaiseThePieces() {
  for (size_t piece = 0; piece < raised_.size(); ++piece)
    piece_ascent_[piece] -= raised_[piece];
  tops_ = tops_ || !raised_.empty();
}
