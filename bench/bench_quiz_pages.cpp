/*
 * Quiz pages: the question and answer pages of the largest verb quiz of
 * the bundled Spanish data, built from their URLs as the program builds
 * them, beside one plain pass over the image list that reads every tags
 * text, the least that drawing a question's wrong answers must do.
 *
 * Goal: a page in under 5 ms.  The largest verb quiz is the exercise of
 * a verb quiz (pattern "V...") that selects the most images; the pages
 * cycle through its images.  Before timing, the options of a question
 * page are checked against the analyses that a plain pass finds for the
 * quiz's pattern.
 */
#include <benchmark/benchmark.h>

#include <wx/config.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "answer_counters.h"
#include "bench_support.h"
#include "language_config.h"
#include "monadex/foundation/json_reader.h"
#include "mrd_app_state.h"
#include "mrd_env.h"
#include "quiz_catalogue.h"
#include "quiz_url.h"
#include "tag_strings.h"

namespace {

using bench_support::RatioReporter;

class QuietPlayer : public SoundPlayer {
public:
  bool Load(const wxString&) override { return false; }
  void Play() override {}
};

struct Quiz {
  std::string pattern;
  std::vector<std::string> ids;
};

/* The program's state over the bundled document, made once. */
struct Bench {
  MRDAppState state;
  std::unique_ptr<MRDAnswerCounters> counters;
  const JSONValue* images = nullptr;
  Quiz quiz;
};

Bench* g_bench = nullptr;

void largestVerbQuiz(const JSONValue& node, Quiz& largest) {
  const bool is_quiz = getMemberText(node, "type") == "exercise_container";
  for (const std::unique_ptr<JSONValue>& child : getMemberList(node, "content")) {
    if (!is_quiz) {
      largestVerbQuiz(*child, largest);
      continue;
    }
    const std::string pattern = getMemberText(*child, "pattern");
    if (pattern.compare(0, 1, "V") != 0) continue;
    std::vector<std::string> ids =
        findQuizImages("spanish", pattern, getMemberText(*child, "exercise"));
    if (ids.size() > largest.ids.size()) largest = {pattern, ids};
  }
}

/* Plain matching of a quiz pattern made of literals, '.' and '|'. */
bool plainMatch(const std::string& pattern, const std::string& tag) {
  size_t start = 0;
  for (;;) {
    const size_t end = pattern.find('|', start);
    const std::string alternative = pattern.substr(start, end - start);
    bool same = alternative.size() == tag.size();
    for (size_t i = 0; same && i < tag.size(); ++i) {
      same = alternative[i] == '.' || alternative[i] == tag[i];
    }
    if (same) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

/* The reference pass: every tags text of the image list, read once; the
 * enclosed tags that the pattern matches are collected. */
size_t readEveryTags(const JSONValue& images, const std::string& pattern,
                     std::set<std::string>* matching) {
  size_t bytes = 0;
  for (const std::string& id : images.getObjectKeys()) {
    const std::string tags = images.getObjectValue(id)->getObjectValue("tags")->getString();
    bytes += tags.size();
    if (matching == nullptr) continue;
    size_t start = 1;
    for (size_t end = tags.find(':', start); end != std::string::npos;
         end = tags.find(':', start)) {
      if (end > start && plainMatch(pattern, tags.substr(start, end - start))) {
        matching->insert(":" + tags.substr(start, end - start) + ":");
      }
      start = end + 1;
    }
  }
  return bytes;
}

std::string questionUrl(const std::string& id, const char* kind) {
  return "quiz://spanish/question?no_of_answers=0&question_array=" +
         EncodeUrlComponent(id + " " + g_bench->quiz.pattern) + "&quiz_kind=" + kind +
         "&quiz_name=Verbs&right_answers=0";
}

std::string answerUrl(const std::string& id, const std::string& choice) {
  return "quiz://spanish/answer?choice=" + EncodeUrlComponent(choice) +
         "&no_of_answers=0&question_array=" +
         EncodeUrlComponent("1 " + g_bench->quiz.pattern) + "&question_image_number=" + id +
         "&quiz_kind=multiplechoice&quiz_name=Verbs&right_answers=0";
}

bool setUp() {
  static Bench bench;
  g_bench = &bench;
  bench.state.m_programDir = "/nonexistent/bin";
  bench.state.m_mrdEnv.reset(new MRDEnv());
  JSONReader reader;
  bool parsed = false;
  std::FILE* file = std::fopen(MORPHODRILL_SPANISH_JSON, "rb");
  std::string text;
  if (file != nullptr) {
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
      text.append(buffer, n);
    std::fclose(file);
  }
  std::unique_ptr<JSONValue> document(reader.parse(text, parsed));
  if (!parsed) {
    std::fprintf(stderr, "Could not read %s\n", MORPHODRILL_SPANISH_JSON);
    return false;
  }
  bench.state.m_mrdEnv->storeDatabase(kEditionDatabase, nullptr, std::move(document));
  bench.counters.reset(new MRDAnswerCounters(std::unique_ptr<SoundPlayer>(new QuietPlayer())));
  bench.state.m_answerCounters = bench.counters.get();
  bench.images = bench.state.m_mrdEnv->getImageList("spanish")->getObjectValue("images");

  for (const std::unique_ptr<JSONValue>& node : getQuizCategories("spanish").getList()) {
    largestVerbQuiz(*node, bench.quiz);
  }
  std::printf("Largest verb quiz: pattern %s, %zu images of %zu\n", bench.quiz.pattern.c_str(),
              bench.quiz.ids.size(), bench.images->getObjectKeys().size());

  /* The options of a question are analyses of the quiz's pattern, the
   * asked image's among them. */
  std::set<std::string> matching;
  readEveryTags(*bench.images, bench.quiz.pattern, &matching);
  const std::string& id = bench.quiz.ids.front();
  const std::string page(HandleQuizUrl(questionUrl(id, "multiplechoice")).utf8_str());
  size_t options = 0;
  bool asked = false;
  const std::set<std::string> correct = [&] {
    const std::vector<std::string> tags = getImageTagList("spanish", id);
    return std::set<std::string>(tags.begin(), tags.end());
  }();
  for (size_t at = page.find("<option value=\""); at != std::string::npos;
       at = page.find("<option value=\"", at + 1)) {
    const size_t start = at + 15;
    const std::string value = page.substr(start, page.find('"', start) - start);
    ++options;
    asked = asked || correct.count(value) != 0;
    if (matching.count(value) == 0) {
      std::fprintf(stderr, "The option %s is no analysis of the pattern\n", value.c_str());
      return false;
    }
  }
  if (options != 4 || !asked) {
    std::fprintf(stderr, "The question page offers %zu options%s\n", options,
                 asked ? "" : " without the correct one");
    return false;
  }
  return true;
}

/* The id of the question, cycling through the quiz. */
const std::string& nextId(size_t& index) {
  const std::vector<std::string>& ids = g_bench->quiz.ids;
  return ids[index++ % ids.size()];
}

void QuestionPage_MultipleChoice(benchmark::State& state) {
  size_t index = 0;
  for (auto _ : state) {
    wxString page = HandleQuizUrl(questionUrl(nextId(index), "multiplechoice"));
    benchmark::DoNotOptimize(page.length());
  }
}

void QuestionPage_FullParse(benchmark::State& state) {
  size_t index = 0;
  for (auto _ : state) {
    wxString page = HandleQuizUrl(questionUrl(nextId(index), "fullparse"));
    benchmark::DoNotOptimize(page.length());
  }
}

/* A right answer: the image's first tag.  A wrong one: a tag of the
 * pattern that the image does not have, which also shows the forms of
 * the lemma that it fits. */
void AnswerPage(benchmark::State& state, bool right) {
  size_t index = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string& id = nextId(index);
    const std::vector<std::string> tags = getImageTagList("spanish", id);
    std::string choice = tags.front();
    if (!right) choice = tags.front() == ":VIP1S:" ? ":VIR3P:" : ":VIP1S:";
    const std::string url = answerUrl(id, choice);
    state.ResumeTiming();
    wxString page = HandleQuizUrl(url);
    benchmark::DoNotOptimize(page.length());
  }
}

void AnswerPage_Right(benchmark::State& state) { AnswerPage(state, true); }
void AnswerPage_Wrong(benchmark::State& state) { AnswerPage(state, false); }

void TagsPass_Reference(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(readEveryTags(*g_bench->images, "", nullptr));
  }
}

BENCHMARK(QuestionPage_MultipleChoice)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(QuestionPage_FullParse)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(AnswerPage_Right)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(AnswerPage_Wrong)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(TagsPass_Reference)->Unit(benchmark::kMillisecond)->Repetitions(3);

void printRatios(const RatioReporter& reporter) {
  for (const char* page : {"QuestionPage_MultipleChoice", "QuestionPage_FullParse",
                           "AnswerPage_Right", "AnswerPage_Wrong"}) {
    const double ratio = reporter.ratio(page, "TagsPass_Reference");
    if (ratio >= 0) std::printf("%s / one plain pass over the tags: %.2f\n", page, ratio);
  }
  std::printf("Goal: every page in under 5 ms (see the times above).\n");
}

}  // namespace

int main(int argc, char** argv) {
  wxInitializer toolkit;
  if (!toolkit.IsOk()) return 1;
  wxConfigBase::DontCreateOnDemand(); /* no settings store of the user's */
  return bench_support::runBenchmarks(argc, argv, RatioReporter::kRealTime, printRatios,
                                      setUp);
}
