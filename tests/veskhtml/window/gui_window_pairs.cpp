// Windows shown at once, two and now and then three, each
// showing pages of long shaped words (bidirectional words of 129 to 5 000
// characters over every class of character, words of a few direction runs
// whose layouts are kept, a word of one script long enough to be drawn a
// window of it at a time) and forms past the budget of native controls
// (their fields drawn as stand-ins), many of the words on the pages of
// more than one window.  A seeded generator runs the windows in turn: one
// paints (into a buffer, or on the screen) while another scrolls, drags a
// selection while the others paint and scroll, selects a word or a line,
// is resized, takes another page, or goes and is made anew while the
// others still show the same words.  The layouts of long words are kept
// for all windows together (kept_layouts.h) and each window measures and
// draws its stand-ins with a look of its own, so what one window does
// must not show in another: after the turns, each window paints the
// pixels, and holds the selected text, of a window made afresh that took
// the same steps alone.  Under AddressSanitizer and UBSan, a bad access
// stops the program.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include "gui_test.h"
#include "random_word.h"
#include "screen_pixels.h"
#include "vesk_page.h"
#include "vesk_shown_window.h"
#include "veskhtml/window/forms.h"
#include "veskhtml/window/window.h"

namespace {

const int kRounds = 6;
const int kTurns = 48;

// Where the windows stand on the screen, all of them on it at their
// largest (600 x 420) at a scale of 2 too; the last for the window made
// afresh.  The pointer stays outside them all.
const wxPoint kPlaces[] = {wxPoint(0, 0), wxPoint(40, 30), wxPoint(20, 60), wxPoint(30, 90)};
const wxPoint kPointerRest(636, 508);

// Words for the pages of one round, and pages made of them.
class SharedWords {
public:
  explicit SharedWords(uint32_t seed) : m_random(seed) {}

  // A new set of words: bidirectional words of every class, words of a
  // few direction runs (laid out whole and kept), now and then a word of
  // one script and one level of more than 8 192 characters.
  void Renew() {
    m_words.clear();
    for (int k = 0; k < 3; ++k)
      m_words.push_back(RandomWord(m_random, RandomLongWordLength(m_random)));
    for (int k = 0; k < 3; ++k) m_words.push_back(FewRunWord(size_t(512 + Pick(4489))));
    // Three whose layouts alone hold megabytes: a few on the windows'
    // pages pass the bound of the layouts kept out of view.
    for (int k = 0; k < 3; ++k) m_words.push_back(FewRunWord(size_t(20000 + Pick(30000))));
    if (Chance(50)) m_words.push_back(OneScriptWord());
  }

  // A page of a few blocks of the words; now and then, once a page at
  // most, a form of more fields than get a native control.
  std::string Next() {
    std::string page;
    for (int k = 3 + Pick(5); k > 0; --k) page += Block();
    if (Chance(25)) page += Form(kMaxFormPanels + 1 + Pick(6));
    return page;
  }

  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }
  bool Chance(int percent) { return Pick(100) < percent; }

private:
  static std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }
  // The words hold none of the characters the markup reads (<, &, quotes).
  std::string Word() { return Utf8(m_words[size_t(Pick(int(m_words.size())))]); }
  // The first characters of a word, for a field's value or a label.
  std::string Head() {
    const wxString& word = m_words[size_t(Pick(int(m_words.size())))];
    return Utf8(word.Left(size_t(1 + Pick(200))));
  }

  std::string Block() {
    const char* const aligns[] = {"left", "center", "right", "justify"};
    switch (Pick(6)) {
      case 0:
        return "<p><font size='+1' face='DejaVu Sans'>" + Word() + "</font> and</p>";
      case 1:
        return "<pre>" + Word() + "\nshort</pre>";
      case 2:
        return "<table border='1' cellpadding='3'><tr><td>" + Word() +
               "</td><td>a cell</td></tr></table>";
      case 3:
        return Form(1 + Pick(3));
      case 4:
        return "<ul><li>one</li><li>" + Word() + "</li></ul>";
      default: {
        std::string block = std::string("<p") + (Chance(40) ? " direction='rtl'" : "") +
                            " align='" + aligns[Pick(4)] + "'>a few words";
        for (int k = 1 + Pick(4); k > 0; --k) block += " " + Word() + " and";
        return block + " after</p>";
      }
    }
  }

  std::string Form(int fields) {
    std::string form = "<form action='quiz://x'>";
    for (int k = 0; k < fields; ++k)
      form += "<input type='text' name='t" + std::to_string(k) + "' value='" + Head() + "'/>";
    return form + "<input type='submit' value='" + Head() + "'/></form>";
  }

  // Stretches of letters of one script (Latin, Arabic or Hebrew) or of
  // digits, `length` characters in all, at most 63 stretches, so few
  // direction runs that the word is laid out whole and its layout kept.
  wxString FewRunWord(size_t length) {
    const wxString alphabets[] = {"AVTWYLoaeyrkvf", wxString::FromUTF8("بتجحدذرسلمنهوي"),
                                  wxString::FromUTF8("אבגדוכשת"), "0123456789"};
    const int shortest = int(length / 63) + 1;
    wxString word;
    while (word.length() < length) {
      const wxString& alphabet = alphabets[Pick(4)];
      for (int k = shortest + Pick(8 * shortest); k > 0; --k)
        word += alphabet[size_t(Pick(int(alphabet.length())))];
    }
    return word.Left(length);
  }

  // Arabic letters alone, of one level, long enough to be drawn a window
  // at a time.
  wxString OneScriptWord() {
    const wxString alphabet = wxString::FromUTF8("بتجحدذرسلمنهوي");
    wxString word;
    for (int k = 8300 + Pick(800); k > 0; --k)
      word += alphabet[size_t(Pick(int(alphabet.length())))];
    return word;
  }

  std::mt19937 m_random;
  std::vector<wxString> m_words;
};

