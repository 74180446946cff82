// Mini-DOM tags written back as XHTML, the attribute lookup and escaping.
#include <gtest/gtest.h>

#include "veskhtml/reader/minidom.h"

namespace {

// Converts the written tag to UTF-8 bytes so expectations can be plain byte strings.
std::string Text(const VeskMiniDOMTag& tag) { return std::string(tag.toString().utf8_str()); }

TEST(MiniDOM, TagsWriteThemselvesBack) {
  VeskMiniDOMTag start("div", kStartTag);
  EXPECT_EQ(Text(start), "<div>");
  VeskMiniDOMTag single("br", kSingleTag);
  EXPECT_EQ(Text(single), "<br/>");

  VeskMiniDOMTag end("div", kEndTag);
  // The attribute is set only to show that an end tag leaves attributes out.
  end.setAttribute("style", "ignored");
  EXPECT_EQ(Text(end), "</div>");

  VeskMiniDOMTag ordered("p", kStartTag);
  ordered.setAttribute("a", "2");
  ordered.setAttribute("B", "1");
  ordered.setAttribute("a", "3");  // replaces, written once
  // B comes before a because names are written in byte order, 'B' (0x42) before 'a' (0x61), not in
  // the order they were set.
  EXPECT_EQ(Text(ordered), "<p B=\"1\" a=\"3\">");

  VeskMiniDOMTag escaped("img", kSingleTag);
  escaped.setAttribute("alt", "<a & \"b\" 'c'>");
  // Only the single quote stays unescaped; the value sits inside double quotes.
  EXPECT_EQ(Text(escaped), "<img alt=\"&lt;a &amp; &quot;b&quot; 'c'&gt;\"/>");

  VeskMiniDOMTag utf8("p", kStartTag);
  utf8.setAttribute("title", "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(utf8.toString(), wxString::FromUTF8("<p title=\"\xC3\xA9t\xC3\xA9\">"));
}

TEST(MiniDOM, AnUnknownKindThrows) {
  // The test expects kind 3 to be one that toString rejects, throwing with exactly this message.
  VeskMiniDOMTag tag("p", 3);
  try {
    tag.toString();
    FAIL() << "no exception";
  } catch (const VeskException& error) {
    EXPECT_EQ(error.what(), "VeskMiniDOMTag: m_kind wasn't kStartTag.");
  }
}

TEST(MiniDOM, GetAttributeIsExactAndCaseSensitive) {
  // Keys differing only in case are kept apart, and lookup misses on any other spelling.
  VeskAttributeMap attributes = {{"HREF", "x"}, {"href", "y"}};
  EXPECT_EQ(getAttribute(attributes, "HREF"), "x");
  EXPECT_EQ(getAttribute(attributes, "href"), "y");
  try {
    getAttribute(attributes, "Href");
    FAIL() << "no exception";
  } catch (const VeskQDException& error) {
    EXPECT_EQ(error.what(), "Could not find attribute with name 'Href'");
  }
}

TEST(MiniDOM, EscapeXML) {
  EXPECT_EQ(escapeXML("a\"b&c<d>e'f"), "a&quot;b&amp;c&lt;d&gt;e'f");
  EXPECT_EQ(escapeXML(""), "");
}

}  // namespace
