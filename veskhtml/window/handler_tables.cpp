// Tables, lists and definition lists in the HTML handler (html_handler.h):
// which containers each start tag opens, which cells it makes, and where the
// current container goes at each end.
//
// A table cell is three containers: the cell container (a grid cell of
// the table, with the cell's background and borders), a middle one (with
// the alignment in force before the cell) and the content container (the
// cell's own alignment, height, direction and indents) that takes the text.
// An item of a list is a mark container beside a content container holding
// a list-content container, into which the item's text goes.
#include "veskhtml/window/html_handler.h"

#include <algorithm>

#include <wx/dc.h>

#include "veskhtml/layout/container.h"
#include "veskhtml/layout/inline_cells.h"
#include "veskhtml/layout/list.h"
#include "veskhtml/layout/table.h"
#include "veskhtml/reader/tag.h"
#include "veskhtml/reader/utf8.h"
#include "veskhtml/reader/values.h"

namespace {

// The first number of an ordered list lies within these bounds, so that
// counting its items never overflows.
const int32_t kMaxListStart = 1000000000;

}  // namespace

// ---------------------------------------------------------------------------
// Tables

void VeskQDHTMLHandler::StartTable(const std::string& name,
                                   const VeskAttributeMap& attributes) {
  const VeskHtmlTag tag(VeskFromUTF8(name), attributes);
  wxString style_text;
  const bool is_inline = tag.HasParam("INLINE") && tag.GetParam("INLINE") == "TRUE";
  VeskHtmlContainerCell* wrapper = is_inline ? m_container : OpenContainer();
  m_tableStates.push_back({m_blockAlign, is_inline, wrapper});

  CheckDepth(wrapper);
  auto* table = new VeskHtmlTableCell(wrapper, tag, 1.0);
  m_tables.push_back(table);
  int32_t width = 0;
  bool percent = false;
  if (!tag.HasParam("WIDTH"))
    table->SetWidthFloat(0, kUnitsPixels);
  else if (!tag.GetParamAsLength("WIDTH", &width, &percent))
    table->SetWidthFloat(100, kUnitsPercent);
  else if (percent)
    table->SetWidthFloat(VeskClampLength(int64_t(width)), kUnitsPercent);
  else
    table->SetWidthFloat(VeskClampLength(int64_t(width)), kUnitsPixels);
  table->SetDirectionFromTag(tag);
  m_tableAligns.push_back(tag.HasParam("ALIGN") ? tag.GetParam("ALIGN") : wxString());

  // An inline table has no box of its own: these go to the enclosing one.
  m_container->SetIndentsFromTag(name, tag, style_text, m_charHeight);
  m_container->SetHeightFromTag(tag, 1.0);
  const int mode = WhiteSpaceFromTag(tag);
  m_whiteSpaceStack.push_back(mode);
  m_container->SetWhiteSpace(mode);
}

void VeskQDHTMLHandler::EndTable() {
  const TableState state = m_tableStates.back();
  m_tableStates.pop_back();
  m_tableAligns.pop_back();
  m_blockAlign = state.blockAlign;
  SetContainer(state.wrapper);
  if (!state.isInline) m_container = state.wrapper->GetParent();
  m_tables.pop_back();
  if (m_whiteSpaceStack.size() > 1) m_whiteSpaceStack.pop_back();
}

void VeskQDHTMLHandler::StartRow(const std::string& name, const VeskAttributeMap& attributes) {
  if (m_tables.empty()) return;
  const VeskHtmlTag tag(VeskFromUTF8(name), attributes);
  m_tables.back()->AddRow(tag);
  m_rowAlign = tag.HasParam("ALIGN") ? tag.GetParam("ALIGN") : m_tableAligns.back();
}

void VeskQDHTMLHandler::StartTableCell(const std::string& name,
                                       const VeskAttributeMap& attributes) {
  if (m_tables.empty()) {
    m_elementActed = false;
    return;
  }
  const VeskHtmlTag tag(VeskFromUTF8(name), attributes);
  wxString style_text;
  VeskHtmlTableCell* table = m_tables.back();
  CheckDepth(table);
  VeskHtmlContainerCell* cell = SetContainer(new VeskHtmlContainerCell(table));
  table->AddCell(cell, tag);
  ApplyBackgroundImage(name, attributes, tag, style_text, cell);
  ApplyBorders(name, attributes, tag, style_text, cell);
  const int mode = WhiteSpaceFromTag(tag);
  m_whiteSpaceStack.push_back(mode);
  cell->SetWhiteSpace(mode);

  OpenContainer();  // with the alignment in force before the cell
  m_blockAlign = name == "th" ? kAlignCenter : kAlignLeft;
  const wxString align = tag.HasParam("ALIGN") ? tag.GetParam("ALIGN") : m_rowAlign;
  if (align == "RIGHT")
    m_blockAlign = kAlignRight;
  else if (align == "LEFT")
    m_blockAlign = kAlignLeft;
  else if (align == "CENTER")
    m_blockAlign = kAlignCenter;
  VeskHtmlContainerCell* content = OpenContainer();
  content->SetHeightFromTag(tag, 1.0);
  content->SetDirectionFromTag(tag);
  content->SetIndentsFromTag(name, tag, style_text, m_charHeight);
}

