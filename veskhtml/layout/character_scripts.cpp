// The script each character of a text takes in the display system's
// itemisation, and the carriers that give a piece of a cut word the
// script it takes in the whole word (shaped_text.h).
#include "pango_text.h"

#include <algorithm>

namespace {

// Whether a character common to all scripts may be one of a pair (a
// bracket, a quotation mark, a sign that has a mirror image), which
// Pango's script runs give the script of its opening one.
bool MayBePaired(gunichar code) {
  gunichar mirror = 0;
  switch (g_unichar_type(code)) {
    case G_UNICODE_OPEN_PUNCTUATION:
    case G_UNICODE_CLOSE_PUNCTUATION:
    case G_UNICODE_INITIAL_PUNCTUATION:
    case G_UNICODE_FINAL_PUNCTUATION:
      return true;
    default:
      return g_unichar_get_mirror_char(code, &mirror);
  }
}

// The scripts as Pango's script runs give them over a text without a
// character that may be paired: a run takes the script of its first
// character of a script of its own, and ends before a character of
// another; the characters of no script of their own take the run's.
// False, *scripts all 0 again, where the text holds such a character.
bool ScriptsOfRuns(const wxString& text, std::vector<uint8_t>* scripts) {
  const wchar_t* codes = text.wc_str();
  const size_t length = text.length();
  int run = G_UNICODE_SCRIPT_COMMON;
  size_t run_start = 0;
  for (size_t i = 0; i < length; ++i) {
    const gunichar code = static_cast<gunichar>(codes[i]);
    const int script = g_unichar_get_script(code);
    if (script == G_UNICODE_SCRIPT_COMMON && MayBePaired(code)) {
      std::fill(scripts->begin(), scripts->begin() + run_start, uint8_t(0));
      return false;
    }
    if (!VeskIsOwnScript(script)) continue;
    if (VeskIsOwnScript(run) && script != run) {
      std::fill(scripts->begin() + run_start, scripts->begin() + i, uint8_t(run));
      run_start = i;
    }
    run = script;
  }
  std::fill(scripts->begin() + run_start, scripts->end(), uint8_t(run));
  return true;
}

}  // namespace

bool VeskIsOwnScript(int script) {
  return script > G_UNICODE_SCRIPT_INHERITED && script != G_UNICODE_SCRIPT_UNKNOWN;
}

// Pango's script runs are read over the text's UTF-8 form, one pass,
// where the text holds a character that may be paired; without one, its
// runs are as simply found without Pango (the text's UTF-8 form and
// Pango's iterator cost a word of a million characters of many scripts a
// twentieth of its set).
std::vector<uint8_t> VeskCharacterScripts(const wxString& text) {
  std::vector<uint8_t> scripts(text.length(), 0);
  if (text.empty() || ScriptsOfRuns(text, &scripts)) return scripts;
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
