/*
 * The list of known_faults.h.
 */
#include "known_faults.h"

#include <fnmatch.h>

#include <sstream>

namespace {

struct KnownFault {
  /* A pattern of the kinds' names and one of the columns' names. */
  const char* kinds;
  const char* columns;
  /* Part of the line that says the fault. */
  const char* says;
  /* What it is. */
  const char* what;
};

const KnownFault kKnown[] = {
    {"*", "fcntl *", "the file is not what the answers say",
     "an unlock refused after COMMIT made the writes durable: the connection says they were "
     "rolled back"},
    {"*", "pread64 EIO *", "said twice: database disk image is malformed",
     "a read's I/O error said twice"},
    {"*", "pwrite64 ENOSPC onward", "said twice: database or disk is full",
     "a full disk said twice"},
    {"*", "allocation", "the file is not what the answers say",
     "an allocation failing between statements (cutting the text, printing a result): a "
     "statement that ran said to have failed, or the rest of the text skipped unsaid"},
    {"Transaction*", "allocation", "a lock is held",
     "an allocation failing between statements leaves the caller's transaction open, unsaid"},
    {"Transaction*", "allocation", "the next statement stored nothing",
     "an allocation failing between statements leaves the caller's transaction open, unsaid: "
     "the next statement runs inside it and is not committed"},
    {"Transaction*", "*", "answered false, no cause said",
     "BEGIN that met a failure answers false and says nothing of why"},
    {"WithIndex", "library allocation", "the file is not what the answers say",
     "an allocation failing in a WITH INDEX feature's index: success, no index"},
    {"CreateDatabase", "*", "a lock is held",
     "CREATE DATABASE that failed in its initialization holds the new file's lock"},
    {"CreateDatabase", "*", "the file fails the integrity check",
     "CREATE DATABASE that failed in its initialization holds the new file's lock"},
    {"CreateDatabase", "*allocation", "no cause said",
     "CREATE DATABASE whose open or first write meets no memory says no lack of it"},
    {"CreateDatabase", "allocation", "the file is not what the answers say",
     "CREATE DATABASE failing in its initialization says nothing"},
    {"UseDatabase", "*", "no cause said",
     "USE DATABASE whose open meets a failure says the file may not exist, not why"},
};

bool matches(const char* pattern, const std::string& name) {
  return fnmatch(pattern, name.c_str(), 0) == 0;
}

}  // namespace

std::string faultsNotKnown(const std::string& kind, const std::string& column,
                           const std::string& faults) {
  std::istringstream lines(faults);
  std::string unknown;
  bool known = false;
  for (std::string line; std::getline(lines, line) && line != "The program said:";) {
    if (line.empty() || line[0] == ' ') {
      if (!known) {
        unknown += line + "\n";
      }
      continue;
    }
    known = false;
    for (const KnownFault& fault : kKnown) {
      if (matches(fault.kinds, kind) && matches(fault.columns, column) &&
          line.find(fault.says) != std::string::npos) {
        known = true;
      }
    }
    if (!known) {
      unknown += line + "\n";
    }
  }
  return unknown;
}
