// Hostile pages: end tags without their start tag or crossing other
// elements, very deep nesting, and a very large page laid out and painted.

#include <cstring>

#include <gtest/gtest.h>

#include <wx/frame.h>

#include "gui_test.h"
#include "heap_use.h"
#include "vesk_page.h"
#include "veskhtml/layout/rendering_style.h"
#include "veskhtml/window/html_handler.h"
#include "veskhtml/window/window.h"

namespace {

TEST(Hostile, UnmatchedAndCrossedEndTags) {
  // The parser ends the document where the count of open elements returns
  // to zero, so each page has one stray end tag at most.
  const struct {
    const char* body;
    const char* tree;
  } cases[] = {
      // An end tag whose element is not open changes nothing.
      {"a</div>b<p>c</p>", "'a' 'b' {<p> fg000000 f13 'c' f13 fg000000 bgnull} fg000000 </p>"},
      {"</p>x", "'x'"},
      {"<i>x</td>y</i>", "f13i 'x' 'y' f13"},
      {"<i>x</ul>y</i>", "f13i 'x' 'y' f13"},
      {"</b>x", "'x'"},
      {"x</html>y", "'x' 'y'"},
      // A crossed end tag closes what was opened inside its element first.
      {"<b>a<i>b</b>c</i>d", "f13b 'a' f13bi 'b' f13b f13 'c' 'd'"},
      {"<p>a<div>b</p>c</div>d",
       "{<p> fg000000 f13 'a' {{<div> 'b' </div>}} f13 fg000000 bgnull} fg000000 </p> 'c' 'd'"},
      {"<a href='h'>a<i>b</a>c</i>",
       "fg0000ff f13 'a'@h f13i 'b'@h f13 f13 fg000000 bgffffff 'c'"},
      {"<sc>a<sup>b</sc>c</sup>", "f9 'A' f13 f7 f5 'B'^-5 f7 f13 'c'"},
  };
  for (const auto& c : cases) {
    const ParsedPage parsed = ParsePage(Page(c.body));
    ASSERT_TRUE(parsed.ok) << c.body << ": " << parsed.error;
    EXPECT_EQ(DumpBody(parsed, kDumpStyle), c.tree) << c.body;
  }
  // A body end tag closes what is open in it; the text after it is dropped.
  const ParsedPage parsed = ParsePage(Page("<b>x</body>y"));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(Dump(parsed.root.get()), "{{'x'}}");
}

// A page of empty paragraphs keeps a bounded multiple of its own bytes.
// Each empty paragraph keeps its cells and nothing besides: its container,
// the cells of its two tags (their records are shared), the background
// its end sets and the foreground colour after it, five blocks of the
// heap.  It keeps no cell for the colour and font its start sets, the
// foreground its end sets inside it, nor the font it leaves, which the
// paragraph before it left already: each is set again, or was set, with
// nothing drawn between.  That is 464 bytes a paragraph of four bytes where the
// sanitizer counts the heap, 116 times the page, and 512 bytes, 128 times
// the page, where glibc counts it.  The bound below, 640 bytes a
// paragraph, leaves room for one small cell more: a paragraph that also
// kept the font and colour cells of its tags (nine cells in all), or whose
// container grew fourfold, fails it.
TEST(Hostile, EmptyParagraphsCostTheirCellsOnly) {
  // The most heap a page of empty paragraphs may keep, in bytes per byte
  // of the page: what the cells above need (116 and 128 times, measured),
  // with room for a small cell more.
  const long long kMostPerPageByte = 160;
  const int count = 20000;
  std::string body;
  for (int k = 0; k < count; ++k) body += "<p/>";
  const std::string page = Page(body);
  ParsePage(Page("<p/>"));  // the toolkit's caches filled
  const HeapGrowth growth;
  const ParsedPage parsed = ParsePage(page);
  ASSERT_TRUE(parsed.ok) << parsed.error;
  const long long kept = growth.bytes();
  EXPECT_LE(kept, kMostPerPageByte * (long long)page.size())
      << kept / count << " bytes a paragraph";
}

// Every empty element of the page (all of them blocks: "<p/>",
// "<p color='red'/>") given a named anchor, which keeps its style cells.
std::string WithAnchors(const std::string& body) {
  std::string kept;
  size_t from = 0;
  for (size_t end = body.find("/>"); end != std::string::npos; end = body.find("/>", from)) {
    const size_t open = body.rfind('<', end);
    const std::string name = body.substr(open + 1, body.find_first_of(" /", open) - open - 1);
    kept += body.substr(from, end - from) + "><a name='k'/></" + name + ">";
    from = end + 2;
  }
  return kept + body.substr(from);
}

// Pages with empty blocks, each painted beside the same page with a named
// anchor in every empty block (which keeps all of its style cells): the
// same pixels, plain and selected whole.  The blocks stand in changed
// fonts, colours and backgrounds, so each style change the empty blocks
// drop must have been one that another sets again before any drawing.
TEST(Hostile, EmptyBlocksPaintAsBlocksWithContent) {
  const struct {
    const char* body;
    const char* attributes;
  } cases[] = {
      {"<p/>x", ""},
      {"<p/><p/><h1/><p/>x<p/>", ""},
      {"<b><p/>x</b>y", ""},
      {"<u><p/>x</u><i><h2/>y</i>", ""},
      {"<font color='red'><p/>x<center/>y</font>z", ""},
      {"<font bgcolor='yellow'>a<p/>b<p/></font>c", ""},
      {"<p color='green' bgcolor='yellow'/>x<p color='blue'/>y", ""},
      {"<a href='h'>a<p/>b</a>c", ""},
      {"<p/>x<pre/>y<h3/>", "base-size='+3' bgcolor='#eeeeee'"},
      {"<table><tr><td><p/>x</td><td bgcolor='red'><p/></td></tr></table>y", ""},
  };
  auto paint = [](const std::string& body, const char* attributes, bool selected) {
    const ParsedPage parsed = ParsePage(Page(body, attributes));
    EXPECT_TRUE(parsed.ok) << body << ": " << parsed.error;
    if (!parsed.ok) return wxImage();
    parsed.root->Layout(300);
    Canvas canvas(300, 240);
    VeskDefaultHtmlRenderingStyle style;
    VeskHtmlSelection all;
    all.Set(parsed.root->FirstTerminalCell(), parsed.root->LastTerminalCell());
    VeskHtmlPaintInfo info;
    info.style = &style;
    if (selected) info.selection = &all;
    parsed.root->Draw(canvas.dc(), 0, 0, 0, 239, info);
    return canvas.Snapshot();
  };
  for (const auto& c : cases) {
    const std::string kept = WithAnchors(c.body);
    for (bool selected : {false, true}) {
      const wxImage dropped = paint(c.body, c.attributes, selected);
      const wxImage full = paint(kept, c.attributes, selected);
      ASSERT_TRUE(dropped.IsOk() && full.IsOk()) << c.body;
      const size_t bytes = size_t(dropped.GetWidth()) * dropped.GetHeight() * 3;
      EXPECT_EQ(memcmp(dropped.GetData(), full.GetData(), bytes), 0)
          << c.body << " beside " << kept << (selected ? ", selected" : "");
    }
  }
}

// Stray end tags below a deep nesting: each is answered without a search.
TEST(Hostile, StrayEndTagsUnderDeepNesting) {
  std::string body;
  for (int k = 0; k < 100000; ++k) body += "<b>";
  body += "x";
  for (int k = 0; k < 100000; ++k) body += "</p>";
  const ParsedPage parsed = ParsePage(Page(body));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(DumpBody(parsed), "'x'");
}

std::string Nested(const std::string& name, int depth, const std::string& inside) {
  std::string open, close;
  open.reserve(depth * (name.size() + 2));
  close.reserve(depth * (name.size() + 3));
  for (int k = 0; k < depth; ++k) {
    open += "<" + name + ">";
    close += "</" + name + ">";
  }
  return open + inside + close;
}

// Containers nest at most 1000 deep: the root, the start-up container and
// the body's take three.
TEST(Hostile, DeepNesting) {
  const int limit = VeskQDHTMLHandler::kMaxContainerDepth;
  const struct {
    const char* name;
    int depth;
    const char* error;
  } cases[] = {
      {"div", 100000, "Too deeply nested start-tag: <div>"},
      {"h1", 100000, "Too deeply nested start-tag: <h1>"},
      {"p", limit - 3 + 1, "Too deeply nested start-tag: <p>"},
      {"p", limit - 3, ""},
      {"b", 100000, ""},
      {"sup", 100000, ""},
      {"a href='x'", 1000, ""},
  };
  for (const auto& c : cases) {
    const std::string name = c.name;
    std::string open = Nested(name, c.depth, "x");
    if (name.find(' ') != std::string::npos) {
      const std::string bare = name.substr(0, name.find(' '));
      open = Nested(name, c.depth, "x");
      // Closing tags carry no attributes.
      const std::string wrong = "</" + name + ">";
      for (size_t at = open.find(wrong); at != std::string::npos; at = open.find(wrong, at))
        open.replace(at, wrong.size(), "</" + bare + ">");
    }
    const ParsedPage parsed = ParsePage(Page(open));
    EXPECT_EQ(parsed.error, c.error) << c.name << " " << c.depth;
    EXPECT_EQ(parsed.ok, c.error[0] == 0) << c.name << " " << c.depth;
    if (parsed.ok) {
      parsed.root->Layout(800);
      Canvas canvas(200, 100);
      VeskDefaultHtmlRenderingStyle style;
      VeskHtmlPaintInfo info;
      info.style = &style;
      parsed.root->Draw(canvas.dc(), 0, 0, 0, 99, info);
      EXPECT_GT(parsed.root->GetHeight(), 0) << c.name;
    } else {
      EXPECT_EQ(parsed.root, nullptr);
    }
  }
}

// About 5 MB of page in a window: parsed, laid out, scrolled to its end
// and painted there.
TEST(Hostile, AFiveMegabytePage) {
  std::string paragraph =
      "<p>Conjugate <b>hablar</b> in the <i>present</i> tense: <a href='quiz://x'>yo "
      "hablo</a>, <sup>t&#250;</sup> hablas, <font color='#24356a'>&#233;l</font> "
      "habla.<br/>Then <sc>Nosotros</sc> hablamos.</p>\n";
  std::string body;
  body.reserve(5 << 20);
  while (body.size() < (5u << 20)) body += paragraph;
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "large");
  frame->SetClientSize(600, 400);
  VeskHtmlWindow* html = new VeskHtmlWindow(frame);
  frame->Show();
  PumpEvents();
  std::string error;
  ASSERT_TRUE(html->SetPage(wxString::FromUTF8(Page(body)), error)) << error;
  const int height = html->GetRootCell()->GetHeight();
  EXPECT_GT(height, 1000000);
  html->Scroll(0, height / VeskHtmlWindow::kScrollUnit);
  EXPECT_GT(html->GetViewStart().y, 0);
  Canvas canvas(600, 400);
  html->DrawPage(canvas.dc());
  // The last paragraph's text is painted: not all white.
  const wxImage painted = canvas.Snapshot();
  int inked = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 600; ++x) inked += painted.GetRed(x, y) < 128;
  EXPECT_GT(inked, 100);
  delete frame;
}

}  // namespace
