// A shaped word's text between tabs made runs (AddShapedRuns,
// inline_cells.h; cut_word.h): laid out whole where what the display
// system is then handed is bounded, else cut into pieces of one direction
// level and script each, placed where the text laid out whole puts its
// levels and lines, and written as the word's runs.
#include "cut_word.h"

#include <algorithm>
#include <memory>

#include "kept_layouts.h"
#include "pango_text.h"
#include "veskhtml/layout/direction_controls.h"

// The text [start, end) of a shaped word, standing from x: one run when
// its pieces (cut between grapheme clusters, at most kRunLength characters
// each) measure at most kMaxShapedWidth, it holds at most kMaxShapedLength
// characters, no cluster is longer than a piece, no piece of kRunLength
// characters has no width, it holds fewer than kRunLength default-ignorable
// characters in a row and, past kWholeLength characters, at most
// kMaxDirectionRuns runs of one direction and kMaxOpeningBrackets opening
// brackets; else pieces, each of one direction level, placed as the text
// laid out whole places its levels.  What the display system is handed is
// so bounded by construction: a stretch of invisible characters (zero-width
// spaces, joiners, marks of direction, variation selectors, in clusters of
// any length) is laid out in time that grows with the square of the
// stretch's length (a quarter of a second for 10 000 in a font that lacks
// them), and a text in time that grows with the square of its direction
// runs, or of its bracket pairs that hold no letter or number; no width
// limit would cut any of them.  A cluster longer than kRunLength characters
// (a letter with thousands of marks) is drawn with its first kRunLength
// characters: the display system takes over a second to lay out and draw a
// million marks on one letter, at every paint, and marks past the first
// few dozen stand far outside the line.  Its other characters are a hidden
// run.  A long text laid out whole keeps its layout (kept_layouts.h; see
// kKeptLayoutLength), and is measured by it (its ascent and descent too).
// Answers where the text ends.
int64_t VeskHtmlWordCell::AddShapedRuns(wxDC& dc, const RunMeasurer& measure, size_t start,
                                        size_t end, int64_t x, Runs* runs, int64_t* ascent,
                                        int64_t* descent,
                                        std::vector<uint8_t>* word_scripts) const {
  // A word without tabs is its own text, not a copy of it.
  const bool whole_word = start == 0 && end == m_word.length();
  const wxString segment = whole_word ? wxString() : m_word.substr(start, end - start);
  const wxString& text = whole_word ? m_word : segment;
  // A text whose controls of direction would open past the deepest level
  // is never handed over as it stands (the display system reads freed
  // memory on it): it is cut, and every piece handed over inside an
  // override of its level, its own controls made zero-width spaces.
  const bool too_deep = VeskPassesTheDeepestLevel(text);
  const VeskBaselineReferences* references = runs->references.get();
  if (text.length() <= kRunLength && !too_deep) {
    const int64_t width = text.empty()
                              ? 0
                              : CutText::MeasureHanded(dc, measure, m_word, text, start, 0,
                                                       references, ascent, descent);
    CutText::AddRun(runs, start, x, x + width);
    return x + width;
  }
  CutText cut(*this, dc, measure, start, text, whole_word, too_deep, ascent, descent,
              word_scripts, references);
  int64_t right = 0;
  if (cut.LaysOutWhole(x, runs, &right)) return right;
  cut.CutForLevels();
  cut.MeasurePieces();
  right = cut.PlacePieces(x, runs);
  cut.WriteRuns(runs);
  return right;
}

void VeskHtmlWordCell::CutText::AddRun(Runs* runs, size_t first, int64_t left, int64_t right) {
  runs->first.push_back(static_cast<uint32_t>(first));
  runs->left.wide.push_back(left);
  runs->right.wide.push_back(right);
  runs->blank.push_back(false);
}

int64_t VeskHtmlWordCell::CutText::MeasureHanded(wxDC& dc, const RunMeasurer& measure,
                                                 const wxString& word, const wxString& text,
                                                 size_t first, uint32_t carrier,
                                                 const VeskBaselineReferences* references,
                                                 int64_t* ascent, int64_t* descent) {
  const VeskHanding handing =
      VeskHandingOf(word, first, first + text.length(), carrier, references);
  if (!VeskHandedApart(handing)) return measure(text);
  VeskTextExtent extent = VeskMeasureHanded(dc, text, handing);
  if (!references) VeskInWholePixels(&extent.ascent, &extent.descent);
  *ascent = std::max(*ascent, extent.ascent);
  *descent = std::max(*descent, extent.descent);
  return extent.width;
}

