// The HTML handler's skeleton (html_handler.h): construction, the routing
// of start and end tags, the open-element bookkeeping, containers, the
// block elements, body and the end of the document.  Text is in
// handler_text.cpp, fonts and inline elements in handler_fonts.cpp, links
// in handler_links.cpp, background pictures and borders in
// handler_block_styles.cpp.
#include "veskhtml/window/html_handler.h"

#include <initializer_list>

#include <wx/dc.h>

#include "veskhtml/layout/container.h"
#include "veskhtml/layout/inline_cells.h"
#include "veskhtml/layout/picture.h"
#include "veskhtml/reader/tag.h"
#include "veskhtml/reader/utf8.h"
#include "veskhtml/reader/values.h"
#include "veskhtml/reader/white_space.h"
#include "veskhtml/window/window.h"

namespace {

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* candidate : names) {
    if (name == candidate) return true;
  }
  return false;
}

// End tags that do nothing.
bool EndsWithoutEffect(const std::string& name) {
  return IsOneOf(name, {"br", "form", "input", "option", "negspace", "pagebreak", "tbody",
                        "tr", "hr", "html", "head", "title", "meta", "img"});
}

// Elements whose end tag does something; the handler keeps them open.
bool IsTracked(const std::string& name) {
  return IsOneOf(name,
                 {"a",  "p",  "pre", "h1",  "h2", "h3",   "center",   "div",   "b",  "em",
                  "i",  "u",  "sup", "sub", "sc", "font", "body",     "table", "td", "th",
                  "dl", "dt", "dd",  "li",  "ul", "ol",   "radiobox", "select"});
}

int ContainerDepth(const VeskHtmlContainerCell* container) {
  int depth = 0;
  for (const VeskHtmlCell* cell = container; cell; cell = cell->GetParent()) ++depth;
  return depth;
}

}  // namespace

VeskQDHTMLHandler::VeskQDHTMLHandler(VeskHtmlParsingStructure* structure, int magnification)
    : m_structure(structure),
      m_magnification(magnification),
      m_dc(structure->GetDC()),
      m_inBody(false),
      m_container(nullptr),
      m_blockAlign(kAlignLeft),
      m_useLink(false),
      m_elementActed(true),
      m_listCounter(0),
      m_formNumber(0),
      m_formPanels(0),
      m_formButtons(0),
      m_shownOptions(0),
      m_charWidth(0),
      m_charHeight(0),
      m_fontWordExtents(nullptr),
      m_spaceWidth(0),
      m_spaceHeight(0),
      m_spaceDescent(0),
      m_skipLeadingSpace(false),
      m_lastWord(nullptr),
      m_lastEmptyBlock(nullptr),
      m_lastEmptyBlockFont(nullptr) {
  m_tableAligns.push_back(wxString());
  ResetTextAttributes();
  m_smallCaps.push_back(false);

  // The base line height, for the default paragraph margin; the next
  // CreateCurrentFont selects its font again.
  CreateCurrentFont();
  wxCoord width = 0, height = 0;
  m_dc->GetTextExtent("A", &width, &height);
  m_charWidth = width;
  m_charHeight = height;
  m_dc->SetFont(wxNullFont);
  m_fontKey.clear();
  m_fontWordExtents = nullptr;

  m_whiteSpaceStack.push_back(kWhiteSpaceNormal);
  OpenContainer();
  OpenContainer();
  AppendColourCell(TopAttributes().m_textColour, kColourForeground);
  const wxColour page_background = m_structure->GetPageBackgroundColour();
  if (page_background.IsOk()) AppendColourCell(page_background, kColourBackground);
  m_container->AppendCell(new VeskHtmlFontCell(CreateCurrentFont(), false));
}

VeskQDHTMLHandler::~VeskQDHTMLHandler() {}

// ---------------------------------------------------------------------------
// Events

void VeskQDHTMLHandler::startDocument() {
  m_pendingText.clear();
  m_inBody = false;
}

void VeskQDHTMLHandler::characters(const std::string& text) { m_pendingText += text; }

void VeskQDHTMLHandler::comment(const std::string&) {}

