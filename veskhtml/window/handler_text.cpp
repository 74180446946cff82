// Text in the HTML handler (html_handler.h): the collected runs become
// words, spaces and line breaks; small capitals; the link and script
// position of new cells; negative space.
#include "veskhtml/window/html_handler.h"

#include <wx/dc.h>

#include "veskhtml/layout/container.h"
#include "veskhtml/layout/inline_cells.h"
#include "veskhtml/layout/table.h"
#include "veskhtml/reader/tag.h"
#include "veskhtml/reader/utf8.h"
#include "veskhtml/reader/values.h"
#include "veskhtml/reader/white_space.h"

namespace {

bool IsAllWhiteSpace(const std::string& text) {
  for (char byte : text) {
    if (byte != ' ' && byte != '\t' && byte != '\n' && byte != '\r') return false;
  }
  return true;
}

}  // namespace

// White space between a table's cells (the table itself is then the current
// container) would stand in the table's corner, outside every cell.
void VeskQDHTMLHandler::FlushText() {
  std::string text;
  text.swap(m_pendingText);
  if (!m_inBody || text.empty()) return;
  if (!m_tables.empty() && m_container == m_tables.back() && IsAllWhiteSpace(text)) return;
  if (!m_smallCaps.back())
    AddText(text);
  else
    FlushSmallCaps(text);
}

// Capitals keep the current size; every other byte is shown at 75 percent,
// lower-case letters as capitals.  Only a to z and A to Z are letters: the
// bytes of other characters pass unchanged, whatever the locale.
void VeskQDHTMLHandler::FlushSmallCaps(const std::string& text) {
  std::string part;
  bool small = false;
  auto flush_part = [&]() {
    if (!part.empty()) AddText(part);
    part.clear();
  };
  for (char byte : text) {
    const bool upper = byte >= 'A' && byte <= 'Z';
    const bool lower = byte >= 'a' && byte <= 'z';
    if (upper && small) {
      flush_part();
      PopTextAttributes();
      AppendFontCell();
      small = false;
    } else if (!upper && !small) {
      flush_part();
      PushSmallCapsSize();
      AppendFontCell();
      small = true;
    }
    part += lower ? char(byte - 'a' + 'A') : byte;
  }
  flush_part();
  if (small) {
    PopTextAttributes();
    AppendFontCell();
  }
}

void VeskQDHTMLHandler::AddText(const std::string& utf8) {
  const int mode = m_whiteSpaceStack.back();
  for (const VeskTextPiece& piece :
       VeskSplitText(mode, VeskFromUTF8(utf8), m_skipLeadingSpace)) {
    AddWord(piece.text);
    if (piece.lineBreakAfter)
      m_container->AppendCell(new VeskHtmlLineBreakCell(m_spaceHeight));
  }
}

void VeskQDHTMLHandler::AddWord(const wxString& word) {
  static const wxUniChar kNoBreakSpace(0x00A0);
  wxString text = word;
  if (text.find(kNoBreakSpace) != wxString::npos) text.Replace(wxString(kNoBreakSpace), " ");

  VeskHtmlWordCell* cell;
  if (text == " ") {
    cell = new VeskHtmlWordCell(text, m_spaceWidth, m_spaceHeight, m_spaceDescent);
  } else {
    // Measured in the selected font, once per font and word; a word with
    // tabs or a long one measures itself in runs (inline_cells.h).
    if (!m_fontWordExtents) CreateCurrentFont();
    if (!VeskHtmlWordCell::IsOneRun(text)) {
      cell = new VeskHtmlWordCell(text, *m_dc);
    } else {
      auto known = m_fontWordExtents->find(text);
      if (known == m_fontWordExtents->end()) {
        wxCoord width = 0, height = 0, descent = 0;
        m_dc->GetTextExtent(text, &width, &height, &descent);
        known = m_fontWordExtents->emplace(text, Extent{width, height, descent}).first;
      }
      cell = new VeskHtmlWordCell(text, known->second.width, known->second.height,
                                  known->second.descent);
    }
  }
  m_skipLeadingSpace = !text.empty() && text.Last() == ' ';
  ApplyLinkAndScript(cell);
  m_container->AppendCell(cell);
  cell->SetPreviousWord(m_lastWord);
  m_lastWord = cell;
}

void VeskQDHTMLHandler::ApplyLinkAndScript(VeskHtmlCell* cell) {
  if (m_useLink && !m_links.empty() && !m_links.back().GetHref().empty())
    cell->SetLink(new VeskHtmlLinkInfo(m_links.back()));

  const VeskHtmlTextAttributes& top = TopAttributes();
  const int64_t half_up = (int64_t(cell->GetHeight()) + 1) / 2;
  const int64_t sixth_up = (int64_t(cell->GetHeight()) + 1) / 6;
  int64_t baseline = 0;
  if (top.m_scriptMode == kScriptSup)
    baseline = int64_t(top.m_scriptBaseline) - half_up;
  else if (top.m_scriptMode == kScriptSub)
    baseline = int64_t(top.m_scriptBaseline) + sixth_up;
  cell->SetScriptMode(top.m_scriptMode, VeskClampLength(baseline));
  if (top.m_scriptMode == kScriptSup || top.m_scriptMode == kScriptSub)
    cell->SetDescent(VeskClampLength(int64_t(cell->GetDescent()) + cell->GetScriptBaseline()));
}

// A negative space: PIXELS wide, or PERCENT of the current text size.
void VeskQDHTMLHandler::StartNegativeSpace(const std::string& name,
                                           const VeskAttributeMap& attributes) {
  const VeskHtmlTag tag(VeskFromUTF8(name), attributes);
  int32_t width = 0;
  if (tag.HasParam("PIXELS")) {
    int32_t pixels = 0;
    if (tag.GetParamAsInt("PIXELS", &pixels)) width = VeskClampLength(int64_t(pixels));
  } else if (tag.HasParam("PERCENT")) {
    int32_t percent = 0;
    if (tag.GetParamAsInt("PERCENT", &percent)) {
      // In floating point: the product may pass 64 bits; within the clamped
      // range the truncated quotient is the integer one.
      width = VeskClampLength(double(m_magnification) * TopAttributes().m_sizePercent *
                              percent * 13 / 1000000.0);
    }
  }
  m_container->AppendCell(new VeskHtmlNegativeSpaceCell(-width, *m_dc));
}
