// The HTML handler: pages to cell trees.  Tables of pages and the trees
// they give (vesk_page.h writes a tree as text), the error texts, block and
// body attributes, fonts, script offsets, small capitals, links and
// anchors, and the empty page.
#include <functional>

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/fs_mem.h>

#include "gui_test.h"
#include "vesk_page.h"
#include "veskhtml/layout/container.h"
#include "veskhtml/layout/text_attributes.h"
#include "veskhtml/reader/values.h"
#include "veskhtml/reader/white_space.h"
#include "veskhtml/window/html_handler.h"
#include "veskhtml/window/window.h"

namespace {

// Tests the HTML handler by parsing small pages and checking the cell trees, box attributes,
// fonts, offsets and messages that come back. Most tests wrap body content with Page, parse it
// with ParsePage, and read the result in one of two ways: as text through Dump or DumpBody, or by
// walking containers with Containers and Blocks and words with ForEachWord. Lengths that depend on
// the fonts on hand are measured with a VeskMeasuringDC in CharHeight and Measure rather than
// written as constants. The WithWindow fixture registers an in-memory PNG once per suite so that
// memory: URLs can load background pictures, and it gives each test a fresh frame and window.
const char kDeclaration[] = "<?xml version='1.0' encoding='utf-8'?>";

// The cells of the body's container, without the braces of the containers
// around it (root, start-up container, body).
std::string BodyWords(const std::string& body_content, int flags = kDumpWords) {
  // The check is non-fatal, so a failed row is reported with its body and error text, and the
  // table goes on to the other rows.
  const ParsedPage parsed = ParsePage(Page(body_content));
  EXPECT_TRUE(parsed.ok) << body_content << ": " << parsed.error;
  return DumpBody(parsed, flags);
}

// In the expected trees, quoted text is a word cell and braces enclose a container. br, negN, hr,
// img and pagebreak name other cells, @h marks a word linked to h, and #top is an anchor. The
// negspace rows show the sign flipped (pixels 3 gives neg-3), an unreadable value read as 0, and
// results held within plus or minus 100000.
TEST(Handler, PagesToCellTrees) {
  const struct {
    const char* body;
    const char* tree;
  } cases[] = {
      {"", ""},
      {"Hello <b>world</b>", "'Hello' ' ' 'world'"},
      // A run after a tag keeps its leading space when the word before did not
      // end in one; never two space cells in a row.
      {"Hello<b>  world\n</b>", "'Hello' ' ' 'world' ' '"},
      {"  <p>  first</p>", "{<p> 'first'} </p>"},
      {"<p/>x", "{<p>} </p> 'x'"},
      {"ab<!-- note -->cd", "'abcd'"},
      {"a&#160;b", "'a b'"},
      {"<h1>Head</h1><h2>a</h2><h3>b</h3>",
       "{<h1> 'Head'} </h1> {<h2> 'a'} </h2> {<h3> 'b'} </h3>"},
      {"<center>c</center>", "{<center> 'c'} </center>"},
      {"<p margin='5'>m</p>", "{<p style=\"margin : 5px;\"> 'm'} </p>"},
      {"<pre>x  y\n\nz</pre>", "{<pre> 'x  y' br '' br 'z'} </pre>"},
      {"<p white_space='pre-line'>  one  two  \n three</p>",
       "{<p> 'one two' br 'three'} </p>"},
      {"<p white_space='nowrap'>a  b</p>", "{<p> 'a' ' ' 'b'} </p>"},
      {"<div>in</div>", "{{<div> 'in' </div>}}"},
      {"<div padding='2'>in</div>", "{{<div style=\"padding : 2px;\"> 'in' </div>}}"},
      {"a<br/>b", "'a' br 'b'"},
      {"<hr/>x", "{hr} 'x'"},
      {"<pagebreak/>", "{pagebreak}"},
      {"a<negspace pixels='3'/>b", "'a' neg-3 'b'"},
      {"a<negspace percent='100'/>b", "'a' neg-13 'b'"},
      {"a<negspace pixels='x'/>b", "'a' neg0 'b'"},
      {"a<negspace pixels='-2000000000'/>b", "'a' neg100000 'b'"},
      {"a<negspace pixels='2147483647'/>b", "'a' neg-100000 'b'"},
      {"a<negspace percent='2000000000'/>b", "'a' neg-100000 'b'"},
      {"<a name='top'/>x", "#top 'x'"},
      {"<a href='h'>go on</a> x", "'go'@h ' '@h 'on'@h ' ' 'x'"},
      {"<a href=''>plain</a>", "'plain'"},
      // A table cell is a cell, a middle and a content container in the
      // table in its wrapper; a list item a mark beside a content container
      // holding the list content.
      {"<table><tr><td>t</td></tr></table><ul><li>l</li></ul>",
       "{{{{{'t'}}}}} {{{bullet} {{{'l'}}}}}"},
      {"<form action='x'><input name='h' value='v'/></form><img src='memory:none'/>",
       "img29x31"},
      {"<html><head/><meta/><tbody/></html>", ""},
  };
  // Each row is parsed on its own, so no state carries from one page to the next.
  for (const auto& c : cases) EXPECT_EQ(BodyWords(c.body), c.tree) << c.body;
}

// Only the word inside the body becomes a cell; the text before the head and after the body leaves
// nothing in the dump.
TEST(Handler, TextOutsideTheBodyIsDropped) {
  const ParsedPage parsed =
      ParsePage(std::string(kDeclaration) +
                "<html>before<head><title>Title</title></head><body>in</body>after</html>");
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(Dump(parsed.root.get()), "{{'in'}}");
}

// Every message of the handler and of the window, each with a page or a
// step that gives it.
TEST(Handler, ErrorTexts) {
  // The frame parents the window built in the last case, and wx deletes child windows with their
  // parent, so that window is never deleted by hand.
  wxFrame frame(nullptr, wxID_ANY, "errors");
  const std::string kAnchorWithout =
      "Anchor start-tag <a ....> without either href or name! Please add either "
      "href or name";
  const std::string kStrayAnchorEnd =
      "</a> encountered without start-tag <a>. Please inform the publisher of "
      "this software.";
  // Each case runs its own step and returns the text it reports. For the cut-off page, the
  // declaration is 38 characters and the tags 20, so column 59 is just past the end of the text.
  const struct {
    const char* what;
    std::function<std::string()> run;
    std::string message;
  } cases[] = {
      {"upper-case start tag", [] { return ParsePage(Page("<P>x</P>")).error; },
       "Unknown start-tag: <P>"},
      {"unknown start tag", [] { return ParsePage(Page("<blink/>")).error; },
       "Unknown start-tag: <blink>"},
      {"unknown end tag", [] { return ParsePage(Page("<b></blink>")).error; },
       "Unknown end-tag: </blink>"},
      {"a without href or name", [] { return ParsePage(Page("<a title='t'>x</a>")).error; },
       kAnchorWithout},
      {"stray a end tag", [] { return ParsePage(Page("<b>x</a></b>")).error; },
       kStrayAnchorEnd},
      {"nesting too deep",
       [] {
         // 600 nested divisions are more than the handler accepts; the exact limit is not pinned
         // here, only that this depth is refused.
         std::string body;
         for (int k = 0; k < 600; ++k) body += "<div>";
         return ParsePage(Page(body)).error;
       },
       "Too deeply nested start-tag: <div>"},
      {"background_image in capitals",
       [] { return ParsePage(Page("<p BACKGROUND_IMAGE='memory:x.png'>x</p>")).error; },
       "Could not find attribute with name 'background_image'"},
      {"page cut off",
       [] { return ParsePage(std::string(kDeclaration) + "<html><body><p>x</p>").error; },
       "missing end tag near line 1, column 59!\n"},
      {"window not created",
       [] {
         // This window is built without a parent and so is not created; SetPage reports that
         // through error.
         VeskHtmlWindow window;
         std::string error;
         window.SetPage(Page("x"), error);
         return error;
       },
       "Window not yet created. Will call DoSetPage() when it has been created."},
      {"document that does not open",
       [&frame] {
         VeskHtmlWindow* window = new VeskHtmlWindow(&frame);
         std::string error;
         // The message repeats the URL whole, fragment included.
         window->LoadPage("memory:absent.html#part", error);
         return error;
       },
       "Could not open file with URL:memory:absent.html#part"},
  };
  // The lambdas run only here, one per case, so each page is parsed at the moment its message is
  // compared.
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.message) << c.what;
}

