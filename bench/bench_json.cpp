/*
 * Parsing a 1 MB configuration-like JSON document: our reader beside
 * nlohmann::json.  Both build and destroy the whole tree in every round.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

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
  for (int32_t i = 0; images.size() + quizzes.size() + strings.size() +
                          tags.size() < targetBytes;
       ++i) {
    std::string n = long2string(i);
    const char* comma = i ? ", " : "";
    images += std::string(comma) + "{\"imagename\": \"img" + n +
              ".png\", \"width\": " + long2string(100 + i % 37) +
              ", \"height\": " + long2string(40 + i % 11) + "}";
    quizzes += std::string(comma) +
               "{\n  \"description\": \"Presente de indicativo " + n +
               "\",\n  \"anchor\": \"presente-" + n +
               "\",\n  \"type\": \"exercise_container\",\n  \"content\": [" +
               "{\"pattern\": \"V.*-PRS-IND-" + n +
               "\", \"exercise\": \"parse\", \"description\": \"Canci\\u00f3n\"}, " +
               "{\"pattern\": \"V.*-PRT-" + n +
               "\", \"exercise\": \"choose\", \"description\": \"a\\tb\"}],\n" +
               "  \"active\": " + (i % 2 ? "true" : "false") +
               ", \"parent\": null\n}";
    strings += std::string(comma) + "\"string_" + n +
               "\": \"Conjugaci\xc3\xb3n n\xc3\xbamero " + n +
               " \\\"quoted\\\" and a long tail to make it realistic\"";
    tags += std::string(comma) + "\"tag" + n +
            "\": [\"person\", \"number\", \"tense\", \"mood\", " +
            long2string(i * 7919 % 100003) + ", -" + long2string(i) + "]";
  }
  return "{" + images + "],\n" + quizzes + "],\n" + strings + "},\n" + tags +
         "}}";
}

const std::string& document() {
  static const std::string text = makeDocument(1024 * 1024);
  return text;
}

void BM_ParseJSON_Monadex(benchmark::State& state) {
  const std::string& text = document();
  JSONReader reader;
  for (auto _ : state) {
    bool ok = false;
    std::unique_ptr<JSONValue> value(reader.parse(text, ok));
    if (!ok) {
      state.SkipWithError(reader.getError().c_str());
      break;
    }
    benchmark::DoNotOptimize(value.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_ParseJSON_Nlohmann(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    nlohmann::json value = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

}  // namespace

BENCHMARK(BM_ParseJSON_Monadex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseJSON_Nlohmann)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
