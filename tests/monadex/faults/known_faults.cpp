/*
 * The list of known_faults.h.
 */
#include "known_faults.h"

#include <fnmatch.h>

#include <sstream>

namespace {

// A fault line counts as known only when all three agree: the kind's name matches kinds, the
// column's name matches columns, and says appears somewhere in the line.
struct KnownFault {
  /* A pattern of the kinds' names and one of the columns' names. */
  const char* kinds;
  const char* columns;
  /* Part of the line that says the fault. */
  const char* says;
  /* What it is. */
  const char* what;
};

// The what texts are never read here; only kinds, columns and says decide a match.
const KnownFault kKnown[] = {
    {"*", "fcntl *", "the file is not what the answers say",
     "an unlock refused after COMMIT made the writes durable: the connection says they were "
     "rolled back (a lone statement), or COMMIT answers false with no cause (a caller's "
     "transaction), and the file holds them"},
    {"*", "pwrite64 ENOSPC onward", "said twice: database or disk is full",
     "a full disk met by the id sequence's update and again by the commit: said twice"},
    {"Transaction*", "*", "answered false, no cause said",
     "BEGIN or COMMIT that met a failure answers false and says nothing of why (the answer's "
     "table is all a transaction step shows)"},
};

bool matches(const char* pattern, const std::string& name) {
  // With no flags, "*" matches any name, so "fcntl *" covers every fcntl column whatever its
  // error.
  return fnmatch(pattern, name.c_str(), 0) == 0;
}

}  // namespace

std::string faultsNotKnown(const std::string& kind, const std::string& column,
                           const std::string& faults) {
  std::istringstream lines(faults);
  std::string unknown;
  bool known = false;
  // Reading stops at "The program said:", so the program's own output is never matched or
  // returned.
  for (std::string line; std::getline(lines, line) && line != "The program said:";) {
    // An empty or space-led line continues the last fault line and is kept or dropped with it;
    // before any fault line, known is false, so such lines are kept.
    if (line.empty() || line[0] == ' ') {
      if (!known) {
        unknown += line + "\n";
      }
      continue;
    }
    // Each fault line is judged afresh; several entries matching it changes nothing.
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
