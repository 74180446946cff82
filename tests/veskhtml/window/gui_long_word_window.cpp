// A long word of one script in a window, as the user sees it: the page
// shown in a frame of its own, scrolled along the word to place after
// place, each view painted by the window's own paint event through the
// toolkit's event loop (so the window lays the word out for its own
// graphics, and draws it a part at a time), then read from the screen.
// Beside it a plain window of the same size paints the toolkit's drawing
// of the whole word (wxDC::DrawText) scrolled as far; the two must show
// the same pixels.  What each paint after the first hands the display
// system's text layout is counted: a paint of a view needs the characters
// the view shows, not the word.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/dcbuffer.h>
#include <wx/frame.h>

#include "gui_test.h"
#include "handed_texts.h"
#include "invisible_stretch.h"
#include "random_word.h"
#include "screen_pixels.h"
#include "vesk_page.h"
#include "veskhtml/window/window.h"

namespace {

// The client area of both windows.
const wxSize kView(600, 120);

// A window that paints a text as the toolkit draws it whole, black on
// white, with its corner at `corner` less the view's offset.
class WholeWordPane : public wxWindow {
public:
  WholeWordPane(wxWindow* parent, const wxString& text, const wxFont& font)
      : wxWindow(parent, wxID_ANY), m_text(text), m_font(font) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &WholeWordPane::OnPaint, this);
  }
  wxPoint corner, offset;

private:
  void OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetFont(m_font);
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(m_text, corner.x - offset.x, corner.y - offset.y);
  }
  wxString m_text;
  wxFont m_font;
};

// The first word cell of a tree and the font it is drawn in (that of the
// last font cell before it); null when there is none.
const VeskHtmlWordCell* FirstWord(const VeskHtmlCell* cell, wxFont* font) {
  for (; cell; cell = cell->GetNext()) {
    if (auto* font_cell = dynamic_cast<const VeskHtmlFontCell*>(cell))
      *font = font_cell->GetFont();
    if (auto* word = dynamic_cast<const VeskHtmlWordCell*>(cell)) return word;
    if (!cell->IsTerminal()) {
      if (const VeskHtmlWordCell* word = FirstWord(cell->GetFirstChild(), font)) return word;
    }
  }
  return nullptr;
}

// The widget's window and the toolkit's pane, each in a frame of its own,
// both on the screen and apart: the window's frame at `place`, the pane's
// below it.
class WordBeside {
public:
  explicit WordBeside(const wxPoint& place) : m_place(place) {
    frame = new wxFrame(nullptr, wxID_ANY, "page", place);
    frame->SetClientSize(kView);
    html = new VeskHtmlWindow(frame);
    frame->Show();
    PumpEvents();
  }
  ~WordBeside() {
    delete frame;
    delete pane_frame;
    PumpEvents();
  }
  WordBeside(const WordBeside&) = delete;
  WordBeside& operator=(const WordBeside&) = delete;

  // Sets a page of the word alone and makes the pane beside it; false
  // when the page holds no word or a word other than the text.
  bool Show(const wxString& text) {
    std::string error;
    EXPECT_TRUE(html->SetPage(
        wxString::FromUTF8(
            Page("<p><font face='DejaVu Sans'>" + std::string(text.utf8_str()) + "</font></p>",
                 "bgcolor='#ffffff' text='#000000'")),
        error))
        << error;
    PumpEvents();
    wxFont font;
    word = FirstWord(html->GetRootCell(), &font);
    if (!word || !font.IsOk() || word->GetText() != text) return false;
    pane_frame = new wxFrame(nullptr, wxID_ANY, "whole", m_place + wxPoint(0, 400));
    pane_frame->SetClientSize(html->GetClientSize());
    pane = new WholeWordPane(pane_frame, text, font);
    pane->SetSize(html->GetClientSize());
    pane->corner = word->GetAbsPos();
    pane_frame->Show();
    PumpEvents();
    return true;
  }

  // Scrolls the window to `x` (whole scroll units) and lets it paint
  // through its own paint event (once as it scrolls, once all of it); the
  // characters those paints handed over.
  size_t ScrollAndPaint(int x) {
    g_handed.characters = 0;
    html->Scroll(x / VeskHtmlWindow::kScrollUnit, 0);
    PumpEvents();
    html->Refresh();
    html->Update();
    PumpEvents();
    return g_handed.characters;
  }

  // The pixels of the window's client area, as the screen shows it, that
  // differ from the pane's drawing of the whole word scrolled as far.
  int PixelsUnlikeTheWholeWord() {
    pane->offset = html->GetViewStart() * VeskHtmlWindow::kScrollUnit;
    pane->Refresh();
    pane->Update();
    PumpEvents();
    const wxImage shown = ScreenPixels(html, html->GetClientRect());
    const wxImage whole = ScreenPixels(pane, html->GetClientRect());
    int different = 0;
    for (int y = 0; y < shown.GetHeight(); ++y)
      for (int x = 0; x < shown.GetWidth(); ++x)
        different += shown.GetRed(x, y) != whole.GetRed(x, y) ||
                     shown.GetGreen(x, y) != whole.GetGreen(x, y) ||
                     shown.GetBlue(x, y) != whole.GetBlue(x, y);
    return different;
  }

