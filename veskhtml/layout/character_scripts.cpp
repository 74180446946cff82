// The script each character of a text takes in the display system's
// itemisation, and the carriers that give a piece of a cut word the
// script it takes in the whole word (shaped_text.h).
#include "pango_text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// The characters Pango's script runs pair, each opener before its closer
// (both common to all scripts), in the order of their codes.
const gunichar kPairedCharacters[] = {
    0x0028, 0x0029, 0x003C, 0x003E, 0x005B, 0x005D, 0x007B, 0x007D, 0x00AB, 0x00BB, 0x2018,
    0x2019, 0x201C, 0x201D, 0x2039, 0x203A, 0x2045, 0x2046, 0x207D, 0x207E, 0x208D, 0x208E,
    0x27E6, 0x27E7, 0x27E8, 0x27E9, 0x27EA, 0x27EB, 0x27EC, 0x27ED, 0x27EE, 0x27EF, 0x2983,
    0x2984, 0x2985, 0x2986, 0x2987, 0x2988, 0x2989, 0x298A, 0x298B, 0x298C, 0x298D, 0x298E,
    0x298F, 0x2990, 0x2991, 0x2992, 0x2993, 0x2994, 0x2995, 0x2996, 0x2997, 0x2998, 0x29FC,
    0x29FD, 0x2E02, 0x2E03, 0x2E04, 0x2E05, 0x2E09, 0x2E0A, 0x2E0C, 0x2E0D, 0x2E1C, 0x2E1D,
    0x2E20, 0x2E21, 0x2E22, 0x2E23, 0x2E24, 0x2E25, 0x2E26, 0x2E27, 0x2E28, 0x2E29, 0x3008,
    0x3009, 0x300A, 0x300B, 0x300C, 0x300D, 0x300E, 0x300F, 0x3010, 0x3011, 0x3014, 0x3015,
    0x3016, 0x3017, 0x3018, 0x3019, 0x301A, 0x301B, 0xFE59, 0xFE5A, 0xFE5B, 0xFE5C, 0xFE5D,
    0xFE5E, 0xFF08, 0xFF09, 0xFF3B, 0xFF3D, 0xFF5B, 0xFF5D, 0xFF5F, 0xFF60, 0xFF62, 0xFF63};

// A character's place in kPairedCharacters (even for an opener, odd for a
// closer), or -1.
int PairIndex(gunichar code) {
  if (code < 0x28 || (code > 0x7D && code < 0xAB)) return -1;
  const gunichar* const end = std::end(kPairedCharacters);
  const gunichar* found = std::lower_bound(std::begin(kPairedCharacters), end, code);
  return found != end && *found == code ? int(found - std::begin(kPairedCharacters)) : -1;
}

// The characters of a script of their own that may be one of a pair
// (Tibetan and Ogham brackets), whose runs are left to Pango.
bool OwnScriptBracket(gunichar code) {
  return (code >= 0x0F3A && code <= 0x0F3D) || code == 0x169B || code == 0x169C;
}

// Pango's script runs, followed here: a run takes the script of its first
// character of a script of its own, and ends before a character of
// another; the characters of no script of their own take the run's.  An
// opener takes the script of the run it stands in (the one the run takes
// once it has one), and its closer the opener's: the closer finds the
// nearest opener of its pair still open, closing those above it, or
// closes them all where none is open.  Pango keeps at most 128 openers
// open; past kDeepestOpen, and for a bracket of a script of its own, the
// runs are left to Pango: false, *scripts then all 0 again.
class ScriptRuns {
public:
  explicit ScriptRuns(std::vector<uint8_t>* scripts) : scripts_(*scripts) {}

  bool Read(const wxString& text) {
    const wchar_t* codes = text.wc_str();
    for (size_t i = 0; i < text.length(); ++i) {
      const gunichar code = static_cast<gunichar>(codes[i]);
      const Known& known = KnownOf(code);
      // Most characters are of no pair: such a character only goes on in
      // the run or starts another.
      if (known.pair < 0 && !known.own_bracket) {
        if (known.own) Step(i, known.script);
        continue;
      }
      int script = known.script;
      const int pair = known.pair;
      size_t opener = kNone;
      if (pair >= 0 && pair % 2 == 0) {
        if (open_.size() >= kDeepestOpen) return Fail();
        open_.push_back(Opener{pair, run_});
      } else if (pair >= 0) {
        opener = Close(pair - 1);
        if (opener != kNone) script = open_[opener].script;
      } else if (known.own_bracket) {
        return Fail();
      }
      Step(i, script);
      if (opener != kNone) open_.resize(opener);
      from_ = std::min(from_, open_.size());
    }
    std::fill(scripts_.begin() + run_start_, scripts_.end(), uint8_t(run_));
    return true;
  }

private:
  static constexpr size_t kDeepestOpen = 64;
  static constexpr size_t kNone = SIZE_MAX;
  struct Opener {
    int pair;
    int script;
  };