// ---------------------------------------------------------------------------
// Blocks and body

// The containers of a parse, in document order.
void Containers(VeskHtmlContainerCell* container, std::vector<VeskHtmlContainerCell*>& out) {
  // Pre-order walk: a container comes before everything inside it. Every non-terminal cell is
  // treated as a container.
  out.push_back(container);
  for (VeskHtmlCell* cell = container->GetFirstChild(); cell; cell = cell->GetNext()) {
    if (!cell->IsTerminal()) Containers(static_cast<VeskHtmlContainerCell*>(cell), out);
  }
}

// The containers below the body's, in document order.
std::vector<VeskHtmlContainerCell*> Blocks(const ParsedPage& parsed) {
  std::vector<VeskHtmlContainerCell*> all;
  Containers(parsed.root.get(), all);
  // The first three containers are the root, the start-up container and the body. The min keeps
  // begin within range when a parse gave fewer than three.
  return std::vector<VeskHtmlContainerCell*>(all.begin() + std::min<size_t>(3, all.size()),
                                             all.end());
}

// Builds a handler over a structure with a measuring DC at magnification 100 and reads its line
// height; paragraphs are expected to take this height as their top spacing.
int CharHeight() {
  VeskMeasuringDC dc;
  VeskHtmlParsingStructure structure;
  structure.SetDC(&dc);
  return VeskQDHTMLHandler(&structure, 100).GetCharHeight();
}

