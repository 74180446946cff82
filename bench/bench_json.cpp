/*
 * Parsing a 1 MB configuration-like JSON document: our reader beside
 * nlohmann::json, in turn within each repetition.  Both build and destroy
 * the whole tree in every round.  The run ends with the median ratio;
 * before anything is timed, both trees are compared value for value.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "bench_support.h"
#include "monadex/foundation/json_reader.h"
#include "monadex/foundation/string_func.h"

namespace {

/* Shaped like a language configuration: an image list, a catalogue of
 * quizzes nested a few levels, display strings with escapes and accents,
 * and tag structures; integers only, as the configuration has them. */
std::string makeDocument(size_t targetBytes) {
  std::string images = "\"imagelist\": [";
  std::string quizzes = "\"quizzes\": [";
  std::string strings = "\"strings\": {";
  std::string tags = "\"tag_structure\": {";
  for (int32_t i = 0;
       images.size() + quizzes.size() + strings.size() + tags.size() < targetBytes; ++i) {
    std::string n = long2string(i);
    const char* comma = i ? ", " : "";
    images += std::string(comma) + "{\"imagename\": \"img" + n +
              ".png\", \"width\": " + long2string(100 + i % 37) +
              ", \"height\": " + long2string(40 + i % 11) + "}";
    quizzes += std::string(comma) + "{\n  \"description\": \"Presente de indicativo " + n +
               "\",\n  \"anchor\": \"presente-" + n +
               "\",\n  \"type\": \"exercise_container\",\n  \"content\": [" +
               "{\"pattern\": \"V.*-PRS-IND-" + n +
               "\", \"exercise\": \"parse\", \"description\": \"Canci\\u00f3n\"}, " +
               "{\"pattern\": \"V.*-PRT-" + n +
               "\", \"exercise\": \"choose\", \"description\": \"a\\tb\"}],\n" +
               "  \"active\": " + (i % 2 ? "true" : "false") + ", \"parent\": null\n}";
    strings += std::string(comma) + "\"string_" + n +
               "\": \"Conjugaci\xc3\xb3n n\xc3\xbamero " + n +
               " \\\"quoted\\\" and a long tail to make it realistic\"";
    tags += std::string(comma) + "\"tag" + n +
            "\": [\"person\", \"number\", \"tense\", \"mood\", " +
            long2string(i * 7919 % 100003) + ", -" + long2string(i) + "]";
  }
  return "{" + images + "],\n" + quizzes + "],\n" + strings + "},\n" + tags + "}}";
}

const std::string& document() {
  static const std::string text = makeDocument(1024 * 1024);
  return text;
}

/* Our tree and nlohmann's hold the same values; our lists come out in
 * the reverse of the text. */
bool sameTree(const JSONValue& ours, const nlohmann::json& theirs) {
  switch (ours.getKind()) {
    case kJSONNull:
      return theirs.is_null();
    case kJSONBoolean:
      return theirs.is_boolean() && theirs.get<bool>() == ours.getBoolean();
    case kJSONInteger:
      return theirs.is_number_integer() && theirs.get<int64_t>() == ours.getInteger();
    case kJSONString:
      return theirs.is_string() && theirs.get<std::string>() == ours.getString();
    case kJSONList: {
      const JSONValueList& list = ours.getList();
      if (!theirs.is_array() || theirs.size() != list.size()) {
        return false;
      }
      for (size_t i = 0; i < list.size(); ++i) {
        if (!sameTree(*list[i], theirs[theirs.size() - 1 - i])) {
          return false;
        }
      }
      return true;
    }
    case kJSONObject: {
      if (!theirs.is_object() || theirs.size() != ours.getObjectKeys().size()) {
        return false;
      }
      for (const std::string& key : ours.getObjectKeys()) {
        if (!theirs.contains(key) || !sameTree(*ours.getObjectValue(key), theirs[key])) {
          return false;
        }
      }
      return true;
    }
  }
  return false;
}

void BM_ParseJSON(benchmark::State& state) {
  const std::string& text = document();
  JSONReader reader;
  bench_support::runInterleaved(state, [&](bool ours) {
    if (ours) {
      bool ok = false;
      std::unique_ptr<JSONValue> value(reader.parse(text, ok));
      benchmark::DoNotOptimize(value.get());
      return ok;
    }
    nlohmann::json value = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(value);
    return true;
  });
  state.counters["bytes"] = static_cast<double>(text.size());
}

BENCHMARK(BM_ParseJSON)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(7);

bool sameTrees() {
  JSONReader reader;
  bool ok = false;
  std::unique_ptr<JSONValue> ours(reader.parse(document(), ok));
  if (!ok || !sameTree(*ours, nlohmann::json::parse(document()))) {
    std::fputs("The two readers do not give the same tree.\n", stderr);
    return false;
  }
  return true;
}

void printRatio(const bench_support::RatioReporter& reporter) {
  std::printf("\nMedian ratio of our reader to nlohmann::json (goal: at most 1):\n");
  reporter.printRatio("BM_ParseJSON", 1.0, "ms", 1e-3);
}

}  // namespace

int main(int argc, char** argv) {
  return bench_support::runBenchmarks(argc, argv, printRatio, sameTrees);
}
