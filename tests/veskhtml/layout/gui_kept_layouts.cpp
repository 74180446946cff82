// The layouts long shaped words keep: within their bound of bytes by the
// heap's own count for every family of words (those that change direction
// every letter or two hold several times what one-script words do), and
// what a paint draws stays laid out for the next paint (the layouts the
// display system is asked to make, counted where the widget asks).
#include <dlfcn.h>

#include <vector>

#include <gtest/gtest.h>

#include "gui_test.h"
#include "heap_use.h"
#include "vesk_test_cells.h"
#include "veskhtml/layout/container.h"
#include "veskhtml/layout/inline_cells.h"

// The display system's layouts made on a cairo context, counted: the
// widget makes every text layout it keeps through this call, which is
// handed on to the display system's own.
struct _PangoLayout;
struct _cairo;
static int g_layoutsMade = 0;

extern "C" _PangoLayout* pango_cairo_create_layout(_cairo* cairo) {
  typedef _PangoLayout* (*Create)(_cairo*);
  static const Create create =
      reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pango_cairo_create_layout"));
  ++g_layoutsMade;
  return create(cairo);
}

namespace {

wxString Repeat(const char* utf8, size_t length) {
  const wxString piece = wxString::FromUTF8(utf8);
  wxString text;
  while (text.length() < length) text += piece;
  return text.Left(length);
}

// A hundred thousand Arabic letters with two Latin ones every 2,000: a
// word of two direction levels, so laid out and kept whole (a long word of
// one level keeps only the part in view).
wxString TwoLevelWord() {
  wxString text;
  while (text.length() < 100000) text += Repeat("محمدكتاب", 1998) + "ab";
  return text;
}

// The bound the kept layouts of every window keep to while no paint shows
// them.
const long long kBound = 8 << 20;

// Words of 600 characters, enough of them that their layouts hold three
// times the bound or more, keep within the bound besides what the words
// hold without a layout (12 bytes a character at most: the text and its
// runs), whatever their family: the heap's growth while they are made.
TEST(KeptLayouts, HoldWithinTheirBoundForEveryFamily) {
  const struct {
    const char* name;
    const char* piece;
  } families[] = {
      {"Arabic", "محمدكتاب"},
      {"ab and two Arabic letters", "abدذ"},
      {"a and an Arabic letter", "aد"},
      {"a mix of brackets", "a(ب[c]د)"},
      // One direction, so kept whole; a script change at every letter.
      {"a and a Devanagari letter", "aक"},
  };
  Canvas canvas(200, 40);
  wxDC& dc = canvas.dc();
  dc.SetFont(wxFont(wxFontInfo(13).FaceName("DejaVu Sans")));
  const size_t length = 600;
  const int count = 400;
  for (const auto& family : families) {
    SCOPED_TRACE(family.name);
    const wxString text = Repeat(family.piece, length);
    ASSERT_GE(text.length(), size_t(VeskHtmlWordCell::kKeptLayoutLength));
    { VeskHtmlWordCell warm(text, dc); }  // the fonts' and shapers' caches
    const HeapGrowth growth;
    VeskHtmlContainerCell words;
    for (int k = 0; k < count; ++k) words.AppendCell(new VeskHtmlWordCell(text, dc));
    const long long words_alone = 12LL * count * (long long)length;
    EXPECT_LE(growth.bytes(), kBound + words_alone + (1 << 20));
  }
}

// Two words in view whose layouts hold more than the bound together (a
// hundred thousand letters each) are both drawn from their kept
// layouts at every paint after the first: nothing is laid out again.
TEST(KeptLayouts, WhatAPaintDrawsStaysLaidOutForTheNext) {
  const wxString text = TwoLevelWord();
  Canvas canvas(400, 80);
  wxDC& dc = canvas.dc();
  dc.SetFont(wxFont(wxFontInfo(13).FaceName("DejaVu Sans")));
  const int before = g_layoutsMade;
  VeskHtmlContainerCell root;
  VeskHtmlWordCell* first = new VeskHtmlWordCell(text, dc);
  VeskHtmlWordCell* second = new VeskHtmlWordCell(text, dc);
  root.AppendCell(first);
  root.AppendCell(second);
  root.Layout(1000);
  ASSERT_GE(g_layoutsMade - before, 2);  // the count sees the words' layouts
  ASSERT_GT(second->GetPosY(), first->GetPosY());
  ASSERT_LT(second->GetPosY() + second->GetHeight(), 80);
  DrawWithSelection(root, dc, nullptr);
  const int made = g_layoutsMade;
  for (int paint = 0; paint < 3; ++paint) DrawWithSelection(root, dc, nullptr);
  EXPECT_EQ(g_layoutsMade - made, 0);
}

// Two views (windows) that paint in turn, each showing two words whose
// layouts hold more than the bound of those not in view together: each
// view's paint draws from the layouts its last paint drew, whatever the
// other drew in between.
TEST(KeptLayouts, WhatEachViewShowsStaysLaidOutWhileAnotherPaints) {
  const wxString text = TwoLevelWord();
  Canvas canvas(400, 80);
  wxDC& dc = canvas.dc();
  dc.SetFont(wxFont(wxFontInfo(13).FaceName("DejaVu Sans")));
  VeskHtmlContainerCell roots[2];
  for (VeskHtmlContainerCell& root : roots) {
    for (int k = 0; k < 2; ++k) root.AppendCell(new VeskHtmlWordCell(text, dc));
    root.Layout(1000);
    ASSERT_LT(root.GetLastChild()->GetPosY() + root.GetLastChild()->GetHeight(), 80);
  }
  for (VeskHtmlContainerCell& root : roots) DrawWithSelection(root, dc, nullptr, 0, &root);
  const int made = g_layoutsMade;
  for (int paint = 0; paint < 3; ++paint) {
    for (VeskHtmlContainerCell& root : roots) DrawWithSelection(root, dc, nullptr, 0, &root);
  }
  EXPECT_EQ(g_layoutsMade - made, 0);
}

// Words of 100 000 letters of two levels each on a line of their own: the
// first is measured last, once the others hold the bound of the layouts
// kept outside a paint, so it keeps none.
class LongWordLines {
public:
  LongWordLines(wxDC& dc, int count) {
    const wxString text = TwoLevelWord();
    std::vector<VeskHtmlWordCell*> words(size_t(count), nullptr);
    for (int k = 1; k < count; ++k) words[size_t(k)] = new VeskHtmlWordCell(text, dc);
    words[0] = new VeskHtmlWordCell(text, dc);
    for (VeskHtmlWordCell* word : words) root.AppendCell(word);
    root.Layout(1000);
    second_top = words[1]->GetPosY();
    bottom = words.back()->GetPosY() + words.back()->GetHeight();
  }
  // A paint of the lines from `top` down, as one view.
  void Paint(wxDC& dc, int top) {
    VeskDefaultHtmlRenderingStyle style;
    VeskHtmlPaintInfo info(this);
    info.style = &style;
    info.pageBgColour = *wxWHITE;
    dc.SetDeviceOrigin(0, -top);
    root.Draw(dc, 0, 0, top, top + dc.GetSize().y - 1, info);
    dc.SetDeviceOrigin(0, 0);
  }
  VeskHtmlContainerCell root;
  int second_top = 0, bottom = 0;
};

// A paint that shows one word more than the last (scrolled up a line) lays
// out that word alone: what the last paint drew is not let go before this
// one reaches it, though the new word is laid out first.
TEST(KeptLayouts, APaintKeepsWhatTheLastDrewUntilItReachesIt) {
  Canvas canvas(400, 120);
  wxDC& dc = canvas.dc();
  dc.SetFont(wxFont(wxFontInfo(13).FaceName("DejaVu Sans")));
  LongWordLines page(dc, 5);
  ASSERT_GT(page.second_top, 0);
  ASSERT_LE(page.bottom, 120);
  page.Paint(dc, page.second_top);
  const int made = g_layoutsMade;
  page.Paint(dc, 0);
  EXPECT_EQ(g_layoutsMade - made, 1);
}

// Once a paint no longer shows them, the layouts an earlier paint drew are
// let go down to the bound of those not in view: the heap's growth while
// the page shows one word at last is that word's layout, the bound and
// what the words hold without a layout.
TEST(KeptLayouts, WhatNoPaintShowsIsLetGo) {
  Canvas canvas(400, 160);
  wxDC& dc = canvas.dc();
  dc.SetFont(wxFont(wxFontInfo(13).FaceName("DejaVu Sans")));
  const HeapGrowth growth;
  {
    LongWordLines page(dc, 7);
    ASSERT_LE(page.bottom, 160);
    page.Paint(dc, 0);
    const long long all = growth.bytes();
    page.Paint(dc, page.bottom - 2);  // the last word's foot alone
    const long long words_alone = 12LL * 7 * 100000;
    const long long one_layout = all / 7;
    const long long bound = kBound + one_layout + words_alone + (1 << 20);
    ASSERT_GT(all, bound + (4 << 20));  // the seven layouts held more
    EXPECT_LE(growth.bytes(), bound);
  }
}

// Words of one level of 100,000 characters (e with an acute), measured
// for the page while they hold little (their text), then drawn, which
// keeps their clusters and a window each: once a paint no longer shows
// them, they are let go down to the bound by what they hold drawn.  The
// heap's growth while the page shows one word at last is what it grew by
// while the page was measured, that word's layout and the bound.
TEST(KeptLayouts, WordsThatGrowWhenDrawnAreLetGoByWhatTheyHold) {
  const int count = 40;
  Canvas canvas(400, 30 * count);
  wxDC& dc = canvas.dc();
  dc.SetFont(wxFont(wxFontInfo(13).FaceName("DejaVu Sans")));
  const wxString text = Repeat("e\xCC\x81", 100000);
  const HeapGrowth growth;
  {
    VeskHtmlContainerCell root;
    std::vector<VeskHtmlWordCell*> words;
    for (int k = 0; k < count; ++k) {
      words.push_back(new VeskHtmlWordCell(text, dc));
      root.AppendCell(words.back());
    }
    root.Layout(1000);
    const int bottom = words.back()->GetPosY() + words.back()->GetHeight();
    ASSERT_LT(bottom, canvas.dc().GetSize().y);
    const long long measured = growth.bytes();
    // A paint of the rows from `top` to the page's bottom, as one view.
    auto paint = [&](int top) {
      VeskDefaultHtmlRenderingStyle style;
      VeskHtmlPaintInfo info(&root);
      info.style = &style;
      info.pageBgColour = *wxWHITE;
      root.Draw(dc, 0, 0, top, bottom, info);
    };
    paint(0);
    const long long drawn = growth.bytes() - measured;
    paint(bottom - 2);  // the last word's foot alone
    const long long bound = measured + kBound + drawn / count + (1 << 20);
    ASSERT_GT(measured + drawn, bound + (4 << 20));  // the drawn layouts held more
    EXPECT_LE(growth.bytes(), bound);
  }
}

}  // namespace
