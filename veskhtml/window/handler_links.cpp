// Links and named anchors in the HTML handler (html_handler.h).  An a with
// a name places an anchor cell; one with an href colours its text and gives
// every word made until its end a copy of the link.  Links nest; the
// innermost one applies.
#include "veskhtml/window/html_handler.h"

#include "veskhtml/layout/container.h"
#include "veskhtml/layout/inline_cells.h"
#include "veskhtml/reader/tag.h"
#include "veskhtml/reader/utf8.h"

namespace {

// Each open a records one of these kinds, so that EndAnchor knows whether that a pushed a link.
enum { kAnchorLink = 0, kAnchorName = 1 };

}  // namespace

void VeskQDHTMLHandler::StartAnchor(const std::string& name,
                                    const VeskAttributeMap& attributes) {
  auto anchor_name = attributes.find("name");
  // A name wins over an href: such an a makes only an anchor cell, and its pushed attributes are
  // an unchanged copy of the current ones.
  if (anchor_name != attributes.end()) {
    PushTextAttributes(TopAttributes());
    m_container->AppendCell(new VeskHtmlAnchorCell(VeskFromUTF8(anchor_name->second)));
    m_anchorKinds.push_back(kAnchorName);
    return;
  }
  auto href_value = attributes.find("href");
  if (href_value == attributes.end())
    throw VeskQDException("Anchor start-tag <a ....> without either href or name! "
                          "Please add either href or name");
  const wxString href = VeskFromUTF8(href_value->second);
  auto visible_value = attributes.find("visible");
  // The link is visible unless the attribute is exactly "false"; an invisible link keeps the
  // current text colour but still links its words.
  const bool visible = visible_value == attributes.end() || visible_value->second != "false";

  const VeskHtmlTag tag(VeskFromUTF8(name), attributes);
  wxColour link_colour(0, 0, 255);
  wxColour read;
  // Blue stays unless COLOR parses to a valid colour.
  if (tag.HasParam("COLOR") && GetStringAsColour(tag.GetParam("COLOR"), &read) && read.IsOk())
    link_colour = read;
  VeskHtmlTextAttributes changed = TopAttributes();
  if (visible) changed.m_textColour = link_colour;
  PushTextAttributes(changed);

  AppendColourCell(GetTextColour(), kColourForeground);
  AppendFontCell();
  wxColour background;
  if (tag.HasParam("BGCOLOR") && tag.GetParamAsColour("BGCOLOR", &background) &&
      background.IsOk())
    AppendColourCell(background, kColourBackground);

  // An empty href still pushes an entry, keeping the stack matched to the open a elements, but
  // turns linking off until it pops.
  m_links.push_back(VeskHtmlLinkInfo(href, wxString()));
  m_useLink = !href.empty();
  m_anchorKinds.push_back(kAnchorLink);
}

void VeskQDHTMLHandler::EndAnchor() {
  if (m_anchorKinds.empty())
    throw VeskQDException("</a> encountered without start-tag <a>. "
                          "Please inform the publisher of this software.");
  // Only a link's a pops the link stack; a named anchor only ends its font.
  const int kind = m_anchorKinds.back();
  m_anchorKinds.pop_back();
  if (kind == kAnchorLink) PopLink();
  EndFontTag("a");
}

VeskHtmlLinkInfo VeskQDHTMLHandler::PopLink() {
  if (m_links.empty())
    throw VeskQDException("PopLink() called with no link info in stack.\n"
                          "Please inform the publisher of this program.");
  const VeskHtmlLinkInfo link = m_links.back();
  m_links.pop_back();
  // The enclosing link applies again: outer href "x", inner href "" gives no link inside the inner
  // a and "x" after it closes.
  m_useLink = !m_links.empty() && !m_links.back().GetHref().empty();
  return link;
}
