// The XML parser: event streams, every message with its position, numeric
// references, character sets, line ends, and pages larger than one input
// block.
#include <gtest/gtest.h>

#include <wx/stream.h>

#include "recording_handler.h"
#include "veskhtml/reader/qd_parser.h"

namespace {

// The 38-character declaration most cases begin with; positions in messages below count from it,
// so changing it moves every expected column.
const std::string kDecl = "<?xml version='1.0' encoding='utf-8'?>";

// The events of a parse, or "error: <text>" as the last line.
std::vector<std::string> Parse(const std::string& text) {
  RecordingHandler handler;
  VeskQDMemoryInput input(text);
  VeskQDParser parser;
  // Only VeskQDException is caught, so any other exception fails the test; events delivered before
  // the error stay in the vector, with the message appended last.
  try {
    parser.parse(handler, input);
  } catch (const VeskQDException& error) {
    handler.events.push_back("error: " + error.what());
  }
  return handler.events;
}

// Strips the 7-character 'error: ' prefix; a parse that succeeds gives '(no error)', which no
// expected message matches.
std::string ErrorOf(const std::string& text) {
  std::vector<std::string> events = Parse(text);
  if (events.empty() || events.back().compare(0, 7, "error: ") != 0) return "(no error)";
  return events.back().substr(7);
}

typedef std::vector<std::string> Events;

struct EventCase {
  const char* what;
  std::string text;
  Events expected;
};

TEST(QDParser, EventStreams) {
  // The expectations fix these rules: end tags are not matched against start tags, and the first
  // end tag that returns to the root's level ends the parse, so '<c>&bogus;' after '</b>' is never
  // read. Text before the root arrives as a chars event when the first tag begins. A comment's
  // text keeps the closing '-->', and in '<a b>c='1'>' the name reads up to '=', so '>' becomes
  // part of it.
  const EventCase cases[] = {
      {"bytes before the declaration are skipped",
       "\xEF\xBB\xBF\n\n" + kDecl + "<a>x</a>",
       {"startDocument", "start a", "chars x", "end a", "endDocument"}},
      {"end tags are not matched; nothing after the root is read",
       kDecl + "<a>x</b><c>&bogus;",
       {"startDocument", "start a", "chars x", "end b", "endDocument"}},
      {"an empty-element root ends the document",
       kDecl + "<a k='v'/><b>",
       {"startDocument", "start a [k=v]", "end a", "endDocument"}},
      {"text before the root is delivered at the first tag",
       kDecl + "\n<a/>",
       {"startDocument", "chars \n", "start a", "end a", "endDocument"}},
      {"white space before > stays in the end tag's name",
       kDecl + "<a>t</a >",
       {"startDocument", "start a", "chars t", "end a ", "endDocument"}},
      {"tab and line ends in a value become spaces; entities resolve",
       kDecl + "<a v=\"1\t2\n3\r\n4 &lt;&amp;&gt;&quot;&apos;\"/>",
       {"startDocument", "start a [v=1 2 3 4 <&>\"']", "end a", "endDocument"}},
      {"a repeated attribute keeps its first value; both quotes work",
       kDecl + "<a  x = 'one'\ty=\"2\" x='two' />",
       {"startDocument", "start a [x=one] [y=2]", "end a", "endDocument"}},
      {"an attribute without = takes bytes up to white space or =",
       kDecl + "<a b>c='1'>z</a>",
       {"startDocument", "start a [b>c=1]", "chars z", "end a", "endDocument"}},
      {"nested elements and empty elements inside",
       kDecl + "<a><b/><c>t</c></a>",
       {"startDocument", "start a", "start b", "end b", "start c", "chars t", "end c", "end a",
        "endDocument"}},
      {"hexadecimal and decimal references",
       kDecl + "<a>&#x41;&#X61;&#65;&#8364;&#160;</a>",
       {"startDocument", "start a", "chars AaA\xE2\x82\xAC\xC2\xA0", "end a", "endDocument"}},
      {"CDATA delivers its content; ]] without > does not end it",
       kDecl + "<a><![CDATA[<b>&x;]]y]]]></a>",
       {"startDocument", "start a", "chars <b>&x;]]y]", "end a", "endDocument"}},
      {"a comment delivers its body with the closing -->",
       kDecl + "<a><!-- c -- d --></a>",
       {"startDocument", "start a", "comment  c -- d -->", "end a", "endDocument"}},
      {"CR LF and a lone CR are one line end each",
       kDecl + "<a>a\r\nb\rc\n\rd</a>",
       {"startDocument", "start a", "chars a\nb\nc\n\nd", "end a", "endDocument"}},
      {"a DOCTYPE with a bracketed part is skipped, comments inside reported",
       kDecl + "<!DOCTYPE html [ <!ENTITY x 'y'> <!-- n --> ]><a/>",
       {"startDocument", "comment  n -->", "start a", "end a", "endDocument"}},
      {"page bytes pass unchanged, invalid UTF-8 and zero bytes included",
       kDecl + "<a t='\xFF'>\xC3\x28" + std::string("\0z", 2) + "</a>",
       {"startDocument", "start a [t=\xFF]", std::string("chars \xC3(\0z", 10), "end a",
        "endDocument"}},
  };
  // Each case fails on its own, labelled by its what, so one broken rule does not hide the rest.
  for (const EventCase& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.what;
}

TEST(QDParser, ReferencesThatNameNoCharacterStoreTheReplacementCharacter) {
  const std::string replacement = "\xEF\xBF\xBD";
  // Zero, empty, signed, surrogate (0xD800, and 57343, which is 0xDFFF), above-0x10FFFF and
  // overflowing decimal values are all replaced; trailing letters after the digits are dropped and
  // a leading + is read. The last six sit on each side of the one-, two-, three- and four-byte
  // UTF-8 limits: 127 and 128, 2047 and 2048, 65535 and 65536.
  const struct {
    const char* reference;
    std::string stored;
  } cases[] = {
      {"&#0;", replacement},
      {"&#;", replacement},
      {"&#x0;", replacement},
      {"&#-5;", replacement},
      {"&#xD800;", replacement},
      {"&#57343;", replacement},
      {"&#x110000;", replacement},
      {"&#99999999999999999999;", replacement},
      {"&#-99999999999999999999;", replacement},
      {"&#xFFFFFFFF;", replacement},
      {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
      {"&#x100000041;", "A"},  // a hexadecimal value keeps its low 32 bits
      {"&#65abc;", "A"},
      {"&#+66;", "B"},
      {"&#127;", "\x7F"},
      {"&#128;", "\xC2\x80"},
      {"&#2047;", "\xDF\xBF"},
      {"&#2048;", "\xE0\xA0\x80"},
      {"&#65535;", "\xEF\xBF\xBF"},
      {"&#65536;", "\xF0\x90\x80\x80"},
  };
  // Each reference goes once into text, checked at event 2 after startDocument and start a, and
  // once into an attribute, checked at event 1, so both paths must decode alike.
  for (const auto& c : cases) {
    EXPECT_EQ(Parse(kDecl + "<a>" + c.reference + "</a>")[2], "chars " + c.stored)
        << c.reference;
    EXPECT_EQ(Parse(kDecl + "<a v='" + c.reference + "'/>")[1], "start a [v=" + c.stored + "]")
        << c.reference;
  }
}

TEST(QDParser, NonUtf8DocumentsStoreSmallReferencesInUtf8) {
  const std::string latin1 = "<?xml version='1.0' encoding='ISO-8859-1'?>";
  // Under ISO-8859-1 the reference 233 is still stored as the UTF-8 bytes C3 A9, and 0 as U+FFFD.
  EXPECT_EQ(Parse(latin1 + "<a>&#233;&#65;&#0;</a>")[2], "chars \xC3\xA9"
                                                         "A\xEF\xBF\xBD");
  // Column 53 is the ';' that ends the reference: the declaration takes 43 characters, <a> columns
  // 44 to 46, and &#8364; columns 47 to 53.
  EXPECT_EQ(ErrorOf(latin1 + "<a>&#8364;</a>"),
            "Entity &#8364; out of range; document is non-UTF8, and so we can "
            "handle only single-byte data. near line 1, column 53!\n");
  // 256 already fails; only the start is compared, so this case does not fix the position.
  EXPECT_EQ(ErrorOf(latin1 + "<a>&#256;</a>").substr(0, 14), "Entity &#256; ");
}

TEST(QDParser, EveryMessageWithItsPosition) {
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"", "missing end tag near line 1, column 1!\n"},
      {"<a>", "Document must start with <?; it does not. near line 1, column 2!\n"},
      {"\n <?y", "Document must start with '<?x'. It does not. near line 2, column 4!\n"},
      {"<?xy", "Document must start with '<?xm'. It does not. near line 1, column 4!\n"},
      {"<?xmy", "Document must start with '<?xml'. It does not. near line 1, column 5!\n"},
      {"<?xml?>", "Document must start with '<?xml' + <whitespace>. It does not. "
                  "near line 1, column 6!\n"},
      {"<?x", "Document must start with '<?xm'. It does not. near line 1, column 4!\n"},
      {"<?xml a='1'?x", "XML declaration must end with '?>' near line 1, column 13!\n"},
      {"<?xml ?><a b c='1'/>",
       "Error while processing attribute: After lvalue, there should only be "
       "whitespace or '='. near line 1, column 14!\n"},
      {"<?xml ?>\r\n<a b=c/>",
       "Error while processing attribute: After =, there should only be "
       "whitespace or '\\'' or '\"'. near line 2, column 6!\n"},
      {"<?xml ?><a/b>",
       "While processing single tag: Expected > for tag: <a/> near line 1, column 12!\n"},
      {"<?xml ?><a x='1' / >",
       "While processing single tag: Expected > for tag: <a/> near line 1, column 19!\n"},
      {"<?xml ?><a>&#xZ1;</a>",
       "Invalid hex-string in entity &#xZ1;. near line 1, column 17!\n"},
      {"<?xml ?><a>&#x;</a>", "Invalid hex-string in entity &#x;. near line 1, column 15!\n"},
      {"<?xml ?><a>&nbsp;</a>", "Unknown entity: &nbsp; near line 1, column 17!\n"},
      {"<?xml ?><a>&;</a>", "Unknown entity: &; near line 1, column 13!\n"},
      {"<?xml ?><a v='&LT;'/>", "Unknown entity: &LT; near line 1, column 18!\n"},
      {"<?xml ?><?pi?><a/>",
       "Error: Unknown state: OPEN_XMLDECLARATION near line 1, column 11!\n"},
      {"<?xml ?>\n<a>\n", "missing end tag near line 3, column 1!\n"},
      {"<?xml ?><a></a", "missing end tag near line 1, column 15!\n"},
      {"<?xml ?><!DOCTYPE html><a/>", "missing end tag near line 1, column 28!\n"},
      {"<?xml ?><a>x</a", "missing end tag near line 1, column 16!\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.text), c.message) << c.text;
}

TEST(QDParser, ErrorsKeepTheEventsAlreadyDelivered) {
  // Column 52 is the ';' of &nbsp;: kDecl fills 1 to 38, <a> 39 to 41, t 42, <b/> 43 to 46 and
  // &nbsp; 47 to 52; b and its end were delivered before the error.
  EXPECT_EQ(Parse(kDecl + "<a>t<b/>&nbsp;"),
            (Events{"startDocument", "start a", "chars t", "start b", "end b",
                    "error: Unknown entity: &nbsp; near line 1, column 52!\n"}));
}

TEST(QDParser, CharacterSetNames) {
  // Names compare without case, with '-' and '_' interchangeable in either separator place; a
  // trailing space, 'iso8859-1' without a separator, 'latin1' and parts 11 and 12 are unknown.
  const struct {
    const char* name;
    bool known;
    int32_t code;
  } cases[] = {
      {"ascii", true, 0},
      {"ASCII", true, 0},
      {"utf8", true, 3},
      {"UTF-8", true, 3},
      {"ISO-8859-1", true, 1},
      {"iso_8859_8", true, 2},
      {"iso-8859_2", true, 4},
      {"ISO_8859-7", true, 9},
      {"iso-8859-9", true, 10},
      {"iso-8859-10", true, 11},
      {"iso-8859-13", true, 12},
      {"iso-8859-16", true, 15},
      {"iso-8859-11", false, 0},
      {"iso-8859-12", false, 0},
      {"latin1", false, 0},
      {"utf-8 ", false, 0},
      {"", false, 0},
      {"iso8859-1", false, 0},
  };
  for (const auto& c : cases) {
    // -1 shows whether string2Charset wrote the code: an unknown name must leave it.
    int32_t code = -1;
    EXPECT_EQ(VeskQDParser::string2Charset(c.name, &code), c.known) << c.name;
    EXPECT_EQ(code, c.known ? c.code : -1) << c.name;
  }
  // A declaration without encoding and one with an unknown name both end with code 3, the one
  // 'utf8' maps to; 'Encoding' with a capital is not read, so 'ascii' there is ignored.
  const struct {
    std::string declaration;
    int32_t charset;
  } declared[] = {
      {"<?xml version='1.0'?>", 3},
      {"<?xml encoding='klingon'?>", 3},
      {"<?xml encoding=\"ISO-8859-1\"?>", 1},
      {"<?xml Encoding='ascii'?>", 3},
      {"<?xml\tencoding = 'iso_8859_8' ?>", 2},
  };
  for (const auto& d : declared) {
    RecordingHandler handler;
    std::string text = d.declaration + "<a/>";
    VeskQDMemoryInput input(text);
    VeskQDParser parser;
    parser.parse(handler, input);
    EXPECT_EQ(parser.getCharset(), d.charset) << d.declaration;
  }
}

/* Messages name states by these words; numbers outside the states are
 * "UNKNOWN" rather than a read past the table. */
TEST(QDParser, StateNames) {
  const struct {
    int32_t state;
    const char* name;
  } cases[] = {{kQDText, "TEXT"},
               {kQDEntity, "ENTITY"},
               {kQDOpenTag, "OPEN_TAG"},
               {kQDCloseTag, "CLOSE_TAG"},
               {kQDStartTag, "START_TAG"},
               {kQDAttributeLValue, "ATTRIBUTE_LVALUE"},
               {kQDAttributeEqual, "ATTRIBUTE_EQUAL"},
               {kQDAttributeRValue, "ATTRIBUTE_RVALUE"},
               {kQDQuote, "QUOTE"},
               {kQDInTag, "IN_TAG"},
               {kQDSingleTag, "SINGLE_TAG"},
               {kQDComment, "COMMENT"},
               {kQDDone, "DONE"},
               {kQDDoctype, "DOCTYPE"},
               {kQDInXMLDeclaration, "IN_XMLDECLARATION"},
               {kQDBeforeXMLDeclaration, "BEFORE_XMLDECLARATION"},
               {kQDOpenXMLDeclaration, "OPEN_XMLDECLARATION"},
               {kQDCData, "CDATA"},
               {-1, "UNKNOWN"},
               {kQDCData + 1, "UNKNOWN"}};
  // EXPECT_STREQ compares the returned text, not the pointers.
  for (const auto& c : cases) EXPECT_STREQ(VeskQDParser::getStateName(c.state), c.name);
}

// A page of several input blocks, with block boundaries inside a start tag,
// an entity reference, a CR LF pair and an attribute value, built together
// with the events it must give.
class BigPage {
public:
  std::string text;
  // Built step by step with text, so each piece of input is matched by its expected event.
  Events events;

  BigPage() {
    text = kDecl;
    events = {"startDocument"};
    // One root around everything, since closing the root ends the parse and later content would
    // not be read.
    Open("page", "");
    // Offsets below are multiples of the parser's block size, so the boundaries move with it.
    const size_t block = VeskQDParser::kBlockSize;
    // Each construct straddles one block boundary at a different offset.
    PadTo(1 * block - 3);
    // Padding stops at block - 3, so '<p ' fills the last three bytes of block 1 and 'class'
    // begins block 2.
    Open("p", " class='x'");  // boundary inside the start tag
    Text("a", "a");
    Close("p");
    PadTo(2 * block - 2);
    // &amp; starts at 2 * block - 2: '&a' ends block 2 and 'mp;' begins block 3, and one & is
    // expected.
    Text("&amp;", "&");  // boundary inside the reference
    PadTo(3 * block - 1);
    // CR is the last byte of block 3 and LF the first of block 4; together they must give one line
    // feed.
    Text("\r\n", "\n");  // boundary between CR and LF
    PadTo(4 * block - 6);
    // From 4 * block - 6, '<q v=' and the opening quote take six bytes, so the quote ends block 4
    // and the digits begin block 5.
    Open("q", " v='0123456789'");  // boundary inside the value
    Close("q");
    // The page ends 1234 bytes past the fifth block boundary, plus its closing tag.
    PadTo(5 * block + 1234);
    Close("page");
    events.push_back("endDocument");
  }

private:
  std::string m_pending;  // expected text not yet delivered

  // Text between tags is expected as one chars event, delivered when the next tag starts, so
  // pending text is emitted here before the tag's own event.
  void Flush() {
    if (!m_pending.empty()) events.push_back("chars " + m_pending);
    m_pending.clear();
  }
  void Open(const std::string& name, const std::string& attribute) {
    Flush();
    text += "<" + name + attribute + ">";
    std::string event = "start " + name;
    if (!attribute.empty()) {
      // attribute must be one space, a name, '=' and a single-quoted value: for " class='x'" equal
      // is 6, substr(1, 5) gives 'class' and substr(8, 1) gives 'x'.
      size_t equal = attribute.find('=');
      event += " [" + attribute.substr(1, equal - 1) + "=" +
               attribute.substr(equal + 2, attribute.size() - equal - 3) + "]";
    }
    events.push_back(event);
  }
  void Close(const std::string& name) {
    Flush();
    text += "</" + name + ">";
    events.push_back("end " + name);
  }
  // written goes into the page and delivered into the expected text, so references and CR LF are
  // checked after decoding.
  void Text(const std::string& written, const std::string& delivered) {
    text += written;
    m_pending += delivered;
  }
  // Ordinary content up to the given offset: paragraphs of words, then
  // filler letters to land exactly.
  void PadTo(size_t offset) {
    // A word paragraph '<w>word word word</w>' is 21 bytes, under the 40-byte margin, so this loop
    // never passes offset and the z's close the gap exactly; an offset already passed adds
    // nothing.
    while (text.size() + 40 < offset) {
      Open("w", "");
      Text("word word word", "word word word");
      Close("w");
    }
    while (text.size() < offset) Text("z", "z");
  }
};

TEST(QDParser, PagesOfSeveralBlocksGiveExactlyTheirEvents) {
  BigPage page;
  // Checks that the page reaches past the fifth block boundary, so every placed boundary lies
  // inside it.
  ASSERT_GT(page.text.size(), 5 * VeskQDParser::kBlockSize);
  EXPECT_EQ(Parse(page.text), page.events);
}

// A stream that hands out a few bytes per read, as pipes do.
class TrickleStream : public wxInputStream {
public:
  explicit TrickleStream(const std::string& text) : m_text(text), m_at(0) {}

protected:
  size_t OnSysRead(void* buffer, size_t size) override {
    // At most 7 bytes per call, whatever size asks for, so the reader must keep calling until the
    // stream ends.
    size_t count = std::min<size_t>({size, 7, m_text.size() - m_at});
    memcpy(buffer, m_text.data() + m_at, count);
    m_at += count;
    // An empty read also sets wxSTREAM_EOF, which marks the stream's end for the toolkit.
    if (count == 0) m_lasterror = wxSTREAM_EOF;
    return count;
  }

private:
  std::string m_text;
  size_t m_at;
};

TEST(QDParser, ToolkitStreamsAreReadToTheirEnd) {
  BigPage page;
  TrickleStream stream(page.text);
  VeskQDStreamInput input(stream);
  RecordingHandler handler;
  VeskQDParser parser;
  parser.parse(handler, input);
  EXPECT_EQ(handler.events, page.events);
}

// Counts events without keeping them.
class CountingHandler : public VeskQDDocHandler {
public:
  long starts = 0, ends = 0, documentEnds = 0;
  void startElement(const std::string&, const VeskAttributeMap&) override { ++starts; }
  void endElement(const std::string&) override { ++ends; }
  void endDocument() override { ++documentEnds; }
};

TEST(QDParser, DeepNestingNeedsNoRecursion) {
  // A million levels; the test asks that all start and end events arrive and that endDocument
  // comes once.
  const long depth = 1000000;
  std::string text = kDecl;
  // Each level writes 7 bytes: 3 for <d> and 4 for </d>.
  text.reserve(text.size() + depth * 7);
  for (long k = 0; k < depth; ++k) text += "<d>";
  for (long k = 0; k < depth; ++k) text += "</d>";
  CountingHandler handler;
  VeskQDMemoryInput input(text);
  VeskQDParser parser;
  parser.parse(handler, input);
  EXPECT_EQ(handler.starts, depth);
  EXPECT_EQ(handler.ends, depth);
  EXPECT_EQ(handler.documentEnds, 1);
}

TEST(QDParser, TheBaseHandlerAcceptsEveryEvent) {
  VeskQDDocHandler handler;
  // Text, a comment, CDATA, an attribute and an empty element each reach a default callback.
  std::string text = kDecl + "<a x='1'>t<!--c--><![CDATA[d]]><b/></a>";
  VeskQDMemoryInput input(text);
  VeskQDParser parser;
  EXPECT_NO_THROW(parser.parse(handler, input));
}

}  // namespace

// A memory input that notes where each read writes to.
class WatchedInput : public VeskQDMemoryInput {
public:
  explicit WatchedInput(const std::string& text) : VeskQDMemoryInput(text) {}
  std::vector<const char*> targets;
  // Notes the buffer address before the memory read, so the test can compare where every read
  // writes.
  size_t Read(char* buffer, size_t size) override {
    targets.push_back(buffer);
    return VeskQDMemoryInput::Read(buffer, size);
  }
};

// Bytes behind the cursor are never looked at again, so every block is read
// into the same place: a page costs one block of memory, not its size, and
// no byte is copied twice.  A page that fills its last block exactly ends
// with an empty read.
TEST(QDParser, EveryBlockIsReadIntoOneBuffer) {
  BigPage page;
  std::string exact = kDecl + "<a>";
  // Fills with z's so the page is exactly three blocks; the 4 bytes of </a> are set aside before
  // padding.
  exact += std::string(3 * VeskQDParser::kBlockSize - exact.size() - 4, 'z') + "</a>";
  ASSERT_EQ(exact.size() % VeskQDParser::kBlockSize, 0u);
  // The expected chars event is exact minus kDecl, the 3 bytes of <a> and the 4 of </a>, delivered
  // whole across all three blocks.
  const struct {
    const std::string* text;
    Events events;
  } cases[] = {
      {&page.text, page.events},
      {&exact,
       {"startDocument", "start a",
        "chars " + exact.substr(kDecl.size() + 3, exact.size() - kDecl.size() - 7), "end a",
        "endDocument"}},
  };
  for (const auto& c : cases) {
    RecordingHandler handler;
    WatchedInput input(*c.text);
    VeskQDParser parser;
    parser.parse(handler, input);
    EXPECT_EQ(handler.events, c.events);
    // More than three reads shows the page came in parts; exact needs three full reads and the
    // empty one that ends it.
    ASSERT_GT(input.targets.size(), 3u);
    // Each read writes to the first read's address.
    for (const char* target : input.targets) EXPECT_EQ(target, input.targets.front());
  }
}
