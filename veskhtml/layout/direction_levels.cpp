// The direction of a text and the direction levels of its characters
// (shaped_text.h), exactly as the display system's text layout (Pango)
// resolves them for a paragraph it lays out with a direction of its own
// choosing.
//
// Pango finds the paragraph's direction from its first character of a
// strong direction, the embeddings and overrides among them
// (pango_find_base_dir), gives that direction to the bidirectional
// algorithm (fribidi) as a strong one, or a weak left-to-right one when it
// found none, and skips the algorithm for texts it can tell are of one
// level (see OneLevel).  fribidi is handed the same types, but for one
// kind: it resolves a first-strong isolate (FSI) by scanning forward from
// it to the end of the text (it never stops at the matching PDI), so that
// a text of FSIs takes time that grows with the square of its length (ten
// seconds for 10^5).  Each FSI is resolved here the way fribidi resolves
// it, in one pass for them all, and handed over as the isolate of the
// direction found (LRI or RLI), which fribidi treats alike in every rule
// past that scan (neither ever reaches a rule as a strong type: the
// neutral rules resolve both before the implicit levels are taken).
// What the explicit rules ignore or remove is left out or handed over as
// neutral (explicit_controls.cpp, ParagraphLevels): fribidi reads freed
// memory past the deepest level, and spends a run on each such control.
// For the same runs, a neutral between two letters of one type is handed
// over as that letter, and a long stretch of letters and neutrals is
// handed over as one character of each kind it holds, the others taking
// the levels fribidi gives those (letter_stretches.cpp).  A bracket pair
// that holds nothing strong, for which fribidi would walk back to the
// strong character before it, is handed over as two neutrals
// (bracket_pairs.cpp).  A text of letters and other neutrals alone is not
// handed over at all: the few rules that reach it are followed here
// (plain_levels.cpp), nor is a text of white space and controls alone,
// which rule L1 sets whole to the paragraph's level (AllSetByRuleL1).
// An isolate that holds something, with only neutrals between it and the
// isolate before, is handed over with a letter before it where that
// changes no level (letters_before_isolates.cpp): fribidi walks from each
// run of such neutrals over every isolate after it.
//
// Where a letter would change a level, and inside isolates, such isolates
// still take fribidi time that grows with the square of their number.  An
// isolate's inside could not be resolved apart: fribidi reads past its
// PDI into the inside of the next isolate (the "(" of LRI U+0661 "("
// PDI LRI U+0661 takes level 3, where the rules give it 2), and the levels
// drawn are fribidi's.  Bracket pairs where fribidi's pairing is not
// known here are handed over as they are too (bracket_pairs.cpp).
#include "bidi_types.h"
#include "shaped_text.h"

#include <algorithm>

#include <fribidi.h>

VeskBidiTypes VeskTypesOf(const wxString& text, FriBidiParType neutral) {
  VeskBidiTypes found;
  found.ored = 0;
  found.anded_strong = FRIBIDI_TYPE_RLE;
  found.direction = neutral;
  bool strong_seen = false;
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    const FriBidiCharType type = fribidi_get_bidi_type((*it).GetValue());
    found.ored |= type;
    if (FRIBIDI_IS_STRONG(type)) {
      found.anded_strong &= type;
      if (!strong_seen)
        found.direction = FRIBIDI_IS_RTL(type) ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
      strong_seen = true;
    }
  }
  return found;
}

void VeskKeepTypes(const wxString& text, VeskBidiTypes* found) {
  const size_t length = text.length();
  found->types.resize(length);
  found->brackets.resize(length);
  size_t i = 0;
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it, ++i) {
    const FriBidiChar code = static_cast<FriBidiChar>((*it).GetValue());
    const FriBidiCharType type = fribidi_get_bidi_type(code);
    found->types[i] = type;
    found->brackets[i] =
        type == FRIBIDI_TYPE_ON ? fribidi_get_bracket(code) : FRIBIDI_NO_BRACKET;
  }
}