  wxFrame* frame = nullptr;
  VeskHtmlWindow* html = nullptr;
  wxFrame* pane_frame = nullptr;
  WholeWordPane* pane = nullptr;
  const VeskHtmlWordCell* word = nullptr;

private:
  wxPoint m_place;
};

// The widget's window and the toolkit's pane at the screen's corner.
class LongWordWindow : public testing::Test {
protected:
  void SetUp() override { shown.reset(new WordBeside(wxPoint(0, 0))); }
  void TearDown() override { shown.reset(); }

  std::unique_ptr<WordBeside> shown;
};

// What the paint of a view may hand the display system beside the
// characters in view: context on each side, far more than a shaper reads
// around a cluster (a few characters) and far less than the words here.
const size_t kContextCharacters = 2048;

// Long words of one direction each (marks on Latin letters with kerning
// pairs, joined Arabic, Hebrew with points, Devanagari conjuncts), of a
// length drawn by a seeded generator from 9,000 to 40,000 characters,
// scrolled to its start, to random places along it and to its end: each
// view shows the pixels of the toolkit's whole word scrolled as far, and
// each view after the first hands the display system at most the
// characters in view and their context.
TEST_F(LongWordWindow, ShowsTheWholeWordWhereverItIsScrolled) {
  std::mt19937 random(91);
  for (const char* unit : kOneScriptUnits) {
    const wxString text = RandomOneScriptWord(random, unit);
    SCOPED_TRACE(std::string(unit) + " x " + std::to_string(text.length()));
    TearDown();
    SetUp();
    ASSERT_TRUE(shown->Show(text));
    const int width = shown->word->GetWidth();
    ASSERT_GT(width, 4 * kView.x);
    // The unit repeats, so the characters spread evenly along the word;
    // a view shows those of its width and a unit at most.
    const size_t unit_length = wxString::FromUTF8(unit).length();
    const size_t in_view =
        size_t(int64_t(kView.x) * int64_t(text.length()) / width) + unit_length;
    std::vector<int> places = {0, width - kView.x / 2};
    for (int k = 0; k < 4; ++k) places.push_back(int(random() % uint32_t(width)));
    for (int x : places) {
      SCOPED_TRACE("scrolled to " + std::to_string(x));
      EXPECT_LE(shown->ScrollAndPaint(x), in_view + 2 * kContextCharacters)
          << in_view << " characters in view";
      EXPECT_EQ(shown->PixelsUnlikeTheWholeWord(), 0);
    }
  }
}