// Cut, a word of paragraphs stands on a line for each, as the display
// system lays it out: the characters that end one are pieces of their
// own, which take no room and no part of a selection.  A segment between
// tabs stays on one line (its lines would start at its tab stop, where
// the display system's start at the word's left edge).
VeskHtmlWordCell::CutText::CutText(const VeskHtmlWordCell& cell, wxDC& dc,
                                   const RunMeasurer& measure, size_t start,
                                   const wxString& text, bool whole_word, bool too_deep,
                                   int64_t* ascent, int64_t* descent,
                                   std::vector<uint8_t>* word_scripts,
                                   const VeskBaselineReferences* references)
    : cell_(cell),
      dc_(dc),
      measure_(measure),
      start_(start),
      text_(text),
      too_deep_(too_deep),
      ascent_(ascent),
      descent_(descent),
      word_scripts_(word_scripts),
      references_(references),
      whole_word_(whole_word),
      cluster_starts_(VeskClusterStarts(text)),
      face_draws_([&dc](uint32_t code) { return VeskFaceDrawsIn(dc, code); }) {
  if (!whole_word) {
    lines_.push_back(VeskCutLine{text.length(), VeskIsRightToLeft(text)});
    return;
  }
  lines_ = VeskCutLines(text, VeskParagraphsOf(text), &line_cuts_);
  if (!line_cuts_.empty()) cuts_ = &line_cuts_;
}

// Pieces of a text laid out whole would be as long as its runs of one
// level and script (the display system shapes those apart in the whole
// text too), up to the length a word is laid out again at every paint.
//
// The pieces measured here bound the text: the word's extents are raised
// to those of the text as it is then handed, whole or cut.  A word laid
// out whole is its own baseline reference.  A text cut whatever its pieces
// measure (too deep, too long, a long stretch of invisible characters) is
// cut without measuring them here: its pieces are measured as they are
// handed (MeasurePieces), and a stretch of invisible characters costs the
// display system as much each time it is laid out.
bool VeskHtmlWordCell::CutText::LaysOutWhole(int64_t x, Runs* runs, int64_t* right) {
  const bool cut = too_deep_ || text_.length() > kMaxShapedLength ||
                   VeskHasIgnorableStretch(text_, kRunLength);
  const int64_t ascent = *ascent_, descent = *descent_;
  pieces_ = VeskCutIntoPieces(cut ? nullptr : &measure_, text_, cluster_starts_, nullptr,
                              nullptr, kRunLength, cuts_);
  *ascent_ = ascent;
  *descent_ = descent;
  bool whole =
      !cut && !pieces_.long_cluster && !pieces_.blank_run && pieces_.total <= kMaxShapedWidth;
  bounded_ = whole;
  if (whole && text_.length() > kWholeLength) {
    levels_ = VeskDirectionLevels(text_);
    whole = VeskDirectionRuns(levels_) <= kMaxDirectionRuns &&
            VeskOpeningBrackets(text_) <= kMaxOpeningBrackets;
  }
  if (!whole) return false;
  const VeskBaselineReferences* references = whole_word_ ? nullptr : references_;
  if (text_.length() < kKeptLayoutLength) {
    const int64_t width =
        pieces_.widths.size() == 1 && !references
            ? measure_(text_)
            : MeasureHanded(dc_, measure_, cell_.m_word, VeskResolvedIsolates(text_), start_,
                            0, references, ascent_, descent_);
    AddRun(runs, start_, x, x + width);
    *right = x + width;
    return true;
  }
  const VeskHanding handing =
      VeskHandingOf(cell_.m_word, start_, start_ + text_.length(), 0, references);
  std::unique_ptr<VeskShapedLayout> layout(
      new VeskShapedLayout(dc_, VeskResolvedIsolates(text_), true, handing));
  const int64_t width = layout->GetWidth();
  VeskTextExtent extent = layout->GetExtent();
  if (!references_) VeskInWholePixels(&extent.ascent, &extent.descent);
  RaiseTheWords(extent.ascent, extent.descent);
  AddRun(runs, start_, x, x + width);
  runs->keeps.resize(runs->first.size());
  runs->keeps.back() = true;
  VeskKeepLayout(&cell_, runs->first.size() - 1, std::move(layout));
  *right = x + width;
  return true;
}