namespace {

// Pango's own short cuts past the algorithm: without isolates, a text
// with no right-to-left type and no Arabic one is all at level 0 (where
// the paragraph is left to right, or weak and holding a letter), and one
// whose strong types are all right-to-left and that holds no number is
// all at level 1 (where the paragraph is right to left, or weak and
// holding a letter).  Pango takes them even where the algorithm would
// raise a level (Latin inside LRE, Hebrew inside RLE): its levels are the
// ones drawn.  Answers the level, or -1 where the algorithm must run.
int OneLevel(const VeskBidiTypes& found) {
  const FriBidiCharType ored = found.ored, direction = found.direction;
  if (FRIBIDI_IS_ISOLATE(ored)) return -1;
  const bool weak_with_letters = FRIBIDI_IS_WEAK(direction) && FRIBIDI_IS_LETTER(ored);
  if (!FRIBIDI_IS_RTL(ored) && !FRIBIDI_IS_ARABIC(ored) &&
      (!FRIBIDI_IS_RTL(direction) || weak_with_letters))
    return 0;
  if (!FRIBIDI_IS_NUMBER(ored) && FRIBIDI_IS_RTL(found.anded_strong) &&
      (FRIBIDI_IS_RTL(direction) || weak_with_letters))
    return 1;
  return -1;
}

// Whether the or-ed types hold an FSI (the one type that resolves by its
// first strong character); resolving them needs memory for twice the text.
bool HoldsFirstStrongIsolates(FriBidiCharType ored) {
  return (ored & FRIBIDI_MASK_FIRST) != 0;
}

// Two kinds of text whose levels the algorithm's rules give at once, which
// fribidi would resolve with a run for nearly every character (a mark of
// direction after each letter is a million runs in a million characters,
// and their memory is most of the time to resolve them):
//
// - a text of letters alone (L, R, AL), whose types the text's or-ed
//   types tell: rules I1 and I2 alone apply, R and AL to level 1, L to the
//   paragraph's level made even;
// - in a paragraph left to right, types as handed over (the controls the
//   explicit rules ignore neutralized) with nothing right to left or
//   Arabic, no embedding and no isolate: every rule keeps them at level 0.
bool LettersAlone(FriBidiCharType ored) {
  const FriBidiCharType letters =
      FRIBIDI_MASK_STRONG | FRIBIDI_MASK_LETTER | FRIBIDI_MASK_RTL | FRIBIDI_MASK_ARABIC;
  return (ored & ~letters) == 0;
}

std::vector<uint8_t> LevelsOfLetters(const wxString& text, uint8_t own_level) {
  std::vector<uint8_t> levels(text.length());
  size_t i = 0;
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it, ++i) {
    const bool right_to_left = FRIBIDI_IS_RTL(fribidi_get_bidi_type((*it).GetValue()));
    levels[i] = right_to_left ? 1 : uint8_t(2 * own_level);
  }
  return levels;
}

// Whether every character is one that rule L1 sets to the paragraph's
// level where it ends the line (white space, separators, controls of
// embedding and isolation, and what the algorithm removes): in a text of
// nothing else they all end it, and L1 sets them all, whatever the rules
// before it gave.  Handed over, a word of isolate controls alone keeps a
// run in fribidi for each.  The look ends at the first character of any
// other kind.
bool AllSetByRuleL1(const wxString& text) {
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    if (!VeskIsResetByL1(fribidi_get_bidi_type((*it).GetValue()))) return false;
  }
  return true;
}

bool AllAtLevelZero(const std::vector<FriBidiCharType>& handed, uint8_t own_level) {
  if (own_level != 0) return false;
  const FriBidiCharType moving =
      FRIBIDI_MASK_RTL | FRIBIDI_MASK_ARABIC | FRIBIDI_MASK_EXPLICIT | FRIBIDI_MASK_ISOLATE;
  for (FriBidiCharType t : handed) {
    if (t & moving) return false;
  }
  return true;
}

// What fribidi is handed of a paragraph beside its types: the characters
// it removes before its rules (X9: BN, and the controls neutralized above)
// are left out, in place, as it would leave them out (`left_out` marks
// them); answers how many stay.  fribidi's explicit rules stop at the
// first paragraph separator: it removes nothing after it.  It gives a
// removed character the level the one before it had before rule L1,
// known here only where L1 leaves that one alone (the first character
// after which one is left out must not be L1's).
size_t LeaveOutRemoved(const std::vector<FriBidiCharType>& types,
                       std::vector<FriBidiCharType>* handed,
                       std::vector<FriBidiBracketType>* brackets,
                       std::vector<bool>* left_out) {
  const size_t length = types.size();
  size_t count = 0;
  left_out->assign(length, false);
  bool separated = false, after_l1 = false;
  for (size_t i = 0; i < length; ++i) {
    separated = separated || (*handed)[i] == FRIBIDI_TYPE_BS;
    (*left_out)[i] = !separated && !after_l1 && (*handed)[i] == FRIBIDI_TYPE_BN;
    if ((*left_out)[i]) continue;
    after_l1 = VeskIsResetByL1(types[i]);
    (*handed)[count] = (*handed)[i];
    (*brackets)[count] = (*brackets)[i];
    ++count;
  }
  return count;
}

// The levels fribidi gives the characters handed over, through the steps
// that keep its runs few (neutrals joined to letters, pairs that hold
// nothing strong forgotten, stretches of letters shortened, letters put
// in before isolates), and for each of them the one that gives its level.
struct Resolved {
  std::vector<uint32_t> shortened, moved;
  std::vector<FriBidiLevel> levels;

  uint8_t Of(size_t k) const {
    const size_t from = shortened.empty() ? k : shortened[k];
    return static_cast<uint8_t>(levels[moved.empty() ? from : moved[from]]);
  }
};