void VeskQDHTMLHandler::endDocument() {
  ShowGrownRadioBoxes();
  if (!m_root) return;
  VeskHtmlContainerCell* root = m_root.release();
  root->ClearOuterSpacing(true, true);
  m_structure->SetRootCell(root);
  m_container = nullptr;
}

void VeskQDHTMLHandler::startElement(const std::string& name,
                                     const VeskAttributeMap& attributes) {
  FlushText();
  m_elementName = name;
  m_elementActed = true;
  VeskHtmlContainerCell* before = m_container;
  if (name == "a") {
    StartAnchor(name, attributes);
  } else if (IsOneOf(name, {"p", "pre", "h1", "h2", "h3", "center"})) {
    StartBlock(name, attributes);
  } else if (name == "br") {
    m_container->AppendCell(new VeskHtmlLineBreakCell(m_spaceHeight));
  } else if (name == "form") {
    StartForm(attributes);
  } else if (name == "input") {
    StartInput(attributes);
  } else if (name == "option") {
    StartOption(attributes);
  } else if (name == "select") {
    StartSelect(attributes);
  } else if (name == "radiobox") {
    StartRadioBox(attributes);
  } else if (name == "div") {
    StartDiv(name, attributes);
  } else if (IsOneOf(name, {"b", "em", "i", "u", "sc", "sup", "sub", "font"})) {
    StartInline(name, attributes);
  } else if (name == "negspace") {
    StartNegativeSpace(name, attributes);
  } else if (name == "img") {
    StartImage(name, attributes);
  } else if (name == "hr") {
    StartRule(name, attributes);
  } else if (name == "pagebreak") {
    StartPagebreak(name, attributes);
  } else if (name == "tbody") {
  } else if (name == "table") {
    StartTable(name, attributes);
  } else if (name == "tr") {
    StartRow(name, attributes);
  } else if (name == "td" || name == "th") {
    StartTableCell(name, attributes);
  } else if (IsOneOf(name, {"dl", "dt", "dd"})) {
    StartDefinition(name);
  } else if (name == "li") {
    StartListItem(name, attributes);
  } else if (name == "ul" || name == "ol") {
    StartList(name, attributes);
  } else if (IsOneOf(name, {"html", "head", "title", "meta"})) {
  } else if (name == "body") {
    StartBody(name, attributes);
  } else {
    throw VeskQDException("Unknown start-tag: <" + name + ">");
  }
  if (IsTracked(name)) {
    m_openElements.push_back({name, before, m_elementActed});
    ++m_openCounts[name];
  }
}

void VeskQDHTMLHandler::endElement(const std::string& name) {
  FlushText();
  if (EndsWithoutEffect(name)) return;
  if (!IsTracked(name)) throw VeskQDException("Unknown end-tag: </" + name + ">");
  if (m_openCounts[name] == 0) {
    if (name == "a") EndAnchor();  // throws: no a is open
    return;
  }
  // Whatever was opened inside the element and is still open closes first;
  // each element is passed over once, when it closes.
  bool closed = false;
  while (!closed) {
    const OpenElement element = m_openElements.back();
    m_openElements.pop_back();
    --m_openCounts[element.name];
    closed = element.name == name;
    CloseElement(element);
  }
}

void VeskQDHTMLHandler::CloseElement(const OpenElement& element) {
  const std::string& name = element.name;
  if (name == "a")
    EndAnchor();
  else if (IsOneOf(name, {"p", "pre", "h1", "h2", "h3", "center"}))
    EndBlock(name, element.container);
  else if (name == "div") {
    AddTagCell(new VeskMiniDOMTag(name, kEndTag));
    m_container = element.container;
  } else if (IsOneOf(name, {"b", "em", "i", "u", "sup", "sub", "sc", "font"}))
    EndInline(name);
  else if (name == "body")
    m_inBody = false;
  else if (name == "table")
    EndTable();
  else if ((name == "td" || name == "th") && element.acted)
    EndTableCell();
  else if (name == "li" && element.acted)
    EndListItem();
  else if (name == "ul" || name == "ol")
    EndList();
  else if (IsOneOf(name, {"dl", "dt", "dd"}))
    m_container = element.container;
  else if (name == "radiobox" || name == "select")
    EndControl();
}

