// Pages whose cost can grow far faster than their size, each beside a
// reference that does the same work, interleaved round by round
// (bench_support.h):
//
// - lists nested 20 to 30 deep (<ul><li>a repeated, then x, then the end
//   tags): ours is VeskHtmlWindow::SetPage (parse, layout, first paint)
//   beside wxHtmlWindow::SetPage and its paint of the same words in blocks
//   nested as deep (blockquote): wxHTML itself lays nested lists out in
//   time that doubles per level (11 s at 24 levels, 283 s at 30 on the
//   machine this was written on), so the same list page is no reference
//   there.  Both must show the same words.  Then each page laid out again
//   for another width, as a resize does, beside wxHTML's own layout of its
//   cells;
// - pages of 40, 80 and 160 MB read by the widget's XML parser beside
//   expat, both counting the same elements and text bytes (ms_per_MB shows
//   whether the time grows in step with the size);
// - hostile pages, small but once costly for their numbers (spans of a
//   thousand rows and columns, pictures stated 4096 pixels square, form
//   controls by the thousand, forms of a button, or of a field and a
//   button, past the budget of native controls, empty paragraphs and one
//   picture named by the thousand), and large ones (a megabyte of plain
//   text, in prose and in words of one letter, and a radio box of a
//   thousand choices), each set and painted, with the heap it keeps,
//   beside wxHtmlWindow where that shows the page;
// - hostile pages, each set and painted in the shown 800x600 window beside
//   wxHtmlWindow with the same page and the same mouse and scrolling after
//   it: borders 100 000 pixels wide, a line of tabs in pre, an underline at
//   the right end of a paragraph 100 000 percent wide, a page 2^31 pixels
//   tall (the pointer over it; scrolled to its end), a line of negative
//   space 2^31 pixels long selected to the window's edge and resized, a
//   text field at the end of such a line, and a drag over a word of
//   100 000 letters (the page with a drag and a resize; a step of the drag;
//   a resize), and a drag over an Arabic word of 100 000 letters.  Each
//   row reports the page's size and the heap each widget holds for it
//   (wxHTML does not know the widget's borders, negative space and form
//   controls, and leaves them out);
// - forms by the thousand past the budget of native controls, set with and
//   without their paint, beside the same page with the controls past the
//   budget left out;
// - as many native buttons, or radio-box choices, as a page may have, of
//   one label of 1 000 to 100 000 letters, and of 10 000 characters of
//   every script, mark, invisible character and control of direction,
//   beside the same page of a short label;
// - long words that the display system shapes (Arabic letters, e with a
//   combining acute, zero-width spaces, word joiners) beside words of as
//   many Latin letters in the widget itself: set, first paint, a repaint
//   after a scroll step and a step of a drag, at growing lengths;
// - words the display system lays out in time that grows faster than
//   their length, and pages of a megabyte of long words with the heap
//   they hold;
// - how far kerning is off at a cut of a long word of simple text: the
//   word's width in the widget beside the toolkit's width of the whole
//   word.
//
// It needs a display: run it under Xvfb, as scripts/bench does when there
// is none:
//   GDK_BACKEND=x11 xvfb-run -a -s "-screen 0 1280x1024x24" <program>
// with <program> build/bench/bench/bench_vesk_limits.
#include <expat.h>
#include <malloc.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/fs_mem.h>
#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/radiobox.h>
#include <wx/tokenzr.h>

#include "bench_gui_support.h"
#include "bench_support.h"
#include "veskhtml/layout/container.h"
#include "veskhtml/layout/inline_cells.h"
#include "veskhtml/layout/text_attributes.h"
#include "veskhtml/reader/qd_parser.h"
#include "veskhtml/window/forms.h"
#include "veskhtml/window/measuring_dc.h"
#include "veskhtml/window/window.h"

// The layout a long shaped word keeps, for the row of its count.
#include "shaped_text.h"

