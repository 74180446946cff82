/*
 * Building a language database (database_builder.h).
 */
#include "database_builder.h"

#include <cstdio>
#include <memory>

#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/monadex_environment.h"

namespace {

/* Removes the file and its rollback journal, if they exist. */
void removeDatabaseFile(const std::string& path) {
  std::remove(path.c_str());
  std::remove((path + "-journal").c_str());
}

/* Creates the database at path under the key and runs the script in it. */
bool runScript(const std::string& script, const std::string& path, const std::string& key,
               std::string& error) {
  /* The environment starts on no database; creating one switches to it. */
  MonadexEnv environment(kOKConsole, kCSUTF8, "", "", "", "omf", kSQLite3);
  OmfDB* db = environment.getExecEnv()->getDB();
  if (!db->createDatabase(path, kCSUTF8, key)) {
    error = "could not create the database " + path + ":\n" + db->errorMessage();
    return false;
  }
  bool compiled = false;
  const bool ran = environment.executeString(script, compiled, false, true);
  if (!compiled || !ran) {
    error = compiled ? "the script failed in the database" : "the script does not compile";
    return false;
  }
  return true;
}

}  // namespace

bool buildLanguageDatabase(const std::string& script, const std::string& path,
                           const std::string& key, std::string& error) {
  const std::string building = path + ".building";
  removeDatabaseFile(building);
  if (!runScript(script, building, key, error)) {
    removeDatabaseFile(building);
    return false;
  }
  /* The engine ends each transaction's journal by emptying it, and leaves
   * it there: it goes with the name the database was built under. */
  std::remove((building + "-journal").c_str());
  std::remove((path + "-journal").c_str());
  if (std::rename(building.c_str(), path.c_str()) != 0) {
    error = "could not move the database to " + path;
    removeDatabaseFile(building);
    return false;
  }
  return true;
}
