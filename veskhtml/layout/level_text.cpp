// The text a piece of one direction level of a shaped text is handed to
// the display system as (shaped_text.h): the piece inside an override of
// its level's direction, with the context of joining the text around it
// gives it.
#include "shaped_text.h"
#include "veskhtml/layout/direction_controls.h"

#include <fribidi.h>
#include <glib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The controls of isolation: the shaper of joining scripts joins no
// letter across them (the text laid out whole shows the letters on
// either side apart), as across a zero-width non-joiner.
bool IsIsolateControl(uint32_t code) { return code >= 0x2066 && code <= 0x2069; }

// What a piece's own character is handed as: its controls of embedding
// and override as zero-width spaces (but its closers, its pairs of them
// and openers after a mark, which stand as they are), its controls of
// isolation as PDIs (VeskLevelText).
uint32_t HandedAs(uint32_t code) {
  if (IsIsolateControl(code)) return 0x2069;
  return VeskIsDirectionControl(code) ? 0x200B : code;
}

bool IsEmbeddingOpener(uint32_t code) {
  return code >= 0x202A && code <= 0x202E && code != 0x202C;
}

// The characters the shaping of joining scripts looks through: those of
// joining type T, and those Unicode leaves unlisted that are marks or
// invisible format characters (the controls of embedding and override
// among them), as the display system's shaper takes them; the zero-width
// non-joiner and the controls of isolation are taken as characters that
// join nothing.
bool LooksThrough(uint32_t code) {
  const FriBidiJoiningType type = fribidi_get_joining_type(code);
  if (FRIBIDI_IS_JOINING_TYPE_T(type)) return true;
  if (!FRIBIDI_IS_JOINING_TYPE_U(type) || code == 0x200C || IsIsolateControl(code))
    return false;
  switch (g_unichar_type(code)) {
    case G_UNICODE_FORMAT:
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
}

// What the text of a piece is made from, of one character: a word of a
// million pieces of a character or two reads each of its characters as a
// piece's own, as the one before the next piece and as the one after the
// one before, and holds few different characters, so each is looked up
// in the character tables once while it stays among the last ones read
// (the memory of one thread: each character has a place of its own in it,
// shared with others of the same low bits once folded with the next ones,
// so that the controls and selectors a word mixes, alike in their low
// bits, keep places apart).
struct CharacterTraits {
  uint64_t key;  // the character plus one; 0 for a place not yet filled
  FriBidiJoiningType joining;
  bool transparent, mark, removed;
  GUnicodeScript script;
};

// Looking a character up in the tables is kept out of line: a character
// found among the last ones read, as most are, costs a compare.
__attribute__((noinline)) void LookUp(uint32_t code, CharacterTraits* traits) {
  traits->key = uint64_t(code) + 1;
  traits->joining = fribidi_get_joining_type(code);
  traits->transparent = LooksThrough(code);
  traits->mark = VeskIsCombiningMark(code);
  traits->removed = VeskIsRemovedByTheAlgorithm(code);
  traits->script = g_unichar_get_script(code);
}

inline const CharacterTraits& TraitsOf(uint32_t code) {
  static thread_local CharacterTraits known[256];
  CharacterTraits& traits = known[(code ^ (code >> 8)) & 255];
  if (traits.key != uint64_t(code) + 1) LookUp(code, &traits);
  return traits;
}

bool IsTransparentToJoining(uint32_t code) { return TraitsOf(code).transparent; }

bool IsMark(uint32_t code) { return TraitsOf(code).mark; }

bool IsRemoved(uint32_t code) { return TraitsOf(code).removed; }

GUnicodeScript ScriptOf(uint32_t code) { return TraitsOf(code).script; }

// Which openers of embedding or override in [from, to) a closer closes
// with only controls of embedding and override and other characters the
// algorithm removes (not those of isolation) between them: in one pass,
// each closer closing the innermost opener still open.  Indexed from
// `from`; empty where no opener is closed.
std::vector<bool> ClosedOpeners(const wchar_t* codes, size_t from, size_t to) {
  std::vector<bool> closed;
  // Most pieces hold no closer (a run of a hundred openers alone).
  if (std::find(codes + from, codes + to, wchar_t(0x202C)) == codes + to) return closed;
  std::vector<size_t> open;
  for (size_t k = from; k < to; ++k) {
    const uint32_t code = static_cast<uint32_t>(codes[k]);
    if (code == 0x202C) {
      if (open.empty()) continue;
      if (closed.empty()) closed.resize(to - from);
      closed[open.back() - from] = true;
      open.pop_back();
    } else if (IsEmbeddingOpener(code)) {
      open.push_back(k);
    } else if (IsIsolateControl(code) || !IsRemoved(code)) {
      open.clear();
    }
  }
  return closed;
}

// How far the shaper reads past a piece for joining, and how far back a
// piece's last letter is looked up for a script of its own: what a
// piece's handed text depends on (VeskLevelTextReads) reads as far.
const size_t kJoiningReach = 5;
const size_t kScriptReach = 128;

// Whether the first character that is not transparent to joining among
// the five from `at` on (backwards for the text before the piece), fewer
// by `seen_before` characters the shaper sees before them, joins towards
// the piece: the one before it joins what follows it (joining
// type D, L or C), the one after it what precedes it (D, R or C).
bool JoinsThePiece(const wchar_t* codes, size_t length, size_t at, bool backwards,
                   size_t seen_before = 0) {
  const FriBidiJoiningType side =
      backwards ? FRIBIDI_MASK_JOINS_LEFT : FRIBIDI_MASK_JOINS_RIGHT;
  for (size_t seen = seen_before; seen < kJoiningReach && at < length; ++seen) {
    const CharacterTraits& traits = TraitsOf(static_cast<uint32_t>(codes[at]));
    if (!traits.transparent) return (traits.joining & side) != 0;
    if (backwards && at == 0) break;
    at = backwards ? at - 1 : at + 1;
  }
  return false;
}

// Whether a character's script is one of its own (not common to scripts,
// nor inherited from the character before it).
bool HasOwnScript(uint32_t code) {
  const GUnicodeScript script = ScriptOf(code);
  return script != G_UNICODE_SCRIPT_COMMON && script != G_UNICODE_SCRIPT_INHERITED &&
         script != G_UNICODE_SCRIPT_UNKNOWN;
}

// The last letter of [from, to) that is not transparent to joining, where
// characters transparent to joining follow it (*letter: the position
// after it), and the position after the last character of a script of its
// own before it within kScriptReach characters (*own; 0 where none is
// found).  Answers false where the piece does not end so.
bool LastLetterAndItsScript(const wchar_t* codes, size_t from, size_t to, size_t* letter,
                            size_t* own) {
  *letter = to;
  while (*letter > from && IsTransparentToJoining(static_cast<uint32_t>(codes[*letter - 1])))
    --*letter;
  if (*letter == from || *letter == to) return false;
  *own = *letter;
  while (*own > 0 && *letter - *own < kScriptReach &&
         !HasOwnScript(static_cast<uint32_t>(codes[*own - 1])))
    --*own;
  return true;
}

// Whether a character transparent to joining picks another font than the
// letter before it: an invisible format character of the Arabic block (the
// Arabic letter mark) stands in the face's own font, which is the
// letter's only where the face draws the letter itself (DejaVu Sans draws
// Arabic letters; the others take them from a fallback font).  Where the
// face is not known, it is taken to lack the letter.
bool PicksAFontOfItsOwn(uint32_t code, uint32_t letter, const VeskFaceDraws* face_draws) {
  if (code < 0x0600 || code > 0x06FF || g_unichar_type(code) != G_UNICODE_FORMAT) return false;
  return !face_draws || !(*face_draws)(letter);
}

// How many characters at the end of [from, to) stand past the end of the
// display system's run of the last letter there that is not transparent
// to joining: marks of another script than the letter's (a Hebrew point
// on an Arabic letter) start a script run of their own, an Arabic letter
// mark one of its font, and the shaper sees past a run only five
// characters of the text.  The letter's script is its own, else the last
// one of its own before it within kScriptReach characters (one not found,
// the letter's run is taken to reach the end).
size_t PastTheLastLettersRun(const wchar_t* codes, size_t from, size_t to,
                             const VeskFaceDraws* face_draws) {
  size_t letter = 0, own = 0;
  if (!LastLetterAndItsScript(codes, from, to, &letter, &own)) return 0;
  if (own == 0 || !HasOwnScript(static_cast<uint32_t>(codes[own - 1]))) return 0;
  const GUnicodeScript script = ScriptOf(static_cast<uint32_t>(codes[own - 1]));
  for (size_t k = letter; k < to; ++k) {
    const uint32_t code = static_cast<uint32_t>(codes[k]);
    if ((HasOwnScript(code) && ScriptOf(code) != script) ||
        PicksAFontOfItsOwn(code, static_cast<uint32_t>(codes[letter - 1]), face_draws))
      return to - k;
  }
  return 0;
}

// Whether [from, to) holds a character that is not transparent to joining.
bool HoldsALetter(const wchar_t* codes, size_t from, size_t to) {
  for (size_t k = from; k < to; ++k) {
    if (!IsTransparentToJoining(static_cast<uint32_t>(codes[k]))) return true;
  }
  return false;
}

// How many characters at the start of [from, to) stand before the display
// system's run of the first letter there that is not transparent to
// joining: an Arabic letter mark before it stands in a font of its own
// (PicksAFontOfItsOwn), and the shaper reads the text before a run only
// five characters back, from where the run starts.
size_t BeforeTheFirstLettersRun(const wchar_t* codes, size_t from, size_t to,
                                const VeskFaceDraws* face_draws) {
  size_t letter = from;
  while (letter < to && IsTransparentToJoining(static_cast<uint32_t>(codes[letter]))) ++letter;
  if (letter == to) return 0;
  for (size_t k = letter; k > from; --k) {
    if (PicksAFontOfItsOwn(static_cast<uint32_t>(codes[k - 1]),
                           static_cast<uint32_t>(codes[letter]), face_draws))
      return k - from;
  }
  return 0;
}

// The script of the script run a character stands in: its own, else that
// of the last character of a script of its own before it within
// kScriptReach characters; none where none is found.  *at: the first
// character read.
GUnicodeScript RunScriptAt(const wchar_t* codes, size_t position, size_t* at) {
  for (size_t k = position + 1; k > 0 && position + 1 - k < kScriptReach; --k) {
    *at = k - 1;
    if (HasOwnScript(static_cast<uint32_t>(codes[k - 1])))
      return ScriptOf(static_cast<uint32_t>(codes[k - 1]));
  }
  return G_UNICODE_SCRIPT_INVALID_CODE;
}

// Whether the character that the first letter of a piece [from, to)
// would join before it (the first one not transparent to joining,
// JoinsThePiece) stands in that letter's item of the text laid out whole;
// *read: the first character read to tell.  A piece starts there, at its
// own level and in its script, inside a cluster whose first character is
// of another level (a non-joiner, then a variation selector and a
// joiner, after an override's opener).  The character is of the item
// where no control of direction stands between it and the piece, nor
// between it and the character that gives it its level (a removed one
// takes the level of the one before it), and where its script run is the
// piece's.
bool JoinedInTheItem(const wchar_t* codes, size_t from, size_t to, size_t* read) {
  *read = from;
  if (from == 0 || !JoinsThePiece(codes, to, from, false)) return false;
  GUnicodeScript script = G_UNICODE_SCRIPT_INVALID_CODE;
  for (size_t k = from; k < to && script == G_UNICODE_SCRIPT_INVALID_CODE; ++k) {
    if (HasOwnScript(static_cast<uint32_t>(codes[k])))
      script = ScriptOf(static_cast<uint32_t>(codes[k]));
  }
  if (script == G_UNICODE_SCRIPT_INVALID_CODE || RunScriptAt(codes, from - 1, read) != script)
    return false;
  size_t k = from;
  for (size_t seen = 0; seen < kJoiningReach && k > 0; ++seen) {
    const uint32_t code = static_cast<uint32_t>(codes[--k]);
    *read = std::min(*read, k);
    if (VeskIsDirectionControl(code)) return false;
    if (!IsTransparentToJoining(code)) break;
  }
  for (; IsRemoved(static_cast<uint32_t>(codes[k])); --k) {
    if (k == 0) return false;
    *read = std::min(*read, k - 1);
    if (VeskIsDirectionControl(static_cast<uint32_t>(codes[k - 1]))) return false;
  }
  return true;
}

}  // namespace