TEST(Handler, BlockAttributes) {
  // Must be positive, or rows that expect zero and rows that expect a line of spacing could not be
  // told apart.
  const int line = CharHeight();
  ASSERT_GT(line, 0);
  // The rows show that center sets centred alignment whatever its align attribute says, that
  // margin='0' removes the top spacing of h1, that pre stays pre under any white_space value, and
  // that an unknown white_space value falls back to normal.
  const struct {
    const char* body;
    int align_hor, align_ver, indent_top, indent_bottom, indent_left, white_space;
  } cases[] = {
      {"<p>x</p>", kAlignLeft, kAlignBottom, line, 0, 0, kWhiteSpaceNormal},
      {"<p align='right' valign='top'>x</p>", kAlignRight, kAlignTop, line, 0, 0,
       kWhiteSpaceNormal},
      {"<center align='right'>x</center>", kAlignCenter, kAlignBottom, line, 0, 0,
       kWhiteSpaceNormal},
      {"<h2 margin_left='4'>x</h2>", kAlignLeft, kAlignBottom, line, 12, 4, kWhiteSpaceNormal},
      {"<h1 margin='0'>x</h1>", kAlignLeft, kAlignBottom, 0, 0, 0, kWhiteSpaceNormal},
      {"<pre white_space='normal'>x</pre>", kAlignLeft, kAlignBottom, line, 0, 0,
       kWhiteSpacePre},
      {"<p white_space='pre-wrap'>x</p>", kAlignLeft, kAlignBottom, line, 0, 0,
       kWhiteSpacePreWrap},
      {"<p white_space='sideways'>x</p>", kAlignLeft, kAlignBottom, line, 0, 0,
       kWhiteSpaceNormal},
  };
  for (const auto& c : cases) {
    // Words around the block keep its spacing from being cleared as the
    // page's outer spacing.
    const ParsedPage parsed = ParsePage(Page(std::string("w") + c.body + "w"));
    ASSERT_TRUE(parsed.ok) << c.body << ": " << parsed.error;
    const std::vector<VeskHtmlContainerCell*> blocks = Blocks(parsed);
    // The block must be the only container below the body, so blocks[0] is the tag under test.
    ASSERT_EQ(blocks.size(), 1u) << c.body;
    const VeskHtmlContainerCell* block = blocks[0];
    EXPECT_EQ(block->GetAlignHor(), c.align_hor) << c.body;
    EXPECT_EQ(block->GetAlignVer(), c.align_ver) << c.body;
    EXPECT_EQ(block->GetIndentTop(), c.indent_top) << c.body;
    EXPECT_EQ(block->GetIndentBottom(), c.indent_bottom) << c.body;
    EXPECT_EQ(block->GetIndentLeft(), c.indent_left) << c.body;
    EXPECT_EQ(block->GetWhiteSpaceMode(), c.white_space) << c.body;
  }
}

// A division gives an outer box and an inner one. The margin sets the outer box's top spacing,
// while the width, height and alignment attributes go to the inner box; the outer box keeps width
// value 100 and left alignment.
TEST(Handler, DivisionRuleAndPagebreakBoxes) {
  const ParsedPage parsed =
      ParsePage(Page("w<div margin='3' width='50%' height='40' align='right' valign='center' "
                     "direction='rtl'>d</div>"
                     "<hr size='5' width='80%'/><hr width='120' noshade='noshade'/>"
                     "<pagebreak align='center'/>"));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  const std::vector<VeskHtmlContainerCell*> blocks = Blocks(parsed);
  ASSERT_EQ(blocks.size(), 5u);
  const VeskHtmlContainerCell* outer = blocks[0];
  const VeskHtmlContainerCell* inner = blocks[1];
  EXPECT_EQ(outer->GetIndentTop(), 3);
  EXPECT_EQ(outer->GetWidthValue(), 100);
  EXPECT_EQ(outer->GetAlignHor(), kAlignLeft);
  EXPECT_EQ(inner->GetParent(), outer);
  EXPECT_EQ(inner->GetIndentTop(), 0);
  EXPECT_EQ(inner->GetWidthValue(), 50);
  EXPECT_EQ(inner->GetWidthUnits(), kUnitsPercent);
  EXPECT_EQ(inner->GetFixedHeight(), 40);
  EXPECT_EQ(inner->GetAlignHor(), kAlignRight);
  EXPECT_EQ(inner->GetAlignVer(), kAlignCenter);
  EXPECT_EQ(inner->GetDirection(), 0);

  // Rules: a percentage width does not read (full width); noshade fills.
  const struct {
    int thickness, width;
    bool outlined;
  } rules[] = {{5, -1, true}, {2, 120, false}};
  // The two rules are blocks 2 and 3, each in its own centred box holding the line cell as first
  // child.
  for (int k = 0; k < 2; ++k) {
    const VeskHtmlContainerCell* box = blocks[2 + k];
    EXPECT_EQ(box->GetAlignHor(), kAlignCenter);
    auto* rule = dynamic_cast<const VeskHtmlLineCell*>(box->GetFirstChild());
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->GetHeight(), rules[k].thickness) << k;
    EXPECT_EQ(rule->GetRequestedWidth(), rules[k].width) << k;
    EXPECT_EQ(rule->IsNoShade(), rules[k].outlined) << k;
    // The rule's box is closed at once: what follows is its sibling.
    EXPECT_EQ(box->GetParent(), outer->GetParent());
  }
  const VeskHtmlContainerCell* pagebreak = blocks[4];
  EXPECT_EQ(pagebreak->GetAlignHor(), kAlignCenter);
  // Heights are known only after layout, so the parent is laid out at width 500 before the page
  // break's box is read; the box is one line high.
  pagebreak->GetParent()->Layout(500);
  EXPECT_EQ(pagebreak->GetHeight(), CharHeight());
}

