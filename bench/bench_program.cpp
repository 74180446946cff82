/*
 * The finished program beside the toolkit's least.
 *
 * ColdStart: the real binary (the staged bin/morphodrill on its data
 * root) from its start to its front page painted on the screen, beside an
 * empty toolkit frame of the same size started and painted.  The watcher
 * (ScreenWatch) sleeps until the X server reports a window mapped, then
 * reads the mapped windows' area of the screen every 4 ms through shared
 * memory (a fraction of a millisecond each, printed as read_ms), so that
 * it takes little time from the program; a start counts as painted when
 * 200 pixels there show the colour #24356a (the front page's heading; the
 * reference frame's background).  Goal: under 1 s.  Settings go to a
 * private folder.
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
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/fs_mem.h>
#include <wx/image.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "answer_counters.h"
#include "bench_gui_support.h"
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
#include "veskhtml/window/window.h"

extern char** environ;

namespace {

using bench_support::BenchFolder;
using bench_support::RatioReporter;

typedef std::chrono::steady_clock Clock;

const unsigned long kHeadingColour = 0x24356a;
const int kPaintedPixels = 200;
/* Between two reads of the mapped windows: a read costs a fraction of a
 * millisecond, so the watcher takes a few per cent of one core. */
const std::chrono::milliseconds kReadInterval(4);

/* The pixels of an image that show the colour: straight from its memory
 * when it holds 32-bit pixels in this machine's order, as a 24-bit screen
 * gives them. */
int countInImage(XImage* image, unsigned long colour) {
  int count = 0;
  const bool little_endian_host = [] {
    const uint16_t one = 1;
    return *reinterpret_cast<const unsigned char*>(&one) == 1;
  }();
  if (image->bits_per_pixel == 32 && (image->byte_order == LSBFirst) == little_endian_host) {
    for (int y = 0; y < image->height; ++y) {
      const uint32_t* row =
          reinterpret_cast<const uint32_t*>(image->data + y * image->bytes_per_line);
      for (int x = 0; x < image->width; ++x) {
        count += (row[x] & 0xffffff) == colour;
      }
    }
    return count;
  }
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      count += (XGetPixel(image, x, y) & 0xffffff) == colour;
    }
  }
  return count;
}

/*
 * Watching the screen for a started program's painted window without
 * taking time from it.  The top-level windows are followed through the
 * X server's notifications on the root window: until one is mapped there
 * is nothing to read, and the watcher sleeps in poll() on the connection.
 * Once windows are mapped, their area of the screen is read (through
 * shared memory, MIT-SHM, when the server offers it: one copy in the
 * server, nothing through the socket) and its pixels of the colour are
 * counted.  A read costs a fraction of a millisecond, where reading the
 * whole screen through the socket and XGetPixel cost over 100 ms.
 */
class ScreenWatch {
public:
  explicit ScreenWatch(Display* display)
      : m_display(display), m_root(DefaultRootWindow(display)) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, m_root, &attributes);
    m_width = attributes.width;
    m_height = attributes.height;
    int major = 0, minor = 0;
    Bool pixmaps = False;
    if (XShmQueryVersion(display, &major, &minor, &pixmaps)) {
      m_image = XShmCreateImage(display, attributes.visual, attributes.depth, ZPixmap, nullptr,
                                &m_segment, m_width, m_height);
    }
    if (m_image != nullptr) {
      m_segment.shmid = shmget(IPC_PRIVATE, m_image->bytes_per_line * m_image->height,
                               IPC_CREAT | 0600);
      m_segment.shmaddr = m_segment.shmid < 0 ? reinterpret_cast<char*>(-1)
                                              : static_cast<char*>(shmat(m_segment.shmid,
                                                                         nullptr, 0));
      m_segment.readOnly = False;
      if (m_segment.shmaddr != reinterpret_cast<char*>(-1) &&
          XShmAttach(display, &m_segment)) {
        m_image->data = m_segment.shmaddr;
        XSync(display, False);
        m_shared = true;
      }
      /* Marked for removal now: it goes when both sides have let go. */
      if (m_segment.shmid >= 0) shmctl(m_segment.shmid, IPC_RMID, nullptr);
      if (!m_shared) {
        if (m_segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(m_segment.shmaddr);
        m_image->data = nullptr;
        XDestroyImage(m_image);
        m_image = nullptr;
      }
    }
    XSelectInput(display, m_root, SubstructureNotifyMask);
    XSync(display, False);
  }
  ~ScreenWatch() {
    XSelectInput(m_display, m_root, NoEventMask);
    if (m_shared) {
      XShmDetach(m_display, &m_segment);
      XSync(m_display, False);
      shmdt(m_segment.shmaddr);
      m_image->data = nullptr;
      XDestroyImage(m_image);
    }
  }
  ScreenWatch(const ScreenWatch&) = delete;
  ScreenWatch& operator=(const ScreenWatch&) = delete;

  bool shared() const { return m_shared; }

  /* The pixels of the colour on the whole screen. */
  int countOnScreen(unsigned long colour) { return countIn(0, 0, m_width, m_height, colour); }

  /* The pixels of the colour in the mapped top-level windows; 0 when none
   * is mapped. */
  int countInWindows(unsigned long colour) {
    const Clock::time_point start = Clock::now();
    int count = 0;
    for (const Mapped& window : m_mapped) {
      count += countIn(window.x, window.y, window.width, window.height, colour);
    }
    m_reads.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    return count;
  }

  /* The median seconds of a countInWindows so far. */
  double secondsPerRead() const {
    if (m_reads.empty()) return 0;
    std::vector<double> reads = m_reads;
    std::nth_element(reads.begin(), reads.begin() + static_cast<std::ptrdiff_t>(reads.size() / 2),
                     reads.end());
    return reads[reads.size() / 2];
  }

  /* Reads the notifications of the server that have come in; with none
   * and no window mapped, waits up to timeout_ms for one. */
  void follow(int timeout_ms) {
    if (m_mapped.empty() && XPending(m_display) == 0) {
      pollfd connection = {ConnectionNumber(m_display), POLLIN, 0};
      poll(&connection, 1, timeout_ms);
    }
    while (XPending(m_display) > 0) {
      XEvent event;
      XNextEvent(m_display, &event);
      switch (event.type) {
        case MapNotify:
          forget(event.xmap.window);
          track(event.xmap.window);
          break;
        case ConfigureNotify:
          if (forget(event.xconfigure.window)) track(event.xconfigure.window);
          break;
        case UnmapNotify:
          forget(event.xunmap.window);
          break;
        case DestroyNotify:
          forget(event.xdestroywindow.window);
          break;
        default:
          break;
      }
    }
  }

  bool anyMapped() const { return !m_mapped.empty(); }