// The cell's three containers close: the table is current again.
void VeskQDHTMLHandler::EndTableCell() {
  m_container = m_tables.back();
  if (m_whiteSpaceStack.size() > 1) m_whiteSpaceStack.pop_back();
}

// ---------------------------------------------------------------------------
// Lists

void VeskQDHTMLHandler::StartList(const std::string& name,
                                  const VeskAttributeMap& attributes) {
  const int saved = m_listCounter;
  if (name == "ul") {
    m_listCounter = 0;
  } else {
    const VeskHtmlTag tag(VeskFromUTF8(name), attributes);
    int32_t start = 0;
    if (!tag.HasParam("START"))
      m_listCounter = 1;
    else if (tag.GetParamAsInt("START", &start))
      m_listCounter = std::min(std::max(start, -kMaxListStart), kMaxListStart);
  }
  VeskHtmlContainerCell* wrapper = OpenContainer();
  m_listStates.push_back({saved, wrapper});
  CheckDepth(wrapper);
  auto* list = new VeskHtmlListCell(wrapper);
  list->SetIndents(m_charWidth, 0, 0, 0);
  m_lists.push_back(list);
  SetContainer(list);
}

void VeskQDHTMLHandler::EndList() {
  SetContainer(m_lists.back());
  const ListState state = m_listStates.back();
  m_listStates.pop_back();
  m_lists.pop_back();
  m_container = state.wrapper->GetParent();
  m_listCounter = state.counter;
}

void VeskQDHTMLHandler::StartListItem(const std::string& name,
                                      const VeskAttributeMap& attributes) {
  const VeskHtmlTag tag(VeskFromUTF8(name), attributes);
  if (m_lists.empty()) {
    m_elementActed = false;
    return;
  }
  VeskHtmlListCell* list = m_lists.back();
  CheckDepth(list);
  VeskHtmlContainerCell* mark = SetContainer(new VeskHtmlContainerCell(list));
  mark->SetAlignVer(kAlignTop);
  mark->SetWidthFloat(m_charWidth, kUnitsPixels);
  mark->SetDirectionFromTag(tag);
  if (m_listCounter == 0) {
    mark->SetAlignHor(kAlignCenter);
    mark->AppendCell(new VeskHtmlListmarkCell(*m_dc, GetTextColour()));
  } else {
    mark->SetAlignHor(kAlignRight);
    mark->AppendCell(new VeskHtmlWordCell(wxString::Format("%i. ", m_listCounter), *m_dc));
  }

  m_container = list;
  VeskHtmlContainerCell* content = OpenContainer();
  content->SetAlignVer(kAlignTop);
  content->SetIndents(content->GetIndentLeft(), content->GetIndentRight(), 0,
                      content->GetIndentBottom());
  list->AddItem(mark, content);
  VeskHtmlContainerCell* inner = OpenContainer();
  CheckDepth(inner);
  SetContainer(new VeskHtmlListcontentCell(inner));
  if (m_listCounter != 0) ++m_listCounter;
}

void VeskQDHTMLHandler::EndListItem() { SetContainer(m_lists.back()); }

// dl leaves a line's height above, dt is a left-aligned term at least one
// line high, dd is indented by three character widths.
void VeskQDHTMLHandler::StartDefinition(const std::string& name) {
  VeskHtmlContainerCell* box = OpenContainer();
  if (name == "dl") {
    box->SetIndents(box->GetIndentLeft(), box->GetIndentRight(), m_charHeight,
                    box->GetIndentBottom());
  } else if (name == "dt") {
    box->SetAlignHor(kAlignLeft);
    box->SetMinHeight(m_charHeight, kAlignTop);
  } else {
    box->SetIndents(3 * m_charWidth, box->GetIndentRight(), box->GetIndentTop(),
                    box->GetIndentBottom());
  }
}