// A block's alignment goes on to later boxes that set none of their own.
TEST(Handler, BlockAlignmentCarriesOn) {
  // The containers are the paragraph, the division's outer box and its inner box, in that order.
  const ParsedPage parsed = ParsePage(Page("<p align='right'>x</p><div>y</div>"));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  const std::vector<VeskHtmlContainerCell*> blocks = Blocks(parsed);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[1]->GetAlignHor(), kAlignRight);  // the division's outer box
  EXPECT_EQ(blocks[2]->GetAlignHor(), kAlignLeft);   // its inner box reads its own
}

// Holds a window across the parse so that body attributes can reach it, and a file system that
// resolves memory: URLs.
class WithWindow : public testing::Test {
protected:
  // Registered once for the whole suite: a 4 by 3 picture of a single colour stored as PNG under
  // body-tile.png.
  static void SetUpTestSuite() {
    wxFileSystem::AddHandler(new wxMemoryFSHandler);
    wxImage tile(4, 3);
    tile.SetRGB(wxRect(0, 0, 4, 3), 10, 20, 30);
    wxMemoryFSHandler::AddFile("body-tile.png", tile, wxBITMAP_TYPE_PNG);
  }
  // Only the file is removed; the memory handler stays registered with wxFileSystem.
  static void TearDownTestSuite() { wxMemoryFSHandler::RemoveFile("body-tile.png"); }
  // A fresh frame and window for each test. TearDown deletes the frame, and the window goes with
  // it as its child.
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "page");
    window = new VeskHtmlWindow(frame);
  }
  void TearDown() override { delete frame; }

  // Unlike the other tests, this parse gets the window and the file system, so body settings land
  // on the window and pictures load through fs.
  ParsedPage Parse(const std::string& body_content, const std::string& body_attributes) {
    return ParsePage(Page(body_content, body_attributes), 100, window, &fs);
  }

  wxFrame* frame;
  VeskHtmlWindow* window;
  wxFileSystem fs;
};

// With no attributes the border is 10 and the page white. An unreadable bgcolor falls back to
// white, and padding='7px' reads as 7. Repeat names are matched without regard to case
// ('Repeat-Y'), and an unknown one gives kRepeatBoth.
TEST_F(WithWindow, BodyAttributes) {
  const struct {
    const char* attributes;
    int border;
    wxColour background;
    int repeat;  // -1: no picture
  } cases[] = {
      {"", 10, wxColour(255, 255, 255), -1},
      {"padding='0' bgcolor='#102030'", 0, wxColour(16, 32, 48), -1},
      {"padding='7px' bgcolor='nonsense'", 7, wxColour(255, 255, 255), -1},
      {"background='memory:body-tile.png'", 10, wxColour(255, 255, 255), kRepeatBoth},
      {"background='memory:body-tile.png' background-repeat='repeat-x'", 10, *wxWHITE,
       kRepeatX},
      {"background='memory:body-tile.png' background-repeat='Repeat-Y'", 10, *wxWHITE,
       kRepeatY},
      {"background='memory:body-tile.png' background-repeat='no-repeat'", 10, *wxWHITE,
       kRepeatNone},
      {"background='memory:body-tile.png' background-repeat='x'", 10, *wxWHITE, kRepeatBoth},
      // Refused or missing: silently no picture.
      {"background='file:/etc/hostname'", 10, *wxWHITE, -1},
      {"background='memory:body-tile.png#x'", 10, *wxWHITE, -1},
      {"background='memory:absent.png'", 10, *wxWHITE, -1},
  };
  for (const auto& c : cases) {
    // The window lives for the whole test, so its picture is cleared before each row; otherwise a
    // picture from an earlier row would pass the rows that expect none.
    window->SetPageBackgroundImage(wxNullBitmap, kRepeatBoth);
    const ParsedPage parsed = Parse("x", c.attributes);
    ASSERT_TRUE(parsed.ok) << c.attributes << ": " << parsed.error;
    EXPECT_EQ(window->GetBorderWidth(), c.border) << c.attributes;
    EXPECT_EQ(parsed.pageBackground, c.background) << c.attributes;
    EXPECT_EQ(window->GetPageBackgroundColour(), c.background) << c.attributes;
    // The body's box takes the page colour.
    const std::vector<VeskHtmlContainerCell*> blocks = [&] {
      std::vector<VeskHtmlContainerCell*> all;
      Containers(parsed.root.get(), all);
      return all;
    }();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[2]->GetBackgroundColour(), c.background) << c.attributes;
    if (c.repeat < 0) {
      EXPECT_FALSE(window->GetPageBackgroundBitmap().IsOk()) << c.attributes;
    } else {
      ASSERT_TRUE(window->GetPageBackgroundBitmap().IsOk()) << c.attributes;
      // 4 is the width of the tile put into memory in SetUpTestSuite, so this is that picture.
      EXPECT_EQ(window->GetPageBackgroundBitmap().GetWidth(), 4);
      EXPECT_EQ(window->GetBackgroundRepeat(), c.repeat) << c.attributes;
    }
  }
}

