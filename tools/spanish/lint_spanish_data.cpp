/*
 * The linter run by the build: fails it when the generated language data
 * breaks a rule of linter.h.
 *
 *   lint_spanish_data SOURCES DOCUMENT SCRIPT STAMP
 *
 * checks DOCUMENT (the JSON) and SCRIPT (the TQL) against the program's
 * needs and against the author's order in SOURCES, prints every fault as
 * "rule: message" and exits 1; with no fault it touches STAMP.
 */
#include <iostream>

#include "language_document.h"
#include "linter.h"
#include "source_text.h"
#include "spanish_sources.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: lint_spanish_data SOURCES DOCUMENT SCRIPT STAMP\n";
    return 2;
  }
  try {
    const SpanishSources sources = loadSpanishSources(argv[1]);
    const LanguageDocument authored = buildSpanishDocument(sources);
    LintInput input;
    input.documentText = readFile(argv[2]);
    input.scriptText = readFile(argv[3]);
    input.authored = &authored;
    input.requiredPictures = sources.pictures;
    input.frontPage = sources.frontPage;
    const std::vector<LintFault> faults = lintLanguageData(input);
    for (const LintFault& fault : faults)
      std::cerr << fault.rule << ": " << fault.message << "\n";
    if (!faults.empty()) {
      std::cerr << "lint_spanish_data: " << faults.size() << " faults in " << argv[2] << "\n";
      return 1;
    }
    writeFile(argv[4], "");
  } catch (const std::exception& e) {
    std::cerr << "lint_spanish_data: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