// ---------------------------------------------------------------------------
// Containers

void VeskQDHTMLHandler::CheckDepth(const VeskHtmlContainerCell* parent) const {
  if (ContainerDepth(parent) >= kMaxContainerDepth)
    throw VeskQDException("Too deeply nested start-tag: <" + m_elementName + ">");
}

VeskHtmlContainerCell* VeskQDHTMLHandler::OpenContainer() {
  CheckDepth(m_container);
  auto* container = new VeskHtmlContainerCell(m_container);
  if (!m_container) m_root.reset(container);
  m_container = container;
  container->SetWhiteSpace(m_whiteSpaceStack.back());
  container->SetAlignHor(m_blockAlign);
  container->InvalidateLayout();
  m_skipLeadingSpace = true;
  return container;
}

VeskHtmlContainerCell* VeskQDHTMLHandler::SetContainer(VeskHtmlContainerCell* container) {
  m_container = container;
  container->SetWhiteSpace(m_whiteSpaceStack.back());
  m_skipLeadingSpace = true;
  return container;
}

// The records without attributes are shared: a page's blocks repeat them.
void VeskQDHTMLHandler::AddTagCell(VeskMiniDOMTag* tag) {
  std::unique_ptr<VeskMiniDOMTag> record(tag);
  if (!m_container) return;
  if (!record || !record->getAttributes().empty()) {
    m_container->AppendCell(new VeskHtmlTagCell(record.release()));
    return;
  }
  std::shared_ptr<const VeskMiniDOMTag>& shared =
      m_tagRecords[std::make_pair(record->getName(), record->getKind())];
  if (!shared) shared.reset(record.release());
  m_container->AppendCell(new VeskHtmlTagCell(shared));
}

int VeskQDHTMLHandler::WhiteSpaceFromTag(const VeskHtmlTag& tag) const {
  if (!tag.HasParam("WHITE_SPACE")) return m_whiteSpaceStack.back();
  const wxString value = tag.GetParam("WHITE_SPACE");
  if (value == "NOWRAP") return kWhiteSpaceNoWrap;
  if (value == "PRE-LINE") return kWhiteSpacePreLine;
  if (value == "PRE") return kWhiteSpacePre;
  if (value == "PRE-WRAP") return kWhiteSpacePreWrap;
  if (value == "INHERIT") return m_whiteSpaceStack.back();
  return kWhiteSpaceNormal;
}

// ---------------------------------------------------------------------------
// Blocks

namespace {

void AddStartTagRecord(VeskQDHTMLHandler& handler, const std::string& name,
                       const wxString& style_text) {
  auto* record = new VeskMiniDOMTag(name, kStartTag);
  if (!style_text.empty()) record->setAttribute("style", VeskToUTF8(style_text));
  handler.AddTagCell(record);
}

}  // namespace

void VeskQDHTMLHandler::StartBlock(const std::string& name,
                                   const VeskAttributeMap& attributes) {
  VeskHtmlContainerCell* container = OpenContainer();
  const VeskHtmlTag tag(VeskFromUTF8(name), attributes);
  wxString style_text;
  container->SetIndentsFromTag(name, tag, style_text, m_charHeight);
  if (name == "p" || name == "center")
    ApplyBackgroundImage(name, attributes, tag, style_text, container);
  ApplyBorders(name, attributes, tag, style_text, container);
  if (name == "center")
    container->SetAlignHor(kAlignCenter);
  else
    container->SetAlignHorFromTag(tag);
  container->SetAlignVerFromTag(tag);
  container->SetWidthFromTag(tag, 1.0);
  container->SetHeightFromTag(tag, 1.0);
  container->SetDirectionFromTag(tag);

  const int mode = name == "pre" ? int(kWhiteSpacePre) : WhiteSpaceFromTag(tag);
  m_whiteSpaceStack.push_back(mode);
  container->SetWhiteSpace(mode);
  AddStartTagRecord(*this, name, style_text);
  m_blockAlign = container->GetAlignHor();
  HandleFontTag(name, attributes);
}