// A common character takes the script of the run it stands in, which a
// piece alone may not show: pieces end where the script does too.
void VeskHtmlWordCell::CutText::CutForLevels() {
  if (levels_.empty()) levels_ = VeskDirectionLevels(text_);
  many_levels_ = VeskDirectionRuns(levels_) > 1;
  if (many_levels_) {
    if (word_scripts_->empty()) *word_scripts_ = VeskCharacterScripts(cell_.m_word);
    pieces_ = VeskCutIntoPieces(nullptr, text_, cluster_starts_, &levels_,
                                word_scripts_->data() + start_,
                                bounded_ ? kKeptLayoutLength - 1 : kRunLength, cuts_);
  }
  count_ = pieces_.cuts.size();
  piece_levels_.resize(count_);
  for (size_t piece = 0; piece < count_; ++piece)
    piece_levels_[piece] = levels_[pieces_.cuts[piece]];
  wrapped_.assign(count_, false);
  carried_.assign(many_levels_ ? count_ : 0, false);
  for (size_t piece = 0; piece < carried_.size(); ++piece) {
    const size_t first = start_ + pieces_.cuts[piece];
    carried_[piece] = VeskScriptCarrier(cell_.m_word, first, start_ + Next(piece),
                                        (*word_scripts_)[first]) != 0;
  }
}

uint32_t VeskHtmlWordCell::CutText::CarrierOf(size_t piece) const {
  return many_levels_ && carried_[piece]
             ? VeskCarrierOf((*word_scripts_)[start_ + pieces_.cuts[piece]])
             : 0;
}

// A piece laid out alone takes its levels from its own characters: in a
// text of more than one level, or where its own direction is not its
// level's (punctuation alone, in right-to-left text), it is handed over
// inside an override of its level's direction (VeskLevelText), and
// *added, when asked for, tells which of its characters are not its own.
void VeskHtmlWordCell::CutText::Handed(size_t piece, wxString* part,
                                       std::vector<bool>* added) const {
  const size_t first = pieces_.cuts[piece];
  if (wrapped_[piece])
    VeskLevelTextInto(cell_.m_word, start_ + first, start_ + Next(piece),
                      piece_levels_[piece] & 1, CarrierOf(piece), part, added, &face_draws_);
  else
    part->assign(text_, first, Next(piece) - first);
}

// Each line's pieces where its order of levels puts them from its
// paragraph's direction; a right-to-left line stands at the right of the
// widest, as the display system aligns lines laid out without a width.
// A word whose pieces all stand at its top (its runs of one font's
// height, on one line) keeps no tops; one cut into lines always does.
int64_t VeskHtmlWordCell::CutText::PlacePieces(int64_t x, Runs* runs) {
  line_end_.resize(lines_.size());
  line_of_.resize(cuts_ ? count_ : 0);
  line_width_.assign(lines_.size(), 0);
  for (size_t line = 0, piece = 0; line < lines_.size(); ++line) {
    for (; piece < count_ && pieces_.cuts[piece] < lines_[line].next; ++piece) {
      if (cuts_) line_of_[piece] = line;
      line_width_[line] += pieces_.widths[piece];
    }
    line_end_[line] = piece;
    widest_ = std::max(widest_, line_width_[line]);
  }
  FindStrays();
  drawn_.reserve(count_);
  // The runs' columns grow by the pieces at once (a word of a million
  // pieces), and by doubling over the texts between many tabs; the
  // pieces' left edges go straight into theirs, and the other columns are
  // taken once the order is given back.
  first_run_ = runs->first.size();
  room_ = runs->first.capacity() < first_run_ + count_
              ? std::max(first_run_ + count_, 2 * runs->first.capacity())
              : 0;
  Grow(&runs->left.wide);
  int64_t* lefts = runs->left.wide.data() + first_run_;
  for (size_t line = 0, begin = 0; line < lines_.size(); begin = line_end_[line++]) {
    const bool right_to_left = lines_[line].right_to_left;
    VeskPlaceLine(stray_levels_, piece_levels_, pieces_.widths, begin, line_end_[line],
                  right_to_left, x + (right_to_left ? widest_ - line_width_[line] : 0), lefts,
                  &strays_, &drawn_);
  }
  if (!piece_ascent_.empty()) {
    const VeskTextExtents extents = [this](const wxString& part, int64_t* above,
                                           int64_t* below) { ExtentsOf(part, above, below); };
    tops_ = VeskPlaceLines(extents, text_, pieces_, cuts_ != nullptr, line_of_, &piece_ascent_,
                           &piece_descent_, lines_.size(), ascent_, descent_);
    tops_ = tops_ || cuts_ != nullptr;
    RaiseThePieces();
  }
  return x + widest_;
}

