// A document handler that records the parser's events as readable lines,
// for comparing event streams in tests.
#ifndef TESTS_VESKHTML_RECORDING_HANDLER_H
#define TESTS_VESKHTML_RECORDING_HANDLER_H

#include <string>
#include <vector>

#include "veskhtml/reader/minidom.h"

// Each event becomes one line in events, so a test checks a whole parse with one vector
// comparison; names and text go in unescaped, so a chars line keeps line ends and zero bytes as
// delivered.
class RecordingHandler : public VeskQDDocHandler {
public:
  std::vector<std::string> events;

  void startDocument() override { events.push_back("startDocument"); }
  void endDocument() override { events.push_back("endDocument"); }
  void startElement(const std::string& name, const VeskAttributeMap& attributes) override {
    std::string line = "start " + name;
    // Attributes appear in the order the map iterates them, each written as [name=value].
    for (const auto& attribute : attributes)
      line += " [" + attribute.first + "=" + attribute.second + "]";
    events.push_back(line);
  }
  void endElement(const std::string& name) override { events.push_back("end " + name); }
  void characters(const std::string& text) override { events.push_back("chars " + text); }
  void comment(const std::string& text) override { events.push_back("comment " + text); }
};

#endif
