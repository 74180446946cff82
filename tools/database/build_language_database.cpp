/*
 * The language-database builder's command line:
 *
 *   build_language_database SCRIPT DATABASE
 *
 * runs the TQL script SCRIPT (the generator's spanish.tql) into a new
 * database at DATABASE, scrambled under the program's built-in database
 * key, so that the program opens it with its default settings.
 */
#include <filesystem>
#include <iostream>

#include "database_builder.h"
#include "database_key.h"
#include "monadex/foundation/monadex_exception.h"
#include "source_text.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: build_language_database SCRIPT DATABASE\n";
    return 2;
  }
  try {
    const std::string script = readFile(argv[1]);
    const std::filesystem::path database(argv[2]);
    if (database.has_parent_path())
      std::filesystem::create_directories(database.parent_path());
    std::string error;
    if (!buildLanguageDatabase(script, database.string(), kDefaultDatabaseKey, error)) {
      std::cerr << "build_language_database: " << argv[1] << ": " << error << "\n";
      return 1;
    }
  } catch (const MonadexException& e) {
    std::cerr << "build_language_database: " << e.text() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "build_language_database: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