// Characters that end a piece inside a cluster at another level stand
// elsewhere in the text laid out whole, and their cluster's columns
// reach there.
void VeskHtmlWordCell::CutText::FindStrays() {
  for (size_t piece = 0; piece < count_; ++piece) {
    const bool long_cluster =
        pieces_.hidden[piece] || (piece + 1 < count_ && pieces_.hidden[piece + 1]);
    if (long_cluster || EndsLine(piece)) continue;
    const int stray =
        VeskStrayLevel(cluster_starts_, levels_, pieces_.cuts[piece], Next(piece));
    if (stray < 0) continue;
    stray_levels_.resize(count_, -1);
    stray_levels_[piece] = stray;
  }
}

template <typename Column>
void VeskHtmlWordCell::CutText::Grow(Column* column) const {
  if (room_) column->reserve(room_);
  column->resize(first_run_ + count_);
}

// The display system draws a line's runs from the left, each over those
// before it: where glyphs of two runs share a pixel, the later one's ink
// is blended over the earlier one's, which in colours other than black on
// white rounds otherwise in the other order.  The first text of a word
// hands over its pieces' order as it is.
void VeskHtmlWordCell::CutText::OrderToDraw(Runs* runs) {
  bool own_order = runs->drawn.empty();
  for (size_t k = 0; k < count_ && own_order; ++k) own_order = drawn_[k] == k;
  if (!own_order && first_run_ == 0) {
    runs->drawn.swap(drawn_);
  } else if (!own_order) {
    VeskDrawInOwnOrder(first_run_, &runs->drawn);
    for (uint32_t piece : drawn_)
      runs->drawn.push_back(static_cast<uint32_t>(first_run_ + piece));
  }
  std::vector<uint32_t>().swap(drawn_);
}

// A word of a million pieces gives back what it reads no further before
// its runs' columns are taken, and the first text of a word hands over
// its pieces' first characters and tops as they are.
void VeskHtmlWordCell::CutText::WriteRuns(Runs* runs) {
  OrderToDraw(runs);
  std::vector<int32_t>().swap(piece_descent_);
  const bool own_cuts = first_run_ == 0 && start_ == 0;
  if (!own_cuts) Grow(&runs->first);
  Grow(&runs->right.wide);
  Grow(&runs->blank);
  if (any_wrapped_) {
    runs->wrapped.resize(first_run_ + count_);
    runs->levels_odd.resize(first_run_ + count_);
  }
  if (any_carried_) runs->carried.resize(first_run_ + count_);
  const bool own_tops = tops_ && first_run_ == 0;
  if (own_tops)
    runs->top.wide.swap(piece_ascent_);
  else if (tops_)
    runs->top.wide.resize(first_run_ + count_);
  const int64_t* lefts = runs->left.wide.data() + first_run_;
  for (size_t piece = 0; piece < count_; ++piece) {
    const size_t run = first_run_ + piece;
    if (!own_cuts) runs->first[run] = static_cast<uint32_t>(start_ + pieces_.cuts[piece]);
    runs->right.wide[run] =
        pieces_.hidden[piece] ? kHiddenRun : lefts[piece] + pieces_.widths[piece];
    runs->blank[run] = draws_nothing_[piece];
    if (tops_ && !own_tops) runs->top.wide[run] = piece_ascent_[piece];
    if (wrapped_[piece]) {
      runs->wrapped[run] = true;
      runs->levels_odd[run] = piece_levels_[piece] & 1;
    }
    if (wrapped_[piece] && CarrierOf(piece))
      runs->carried[run] = (*word_scripts_)[start_ + pieces_.cuts[piece]];
  }
  for (const auto& stray : strays_)
    runs->strays.emplace_back(static_cast<uint32_t>(first_run_ + stray.first), stray.second);
  for (size_t piece = 1; piece < count_; ++piece) {
    if (!cluster_starts_[pieces_.cuts[piece]] && !pieces_.hidden[piece])
      runs->continued.push_back(static_cast<uint32_t>(first_run_ + piece));
  }
  if (own_cuts) runs->first.swap(pieces_.cuts);
}