// A window's own steps, as a user takes them.  `at` is a client point, the
// view start in scroll units, or the client size.
enum Kind { kSet, kPaint, kShow, kScroll, kPress, kMove, kRelease, kWord, kLine, kResize };
struct Step {
  Kind kind;
  wxPoint at;
  size_t page;  // of kSet
};

const char* const kKindNames[] = {"set",  "paint",   "show", "scroll", "press",
                                  "move", "release", "word", "line",   "resize"};

// What the window shows now, as the user sees it.
wxImage Painted(VeskHtmlWindow* html) {
  const wxSize size = html->GetClientSize();
  Canvas canvas(size.x, size.y, *wxWHITE, html->GetContentScaleFactor());
  html->DrawPage(canvas.dc());
  return canvas.Snapshot();
}

// Where the window's native controls stand (their panels), in the client
// area.
std::vector<wxRect> PanelPlaces(VeskHtmlWindow* html) {
  std::vector<wxRect> places;
  for (wxWindow* child : html->GetChildren())
    if (child->GetName() == "panel" && child->IsShown()) places.push_back(child->GetRect());
  return places;
}

// The client area as the screen shows it once the window is raised above
// the others and painted again, the rectangles given blacked out.
wxImage OnScreen(VeskHtmlWindow* html, const std::vector<wxRect>& hidden) {
  html->GetParent()->Raise();
  html->Refresh();
  html->Update();
  PumpEvents();
  wxImage image = ScreenPixels(html, html->GetClientRect());
  const wxRect all(image.GetSize());
  for (const wxRect& rect : hidden)
    if (rect.Intersects(all)) image.SetRGB(rect.Intersect(all), 0, 0, 0);
  return image;
}

int DifferingPixels(const wxImage& one, const wxImage& other) {
  if (one.GetSize() != other.GetSize()) return -1;
  int differing = 0;
  const size_t bytes = size_t(one.GetWidth()) * size_t(one.GetHeight()) * 3;
  for (size_t k = 0; k < bytes; k += 3)
    differing += memcmp(one.GetData() + k, other.GetData() + k, 3) != 0;
  return differing;
}

std::string SelectedText(const VeskHtmlWindow* html) {
  return std::string(html->SelectionToText(html->GetSelection()).utf8_str());
}

// A window shown in a frame of its own, and the steps it took since its
// page was last set (with its client size then).
class ShownPage {
public:
  explicit ShownPage(const wxPoint& place) {
    frame = new wxFrame(nullptr, wxID_ANY, "page", place);
    frame->SetClientSize(400, 300);
    html = new VeskHtmlWindow(frame);
    frame->Show();
    PumpEvents();
  }
  ~ShownPage() {
    if (html->HasCapture()) html->ReleaseMouse();
    delete frame;
    PumpEvents();
  }
  ShownPage(const ShownPage&) = delete;
  ShownPage& operator=(const ShownPage&) = delete;