private:
  struct Mapped {
    Window window;
    int x, y, width, height;
  };

  void track(Window window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(m_display, window, &attributes) &&
        attributes.map_state == IsViewable) {
      m_mapped.push_back(
          {window, attributes.x, attributes.y, attributes.width, attributes.height});
    }
  }

  bool forget(Window window) {
    for (size_t i = 0; i < m_mapped.size(); ++i) {
      if (m_mapped[i].window == window) {
        m_mapped.erase(m_mapped.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
      }
    }
    return false;
  }

  /* The pixels of the colour in a rectangle of the screen, clipped to it. */
  int countIn(int x, int y, int width, int height, unsigned long colour) {
    const int left = std::max(0, x), top = std::max(0, y);
    const int right = std::min(m_width, x + width), bottom = std::min(m_height, y + height);
    if (right <= left || bottom <= top) return 0;
    if (m_shared) {
      /* The shared image read at the rectangle's size: its width and
       * height are what XShmGetImage reads. */
      const int full_width = m_image->width, full_height = m_image->height;
      m_image->width = right - left;
      m_image->height = bottom - top;
      const Bool read = XShmGetImage(m_display, m_root, m_image, left, top, AllPlanes);
      const int count = read ? countInImage(m_image, colour) : 0;
      m_image->width = full_width;
      m_image->height = full_height;
      return count;
    }
    XImage* image = XGetImage(m_display, m_root, left, top, static_cast<unsigned>(right - left),
                              static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    const int count = countInImage(image, colour);
    XDestroyImage(image);
    return count;
  }

  Display* m_display;
  Window m_root;
  int m_width = 0;
  int m_height = 0;
  XImage* m_image = nullptr;
  XShmSegmentInfo m_segment = {};
  bool m_shared = false;
  std::vector<Mapped> m_mapped;
  std::vector<double> m_reads; /* seconds of each countInWindows */
};

/* Starts the program, waits until the screen shows it painted, ends it;
 * the seconds from start to paint, less than 0 when it never painted
 * within 20 s. */
double startToPaint(ScreenWatch& screen, const std::string& program, const std::string& home) {
  screen.follow(0);
  if (screen.countOnScreen(kHeadingColour) != 0) { /* a window left behind */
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
  double elapsed = 0;
  while ((elapsed = std::chrono::duration<double>(Clock::now() - start).count()) < 20) {
    screen.follow(static_cast<int>((20 - elapsed) * 1000) + 1);
    if (screen.anyMapped() && screen.countInWindows(kHeadingColour) >= kPaintedPixels) {
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
      break;
    }
    if (screen.anyMapped()) std::this_thread::sleep_for(kReadInterval);
  }
  if (seconds < 0) std::fprintf(stderr, "%s showed no painted window\n", program.c_str());
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  /* The windows go with their client: wait until the server says so. */
  const Clock::time_point ended = Clock::now();
  for (screen.follow(0); screen.anyMapped() &&
                         std::chrono::duration<double>(Clock::now() - ended).count() < 2;
       screen.follow(0)) {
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
  {
    ScreenWatch screen(display);
    /* The question page's frame shows the same blue: out of sight
     * meanwhile. */
    wxWindow* pages = g_pages->html->GetParent();
    pages->Hide();
    for (int i = 0; i < 1000 && screen.countOnScreen(kHeadingColour) != 0; ++i) {
      wxTheApp->Yield(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!screen.shared()) {
      std::fprintf(stderr, "The X server offers no shared memory: the screen is read "
                           "through the connection.\n");
    }
    bench_support::runInterleavedTimed(state, [&](bool ours) {
      return startToPaint(screen,
                          ours ? MORPHODRILL_STAGE_DIR "/bin/morphodrill"
                               : MORPHODRILL_REFERENCE_FRAME,
                          home.path());
    });
    state.counters["read_ms"] = benchmark::Counter(screen.secondsPerRead() * 1e3);
  }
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

}  // namespace

int main(int argc, char** argv) {
  if (!bench_gui_support::startToolkit(argv)) return 1;
  wxInitAllImageHandlers();
  wxConfigBase::DontCreateOnDemand(); /* no settings store of the user's */
  const int result = bench_support::runBenchmarks(argc, argv, RatioReporter::kRealTime,
                                                  printRatios, setUpPages);
  wxEntryCleanup();
  return result;
}
