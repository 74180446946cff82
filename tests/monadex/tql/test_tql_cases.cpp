/*
 * TQL cases: each file in cases/ holds a TQL text and, for one or more runs
 * of it (output kind, printing, error reporting), the exact standard output,
 * standard error and results expected.  A new case is a new file.
 *
 *   # comments, before the first marker
 *   @@ fixture <name>               optional: objects made through the
 *                                   database layer before each run
 *                                   (support_tql_fixtures.h)
 *   @@ tql                          the text, up to the next marker
 *   @@ run <kind> [print] [report]  kind: console, xml, compactxml, json,
 *                                   compactjson; each run on a new database
 *   @@ result db=<bool> compiler=<bool>
 *   @@ stdout                       expected, up to the next marker; absent
 *   @@ stderr                       means empty
 *
 * Every line of a section ends in a line feed, the last one included.
 * Beside the exact text, every printed XML document must be valid against
 * the document type it declares (xmllint) and every JSON document must
 * parse.
 * "$TMP" in the text stands for the run's own folder (where its database
 * lies), and the folder's path in what the run wrote is shown as "$TMP".
 *
 * With MORPHODRILL_UPDATE_CASES set in the environment, each case file is
 * written anew with what its runs gave (comments, text and run lines kept):
 * for making a new case, whose output is then read through line by line
 * before it is committed.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support_tql_fixtures.h"
#include "support_tql_run.h"

namespace {

struct CaseRun {
  std::string options;
  eOutputKind kind = kOKConsole;
  bool print = false;
  bool report = false;
  std::string result; /* "db=... compiler=..." */
  std::string out;
  std::string err;
};

struct TQLCase {
  std::string comments;
  std::string fixture;
  std::string tql;
  std::vector<CaseRun> runs;
};

std::string casesFolder() { return TQL_CASES_FOLDER; }

std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(casesFolder().c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".case") == 0) {
        names.push_back(name.substr(0, name.size() - 5));
      }
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

eOutputKind kindNamed(const std::string& name) {
  if (name == "xml") return kOKXML;
  if (name == "compactxml") return kOKCompactXML;
  if (name == "json") return kOKJSON;
  if (name == "compactjson") return kOKCompactJSON;
  EXPECT_EQ(name, "console");
  return kOKConsole;
}

