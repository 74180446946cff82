/*
 * Fuzz target: the HTML widget's XML parser.
 *
 * Every text either gives an event stream that opens with startDocument
 * and closes with one endDocument, or ends with the parser's own
 * exception; any other exception, a crash or a sanitizer's finding is a
 * fault.  A second parse of the same text by the same parser object starts
 * from a clean state and gives the same events and the same message.
 */
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "veskhtml/reader/qd_parser.h"

namespace {

class Recorder : public VeskQDDocHandler {
public:
  std::vector<std::string> events;
  void startDocument() override { events.push_back("D"); }
  void endDocument() override { events.push_back("E"); }
  void startElement(const std::string& name, const VeskAttributeMap& attributes) override {
    std::string line = "<" + name;
    for (const auto& attribute : attributes) {
      line += '\0' + attribute.first + '=' + attribute.second;
    }
    events.push_back(line);
  }
  void endElement(const std::string& name) override { events.push_back("/" + name); }
  void characters(const std::string& text) override { events.push_back("T" + text); }
  void comment(const std::string& text) override { events.push_back("!" + text); }
};

struct Outcome {
  std::vector<std::string> events;
  bool ok = true;
  std::string error;
};

Outcome parse(VeskQDParser& parser, const std::string& text) {
  Outcome outcome;
  Recorder recorder;
  VeskQDMemoryInput input(text);
  try {
    parser.parse(recorder, input);
  } catch (const VeskQDException& error) {
    outcome.ok = false;
    outcome.error = error.what();
  }
  outcome.events = recorder.events;
  return outcome;
}

void checkShape(const Outcome& outcome) {
  FUZZ_CHECK(!outcome.events.empty() && outcome.events.front() == "D");
  size_t ends = 0;
  for (const std::string& event : outcome.events) ends += event == "E";
  if (outcome.ok) {
    FUZZ_CHECK(ends == 1 && outcome.events.back() == "E");
  } else {
    FUZZ_CHECK(ends == 0 && !outcome.error.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz_support::textOf(data, size);
  VeskQDParser parser;
  const Outcome first = parse(parser, text);
  checkShape(first);
  const Outcome second = parse(parser, text);
  FUZZ_CHECK(second.events == first.events);
  FUZZ_CHECK(second.ok == first.ok && second.error == first.error);
  return 0;
}
