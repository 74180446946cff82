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
// neutral (see NeutralizeIgnoredControls and VeskDirectionLevels): fribidi
// reads freed memory past the deepest level, and spends a run on each
// such control.  For the same runs, a neutral between two letters of one
// type is handed over as that letter, and a long stretch of letters and
// neutrals is handed over as one character of each kind it holds, the
// others taking the levels fribidi gives those (JoinNeutralsToLetters,
// ShortenStretchesOfLetters).  A bracket pair that holds nothing strong,
// for which fribidi would walk back to the strong character before it,
// is handed over as two neutrals (ForgetPairsHoldingNothingStrong).  An
// isolate that holds something, with only neutrals between it and the
// isolate before, is handed over with a letter before it where that
// changes no level (LettersBeforeIsolates): fribidi walks from each run of
// such neutrals over every isolate after it.
//
// Where a letter would change a level, and inside isolates, such isolates
// still take fribidi time that grows with the square of their number.  An
// isolate's inside could not be resolved apart: fribidi reads past its
// PDI into the inside of the next isolate (the "(" of LRI U+0661 "("
// PDI LRI U+0661 takes level 3, where the rules give it 2), and the levels
// drawn are fribidi's.  Bracket pairs where fribidi's pairing is not
// known here are handed over as they are too (see
// ForgetPairsHoldingNothingStrong).
#include "shaped_text.h"
#include "veskhtml/layout/direction_controls.h"

#include <algorithm>
#include <cwchar>

#include <fribidi.h>

