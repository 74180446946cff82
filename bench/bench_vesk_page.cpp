// The widget's page pipeline beside the toolkit's wxHtmlWindow: a typical
// quiz page (nested tables, about 200 words, a radio-box form, word
// pictures from memory: files) is set in a window and painted once, from
// SetPage to the end of the first paint of the client area.
//
// Both windows get the same text and the same client size; the first paint
// is each window's own paint handler, run at once by Update (ours runs it
// within SetPage already), counted to be sure it ran.  Before timing, both
// must show the same words (a check that both read the same page).  Each
// iteration sets the page in both, in turn (which one goes first
// alternates), each timed on its own, so that load from elsewhere falls
// on both; the run ends with the median ratio of the repetitions.
//
// wxHTML does not know the widget's form elements (radiobox, option,
// input) and skips them: its figure makes no form controls, ours includes
// making, placing and painting them (and destroying those of the page
// before).  The typical page is therefore also measured without its form,
// where both show the same.
//
// Then pages of 1, 2 and 5 MB made of such content, with and without the
// forms: the time per MB shows how the cost grows.
//
// It needs a display: run it under Xvfb, as scripts/bench does when there
// is none:
//   GDK_BACKEND=x11 xvfb-run -a -s "-screen 0 1280x1024x24" <program>
// with <program> build/bench/bench/bench_vesk_page.
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/fs_mem.h>
#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/tokenzr.h>

#include "bench_gui_support.h"
#include "bench_support.h"
#include "veskhtml/layout/container.h"
#include "veskhtml/window/window.h"

