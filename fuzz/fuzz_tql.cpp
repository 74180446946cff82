/*
 * Fuzz target: the TQL splitter, scanner and parser together, through the
 * driver that runs them.
 *
 * The first byte picks the output kind, the rest is the TQL text.  Any
 * text gives its two results and, with printing on, a result document; no
 * exception leaves the driver.  A JSON document is one the JSON reader
 * takes.  The backend has no database and refuses to open, make or remove
 * one, so statements that run touch no file.
 */
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "monadex/foundation/json.h"
#include "monadex/foundation/json_reader.h"
#include "monadex/foundation/omf_output.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "monadex/tql/tql_execute.h"

namespace {

/* CREATE, INITIALIZE, USE and DROP DATABASE name paths: here they fail. */
class NoFileOmfDB : public SQLite3OmfDB {
public:
  NoFileOmfDB() : SQLite3OmfDB("omf", "") {}
  bool createDatabase(const std::string&, eCharset, const std::string&) override {
    return false;
  }
  bool initializeDatabase(const std::string&, const std::string&) override { return false; }
  bool dropDatabase(const std::string&) override { return false; }
  bool useDatabaseNoCreate(const std::string&, const std::string&) override { return false; }
  bool useDatabase(const std::string&, const std::string&, bool) override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  static NoFileOmfDB db;
  const eOutputKind kind = static_cast<eOutputKind>(data[0] % 5);
  const std::string text = fuzz_support::textOf(data + 1, size - 1);

  std::ostringstream document;
  OmfOutput out(kCSUTF8, &document, kind, 3);
  TQLExecEnv env(&db, &out);
  bool compilerSuccess = false;
  executeTQLText(&env, text, compilerSuccess, true, false, nullptr);

  if (kind == kOKJSON || kind == kOKCompactJSON) {
    JSONReader reader;
    bool ok = false;
    std::unique_ptr<JSONValue> tree(reader.parse(document.str(), ok));
    FUZZ_CHECK(ok);
  }
  return 0;
}
