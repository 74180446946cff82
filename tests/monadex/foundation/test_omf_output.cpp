/*
 * Checks OmfOutput's escaping and layout for each output kind. Writer pairs an in-memory stream
 * with an OmfOutput writing into it, so each test reads back exactly what was produced. XML cases
 * cover three things: character-data and attribute escaping, indentation and the underflow error
 * in laid-out XML, and the declaration and DTD. JSON cases cover compact against indented layout,
 * string escaping and scalar forms. The laid-out expectations indent by three spaces per level.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/omf_output.h"

namespace {

// stream is declared before out, so it is built first and the pointer handed to out is valid from
// the start.
struct Writer {
  std::ostringstream stream;
  OmfOutput out;
  explicit Writer(eOutputKind kind, eCharset charset = kCSUTF8)
      : out(charset, &stream, kind, 3) {}
  std::string text() const { return stream.str(); }
};

}  // namespace

TEST(OutputWriter, XmlEscaping) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A lone '>' passes unchanged, but the expectation for "a > b & c" escapes it as well as '&'.
  const Case cases[] = {
      {"a > b", "a > b"},
      {"a > b & c", "a &gt; b &amp; c"},
      {"<\"'\x01\xc3\xa9", "&lt;&quot;'&#xFFFD;\xc3\xa9"},
      /* Control bytes XML cannot hold become U+FFFD; tab, line feed and
       * carriage return stay, and so does DEL. */
      {"a\x01"
       "b\x1f",
       "a&#xFFFD;b&#xFFFD;"},
      {"\t\n\r\x08\x0b\x0c\x7f", "\t\n\r&#xFFFD;&#xFFFD;&#xFFFD;\x7f"},
  };
  for (const Case& c : cases) {
    Writer w(kOKCompactXML);
    w.out.outCharData(c.in);
    EXPECT_EQ(w.text(), c.out);
  }

  Writer w(kOKCompactXML);
  XMLAttributeList attributes;
  std::string value = "it's <x>\x02";
  attributes.append(XMLAttribute("a", value));
  // Building the attribute must leave the source string empty.
  EXPECT_EQ(value, "");
  std::string second = "2";
  attributes.append(XMLAttribute("b", second));
  w.out.emptyTagAttrs("e", attributes, true);
  // Attribute values get the same escaping as character data; the apostrophe stays inside the
  // double quotes.
  EXPECT_EQ(w.text(), "<e a=\"it's &lt;x&gt;&#xFFFD;\" b=\"2\"/>");
}

TEST(OutputWriter, XmlLayoutByKind) {
  Writer compact(kOKCompactXML);
  compact.out.startTag("r", true);
  compact.out.endTag("r", true);
  compact.out.endTag("r", true);  // no indent bookkeeping outside kind 0
  // Compact XML writes no line breaks, and an unmatched endTag neither raises nor moves the level
  // below zero.
  EXPECT_EQ(compact.text(), "<r></r></r>");
  EXPECT_EQ(compact.out.indentLevel(), 0);

  Writer laid(kOKXML);
  laid.out.writeXMLDeclaration();
  laid.out.startTag("r", true);
  laid.out.startTag("c", true);
  laid.out.outCharData("t");
  laid.out.endTag("c", false);
  laid.out.endTag("r", true);
  // The declaration is followed by a newline, the child is indented one level, and endTag with
  // false keeps "</c>" on the text's line.
  EXPECT_EQ(
      laid.text(),
      "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?>\n<r>\n   <c>t</c>\n</r>");

  Writer flat(kOKXML);
  flat.out.startTag("r", true);
  flat.out.endTag("r", true);
  // With no declaration first, laid-out XML still starts with a newline before the root tag.
  EXPECT_EQ(flat.text(), "\n<r>\n</r>");
  try {
    flat.out.endTag("r", true);
    FAIL() << "no exception";
  } catch (const MonadexException& e) {
    EXPECT_EQ(e.text().substr(0, 28), "MonadexException:omf_output:");
    // The message is read after the last colon, following the "MonadexException:omf_output:"
    // prefix.
    EXPECT_EQ(e.text().substr(e.text().rfind(':') + 1), "Current indent less than 0");
  }
  // The level stays at -1 after the throw.
  EXPECT_EQ(flat.out.indentLevel(), -1);
}