CaseRun parseRun(const std::string& options) {
  CaseRun run;
  run.options = options;
  std::istringstream words(options);
  std::string word;
  words >> word;
  run.kind = kindNamed(word);
  while (words >> word) {
    if (word == "print") {
      run.print = true;
    } else if (word == "report") {
      run.report = true;
    } else {
      ADD_FAILURE() << "unknown run option " << word;
    }
  }
  return run;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TQLCase readCase(const std::string& name) {
  std::ifstream file(casesFolder() + "/" + name + ".case");
  EXPECT_TRUE(file.good()) << name;
  TQLCase tql_case;
  std::string* section = nullptr;
  std::string line;
  while (std::getline(file, line)) {
    if (line.compare(0, 3, "@@ ") != 0) {
      if (section) {
        *section += line + "\n";
      } else if (tql_case.tql.empty() && tql_case.runs.empty()) {
        tql_case.comments += line + "\n";
      }
      continue;
    }
    const std::string marker = line.substr(3);
    if (marker.compare(0, 8, "fixture ") == 0 && tql_case.tql.empty()) {
      tql_case.fixture = marker.substr(8);
      section = nullptr;
    } else if (marker == "tql") {
      section = &tql_case.tql;
    } else if (marker.compare(0, 4, "run ") == 0) {
      tql_case.runs.push_back(parseRun(marker.substr(4)));
      section = nullptr;
    } else if (!tql_case.runs.empty() && marker.compare(0, 7, "result ") == 0) {
      tql_case.runs.back().result = marker.substr(7);
      section = nullptr;
    } else if (!tql_case.runs.empty() && marker == "stdout") {
      section = &tql_case.runs.back().out;
    } else if (!tql_case.runs.empty() && marker == "stderr") {
      section = &tql_case.runs.back().err;
    } else {
      ADD_FAILURE() << name << ": unknown marker " << line;
      section = nullptr;
    }
  }
  return tql_case;
}

void writeCase(const std::string& name, const TQLCase& tql_case) {
  std::ofstream file(casesFolder() + "/" + name + ".case");
  file << tql_case.comments;
  if (!tql_case.fixture.empty()) {
    file << "@@ fixture " << tql_case.fixture << "\n";
  }
  file << "@@ tql\n" << tql_case.tql;
  for (const CaseRun& run : tql_case.runs) {
    file << "@@ run " << run.options << "\n";
    if (!run.result.empty()) {
      file << "@@ result " << run.result << "\n";
    }
    if (!run.out.empty()) {
      file << "@@ stdout\n" << run.out;
    }
    if (!run.err.empty()) {
      file << "@@ stderr\n" << run.err;
    }
  }
}

bool isXMLKind(eOutputKind kind) { return kind == kOKXML || kind == kOKCompactXML; }
bool isJSONKind(eOutputKind kind) { return kind == kOKJSON || kind == kOKCompactJSON; }

/* xmllint's complaints about the document, empty when it is valid. */
std::string xmlValidityErrors(const std::string& document, const std::string& folder) {
  const std::string path = folder + "/document.xml";
  std::ofstream(path) << document;
  const std::string errors = folder + "/xmllint.txt";
  const std::string command =
      "xmllint --noout --valid --nonet '" + path + "' 2> '" + errors + "'";
  const int status = std::system(command.c_str());
  std::ifstream read(errors);
  const std::string text((std::istreambuf_iterator<char>(read)),
                         std::istreambuf_iterator<char>());
  return status == 0 ? text : "xmllint status " + std::to_string(status) + "\n" + text;
}

class TQLCaseTest : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(TQLCaseTest, OutputAndErrorsAsExpected) {
  const TQLCase tql_case = readCase(GetParam());
  ASSERT_FALSE(tql_case.runs.empty());
  TQLCase actual = tql_case;
  actual.runs.clear();
  for (const CaseRun& expected : tql_case.runs) {
    SCOPED_TRACE(GetParam() + ": run " + expected.options);
    EngineOnNewDatabase engine(expected.kind);
    if (!tql_case.fixture.empty()) {
      tql_fixtures::buildFixture(tql_case.fixture, engine.db());
    }
    const TQLRun run = engine.run(replaceAll(tql_case.tql, "$TMP", engine.folder()),
                                  expected.print, expected.report);
    /* JSON strings write the folder's slashes as "\/". */
    const std::string json_folder = replaceAll(engine.folder(), "/", "\\/");
    CaseRun got = expected;
    got.out = replaceAll(replaceAll(run.out, engine.folder(), "$TMP"), json_folder, "$TMP");
    got.err = replaceAll(run.err, engine.folder(), "$TMP");
    got.result = std::string("db=") + (run.db_success ? "true" : "false") +
                 " compiler=" + (run.compiler_success ? "true" : "false");
    EXPECT_EQ(got.out, expected.out);
    EXPECT_EQ(got.err, expected.err);
    EXPECT_EQ(got.result, expected.result);
    if (expected.print && isXMLKind(expected.kind)) {
      EXPECT_EQ(xmlValidityErrors(run.out, engine.folder()), "");
    }
    if (expected.print && isJSONKind(expected.kind)) {
      EXPECT_TRUE(nlohmann::json::accept(run.out)) << run.out;
    }
    actual.runs.push_back(got);
  }
  if (std::getenv("MORPHODRILL_UPDATE_CASES")) {
    writeCase(GetParam(), actual);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TQLCaseTest, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           return param.param;
                         });
