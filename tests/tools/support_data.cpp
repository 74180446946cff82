/*
 * The shared pieces of support_data.h.
 */
#include "support_data.h"

#include <cstdlib>
#include <stdexcept>

// Both folders are fixed at build time, from macros joined by string literal concatenation.
std::string spanishSourcesFolder() { return MORPHODRILL_DATA_DIR "/spanish"; }

std::string fixtureFolder() { return MORPHODRILL_FIXTURE_DIR; }

// A function-local static loads the sources on the first call and shares them with every later
// one; a load that throws leaves the next call to try again.
const SpanishSources& spanishSources() {
  static const SpanishSources sources = loadSpanishSources(spanishSourcesFolder());
  return sources;
}

const LanguageDocument& spanishDocument() {
  static const LanguageDocument document = buildSpanishDocument(spanishSources());
  return document;
}

// mkdtemp replaces the trailing XXXXXX in place and creates the folder. It uses TMPDIR when set,
// otherwise /tmp.
std::string makeTemporaryFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr ? base : "/tmp") + "/morphodrill-tools-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}
