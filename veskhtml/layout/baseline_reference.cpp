// The baselines the display system stands a line's runs on
// (VeskBaselineReference, shaped_text.h): whether a word holds a character
// of a script of another baseline than the roman one, the reference of
// each of its lines (a letter of the script of the line's first item, in
// that item's font) and the letter that gives a piece's common characters
// their script after it.  The word cell's pieces are handed after them
// (handed_text.cpp), so that each stands on the baseline it stands on in
// the word laid out whole.
#include "pango_text.h"

#include <hb-glib.h>
#include <hb-ot.h>

#include "word_pieces.h"

namespace {

// Whether a character's script has a baseline of its own in a horizontal
// line (the shaper's own table: ideographic for Han, kana, Hangul and
// Bopomofo, hanging for Devanagari, Bengali, Tibetan and their kin).  The
// scripts below U+0900 (Latin to Arabic and Thaana) stand on the roman
// one, as do the common and inherited characters, among them all of
// General Punctuation (U+2000 to U+206F: the spaces, joiners and marks of
// direction a long word may be made of, told here without the tables).
bool HasBaselineOfItsOwn(uint32_t code) {
  if (code < 0x0900 || (code >= 0x2000 && code <= 0x206F)) return false;
  const hb_script_t script = hb_glib_script_to_script(g_unichar_get_script(code));
  return hb_ot_layout_get_horizontal_baseline_tag_for_script(script) !=
         HB_OT_LAYOUT_BASELINE_TAG_ROMAN;
}

bool HasOwnScript(wxUniChar c) { return VeskIsOwnScript(g_unichar_get_script(c.GetValue())); }

// The family of the font of the first item, in the text's order, of the
// last line of a text laid out in the device context's font, in a
// paragraph of the given direction.
wxString FirstItemFamily(wxDC& dc, const wxString& text, bool right_to_left) {
  VeskLayoutPtr layout = VeskNewLayout(dc, text);
  VeskSetParagraphDirection(layout.get(), right_to_left);
  const int lines = pango_layout_get_line_count(layout.get());
  const PangoLayoutLine* line = pango_layout_get_line_readonly(layout.get(), lines - 1);
  const PangoItem* first = nullptr;
  for (GSList* r = line ? line->runs : nullptr; r; r = r->next) {
    const PangoItem* item = static_cast<const PangoGlyphItem*>(r->data)->item;
    if (item->analysis.font && (!first || item->offset < first->offset)) first = item;
  }
  if (!first) return wxString();
  PangoFontDescription* description = pango_font_describe(first->analysis.font);
  const char* family = pango_font_description_get_family(description);
  const wxString found = family ? wxString::FromUTF8(family) : wxString();
  pango_font_description_free(description);
  return found;
}

// Whether a piece [first, end) of a word is handed after its line's
// reference: a piece whose first letter of a script of its own stands on
// the roman baseline, as the reference does, stands alone where it stands
// in the word (its first item takes that letter's script), as does a
// piece of no such letter.
bool NeedsTheReference(const wxString& word, size_t first, size_t end,
                       const VeskBaselineReference& reference) {
  if (HasBaselineOfItsOwn(reference.letter)) return true;
  for (size_t k = first; k < end; ++k) {
    if (HasOwnScript(word[k])) return HasBaselineOfItsOwn(word[k].GetValue());
  }
  return false;
}

}  // namespace

bool VeskHoldsBaselineScript(const wxString& text) {
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    if (HasBaselineOfItsOwn((*it).GetValue())) return true;
  }
  return false;
}

// The line's first item takes the script of the run of one script it
// starts: that of its first character of a script of its own, unless
// common characters start it after such a character earlier in its
// paragraph (before a line separator), whose run they go on.  Its font
// is the one the display system picks for the line's characters up to the
// first that picks a font: those are laid out, with the letter before
// them or after them, in a paragraph of the line's direction.  The letter
// before is the last of a script of its own read so far in the paragraph
// (the lines come in order), the letter after the first ahead of it.
void VeskBaselineReferences::Find(wxDC& dc, const wxString& word, size_t paragraph,
                                  size_t first, size_t end, bool right_to_left) {
  if (paragraph != m_paragraph) {
    m_paragraph = paragraph;
    m_read = paragraph;
    m_before = m_ahead = SIZE_MAX;
  }
  for (; m_read < first; ++m_read) {
    if (HasOwnScript(word[m_read])) m_before = m_read;
  }
  size_t font = first;
  while (font < end && !VeskPicksAFont(word[font])) ++font;
  size_t letter = m_before;
  wxString text;
  if (first < word.length() && HasOwnScript(word[first])) {
    letter = first;
  } else if (letter != SIZE_MAX) {
    text = wxString(word[letter]) + wxUniChar(0x2028);
  } else {
    if (m_ahead == SIZE_MAX || m_ahead < first) {
      m_ahead = first;
      while (m_ahead < word.length() && !VeskIsParagraphEnd(word[m_ahead]) &&
             !HasOwnScript(word[m_ahead]))
        ++m_ahead;
    }
    letter = m_ahead;
  }
  if (letter >= word.length() || !HasOwnScript(word[letter])) return;
  text += word.substr(first, std::min(end, font + 1) - first);
  if (letter > font) text += word[letter];
  const wxString family = FirstItemFamily(dc, text, right_to_left);
  size_t index = 0;
  while (index < m_families.size() && m_families[index] != family) ++index;
  if (index == m_families.size()) m_families.push_back(family);
  const uint32_t code = word[letter].GetValue();
  if (!m_first.empty() && m_letter.back() == code && m_family.back() == index) return;
  m_first.push_back(static_cast<uint32_t>(first));
  m_letter.push_back(code);
  m_family.push_back(static_cast<uint32_t>(index));
}

VeskBaselineReference VeskBaselineReferences::Of(size_t at) const {
  const auto after = std::upper_bound(m_first.begin(), m_first.end(), at);
  if (after == m_first.begin()) return VeskBaselineReference{0, nullptr, 0};
  const size_t k = size_t(after - m_first.begin()) - 1;
  return VeskBaselineReference{m_letter[k], &m_families[m_family[k]], m_family[k]};
}

uint32_t VeskScriptLead(const wxString& text, size_t from, size_t to, uint32_t carrier,
                        const VeskBaselineReference& reference) {
  if (!reference.letter || carrier || from >= to || HasOwnScript(text[from])) return 0;
  for (size_t k = from + 1; k < to; ++k) {
    if (!HasOwnScript(text[k])) continue;
    const uint32_t code = text[k].GetValue();
    return g_unichar_get_script(code) == g_unichar_get_script(reference.letter) ? 0 : code;
  }
  return 0;
}

VeskHanding VeskHandingOf(const wxString& word, size_t first, size_t end, uint32_t carrier,
                          const VeskBaselineReferences* references) {
  VeskHanding handing;
  handing.carrier = carrier;
  if (!references || (first == 0 && !word.empty() && VeskIsCombiningMark(word[0].GetValue())))
    return handing;
  const VeskBaselineReference reference = references->Of(first);
  if (!reference.letter || !NeedsTheReference(word, first, end, reference)) return handing;
  handing.reference = reference;
  handing.lead = VeskScriptLead(word, first, end, carrier, handing.reference);
  return handing;
}