  void Take(const Step& step, const std::vector<std::string>& pages) {
    if (step.kind == kSet) {
      steps.clear();
      sizeAtSet = frame->GetClientSize();
    }
    steps.push_back(step);
    const wxPoint view = html->GetViewStart() * VeskHtmlWindow::kScrollUnit;
    switch (step.kind) {
      case kSet: {
        std::string error;
        EXPECT_TRUE(html->SetPage(wxString::FromUTF8(Page(pages[step.page])), error)) << error;
        // The client area the scroll bars leave arrives later, and its
        // layout takes the view back to the page's corner.
        PumpEvents();
        break;
      }
      case kPaint:
        Painted(html);
        break;
      case kShow:
        html->Refresh();
        html->Update();
        PumpEvents();
        break;
      case kScroll:
        html->Scroll(step.at.x, step.at.y);
        break;
      case kPress:
        SendMouse(html, wxEVT_LEFT_DOWN, step.at);
        break;
      case kMove:
        SendMouse(html, wxEVT_MOTION, step.at);
        html->OnInternalIdle();
        break;
      case kRelease:
        SendMouse(html, wxEVT_LEFT_UP, step.at);
        // The display system takes the grab back on its next turn: a grab
        // of another window's before then would be told to this one as a
        // capture lost, as it drags again (users' clicks come turns apart).
        PumpEvents();
        break;
      case kWord:
        html->SelectWord(view + step.at);
        break;
      case kLine:
        html->SelectLine(view + step.at);
        break;
      case kResize:
        frame->SetClientSize(step.at.x, step.at.y);
        PumpEvents();
        break;
    }
  }

  // Takes the steps another window took since its page was set.
  void Repeat(const ShownPage& other, const std::vector<std::string>& pages) {
    frame->SetClientSize(other.sizeAtSet);
    PumpEvents();
    for (const Step& step : other.steps) Take(step, pages);
  }

  std::string StepsText() const {
    std::string text;
    for (const Step& step : steps) {
      text += std::string(kKindNames[step.kind]) + " " + std::to_string(step.at.x) + "," +
              std::to_string(step.at.y) +
              (step.kind == kSet ? " page " + std::to_string(step.page) : "") + "; ";
    }
    return text;
  }

  wxFrame* frame = nullptr;
  VeskHtmlWindow* html = nullptr;
  std::vector<Step> steps;
  wxSize sizeAtSet;
  bool dragging = false;
};

// The window shows what a window made afresh shows after the same steps
// alone, and holds the same selected text.
void ExpectAsAlone(const ShownPage& shown, const std::vector<std::string>& pages) {
  ShownPage alone(kPlaces[3]);
  alone.Repeat(shown, pages);
  PumpEvents();  // the scroll bars as the toolkit settles them
  SCOPED_TRACE("steps: " + shown.StepsText());
  ASSERT_EQ(alone.html->GetClientSize(), shown.html->GetClientSize());
  ASSERT_EQ(alone.html->GetViewStart(), shown.html->GetViewStart());
  EXPECT_EQ(DifferingPixels(Painted(shown.html), Painted(alone.html)), 0);
  // The native controls stand in the same places; around them the screen
  // shows the same pixels (the controls themselves show the keyboard
  // focus of the window that has it).
  const std::vector<wxRect> panels = PanelPlaces(shown.html);
  ASSERT_EQ(panels, PanelPlaces(alone.html));
  EXPECT_EQ(DifferingPixels(OnScreen(shown.html, panels), OnScreen(alone.html, panels)), 0)
      << "on the screen";
  EXPECT_EQ(SelectedText(shown.html), SelectedText(alone.html));
}

class WindowPairs : public testing::Test {
protected:
  // A step for window `k` of the turn's kind, or false when it has none.
  bool NextStep(SharedWords& words, size_t k, Step* step) {
    ShownPage& shown = *m_shown[k];
    const bool other_drags = m_dragger >= 0 && size_t(m_dragger) != k;
    const int turn = words.Pick(100);
    if (turn < 22) {
      *step = Step{kPaint, wxPoint(), 0};
    } else if (turn < 32) {
      *step = Step{kShow, wxPoint(), 0};
    } else if (turn < 46) {
      NextScroll(words, k, step);
    } else if (turn < 68) {
      if (other_drags) return false;
      const Kind kind = !shown.dragging ? kPress : words.Chance(75) ? kMove : kRelease;
      *step = Step{kind, ClientPoint(words, k), 0};
    } else if (turn < 74) {
      *step = Step{turn < 71 ? kWord : kLine, ClientPoint(words, k), 0};
    } else if (turn < 80) {
      const wxSize sizes[] = {wxSize(400, 300), wxSize(280, 200), wxSize(600, 420)};
      const wxSize size = sizes[words.Pick(3)];
      *step = Step{kResize, wxPoint(size.x, size.y), 0};
    } else if (turn < 84) {
      if (shown.dragging) return false;
      m_pages.push_back(words.Next());
      *step = Step{kSet, wxPoint(), m_pages.size() - 1};
    } else {
      return false;
    }
    return true;
  }

