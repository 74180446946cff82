// Fonts and colours in the HTML handler (html_handler.h): the stack of text
// attributes, fonts by key with their space metrics, the font part of
// font, p, pre, h1-h3 and center, and the inline elements b, i, em, u, sup,
// sub and sc.
#include "veskhtml/window/html_handler.h"

#include <algorithm>

#include <wx/dc.h>

#include "veskhtml/layout/container.h"
#include "veskhtml/layout/inline_cells.h"
#include "veskhtml/reader/tag.h"
#include "veskhtml/reader/utf8.h"
#include "veskhtml/reader/values.h"

namespace {

// The largest point size a page can ask for.
const int64_t kMaxPointSize = 1000;

}  // namespace

// ---------------------------------------------------------------------------
// The attribute stack

void VeskQDHTMLHandler::ResetTextAttributes() {
  // The stack always keeps a default entry at its bottom.
  m_attrStack.clear();
  m_attrStack.push_back(VeskHtmlTextAttributes());
}

VeskHtmlTextAttributes VeskQDHTMLHandler::PopTextAttributes() {
  // The bottom entry is never removed, so an unmatched end tag leaves the defaults. The new top is
  // returned.
  if (m_attrStack.size() > 1) m_attrStack.pop_back();
  return m_attrStack.back();
}

void VeskQDHTMLHandler::PushTextAttributes(const VeskHtmlTextAttributes& attributes) {
  m_attrStack.push_back(attributes);
}

void VeskQDHTMLHandler::PushToggledItalic() {
  VeskHtmlTextAttributes attributes = TopAttributes();
  // Toggling lets nested italics turn back to upright.
  attributes.m_italic = !attributes.m_italic;
  PushTextAttributes(attributes);
}

void VeskQDHTMLHandler::PushSmallCapsSize() {
  VeskHtmlTextAttributes attributes = TopAttributes();
  // Small caps use three quarters of the current size, clamped; 100 gives 75.
  attributes.m_sizePercent = VeskClampSizePercent(int64_t(attributes.m_sizePercent) * 3 / 4);
  PushTextAttributes(attributes);
}

wxColour VeskQDHTMLHandler::GetTextColour() const { return TopAttributes().m_textColour; }
int VeskQDHTMLHandler::GetFontSize() const { return TopAttributes().m_sizePercent; }
int VeskQDHTMLHandler::GetScriptBaseline() const { return TopAttributes().m_scriptBaseline; }

bool VeskQDHTMLHandler::GetUnderline() const {
  // False on an empty stack, where TopAttributes is not consulted.
  return !m_attrStack.empty() && TopAttributes().m_underline;
}

// ---------------------------------------------------------------------------
// Fonts

wxFont VeskQDHTMLHandler::GetFont(const VeskHtmlTextAttributes& attributes, bool use_cache,
                                  const std::string& key) {
  // The key must describe these attributes, since a cached font is returned without looking at
  // them.
  if (use_cache) {
    auto found = m_fontCache.find(key);
    if (found != m_fontCache.end()) return found->second;
  }
  // A magnification of 100 and a size of 100 percent give 13 points. The result is clamped between
  // 1 and kMaxPointSize.
  int64_t points = int64_t(m_magnification) * attributes.m_sizePercent * 13 / 10000;
  points = std::min(std::max<int64_t>(points, 1), kMaxPointSize);
  const wxFont font(static_cast<int>(points), wxFONTFAMILY_DEFAULT,
                    attributes.m_italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL,
                    attributes.m_bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL, false,
                    attributes.m_faceName, wxFONTENCODING_DEFAULT);
  if (use_cache) m_fontCache.emplace(key, font);
  return font;
}

wxFont VeskQDHTMLHandler::CreateCurrentFont() {
  const std::string key = TopAttributes().GetFontKey();
  const wxFont font = GetFont(TopAttributes(), true, key);
  // The device context's font and the space metrics change only when the key changes.
  if (key != m_fontKey) {
    m_dc->SetFont(font);
    m_fontWordExtents = &m_wordExtents[key];
    auto found = m_spaceMetrics.find(key);
    // The width, height and descent of a space are measured once per key through the device
    // context and reused after that.
    if (found == m_spaceMetrics.end()) {
      wxCoord width = 0, height = 0, descent = 0;
      m_dc->GetTextExtent(" ", &width, &height, &descent);
      found = m_spaceMetrics.emplace(key, Extent{width, height, descent}).first;
    }
    m_spaceWidth = found->second.width;
    m_spaceHeight = found->second.height;
    m_spaceDescent = found->second.descent;
    m_fontKey = key;
  }
  return font;
}

void VeskQDHTMLHandler::AppendFontCell() {
  const wxFont font = CreateCurrentFont();
  m_container->AppendCell(new VeskHtmlFontCell(font, GetUnderline()));
}

void VeskQDHTMLHandler::AppendColourCell(const wxColour& colour, int flags) {
  m_container->AppendCell(new VeskHtmlColourCell(colour, flags));
}