namespace {

// A block that holds only its start tag's record and the foreground colour
// and font its start set: it was closed with nothing in it.
bool HoldsOnlyItsStyle(const VeskHtmlContainerCell* block,
                       const VeskHtmlContainerCell* outer) {
  if (block == outer || block->GetParent() != outer) return false;
  const VeskHtmlCell* tag = block->GetFirstChild();
  if (!dynamic_cast<const VeskHtmlTagCell*>(tag)) return false;
  const auto* colour = dynamic_cast<const VeskHtmlColourCell*>(tag->GetNext());
  if (!colour || colour->GetFlags() != kColourForeground) return false;
  const VeskHtmlCell* font = colour->GetNext();
  return dynamic_cast<const VeskHtmlFontCell*>(font) && !font->GetNext();
}

// Whether `block` stands right after the empty block `before`, with only
// the foreground colour and the end tag that close `before` between them.
bool FollowsEmptyBlock(const VeskHtmlContainerCell* before,
                       const VeskHtmlContainerCell* block) {
  if (!before) return false;
  const auto* colour = dynamic_cast<const VeskHtmlColourCell*>(before->GetNext());
  if (!colour || colour->GetFlags() != kColourForeground) return false;
  const VeskHtmlCell* tag = colour->GetNext();
  return dynamic_cast<const VeskHtmlTagCell*>(tag) && tag->GetNext() == block;
}

}  // namespace

// `outer` is the container the block was opened in.
//
// Pages may hold empty blocks by the hundred thousand, so an empty block
// keeps only the style changes that reach past it.  Colour and font cells
// change the drawing state, each setting the whole of its part (font and
// underline; foreground colour), so with nothing drawn between, a change
// followed by another of the same part does nothing: the block's own
// colour and font go, and so does its closing foreground colour, which the
// one after the block sets again.  The closing background stays, and so
// does the closing font unless the empty block just before this one (with
// only its foreground colour and end tag between) left the same font: a
// font cell draws the same whatever else changed, so it may be left out.
void VeskQDHTMLHandler::EndBlock(const std::string& name, VeskHtmlContainerCell* outer) {
  if (HoldsOnlyItsStyle(m_container, outer)) {
    m_container->DeleteChildrenAfter(m_container->GetFirstChild());
    PopTextAttributes();
    const wxFont font = CreateCurrentFont();
    const bool underlined = GetUnderline();
    if (!FollowsEmptyBlock(m_lastEmptyBlock, m_container) ||
        !m_lastEmptyBlockFont->GetFont().IsSameAs(font) ||
        m_lastEmptyBlockFont->IsUnderlined() != underlined) {
      auto* cell = new VeskHtmlFontCell(font, underlined);
      m_container->AppendCell(cell);
      m_lastEmptyBlockFont = cell;
    }
    m_lastEmptyBlock = m_container;
    AppendColourCell(m_container->GetBackgroundColour(), kColourBackground);
  } else {
    EndFontTag(name);
  }
  m_container = outer;
  AppendColourCell(GetTextColour(), kColourForeground);
  AddTagCell(new VeskMiniDOMTag(name, kEndTag));
  if (m_whiteSpaceStack.size() > 1) m_whiteSpaceStack.pop_back();
}

// A division is two boxes: spacing, background and borders on the outer
// one, size and alignment on the inner one, which holds the content.
void VeskQDHTMLHandler::StartDiv(const std::string& name, const VeskAttributeMap& attributes) {
  VeskHtmlContainerCell* outer = OpenContainer();
  const VeskHtmlTag tag(VeskFromUTF8(name), attributes);
  wxString style_text;
  ApplyBackgroundImage(name, attributes, tag, style_text, outer);
  outer->SetIndentsFromTag(name, tag, style_text, m_charHeight);
  ApplyBorders(name, attributes, tag, style_text, outer);

  VeskHtmlContainerCell* inner = OpenContainer();
  inner->SetWidthFromTag(tag, 1.0);
  inner->SetHeightFromTag(tag, 1.0);
  inner->SetAlignHorFromTag(tag);
  inner->SetAlignVerFromTag(tag);
  AddStartTagRecord(*this, name, style_text);
}