  // What is read of a character.  A word holds few different characters
  // (a hundred thousand of a few dozen controls and joiners), so each is
  // looked up while it stays among the last ones read: each has a place
  // of its own here, shared with those alike in their low bits once
  // folded with the next ones.
  struct Known {
    uint64_t key;  // the character plus one; 0 for a place not yet filled
    int script;
    int pair;
    bool own;  // of a script of its own
    bool own_bracket;
  };

  const Known& KnownOf(gunichar code) {
    Known& known = known_[(code ^ (code >> 8)) & 255];
    if (known.key != uint64_t(code) + 1) {
      known.key = uint64_t(code) + 1;
      known.script = g_unichar_get_script(code);
      known.pair = PairIndex(code);
      known.own = VeskIsOwnScript(known.script);
      known.own_bracket = OwnScriptBracket(code);
    }
    return known;
  }

  // The nearest opener of `pair` still open, those above it closed; kNone,
  // all closed, where there is none.
  size_t Close(int pair) {
    size_t k = open_.size();
    while (k > 0 && open_[k - 1].pair != pair) --k;
    open_.resize(k);
    from_ = std::min(from_, open_.size());
    return k > 0 ? k - 1 : kNone;
  }

  // A character of `script` at i: in the run, which takes its script where
  // it has none yet (and so do the openers opened in it), or the start of
  // a new run.
  void Step(size_t i, int script) {
    if (!VeskIsOwnScript(script)) return;
    if (!VeskIsOwnScript(run_)) {
      run_ = script;
      for (size_t k = from_; k < open_.size(); ++k) open_[k].script = script;
      return;
    }
    if (script == run_) return;
    std::fill(scripts_.begin() + run_start_, scripts_.begin() + i, uint8_t(run_));
    run_start_ = i;
    run_ = script;
    from_ = open_.size();
  }

  bool Fail() {
    std::fill(scripts_.begin(), scripts_.begin() + run_start_, uint8_t(0));
    return false;
  }

  std::vector<uint8_t>& scripts_;
  std::vector<Opener> open_;
  Known known_[256] = {};
  size_t from_ = 0;  // the first opener opened in the run
  size_t run_start_ = 0;
  int run_ = G_UNICODE_SCRIPT_COMMON;
};

}  // namespace

bool VeskIsOwnScript(int script) {
  return script > G_UNICODE_SCRIPT_INHERITED && script != G_UNICODE_SCRIPT_UNKNOWN;
}

// Pango's script runs are read over the text's UTF-8 form, one pass,
// only where the text holds what ScriptRuns leaves to it (a word of a
// thousand characters of brackets and two scripts costs a third less so).
std::vector<uint8_t> VeskCharacterScripts(const wxString& text) {
  std::vector<uint8_t> scripts(text.length(), 0);
  if (text.empty() || ScriptRuns(&scripts).Read(text)) return scripts;
  const VeskUTF8Form utf8(text.wc_str(), text.length());
  PangoScriptIter* iter = pango_script_iter_new(utf8.data(), static_cast<int>(utf8.size()));
  size_t i = 0;
  do {
    const char *start = nullptr, *end = nullptr;
    PangoScript script = PANGO_SCRIPT_COMMON;
    pango_script_iter_get_range(iter, &start, &end, &script);
    for (const char* at = start; at < end && i < scripts.size(); at = g_utf8_next_char(at))
      scripts[i++] = static_cast<uint8_t>(std::max(0, std::min(255, int(script))));
  } while (pango_script_iter_next(iter));
  pango_script_iter_free(iter);
  return scripts;
}

uint32_t VeskCarrierOf(uint8_t script) {
  switch (script) {
    case G_UNICODE_SCRIPT_ARABIC:
      return 0x061C;
    case G_UNICODE_SCRIPT_HEBREW:
      return 0x05D0;
    case G_UNICODE_SCRIPT_LATIN:
      return 'a';
    default:
      return 0;
  }
}

uint32_t VeskScriptCarrier(const wxString& text, size_t from, size_t to, uint8_t script) {
  const uint32_t carrier = VeskCarrierOf(script);
  if (!carrier) return 0;
  // Marks that start a piece inside the text are an item of their own in
  // the text laid out whole: the carrier before the override, shaped as
  // nothing with the opener, keeps the opener out of their item even where
  // they are of its script (a Hebrew point cut from the bracket under it).
  if (from > 0 && from < to && VeskIsCombiningMark(text[from].GetValue())) return carrier;
  wxString::const_iterator it = text.begin() + from;
  for (size_t i = from; i < to; ++i, ++it) {
    if (g_unichar_get_script((*it).GetValue()) == GUnicodeScript(script)) return 0;
  }
  return carrier;
}

bool VeskCarrierShapedAsNothing(uint32_t carrier) { return carrier != 0 && carrier != 0x061C; }
