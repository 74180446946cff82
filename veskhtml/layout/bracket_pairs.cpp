// Bracket pairs that hold nothing strong handed to the bidirectional
// algorithm (fribidi) as neutrals, for the direction levels
// (direction_levels.cpp): fribidi walks back from every such pair to the
// strong character before it, and rule N0 leaves the pair as it is.  The
// explicit rules are followed here character by character for it.
#include "bidi_types.h"

namespace {

// The explicit rules over handed types, which open nothing past the
// deepest level (see VeskNeutralizeIgnoredControls), character by character:
// the level each stands at, and whether an override sets its type.
class ExplicitLevels {
public:
  explicit ExplicitLevels(int level) : stack_(level) {}

  // Steps over the next character; false for one rule X9 removes.
  bool Step(FriBidiCharType t) {
    if (t == FRIBIDI_TYPE_BN) return false;
    if (t == FRIBIDI_TYPE_PDF) {
      if (stack_.InEmbedding()) stack_.CloseEmbedding();
      return false;
    }
    if (FRIBIDI_IS_EXPLICIT(t)) {
      stack_.Open(t);
      return false;
    }
    if (t == FRIBIDI_TYPE_PDI && stack_.Isolates() > 0) stack_.CloseIsolate();
    at_level_ = stack_.Level();
    overridden_ = stack_.Overriding();
    if (FRIBIDI_IS_ISOLATE(t) && t != FRIBIDI_TYPE_PDI) stack_.Open(t);
    return true;
  }

  // Of the character stepped over.
  int level() const { return at_level_; }
  bool overridden() const { return overridden_; }

private:
  VeskExplicitStack stack_;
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
    left_open_ =
        stopped_ ? kDeepestPairing : std::min(kDeepestPairing, left_open_ + openers_.size());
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
      for (size_t j = k - 1; j < openers_.size(); ++j)
        brackets_[openers_[j].at] = FRIBIDI_NO_BRACKET;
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

}  // namespace

void VeskForgetPairsHoldingNothingStrong(const std::vector<FriBidiCharType>& types,
                                         std::vector<FriBidiBracketType>* brackets,
                                         size_t count, int level) {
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
