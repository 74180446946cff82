// A letter handed to the bidirectional algorithm (fribidi) before each
// isolate that holds something with only neutrals between it and the
// isolate before, where that changes no level, for the direction levels
// (direction_levels.cpp): it ends fribidi's walk from each run of such
// neutrals over every isolate after it.
#include "bidi_types.h"

namespace {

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
      : types_(types),
        count_(count),
        own_type_(own_level ? FRIBIDI_TYPE_RTL : FRIBIDI_TYPE_LTR) {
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
    size_t at;               // the isolate initiator
    FriBidiCharType letter;  // T
    FriBidiCharType before;  // the direction of A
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
      } else if (!VeskIsResetByL1(t)) {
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

}  // namespace

std::vector<uint32_t> VeskPutLettersBeforeIsolates(std::vector<FriBidiCharType>* types,
                                                   std::vector<FriBidiBracketType>* brackets,
                                                   size_t count, uint8_t own_level) {
  return LettersBeforeIsolates(*types, *brackets, count, own_level).Insert(types, brackets);
}