// The kinds of long shaped words a page may hold, each a unit repeated:
// Latin letters that kern under an acute, joined Arabic, e with an acute, letters parted by
// zero-width spaces and by word joiners, Hebrew with points, Han and kana
// (from the one face that has them).
const struct {
  const char* name;
  const char* unit;
} kWordKinds[] = {
    {"Latin", "AVTWYLoae\xCC\x81yrkvf"},
    {"Arabic", "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF"},
    {"marked e", "e\xCC\x81"},
    {"zero-width spaces", "a\xE2\x80\x8B"},
    {"word joiners", "a\xE2\x81\xA0"},
    {"Hebrew with points", "\xD7\xA9\xD6\xB8\xD7\x81\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D"},
    {"Han and kana", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\x8B\xE3\x81\xAA"},
};

// The kind's unit repeated to `length` characters.
wxString WordOfKind(const char* unit, size_t length) {
  const wxString piece = wxString::FromUTF8(unit);
  wxString text;
  text.reserve(length + piece.length());
  while (text.length() < length) text += piece;
  return text.Left(length);
}

// Where a view of a word `width` pixels wide is scrolled to: its start,
// its middle and its end.
std::vector<int> StartMiddleEnd(int width) {
  return {0, std::max(0, width / 2 - kView.x / 2), std::max(0, width - kView.x / 2)};
}

// A word of each kind, of 10^3, 10^4 and 10^5 characters and of the
// longest laid out whole for its first paint (16,384) and one more (laid
// out by pieces), scrolled to its start, its middle and its end: each
// view the window paints through its own paint event shows the pixels of
// the toolkit's whole word scrolled as far.
TEST_F(LongWordWindow, WordsOfEachKindAndLengthShowTheWholeWord) {
  for (const auto& kind : kWordKinds) {
    for (size_t length :
         {size_t(1000), size_t(10000), size_t(16384), size_t(16385), size_t(100000)}) {
      SCOPED_TRACE(std::string(kind.name) + " x " + std::to_string(length));
      TearDown();
      SetUp();
      ASSERT_TRUE(shown->Show(WordOfKind(kind.unit, length)));
      for (int x : StartMiddleEnd(shown->word->GetWidth())) {
        SCOPED_TRACE("scrolled to " + std::to_string(x));
        shown->ScrollAndPaint(x);
        EXPECT_EQ(shown->PixelsUnlikeTheWholeWord(), 0);
      }
    }
  }
}

// Two windows, each showing a long word of another kind, paint in turn,
// each scrolled to another place between the other's paints (the layouts
// long words keep are shared by all windows, and each paint may find
// them laid out for the other's word or let go): each view is still the
// toolkit's whole word scrolled as far.
TEST_F(LongWordWindow, TwoWindowsPaintingInTurnEachShowTheWholeWord) {
  TearDown();
  const struct {
    const char* first;
    const char* second;
    size_t length;
  } pairs[] = {{kWordKinds[1].unit, kWordKinds[2].unit, 30000},
               {kWordKinds[0].unit, kWordKinds[5].unit, 100000},
               {kWordKinds[3].unit, kWordKinds[6].unit, 20000}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(std::string(pair.first) + " beside " + pair.second);
    WordBeside one(wxPoint(0, 0)), other(wxPoint(640, 0));
    ASSERT_TRUE(one.Show(WordOfKind(pair.first, pair.length)));
    ASSERT_TRUE(other.Show(WordOfKind(pair.second, pair.length)));
    const std::vector<int> one_places = StartMiddleEnd(one.word->GetWidth());
    const std::vector<int> other_places = StartMiddleEnd(other.word->GetWidth());
    for (size_t turn = 0; turn < 6; ++turn) {
      SCOPED_TRACE("turn " + std::to_string(turn));
      WordBeside& painting = turn % 2 == 0 ? one : other;
      const std::vector<int>& places = turn % 2 == 0 ? one_places : other_places;
      painting.ScrollAndPaint(places[(turn / 2 + turn % 2) % 3]);
      EXPECT_EQ(painting.PixelsUnlikeTheWholeWord(), 0);
    }
  }
}

// Words of one script of 10,000 characters (joined Arabic, e with an
// acute), which keep a window of their layout but are laid out whole
// (they are shorter than a piece), set without a paint, then painted by
// the window's own paint event: the first paint lays the word out for the
// window's graphics, handing the display system its characters once and
// nothing more, and the paints of the other views of it hand nothing;
// each view shows the pixels of the toolkit's whole word scrolled as far.
TEST_F(LongWordWindow, AWordOfTenThousandCharactersIsLaidOutOnceForItsPaints) {
  const char* const units[] = {"\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF", "e\xCC\x81"};
  for (const char* unit : units) {
    wxString text;
    while (text.length() < 10000) text += wxString::FromUTF8(unit);
    SCOPED_TRACE(std::string(unit) + " x " + std::to_string(text.length()));
    TearDown();
    SetUp();
    shown->html->LockDrawing();
    ASSERT_TRUE(shown->Show(text));
    shown->html->UnlockDrawing();
    const int width = shown->word->GetWidth();
    ASSERT_GT(width, 4 * kView.x);
    EXPECT_EQ(shown->ScrollAndPaint(0), text.length()) << "characters handed by the first paint";
    EXPECT_EQ(shown->PixelsUnlikeTheWholeWord(), 0);
    for (int x : {width / 2, width - kView.x / 2, kView.x}) {
      SCOPED_TRACE("scrolled to " + std::to_string(x));
      EXPECT_EQ(shown->ScrollAndPaint(x), 0u);
      EXPECT_EQ(shown->PixelsUnlikeTheWholeWord(), 0);
    }
  }
}

// Words of one level of 40,000 characters, of Arabic letters with one
// stretch of word joiners or zero-width spaces (each a cluster of its
// own, invisible to joining) after the 16,320th letter.  The first paint
// lays the word out by pieces of 16,384 characters, the first of which
// ends with the stretch: the letter the next piece is placed by (the
// first past the piece's own characters) has no letter after it in that
// piece, where the whole word joins it across the stretch.  Scrolled to
// its start, to the stretch and to its end, each view the window paints
// shows the pixels of the toolkit's whole word scrolled as far.
TEST_F(LongWordWindow, AWordJoinedAcrossAStretchAtAPiecesEdgeShowsTheWholeWord) {
  const size_t before = 16320, length = 40000;
  for (const InvisibleStretch& row : kStretchesAroundTheReach) {
    SCOPED_TRACE(row.name);
    const wxString text =
        LettersAroundAnInvisibleStretch(before, row.invisible, row.count, length);
    TearDown();
    SetUp();
    ASSERT_TRUE(shown->Show(text));
    const int width = shown->word->GetWidth();
    // The letters are as wide each, the invisible characters nothing: the
    // stretch stands that far from the right edge.
    const int stretch = int(int64_t(width) * int64_t(length - before - row.count) /
                            int64_t(length - row.count));
    for (int x : {0, std::max(0, stretch - kView.x / 2), width - kView.x / 2}) {
      SCOPED_TRACE("scrolled to " + std::to_string(x));
      shown->ScrollAndPaint(x);
      EXPECT_EQ(shown->PixelsUnlikeTheWholeWord(), 0);
    }
  }
}

}  // namespace