// False where the algorithm fails (it could not have its memory).
bool Resolve(VeskBidiTypes* found, std::vector<FriBidiCharType>* handed, size_t count,
             uint8_t own_level, Resolved* resolved) {
  VeskJoinNeutralsToLetters(handed, found->brackets, count);
  VeskForgetPairsHoldingNothingStrong(*handed, &found->brackets, count, own_level);
  const size_t shortened_count =
      VeskShortenStretchesOfLetters(handed, &found->brackets, count, &resolved->shortened);
  // Most texts hold no isolate: nothing to put in, and no pass for it.
  if (FRIBIDI_IS_ISOLATE(found->ored))
    resolved->moved =
        VeskPutLettersBeforeIsolates(handed, &found->brackets, shortened_count, own_level);
  const size_t resolving = resolved->moved.empty() ? shortened_count : handed->size();
  resolved->levels.resize(resolving);
  FriBidiParType direction = found->direction;
  return resolving == 0 ||
         fribidi_get_par_embedding_levels_ex(handed->data(), found->brackets.data(),
                                             static_cast<FriBidiStrIndex>(resolving),
                                             &direction, resolved->levels.data()) != 0;
}

// The levels of one paragraph, `neutral` its direction if it has no strong
// character.  fribidi spends some 300 ns on each run of characters of one
// type (it allocates each), and keeps a run for each isolate control: the
// characters it removes are left out of what it is handed and given the
// level of the character before them (the paragraph's for the first), as
// it gives them; rule L1 then over all.
std::vector<uint8_t> ParagraphLevels(const wxString& text, FriBidiParType neutral) {
  const size_t length = text.length();
  VeskBidiTypes found = VeskTypesOf(text, neutral);
  if (length == 0 || length > size_t(INT32_MAX)) {
    return std::vector<uint8_t>(length, FRIBIDI_IS_RTL(found.direction) ? 1 : 0);
  }
  const int one_level = OneLevel(found);
  if (one_level >= 0) return std::vector<uint8_t>(length, uint8_t(one_level));
  const uint8_t own_level = FRIBIDI_IS_RTL(found.direction) ? 1 : 0;
  if (LettersAlone(found.ored)) return LevelsOfLetters(text, own_level);
  if (VeskArePlainTypes(found.ored)) return VeskPlainLevels(text, own_level);
  if (AllSetByRuleL1(text)) return std::vector<uint8_t>(length, own_level);
  VeskKeepTypes(text, &found);
  if (HoldsFirstStrongIsolates(found.ored)) VeskResolveFirstStrongIsolates(&found.types);
  std::vector<FriBidiCharType> handed = found.types;
  const bool changed = VeskNeutralizeIgnoredControls(&handed, own_level == 1);
  std::vector<uint8_t> levels(length, 0);
  if (AllAtLevelZero(handed, own_level)) return levels;
  std::vector<bool> left_out;
  const size_t count = LeaveOutRemoved(found.types, &handed, &found.brackets, &left_out);
  Resolved resolved;
  // Where the algorithm fails, Pango draws the text at level 0.
  if (!Resolve(&found, &handed, count, own_level, &resolved)) return levels;
  for (size_t i = 0, k = 0; i < length; ++i)
    levels[i] = left_out[i] ? (i > 0 ? levels[i - 1] : own_level) : resolved.Of(k++);
  if (changed || count < length) VeskResetTrailingControls(found.types, own_level, &levels);
  return levels;
}

}  // namespace

// The display system's rule for a paragraph without a direction of its
// own: its first character of a strong type, letters and the controls of
// embedding and override alike (isolates not skipped).
bool VeskIsRightToLeft(const wxString& text) {
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    const FriBidiCharType type = fribidi_get_bidi_type((*it).GetValue());
    if (FRIBIDI_IS_STRONG(type)) return FRIBIDI_IS_RTL(type);
  }
  return false;
}

// The characters that end a paragraph stand in no run; they take their
// paragraph's level.  A text of one paragraph takes its direction in
// ParagraphLevels, without the read for it that VeskParagraphsOf does.
std::vector<uint8_t> VeskDirectionLevels(const wxString& text) {
  size_t next = 0;
  if (VeskParagraphEnd(text, 0, &next) == text.length())
    return ParagraphLevels(text, FRIBIDI_PAR_WLTR);
  const std::vector<VeskParagraph> paragraphs = VeskParagraphsOf(text);
  std::vector<uint8_t> levels;
  levels.reserve(text.length());
  for (const VeskParagraph& paragraph : paragraphs) {
    const FriBidiParType direction =
        paragraph.right_to_left ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    const std::vector<uint8_t> own = ParagraphLevels(
        text.substr(paragraph.start, paragraph.end - paragraph.start), direction);
    levels.insert(levels.end(), own.begin(), own.end());
    levels.insert(levels.end(), paragraph.next - paragraph.end, paragraph.right_to_left);
  }
  return levels;
}

size_t VeskOpeningBrackets(const wxString& text) {
  size_t count = 0;
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    const FriBidiChar code = static_cast<FriBidiChar>((*it).GetValue());
    count += FRIBIDI_IS_BRACKET_OPEN(fribidi_get_bracket(code)) &&
             fribidi_get_bidi_type(code) == FRIBIDI_TYPE_ON;
  }
  return count;
}