bool VeskIsCombiningMark(uint32_t code) {
  switch (g_unichar_type(code)) {
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
}

bool VeskIsRemovedByTheAlgorithm(uint32_t code) {
  return VeskIsDirectionControl(code) || fribidi_get_bidi_type(code) == FRIBIDI_TYPE_BN;
}

// What JoinsThePiece reads on each side (five characters), the piece's
// own, and where the piece ends in characters transparent to joining
// after another, as far back as PastTheLastLettersRun reads for a script
// of its own.
void VeskLevelTextReads(const wxString& text, size_t from, size_t to, size_t* from_read,
                        size_t* to_read) {
  const wchar_t* codes = text.wc_str();
  *from_read = from >= kJoiningReach ? from - kJoiningReach : 0;
  *to_read = std::min(text.length(), to + kJoiningReach);
  size_t read = from;
  JoinedInTheItem(codes, from, to, &read);
  *from_read = std::min(*from_read, read);
  size_t letter = 0, own = 0;
  if (!LastLetterAndItsScript(codes, from, to, &letter, &own)) return;
  *from_read = std::min(*from_read, own > 0 ? own - 1 : 0);
}

wxString VeskLevelText(const wxString& text, size_t from, size_t to, bool right_to_left,
                       uint32_t carrier, std::vector<bool>* added,
                       const VeskFaceDraws* face_draws) {
  wxString handed;
  VeskLevelTextInto(text, from, to, right_to_left, carrier, &handed, added, face_draws);
  return handed;
}

void VeskLevelTextInto(const wxString& text, size_t from, size_t to, bool right_to_left,
                       uint32_t carrier, wxString* handed, std::vector<bool>* added,
                       const VeskFaceDraws* face_draws) {
  const wchar_t* codes = text.wc_str();
  const size_t length = text.length();
  // A word cut for its levels may be a million pieces of a character or
  // two: their texts are gathered on the stack and written over *handed
  // at once.  Beside its own characters a piece is handed at most seven: a
  // joiner before and one after, the override's opener and closer, a
  // carrier and two marks; and an opener before each closer of its own.
  // Which of them are added is gathered beside them, one byte each.
  wchar_t small[32];
  uint8_t small_added[32];
  std::wstring large;
  std::vector<uint8_t> large_added;
  wchar_t* gathered = small;
  uint8_t* gathered_added = small_added;
  if (2 * (to - from) + 7 > sizeof small / sizeof small[0]) {
    large.resize(2 * (to - from) + 7);
    gathered = &large[0];
    if (added) {
      large_added.resize(large.size());
      gathered_added = large_added.data();
    }
  }
  size_t count = 0;
  auto add = [&](uint32_t code, bool own) {
    if (added) gathered_added[count] = !own;
    gathered[count++] = static_cast<wchar_t>(code);
  };
  auto hand = [&]() {
    handed->assign(gathered, count);
    if (added) added->assign(gathered_added, gathered_added + count);
  };
  size_t i = from;
  // Marks that start the text stand on one dotted circle there too:
  // nothing may come before them, nor between them.
  while (from == 0 && i < to && IsMark(static_cast<uint32_t>(codes[i]))) add(codes[i++], true);
  // After such marks the text laid out whole goes on in their item (a
  // digit) or starts another, where an override's opener would end their
  // item or join it (the shaper then sets the last mark on it as on a
  // letter).  Left to right, such a piece stands at its paragraph's level
  // and takes that level alone too (every letter in it is of that
  // direction, and a paragraph without one is written from the left), so
  // it is handed as it stands, with the joiner after it where one joins.
  // Every opener in it is handed as a zero-width space, so its closers of
  // embeddings close nothing and stand as they are: the shaper places a
  // mark after such a closer otherwise than after a space (Open Sans).
  // Right to left the same holds: the override's opener would stand at
  // an odd level above the paragraph's, which the display system takes
  // from that opener, so the marks would stand in an item apart from what
  // follows them; a mark of the piece's direction after it makes its
  // paragraph right to left without one.
  if (i > from && carrier == 0) {
    for (; i < to; ++i) {
      const uint32_t code = static_cast<uint32_t>(codes[i]);
      add(code == 0x202C ? code : HandedAs(code), true);
    }
    if (JoinsThePiece(codes, length, to, false, PastTheLastLettersRun(codes, from, to, face_draws)))
      add(0x200D, false);
    if (right_to_left) add(0x200F, false);
    hand();
    return;
  }
  // Marks that start a piece elsewhere start a run of the text laid out
  // whole (the control before them is of another level): the shaper sees
  // no letter under them there, so the carrier stands before the override,
  // where it gives them its script but is not shaped with them.
  const bool carried_before =
      carrier && from > 0 && i < to && IsMark(static_cast<uint32_t>(codes[i]));
  if (carried_before) add(carrier, false);
  // Left to right, the joiner before the override stands in an item of
  // the paragraph's level: where the text laid out whole joins the piece
  // within its item, the joiner stands inside the override, after a mark
  // that gives it the piece's level.
  size_t read = 0;
  // A piece of characters transparent to joining alone (a run of
  // controls) has no letter whose run the joiners beside it stand apart
  // from: it is read through once, not from each end.
  const bool holds_a_letter = HoldsALetter(codes, from, to);
  const bool joins_before =
      i == from && from > 0 &&
      JoinsThePiece(codes, length, from - 1, true,
                    holds_a_letter ? BeforeTheFirstLettersRun(codes, from, to, face_draws) : 0);
  const bool joins_inside =
      joins_before && !right_to_left && JoinedInTheItem(codes, from, to, &read);
  if (joins_before && !joins_inside) add(0x200D, false);
  add(right_to_left ? 0x202E : 0x202D, false);
  if (carrier && !carried_before) add(carrier, false);
  // The algorithm gives a character it removes (a joiner, a control made a
  // zero-width space) the level of the one before it, and the paragraph's
  // level at the end: a mark of the override's direction keeps such
  // characters at the piece's ends at the piece's level, in its run, as
  // the whole text keeps them.
  const uint32_t mark = right_to_left ? 0x200F : 0x200E;
  if (joins_inside) {
    add(mark, false);
    add(0x200D, false);
  } else if (i < to && IsRemoved(static_cast<uint32_t>(codes[i]))) {
    add(mark, false);
  }
  // A pair of the piece's own controls of embedding or override (an
  // opener and the closer that closes it, with nothing the algorithm keeps
  // between them) stays as it is: it leaves the levels the override's.
  // Any other closer stays itself after an opener of the override's
  // direction that it closes, and any other opener after a mark stays
  // itself before a closer, so that the levels stay the override's: the
  // shaper places marks beside such a control against its glyph, which
  // another invisible character would not stand in for in every face (Open
  // Sans).  Any other opener is a zero-width space.  An added character
  // where a glyph cluster holds the control (a ligature across it) would
  // take a share of the cluster's columns, which the word laid out whole
  // shares among its own characters alone (DejaVu Sans bold italic): a
  // pair's own are all there is of it.
  size_t paired = 0;  // the openers of pairs handed, not yet closed
  const size_t own_from = i;
  const std::vector<bool> closed = ClosedOpeners(codes, own_from, to);
  for (; i < to; ++i) {
    const uint32_t code = static_cast<uint32_t>(codes[i]);
    if (code == 0x202C) {
      if (paired > 0)
        --paired;
      else
        add(right_to_left ? 0x202E : 0x202D, false);
      add(code, true);
    } else if (!closed.empty() && closed[i - own_from]) {
      ++paired;
      add(code, true);
    } else if (IsEmbeddingOpener(code) && i > from &&
               !VeskIsDirectionControl(static_cast<uint32_t>(codes[i - 1])) &&
               IsMark(static_cast<uint32_t>(codes[i - 1]))) {
      add(code, true);
      add(0x202C, false);
    } else {
      add(HandedAs(code), true);
    }
  }
  // The joiner after the piece stands as far from its last letter's run
  // as the character it stands for: right after the piece's own
  // characters where marks of another script end the piece.
  const size_t past = holds_a_letter ? PastTheLastLettersRun(codes, from, to, face_draws) : 0;
  const bool joins_after = JoinsThePiece(codes, length, to, false, past);
  if (joins_after && past > 0) add(0x200D, false);
  // Marks that end a piece (before the characters the algorithm removes)
  // may stand in an item with no letter of theirs, as the text laid out
  // whole ends it after them; the shaper places such marks against a
  // character that is no mark after them in their item (a mark of
  // direction, the override's closer) otherwise (DejaVu Serif, Open
  // Sans).  There the first variation selector, a mark without ink that
  // stays in the font and the item of what it follows (the combining
  // grapheme joiner picks a font of its own), keeps the removed characters
  // at the piece's level instead, and the closer is left out where
  // nothing follows it (the paragraph's end closes the override).
  size_t last = to;
  while (last > from && IsRemoved(static_cast<uint32_t>(codes[last - 1]))) --last;
  const bool ends_in_marks = last > from && IsMark(static_cast<uint32_t>(codes[last - 1]));
  if (last < to) add(ends_in_marks ? 0xFE00 : mark, false);
  if (!ends_in_marks || (joins_after && past == 0)) add(0x202C, false);
  if (joins_after && past == 0) add(0x200D, false);
  hand();
}
