// Where the grapheme clusters of a text begin (shaped_text.h), by the
// display system's rules (Pango's cursor positions) but for conjuncts,
// which Unicode keeps one cluster: the smallest parts a selection takes
// in a shaped word, and where a word is cut into pieces.
#include "pango_text.h"

#include <algorithm>
#include <iterator>

namespace {

// The viramas that join the consonant after them into a conjunct, and
// those consonants (Devanagari, Bengali, Gujarati, Oriya, Telugu and
// Malayalam), inclusive ranges.
const uint32_t kLinkers[] = {0x094D, 0x09CD, 0x0ACD, 0x0B4D, 0x0C4D, 0x0D4D};
constexpr struct {
  uint32_t first, last;
} kConsonants[] = {
    {0x0915, 0x0939}, {0x0958, 0x095F}, {0x0978, 0x097F}, {0x0995, 0x09B9}, {0x09DC, 0x09DF},
    {0x09F0, 0x09F1}, {0x0A95, 0x0AB9}, {0x0AF9, 0x0AF9}, {0x0B15, 0x0B39}, {0x0B5C, 0x0B5F},
    {0x0B71, 0x0B71}, {0x0C15, 0x0C39}, {0x0C58, 0x0C5A}, {0x0D15, 0x0D3A},
};
static_assert(kConsonants[0].first == kVeskFirstConjunctConsonant &&
                  kConsonants[std::size(kConsonants) - 1].last == kVeskLastConjunctConsonant,
              "VeskStartsCluster passes over the characters outside the consonants' ranges");

bool IsLinker(uint32_t code) {
  return std::find(std::begin(kLinkers), std::end(kLinkers), code) != std::end(kLinkers);
}

bool IsConjunctConsonant(uint32_t code) {
  for (const auto& range : kConsonants) {
    if (code < range.first) return false;
    if (code <= range.last) return true;
  }
  return false;
}

}  // namespace

// The display system's text layout still puts a cursor position inside a
// conjunct (between a virama, maybe followed by a zero-width joiner, and
// the consonant after it), where Unicode now keeps the conjunct one
// cluster; a selection never ends there.
bool VeskInsideConjunct(const wchar_t* text, size_t i) {
  if (!IsConjunctConsonant(text[i])) return false;
  size_t before = i - 1;
  if (text[before] == 0x200D && before > 0) --before;
  return IsLinker(text[before]);
}