namespace {

const int kWordImages = 8;

// One quiz question: a score table nested in a layout table, the
// question with word pictures, a form with hidden state, a radio box of
// six choices and a button, and the instructions.  About 200 words.
std::string QuizUnit(int unit, bool with_form) {
  std::ostringstream out;
  out << "<table width='100%' cellpadding='4'><tr><td valign='top'>"
         "<table border='1' cellspacing='0' bgcolor='#e8ecf4'>"
         "<tr><th>Right</th><th>Wrong</th><th>Left</th></tr>"
         "<tr><td align='center'>7</td><td align='center'>2</td><td align='center'>"
      << unit % 10 << "</td></tr></table></td><td><h2>Question " << unit + 1
      << " of the quiz on the present tense</h2>"
         "<p>Which analysis fits the form <img src='memory:word"
      << unit % kWordImages
      << ".png' descent='6'/> as it stands in the sentence <b>Nosotros hablamos "
         "espa&#241;ol en casa</b>? Choose the person, the number and the tense of the verb "
         "and check your answer.</p></td></tr></table>";
  if (with_form)
    out << "<form action='quiz://spanish/answer'>"
           "<input type='hidden' name='right' value='7'/>"
           "<input type='hidden' name='wrong' value='2'/>"
           "<input type='hidden' name='quiz' value='present'/>"
           "<radiobox name='choice'>"
           "<option value='1' label='first person singular present'/>"
           "<option value='2' label='second person singular present'/>"
           "<option value='3' label='third person singular present'/>"
           "<option value='4' label='first person plural present'/>"
           "<option value='5' label='second person plural present'/>"
           "<option value='6' label='third person plural present'/>"
           "</radiobox><input type='submit' value='Check answer'/></form>";
  out << "<p>The verb <i>hablar</i> belongs to the first conjugation. Its present tense "
         "adds the endings o, as, a, amos, &#225;is and an to the stem habl. The pictures "
         "<img src='memory:word"
      << (unit + 1) % kWordImages << ".png' descent='6'/> and <img src='memory:word"
      << (unit + 2) % kWordImages
      << ".png' descent='6'/> show two more forms of the same verb. When you have "
         "answered, the next page shows whether your choice was right, all the analyses "
         "that fit the form, and a button that leads on to the next question or, after "
         "the last one, to the evaluation of the whole quiz with the number of right and "
         "wrong answers and the time you needed. Forms that you answered wrongly come "
         "back later in the same quiz so that you can practise them again until you know "
         "them well. You may also leave the quiz at any time and start another one from "
         "the home page, where the statistics of every quiz you have taken are kept for "
         "the rest of the session.</p><hr/>";
  return out.str();
}

std::string QuizPage(size_t bytes, bool with_form) {
  std::string body;
  for (int unit = 0; unit == 0 || body.size() < bytes; ++unit)
    body += QuizUnit(unit, with_form);
  return "<?xml version='1.0' encoding='utf-8'?><html><body>" + body + "</body></html>";
}

// The words of a text, in order.
std::vector<wxString> Words(const wxString& text) {
  std::vector<wxString> words;
  wxStringTokenizer tokens(text, L" \t\r\n\u00a0", wxTOKEN_STRTOK);
  while (tokens.HasMoreTokens()) words.push_back(tokens.GetNextToken());
  return words;
}

const wxSize kClient(980, 680);

VeskHtmlWindow* Vesk() {
  return bench_gui_support::keptWindow<VeskHtmlWindow>("vesk", kClient);
}

wxHtmlWindow* WxHtml() {
  return bench_gui_support::keptWindow<wxHtmlWindow>("wxhtml", kClient);
}

wxString VeskText(VeskHtmlWindow* window) {
  VeskHtmlContainerCell* root = window->GetRootCell();
  VeskHtmlSelection all;
  all.Set(root->FirstTerminalCell(), root->LastTerminalCell());
  return window->SelectionToText(&all);
}

// Both widgets show the same words of the page; the first difference
// otherwise.
std::string DifferentWords(const wxString& page) {
  std::string error;
  if (!Vesk()->SetPage(page, error)) return error;
  WxHtml()->SetPage(page);
  const std::vector<wxString> ours = Words(VeskText(Vesk()));
  const std::vector<wxString> theirs = Words(WxHtml()->ToText());
  for (size_t k = 0; k < ours.size() || k < theirs.size(); ++k) {
    const wxString one = k < ours.size() ? ours[k] : "(end)";
    const wxString other = k < theirs.size() ? theirs[k] : "(end)";
    if (one != other)
      return "different words at " + std::to_string(k) + ": " + std::string(one.utf8_str()) +
             " against " + std::string(other.utf8_str());
  }
  return std::string();
}

// Sets the page of the benchmark's size in both widgets in turn and lets
// each paint at once, in its own paint handler (ours paints within SetPage
// already); every round must paint, and both widgets must show the same
// words.
void BM_Page(benchmark::State& state) {
  const wxString page =
      wxString::FromUTF8(QuizPage(size_t(state.range(0)), state.range(1) != 0));
  const std::string different = DifferentWords(page);
  if (!different.empty()) {
    state.SkipWithError(different.c_str());
    return;
  }
  bench_gui_support::PaintCounter ours_painted(Vesk());
  bench_gui_support::PaintCounter theirs_painted(WxHtml());
  bench_support::runInterleaved(state, [&](bool ours) {
    if (ours) {
      std::string error;
      Vesk()->SetPage(page, error);
      Vesk()->Update();
    } else {
      WxHtml()->SetPage(page);
      WxHtml()->Update();
    }
    return true;
  });
  if (ours_painted.count() < int64_t(state.iterations()) ||
      theirs_painted.count() < int64_t(state.iterations()))
    state.SkipWithError("a page setting was not painted");
  state.counters["MB"] = double(page.utf8_str().length()) / (1 << 20);
}

// The typical page is one unit, with its form and without (the plain
// pages compare the two widgets on what both show), five repetitions;
// then 1, 2 and 5 MB, three repetitions (a round of the largest takes
// minutes).
void TypicalPages(benchmark::internal::Benchmark* b) {
  b->ArgNames({"bytes", "form"});
  b->Args({0, 1})->Args({0, 0});
  b->Unit(benchmark::kMillisecond)->Repetitions(5);
}

void LargePages(benchmark::internal::Benchmark* b) {
  b->ArgNames({"bytes", "form"});
  for (int form : {0, 1})
    b->Args({1 << 20, form})->Args({2 << 20, form})->Args({5 << 20, form});
  b->Unit(benchmark::kMillisecond)->Repetitions(3);
}

BENCHMARK(BM_Page)->Apply(TypicalPages);
BENCHMARK(BM_Page)->Apply(LargePages);

// The median ratio per page, and for pages of a megabyte or more the time
// per MB of each widget, which shows how the cost grows.
void PrintRatios(const bench_support::RatioReporter& reporter) {
  printf("\nOurs beside wxHtmlWindow, median of the repetitions:\n");
  for (const std::string& name : reporter.names()) {
    bench_support::RatioReporter::Figures figures;
    if (!reporter.figures(name, figures)) continue;
    const double megabytes = figures.counter("MB");
    printf("  %-34s ratio %6.3f  ours %9.2f ms, wxHtmlWindow %9.2f ms", name.c_str(),
           figures.ratio, figures.ours * 1e3, figures.reference * 1e3);
    if (megabytes >= 1)
      printf("  (ms per MB: %.1f, %.1f)", figures.ours * 1e3 / megabytes,
             figures.reference * 1e3 / megabytes);
    printf("\n");
  }
}

// Word pictures as the program serves them: BMP files in memory.
void AddWordImages() {
  wxFileSystem::AddHandler(new wxMemoryFSHandler);
  for (int k = 0; k < kWordImages; ++k) {
    wxImage image(90 + 10 * k, 34);
    image.SetRGB(wxRect(0, 0, image.GetWidth(), image.GetHeight()), 255, 255, 255);
    image.SetRGB(wxRect(4, 8, image.GetWidth() - 8, 18), 20, 40, 100);
    wxMemoryFSHandler::AddFile("word" + std::to_string(k) + ".png", image, wxBITMAP_TYPE_PNG);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench_gui_support::startToolkit(argv)) return 1;
  wxInitAllImageHandlers();
  AddWordImages();
  printf("wxHtmlWindow skips the page's form elements (radiobox, option, input): its\n"
         "figures include no form controls; ours include making and placing them.\n");
  const int result = bench_support::runBenchmarks(argc, argv, PrintRatios);
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