namespace {

using bench_support::runInterleaved;

const char kEmptyPage[] = "<?xml version='1.0' encoding='utf-8'?><html><body></body></html>";

// The page of this body.
std::string PageOf(const std::string& body) {
  return "<?xml version='1.0' encoding='utf-8'?><html><body>" + body + "</body></html>";
}

// ---------------------------------------------------------------------------
// Nested lists

// `levels` times the opening text, x, and the closing text as often.
wxString NestedPage(int levels, const std::string& open, const std::string& close) {
  std::string body;
  for (int k = 0; k < levels; ++k) body += open;
  body += "x";
  for (int k = 0; k < levels; ++k) body += close;
  return wxString::FromUTF8(PageOf(body));
}

wxString NestedListPage(int levels) { return NestedPage(levels, "<ul><li>a ", "</li></ul>"); }

wxString NestedBlockPage(int levels) {
  return NestedPage(levels, "<blockquote>a ", "</blockquote>");
}

const wxSize kClient(800, 600);

VeskHtmlWindow* Vesk() {
  return bench_gui_support::keptWindow<VeskHtmlWindow>("vesk", kClient);
}

wxHtmlWindow* WxHtml() {
  return bench_gui_support::keptWindow<wxHtmlWindow>("wxhtml", kClient);
}

std::vector<wxString> Words(const wxString& text) {
  std::vector<wxString> words;
  wxStringTokenizer tokens(text, L" \t\r\n\u00a0", wxTOKEN_STRTOK);
  while (tokens.HasMoreTokens()) words.push_back(tokens.GetNextToken());
  return words;
}

std::vector<wxString> VeskWords() {
  VeskHtmlContainerCell* root = Vesk()->GetRootCell();
  VeskHtmlSelection all;
  all.Set(root->FirstTerminalCell(), root->LastTerminalCell());
  return Words(Vesk()->SelectionToText(&all));
}

void BM_NestedListsSetPage(benchmark::State& state) {
  const wxString ours_page = NestedListPage(int(state.range(0)));
  const wxString reference_page = NestedBlockPage(int(state.range(0)));
  runInterleaved(state, [&](bool ours) {
    if (ours) {
      std::string error;
      if (!Vesk()->SetPage(ours_page, error)) return false;
      Vesk()->Update();
      return true;
    }
    WxHtml()->SetPage(reference_page);
    WxHtml()->Update();
    return true;
  });
  // The same words in both, in the same order.
  if (VeskWords() != Words(WxHtml()->ToText())) state.SkipWithError("different words");
}

// The pages set once; each round lays its page out for the other of two
// widths.
void BM_NestedListsRelayout(benchmark::State& state) {
  std::string error;
  if (!Vesk()->SetPage(NestedListPage(int(state.range(0))), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  WxHtml()->SetPage(NestedBlockPage(int(state.range(0))));
  int width[2] = {1600, 1200};
  runInterleaved(state, [&width](bool ours) {
    int& next = width[ours ? 0 : 1];
    next = next == 1600 ? 1200 : 1600;
    if (ours)
      Vesk()->GetRootCell()->Layout(next);
    else
      WxHtml()->GetInternalRepresentation()->Layout(next);
    return true;
  });
}

void Levels(benchmark::internal::Benchmark* b) {
  b->ArgName("levels");
  for (int levels = 20; levels <= 30; levels += 2) b->Arg(levels);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_NestedListsSetPage)->Apply(Levels);
BENCHMARK(BM_NestedListsRelayout)->Apply(Levels);

// ---------------------------------------------------------------------------
// Hostile pages
//
// Each page set in the shown window and painted (SetPage, then Update), as
// a round.  page_KB is the page's size; ours_MB and reference_MB are what
// the heap holds more with the page set and painted than with an empty
// page, and x_page ours over the page's size.  wxHtmlWindow has no form
// controls, so the pages made of them run without it, and it keeps a slot
// for every cell a span covers (32 MB for each table of the spans page,
// 2 GB for the page), so that page runs without it too.

// The heap in use (glibc's count: what the X server holds for a window is
// not in it).
int64_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return int64_t(info.uordblks) + int64_t(info.hblkhd);
}

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (int k = 0; k < times; ++k) text += piece;
  return text;
}

// About a megabyte of prose without markup, in words of one to eight letters.
std::string PlainText() {
  return Repeated(
      "Los alumnos repasan cada tarde las formas del verbo y anotan sus dudas en el "
      "cuaderno de clase. ",
      10500);
}

// A radio box of 1 000 choices, the most a page shows.
std::string RadioChoices() {
  std::string text = "<form><radiobox name='r'>";
  for (int k = 0; k < 1000; ++k)
    text += "<option value='v" + std::to_string(k) + "' label='Choice " + std::to_string(k) +
            "'/>";
  return text + "</radiobox></form>";
}

std::string NumberedSelects(int count) {
  std::string text;
  for (int k = 0; k < count; ++k)
    text += "<select name='s" + std::to_string(k) + "'><option value='a' label='a'/></select>";
  return text;
}

struct HostilePage {
  std::string body;
  bool reference;  // wxHtmlWindow shows it
};

const HostilePage& Hostile(int which) {
  static const HostilePage pages[] = {
      {Repeated("<table><tr><td colspan=\"1000\" rowspan=\"1000\">x</td></tr></table>", 60),
       false},
      {Repeated("<img src='memory:absent.png' width='4096' height='4096'/>", 20), true},
      {"<form>" +
           Repeated("<radiobox name='r'><option value='a' label='a'/></radiobox>", 200) +
           "</form>",
       false},
      {"<form><radiobox name='r'><option value='a' label='a'/></radiobox>" +
           Repeated("<select name='r'><option value='b' label='b'/></select>", 300) +
           "</form>",
       false},
      {"<form><select name='s'>" + Repeated("<option value='a' label='a'/>", 20000) +
           "</select></form>",
       false},
      {"<form>" + NumberedSelects(2000) + "</form>", false},
      {Repeated("<form><input type='text' name='t'/></form>", 5000), false},
      {Repeated("<form action='quiz://x/next'><input type='submit' value='Next'/></form>",
                150),
       false},
      {Repeated("<form action='quiz://x/answer'><input type='text' name='t' value='v'/>"
                "<input type='submit' value='Check'/></form>",
                1000),
       false},
      {Repeated("<p/>", 200000), true},
      {Repeated("<img src='memory:bench-64.png'/>", 20000), true},
      {PlainText(), true},
      {Repeated("y a o e u ", 100000), true},
      {RadioChoices(), false},
  };
  return pages[which];
}

enum {
  kSpans,
  kAbsentPictures,
  kSameNameRadios,
  kRadioThenSelects,
  kSelectOptions,
  kSelects,
  kForms,
  kButtonForms,
  kFieldButtonForms,
  kEmptyParagraphs,
  kOnePicture,
  kPlainText,
  kOneLetterWords,
  kRadioChoices
};

// The picture the page names 20 000 times, and PNG for wxHTML.
void AddBenchPicture() {
  static bool added = false;
  if (added) return;
  added = true;
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (!wxFileSystem::HasHandlerForPath("memory:x"))
    wxFileSystem::AddHandler(new wxMemoryFSHandler);
  wxImage picture(64, 64);
  picture.SetRGB(wxRect(0, 0, 64, 64), 36, 53, 106);
  wxMemoryFSHandler::AddFile("bench-64.png", picture, wxBITMAP_TYPE_PNG);
}

// The widget's error is kept for the row to say.
bool ShowPage(bool ours, const wxString& page, std::string& error) {
  if (ours) {
    if (!Vesk()->SetPage(page, error)) return false;
    Vesk()->Update();
    return true;
  }
  wxLogNull quiet;  // the pictures that do not open
  WxHtml()->SetPage(page);
  WxHtml()->Update();
  return true;
}

// The heap the page keeps set and painted, in MB, into *kept; false when
// it could not be set.  Only the answer says that: the figure counts off
// whatever the toolkit lets go of meanwhile, and may be below 0.
bool KeptMB(bool ours, const wxString& page, double* kept, std::string& error) {
  ShowPage(ours, kEmptyPage, error);
  const double before = double(HeapInUse());
  if (!ShowPage(ours, page, error)) return false;
  *kept = (double(HeapInUse()) - before) / 1e6;
  return true;
}

void PageNotSet(benchmark::State& state, const std::string& error) {
  state.SkipWithError(("the page was not set: " + error).c_str());
}

// Beside wxHtmlWindow where it shows the page, alone where it does not.
void BM_HostilePage(benchmark::State& state, int which) {
  AddBenchPicture();
  const HostilePage& hostile = Hostile(which);
  const std::string text = PageOf(hostile.body);
  const wxString page = wxString::FromUTF8(text);
  std::string error;
  double ours_mb = 0, reference_mb = 0;
  if (!KeptMB(true, page, &ours_mb, error)) {
    PageNotSet(state, error);
    return;
  }
  if (hostile.reference) {
    KeptMB(false, page, &reference_mb, error);
    state.counters["reference_MB"] = reference_mb;
    runInterleaved(state, [&](bool ours) { return ShowPage(ours, page, error); });
  } else {
    for (auto _ : state) {
      if (!ShowPage(true, page, error)) {
        PageNotSet(state, error);
        return;
      }
    }
  }
  state.counters["page_KB"] = double(text.size()) / 1e3;
  state.counters["ours_MB"] = ours_mb;
  state.counters["x_page"] = ours_mb * 1e6 / double(text.size());
}

void HostileRounds(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

BENCHMARK_CAPTURE(BM_HostilePage, spans_60_tables, int(kSpans))->Apply(HostileRounds);
BENCHMARK_CAPTURE(BM_HostilePage, absent_pictures_4096, int(kAbsentPictures))
    ->Apply(HostileRounds);
BENCHMARK_CAPTURE(BM_HostilePage, same_name_radios_200, int(kSameNameRadios))
    ->Apply(HostileRounds);
BENCHMARK_CAPTURE(BM_HostilePage, radio_then_selects_300, int(kRadioThenSelects))
    ->Apply(HostileRounds);
BENCHMARK_CAPTURE(BM_HostilePage, select_options_20000, int(kSelectOptions))
    ->Apply(HostileRounds);
BENCHMARK_CAPTURE(BM_HostilePage, selects_2000, int(kSelects))->Apply(HostileRounds);
BENCHMARK_CAPTURE(BM_HostilePage, forms_5000, int(kForms))->Apply(HostileRounds);
BENCHMARK_CAPTURE(BM_HostilePage, button_forms_150, int(kButtonForms))->Apply(HostileRounds);
BENCHMARK_CAPTURE(BM_HostilePage, field_button_forms_1000, int(kFieldButtonForms))
    ->Apply(HostileRounds);
BENCHMARK_CAPTURE(BM_HostilePage, empty_paragraphs_200000, int(kEmptyParagraphs))
    ->Apply(HostileRounds);
BENCHMARK_CAPTURE(BM_HostilePage, one_picture_20000, int(kOnePicture))->Apply(HostileRounds);
BENCHMARK_CAPTURE(BM_HostilePage, plain_text_1MB, int(kPlainText))->Apply(HostileRounds);
BENCHMARK_CAPTURE(BM_HostilePage, one_letter_words_1MB, int(kOneLetterWords))
    ->Apply(HostileRounds);
BENCHMARK_CAPTURE(BM_HostilePage, radio_choices_1000, int(kRadioChoices))
    ->Apply(HostileRounds);

// ---------------------------------------------------------------------------
// Large pages through the parser

struct Counts {
  long starts = 0, ends = 0;
  long long textBytes = 0;
  bool operator==(const Counts& other) const {
    return starts == other.starts && ends == other.ends && textBytes == other.textBytes;
  }
};

std::string LargePage(size_t bytes) {
  const std::string paragraph =
      "<p class='q' id='x7'>Conjugate hablar in the present tense: yo hablo, "
      "t\xc3\xba hablas, \xc3\xa9l habla, nosotros hablamos.</p>\n";
  std::string page = "<?xml version='1.0' encoding='utf-8'?><page>\n";
  page.reserve(bytes + paragraph.size() + 16);
  while (page.size() < bytes) page += paragraph;
  page += "</page>";
  return page;
}

class CountingHandler : public VeskQDDocHandler {
public:
  Counts counts;
  void startElement(const std::string&, const VeskAttributeMap&) override { ++counts.starts; }
  void endElement(const std::string&) override { ++counts.ends; }
  void characters(const std::string& text) override { counts.textBytes += text.size(); }
};

bool ParseOurs(const std::string& page, Counts& counts) {
  CountingHandler handler;
  VeskQDMemoryInput input(page);
  VeskQDParser parser;
  try {
    parser.parse(handler, input);
  } catch (const VeskQDException&) {
    return false;
  }
  counts = handler.counts;
  return true;
}

// expat with the same counters, fed the page in one piece.
bool ParseExpat(const std::string& page, Counts& counts) {
  XML_Parser parser = XML_ParserCreate("UTF-8");
  if (!parser) return false;
  Counts found;
  XML_SetUserData(parser, &found);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char*, const XML_Char**) {
        ++static_cast<Counts*>(data)->starts;
      },
      [](void* data, const XML_Char*) { ++static_cast<Counts*>(data)->ends; });
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char*, int length) {
    static_cast<Counts*>(data)->textBytes += length;
  });
  const bool ok = XML_Parse(parser, page.data(), int(page.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  counts = found;
  return ok;
}

void BM_ParseLargePage(benchmark::State& state) {
  const std::string page = LargePage(size_t(state.range(0)) << 20);
  Counts ours, reference;
  runInterleaved(state, [&](bool is_ours) {
    return is_ours ? ParseOurs(page, ours) : ParseExpat(page, reference);
  });
  if (!(ours == reference)) state.SkipWithError("different counts");
  state.counters["ms_per_MB"] = 1000 * state.counters["ours"].value / double(state.range(0));
}

BENCHMARK(BM_ParseLargePage)
    ->ArgName("MB")
    ->Arg(40)
    ->Arg(80)
    ->Arg(160)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---------------------------------------------------------------------------
// Hostile pages

// Lets a window paint what it has to, at once.
void Paint(wxWindow* window) {
  window->Refresh();
  window->Update();
}

wxScrolledWindow* Shown(bool ours) {
  return ours ? static_cast<wxScrolledWindow*>(Vesk()) : WxHtml();
}

// A mouse event of this type at a client point, as the display system
// sends it, with the left button held for presses and motions.
void SendMouse(wxWindow* window, wxEventType type, const wxPoint& client) {
  wxMouseEvent event(type);
  event.SetPosition(client);
  event.SetEventObject(window);
  event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
  window->GetEventHandler()->ProcessEvent(event);
}

// The window's frame made this size inside, and the window painted.
void Resize(wxScrolledWindow* window, const wxSize& client) {
  window->GetParent()->SetClientSize(client);
  Paint(window);
}

// One row of a hostile page: a round sets the empty page (not timed), then
// times setting `body` and painting it, then `then` on the shown window
// (the same for both widgets).  Besides the seconds, the row reports the
// page's size and the heap each widget holds after its round, less what
// it held with the empty page (MB; the least over the rounds, once the
// toolkit's font and glyph caches have filled), and the ratio of that to
// the page's size.  The sound figures: a round within 1 s, memory within
// 50 times the page.
template <typename Then>
void HostileRow(benchmark::State& state, const std::string& body, Then then) {
  const wxString page = wxString::FromUTF8(PageOf(body));
  int64_t held[2] = {INT64_MAX, INT64_MAX};
  bench_gui_support::PaintCounter ours_painted(Vesk());
  bench_gui_support::PaintCounter theirs_painted(WxHtml());
  bench_support::runInterleavedTimed(state, [&](bool ours) {
    std::string error;
    wxScrolledWindow* window = Shown(ours);
    if (ours)
      Vesk()->SetPage(kEmptyPage, error);
    else
      WxHtml()->SetPage(kEmptyPage);
    Paint(window);
    const int64_t before = HeapInUse();
    const double seconds = bench_support::secondsOf([&] {
      if (ours && !Vesk()->SetPage(page, error)) return false;
      if (!ours) WxHtml()->SetPage(page);
      Paint(window);
      return then(window);
    });
    int64_t& least = held[ours ? 0 : 1];
    least = std::min(least, HeapInUse() - before);
    return seconds;
  });
  if (ours_painted.count() < int64_t(state.iterations()) ||
      theirs_painted.count() < int64_t(state.iterations()))
    state.SkipWithError("a page setting was not painted");
  const double page_mb = double(page.utf8_str().length()) / 1e6;
  state.counters["page_KB"] = page_mb * 1e3;
  state.counters["ours_MB"] = double(held[0]) / 1e6;
  state.counters["reference_MB"] = double(held[1]) / 1e6;
  state.counters["ours_x_page"] = double(held[0]) / 1e6 / page_mb;
}

bool Nothing(wxScrolledWindow*) { return true; }

// Scrolled as far right and down as the scroll bars go, and painted there.
bool ToTheEnd(wxScrolledWindow* window) {
  window->Scroll(INT_MAX, INT_MAX);
  Paint(window);
  return true;
}

// Borders 100 000 pixels wide, once and on 100 paragraphs (7.7 KB).
void BM_HostileWideBorders(benchmark::State& state) {
  const std::string paragraph = "<p border_left='100000px solid #000'>x</p>";
  HostileRow(state, Repeated(paragraph, int(state.range(0))), Nothing);
}
BENCHMARK(BM_HostileWideBorders)
    ->ArgName("paragraphs")
    ->Arg(1)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A preformatted line of tabs.
void BM_HostileTabs(benchmark::State& state) {
  HostileRow(state, "<pre>" + std::string(size_t(state.range(0)), '\t') + "x</pre>", Nothing);
}
BENCHMARK(BM_HostileTabs)
    ->ArgName("tabs")
    ->Arg(20000)
    ->Arg(50000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// An underlined word at the right end of a paragraph as wide as a
// percentage can ask, painted at the top and scrolled to the right end.
void BM_HostileUnderlineFarRight(benchmark::State& state) {
  HostileRow(state, "<p width='2147483647%' align='right'><u>x</u></p>", ToTheEnd);
}
BENCHMARK(BM_HostileUnderlineFarRight)->Unit(benchmark::kMillisecond)->UseRealTime();

// 22 tables of a cell spanning 1000 rows of spacing 100 000 pixels: a page
// 2^31 pixels tall in 1.6 KB.  The pointer moves over it ten times (each
// move found under the pointer at idle time), then the page is scrolled
// to its end.
const std::string kTallTables =
    Repeated("<table cellspacing='100000'><tr><td rowspan='1000'>x</td></tr></table>", 22);

void BM_HostileTallPagePointer(benchmark::State& state) {
  HostileRow(state, kTallTables, [](wxScrolledWindow* window) {
    for (int k = 0; k < 10; ++k) {
      SendMouse(window, wxEVT_MOTION, wxPoint(20 + 70 * k, 30 + 50 * k));
      window->OnInternalIdle();
    }
    return true;
  });
}
BENCHMARK(BM_HostileTallPagePointer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HostileTallPageScrolledToTheEnd(benchmark::State& state) {
  HostileRow(state, kTallTables, ToTheEnd);
}
BENCHMARK(BM_HostileTallPageScrolledToTheEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

// A line 2^31 pixels long of negative space: selected from its first word
// to the window's right edge, then the window made narrower and wider.
void BM_HostileNegativeSpaceSelection(benchmark::State& state) {
  const std::string body = "<p>x" + Repeated("<negspace pixels='-100000'/>", 21500) + "y</p>";
  HostileRow(state, body, [](wxScrolledWindow* window) {
    SendMouse(window, wxEVT_LEFT_DOWN, wxPoint(12, 20));
    SendMouse(window, wxEVT_MOTION, wxPoint(799, 25));
    window->OnInternalIdle();
    SendMouse(window, wxEVT_LEFT_UP, wxPoint(799, 25));
    Resize(window, wxSize(600, 600));
    Resize(window, kClient);
    return true;
  });
}
BENCHMARK(BM_HostileNegativeSpaceSelection)->Unit(benchmark::kMillisecond)->UseRealTime();

// A text field at the end of a line 2^31 pixels long, scrolled to.
void BM_HostileFarTextField(benchmark::State& state) {
  const std::string body = "<form action='x'><p white_space='nowrap'>" +
                           Repeated("<negspace pixels='-100000'/>", 21500) +
                           "<input type='text' name='t'/></p></form>";
  HostileRow(state, body, ToTheEnd);
}
BENCHMARK(BM_HostileFarTextField)->Unit(benchmark::kMillisecond)->UseRealTime();

// A word of 100 000 letters, selected by a drag: the page set, dragged
// over in ten steps and resized; then one step of the drag a round (the
// pointer a little further, the selection made at idle time and painted),
// and one resize a round with the selection standing.
const std::string kLongWord = "<p>" + std::string(100000, 'w') + "</p>";

void DragStep(wxScrolledWindow* window, int step) {
  // The pointer moves on along the line and back, on the word's row.
  const int x = 100 + (step % 30) * 20;
  SendMouse(window, wxEVT_MOTION, wxPoint(x, 20 + step % 2));
  window->OnInternalIdle();
  Paint(window);
}

void BM_HostileLongWordSelection(benchmark::State& state) {
  HostileRow(state, kLongWord, [](wxScrolledWindow* window) {
    SendMouse(window, wxEVT_LEFT_DOWN, wxPoint(30, 20));
    for (int step = 0; step < 10; ++step) DragStep(window, step);
    SendMouse(window, wxEVT_LEFT_UP, wxPoint(300, 20));
    Resize(window, wxSize(700, 600));
    Resize(window, kClient);
    return true;
  });
}
BENCHMARK(BM_HostileLongWordSelection)->Unit(benchmark::kMillisecond)->UseRealTime();

// A word that the display system shapes, selected the same way: an Arabic
// word of 100 000 letters.
const std::string kArabicWord = "<p>" + Repeated("محمد", 25000) + "</p>";

void BM_HostileShapedWordSelection(benchmark::State& state, const std::string* body) {
  HostileRow(state, *body, [](wxScrolledWindow* window) {
    SendMouse(window, wxEVT_LEFT_DOWN, wxPoint(30, 20));
    for (int step = 0; step < 10; ++step) DragStep(window, step);
    SendMouse(window, wxEVT_LEFT_UP, wxPoint(300, 20));
    return true;
  });
}
BENCHMARK_CAPTURE(BM_HostileShapedWordSelection, arabic_100000, &kArabicWord)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void SetLongWordAndPress(wxScrolledWindow* window) {
  std::string error;
  if (window == Vesk())
    Vesk()->SetPage(wxString::FromUTF8(PageOf(kLongWord)), error);
  else
    WxHtml()->SetPage(wxString::FromUTF8(PageOf(kLongWord)));
  Paint(window);
  SendMouse(window, wxEVT_LEFT_DOWN, wxPoint(30, 20));
}

wxString SelectedText(wxScrolledWindow* window) {
  if (window == Vesk()) return Vesk()->SelectionToText(Vesk()->GetSelection());
  return WxHtml()->SelectionToText();
}

void BM_HostileLongWordDragStep(benchmark::State& state) {
  for (bool ours : {true, false}) SetLongWordAndPress(Shown(ours));
  int steps[2] = {0, 0};
  bench_support::runInterleaved(state, [&](bool ours) {
    DragStep(Shown(ours), steps[ours ? 0 : 1]++);
    return true;
  });
  for (bool ours : {true, false}) {
    if (SelectedText(Shown(ours)).empty()) state.SkipWithError("nothing selected");
    SendMouse(Shown(ours), wxEVT_LEFT_UP, wxPoint(100, 20));
  }
}
BENCHMARK(BM_HostileLongWordDragStep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HostileLongWordResize(benchmark::State& state) {
  for (bool ours : {true, false}) {
    SetLongWordAndPress(Shown(ours));
    DragStep(Shown(ours), 10);
    SendMouse(Shown(ours), wxEVT_LEFT_UP, wxPoint(300, 20));
  }
  int rounds[2] = {0, 0};
  bench_support::runInterleaved(state, [&](bool ours) {
    Resize(Shown(ours), rounds[ours ? 0 : 1]++ % 2 ? kClient : wxSize(700, 600));
    return true;
  });
  for (bool ours : {true, false}) {
    Resize(Shown(ours), kClient);
    if (SelectedText(Shown(ours)).empty()) state.SkipWithError("nothing selected");
  }
}
BENCHMARK(BM_HostileLongWordResize)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------------------
// Controls past the budget
//
// Forms of a button each by the thousand, the buttons of one label, or
// with a text field before each button, or each button of a label of its
// own, or the buttons of one long label (300 to 100 000 letters, a word
// longer than any a language writes; pages up to 100 MB): ours is the
// page as it is, the controls past the budget drawn by the widget, a
// long label measured once; the reference is the same page with those
// controls left out (written as hidden values of the same names and
// values, which keep their records and submit the same values, as a
// left-out control did).  Both submit the same values, checked before the
// rounds.  A round sets the empty page (not timed), then times setting
// the page, without its paint (the window's drawing locked) or with it;
// ours_MB and reference_MB are the heap each keeps, the least over the
// rounds.  A label of its own is laid out as text to be measured, which
// the reference leaves out.

enum {
  kButtons,
  kFieldsAndButtons,
  kButtonsOfTheirOwnLabels,
  kButtonsOf300Letters,
  kButtonsOf1000Letters,
  kButtonsOf10000Letters,
  kButtonsOf100000Letters
};

// How long the kind's one label is; 0 for the kinds of short labels.
int LabelLetters(int kind) {
  switch (kind) {
    case kButtonsOf300Letters:
      return 300;
    case kButtonsOf1000Letters:
      return 1000;
    case kButtonsOf10000Letters:
      return 10000;
    case kButtonsOf100000Letters:
      return 100000;
  }
  return 0;
}

// A word of that many letters, a to z over and over.
std::string Letters(int count) {
  std::string word;
  for (int k = 0; k < count; ++k) word += char('a' + k % 26);
  return word;
}

std::string ButtonLabel(int kind, int k) {
  if (kind == kButtonsOfTheirOwnLabels) return "Next " + std::to_string(k);
  return LabelLetters(kind) > 0 ? Letters(LabelLetters(kind)) : "Next";
}

std::string BudgetForms(int count, int kind, bool left_out) {
  std::string body;
  for (int k = 0; k < count; ++k) {
    const bool past = left_out && k >= kMaxFormButtons;
    body += "<form action='quiz://x/next'>";
    if (kind == kFieldsAndButtons) {
      const bool field_past = left_out && k >= kMaxFormPanels;
      body += std::string("<input type='") + (field_past ? "hidden" : "text") +
              "' name='t' value='v'/>";
    }
    const std::string label = ButtonLabel(kind, k);
    body += (past ? "<input type='hidden' name='submit' value='"
                  : "<input type='submit' value='") +
            label + "'/></form>";
  }
  return body;
}

// Every form's values in form order, or empty when the page is not set.
std::vector<VeskHtmlFormValues> SubmittedValues(const wxString& page) {
  std::string error;
  std::vector<VeskHtmlFormValues> values;
  if (!Vesk()->SetPage(page, error) || !Vesk()->GetFormsMap()) return values;
  for (const auto& form : *Vesk()->GetFormsMap()) values.push_back(form.second->getValues());
  return values;
}

// Ours (pages[0]) and the reference (pages[1]) set in turn, after the
// empty page each, with their paint or without it.
void SetFormPagesInTurn(benchmark::State& state, const wxString (&pages)[2], bool paint) {
  int64_t held[2] = {INT64_MAX, INT64_MAX};
  bench_support::runInterleavedTimed(state, [&](bool ours) {
    std::string error;
    Vesk()->SetPage(kEmptyPage, error);
    Paint(Vesk());
    const int64_t before = HeapInUse();
    if (!paint) Vesk()->LockDrawing();
    const double seconds =
        bench_support::secondsOf([&] { return Vesk()->SetPage(pages[ours ? 0 : 1], error); });
    if (!paint) Vesk()->UnlockDrawing();
    int64_t& least = held[ours ? 0 : 1];
    least = std::min(least, HeapInUse() - before);
    return seconds;
  });
  state.counters["page_KB"] = double(pages[0].utf8_str().length()) / 1e3;
  state.counters["ours_MB"] = double(held[0]) / 1e6;
  state.counters["reference_MB"] = double(held[1]) / 1e6;
}

void BM_PastTheBudget(benchmark::State& state) {
  const int count = int(state.range(0));
  const int kind = int(state.range(1));
  const wxString pages[2] = {wxString::FromUTF8(PageOf(BudgetForms(count, kind, false))),
                             wxString::FromUTF8(PageOf(BudgetForms(count, kind, true)))};
  const std::vector<VeskHtmlFormValues> ours_values = SubmittedValues(pages[0]);
  if (ours_values.size() != size_t(count) || ours_values != SubmittedValues(pages[1])) {
    state.SkipWithError("the pages submit different values");
    return;
  }
  SetFormPagesInTurn(state, pages, state.range(2) != 0);
}

void BudgetCounts(benchmark::internal::Benchmark* b) {
  b->ArgNames({"forms", "kind", "paint"});
  for (int paint = 0; paint <= 1; ++paint) {
    for (int kind :
         {kButtons, kFieldsAndButtons, kButtonsOfTheirOwnLabels, kButtonsOf300Letters,
          kButtonsOf1000Letters, kButtonsOf10000Letters, kButtonsOf100000Letters}) {
      for (int count : {1000, 10000, 100000}) {
        if (int64_t(count) * LabelLetters(kind) <= 100000000) b->Args({count, kind, paint});
      }
    }
  }
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

BENCHMARK(BM_PastTheBudget)->Apply(BudgetCounts);

// ---------------------------------------------------------------------------
// Native controls' labels
//
// As many forms as are native (kMaxFormButtons), each of a button of one
// label, or one radio box of as many choices (kMaxFormButtons) of one
// label, the label 1 000 to 100 000 letters long, set and painted, beside
// the same page of the label "Next".  Before the rounds: every control is
// native, holds a beginning of the label, and the forms submit the page's
// values whole.  widest_px is the widest control on the page, label_letters
// the letters the first control holds, x_page the heap ours keeps over the
// page's size.  Then 100 buttons of labels of 10 000 characters of each
// kind a label may be written in (scripts, marks, invisible characters,
// every control of direction), beside the label "Next".

enum { kNativeButtons, kNativeRadioBox };

// Letters or characters of a label: a to z over and over, or `unit` over
// and over to `count` characters (a unit of several characters whole).
std::string LabelOf(int count, const std::string& unit) {
  if (unit.empty()) return Letters(count);
  const size_t characters = wxString::FromUTF8(unit).length();
  std::string label;
  for (size_t k = 0; k < size_t(count); k += characters) label += unit;
  return label;
}

std::string NativeLabelPage(int control, const std::string& label) {
  if (control == kNativeButtons) {
    std::string body;
    for (int k = 0; k < kMaxFormButtons; ++k)
      body +=
          "<form action='quiz://x/next'><input type='submit' value='" + label + "'/></form>";
    return PageOf(body);
  }
  std::string body = "<form action='quiz://x/next'><radiobox name='r'>";
  for (int k = 0; k < kMaxFormButtons; ++k)
    body += "<option value='v" + std::to_string(k) + "' label='" + label + "'/>";
  return PageOf(body + "</radiobox></form>");
}

// The native controls' labels on the widget's page (each choice of a
// radio box one), in page order.
std::vector<wxString> NativeLabels() {
  std::vector<wxString> labels;
  for (wxWindow* panel : Vesk()->GetChildren()) {
    for (wxWindow* child : panel->GetChildren()) {
      if (auto* button = dynamic_cast<wxButton*>(child)) labels.push_back(button->GetLabel());
      if (auto* box = dynamic_cast<wxRadioBox*>(child))
        for (unsigned k = 0; k < box->GetCount(); ++k) labels.push_back(box->GetString(k));
    }
  }
  return labels;
}

int WidestPanel() {
  int widest = 0;
  for (wxWindow* panel : Vesk()->GetChildren()) widest = std::max(widest, panel->GetSize().x);
  return widest;
}

// Whether `shown` is a beginning of `whole` as a control is handed it: a
// control of direction may stand as the isolate it resolves to, or as a
// zero-width space where the label could nest past the deepest level.
bool HandedBeginningOf(const wxString& whole, const wxString& shown) {
  if (shown.length() > whole.length() || (shown.empty() && !whole.empty())) return false;
  auto is_control = [](uint32_t code) {
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
  };
  for (size_t i = 0; i < shown.length(); ++i) {
    const uint32_t held = shown[i].GetValue(), given = whole[i].GetValue();
    if (held != given && !(is_control(given) && (is_control(held) || held == 0x200B)))
      return false;
  }
  return true;
}

// Why the page of native controls of that label is not as it should be
// before the rounds; empty when it is.
std::string NativeLabelFault(int control, const std::string& label) {
  std::string error;
  if (!Vesk()->SetPage(wxString::FromUTF8(NativeLabelPage(control, label)), error))
    return "the page was not set: " + error;
  const wxString whole = wxString::FromUTF8(label);
  const std::vector<wxString> labels = NativeLabels();
  if (labels.size() != size_t(kMaxFormButtons)) return "the controls are not native";
  for (const wxString& shown : labels)
    if (!HandedBeginningOf(whole, shown)) return "a control holds no beginning of the label";
  const VeskHtmlFormsMap* forms = Vesk()->GetFormsMap();
  if (!forms || forms->empty()) return "no forms";
  const VeskHtmlFormValues values = forms->begin()->second->getValues();
  const char* name = control == kNativeButtons ? "submit" : "r";
  const std::string sent = control == kNativeButtons ? label : "v0";
  if (!values.count(name) || values.at(name) != sent) return "the form sends another value";
  return std::string();
}

void SetNativeLabelPages(benchmark::State& state, int control, const std::string& label) {
  const std::string fault = NativeLabelFault(control, label);
  if (!fault.empty()) {
    state.SkipWithError(fault.c_str());
    return;
  }
  state.counters["widest_px"] = WidestPanel();
  state.counters["label_letters"] = double(NativeLabels().front().length());
  const wxString pages[2] = {wxString::FromUTF8(NativeLabelPage(control, label)),
                             wxString::FromUTF8(NativeLabelPage(control, "Next"))};
  SetFormPagesInTurn(state, pages, true);
  state.counters["x_page"] =
      state.counters["ours_MB"] * 1e3 / std::max(1.0, double(state.counters["page_KB"]));
}

void BM_NativeLongLabels(benchmark::State& state) {
  const int letters = int(state.range(1));
  SetNativeLabelPages(state, int(state.range(0)), Letters(letters));
  state.counters["letters"] = letters;
}

BENCHMARK(BM_NativeLongLabels)
    ->ArgNames({"control", "letters"})
    ->ArgsProduct({{kNativeButtons, kNativeRadioBox}, {1000, 10000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// A radio box of as many choices, each of a label of its own ("Choice k";
// the first kMaxShownOptions show), beside the same radio box of one label
// ("x") for all.
std::string RadioBoxOf(int choices, bool own_labels) {
  std::string body = "<form action='quiz://x/next'><radiobox name='r'>";
  for (int k = 0; k < choices; ++k)
    body += "<option value='v" + std::to_string(k) + "' label='" +
            (own_labels ? "Choice " + std::to_string(k) : std::string("x")) + "'/>";
  return PageOf(body + "</radiobox></form>");
}

void BM_RadioBoxChoices(benchmark::State& state) {
  const int choices = int(state.range(0));
  const wxString pages[2] = {wxString::FromUTF8(RadioBoxOf(choices, true)),
                             wxString::FromUTF8(RadioBoxOf(choices, false))};
  if (SubmittedValues(pages[0]) != SubmittedValues(pages[1])) {
    state.SkipWithError("the pages submit different values");
    return;
  }
  SetFormPagesInTurn(state, pages, true);
}

BENCHMARK(BM_RadioBoxChoices)
    ->ArgName("choices")
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The kinds of label: a unit repeated to 10 000 characters.
const struct {
  const char* name;
  const char* unit;
} kLabelClasses[] = {
    {"latin", "abcdefghij"},
    {"arabic", "\u0628\u062a\u062b\u062c"},
    {"hebrew", "\u05d0\u05d1\u05d2 12"},
    {"devanagari", "\u0915\u094d\u0937\u093f"},
    {"marks", "e\u0301"},
    {"mixed", "ab\u0628\u062a (1) \u05d0"},
    {"zwsp", "\u200b"},
    {"joiners", "\u200d\u2060"},
    {"variation", "\ufeff\ufe0f\ufe0e"},
    {"LRE", "\u202a"},
    {"RLE", "\u202b"},
    {"LRO", "\u202d"},
    {"RLO", "\u202e"},
    {"PDF", "\u202c"},
    {"LRI", "\u2066"},
    {"RLI", "\u2067"},
    {"FSI", "\u2068"},
    {"PDI", "\u2069"},
    {"LRM", "\u200e"},
    {"RLM", "\u200f"},
    {"ALM", "\u061c"},
    {"overrides", "\u202eabc\u0628\u062a\u202c\u202ddef\u062b\u062c\u202cgh"},
};

void BM_NativeLabelClasses(benchmark::State& state, int which) {
  SetNativeLabelPages(state, kNativeButtons, LabelOf(10000, kLabelClasses[which].unit));
}

[[maybe_unused]] const bool kLabelClassesRegistered = [] {
  int which = 0;
  for (const auto& kind : kLabelClasses) {
    benchmark::RegisterBenchmark((std::string("BM_NativeLabelClasses/") + kind.name).c_str(),
                                 BM_NativeLabelClasses, which++)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
  }
  return true;
}();

// ---------------------------------------------------------------------------
// Long words the display system shapes, beside simple words
//
// One word of a kind of text that the display system shapes (Arabic
// letters, e with a combining acute, zero-width spaces or word joiners
// between two letters), as many characters long as the row says, beside a
// word of as many Latin letters (which the widget cuts anywhere), each in
// a shown window of its own: the page set (SetPage without the paint it
// does at once), its first paint, a repaint after a scroll step (16 pixels
// on, the whole window painted), and a step of a drag over the word.
// ratio is ours over the simple word: the sound figure is about 1, at
// most 3, at every length, and set and first paint within a second.  The
// set row also reports the heap each page holds set and painted (MB).  A
// word of zero-width spaces alone, which shows nothing, is only set.

enum ShapedKind { kArabic, kMarkedE, kZeroWidthSpaces, kWordJoiners, kZeroWidthSpacesAlone };

const char* const kShapedPieces[] = {"محمد", "e\xCC\x81", "\xE2\x80\x8B", "\xE2\x81\xA0",
                                     "\xE2\x80\x8B"};

wxString WordPage(const wxString& word) {
  return wxString::FromUTF8(PageOf("<p>" + std::string(word.utf8_str()) + "</p>"));
}

// The first word cell at or under `cell` and its next siblings.
const VeskHtmlWordCell* FirstWord(const VeskHtmlCell* cell) {
  for (; cell; cell = cell->GetNext()) {
    if (const auto* word = dynamic_cast<const VeskHtmlWordCell*>(cell)) return word;
    if (const VeskHtmlWordCell* inside = FirstWord(cell->GetFirstChild())) return inside;
  }
  return nullptr;
}

// How many characters long the kind's word is for a row's length: the
// length itself, or for 0 the longest word of whole pieces that stays
// under the width past which a shaped word is cut (found from the width
// of a word of 1 000 pieces in the page's font).
int ShapedWordLength(int kind, int length) {
  if (length > 0) return length;
  static int longest[5] = {0, 0, 0, 0, 0};
  if (longest[kind] == 0) {
    const std::string piece = kShapedPieces[kind];
    const int piece_length = int(wxString::FromUTF8(piece).length());
    std::string error;
    Vesk()->SetPage(WordPage(wxString::FromUTF8(Repeated(piece, 1000))), error);
    const VeskHtmlWordCell* word = FirstWord(Vesk()->GetRootCell());
    const int64_t pieces =
        word && word->GetWidth() > 0
            ? (VeskHtmlWordCell::kMaxShapedWidth * 1000) / word->GetWidth() - 1
            : 0;
    longest[kind] = int(pieces) * piece_length;
  }
  return longest[kind];
}

// The kind's word of `length` characters; the zero-width characters of the
// rows that paint stand between two letters, so that the word shows.
wxString ShapedWordText(int kind, int length) {
  const wxString piece = wxString::FromUTF8(kShapedPieces[kind]);
  const bool invisible = kind == kZeroWidthSpaces || kind == kWordJoiners;
  wxString text = invisible ? "a" : "";
  text.reserve(size_t(length) + piece.length());
  while (int(text.length()) < length) text += piece;
  text = text.Left(size_t(length));
  if (invisible) text.Last() = 'a';
  return text;
}

VeskHtmlWindow* VeskBeside() {
  return bench_gui_support::keptWindow<VeskHtmlWindow, 1>("vesk-simple", kClient);
}

// The window of ours (the shaped word) or of the simple word.
VeskHtmlWindow* WordWindow(bool ours) { return ours ? Vesk() : VeskBeside(); }

struct WordPages {
  int length;
  wxString shaped, simple;
  WordPages(benchmark::State& state, int kind)
      : length(ShapedWordLength(kind, int(state.range(0)))),
        shaped(WordPage(ShapedWordText(kind, length))),
        simple(WordPage(wxString(size_t(length), 'a'))) {
    state.counters["chars"] = length;
  }
  // Pages of a word and of the word it is compared with.
  WordPages(int chars, const wxString& ours, const wxString& reference)
      : length(chars), shaped(ours), simple(reference) {}
  const wxString& of(bool ours) const { return ours ? shaped : simple; }
};

bool SetWordPage(bool ours, const WordPages& pages) {
  std::string error;
  return WordWindow(ours)->SetPage(pages.of(ours), error);
}

// The page set without the paint that SetPage does at once.
bool SetWordPageUnpainted(bool ours, const WordPages& pages) {
  WordWindow(ours)->LockDrawing();
  const bool set = SetWordPage(ours, pages);
  WordWindow(ours)->UnlockDrawing();
  return set;
}

// Both pages set and painted, for the rows that time what follows.
bool SetBothWordPages(benchmark::State& state, const WordPages& pages) {
  for (bool ours : {true, false}) {
    if (!SetWordPage(ours, pages)) {
      state.SkipWithError("the page was not set");
      return false;
    }
    Paint(WordWindow(ours));
  }
  return true;
}

void BM_ShapedWordSet(benchmark::State& state, int kind) {
  const WordPages pages(state, kind);
  int64_t held[2] = {INT64_MAX, INT64_MAX};
  bench_support::runInterleavedTimed(state, [&](bool ours) {
    std::string error;
    VeskHtmlWindow* window = WordWindow(ours);
    window->SetPage(kEmptyPage, error);
    Paint(window);
    const int64_t before = HeapInUse();
    const double seconds =
        bench_support::secondsOf([&] { return SetWordPageUnpainted(ours, pages); });
    Paint(window);
    int64_t& least = held[ours ? 0 : 1];
    least = std::min(least, HeapInUse() - before);
    return seconds;
  });
  state.counters["ours_MB"] = double(held[0]) / 1e6;
  state.counters["reference_MB"] = double(held[1]) / 1e6;
}

void BM_ShapedWordFirstPaint(benchmark::State& state, int kind) {
  const WordPages pages(state, kind);
  bench_support::runInterleavedTimed(state, [&](bool ours) {
    if (!SetWordPageUnpainted(ours, pages)) return -1.0;
    return bench_support::secondsOf([&] {
      Paint(WordWindow(ours));
      return true;
    });
  });
}

// Each round scrolls 16 pixels further along the word, from 2 000 pixels
// into it, and paints the whole window.
void BM_ShapedWordScrollRepaint(benchmark::State& state, int kind) {
  const WordPages pages(state, kind);
  if (!SetBothWordPages(state, pages)) return;
  int steps[2] = {0, 0};
  bench_support::runInterleaved(state, [&](bool ours) {
    VeskHtmlWindow* window = WordWindow(ours);
    window->Scroll(2000 / VeskHtmlWindow::kScrollUnit + steps[ours ? 0 : 1]++, 0);
    Paint(window);
    return true;
  });
}

// A word of zero-width characters has no letter under the drag: its
// selection stands, empty.
void BM_ShapedWordDragStep(benchmark::State& state, int kind) {
  const WordPages pages(state, kind);
  if (!SetBothWordPages(state, pages)) return;
  for (bool ours : {true, false})
    SendMouse(WordWindow(ours), wxEVT_LEFT_DOWN, wxPoint(30, 20));
  int steps[2] = {0, 0};
  bench_support::runInterleaved(state, [&](bool ours) {
    DragStep(WordWindow(ours), steps[ours ? 0 : 1]++);
    return true;
  });
  for (bool ours : {true, false}) {
    VeskHtmlWindow* window = WordWindow(ours);
    const bool letters = !ours || kind == kArabic || kind == kMarkedE;
    if (!window->GetSelection() ||
        (letters && window->SelectionToText(window->GetSelection()).empty()))
      state.SkipWithError("nothing selected");
    SendMouse(window, wxEVT_LEFT_UP, wxPoint(100, 20));
  }
}

// Up to the longest word that is laid out whole (0: see ShapedWordLength).
void LettersLengths(benchmark::internal::Benchmark* b) {
  b->ArgName("chars")->Arg(1000)->Arg(10000)->Arg(100000)->Arg(0);
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
}

void ZeroWidthLengths(benchmark::internal::Benchmark* b) {
  b->ArgName("chars")->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)->Arg(1000000);
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
}

#define SHAPED_WORD_ROWS(kind, lengths)                                              \
  BENCHMARK_CAPTURE(BM_ShapedWordSet, kind, int(k##kind))->Apply(lengths);           \
  BENCHMARK_CAPTURE(BM_ShapedWordFirstPaint, kind, int(k##kind))->Apply(lengths);    \
  BENCHMARK_CAPTURE(BM_ShapedWordScrollRepaint, kind, int(k##kind))->Apply(lengths); \
  BENCHMARK_CAPTURE(BM_ShapedWordDragStep, kind, int(k##kind))->Apply(lengths)

SHAPED_WORD_ROWS(Arabic, LettersLengths);
SHAPED_WORD_ROWS(MarkedE, LettersLengths);
SHAPED_WORD_ROWS(ZeroWidthSpaces, ZeroWidthLengths);
SHAPED_WORD_ROWS(WordJoiners, ZeroWidthLengths);
BENCHMARK_CAPTURE(BM_ShapedWordSet, ZeroWidthSpacesAlone, int(kZeroWidthSpacesAlone))
    ->Apply(ZeroWidthLengths);

// ---------------------------------------------------------------------------
// Words the display system lays out in time that grows faster than their
// length, beside simple or one-script words
//
// Default-ignorable characters in clusters of one to eight (a character
// and joiners or variation selectors after it: zero-width spaces, word
// joiners, marks of direction, byte order marks, and every
// default-ignorable character in turn; and clusters of one size: a
// zero-width space and four joiners, a byte order mark and two variation
// selectors), and words that change direction
// every two to eight letters (Latin and Arabic, Latin and Hebrew, and
// Latin, Arabic, marked letters and Hebrew mixed), set, and set and
// painted, at 10^3 to 10^6 characters.  The reference of the invisible
// words is a word of as many Latin letters (ratio at most 10), that of
// the words of many directions a word of as many letters of one of their
// scripts (ratio at most 2).  Each 10x step in length should cost at most
// 15x in time.
//
// Then pages of a megabyte of words of 513 and of 1 025 characters of
// each family (Arabic, Hebrew, e with U+0301, Latin with one mark,
// Devanagari, Latin and Arabic, letters among zero-width spaces), set,
// painted, scrolled to the middle and the end and painted: x_page is the
// heap the page holds over its bytes (sound: at most 20), beside a page
// of as many Latin words of that length.

enum HardKind {
  kIgnorableClusters,
  kSpacesAndFourJoiners,
  kMarksAndTwoSelectors,
  kEveryIgnorable,
  kLatinAndArabic,
  kLatinAndHebrew,
  kDirectionsMixed
};

// Every default-ignorable character: the ends of Unicode's ranges.
const uint32_t kIgnorableCodes[] = {
    0x00AD, 0x034F, 0x061C,  0x115F,  0x1160,  0x17B4,  0x17B5,  0x180B,  0x180F, 0x200B,
    0x200F, 0x202A, 0x202E,  0x2060,  0x206F,  0x3164,  0xFE00,  0xFE0F,  0xFEFF, 0xFFA0,
    0xFFF0, 0xFFF8, 0x1BCA0, 0x1BCA3, 0x1D173, 0x1D17A, 0xE0000, 0xE0FFF,
};

// The kind's word of `length` characters, and the word of as many
// characters its row compares it with.
wxString HardWordText(int kind, int length) {
  wxString text;
  text.reserve(size_t(length) + 16);
  const wxUniChar joiners[] = {wxUniChar(0x200D), wxUniChar(0xFE0F)};
  const uint32_t heads[] = {0x200B, 0x2060, 0x200E, 0xFEFF};
  const char* const mixed[] = {"ab",     "محمد",    "cde", "אבגדה",  "e\xCC\x81\x66",
                               "ghijkl", "كتابكتا", "אב",  "mnopqrs"};
  for (size_t k = 0; int(text.length()) < length; ++k) {
    switch (kind) {
      case kSpacesAndFourJoiners:
        text += wxString::FromUTF8("\xE2\x80\x8B") + wxString(joiners[0], 4);
        break;
      case kMarksAndTwoSelectors:
        text += wxString::FromUTF8("\xEF\xBB\xBF") + wxString(joiners[1], 2);
        break;
      case kIgnorableClusters:
      case kEveryIgnorable:
        text += wxUniChar(kind == kIgnorableClusters ? heads[k % 4] : kIgnorableCodes[k % 28]);
        text += wxString(joiners[(k / 8) % 2], k % 8);
        break;
      case kLatinAndArabic:
        text += wxString::FromUTF8(k % 2 ? "دذ" : "abc");
        break;
      case kLatinAndHebrew:
        text += wxString::FromUTF8(k % 2 ? "אבג" : "de");
        break;
      default:
        text += wxString::FromUTF8(mixed[k % (sizeof mixed / sizeof mixed[0])]);
    }
  }
  return text.Left(size_t(length));
}

wxString HardReferenceText(int kind, int length) {
  if (kind <= kEveryIgnorable) return wxString(size_t(length), 'a');
  const wxString piece = wxString::FromUTF8(kind == kLatinAndHebrew ? "אבגד" : "محمد");
  wxString text;
  text.reserve(size_t(length) + 4);
  while (int(text.length()) < length) text += piece;
  return text.Left(size_t(length));
}

struct HardWordPages : WordPages {
  HardWordPages(benchmark::State& state, int kind)
      : WordPages(int(state.range(0)), WordPage(HardWordText(kind, int(state.range(0)))),
                  WordPage(HardReferenceText(kind, int(state.range(0))))) {
    state.counters["chars"] = length;
  }
};

// Each round sets the empty page and paints it (not timed), then times
// setting the page without its paint.
void TimeWordSets(benchmark::State& state, const WordPages& pages) {
  bench_support::runInterleavedTimed(state, [&](bool ours) {
    std::string error;
    WordWindow(ours)->SetPage(kEmptyPage, error);
    Paint(WordWindow(ours));
    return bench_support::secondsOf([&] { return SetWordPageUnpainted(ours, pages); });
  });
}

void BM_HardWordSet(benchmark::State& state, int kind) {
  TimeWordSets(state, HardWordPages(state, kind));
}

void BM_HardWordSetAndPaint(benchmark::State& state, int kind) {
  const HardWordPages pages(state, kind);
  bench_support::runInterleavedTimed(state, [&](bool ours) {
    std::string error;
    WordWindow(ours)->SetPage(kEmptyPage, error);
    Paint(WordWindow(ours));
    return bench_support::secondsOf([&] {
      if (!SetWordPageUnpainted(ours, pages)) return false;
      Paint(WordWindow(ours));
      return true;
    });
  });
}

void HardLengths(benchmark::internal::Benchmark* b) {
  b->ArgName("chars")->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000);
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

#define HARD_WORD_ROWS(kind)                                                 \
  BENCHMARK_CAPTURE(BM_HardWordSet, kind, int(k##kind))->Apply(HardLengths); \
  BENCHMARK_CAPTURE(BM_HardWordSetAndPaint, kind, int(k##kind))->Apply(HardLengths)

HARD_WORD_ROWS(IgnorableClusters);
HARD_WORD_ROWS(SpacesAndFourJoiners);
HARD_WORD_ROWS(MarksAndTwoSelectors);
HARD_WORD_ROWS(EveryIgnorable);
HARD_WORD_ROWS(LatinAndArabic);
HARD_WORD_ROWS(LatinAndHebrew);
HARD_WORD_ROWS(DirectionsMixed);

enum PageFamily {
  kPageArabic,
  kPageHebrew,
  kPageMarkedE,
  kPageLatinOneMark,
  kPageDevanagari,
  kPageLatinAndArabic,
  kPageZeroWidthBetweenLetters,
  kPageTwoLatinTwoArabic,
  kPageOneLatinOneArabic,
  kPageBracketsMixed
};

// A word of the family, `length` characters long.
std::string FamilyWord(int family, int length) {
  const char* const pieces[] = {"محمد",  "אבגד",          "e\xCC\x81", "a",  "क्ष",
                                "abcدذ", "a\xE2\x80\x8B", "abدذ",      "aد", "a(ب[c]د)"};
  wxString word;
  const wxString piece = wxString::FromUTF8(pieces[family]);
  while (int(word.length()) < length) word += piece;
  word = word.Left(size_t(length));
  if (family == kPageLatinOneMark) word[size_t(length) / 2] = wxUniChar(0x0301);
  return std::string(word.utf8_str());
}

// About a megabyte of such words, parted by spaces.
std::string FamilyPage(int family, int length) {
  const std::string word = FamilyWord(family, length);
  std::string body = "<p>";
  while (body.size() < 1000000) body += word + " ";
  return PageOf(body + "</p>");
}

void BM_WordsPageHeap(benchmark::State& state, int family) {
  const int length = int(state.range(0));
  const std::string page[2] = {FamilyPage(family, length),
                               FamilyPage(kPageLatinOneMark, length)};
  std::string latin = page[1];
  // The reference: Latin words without the mark.
  for (size_t at = latin.find("\xCC\x81"); at != std::string::npos;
       at = latin.find("\xCC\x81"))
    latin.replace(at, 2, "a");
  const wxString pages[2] = {wxString::FromUTF8(page[0]), wxString::FromUTF8(latin)};
  const size_t bytes[2] = {page[0].size(), latin.size()};
  int64_t held[2] = {INT64_MAX, INT64_MAX};
  bench_support::runInterleavedTimed(state, [&](bool ours) {
    VeskHtmlWindow* window = WordWindow(ours);
    std::string error;
    window->SetPage(kEmptyPage, error);
    Paint(window);
    const int64_t before = HeapInUse();
    const double seconds = bench_support::secondsOf([&] {
      if (!window->SetPage(pages[ours ? 0 : 1], error)) return false;
      Paint(window);
      int x = 0, y = 0;
      window->GetVirtualSize(&x, &y);
      for (int at : {y / 2, y}) {
        window->Scroll(0, at / VeskHtmlWindow::kScrollUnit);
        Paint(window);
      }
      return true;
    });
    int64_t& least = held[ours ? 0 : 1];
    least = std::min(least, HeapInUse() - before);
    return seconds;
  });
  state.counters["x_page"] = double(held[0]) / double(bytes[0]);
  state.counters["reference_x_page"] = double(held[1]) / double(bytes[1]);
  state.counters["ours_MB"] = double(held[0]) / 1e6;
}

void PageWordLengths(benchmark::internal::Benchmark* b) {
  b->ArgName("word")->Arg(513)->Arg(1024)->Arg(1025);
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
}

BENCHMARK_CAPTURE(BM_WordsPageHeap, Arabic, int(kPageArabic))->Apply(PageWordLengths);
BENCHMARK_CAPTURE(BM_WordsPageHeap, Hebrew, int(kPageHebrew))->Apply(PageWordLengths);
BENCHMARK_CAPTURE(BM_WordsPageHeap, MarkedE, int(kPageMarkedE))->Apply(PageWordLengths);
BENCHMARK_CAPTURE(BM_WordsPageHeap, LatinOneMark, int(kPageLatinOneMark))
    ->Apply(PageWordLengths);
BENCHMARK_CAPTURE(BM_WordsPageHeap, Devanagari, int(kPageDevanagari))->Apply(PageWordLengths);
BENCHMARK_CAPTURE(BM_WordsPageHeap, LatinAndArabic, int(kPageLatinAndArabic))
    ->Apply(PageWordLengths);
BENCHMARK_CAPTURE(BM_WordsPageHeap, ZeroWidthBetweenLetters, int(kPageZeroWidthBetweenLetters))
    ->Apply(PageWordLengths);
BENCHMARK_CAPTURE(BM_WordsPageHeap, TwoLatinTwoArabic, int(kPageTwoLatinTwoArabic))
    ->Apply(PageWordLengths);
BENCHMARK_CAPTURE(BM_WordsPageHeap, OneLatinOneArabic, int(kPageOneLatinOneArabic))
    ->Apply(PageWordLengths);
BENCHMARK_CAPTURE(BM_WordsPageHeap, BracketsMixed, int(kPageBracketsMixed))
    ->Apply(PageWordLengths);

// ---------------------------------------------------------------------------
// Kept layouts in view
//
// What is in view stays laid out from one paint to the next, however many
// long shaped words or paragraphs that takes: pages of two, three and
// twelve paragraphs of one word of 170 000 characters (e with a combining
// acute), all in view, repainted, scrolled 16 pixels along and painted,
// and a step of a drag over the first; and a page of some 700 words of 512 characters
// in view (16 letters of 31 marks each, in the smallest font), repainted.
// The reference is the same page of Latin letters, one for each cluster,
// which keeps no layout; the sound figure is a ratio of about 1, as it
// was before one layout alone was kept beside the cache.

std::string MarkedEParagraph(int clusters, bool latin) {
  return "<p>" +
         (latin ? std::string(size_t(clusters), 'e') : Repeated("e\xCC\x81", clusters)) +
         "</p>";
}

// Of ours (the shaped words) or of the reference.
WordPages ParagraphPages(int paragraphs) {
  std::string body[2];
  for (int latin = 0; latin < 2; ++latin)
    for (int k = 0; k < paragraphs; ++k) body[latin] += MarkedEParagraph(85000, latin == 1);
  return WordPages(170000, wxString::FromUTF8(PageOf(body[0])),
                   wxString::FromUTF8(PageOf(body[1])));
}

// A letter and 31 marks, above and below in turn, or the letter alone.
std::string MarkedLetter(bool latin) {
  std::string letter = "e";
  if (latin) return letter;
  for (int k = 0; k < 31; ++k) letter += k % 2 ? "\xCC\x96" : "\xCC\x81";
  return letter;
}

WordPages ManyWordsPages(int words) {
  std::string body[2];
  for (int latin = 0; latin < 2; ++latin) {
    const std::string word = Repeated(MarkedLetter(latin == 1), 16);
    body[latin] = "<p><font size='1'>";
    for (int k = 0; k < words; ++k) body[latin] += word + " ";
    body[latin] += "</font></p>";
  }
  return WordPages(512, wxString::FromUTF8(PageOf(body[0])),
                   wxString::FromUTF8(PageOf(body[1])));
}

// The words whose top stands in the window's height (the page's cells
// from the first word on).
int WordsInView(VeskHtmlWindow* window) {
  int count = 0;
  for (const VeskHtmlWordCell* word = FirstWord(window->GetRootCell()); word;
       word = dynamic_cast<const VeskHtmlWordCell*>(word->GetNext()))
    count += word->GetPosY() < kClient.y && !word->IsSpace();
  return count;
}

enum InViewStep { kRepaint, kScrollStep, kDragStep };

void KeptInViewRow(benchmark::State& state, const WordPages& pages, int step) {
  if (!SetBothWordPages(state, pages)) return;
  if (step == kDragStep) {
    for (bool ours : {true, false})
      SendMouse(WordWindow(ours), wxEVT_LEFT_DOWN, wxPoint(30, 20));
  }
  int steps[2] = {0, 0};
  bench_support::runInterleaved(state, [&](bool ours) {
    VeskHtmlWindow* window = WordWindow(ours);
    int& at = steps[ours ? 0 : 1];
    if (step == kScrollStep) window->Scroll(2000 / VeskHtmlWindow::kScrollUnit + at, 0);
    if (step == kDragStep) {
      DragStep(window, at++);
      return true;
    }
    ++at;
    window->Refresh();
    Paint(window);
    return true;
  });
  if (step == kDragStep) {
    for (bool ours : {true, false})
      SendMouse(WordWindow(ours), wxEVT_LEFT_UP, wxPoint(100, 20));
  }
  state.counters["words_in_view"] = WordsInView(WordWindow(true));
}

void BM_LongParagraphsInView(benchmark::State& state) {
  KeptInViewRow(state, ParagraphPages(int(state.range(0))), int(state.range(1)));
}
BENCHMARK(BM_LongParagraphsInView)
    ->ArgNames({"paragraphs", "step"})
    ->ArgsProduct({{2, 3, 12}, {kRepaint, kScrollStep, kDragStep}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// Two windows that show such pages and paint in turn, as two windows of
// the program beside each other do: one step is a repaint of each.
VeskHtmlWindow* SecondWordWindow(bool ours) {
  if (ours) return bench_gui_support::keptWindow<VeskHtmlWindow, 2>("vesk-second", kClient);
  return bench_gui_support::keptWindow<VeskHtmlWindow, 3>("vesk-simple-second", kClient);
}

void BM_LongParagraphsInTwoWindows(benchmark::State& state) {
  const WordPages pages = ParagraphPages(int(state.range(0)));
  if (!SetBothWordPages(state, pages)) return;
  for (bool ours : {true, false}) {
    std::string error;
    if (!SecondWordWindow(ours)->SetPage(pages.of(ours), error)) {
      state.SkipWithError("the page was not set");
      return;
    }
    Paint(SecondWordWindow(ours));
  }
  bench_support::runInterleaved(state, [&](bool ours) {
    Paint(WordWindow(ours));
    Paint(SecondWordWindow(ours));
    return true;
  });
  state.counters["words_in_view"] = WordsInView(WordWindow(true));
}
BENCHMARK(BM_LongParagraphsInTwoWindows)
    ->ArgName("paragraphs")
    ->Arg(2)
    ->Arg(3)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

void BM_KeptWordsInView(benchmark::State& state) {
  KeptInViewRow(state, ManyWordsPages(int(state.range(0))), kRepaint);
}
BENCHMARK(BM_KeptWordsInView)
    ->ArgName("words")
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// What a kept layout is counted as holding (VeskShapedLayout::GetBytes,
// the count the kept layouts' bounds are kept by) beside what the heap
// grows by, glibc's count, for 200 words of 1 024 characters of a family,
// each laid out, drawn once and its clusters taken, as a word drawn and
// selected keeps it.  counted_x_heap over 1 counts more than the heap
// holds, so the bounds keep less than they say.
void BM_KeptLayoutCount(benchmark::State& state, int family) {
  const int kWords = 200;
  const wxString word = wxString::FromUTF8(FamilyWord(family, 1024));
  VeskMeasuringDC dc;
  dc.SetFont(wxFont(13, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                    VeskHtmlTextAttributes().m_faceName));
  { VeskShapedLayout warm(dc, word); }  // the fonts' and shapers' caches
  double counted = 0, heap = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<VeskShapedLayout>> layouts;
    layouts.reserve(kWords);
    size_t bytes = 0;
    const int64_t before = HeapInUse();
    for (int k = 0; k < kWords; ++k) {
      layouts.emplace_back(new VeskShapedLayout(dc, word));
      layouts.back()->Draw(dc, 0, 0, 0, layouts.back()->GetWidth());
      layouts.back()->GetClusters();
      bytes += layouts.back()->GetBytes();
    }
    heap = double(HeapInUse() - before);
    counted = double(bytes);
  }
  state.counters["counted_per_char"] = counted / kWords / 1024;
  state.counters["heap_per_char"] = heap / kWords / 1024;
  state.counters["counted_x_heap"] = counted / heap;
}
BENCHMARK_CAPTURE(BM_KeptLayoutCount, Arabic, int(kPageArabic))->Iterations(1);
BENCHMARK_CAPTURE(BM_KeptLayoutCount, Hebrew, int(kPageHebrew))->Iterations(1);
BENCHMARK_CAPTURE(BM_KeptLayoutCount, MarkedE, int(kPageMarkedE))->Iterations(1);
BENCHMARK_CAPTURE(BM_KeptLayoutCount, Devanagari, int(kPageDevanagari))->Iterations(1);
BENCHMARK_CAPTURE(BM_KeptLayoutCount, TwoLatinTwoArabic, int(kPageTwoLatinTwoArabic))
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_KeptLayoutCount, OneLatinOneArabic, int(kPageOneLatinOneArabic))
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_KeptLayoutCount, BracketsMixed, int(kPageBracketsMixed))->Iterations(1);

// ---------------------------------------------------------------------------
// Kerning at a cut
//
// A word of simple text is measured and drawn in runs of kRunLength
// characters, and kerning does not reach across a cut: the letters after
// the cut stand where the widths of the runs before put them, off where
// the toolkit would draw them in the whole word by the kerning of the
// pair there.  The word is x and then the pair 127 times, so that the one
// cut falls inside a pair, at magnification 100 and 300: ours is the word
// cell made in the page's font, the reference the toolkit's width of the
// whole word in that font.  off_px is ours less the reference's width,
// what the letters after the cut stand off.  The page's font is the one
// the widget chooses for body text (the default record's face, 13 points
// at magnification 100), checked against the page's own word cell first.

void BM_KerningAtACut(benchmark::State& state, const char* pair) {
  const int magnification = int(state.range(0));
  wxString word = "x";
  for (int k = 0; k < 127; ++k) word += pair;
  VeskMeasuringDC dc;
  dc.SetFont(wxFont(13 * magnification / 100, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                    wxFONTWEIGHT_NORMAL, false, VeskHtmlTextAttributes().m_faceName));
  const int ours = VeskHtmlWordCell(word, dc).GetWidth();
  const int reference = dc.GetTextExtent(word).x;

  std::string error;
  if (!Vesk()->SetMagnification(magnification, error) ||
      !Vesk()->SetPage(WordPage(word), error)) {
    Vesk()->SetMagnification(100, error);
    PageNotSet(state, error);
    return;
  }
  const VeskHtmlWordCell* shown = FirstWord(Vesk()->GetRootCell());
  const bool same = shown && shown->GetRunCount() == 2 && shown->GetWidth() == ours;
  Vesk()->SetMagnification(100, error);
  if (!same) {
    state.SkipWithError("the page's word is not the word cell made here");
    return;
  }
  runInterleaved(state, [&](bool is_ours) {
    if (is_ours)
      benchmark::DoNotOptimize(VeskHtmlWordCell(word, dc).GetWidth());
    else
      benchmark::DoNotOptimize(dc.GetTextExtent(word).x);
    return true;
  });
  state.counters["ours_px"] = ours;
  state.counters["reference_px"] = reference;
  state.counters["off_px"] = ours - reference;
}

void Magnifications(benchmark::internal::Benchmark* b) {
  b->ArgName("magnification")->Arg(100)->Arg(300);
  b->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_KerningAtACut, AV, "AV")->Apply(Magnifications);
BENCHMARK_CAPTURE(BM_KerningAtACut, To, "To")->Apply(Magnifications);
BENCHMARK_CAPTURE(BM_KerningAtACut, Y_period, "Y.")->Apply(Magnifications);

// ---------------------------------------------------------------------------
// Words of the controls of direction, beside Latin words
//
// A word of one control of direction repeated (LRE, RLE, LRO, RLO, PDF,
// LRI, RLI, FSI, PDI, LRM, RLM, ALM), of each after a Latin letter ("x"
// and the control) and after an Arabic letter, and of all of them mixed
// among letters of both directions, 10^3 to 10^6 characters, set as the
// shaped words' rows set theirs (BM_ShapedWordSet: the page set, without
// its paint), beside a word of as many Latin letters; and RLE after each
// of ever new Han letters, beside a word of as many of those letters.  The
// sound figure: ratio at most 10 at every length, each 10x step in length
// at most 15x in time.  A word of FSIs once took 9.5 s at 10^5 characters: the
// bidirectional algorithm resolves each by a scan to the word's end.

const uint32_t kDirectionControls[] = {0x202A, 0x202B, 0x202D, 0x202E, 0x202C, 0x2066,
                                       0x2067, 0x2068, 0x2069, 0x200E, 0x200F, 0x061C};
const char* const kDirectionControlNames[] = {"LRE", "RLE", "LRO", "RLO", "PDF", "LRI",
                                              "RLI", "FSI", "PDI", "LRM", "RLM", "ALM"};
const int kControlCount = 12;

// Which word: the control `control` alone (kAlone), after "x" (kAfterLatin)
// or after an Arabic letter (kAfterArabic); every control among letters of
// both directions (kEveryControl, `control` unused); RLI "a" PDI ","
// repeated; "()" repeated and an Arabic digit last; the control after
// each of ever new Han letters (kAfterHan).
enum ControlWordKind {
  kAlone,
  kAfterLatin,
  kAfterArabic,
  kEveryControl,
  kIsolatesAmongCommas,
  kBracketsThenArabicDigit,
  kAfterHan
};

// The k-th of nearly a hundred thousand different Han letters (the
// unified ideographs and their extensions), again from the first past
// the last.  The word's face (DejaVu Sans) draws none of them.
wxUniChar HanLetter(size_t k) {
  static const uint32_t ranges[][2] = {
      {0x4E00, 0x9FFF},   {0x3400, 0x4DBF},   {0xF900, 0xFA6D},   {0x20000, 0x2A6DF},
      {0x2A700, 0x2B739}, {0x2B740, 0x2B81D}, {0x2B820, 0x2CEA1}, {0x2CEB0, 0x2EBE0},
      {0x30000, 0x3134A}, {0x31350, 0x323AF}};
  size_t total = 0;
  for (const auto& range : ranges) total += range[1] - range[0] + 1;
  k %= total;
  for (const auto& range : ranges) {
    const size_t count = range[1] - range[0] + 1;
    if (k < count) return wxUniChar(range[0] + uint32_t(k));
    k -= count;
  }
  return wxUniChar(ranges[0][0]);
}

// As many of those letters, none twice unless the word is longer than
// they are many: the word of a control after each without the controls.
wxString HanLetters(int length) {
  wxString text;
  text.reserve(size_t(length));
  for (size_t k = 0; k < size_t(length); ++k) text += HanLetter(k);
  return text;
}

wxString ControlWordText(int kind, int control, int length) {
  wxString text;
  text.reserve(size_t(length) + 32);
  const wxString arabic = wxString::FromUTF8("\xD8\xA8");
  if (kind == kIsolatesAmongCommas || kind == kBracketsThenArabicDigit) {
    const wxString unit = kind == kIsolatesAmongCommas ? wxString::FromUTF8("\xE2\x81\xA7"
                                                                            "a"
                                                                            "\xE2\x81\xA9"
                                                                            ",")
                                                       : wxString("()");
    while (int(text.length()) < length) text += unit;
    text = text.Left(size_t(length));
    if (kind == kBracketsThenArabicDigit) text.Last() = wxUniChar(0x0661);
    return text;
  }
  for (size_t k = 0; int(text.length()) < length; ++k) {
    switch (kind) {
      case kAfterLatin:
        text += "x";
        break;
      case kAfterArabic:
        text += arabic;
        break;
      case kEveryControl:
        text += k % 2 ? arabic : wxString("x");
        control = int(k % kControlCount);
        break;
      case kAfterHan:
        text += HanLetter(k);
        break;
    }
    text += wxUniChar(kDirectionControls[control]);
  }
  return text.Left(size_t(length));
}

// The word of Han letters is compared with a word of as many Han letters
// alone, which the toolkit draws in a font found for them too.
void BM_DirectionControlWordSet(benchmark::State& state, int kind, int control) {
  const int length = int(state.range(0));
  const wxString reference =
      kind == kAfterHan ? HanLetters(length) : wxString(size_t(length), 'a');
  const WordPages pages(length, WordPage(ControlWordText(kind, control, length)),
                        WordPage(reference));
  state.counters["chars"] = length;
  TimeWordSets(state, pages);
}

void ControlWordLengths(benchmark::internal::Benchmark* b) {
  b->ArgName("chars")->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000);
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

// The rows, named by kind and control: DirectionControlWordSet/FSI_alone
// and so on.
const bool kControlRowsRegistered = [] {
  const char* const kinds[] = {"alone", "after_x", "after_arabic"};
  for (int kind = kAlone; kind <= kAfterArabic; ++kind) {
    for (int control = 0; control < kControlCount; ++control) {
      const std::string name = std::string("BM_DirectionControlWordSet/") +
                               kDirectionControlNames[control] + "_" + kinds[kind];
      benchmark::RegisterBenchmark(name.c_str(), BM_DirectionControlWordSet, kind, control)
          ->Apply(ControlWordLengths);
    }
  }
  benchmark::RegisterBenchmark("BM_DirectionControlWordSet/every_control_mixed",
                               BM_DirectionControlWordSet, int(kEveryControl), 0)
      ->Apply(ControlWordLengths);
  // Isolates among neutrals and bracket pairs, which the bidirectional
  // algorithm once resolved in time that grew with the square of their
  // number (letters_before_isolates.cpp, bracket_pairs.cpp).
  benchmark::RegisterBenchmark("BM_DirectionControlWordSet/isolates_among_commas",
                               BM_DirectionControlWordSet, int(kIsolatesAmongCommas), 0)
      ->Apply(ControlWordLengths);
  benchmark::RegisterBenchmark("BM_DirectionControlWordSet/brackets_then_arabic_digit",
                               BM_DirectionControlWordSet, int(kBracketsThenArabicDigit), 0)
      ->Apply(ControlWordLengths);
  // Ever new letters the face does not draw, each asked of the font once.
  benchmark::RegisterBenchmark("BM_DirectionControlWordSet/RLE_after_han",
                               BM_DirectionControlWordSet, int(kAfterHan), 1)
      ->Apply(ControlWordLengths);
  return true;
}();

// ---------------------------------------------------------------------------
// Words cut into pieces, set
//
// Words of a million characters, past the length laid out whole, so cut
// into pieces: e with a combining acute, a byte order mark and two
// variation selectors, and left-to-right marks (U+200E) each with zero to
// seven zero-width joiners; set (SetPage without its paint) beside a word
// of as many Latin letters.  Sound: within 10 times the Latin word, and no
// slower than the build before beyond its spread.  (The same words of
// 10^5 characters and the longest laid out whole are the rows of
// BM_ShapedWordSet/MarkedE.)  Then a page of 1.5 MB of e with a combining
// acute, one word, set and painted beside a page of as many bytes of
// Latin letters: peak_MB is how far the process's resident memory rose
// above what it held before the round (its high-water mark, reset before
// each round), the most the round needed at once.

enum CutKind { kCutMarkedE, kCutMarkAndSelectors, kCutLeftMarkClusters };

wxString CutWordText(int kind, int length) {
  const wxString pieces[] = {wxString::FromUTF8("e\xCC\x81"),
                             wxString::FromUTF8("\xEF\xBB\xBF\xEF\xB8\x8F\xEF\xB8\x8F")};
  wxString text;
  text.reserve(size_t(length) + 8);
  for (size_t k = 0; int(text.length()) < length; ++k) {
    if (kind == kCutLeftMarkClusters)
      text += wxUniChar(0x200E) + wxString(wxUniChar(0x200D), k % 8);
    else
      text += pieces[kind];
  }
  return text.Left(size_t(length));
}

void BM_CutWordSet(benchmark::State& state, int kind) {
  const int length = int(state.range(0));
  TimeWordSets(state, WordPages(length, WordPage(CutWordText(kind, length)),
                                WordPage(wxString(size_t(length), 'a'))));
  state.counters["chars"] = length;
}

void CutLengths(benchmark::internal::Benchmark* b) {
  b->ArgName("chars")->Arg(1000000);
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

BENCHMARK_CAPTURE(BM_CutWordSet, MarkedE, int(kCutMarkedE))->Apply(CutLengths);
BENCHMARK_CAPTURE(BM_CutWordSet, MarkAndTwoSelectors, int(kCutMarkAndSelectors))
    ->Apply(CutLengths);
BENCHMARK_CAPTURE(BM_CutWordSet, LeftMarkClusters, int(kCutLeftMarkClusters))
    ->Apply(CutLengths);

// The process's resident memory and its high-water mark, in bytes (Linux
// keeps them in /proc/self/status); writing 5 to /proc/self/clear_refs
// lowers the mark to what is resident now.
int64_t StatusBytes(const char* key) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  int64_t kilobytes = -1;
  const size_t key_length = std::strlen(key);
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, key, key_length) == 0)
      kilobytes = std::strtoll(line + key_length, nullptr, 10);
  }
  std::fclose(status);
  return kilobytes * 1024;
}

bool ResetPeak() {
  std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
  if (!refs) return false;
  const bool written = std::fputs("5", refs) >= 0;
  return std::fclose(refs) == 0 && written;
}

void BM_CutWordPagePeak(benchmark::State& state) {
  const std::string body = "<p>" + Repeated("e\xCC\x81", 500000) + "</p>";
  const wxString pages[2] = {
      wxString::FromUTF8(PageOf(body)),
      wxString::FromUTF8(PageOf("<p>" + std::string(1500000, 'a') + "</p>"))};
  int64_t peak[2] = {0, 0};
  bench_support::runInterleavedTimed(state, [&](bool ours) {
    VeskHtmlWindow* window = WordWindow(ours);
    std::string error;
    window->SetPage(kEmptyPage, error);
    Paint(window);
    if (!ResetPeak()) return -1.0;
    const int64_t before = StatusBytes("VmRSS:");
    const double seconds = bench_support::secondsOf([&] {
      if (!window->SetPage(pages[ours ? 0 : 1], error)) return false;
      Paint(window);
      return true;
    });
    int64_t& most = peak[ours ? 0 : 1];
    most = std::max(most, StatusBytes("VmHWM:") - before);
    return seconds;
  });
  state.counters["peak_MB"] = double(peak[0]) / 1e6;
  state.counters["reference_peak_MB"] = double(peak[1]) / 1e6;
}
BENCHMARK(BM_CutWordPagePeak)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (!bench_gui_support::startToolkit(argv)) return 1;
  // Both windows are made, and on the display, before anything is timed.
  if (!bench_gui_support::waitUntilPainted(Vesk()) ||
      !bench_gui_support::waitUntilPainted(WxHtml())) {
    std::fprintf(stderr, "The windows were not shown\n");
    return 1;
  }
  const int status = bench_support::runBenchmarks(
      argc, argv, [](const bench_support::RatioReporter& reporter) {
        std::printf("Median ratio ours / reference per benchmark:\n");
        for (const std::string& name : reporter.names())
          reporter.printRatio(name, 1e9, "ms", 1e-3);
      });
  wxTheApp->OnExit();
  wxEntryCleanup();
  return status;
}