// On p, background_image and background_repeat set the paragraph's own picture and repeat. The pre
// case contrasts with ErrorTexts, where the same capitalised name on p fails the parse; on pre it
// parses and sets no picture.
TEST_F(WithWindow, ParagraphBackgroundPicture) {
  const ParsedPage parsed = Parse(
      "<p background_image='memory:body-tile.png' background_repeat='repeat-y'>x</p>", "");
  ASSERT_TRUE(parsed.ok) << parsed.error;
  const std::vector<VeskHtmlContainerCell*> blocks = Blocks(parsed);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_TRUE(blocks[0]->GetBackgroundImage().IsOk());
  EXPECT_EQ(blocks[0]->GetBackgroundRepeat(), kRepeatY);
  // pre takes no background picture, whatever the raw name's case.
  const ParsedPage pre = Parse("<pre BACKGROUND_IMAGE='memory:body-tile.png'>x</pre>", "");
  ASSERT_TRUE(pre.ok) << pre.error;
  EXPECT_FALSE(Blocks(pre)[0]->GetBackgroundImage().IsOk());
}

// ---------------------------------------------------------------------------
// Fonts

TEST(Handler, FontKeys) {
  // The key reads as flags for bold, italic and underline (letter or '-'), a script letter, the
  // baseline offset, '|', the size, '#' and the face. The rows show N for normal, P for
  // superscript and B for subscript.
  VeskHtmlTextAttributes record;
  EXPECT_EQ(record.GetFontKey(), "---N0|100#Arial");
  // The colour is given as red, yet it does not appear in the key, and a non-ASCII face name
  // passes into the key unchanged.
  const VeskHtmlTextAttributes all(true, true, true, -6, kScriptSup, 56, *wxRED,
                                   wxString::FromUTF8("Times New Roman \xC3\xA9"));
  EXPECT_EQ(all.GetFontKey(), "BIUP-6|56#Times New Roman \xC3\xA9");
  VeskHtmlTextAttributes sub;
  sub.m_scriptMode = kScriptSub;
  sub.m_scriptBaseline = 3;
  sub.m_italic = true;
  EXPECT_EQ(sub.GetFontKey(), "-I-B3|100#Arial");
  VeskHtmlTextAttributes underlined;
  underlined.m_underline = true;
  // Underlining alone is enough to give a different key.
  EXPECT_NE(underlined.GetFontKey(), record.GetFontKey());
}

// The font cells of a page, as the style dump writes them.
std::string Fonts(const std::string& page, int magnification = 100) {
  // Collects the tokens that start with 'f' followed by a digit at the start of a token (after a
  // space or '{'), up to the next space or '}'. Colour tokens such as fg000000 are skipped because
  // 'g' is not a digit. A token at the very end has no end mark, so end is npos, substr takes the
  // rest, and the loop stops.
  const ParsedPage parsed = ParsePage(page, magnification);
  EXPECT_TRUE(parsed.ok) << page << ": " << parsed.error;
  std::string fonts;
  const std::string tree = Dump(parsed.root.get(), kDumpStyle);
  size_t at = 0;
  while ((at = tree.find('f', at)) != std::string::npos) {
    const bool starts = at == 0 || tree[at - 1] == ' ' || tree[at - 1] == '{';
    if (starts && at + 1 < tree.size() && isdigit(static_cast<unsigned char>(tree[at + 1]))) {
      const size_t end = tree.find_first_of(" }", at);
      fonts += (fonts.empty() ? "" : " ") + tree.substr(at, end - at);
      at = end;
    } else {
      ++at;
    }
  }
  return fonts;
}

