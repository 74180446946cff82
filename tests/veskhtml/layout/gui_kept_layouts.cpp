// The layouts long shaped words keep: within their bound of bytes by the
// heap's own count for every family of words (those that change direction
// every letter or two hold several times what one-script words do), and
// what a paint draws stays laid out for the next paint (the layouts the
// display system is asked to make, counted where the widget asks).
#include <dlfcn.h>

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
// hundred thousand Arabic letters each) are both drawn from their kept
// layouts at every paint after the first: nothing is laid out again.
TEST(KeptLayouts, WhatAPaintDrawsStaysLaidOutForTheNext) {
  const wxString text = Repeat("محمدكتاب", 100000);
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

}  // namespace