  void Take(size_t k, const Step& step) {
    ShownPage& shown = *m_shown[k];
    shown.Take(step, m_pages);
    ++m_steps;
    if (step.kind == kPress) {
      shown.dragging = true;
      m_dragger = int(k);
    } else if (step.kind == kRelease) {
      shown.dragging = false;
      m_dragger = -1;
    }
  }

  // A drag in each window in turn, the others painting and scrolling
  // between its steps.
  void DragInEachWhileTheOthersPaint(SharedWords& words) {
    const size_t count = m_shown.size();
    for (size_t k = 0; k < count; ++k) {
      Take(k, Step{kPress, ClientPoint(words, k), 0});
      for (const Kind kind : {kPaint, kScroll, kShow}) {
        for (size_t other = 0; other < count; ++other) {
          if (other == k) continue;
          Step step{kind, wxPoint(), 0};
          if (kind == kScroll) NextScroll(words, other, &step);
          Take(other, step);
        }
        Take(k, Step{kMove, ClientPoint(words, k), 0});
      }
      Take(k, Step{kRelease, ClientPoint(words, k), 0});
    }
  }

  // A point of window `k`'s client area.
  wxPoint ClientPoint(SharedWords& words, size_t k) {
    const wxSize client = m_shown[k]->html->GetClientSize();
    return wxPoint(words.Pick(std::max(1, client.x)), words.Pick(std::max(1, client.y)));
  }

  // A scroll of window `k` to anywhere on its page, now and then past its
  // end.
  void NextScroll(SharedWords& words, size_t k, Step* step) {
    const wxSize units = m_shown[k]->html->GetVirtualSize() / VeskHtmlWindow::kScrollUnit;
    auto unit = [&words](int most) {
      return words.Chance(10) ? INT_MAX : words.Pick(most + 1);
    };
    *step = Step{kScroll, wxPoint(unit(units.x), unit(units.y)), 0};
  }

  // Window `k` goes and another is made in its place, with a page.
  void Remake(size_t k, SharedWords& words) {
    if (m_shown[k]->dragging) return;
    m_shown[k].reset();
    m_shown[k].reset(new ShownPage(kPlaces[k]));
    m_pages.push_back(words.Next());
    Take(k, Step{kSet, wxPoint(), m_pages.size() - 1});
  }

  std::vector<std::unique_ptr<ShownPage>> m_shown;
  std::vector<std::string> m_pages;
  int m_dragger = -1;  // the window a drag is under way in
  int m_steps = 0;     // taken by all windows
};

TEST_F(WindowPairs, EachPaintsAndSelectsAsAWindowAlone) {
  SharedWords words(90210);
  int checks = 0;
  for (int round = 0; round < kRounds && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    words.Renew();
    const size_t count = round % 2 == 1 ? 3 : 2;
    m_shown.clear();
    m_dragger = -1;
    for (size_t k = 0; k < count; ++k) {
      m_shown.emplace_back(new ShownPage(kPlaces[k]));
      m_pages.push_back(words.Next());
      Take(k, Step{kSet, wxPoint(), m_pages.size() - 1});
    }
    // Out of the way (the simulator moves it once a window is shown).
    wxUIActionSimulator().MouseMove(kPointerRest);
    for (int turn = 0; turn < kTurns; ++turn) {
      const size_t k = size_t(words.Pick(int(count)));
      Step step;
      if (NextStep(words, k, &step)) {
        Take(k, step);
      } else if (words.Chance(20)) {
        Remake(k, words);
      }
    }
    if (m_dragger >= 0) Take(size_t(m_dragger), Step{kRelease, wxPoint(10, 10), 0});
    DragInEachWhileTheOthersPaint(words);
    for (size_t k = 0; k < count; ++k) {
      SCOPED_TRACE("window " + std::to_string(k));
      ExpectAsAlone(*m_shown[k], m_pages);
      ++checks;
    }
  }
  m_shown.clear();
  std::printf("%d steps, %d windows compared with windows alone\n", m_steps, checks);
}

}  // namespace