std::vector<wxString> VeskQDHTMLHandler::SplitString(const wxString& text,
                                                     const wxString& delimiters) {
  std::vector<wxString> pieces;
  wxString piece;
  // Any delimiter character ends a piece and empty pieces are dropped. "Arial, Sans" with ","
  // gives "Arial" and " Sans".
  for (wxUniChar c : text) {
    if (delimiters.find(c) == wxString::npos) {
      piece += c;
    } else if (!piece.empty()) {
      pieces.push_back(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  // When no piece remains, the whole text is returned, so the result always has at least one
  // entry.
  if (pieces.empty()) pieces.push_back(text);
  return pieces;
}

// ---------------------------------------------------------------------------
// font and the font part of the block elements

// 13 steps make the base size (100 percent).
bool VeskQDHTMLHandler::ReadSizeSteps(const VeskHtmlTag& tag, const wxString& parameter,
                                      int current_percent, int* percent) {
  int32_t number = 0;
  if (!tag.GetParamAsInt(parameter, &number)) return false;
  int64_t steps = number;
  const wxString value = tag.GetParam(parameter);
  // A leading sign makes the value relative to the current size in steps. With 100 percent (13
  // steps), "+2" gives 15 steps, which is 115 percent; an absolute "20" gives 153 percent. A value
  // that is not a number returns false and leaves *percent unchanged.
  if (value[0] == '+' || value[0] == '-') steps += int64_t(current_percent) * 13 / 100;
  steps = std::min<int64_t>(std::max<int64_t>(steps, 7), 32);
  *percent = static_cast<int>(steps * 100 / 13);
  return true;
}

void VeskQDHTMLHandler::HandleFontTag(const std::string& name,
                                      const VeskAttributeMap& attributes) {
  const VeskHtmlTag tag(VeskFromUTF8(name), attributes);
  const VeskHtmlTextAttributes& top = TopAttributes();
  wxColour foreground = top.m_textColour;
  if (tag.HasParam("COLOR")) GetStringAsColour(tag.GetParam("COLOR"), &foreground);
  wxColour background = wxNullColour;
  if (tag.HasParam("BGCOLOR")) GetStringAsColour(tag.GetParam("BGCOLOR"), &background);

  int size = top.m_sizePercent;
  if (!tag.HasParam("SIZE")) {
    // Without SIZE, h1 scales the size to 150 percent and h2 to 110; any other name keeps it.
    const int64_t factor = name == "h1" ? 15000 : name == "h2" ? 11000 : 10000;
    size = VeskClampSizePercent(int64_t(top.m_sizePercent) * factor / 10000);
  } else {
    ReadSizeSteps(tag, "SIZE", top.m_sizePercent, &size);
  }

  bool bold = name == "h1" || name == "h2" || name == "h3";
  auto weight = attributes.find("font_weight");
  if (weight != attributes.end()) {
    const std::string& value = weight->second;
    // bold and bolder mean bold, inherit keeps the enclosing weight, a number of 700 or more means
    // bold, and anything else means normal.
    if (value == "bold" || value == "bolder")
      bold = true;
    else if (value == "inherit")
      bold = top.m_bold;
    else if (IsAllDigits(value))
      bold = StringToInt(value) >= 700;
    else
      bold = false;
  }

  VeskHtmlTextAttributes changed = top;
  changed.m_textColour = foreground;
  changed.m_sizePercent = size;
  changed.m_bold = bold;
  auto face = attributes.find("face");
  if (face != attributes.end())
    changed.SetFace(SplitString(VeskFromUTF8(face->second), ",")[0]);
  PushTextAttributes(changed);

  // The colour cells go in before the font cell, after the attributes are pushed.
  AppendColourCell(GetTextColour(), kColourForeground);
  if (background.IsOk()) AppendColourCell(background, kColourBackground);
  AppendFontCell();
}

void VeskQDHTMLHandler::EndFontTag(const std::string&) {
  // After the pop, the enclosing font and foreground are restored, and the background returns to
  // the container's colour.
  PopTextAttributes();
  AppendFontCell();
  AppendColourCell(GetTextColour(), kColourForeground);
  AppendColourCell(m_container->GetBackgroundColour(), kColourBackground);
}

// ---------------------------------------------------------------------------
// b, i, em, u, sup, sub, sc

void VeskQDHTMLHandler::StartInline(const std::string& name,
                                    const VeskAttributeMap& attributes) {
  if (name == "font") {
    HandleFontTag(name, attributes);
    return;
  }
  if (name == "sc") {
    // sc only records itself on m_smallCaps and pushes no text attributes.
    m_smallCaps.push_back(true);
    return;
  }
  if (name == "sup" || name == "sub") {
    StartScript(name == "sup" ? kScriptSup : kScriptSub);
    return;
  }
  VeskHtmlTextAttributes changed = TopAttributes();
  if (name == "b")
    changed.m_bold = true;
  else if (name == "u")
    changed.m_underline = true;
  else
    changed.m_italic = !changed.m_italic;  // i, em
  PushTextAttributes(changed);
  AppendFontCell();
}

void VeskQDHTMLHandler::EndInline(const std::string& name) {
  if (name == "font") {
    EndFontTag(name);
  } else if (name == "sc") {
    // The bottom entry of m_smallCaps is kept.
    if (m_smallCaps.size() > 1) m_smallCaps.pop_back();
  } else {
    // sup and sub reach this branch too, popping what StartScript pushed.
    PopTextAttributes();
    AppendFontCell();
  }
}

// The new level starts from the offset of the container's last cell (a word
// just before sup stands at its own level) plus the enclosing level's.
void VeskQDHTMLHandler::StartScript(int mode) {
  const int base = GetScriptBaseline();
  const VeskHtmlCell* last = m_container->GetLastChild();
  const int previous = last ? last->GetScriptBaseline() : 0;
  VeskHtmlTextAttributes changed = TopAttributes();
  changed.m_scriptMode = mode;
  // A script is 56 percent of the current size, so 100 becomes 56.
  changed.m_sizePercent = VeskClampSizePercent(int64_t(changed.m_sizePercent) * 56 / 100);
  // A last cell at offset 3 inside a level at 2 gives 5.
  changed.m_scriptBaseline = VeskClampLength(int64_t(previous) + base);
  PushTextAttributes(changed);
  AppendFontCell();
}