namespace {

// The characters that are a grapheme cluster of their own whatever stands
// around them (the controls of the grapheme rules: C0 and C1 controls but
// the line ends, and the invisible format characters but the joiners and
// the marks that join what follows), inclusive ranges.
const struct {
  uint32_t first, last;
} kStandingAlone[] = {
    {0x0000, 0x0009}, {0x000B, 0x000C}, {0x000E, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD},
    {0x061C, 0x061C}, {0x180E, 0x180E}, {0x200B, 0x200B}, {0x200E, 0x200F}, {0x2028, 0x202E},
    {0x2060, 0x2064}, {0x2066, 0x206F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB},
};

bool StandsAlone(uint32_t code) {
  for (const auto& range : kStandingAlone) {
    if (code < range.first) return false;
    if (code <= range.last) return true;
  }
  return false;
}

// A stretch of characters that stand alone that is worth passing over
// when the display system's rules are asked for a text's clusters.
const size_t kLongStretch = 64;
// Marks in `starts` the clusters that begin in [from, to) of the text, a
// piece that starts and ends at the ends of the text or next to characters
// that stand alone, by the display system's rules.  The rules for a script
// (those of Indic scripts join a joiner with both its neighbours) are
// those of the script of the run the piece's first characters continue in
// the text: a character of that script (`context`, 0 for none) is handed
// over before the piece.  Without one, the piece is read where it stands
// in the text (a word of a million characters may be one piece).
void MarkClusterStarts(const wxString& text, size_t from, size_t to, wchar_t context,
                       std::vector<bool>* starts) {
  const size_t before = context ? 1 : 0;
  wxString piece;
  if (context) {
    piece += wxUniChar(static_cast<uint32_t>(context));
    piece += text.substr(from, to - from);
  }
  const wchar_t* codes = context ? piece.wc_str() : text.wc_str() + from;
  const size_t length = before + to - from;
  const VeskUTF8Form utf8(codes, length);
  std::vector<PangoLogAttr> attributes(length + 1);
  pango_get_log_attrs(utf8.data(), static_cast<int>(utf8.size()), -1,
                      pango_language_get_default(), attributes.data(),
                      static_cast<int>(attributes.size()));
  for (size_t i = 0; i < to - from; ++i)
    (*starts)[from + i] = i == 0 || VeskStartsCluster(codes, attributes.data(), before + i);
}

// Moves *scanned on to `to`, keeping in *scripted the last character passed
// that is of a script of its own (neither common to all scripts nor
// inherited from the character before): the script of the run the text
// at `to` continues in.
void FollowScripts(const wchar_t* codes, size_t to, size_t* scanned, wchar_t* scripted) {
  for (; *scanned < to; ++*scanned) {
    const GUnicodeScript script = g_unichar_get_script(static_cast<gunichar>(codes[*scanned]));
    if (script != G_UNICODE_SCRIPT_COMMON && script != G_UNICODE_SCRIPT_INHERITED &&
        script != G_UNICODE_SCRIPT_UNKNOWN)
      *scripted = codes[*scanned];
  }
}

bool IsJoiner(wchar_t code) { return code == 0x200C || code == 0x200D; }

// Where the stretch of characters that stand alone that starts at `from`
// ends.
size_t StretchEnd(const wchar_t* codes, size_t length, size_t from) {
  while (from < length && StandsAlone(codes[from])) ++from;
  return from;
}

}  // namespace

// The display system's rules take some 150 ns a character; long stretches
// of characters that stand alone (a word of zero-width spaces) are passed
// over, each character a cluster, and the rules asked for the pieces
// between them, whose clusters nothing beyond such a character changes.
// A piece in which no two characters that do not stand alone follow each
// other (a mark of direction after each letter) is all clusters of one
// character, unless one of them is a joiner (ZWJ or ZWNJ: the display
// system's rules break after neither, nor before a ZWJ): the rules are
// asked only then.
std::vector<bool> VeskClusterStarts(const wxString& text) {
  const size_t length = text.length();
  std::vector<bool> starts(length, true);
  const wchar_t* codes = text.wc_str();
  size_t scanned = 0;    // of the characters read for their scripts
  wchar_t scripted = 0;  // the last of them of a script of its own
  for (size_t i = 0; i < length;) {
    size_t end = StretchEnd(codes, length, i);
    if (end - i < kLongStretch && end < length) {
      // A piece up to the next long stretch (or the end), asked of the rules.
      bool one_by_one = true, joins = false;
      while (end < length) {
        const size_t own = end;
        for (; end < length && !StandsAlone(codes[end]); ++end)
          joins = joins || IsJoiner(codes[end]);
        one_by_one = one_by_one && (end == own || (end - own == 1 && !IsJoiner(codes[own])));
        const size_t stretch_end = StretchEnd(codes, length, end);
        if (stretch_end - end >= kLongStretch) break;
        end = stretch_end;
      }
      // The rules join a joiner with a character that stands alone next to
      // it, so a piece asked reaches a character into the long stretches
      // beside it (whose other characters the joiner cannot reach).
      // A joiner's rules may also depend on the script of the run it stands
      // in, which a letter before the stretch may have begun.
      if (!one_by_one) {
        const size_t from = i > 0 && StandsAlone(codes[i - 1]) ? i - 1 : i;
        if (joins && from > 0) FollowScripts(codes, from, &scanned, &scripted);
        MarkClusterStarts(text, from, end < length ? end + 1 : end,
                          joins && from > 0 ? scripted : 0, &starts);
      }
    }
    i = end;
  }
  return starts;
}