// Magnification 150 turns 13 into 19 (13 * 150 / 100 = 19.5, truncated). Sizes 32 and 40 both give
// f31, and an unreadable size changes nothing. A bare font inside b drops the bold unless
// font_weight='inherit'. Weight names match only in lower case, and 700 is the lowest number read
// as bold. Nested u stays u.
TEST(Handler, FontSizesAndWeights) {
  // Each row: the font cells from the start-up cell on.
  const struct {
    const char* body;
    int magnification;
    const char* fonts;
  } cases[] = {
      {"x", 100, "f13"},
      {"x", 150, "f19"},
      {"<font size='+8'>x</font>", 100, "f13 f20 f13"},
      {"<font size='-2'>x</font>", 100, "f13 f10 f13"},
      {"<font size='32'>x</font>", 100, "f13 f31 f13"},
      {"<font size='40'>x</font>", 100, "f13 f31 f13"},
      {"<font size='5'>x</font>", 100, "f13 f6 f13"},
      {"<font size='big'>x</font>", 100, "f13 f13 f13"},
      {"<h1>x</h1>", 100, "f13 f19b f13"},
      {"<h2>x</h2>", 100, "f13 f14b f13"},
      {"<h3>x</h3>", 100, "f13 f13b f13"},
      {"<p>x</p>", 100, "f13 f13 f13"},
      {"<h1><h1><h1>x</h1></h1></h1>", 100, "f13 f19b f29b f43b f29b f19b f13"},
      {"<b><font>x</font></b>", 100, "f13 f13b f13 f13b f13"},
      {"<b><font font_weight='inherit'>x</font></b>", 100, "f13 f13b f13b f13b f13"},
      {"<font font_weight='bold'>x</font>", 100, "f13 f13b f13"},
      {"<font font_weight='bolder'>x</font>", 100, "f13 f13b f13"},
      {"<font font_weight='Bold'>x</font>", 100, "f13 f13 f13"},
      {"<font font_weight='700'>x</font>", 100, "f13 f13b f13"},
      {"<font font_weight='699'>x</font>", 100, "f13 f13 f13"},
      {"<i><em>x</em></i>", 100, "f13 f13i f13 f13i f13"},
      {"<u><u>x</u></u>", 100, "f13 f13u f13u f13u f13"},
      {"<sc>a</sc>", 100, "f13 f9 f13"},
      {"<sup>x</sup><sub>y</sub>", 100, "f13 f7 f13 f7 f13"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Fonts(Page(c.body), c.magnification), c.fonts) << c.body;
}

TEST(Handler, BodyBaseSize) {
  const struct {
    const char* attributes;
    const char* fonts;
  } cases[] = {
      {"base-size='+2'", "f13 f14b f14"},  // (2 + 13) * 100 / 13 = 115 percent
      {"base-size='40'", "f13 f31b f31"},  // limited to 32: 246 percent
      {"base-size='-9'", "f13 f6b f6"},    // limited to 7: 53 percent
      {"base-size='huge'", "f13 f13b f13"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Fonts(Page("<b>x</b>", c.attributes)), c.fonts) << c.attributes;
}

// Sizes and point sizes stay within their bounds however the page nests.
TEST(Handler, SizesAreBounded) {
  // Thirty nested levels reach the bounds: headings stop growing at f1000 and superscripts stop
  // shrinking at f1. The two magnification rows hit the same bounds from the start-up font alone.
  std::string heads = "x", scripts = "x";
  for (int k = 0; k < 30; ++k) {
    heads = "<h1>" + heads + "</h1>";
    scripts = "<sup>" + scripts + "</sup>";
  }
  const std::string head_fonts = Fonts(Page(heads));
  EXPECT_NE(head_fonts.find("f1000b f1000b"), std::string::npos) << head_fonts;
  const std::string script_fonts = Fonts(Page(scripts));
  EXPECT_NE(script_fonts.find("f1 f1"), std::string::npos) << script_fonts;
  EXPECT_EQ(Fonts(Page("x"), 2000000000), "f1000");
  EXPECT_EQ(Fonts(Page("x"), -5), "f1");
}

// Only the first name of a comma list is used; a face that splits into nothing stays as written.
TEST(Handler, FaceNames) {
  const struct {
    const char* attribute;
    const char* face;
  } cases[] = {
      {"face='Liberation Serif, serif'", "Liberation Serif"},
      {"face='DejaVu Sans'", "DejaVu Sans"},
      {"face=','", ","},
  };
  for (const auto& c : cases) {
    const ParsedPage parsed =
        ParsePage(Page(std::string("<font ") + c.attribute + ">x</font>"));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    // Steps from the root into the start-up container and skips its terminal cells to reach the
    // body's container.
    const VeskHtmlCell* body = parsed.root->GetFirstChild()->GetFirstChild();
    while (body->IsTerminal()) body = body->GetNext();
    const VeskHtmlFontCell* font = nullptr;
    for (const VeskHtmlCell* cell = body->GetFirstChild(); cell && !font;
         cell = cell->GetNext())
      font = dynamic_cast<const VeskHtmlFontCell*>(cell);
    ASSERT_NE(font, nullptr) << c.attribute;
    EXPECT_EQ(font->GetFont().GetFaceName(), c.face) << c.attribute;
  }
  // The pieces are not trimmed.
  EXPECT_EQ(VeskQDHTMLHandler::SplitString(" serif, x", ",")[0], " serif");
  EXPECT_EQ(VeskQDHTMLHandler::SplitString(",,a,,b,", ","), (std::vector<wxString>{"a", "b"}));
  EXPECT_EQ(VeskQDHTMLHandler::SplitString(",,", ","), (std::vector<wxString>{",,"}));
  EXPECT_EQ(VeskQDHTMLHandler::SplitString("", ","), (std::vector<wxString>{""}));
}

// ---------------------------------------------------------------------------
// Words in their fonts

// Calls `visit` for every word cell in document order with the font in
// force there (the last font cell before it).
void ForEachWord(const VeskHtmlCell* cell, wxFont& font,
                 const std::function<void(const VeskHtmlWordCell*, const wxFont&)>& visit) {
  // font is passed by reference, so the last font cell met, even inside a finished container,
  // stays in force for the words after it, as the handler's own cells do.
  for (; cell; cell = cell->GetNext()) {
    if (!cell->IsTerminal())
      ForEachWord(cell->GetFirstChild(), font, visit);
    else if (auto* font_cell = dynamic_cast<const VeskHtmlFontCell*>(cell))
      font = font_cell->GetFont();
    else if (auto* word = dynamic_cast<const VeskHtmlWordCell*>(cell))
      visit(word, font);
  }
}

struct Extent {
  int width, height, descent;
};

// Each call uses a fresh measuring DC, so no font is left set between measurements.
Extent Measure(const wxString& text, const wxFont& font) {
  VeskMeasuringDC dc;
  dc.SetFont(font);
  wxCoord width = 0, height = 0, descent = 0;
  dc.GetTextExtent(text, &width, &height, &descent);
  return {width, height, descent};
}

// The nine words are 'Hello', ' ', 'bold', ' ', 'it', 'big', ' ', and 'S' and 'MALL' from the
// small capitals. Each word's width, height and descent must match the font in force before it.
TEST(Handler, WordsAreMeasuredInTheirFonts) {
  const ParsedPage parsed =
      ParsePage(Page("Hello <b>bold</b> <i>it</i><font size='+6'>big</font> <sc>Small</sc>"));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  // Default font for any word that comes before the first font cell.
  wxFont font;
  int words = 0;
  ForEachWord(parsed.root.get(), font,
              [&](const VeskHtmlWordCell* word, const wxFont& in_force) {
                const Extent extent = Measure(word->GetText(), in_force);
                EXPECT_EQ(word->GetWidth(), extent.width) << word->GetText();
                EXPECT_EQ(word->GetHeight(), extent.height) << word->GetText();
                EXPECT_EQ(word->GetDescent(), extent.descent) << word->GetText();
                ++words;
              });
  EXPECT_EQ(words, 9);
}

// Laid out wide, one line: each cell starts where the one before ends, and
// the line is as wide as its cells together.
TEST(Handler, ALineIsTheSumOfItsCells) {
  // 2000 is wide enough to keep the paragraph on one line. The six cells with width are 'one', '
  // ', 'two', 'three', ' ' and 'four'; font cells add no width.
  const ParsedPage parsed = ParsePage(Page("<p>one <b>two</b>three <i>four</i></p>"));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  parsed.root->Layout(2000);
  const std::vector<VeskHtmlContainerCell*> blocks = Blocks(parsed);
  ASSERT_EQ(blocks.size(), 1u);
  int sum = 0, right = 0, words = 0;
  for (const VeskHtmlCell* cell = blocks[0]->GetFirstChild(); cell; cell = cell->GetNext()) {
    EXPECT_EQ(cell->GetPosX(), sum) << cell->GetText();
    sum += cell->GetWidth();
    right = cell->GetPosX() + cell->GetWidth();
    words += cell->GetWidth() > 0;
  }
  EXPECT_EQ(words, 6);
  EXPECT_EQ(right, sum);
  EXPECT_EQ(blocks[0]->GetUnwrappedWidth(), sum);
}

// A superscript word's baseline goes up by half its height, rounded up, and a subscript word's
// goes down by (height + 1) / 6. For a height of 15 that gives -8 and 2. Each level adds to the
// one before, and the offset also adds to the word's descent.
TEST(Handler, ScriptOffsets) {
  const ParsedPage parsed =
      ParsePage(Page("a<sup>b<sup>c</sup></sup><sub>d<sub>e</sub></sub>f"));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  std::vector<const VeskHtmlWordCell*> words;
  std::vector<Extent> measured;
  wxFont font;
  ForEachWord(parsed.root.get(), font,
              [&](const VeskHtmlWordCell* word, const wxFont& in_force) {
                words.push_back(word);
                measured.push_back(Measure(word->GetText(), in_force));
              });
  ASSERT_EQ(words.size(), 6u);
  auto half_up = [&](int k) { return (measured[k].height + 1) / 2; };
  auto sixth_up = [&](int k) { return (measured[k].height + 1) / 6; };
  // Level 1 starts from the word before it (offset 0); level 2 from b.
  const int b = -half_up(1);
  const int c = b - half_up(2);
  // After the superscripts the last cell is a font cell (offset 0).
  const int d = sixth_up(3);
  const int e = d + sixth_up(4);
  const struct {
    int mode, offset;
  } expected[6] = {{kScriptNormal, 0}, {kScriptSup, b}, {kScriptSup, c},
                   {kScriptSub, d},    {kScriptSub, e}, {kScriptNormal, 0}};
  // Words 0 and 5 sit outside any script and must be back at offset 0 in normal mode.
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(words[k]->GetScriptMode(), expected[k].mode) << k;
    EXPECT_EQ(words[k]->GetScriptBaseline(), expected[k].offset) << k;
    EXPECT_EQ(words[k]->GetDescent(), measured[k].descent + expected[k].offset) << k;
  }
  EXPECT_LT(c, b);
  EXPECT_LT(b, 0);
  EXPECT_GT(e, d);
}

// Offsets accumulate over nested levels with text, and stay within the
// longest length a page may give.
TEST(Handler, ScriptOffsetsAreBounded) {
  // A word at each of the 100 levels plus the innermost one gives 101 words. Offsets add up level
  // by level until they stop at -kVeskMaxLength, and descents stay at or above that bound.
  std::string body = "x";
  for (int k = 0; k < 100; ++k) body = "x<sup>" + body + "</sup>";
  const ParsedPage parsed = ParsePage(Page(body));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  int lowest = 0, words = 0;
  wxFont font;
  ForEachWord(parsed.root.get(), font, [&](const VeskHtmlWordCell* word, const wxFont&) {
    lowest = std::min(lowest, word->GetScriptBaseline());
    EXPECT_GE(word->GetDescent(), -kVeskMaxLength);
    ++words;
  });
  EXPECT_EQ(words, 101);
  EXPECT_EQ(lowest, -kVeskMaxLength);
}

// Lower-case runs are put in upper case in the small font f9, capitals keep the running font, and
// the running font is restored after the tag. In bold, both fonts keep the b flag (f9b, f13b).
TEST(Handler, SmallCapitals) {
  const struct {
    const char* body;
    const char* tree;
  } cases[] = {
      {"<sc>Hello World!</sc>", "'H' f9 'ELLO' ' ' f13 'W' f9 'ORLD!' f13"},
      {"<sc>D\xC3\xA9"
       "cor</sc>",
       "'D' f9 '\xC3\xA9"
       "COR' f13"},
      {"<sc>ab</sc>c", "f9 'AB' f13 'c'"},
      {"<b><sc>aB</sc>c</b>", "f13b f9b 'A' f13b 'B' 'c' f13"},
      {"<sc>A<i>b</i></sc>", "'A' f13i f9i 'B' f13i f13"},
  };
  for (const auto& c : cases) {
    std::string tree = BodyWords(c.body, kDumpStyle);
    EXPECT_EQ(tree, c.tree) << c.body;
  }
}

// A link turns the text blue unless visible is exactly 'false' or a readable color is given. An
// empty href gives no link. A link inside a link marks its words with the inner target, and the
// outer one resumes after it. An anchor inside a link leaves its words linked to the outer target.
TEST(Handler, LinksAndAnchors) {
  const struct {
    const char* body;
    const char* tree;
  } cases[] = {
      {"<a href='h'>x</a>", "fg0000ff f13 'x'@h f13 fg000000 bgffffff"},
      {"<a href='h' visible='false'>x</a>", "fg000000 f13 'x'@h f13 fg000000 bgffffff"},
      {"<a href='h' visible='False'>x</a>", "fg0000ff f13 'x'@h f13 fg000000 bgffffff"},
      {"<a href='h' color='red'>x</a>", "fgff0000 f13 'x'@h f13 fg000000 bgffffff"},
      {"<a href='h' color='nonsense'>x</a>", "fg0000ff f13 'x'@h f13 fg000000 bgffffff"},
      {"<a href='h' bgcolor='yellow'>x</a>",
       "fg0000ff f13 bgffff00 'x'@h f13 fg000000 bgffffff"},
      {"<a href=''>x</a>", "fg0000ff f13 'x' f13 fg000000 bgffffff"},
      // A name makes an anchor only: href, colour and link are not read.
      {"<a name='n' href='h' color='red'>x</a>", "#n 'x' f13 fg000000 bgffffff"},
      {"<a href='o'>a<a href='i'>b</a>c</a>",
       "fg0000ff f13 'a'@o fg0000ff f13 'b'@i f13 fg0000ff bgffffff 'c'@o f13 fg000000 bgffffff"},
      {"<a href='o'>a<a name='n'>b</a>c</a>",
       "fg0000ff f13 'a'@o #n 'b'@o f13 fg0000ff bgffffff 'c'@o f13 fg000000 bgffffff"},
      {"<a href='h'>a<br/><negspace pixels='2'/><hr/>b</a>",
       "fg0000ff f13 'a'@h br neg-2 {hr} 'b'@h f13 fg000000 bgffffff"},
  };
  for (const auto& c : cases) EXPECT_EQ(BodyWords(c.body, kDumpStyle), c.tree) << c.body;
}

// With no content, the tree holds only the start-up cells and an empty body container.
TEST(Handler, TheEmptyPage) {
  const ParsedPage parsed = ParsePage(Page(""));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(Dump(parsed.root.get(), kDumpStyle), "{fg000000 f13 {}}");

  // A page colour known before the parse adds a background cell.
  VeskMeasuringDC dc;
  // A structure with no window. Setting the page colour before Parse adds a background cell among
  // the start-up cells.
  VeskHtmlParsingStructure structure;
  structure.SetDC(&dc);
  structure.SetPageBackgroundColour(*wxRED);
  std::string error;
  ASSERT_TRUE(structure.Parse(wxString(Page("")), 100, error)) << error;
  std::unique_ptr<VeskHtmlContainerCell> root(
      static_cast<VeskHtmlContainerCell*>(structure.TakeRootCell()));
  EXPECT_EQ(Dump(root.get(), kDumpStyle), "{fg000000 bgff0000 f13 {}}");
  // A page with no form leaves the forms map null.
  EXPECT_EQ(structure.GetFormsMap(), nullptr);
}

// The space above the first block and below the last one is cleared once
// the document ends; the space between blocks stays.
TEST(Handler, OuterSpacingIsCleared) {
  // The paragraph loses its top spacing as the first block, and the heading its bottom spacing as
  // the last. The heading's top spacing, between the two blocks, stays at one line.
  const ParsedPage parsed = ParsePage(Page("<p>first</p><h1>last</h1>"));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  const std::vector<VeskHtmlContainerCell*> blocks = Blocks(parsed);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0]->GetIndentTop(), 0);
  EXPECT_EQ(blocks[1]->GetIndentTop(), CharHeight());
  EXPECT_EQ(blocks[1]->GetIndentBottom(), 0);
}

}  // namespace