namespace {

// What Pango learns from the text's types on the way, and the types and
// brackets it hands over (kept only for a text that needs the algorithm:
// the short cuts below take one pass that keeps nothing).
struct BidiTypes {
  std::vector<FriBidiCharType> types;
  std::vector<FriBidiBracketType> brackets;
  FriBidiCharType ored;          // every type or-ed together
  FriBidiCharType anded_strong;  // the strong types and-ed together
  FriBidiParType direction;      // the paragraph's, as Pango hands it over
};

// `neutral` is the paragraph's direction where it has no strong character.
BidiTypes TypesOf(const wxString& text, FriBidiParType neutral = FRIBIDI_PAR_WLTR) {
  BidiTypes found;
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

void KeepTypes(const wxString& text, BidiTypes* found) {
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

// Pango's own short cuts past the algorithm: without isolates, a text
// with no right-to-left type and no Arabic one is all at level 0 (where
// the paragraph is left to right, or weak and holding a letter), and one
// whose strong types are all right-to-left and that holds no number is
// all at level 1 (where the paragraph is right to left, or weak and
// holding a letter).  Pango takes them even where the algorithm would
// raise a level (Latin inside LRE, Hebrew inside RLE): its levels are the
// ones drawn.  Answers the level, or -1 where the algorithm must run.
int OneLevel(const BidiTypes& found) {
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

// fribidi's resolution of each FSI, made in one pass from the end: an FSI
// is processed by its explicit rules only before the text's first
// paragraph separator (they stop there); it looks forward from the
// character after it, counting up at every isolate initiator and down at
// every PDI (matched or not, the count going below zero and on: it does
// not stop at the PDI that matches it, nor at a paragraph separator), for
// the first letter met at a count of zero; right to left where that
// letter is, left to right without one.  With depth(j) the initiators
// less the PDIs before character j, the letter that resolves the FSI at i
// is the first after it with depth(j) == depth(i + 1), which the pass from
// the end keeps for every depth.
void ResolveFirstStrongIsolates(std::vector<FriBidiCharType>* types) {
  std::vector<FriBidiCharType>& type = *types;
  const size_t length = type.size();
  size_t processed = 0;
  while (processed < length && type[processed] != FRIBIDI_TYPE_BS) ++processed;
  // depth(j) + length, from 0 to 2 length; depth(length) first.
  size_t depth = length;
  for (FriBidiCharType t : type) {
    if (t == FRIBIDI_TYPE_PDI)
      --depth;
    else if (FRIBIDI_IS_ISOLATE(t))
      ++depth;
  }
  // The type of the first letter after the character being looked at, at
  // each depth; 0 for none.
  std::vector<FriBidiCharType> letter_at(2 * length + 1, 0);
  for (size_t j = length; j-- > 0;) {
    const FriBidiCharType t = type[j];
    // depth is depth(j + 1) here.
    if (t == FRIBIDI_TYPE_FSI && j < processed) {
      type[j] = FRIBIDI_IS_RTL(letter_at[depth]) ? FRIBIDI_TYPE_RLI : FRIBIDI_TYPE_LRI;
      --depth;
    } else if (t == FRIBIDI_TYPE_PDI) {
      ++depth;
    } else if (FRIBIDI_IS_ISOLATE(t)) {
      --depth;
    } else if (FRIBIDI_IS_LETTER(t)) {
      letter_at[depth] = t;
    }
  }
}

// Whether the or-ed types hold an FSI (the one type that resolves by its
// first strong character); the pass above needs memory for twice the text.
bool HoldsFirstStrongIsolates(FriBidiCharType ored) {
  return (ored & FRIBIDI_MASK_FIRST) != 0;
}

// The highest level an embedding or an isolate may open.
const int kDeepest = FRIBIDI_BIDI_MAX_EXPLICIT_LEVEL;

// The level an initiator (LRE, RLE, LRO, RLO, LRI, RLI) opens from `level`:
// the least greater odd one for the right-to-left ones, even for the others.
int OpenedLevel(FriBidiCharType type, int level) {
  return FRIBIDI_IS_RTL(type) ? (level + 1) | 1 : (level + 2) & ~1;
}

// What the explicit rules ignore is handed over as what they ignore alike,
// so that fribidi keeps no run for it (see VeskDirectionLevels):
//
// - fribidi goes wrong where an initiator would pass the deepest level: it
//   reads runs it has freed (a text of 76 isolates, overrides and PDFs
//   crashes it; Pango then crashes with it).  Every initiator that
//   overflows, and every initiator and PDF met while one does, is handed
//   over as a character the algorithm removes (BN), the PDI that closes an
//   overflowing isolate as a neutral one (ON), as is the isolate itself;
//   the algorithm's rules, as it states them, in place of fribidi's;
// - a PDF that closes nothing is removed as a BN is; a PDI that closes
//   nothing, outside an override, is a neutral character (fribidi makes it
//   one, and keeps a run for each).
//
// The explicit rules are run here up to the text's first paragraph
// separator; up to the first overflow they and fribidi's agree step for
// step.  Answers whether any character was changed, and tells in
// `overflowed` whether an initiator would have passed the deepest level.
bool NeutralizeIgnoredControls(std::vector<FriBidiCharType>* types, bool right_to_left,
                               bool* overflowed = nullptr) {
  std::vector<FriBidiCharType>& type = *types;
  struct Opened {
    int level;
    bool isolate;
    bool overriding;
  };
  std::vector<Opened> stack;
  int level = right_to_left ? 1 : 0;
  bool overriding = false;
  size_t isolates = 0, overflowing_isolates = 0, overflowing_embeddings = 0;
  bool changed = false;
  for (FriBidiCharType& t : type) {
    const FriBidiCharType before = t;
    if (t == FRIBIDI_TYPE_BS) return changed;
    if (t == FRIBIDI_TYPE_PDF) {
      if (overflowing_isolates > 0) {
        t = FRIBIDI_TYPE_BN;
      } else if (overflowing_embeddings > 0) {
        --overflowing_embeddings;
        t = FRIBIDI_TYPE_BN;
      } else if (!stack.empty() && !stack.back().isolate) {
        level = stack.back().level;
        overriding = stack.back().overriding;
        stack.pop_back();
      } else {
        t = FRIBIDI_TYPE_BN;
      }
    } else if (t == FRIBIDI_TYPE_PDI) {
      if (overflowing_isolates > 0) {
        --overflowing_isolates;
        t = FRIBIDI_TYPE_ON;
      } else if (isolates > 0) {
        overflowing_embeddings = 0;
        while (!stack.back().isolate) stack.pop_back();
        level = stack.back().level;
        overriding = stack.back().overriding;
        stack.pop_back();
        --isolates;
      } else if (!overriding) {
        t = FRIBIDI_TYPE_ON;
      }
    } else if (FRIBIDI_IS_ISOLATE(t) || (FRIBIDI_IS_EXPLICIT(t) && FRIBIDI_IS_STRONG(t))) {
      const bool isolate = FRIBIDI_IS_ISOLATE(t);
      const int opened = OpenedLevel(t, level);
      if (opened <= kDeepest && overflowing_isolates == 0 && overflowing_embeddings == 0) {
        stack.push_back(Opened{level, isolate, overriding});
        level = opened;
        overriding = FRIBIDI_IS_OVERRIDE(t);
        isolates += isolate;
      } else if (isolate) {
        ++overflowing_isolates;
        t = FRIBIDI_TYPE_ON;
      } else {
        overflowing_embeddings += overflowing_isolates == 0;
        t = FRIBIDI_TYPE_BN;
      }
      if (overflowed && t != before) *overflowed = true;
    }
    changed = changed || t != before;
  }
  return changed;
}

// The characters rule L1 may set to the paragraph's level.
bool IsResetByL1(FriBidiCharType type) {
  return FRIBIDI_IS_EXPLICIT_OR_SEPARATOR_OR_BN_OR_WS(type) || FRIBIDI_IS_ISOLATE(type);
}

// The algorithm's rule L1 for the controls handed over as ON or left out:
// a stretch of white space, controls of embedding and isolate controls
// (and BNs) at the end of the text or before a separator (of segments or
// paragraphs) stands at the paragraph's level.  Taken over the text's own
// types, it gives what fribidi gave every other character.
void ResetTrailingControls(const std::vector<FriBidiCharType>& types, uint8_t own_level,
                           std::vector<uint8_t>* levels) {
  bool trailing = true;
  for (size_t j = types.size(); j-- > 0;) {
    const FriBidiCharType t = types[j];
    if (FRIBIDI_IS_SEPARATOR(t)) {
      trailing = true;
    } else if (IsResetByL1(t)) {
      if (trailing) (*levels)[j] = own_level;
    } else {
      trailing = false;
    }
  }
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

namespace {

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

bool AllAtLevelZero(const std::vector<FriBidiCharType>& handed, uint8_t own_level) {
  if (own_level != 0) return false;
  const FriBidiCharType moving =
      FRIBIDI_MASK_RTL | FRIBIDI_MASK_ARABIC | FRIBIDI_MASK_EXPLICIT | FRIBIDI_MASK_ISOLATE;
  for (FriBidiCharType t : handed) {
    if (t & moving) return false;
  }
  return true;
}

// fribidi keeps a run for each change of type, and a neutral after each
// letter (an isolate past the deepest level, a PDI that closes nothing)
// makes a run of each character.  An ON that is no bracket, handed over
// between two letters of one type (L, R or AL) with nothing between
// them, stands in their level run and takes their direction (rule N1);
// no rule before reads it but as a neutral beside those letters (W2 finds
// a letter nearer, rule N0 one inside any bracket pair that holds it, and
// no other neutral touches it), and an override makes all three one type.
// Handed over as that letter, it joins their run and resolves as it did.
// But for one case: where the letters before it follow a mark (NSM) that
// opens an isolate after another isolate, fribidi resolves a run of
// letters alone otherwise than letters with a neutral between them (RLI
// "a" PDI RLI U+064E "a" "a": the last two at level 3, where with "!"
// between them at 4), so letters that follow a mark join nothing.
void JoinNeutralsToLetters(std::vector<FriBidiCharType>* types,
                           const std::vector<FriBidiBracketType>& brackets, size_t count) {
  std::vector<FriBidiCharType>& type = *types;
  bool after_mark = false;  // the run of letters before i follows a mark
  for (size_t i = 1; i + 1 < count; ++i) {
    const FriBidiCharType before = type[i - 1];
    const bool letter =
        before == FRIBIDI_TYPE_LTR || before == FRIBIDI_TYPE_RTL || before == FRIBIDI_TYPE_AL;
    if (letter && (i == 1 || type[i - 2] != before))
      after_mark = i >= 2 && type[i - 2] == FRIBIDI_TYPE_NSM;
    if (letter && !after_mark && type[i] == FRIBIDI_TYPE_ON && type[i + 1] == before &&
        brackets[i] == FRIBIDI_NO_BRACKET)
      type[i] = before;
  }
}

// fribidi keeps a run for each change of type, allocated one by one, and
// walks the list of them in each of its passes: 0.5 to 1 us a run.  That
// grows with their number and no faster (a million letters of the two
// directions in turn, 0.5 s; twice as many, twice as long), but it is
// several times what the rest of a long word costs.  A stretch of
// letters (L, R, AL) and neutrals (ON, no bracket) holds no control and
// so stands in one level run, and no rule reads further into it than the
// letter nearest to where it reads from: rules I1 and I2 level a letter
// by its own type, N1 and N2 a run of neutrals by the letters on its two
// sides (the weak rules change nothing in it but AL to R: it holds no
// number, mark or separator), a bracket pair around it (N0) asks only
// which strong types it holds, and a number, mark or neutral beside it
// reads only its first or last letter.  Between its first and last
// letters, a long stretch is therefore handed over as one character of
// each kind it holds there: each letter type, and for each two letter
// types that stand on the two sides of a run of neutrals, those letters
// with one neutral between them; every character left out takes the
// level fribidi gives the one of its kind.  The explicit rules stop at a
// paragraph separator (type B), so nothing after one is shortened.
bool IsLetterOrNeutral(FriBidiCharType type, FriBidiBracketType bracket) {
  return type == FRIBIDI_TYPE_LTR || type == FRIBIDI_TYPE_RTL || type == FRIBIDI_TYPE_AL ||
         (type == FRIBIDI_TYPE_ON && bracket == FRIBIDI_NO_BRACKET);
}

const FriBidiCharType kLetterTypes[] = {FRIBIDI_TYPE_LTR, FRIBIDI_TYPE_RTL, FRIBIDI_TYPE_AL};

size_t LetterNumber(FriBidiCharType type) {
  return type == FRIBIDI_TYPE_LTR ? 0 : type == FRIBIDI_TYPE_RTL ? 1 : 2;
}

// Where the one character of each kind stands in what is handed over,
// placed as each is first met (kNone for a kind not met): the neutral
// between its two letters; a letter alone, or as one of those.  30 at
// most: nine of three, and three letters.
const uint32_t kNone = UINT32_MAX;

struct StretchKinds {
  uint32_t letter[3];
  uint32_t neutral[3][3];  // by the letters before and after the run
  uint32_t next;           // where the next kind met goes
};

uint32_t PlaceOfLetter(size_t letter, StretchKinds* kinds) {
  if (kinds->letter[letter] == kNone) kinds->letter[letter] = kinds->next++;
  return kinds->letter[letter];
}

uint32_t PlaceOfNeutral(size_t before, size_t after, StretchKinds* kinds) {
  uint32_t& place = kinds->neutral[before][after];
  if (place == kNone) {
    place = kinds->next + 1;
    kinds->next += 3;
  }
  return place;
}

void WriteKinds(const StretchKinds& kinds, std::vector<FriBidiCharType>* types,
                std::vector<FriBidiBracketType>* brackets) {
  for (size_t b = 0; b < 3; ++b) {
    for (size_t a = 0; a < 3; ++a) {
      const uint32_t k = kinds.neutral[b][a];
      if (k == kNone) continue;
      (*types)[k - 1] = kLetterTypes[b];
      (*types)[k] = FRIBIDI_TYPE_ON;
      (*types)[k + 1] = kLetterTypes[a];
      (*brackets)[k - 1] = (*brackets)[k] = (*brackets)[k + 1] = FRIBIDI_NO_BRACKET;
    }
  }
  for (size_t l = 0; l < 3; ++l) {
    const uint32_t k = kinds.letter[l];
    if (k == kNone) continue;
    (*types)[k] = kLetterTypes[l];
    (*brackets)[k] = FRIBIDI_NO_BRACKET;
  }
}

// The first `count` types and brackets shortened in place; answers how
// many are handed over.  `shortened` tells, for each of the `count`
// characters, which of those gives its level (left empty where nothing
// was shortened: each its own).
size_t ShortenStretchesOfLetters(std::vector<FriBidiCharType>* types,
                                 std::vector<FriBidiBracketType>* brackets, size_t count,
                                 std::vector<uint32_t>* shortened) {
  // Characters between the first and last letters: what is written in
  // the place of more (30 at most) never reaches what is still to be
  // read.  fribidi reads each character a few times too, so a long run of
  // one type is shortened as well.
  const size_t kShortest = 32;
  std::vector<FriBidiCharType>& type = *types;
  std::vector<FriBidiBracketType>& bracket = *brackets;
  std::vector<uint32_t>& from = *shortened;
  // Up to the first shortened stretch each character stays where it is.
  size_t i = 0, out = 0;
  auto keep_to = [&](size_t to) {
    if (from.empty()) {
      out += to - i;
      i = to;
    }
    for (; i < to; ++i, ++out) {
      from[i] = static_cast<uint32_t>(out);
      type[out] = type[i];
      bracket[out] = bracket[i];
    }
  };
  while (i < count) {
    if (type[i] == FRIBIDI_TYPE_BS) break;
    size_t end = i;
    while (end < count && IsLetterOrNeutral(type[end], bracket[end])) ++end;
    if (end == i) {
      keep_to(i + 1);
      continue;
    }
    size_t first = i, last = end - 1;
    while (first < end && type[first] == FRIBIDI_TYPE_ON) ++first;
    while (last > first && type[last] == FRIBIDI_TYPE_ON) --last;
    if (first == end || last - first <= kShortest) {
      keep_to(end);
      continue;
    }
    if (from.empty()) {
      from.resize(count);
      for (size_t k = 0; k < i; ++k) from[k] = static_cast<uint32_t>(k);
    }
    keep_to(first + 1);
    StretchKinds kinds;
    std::fill(&kinds.letter[0], &kinds.letter[0] + 3, kNone);
    std::fill(&kinds.neutral[0][0], &kinds.neutral[0][0] + 9, kNone);
    kinds.next = static_cast<uint32_t>(out);
    size_t before = LetterNumber(type[first]);
    while (i < last) {
      const FriBidiCharType t = type[i];
      if (t != FRIBIDI_TYPE_ON) {
        before = LetterNumber(t);
        const uint32_t letter = PlaceOfLetter(before, &kinds);
        for (; i < last && type[i] == t; ++i) from[i] = letter;
        continue;
      }
      size_t after = i;
      while (type[after] == FRIBIDI_TYPE_ON) ++after;
      const uint32_t neutral = PlaceOfNeutral(before, LetterNumber(type[after]), &kinds);
      for (; i < after; ++i) from[i] = neutral;
    }
    WriteKinds(kinds, types, brackets);
    out = kinds.next;
    keep_to(end);
  }
  keep_to(count);
  return out;
}

// The explicit rules over handed types, which open nothing past the
// deepest level (see NeutralizeIgnoredControls), character by character:
// the level each stands at, and whether an override sets its type.
class ExplicitLevels {
 public:
  explicit ExplicitLevels(int level) : level_(level) {}

  // Steps over the next character; false for one rule X9 removes.
  bool Step(FriBidiCharType t) {
    if (t == FRIBIDI_TYPE_BN) return false;
    if (t == FRIBIDI_TYPE_PDF) {
      if (!stack_.empty() && !stack_.back().isolate) Pop();
      return false;
    }
    if (FRIBIDI_IS_EXPLICIT(t)) {
      Push(t, false);
      return false;
    }
    if (t == FRIBIDI_TYPE_PDI && isolates_ > 0) {
      while (!stack_.back().isolate) Pop();
      Pop();
      --isolates_;
    }
    at_level_ = level_;
    overridden_ = overriding_;
    if (FRIBIDI_IS_ISOLATE(t) && t != FRIBIDI_TYPE_PDI) {
      Push(t, true);
      ++isolates_;
    }
    return true;
  }

  // Of the character stepped over.
  int level() const { return at_level_; }
  bool overridden() const { return overridden_; }

 private:
  struct Opened {
    int level;
    bool overriding;
    bool isolate;
  };
  void Push(FriBidiCharType t, bool isolate) {
    stack_.push_back(Opened{level_, overriding_, isolate});
    level_ = OpenedLevel(t, level_);
    overriding_ = FRIBIDI_IS_OVERRIDE(t);
  }
  void Pop() {
    level_ = stack_.back().level;
    overriding_ = stack_.back().overriding;
    stack_.pop_back();
  }

  std::vector<Opened> stack_;
  int level_;
  bool overriding_ = false;
  size_t isolates_ = 0;
  int at_level_ = 0;
  bool overridden_ = false;
};

// Strong, to rule N0, is what the weak rules leave a letter or a number.
// Inside a bracket pair they make nothing else one: a mark takes the type
// before it (W1), the opener or what is already counted, and a separator
// or terminator becomes a number only beside a number (W4, W5).
bool IsStrongInPairs(FriBidiCharType type) {
  return type == FRIBIDI_TYPE_LTR || type == FRIBIDI_TYPE_RTL || type == FRIBIDI_TYPE_AL ||
         type == FRIBIDI_TYPE_EN || type == FRIBIDI_TYPE_AN;
}

// fribidi takes, for every bracket pair, the strong type before it (rule
// N0), walking back run by run to it: where the pairs hold nothing strong
// and nothing strong stands before them ("()" again and again, and an
// Arabic digit that makes the algorithm run), that grows with the square
// of their number.  A pair that holds nothing strong is one N0 leaves as
// it is: two neutrals.  Handed over as neutrals that are no brackets, it
// stands out of the rule and out of the walk, and resolves as it did.
//
// The pairs are found as rule BD16 finds them, with fribidi's stack of 63
// openers (at an opener that finds it full, no more pairs are found in
// the sequence).  A pair is left out only where that changes no other: it
// holds nothing strong, and the openers its closer takes off the stack
// with it go too (they pair with nothing; each was off the stack before
// any opener found it full).  Without isolates each level run is a
// sequence of its own.  fribidi links runs into sequences over isolates
// in ways of its own (a closer inside one isolate finds an opener inside
// the one before: RLI U+3008 U+05D0 U+0F3A PDI LRI U+3008 U+0F3B U+3009),
// so past the first isolate control each stretch of one level run between
// isolate controls is read alone, and fribidi's stack below it is taken to
// hold anything the stretches before left open: a stretch stops leaving
// pairs out where that stack could be full, or at a closer that finds no
// opener in it (fribidi's could be below), and leaves out only pairs whose
// closer takes no other opener with it.  Stops at the first paragraph
// separator, where fribidi's explicit rules stop.
class PairsHoldingNothingStrong {
 public:
  explicit PairsHoldingNothingStrong(std::vector<FriBidiBracketType>* brackets)
      : brackets_(*brackets) {}

  // A level run, a sequence of its own, begins; past an isolate control, a
  // stretch between two.  What one that stopped left open is not known.
  void NewSequence() {
    left_open_ = stopped_ ? kDeepestPairing
                          : std::min(kDeepestPairing, left_open_ + openers_.size());
    openers_.clear();
    stopped_ = false;
  }

  // Past an isolate control, fribidi's stack may hold what the sequences
  // and stretches before left open.
  void PastAnIsolate() { careful_ = true; }

  void Strong() { ++strong_; }

  // fribidi takes a bracket after a mark (U+0301 after "!", say, then "("
  // or ")") for none in some cases: such an opener may be on its stack or
  // not, and such a closer may take its opener off or not.  What follows
  // is known only where the two ways agree: a pair of another opener,
  // which takes such openers with it either way.
  void Bracket(size_t at, bool after_mark) {
    if (stopped_) return;
    const FriBidiBracketType bracket = brackets_[at];
    const FriBidiBracketType id = FRIBIDI_BRACKET_ID(bracket);
    const size_t below = careful_ ? left_open_ : 0;
    if (FRIBIDI_IS_BRACKET_OPEN(bracket)) {
      stopped_ = below + openers_.size() >= kDeepestPairing;
      if (!stopped_) openers_.push_back(Opener{at, id, strong_, after_mark});
      return;
    }
    size_t k = openers_.size();
    while (k > 0 && openers_[k - 1].id != id) --k;
    if (k == 0) {
      // fribidi could match it below this stretch's openers.
      stopped_ = below > 0;
      return;
    }
    if (after_mark || openers_[k - 1].after_mark) {
      stopped_ = true;
      return;
    }
    if (openers_[k - 1].strong == strong_ && (!careful_ || k == openers_.size())) {
      for (size_t j = k - 1; j < openers_.size(); ++j) brackets_[openers_[j].at] = FRIBIDI_NO_BRACKET;
      brackets_[at] = FRIBIDI_NO_BRACKET;
    }
    openers_.resize(k - 1);
  }

 private:
  static constexpr size_t kDeepestPairing = 63;
  struct Opener {
    size_t at;
    FriBidiBracketType id;
    size_t strong;  // strong characters met before it
    bool after_mark;
  };

  std::vector<FriBidiBracketType>& brackets_;
  std::vector<Opener> openers_;
  size_t left_open_ = 0;  // by the sequences and stretches before
  size_t strong_ = 0;
  bool stopped_ = false;
  bool careful_ = false;
};

void ForgetPairsHoldingNothingStrong(const std::vector<FriBidiCharType>& types,
                                     std::vector<FriBidiBracketType>* brackets, size_t count,
                                     int level) {
  PairsHoldingNothingStrong pairs(brackets);
  ExplicitLevels explicit_levels(level);
  int run_level = -1;
  bool after_mark = false;
  for (size_t i = 0; i < count; ++i) {
    const FriBidiCharType t = types[i];
    if (t == FRIBIDI_TYPE_BS) return;
    if (!explicit_levels.Step(t)) continue;
    if (FRIBIDI_IS_ISOLATE(t)) pairs.PastAnIsolate();
    if (explicit_levels.level() != run_level || FRIBIDI_IS_ISOLATE(t)) {
      run_level = explicit_levels.level();
      pairs.NewSequence();
    }
    if (explicit_levels.overridden() || IsStrongInPairs(t)) {
      pairs.Strong();
    } else if ((*brackets)[i] != FRIBIDI_NO_BRACKET && t == FRIBIDI_TYPE_ON) {
      pairs.Bracket(i, after_mark);
    }
    after_mark = t == FRIBIDI_TYPE_NSM;
  }
}

// fribidi finds, for each run of neutrals, the next run of a strong type
// after it in the same sequence, walking over every run between: outside
// isolates that hold something, with only neutrals between them, that is
// every isolate after it (RLI "a" PDI repeated, or RLI "a" PDI ",": 0.5 s
// at 8 * 10^4 characters, four times that at twice as many).  A letter
// handed over just before each such isolate ends the walk there.
//
// It changes no level where it is the letter the neutrals around it
// resolve to and the one the weak rules find before it.  Outside every
// isolate of a paragraph without embeddings or overrides, the neutrals
// between the strong types (or numbers) A before and B after resolve to A
// where A and B agree, to the paragraph's direction where not (rules N1
// and N2; the paragraph's start and end stand for its direction).  The
// letter handed is T, the last letter (L, R or AL) before the isolate, or
// the paragraph's direction where none is: rules W2 and W7 read the same
// letter before each number after it, and it is put in only where T's
// direction is what those neutrals resolve to.  A number's direction to
// rule N1 is that of T where it is European (W2 and W7 turn it to T's),
// right to left where Arabic.  Nothing is put in where rule N0 could read
// the letter (a bracket is still handed over as one), nor where rule L1
// would have reset what stands before it: an isolate followed only by
// white space, isolate controls and the like up to a separator or the
// end.  Only isolates matched before the first paragraph separator, and
// only outside every isolate: inside one, fribidi reads the end of an
// isolate on into the next one's inside (see the top of this file).  For
// B, fribidi reads on past that separator; where B lies past it, only A
// can settle what the neutrals resolve to.
class LettersBeforeIsolates {
 public:
  LettersBeforeIsolates(const std::vector<FriBidiCharType>& types,
                        const std::vector<FriBidiBracketType>& brackets, size_t count,
                        uint8_t own_level)
      : types_(types), count_(count), own_type_(own_level ? FRIBIDI_TYPE_RTL : FRIBIDI_TYPE_LTR) {
    end_ = 0;
    while (end_ < count && types[end_] != FRIBIDI_TYPE_BS) {
      if (FRIBIDI_IS_EXPLICIT(types[end_]) || brackets[end_] != FRIBIDI_NO_BRACKET) return;
      ++end_;
    }
    FindIsolates();
    if (!candidates_.empty()) ReadWhatFollows();
  }

  // Where each of the `count` characters goes among those handed over with
  // the letters put in (which pair with nothing), or nothing where none is.
  std::vector<uint32_t> Insert(std::vector<FriBidiCharType>* types,
                               std::vector<FriBidiBracketType>* brackets) const {
    std::vector<uint32_t> moved;
    size_t added = 0;
    for (const Candidate& c : candidates_) added += c.put_in;
    if (added == 0) return moved;
    std::vector<FriBidiCharType> handed;
    std::vector<FriBidiBracketType> paired;
    handed.reserve(count_ + added);
    paired.reserve(count_ + added);
    moved.resize(count_);
    size_t next = 0;
    for (const Candidate& c : candidates_) {
      if (!c.put_in) continue;
      for (; next < c.at; ++next) {
        moved[next] = static_cast<uint32_t>(handed.size());
        handed.push_back(types_[next]);
        paired.push_back((*brackets)[next]);
      }
      handed.push_back(c.letter);
      paired.push_back(FRIBIDI_NO_BRACKET);
    }
    for (; next < count_; ++next) {
      moved[next] = static_cast<uint32_t>(handed.size());
      handed.push_back(types_[next]);
      paired.push_back((*brackets)[next]);
    }
    types->swap(handed);
    brackets->swap(paired);
    return moved;
  }

 private:
  struct Candidate {
    size_t at;                 // the isolate initiator
    FriBidiCharType letter;    // T
    FriBidiCharType before;    // the direction of A
    bool put_in = false;
  };

  // Rule N1's direction of a letter or number: an Arabic number's is right
  // to left, a European one's that of the letter before it.
  static FriBidiCharType Direction(FriBidiCharType t, FriBidiCharType letter) {
    if (t == FRIBIDI_TYPE_EN) t = letter;
    return FRIBIDI_IS_RTL(t) || t == FRIBIDI_TYPE_AN ? FRIBIDI_TYPE_RTL : FRIBIDI_TYPE_LTR;
  }

  static bool IsStrongOrNumber(FriBidiCharType t) {
    return FRIBIDI_IS_LETTER(t) || t == FRIBIDI_TYPE_EN || t == FRIBIDI_TYPE_AN;
  }

  // The isolates opened outside every other and matched, each with T and
  // A; where each character stands outside every isolate.
  void FindIsolates() {
    outside_.assign(end_, false);
    FriBidiCharType letter = own_type_, before = own_type_;
    size_t depth = 0, opened_at = 0;
    for (size_t i = 0; i < end_; ++i) {
      const FriBidiCharType t = types_[i];
      if (t == FRIBIDI_TYPE_PDI && depth > 0) {
        if (--depth == 0) {
          candidates_.push_back(Candidate{opened_at, letter, before});
          outside_[i] = true;
        }
        continue;
      }
      if (depth > 0) {
        depth += FRIBIDI_IS_ISOLATE(t) != 0;
        continue;
      }
      outside_[i] = true;
      if (FRIBIDI_IS_ISOLATE(t) && t != FRIBIDI_TYPE_PDI) {
        // T and A stay as they are until it closes.
        ++depth;
        opened_at = i;
        continue;
      }
      if (FRIBIDI_IS_LETTER(t)) letter = t;
      if (IsStrongOrNumber(t)) before = Direction(t, letter);
    }
  }

  // For each candidate, B and whether L1 would have reset it.
  void ReadWhatFollows() {
    size_t c = candidates_.size();
    FriBidiCharType after = 0;  // the next strong type or number outside
    bool settled = false;       // something after it L1 leaves alone
    for (size_t i = count_; i-- > 0 && c > 0;) {
      const FriBidiCharType t = types_[i];
      if (FRIBIDI_IS_SEPARATOR(t)) {
        settled = false;
      } else if (!IsResetByL1(t)) {
        settled = true;
      }
      if (i >= end_) continue;
      if (outside_[i] && IsStrongOrNumber(t)) after = t;
      if (i != candidates_[c - 1].at) continue;
      Candidate& candidate = candidates_[--c];
      const FriBidiCharType a = candidate.before;
      const FriBidiCharType letter = Direction(candidate.letter, candidate.letter);
      bool resolves_to_letter;
      if (after != 0 || end_ == count_) {
        const FriBidiCharType b = after ? Direction(after, candidate.letter) : own_type_;
        resolves_to_letter = (a == b ? a : own_type_) == letter;
      } else {
        // What follows the separator is read on as if it were none, and
        // is not known here: A alone must settle it.
        resolves_to_letter = a == own_type_ && letter == own_type_;
      }
      candidate.put_in = settled && candidate.at > 0 && resolves_to_letter;
    }
  }

  const std::vector<FriBidiCharType>& types_;
  size_t count_;
  size_t end_ = 0;  // the first paragraph separator, or count_
  FriBidiCharType own_type_;
  std::vector<bool> outside_;
  std::vector<Candidate> candidates_;
};

// The levels of one paragraph, `neutral` its direction if it has no strong
// character.  fribidi spends some 300 ns on each run of characters of one
// type (it allocates each), and keeps a run for each isolate control: the
// characters it removes before its rules (X9: BN, and the controls
// neutralized above) are left out of what it is handed, as it would leave
// them out, and given the level of the character before them (the
// paragraph's for the first), as it gives them; rule L1 then over all.
std::vector<uint8_t> ParagraphLevels(const wxString& text, FriBidiParType neutral) {
  const size_t length = text.length();
  BidiTypes found = TypesOf(text, neutral);
  if (length == 0 || length > size_t(INT32_MAX)) {
    return std::vector<uint8_t>(length, FRIBIDI_IS_RTL(found.direction) ? 1 : 0);
  }
  const int one_level = OneLevel(found);
  if (one_level >= 0) return std::vector<uint8_t>(length, uint8_t(one_level));
  const uint8_t own_level = FRIBIDI_IS_RTL(found.direction) ? 1 : 0;
  if (LettersAlone(found.ored)) return LevelsOfLetters(text, own_level);
  KeepTypes(text, &found);
  if (HoldsFirstStrongIsolates(found.ored)) ResolveFirstStrongIsolates(&found.types);
  std::vector<FriBidiCharType> handed = found.types;
  const bool changed = NeutralizeIgnoredControls(&handed, own_level == 1);
  std::vector<uint8_t> levels(length, 0);
  if (AllAtLevelZero(handed, own_level)) return levels;
  // Those handed over, in place.  fribidi's explicit rules stop at the
  // first paragraph separator: it removes nothing after it.  It gives a
  // removed character the level the one before it had before rule L1,
  // known here only where L1 leaves that one alone (the first character
  // after which one is left out must not be L1's).
  size_t count = 0;
  std::vector<bool> left_out(length, false);
  bool separated = false, after_l1 = false;
  for (size_t i = 0; i < length; ++i) {
    separated = separated || handed[i] == FRIBIDI_TYPE_BS;
    left_out[i] = !separated && !after_l1 && handed[i] == FRIBIDI_TYPE_BN;
    if (left_out[i]) continue;
    after_l1 = IsResetByL1(found.types[i]);
    handed[count] = handed[i];
    found.brackets[count] = found.brackets[i];
    ++count;
  }
  JoinNeutralsToLetters(&handed, found.brackets, count);
  ForgetPairsHoldingNothingStrong(handed, &found.brackets, count, own_level);
  std::vector<uint32_t> shortened;
  const size_t shortened_count =
      ShortenStretchesOfLetters(&handed, &found.brackets, count, &shortened);
  // Most texts hold no isolate: nothing to put in, and no pass for it.
  const std::vector<uint32_t> moved =
      FRIBIDI_IS_ISOLATE(found.ored)
          ? LettersBeforeIsolates(handed, found.brackets, shortened_count, own_level)
                .Insert(&handed, &found.brackets)
          : std::vector<uint32_t>();
  const size_t resolving = moved.empty() ? shortened_count : handed.size();
  std::vector<FriBidiLevel> resolved(resolving);
  FriBidiParType direction = found.direction;
  // Where the algorithm fails (it could not have its memory), Pango draws
  // the text at level 0.
  if (resolving > 0 &&
      fribidi_get_par_embedding_levels_ex(handed.data(), found.brackets.data(),
                                          static_cast<FriBidiStrIndex>(resolving), &direction,
                                          resolved.data()) == 0)
    return levels;
  for (size_t i = 0, k = 0; i < length; ++i) {
    if (left_out[i]) {
      levels[i] = i > 0 ? levels[i - 1] : own_level;
    } else {
      const size_t from = shortened.empty() ? k : shortened[k];
      levels[i] = static_cast<uint8_t>(resolved[moved.empty() ? from : moved[from]]);
      ++k;
    }
  }
  if (changed || count < length) ResetTrailingControls(found.types, own_level, &levels);
  return levels;
}

// Where the paragraph that starts at `from` ends: at the line feed,
// carriage return or paragraph separator after it (the text's end when
// none); *next is where the paragraph after it starts.
// Every word that is cut is read so, and most are one paragraph of up to
// millions of characters: each of the three enders is looked for with
// wmemchr (which reads many characters at a time), only as far as the
// nearest one found before it.
size_t ParagraphEnd(const wxString& text, size_t from, size_t* next) {
  const size_t length = text.length();
  const wchar_t* codes = text.wc_str();
  size_t end = length;
  for (const wchar_t ender : {L'\n', L'\r', wchar_t(0x2029)}) {
    const wchar_t* found = end > from ? std::wmemchr(codes + from, ender, end - from) : nullptr;
    if (found) end = size_t(found - codes);
  }
  *next = end == length ? length
                        : end + 1 + (codes[end] == '\r' && end + 1 < length && codes[end + 1] == '\n');
  return end;
}

}  // namespace

// Pango lays a text out in paragraphs, each ended by a line feed, a
// carriage return (and a line feed after it) or a paragraph separator
// (U+2029), on lines of their own: each paragraph takes the direction of
// its first strong character, one without takes that of the paragraph
// before it (the first, the text's own: VeskIsRightToLeft), and none's
// controls reach into the next: the algorithm is handed each alone.
std::vector<VeskParagraph> VeskParagraphsOf(const wxString& text) {
  std::vector<VeskParagraph> paragraphs;
  FriBidiParType direction = FRIBIDI_PAR_WLTR;
  for (size_t from = 0, next = 0;; from = next) {
    const size_t end = ParagraphEnd(text, from, &next);
    if (paragraphs.empty() && end == text.length()) {
      // Most texts are one paragraph, read once.
      paragraphs.push_back(VeskParagraph{0, end, end, VeskIsRightToLeft(text)});
      break;
    }
    if (paragraphs.empty()) direction = TypesOf(text).direction;
    direction = TypesOf(text.substr(from, end - from), direction).direction;
    paragraphs.push_back(VeskParagraph{from, end, next, FRIBIDI_IS_RTL(direction) != 0});
    if (end == text.length()) break;
  }
  return paragraphs;
}

// The characters that end a paragraph stand in no run; they take their
// paragraph's level.  A text of one paragraph takes its direction in
// ParagraphLevels, without the read for it that VeskParagraphsOf does.
std::vector<uint8_t> VeskDirectionLevels(const wxString& text) {
  size_t next = 0;
  if (ParagraphEnd(text, 0, &next) == text.length())
    return ParagraphLevels(text, FRIBIDI_PAR_WLTR);
  const std::vector<VeskParagraph> paragraphs = VeskParagraphsOf(text);
  std::vector<uint8_t> levels;
  levels.reserve(text.length());
  for (const VeskParagraph& paragraph : paragraphs) {
    const FriBidiParType direction =
        paragraph.right_to_left ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    const std::vector<uint8_t> own =
        ParagraphLevels(text.substr(paragraph.start, paragraph.end - paragraph.start), direction);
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

namespace {

// The types the explicit rules read of the characters [from, to) of a
// text: the controls of direction and the separators of paragraphs (all
// of them below U+0100 but U+2029), and, where a first-strong isolate
// must be resolved, every character's; the others' are left neutral.
void ExplicitTypes(const wxString& text, size_t from, size_t to,
                   std::vector<FriBidiCharType>* types) {
  types->resize(to - from);
  bool first_strong = false;
  wxString::const_iterator it = text.begin() + from;
  for (size_t i = 0; i < to - from; ++i, ++it) {
    const uint32_t code = (*it).GetValue();
    const bool read = code < 0x100 || code == 0x2029 || VeskIsDirectionControl(code);
    (*types)[i] = read ? fribidi_get_bidi_type(code) : FRIBIDI_TYPE_ON;
    first_strong = first_strong || code == 0x2068;
  }
  if (!first_strong) return;
  it = text.begin() + from;
  for (size_t i = 0; i < to - from; ++i, ++it)
    (*types)[i] = fribidi_get_bidi_type((*it).GetValue());
  ResolveFirstStrongIsolates(types);
}

}  // namespace

// Each initiator opens at least one level and the deepest is 125, so a
// text of fewer than 63 initiators never passes it; most texts hold none,
// and are read once.  The algorithm is handed each paragraph alone.
bool VeskPassesTheDeepestLevel(const wxString& text) {
  size_t initiators = 0;
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    const uint32_t code = (*it).GetValue();
    initiators += VeskIsDirectionControl(code) && code != 0x202C && code != 0x2069;
  }
  if (initiators < 63) return false;
  std::vector<FriBidiCharType> types;
  for (const VeskParagraph& paragraph : VeskParagraphsOf(text)) {
    ExplicitTypes(text, paragraph.start, paragraph.end, &types);
    bool overflowed = false;
    NeutralizeIgnoredControls(&types, paragraph.right_to_left, &overflowed);
    if (overflowed) return true;
  }
  return false;
}

// Each paragraph's isolates resolved within it, as the algorithm is handed
// each alone: one after a separator too, and none by a letter of the next.
wxString VeskResolvedIsolates(const wxString& text) {
  if (text.find(wxUniChar(0x2068)) == wxString::npos) return text;
  wxString resolved;
  resolved.reserve(text.length());
  for (const VeskParagraph& paragraph : VeskParagraphsOf(text)) {
    const wxString own = text.substr(paragraph.start, paragraph.end - paragraph.start);
    BidiTypes found;
    KeepTypes(own, &found);
    ResolveFirstStrongIsolates(&found.types);
    size_t i = 0;
    for (wxString::const_iterator it = own.begin(); it != own.end(); ++it, ++i) {
      if ((*it).GetValue() != 0x2068)
        resolved += *it;
      else if (found.types[i] == FRIBIDI_TYPE_RLI)
        resolved += wxUniChar(0x2067);
      else if (found.types[i] == FRIBIDI_TYPE_LRI)
        resolved += wxUniChar(0x2066);
      else
        resolved += *it;  // after another separator of the algorithm's: never resolved
    }
    resolved += text.substr(paragraph.end, paragraph.next - paragraph.end);
  }
  return resolved;
}
