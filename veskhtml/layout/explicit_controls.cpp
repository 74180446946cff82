// The controls of direction as the bidirectional algorithm's explicit
// rules read them, for the direction levels (direction_levels.cpp) and
// for every text of a page that reaches the display system
// (direction_controls.h): first-strong isolates resolved the way fribidi
// resolves them, in one pass for them all; the controls the explicit
// rules ignore (past the deepest level, closing nothing) handed over as
// what they are ignored as; and rule L1 for those.
#include "bidi_types.h"
#include "shaped_text.h"
#include "veskhtml/layout/direction_controls.h"

#include <fribidi.h>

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
void VeskResolveFirstStrongIsolates(std::vector<FriBidiCharType>* types) {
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

// The level an initiator (LRE, RLE, LRO, RLO, LRI, RLI) opens from `level`:
// the least greater odd one for the right-to-left ones, even for the others.
int VeskOpenedLevel(FriBidiCharType type, int level) {
  return FRIBIDI_IS_RTL(type) ? (level + 1) | 1 : (level + 2) & ~1;
}

namespace {

// The highest level an embedding or an isolate may open.
const int kDeepest = FRIBIDI_BIDI_MAX_EXPLICIT_LEVEL;

// The explicit rules as the algorithm states them, a control at a time:
// each answers the type the control is handed over as.
class ExplicitRules {
public:
  explicit ExplicitRules(bool right_to_left) : stack_(right_to_left ? 1 : 0) {}

  FriBidiCharType ClosesEmbedding() {
    if (overflowing_isolates_ > 0) return FRIBIDI_TYPE_BN;
    if (overflowing_embeddings_ > 0) {
      --overflowing_embeddings_;
      return FRIBIDI_TYPE_BN;
    }
    if (!stack_.InEmbedding()) return FRIBIDI_TYPE_BN;
    stack_.CloseEmbedding();
    return FRIBIDI_TYPE_PDF;
  }

  FriBidiCharType ClosesIsolate() {
    if (overflowing_isolates_ > 0) {
      --overflowing_isolates_;
      return FRIBIDI_TYPE_ON;
    }
    if (stack_.Isolates() == 0)
      return stack_.Overriding() ? FRIBIDI_TYPE_PDI : FRIBIDI_TYPE_ON;
    overflowing_embeddings_ = 0;
    stack_.CloseIsolate();
    return FRIBIDI_TYPE_PDI;
  }

  FriBidiCharType Opens(FriBidiCharType t) {
    const int opened = VeskOpenedLevel(t, stack_.Level());
    if (opened <= kDeepest && overflowing_isolates_ == 0 && overflowing_embeddings_ == 0) {
      stack_.Open(t);
      return t;
    }
    if (FRIBIDI_IS_ISOLATE(t)) {
      ++overflowing_isolates_;
      return FRIBIDI_TYPE_ON;
    }
    overflowing_embeddings_ += overflowing_isolates_ == 0;
    return FRIBIDI_TYPE_BN;
  }

private:
  VeskExplicitStack stack_;
  size_t overflowing_isolates_ = 0, overflowing_embeddings_ = 0;
};

}  // namespace

// What the explicit rules ignore is handed over as what they ignore alike,
// so that fribidi keeps no run for it (see direction_levels.cpp):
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
bool VeskNeutralizeIgnoredControls(std::vector<FriBidiCharType>* types, bool right_to_left,
                                   bool* overflowed) {
  ExplicitRules rules(right_to_left);
  bool changed = false;
  for (FriBidiCharType& t : *types) {
    const FriBidiCharType before = t;
    if (t == FRIBIDI_TYPE_BS) return changed;
    if (t == FRIBIDI_TYPE_PDF) {
      t = rules.ClosesEmbedding();
    } else if (t == FRIBIDI_TYPE_PDI) {
      t = rules.ClosesIsolate();
    } else if (FRIBIDI_IS_ISOLATE(t) || (FRIBIDI_IS_EXPLICIT(t) && FRIBIDI_IS_STRONG(t))) {
      t = rules.Opens(t);
      if (overflowed && t != before) *overflowed = true;
    }
    changed = changed || t != before;
  }
  return changed;
}

// The characters rule L1 may set to the paragraph's level.
bool VeskIsResetByL1(FriBidiCharType type) {
  return FRIBIDI_IS_EXPLICIT_OR_SEPARATOR_OR_BN_OR_WS(type) || FRIBIDI_IS_ISOLATE(type);
}

// The algorithm's rule L1 for the controls handed over as ON or left out:
// a stretch of white space, controls of embedding and isolate controls
// (and BNs) at the end of the text or before a separator (of segments or
// paragraphs) stands at the paragraph's level.  Taken over the text's own
// types, it gives what fribidi gave every other character.
void VeskResetTrailingControls(const std::vector<FriBidiCharType>& types, uint8_t own_level,
                               std::vector<uint8_t>* levels) {
  bool trailing = true;
  for (size_t j = types.size(); j-- > 0;) {
    const FriBidiCharType t = types[j];
    if (FRIBIDI_IS_SEPARATOR(t)) {
      trailing = true;
    } else if (VeskIsResetByL1(t)) {
      if (trailing) (*levels)[j] = own_level;
    } else {
      trailing = false;
    }
  }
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
  VeskResolveFirstStrongIsolates(types);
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
    VeskNeutralizeIgnoredControls(&types, paragraph.right_to_left, &overflowed);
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
    VeskBidiTypes found;
    VeskKeepTypes(own, &found);
    VeskResolveFirstStrongIsolates(&found.types);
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
