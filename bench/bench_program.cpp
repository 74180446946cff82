/*
 * The finished program beside the toolkit's least.
 *
 * ColdStart: the real binary (the staged bin/morphodrill on its data
 * root) from its start to its front page painted on the screen, beside an
 * empty toolkit frame of the same size started and painted.  The screen is
 * read through the X server every 2 ms; a start counts as painted when 200
 * pixels show the colour #24356a (the front page's heading; the reference
 * frame's background).  Goal: under 1 s.  Settings go to a private folder.
 *
 * QuestionPage: a question page of the subject-pronoun quiz built from its
 * URL, parsed, laid out and painted by the program's page view, its word
 * picture drawn for the first time, beside the same page text set again
 * with every picture cached.  Goal: under 30 ms.
 *
 * Both need a display (scripts/bench gives them Xvfb); run them on two
 * cores like CI (taskset -c 0,1).  ColdStart runs the staged program on
 * its database; a start that shows no front page (no database: the
 * program stops at its message box) ends it with an error.
 */
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/fs_mem.h>
#include <wx/image.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "answer_counters.h"
#include "bench_support.h"
#include "fh_font_env.h"
#include "language_config.h"
#include "monadex/foundation/json_reader.h"
#include "mrd_app_state.h"
#include "mrd_env.h"
#include "mrd_fs.h"
#include "my_html_window.h"
#include "quiz_catalogue.h"
#include "quiz_url.h"
#include "veskhtml/window.h"

extern char** environ;

namespace {

using bench_support::BenchFolder;
using bench_support::RatioReporter;

typedef std::chrono::steady_clock Clock;

const unsigned long kHeadingColour = 0x24356a;
const int kPaintedPixels = 200;

/* How many pixels of the screen show the colour. */
int countOnScreen(Display* display, unsigned long colour) {
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, root, &attributes);
  XImage* image =
      XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (image == nullptr) return 0;
  int count = 0;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      count += (XGetPixel(image, x, y) & 0xffffff) == colour;
    }
  }
  XDestroyImage(image);
  return count;
}

/* Starts the program, waits until the screen shows it painted, ends it;
 * the seconds from start to paint, less than 0 when it never painted
 * within 20 s. */
