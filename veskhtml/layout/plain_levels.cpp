// The levels of a paragraph of letters and other neutrals alone (types L,
// R, AL and ON: no number, mark, space, separator or control), resolved
// here by the rules that reach such a text (direction_levels.cpp): a word
// of two scripts and brackets, its direction changing every letter or
// two, is a run for nearly every character in the bidirectional algorithm
// (fribidi), which spends most of the time to resolve it allocating them.
//
// No explicit rule, no weak rule but W3 (AL is R) and no part of L1
// reaches such a text: its one isolating run sequence is the paragraph,
// at the paragraph's level, between the paragraph's direction on each
// side.  Bracket pairs are found as rule BD16 finds them, and rule N0
// resolves them in the order of their openers, each pair seeing those
// resolved before it as strong; rules N1 and N2 then resolve the other
// neutrals, and I1 and I2 give the levels.
#include "bidi_types.h"

#include <algorithm>
#include <utility>

namespace {

enum Direction : uint8_t { kNeutral, kLeft, kRight };

// The stack of openers rule BD16 keeps: at an opener that finds it full,
// no more pairs are found.
const size_t kDeepestPairing = 63;

// The bracket pairs, in the order of their openers.
std::vector<std::pair<size_t, size_t>> PairsOf(const wxString& text,
                                               const std::vector<uint8_t>& directions) {
  std::vector<std::pair<size_t, size_t>> pairs;
  std::vector<std::pair<FriBidiBracketType, size_t>> open;
  size_t i = 0;
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it, ++i) {
    if (directions[i] != kNeutral) continue;
    const FriBidiBracketType bracket = fribidi_get_bracket((*it).GetValue());
    if (bracket == FRIBIDI_NO_BRACKET) continue;
    const FriBidiBracketType id = FRIBIDI_BRACKET_ID(bracket);
    if (FRIBIDI_IS_BRACKET_OPEN(bracket)) {
      if (open.size() >= kDeepestPairing) break;
      open.emplace_back(id, i);
      continue;
    }
    size_t k = open.size();
    while (k > 0 && open[k - 1].first != id) --k;
    if (k == 0) continue;
    pairs.emplace_back(open[k - 1].second, i);
    open.resize(k - 1);
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// Rule N0 over the pairs.  A character stands inside only the pairs open
// at it, at most kDeepestPairing, and a look back from an opener stops at
// the pair resolved before it: the looks take time linear in the text.
void ResolvePairs(const std::vector<std::pair<size_t, size_t>>& pairs, Direction own,
                  std::vector<uint8_t>* directions) {
  std::vector<uint8_t>& at = *directions;
  const Direction other = own == kLeft ? kRight : kLeft;
  for (const auto& pair : pairs) {
    bool own_inside = false, other_inside = false;
    for (size_t j = pair.first + 1; j < pair.second && !own_inside; ++j) {
      own_inside = at[j] == own;
      other_inside = other_inside || at[j] == other;
    }
    if (!own_inside && !other_inside) continue;
    Direction taken = own;
    if (!own_inside) {
      size_t j = pair.first;
      while (j > 0 && at[j - 1] == kNeutral) --j;
      if (j > 0 && at[j - 1] == other) taken = other;
    }
    at[pair.first] = at[pair.second] = taken;
  }
}

}  // namespace

bool VeskArePlainTypes(FriBidiCharType ored) {
  const FriBidiCharType plain = FRIBIDI_MASK_STRONG | FRIBIDI_MASK_LETTER | FRIBIDI_MASK_RTL |
                                FRIBIDI_MASK_ARABIC | FRIBIDI_MASK_NEUTRAL;
  return (ored & ~plain) == 0;
}

std::vector<uint8_t> VeskPlainLevels(const wxString& text, uint8_t own_level) {
  const size_t length = text.length();
  std::vector<uint8_t> directions(length);
  size_t i = 0;
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it, ++i) {
    const FriBidiCharType type = fribidi_get_bidi_type((*it).GetValue());
    directions[i] = !FRIBIDI_IS_LETTER(type) ? kNeutral
                    : FRIBIDI_IS_RTL(type)   ? kRight
                                             : kLeft;
  }
  const Direction own = own_level & 1 ? kRight : kLeft;
  ResolvePairs(PairsOf(text, directions), own, &directions);
  // N1 and N2: a stretch of neutrals takes the direction on both its
  // sides where they agree (the paragraph's past either end), else the
  // paragraph's.
  std::vector<uint8_t> levels(length, own_level);
  Direction before = own;
  for (size_t start = 0; start < length;) {
    if (directions[start] != kNeutral) {
      before = Direction(directions[start]);
      levels[start] = before == own ? own_level : uint8_t(own_level + 1);
      ++start;
      continue;
    }
    size_t end = start;
    while (end < length && directions[end] == kNeutral) ++end;
    const Direction after = end < length ? Direction(directions[end]) : own;
    const uint8_t level = before == after && after != own ? uint8_t(own_level + 1) : own_level;
    std::fill(levels.begin() + start, levels.begin() + end, level);
    start = end;
  }
  return levels;
}