// A rule gets a centred box of its own, closed at once.
void VeskQDHTMLHandler::StartRule(const std::string& name,
                                  const VeskAttributeMap& attributes) {
  const VeskHtmlTag tag(VeskFromUTF8(name), attributes);
  VeskHtmlContainerCell* box = OpenContainer();
  box->SetIndents(box->GetIndentLeft(), box->GetIndentRight(), 0, 0);
  box->SetAlignHor(kAlignCenter);
  box->SetAlignVerFromTag(tag);
  box->SetWidthFloat(100, kUnitsPercent);
  box->SetHeightFromTag(tag, 1.0);

  int32_t thickness = 2;
  tag.GetParamAsInt("SIZE", &thickness);
  int32_t requested_width = -1;
  tag.GetParamAsInt("WIDTH", &requested_width);
  box->AppendCell(new VeskHtmlLineCell(VeskClampLength(int64_t(thickness)),
                                       VeskClampLength(int64_t(requested_width)),
                                       !tag.HasParam("NOSHADE")));
  m_container = box->GetParent();
}

void VeskQDHTMLHandler::StartPagebreak(const std::string& name,
                                       const VeskAttributeMap& attributes) {
  VeskHtmlContainerCell* box = OpenContainer();
  box->AppendCell(new VeskHtmlPagebreakCell);
  const VeskHtmlTag tag(VeskFromUTF8(name), attributes);
  box->SetAlignHorFromTag(tag);
  box->SetAlignVerFromTag(tag);
  box->SetMinHeight(m_charHeight, kAlignTop);
  m_container = box->GetParent();
}

// ---------------------------------------------------------------------------
// Body

void VeskQDHTMLHandler::StartBody(const std::string& name,
                                  const VeskAttributeMap& attributes) {
  m_inBody = true;
  const VeskHtmlTag tag(VeskFromUTF8(name), attributes);
  VeskHtmlWindow* window = m_structure->GetWindow();

  int32_t border = 10;
  tag.GetParamAsInt("PADDING", &border);
  if (window) window->SetBorderWidth(VeskClampLength(int64_t(border)));

  VeskHtmlTextAttributes attributes_copy = TopAttributes();
  auto face = attributes.find("font-face");
  if (face != attributes.end())
    attributes_copy.SetFace(SplitString(VeskFromUTF8(face->second), ",")[0]);
  ReadSizeSteps(tag, "BASE-SIZE", attributes_copy.m_sizePercent,
                &attributes_copy.m_sizePercent);
  PushTextAttributes(attributes_copy);

  if (attributes.find("background") == attributes.end()) {
    m_structure->SetPageBackgroundColour(wxColour(255, 255, 255));
    if (window) window->SetPageBackgroundColour(wxColour(255, 255, 255));
  } else {
    LoadPageBackground(name, attributes);
  }

  wxColour colour(255, 255, 255);
  tag.GetParamAsColour("BGCOLOR", &colour);
  m_structure->SetPageBackgroundColour(colour);
  if (window) window->SetPageBackgroundColour(colour);

  OpenContainer()->SetBackgroundColour(m_structure->GetPageBackgroundColour());
}

void VeskQDHTMLHandler::LoadPageBackground(const std::string& name,
                                           const VeskAttributeMap& attributes) {
  const VeskHtmlTag tag(VeskFromUTF8(name), attributes);
  int repeat = kRepeatBoth;
  const wxString value = tag.GetParam("BACKGROUND-REPEAT");
  if (value == "REPEAT-X")
    repeat = kRepeatX;
  else if (value == "REPEAT-Y")
    repeat = kRepeatY;
  else if (value == "NO-REPEAT")
    repeat = kRepeatNone;
  VeskHtmlWindow* window = m_structure->GetWindow();
  const PictureEntry& entry = PictureAt(VeskFromUTF8(attributes.at("background")), 1.0);
  if (entry.picture && window)
    window->SetPageBackgroundImage(entry.picture->GetBitmap(), repeat);
}
