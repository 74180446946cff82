// The steps of the direction levels' resolution (direction_levels.cpp)
// that stand in files of their own: the types of a text's characters as
// the bidirectional algorithm (fribidi) reads them, and what is done to
// them before it is handed them, so that it keeps few runs and walks no
// further than it must (explicit_controls.cpp, letter_stretches.cpp,
// bracket_pairs.cpp, letters_before_isolates.cpp), the levels of texts it
// need not be handed (plain_levels.cpp), and the ends of the paragraphs it
// is handed one by one (paragraphs.cpp).  Every step gives
// the levels fribidi gives the text as it stands; each says why.
#ifndef VESKHTML_BIDI_TYPES_H
#define VESKHTML_BIDI_TYPES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include <fribidi.h>
#include <wx/string.h>

// What Pango learns from the text's types on the way, and the types and
// brackets it hands over (kept only for a text that needs the algorithm:
// the short cuts of direction_levels.cpp take one pass that keeps
// nothing).
struct VeskBidiTypes {
  std::vector<FriBidiCharType> types;
  std::vector<FriBidiBracketType> brackets;
  FriBidiCharType ored;          // every type or-ed together
  FriBidiCharType anded_strong;  // the strong types and-ed together
  FriBidiParType direction;      // the paragraph's, as Pango hands it over
};

// The or-ed and and-ed types and the direction of a text; `neutral` is
// the paragraph's direction where it has no strong character.
VeskBidiTypes VeskTypesOf(const wxString& text, FriBidiParType neutral = FRIBIDI_PAR_WLTR);

// Keeps each character's type and bracket in *found.
void VeskKeepTypes(const wxString& text, VeskBidiTypes* found);

// Whether or-ed types are those of letters and other neutrals alone (L, R,
// AL, ON), whose levels VeskPlainLevels gives.
bool VeskArePlainTypes(FriBidiCharType ored);

// The levels of a paragraph of such types at `own_level` (plain_levels.cpp).
std::vector<uint8_t> VeskPlainLevels(const wxString& text, uint8_t own_level);

// The level an initiator (LRE, RLE, LRO, RLO, LRI, RLI) opens from `level`.
int VeskOpenedLevel(FriBidiCharType type, int level);

// The explicit rules' stack: the embeddings, overrides and isolates open,
// each with the level and override it opened from, the level and override
// now, and how many of them are isolates.
class VeskExplicitStack {
public:
  explicit VeskExplicitStack(int level) : m_level(level) {}

  int Level() const { return m_level; }
  bool Overriding() const { return m_overriding; }
  size_t Isolates() const { return m_isolates; }
  // Whether the innermost one open is an embedding or an override.
  bool InEmbedding() const { return !m_stack.empty() && !m_stack.back().isolate; }

  // Opens what an initiator (LRE, RLE, LRO, RLO, LRI, RLI) opens.
  void Open(FriBidiCharType type) {
    const bool isolate = FRIBIDI_IS_ISOLATE(type);
    m_stack.push_back(Opened{m_level, m_overriding, isolate});
    m_level = VeskOpenedLevel(type, m_level);
    m_overriding = FRIBIDI_IS_OVERRIDE(type);
    m_isolates += isolate;
  }
  // Closes the innermost one open, an embedding or an override.
  void CloseEmbedding() { Restore(); }
  // Closes the innermost isolate and all that is open inside it.
  void CloseIsolate() {
    while (!m_stack.back().isolate) m_stack.pop_back();
    Restore();
    --m_isolates;
  }

private:
  struct Opened {
    int level;
    bool overriding;
    bool isolate;
  };
  void Restore() {
    m_level = m_stack.back().level;
    m_overriding = m_stack.back().overriding;
    m_stack.pop_back();
  }

  std::vector<Opened> m_stack;
  int m_level;
  bool m_overriding = false;
  size_t m_isolates = 0;
};

// Each first-strong isolate (FSI) made the isolate of the direction
// fribidi resolves it to (LRI or RLI), in one pass for them all.
void VeskResolveFirstStrongIsolates(std::vector<FriBidiCharType>* types);

// What the explicit rules ignore handed over as what they ignore alike
// (explicit_controls.cpp).  Answers whether any character was changed,
// and tells in `overflowed` whether an initiator would have passed the
// deepest level.
bool VeskNeutralizeIgnoredControls(std::vector<FriBidiCharType>* types, bool right_to_left,
                                   bool* overflowed = nullptr);

// The characters rule L1 may set to the paragraph's level.
bool VeskIsResetByL1(FriBidiCharType type);

// Rule L1 over the text's own types, for the controls handed over as ON
// or left out.
void VeskResetTrailingControls(const std::vector<FriBidiCharType>& types, uint8_t own_level,
                               std::vector<uint8_t>* levels);

// A neutral between two letters of one type handed over as that letter
// (letter_stretches.cpp).
void VeskJoinNeutralsToLetters(std::vector<FriBidiCharType>* types,
                               const std::vector<FriBidiBracketType>& brackets, size_t count);

// Long stretches of letters and neutrals handed over as one character of
// each kind (letter_stretches.cpp): the first `count` types and brackets
// shortened in place; answers how many are handed over.  `shortened`
// tells, for each of the `count` characters, which of those gives its
// level (left empty where nothing was shortened: each its own).
size_t VeskShortenStretchesOfLetters(std::vector<FriBidiCharType>* types,
                                     std::vector<FriBidiBracketType>* brackets, size_t count,
                                     std::vector<uint32_t>* shortened);

// Bracket pairs that hold nothing strong handed over as neutrals
// (bracket_pairs.cpp).
void VeskForgetPairsHoldingNothingStrong(const std::vector<FriBidiCharType>& types,
                                         std::vector<FriBidiBracketType>* brackets,
                                         size_t count, int level);

// A letter put in before each isolate that holds something, with only
// neutrals between it and the isolate before, where that changes no level
// (letters_before_isolates.cpp): the first `count` types and brackets
// become those handed over with the letters in, and the answer tells
// where each of the `count` characters goes among them (empty where
// nothing was put in, the types and brackets then as they were).
std::vector<uint32_t> VeskPutLettersBeforeIsolates(std::vector<FriBidiCharType>* types,
                                                   std::vector<FriBidiBracketType>* brackets,
                                                   size_t count, uint8_t own_level);

// Where the paragraph that starts at `from` ends: at the line feed,
// carriage return or paragraph separator after it (the text's end when
// none); *next is where the paragraph after it starts (paragraphs.cpp).
size_t VeskParagraphEnd(const wxString& text, size_t from, size_t* next);

#endif