double startToPaint(Display* display, const std::string& program, const std::string& home) {
  if (countOnScreen(display, kHeadingColour) != 0) { /* a window left behind */
    std::fprintf(stderr, "The screen shows the colour before %s starts\n", program.c_str());
    return -1;
  }
  std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + home, "HOME=" + home};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    if (text.compare(0, 5, "HOME=") != 0 && text.compare(0, 16, "XDG_CONFIG_HOME=") != 0) {
      environment.push_back(text);
    }
  }
  std::vector<char*> envp;
  for (std::string& text : environment) envp.push_back(&text[0]);
  envp.push_back(nullptr);
  std::string program_copy = program;
  char* argv[] = {&program_copy[0], nullptr};

  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
    std::fprintf(stderr, "%s does not start\n", program.c_str());
    return -1;
  }
  double seconds = -1;
  while (std::chrono::duration<double>(Clock::now() - start).count() < 20) {
    if (countOnScreen(display, kHeadingColour) >= kPaintedPixels) {
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (seconds < 0) std::fprintf(stderr, "%s showed no painted window\n", program.c_str());
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  /* The window goes with its client; wait until the screen shows it gone. */
  for (int i = 0; i < 1000 && countOnScreen(display, kHeadingColour) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return seconds;
}

class QuietPlayer : public SoundPlayer {
public:
  bool Load(const wxString&) override { return false; }
  void Play() override {}
};

/* The program's state over the bundled document, its page view in a shown
 * frame, and the quiz's images, made once. */
struct PageBench {
  MRDAppState state;
  std::unique_ptr<MRDAnswerCounters> counters;
  MyHtmlWindow* html = nullptr;
  std::vector<std::string> ids;
  std::string pattern;
  size_t next = 0;
  wxString lastPage;
};

PageBench* g_pages = nullptr;

void ColdStart(benchmark::State& state) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    state.SkipWithError("no display");
    return;
  }
  BenchFolder home;
  /* The question page's frame shows the same blue: out of sight meanwhile. */
  wxWindow* pages = g_pages->html->GetParent();
  pages->Hide();
  for (int i = 0; i < 1000 && countOnScreen(display, kHeadingColour) != 0; ++i) {
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  bench_support::runInterleavedTimed(state, [&](bool ours) {
    return startToPaint(
        display, ours ? MORPHODRILL_STAGE_DIR "/bin/morphodrill" : MORPHODRILL_REFERENCE_FRAME,
        home.path());
  });
  XCloseDisplay(display);
}

std::string readFile(const char* path) {
  std::string text;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return text;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  return text;
}

std::string questionUrl(const std::string& id) {
  return "quiz://spanish/question?no_of_answers=0&question_array=" +
         EncodeUrlComponent(id + " " + g_pages->pattern) +
         "&quiz_kind=multiplechoice&quiz_name=Pronouns&right_answers=0";
}

/* Sets the page and paints it at once; false when the view refuses it. */
bool showPage(const wxString& page) {
  std::string error;
  if (!g_pages->html->SetPage(page, error)) {
    std::fprintf(stderr, "The page was refused: %s\n", error.c_str());
    return false;
  }
  g_pages->html->Update();
  return true;
}

bool setUpPages() {
  static PageBench bench;
  g_pages = &bench;
  bench.state.m_programDir = "/nonexistent/bin";
  bench.state.m_mrdEnv.reset(new MRDEnv());
  JSONReader reader;
  bool parsed = false;
  std::unique_ptr<JSONValue> document(
      reader.parse(readFile(MORPHODRILL_SPANISH_JSON), parsed));
  if (!parsed) {
    std::fprintf(stderr, "Could not read %s\n", MORPHODRILL_SPANISH_JSON);
    return false;
  }
  bench.state.m_mrdEnv->storeDatabase(kEditionDatabase, nullptr, std::move(document));
  std::unique_ptr<FHFontEnv> renderer(new FHFontEnv(96, 96, 1.0));
  renderer->addFont(MORPHODRILL_TEST_FONT_DIR "/SILEOT.ttf");
  renderer->addFont(MORPHODRILL_TEST_FONT_DIR "/GentiumPlus-R.ttf");
  renderer->setBackgroundColour(RGBAColour(255, 255, 255, 255));
  renderer->setForegroundColour(RGBAColour(0, 0, 0, 255));
  bench.state.m_fontEnv = std::move(renderer);
  bench.counters.reset(new MRDAnswerCounters(std::unique_ptr<SoundPlayer>(new QuietPlayer())));
  bench.state.m_answerCounters = bench.counters.get();
  wxFileSystem::AddHandler(new wxMemoryFSHandler);
  wxFileSystem::AddHandler(new MRDFSHandler);

  /* Every verb form of the bundled data: more questions than any run asks,
   * each with a word picture not drawn before. */
  bench.pattern = "V....";
  bench.ids = findQuizImages("spanish", bench.pattern, "verb/.*");
  if (bench.ids.size() < 100) {
    std::fprintf(stderr, "Only %zu verb forms\n", bench.ids.size());
    return false;
  }
  wxFrame* frame =
      new wxFrame(nullptr, wxID_ANY, "Question page", wxDefaultPosition, wxSize(1020, 730));
  bench.html = new MyHtmlWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                VESKHTML_SCROLLBAR_AUTO | VESKHTML_NO_SELECTION);
  frame->Show(true);
  wxTheApp->Yield(true);
  bench.lastPage = HandleQuizUrl(questionUrl(bench.ids[bench.next++]));
  if (bench.lastPage.Find("What is this form?") == wxNOT_FOUND) {
    std::fprintf(stderr, "No question page:\n%s\n", bench.lastPage.utf8_str().data());
    return false;
  }
  return showPage(bench.lastPage);
}

void QuestionPage(benchmark::State& state) {
  bench_support::runInterleavedTimed(state, [&](bool ours) {
    if (!ours) {
      /* The last page of ours again: every picture served already. */
      return bench_support::secondsOf([&] { return showPage(g_pages->lastPage); });
    }
    const std::string& id = g_pages->ids[g_pages->next++ % g_pages->ids.size()];
    if (isServedImage(wordImageFileName("spanish", std::stoi(id), false, false))) return -1.0;
    return bench_support::secondsOf([&] {
      g_pages->lastPage = HandleQuizUrl(questionUrl(id));
      return showPage(g_pages->lastPage);
    });
  });
}

BENCHMARK(ColdStart)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(QuestionPage)->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(3);

void printRatios(const RatioReporter& reporter) {
  std::printf("Ours beside the reference (median ratio):\n");
  for (const std::string& name : reporter.names()) reporter.printRatio(name, 1e9, "ms", 1e-3);
  std::printf("Goals: cold start under 1000 ms, question page under 30 ms (ours above).\n");
}

class BenchApp : public wxApp {
public:
  bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new BenchApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "The toolkit could not start: this benchmark needs a display\n");
    return 1;
  }
  wxInitAllImageHandlers();
  wxConfigBase::DontCreateOnDemand(); /* no settings store of the user's */
  const int result = bench_support::runBenchmarks(argc, argv, RatioReporter::kRealTime,
                                                  printRatios, setUpPages);
  wxEntryCleanup();
  return result;
}
