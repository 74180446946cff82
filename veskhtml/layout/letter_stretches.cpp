// Letters and neutrals handed to the bidirectional algorithm (fribidi)
// in fewer runs than they stand in, for the direction levels
// (direction_levels.cpp): a neutral between two letters of one type as
// that letter, and a long stretch of letters and neutrals as one
// character of each kind it holds.  fribidi keeps a run for each change
// of type; the levels it gives are those it gives the text as it stands.
#include "bidi_types.h"

#include <algorithm>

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
void VeskJoinNeutralsToLetters(std::vector<FriBidiCharType>* types,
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

namespace {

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

// The characters between a stretch's first letter and its last one [first,
// last) told in `from` where the one of their kind stands, the kinds
// placed from `out` on (before the characters still to be read) and
// written there; answers where the next character handed over goes.
size_t ShortenStretch(std::vector<FriBidiCharType>* types,
                      std::vector<FriBidiBracketType>* brackets, size_t first, size_t last,
                      size_t out, std::vector<uint32_t>* from) {
  const std::vector<FriBidiCharType>& type = *types;
  StretchKinds kinds;
  std::fill(&kinds.letter[0], &kinds.letter[0] + 3, kNone);
  std::fill(&kinds.neutral[0][0], &kinds.neutral[0][0] + 9, kNone);
  kinds.next = static_cast<uint32_t>(out);
  size_t before = LetterNumber(type[first]);
  for (size_t i = first + 1; i < last;) {
    const FriBidiCharType t = type[i];
    if (t != FRIBIDI_TYPE_ON) {
      before = LetterNumber(t);
      const uint32_t letter = PlaceOfLetter(before, &kinds);
      for (; i < last && type[i] == t; ++i) (*from)[i] = letter;
      continue;
    }
    size_t after = i;
    while (type[after] == FRIBIDI_TYPE_ON) ++after;
    const uint32_t neutral = PlaceOfNeutral(before, LetterNumber(type[after]), &kinds);
    for (; i < after; ++i) (*from)[i] = neutral;
  }
  WriteKinds(kinds, types, brackets);
  return kinds.next;
}

}  // namespace

// The first `count` types and brackets shortened in place; answers how
// many are handed over.  `shortened` tells, for each of the `count`
// characters, which of those gives its level (left empty where nothing
// was shortened: each its own).
size_t VeskShortenStretchesOfLetters(std::vector<FriBidiCharType>* types,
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
    out = ShortenStretch(types, brackets, first, last, out, &from);
    i = last;
    keep_to(end);
  }
  keep_to(count);
  return out;
}