TEST(OutputWriter, DeclarationAndDtd) {
  struct Case {
    eCharset charset;
    const char* name;
  };
  const Case cases[] = {
      {kCSASCII, "UTF-8"}, {kCSISO_8859_8, "ISO-8859-8"}, {kCSISO_8859_16, "ISO-8859-16"}};
  for (const Case& c : cases) {
    Writer w(kOKConsole, c.charset);
    w.out.writeXMLDeclaration();
    EXPECT_EQ(w.text(), std::string("<?xml version='1.0' encoding='") + c.name +
                            "' standalone='yes' ?>");
  }
  Writer w(kOKXML);
  w.out.startDTD("table");
  // The explicit length of 20 sends the trailing zero byte too, and out writes it verbatim.
  w.out.out(std::string("<!ELEMENT x EMPTY>\n\0", 20));
  w.out.endDTD();
  EXPECT_EQ(w.text(), std::string("<!DOCTYPE table [\n<!ELEMENT x EMPTY>\n") + '\0' + "]>\n");
}

// jsonOutComma is called before every list item, including the first. The first call must write
// nothing, and jsonLabel supplies the comma before "b" by itself.
static void writeSample(OmfOutput& out) {
  out.startJSONObject();
  out.jsonLabel("a");
  out.jsonOutLong(1);
  out.jsonLabel("b");
  out.startJSONList();
  out.jsonOutComma();
  out.jsonOutString("x");
  out.jsonOutComma();
  out.jsonOutString("y");
  out.endJSONList();
  out.endJSONObject();
}

TEST(OutputWriter, JsonLayoutByKind) {
  Writer compact(kOKCompactJSON);
  writeSample(compact.out);
  EXPECT_EQ(compact.text(), "{\"a\":1,\"b\":[\"x\",\"y\"]}");

  Writer laid(kOKJSON);
  writeSample(laid.out);
  // Each label is followed by ": " and each list item sits on its own line, with the level back to
  // zero at the end.
  EXPECT_EQ(laid.text(), "{\n   \"a\": 1,\n   \"b\": [\n      \"x\",\n      \"y\"\n   ]\n}");
  EXPECT_EQ(laid.out.indentLevel(), 0);
}

TEST(OutputWriter, JsonScalars) {
  Writer w(kOKCompactJSON);
  w.out.jsonOutString(std::string("tab\there/\"q\"\\\n\r\b\f\x01\x1f\0\x7f", 21));
  w.out.jsonOutComma();
  w.out.jsonOutID_D(0);
  w.out.jsonOutComma();
  w.out.jsonOutID_D(7);
  w.out.jsonOutComma();
  w.out.jsonOutBool(false);
  w.out.jsonOutComma();
  w.out.jsonOutNull();
  w.out.jsonOutComma();
  w.out.jsonOutLong(INT32_MIN);
  // jsonOutID_D writes null for 0 and the plain number otherwise; INT32_MIN is written in full.
  EXPECT_EQ(w.text(), "\"tab\\there\\/\\\"q\\\"\\\\\\n\\r\\b\\f\\u0001\\u001f\\u0000\x7f\","
                      "null,7,false,null,-2147483648");
}

TEST(OutputWriter, NewlineByKind) {
  for (eOutputKind kind : {kOKConsole, kOKCompactXML, kOKCompactJSON}) {
    Writer w(kind);
    w.out.startJSONObject();  // raises the level only in kind 3
    // In these kinds newline writes a bare line feed with no indentation after it.
    w.out.newline();
    EXPECT_EQ(w.text(), "{\n");
  }
}
