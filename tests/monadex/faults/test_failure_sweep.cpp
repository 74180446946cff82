/*
 * Every call each kind of statement makes, failing in turn (fault_sweep.h).
 *
 * The kinds: a create, an update by id and by monads, a delete, a read,
 * a schema statement, one with indexed features, CREATE DATABASE, USE
 * DATABASE, and transactions of the caller's (writes around a read,
 * schema and objects, an abort).  The columns: the program's allocations
 * and the library's, each failing once (on a keyed file), and every system
 * call the kind makes beneath the library's unix layer, with those of
 * EIO, ENOSPC, EACCES and EROFS the system gives that call, once and from
 * the n-th on (on a plain and on a keyed file).  Every point of every
 * column is run: a fault may lie at one call alone.
 *
 * Each kind's columns are split in four tests (allocations, the library's
 * allocations, system calls failing once, and from the n-th on), which
 * CTest runs side by side.  MORPHODRILL_FAULT_SWEEP=sampled runs the
 * first and last points of each column and a few between (the program's
 * whole, shuffled run); MORPHODRILL_FAULT_FROM=n starts each column at
 * its n-th point; MORPHODRILL_FAULT_TRACE prints the stack of each call
 * made to fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "fault_sweep.h"

namespace {

const char kNext[] = "CREATE OBJECT FROM MONADS = {9000} [word surface := \"next\";] GO";

const StatementKind kKinds[] = {
    {"Create",
     kStartOnFile,
     kChecksFile,
     {"CREATE OBJECT FROM MONADS = {400-401} [word surface := \"new\"; gloss := \"a new "
      "word\"; lemma := 7;] GO"},
     kNext,
     ""},
    {"UpdateById",
     kStartOnFile,
     kChecksFile,
     {"UPDATE OBJECTS BY ID_DS = 1050 [word gloss := \"changed\"; lemma := 9;] GO"},
     kNext,
     ""},
    {"UpdateByMonads",
     kStartOnFile,
     kChecksFile,
     {"UPDATE OBJECTS BY MONADS = {10-40} [word gloss := \"by monads\";] GO"},
     kNext,
     ""},
    {"Delete", kStartOnFile, kChecksFile, {"DELETE OBJECTS BY ID_DS = 1060 [word] GO"}, kNext, ""},
    {"Read",
     kStartOnFile,
     kChecksFile,
     {"SELECT ALL OBJECTS WHERE [word lemma > 40 GET gloss] GO"},
     kNext,
     ""},
    {"Schema",
     kStartOnFile,
     kChecksFile,
     {"CREATE OBJECT TYPE [clause kind : INTEGER; text : STRING FROM SET;] GO"},
     kNext,
     ""},
    {"WithIndex",
     kStartOnFile,
     kChecksFile,
     {"CREATE OBJECT TYPE [sentence number : INTEGER WITH INDEX; mood : STRING WITH INDEX;] "
      "GO"},
     kNext,
     ""},
    {"CreateDatabase",
     kStartOnNothing,
     kChecksNewFile,
     {"CREATE DATABASE '$NEW'$KEY GO"},
     "CREATE OBJECT TYPE [next] GO",
     "CREATE DATABASE '$NEW'$KEY GO"},
    {"UseDatabase", kStartOnNothing, kChecksFile, {"USE DATABASE '$FILE'$KEY GO"}, kNext,
     "USE DATABASE '$FILE'$KEY GO"},
    {"Transaction",
     kStartOnFile,
     kChecksFile,
     {"BEGIN TRANSACTION GO", "UPDATE OBJECTS BY ID_DS = 1001 [word gloss := \"one\";] GO",
      "SELECT ALL OBJECTS WHERE [phrase] GO",
      "UPDATE OBJECTS BY ID_DS = 1002 [word gloss := \"two\";] GO",
      "CREATE OBJECT FROM MONADS = {402} [word surface := \"third\";] GO",
      "COMMIT TRANSACTION GO"},
     kNext,
     ""},
    {"TransactionOfSchema",
     kStartOnFile,
     kChecksFile,
     {"BEGIN TRANSACTION GO", "CREATE OBJECT TYPE [clause kind : INTEGER;] GO",
      "CREATE OBJECT FROM MONADS = {1-5} [clause kind := 3;] GO",
      "UPDATE OBJECTS BY ID_DS = 1003 [word lemma := 99;] GO", "COMMIT TRANSACTION GO"},
     kNext,
     ""},
    {"TransactionAborted",
     kStartOnFile,
     kChecksFile,
     {"BEGIN TRANSACTION GO", "UPDATE OBJECTS BY ID_DS = 1004 [word gloss := \"gone\";] GO",
      "DELETE OBJECTS BY ID_DS = 1005 [word] GO", "ABORT TRANSACTION GO"},
     kNext,
     ""},
};

/* Of EIO, ENOSPC, EACCES and EROFS, those the system gives each call
 * (its manual's errors): a read meets no full disk, a write on an open
 * handle no permission. */
struct CallErrors {
  const char* call;
  std::vector<int> errors;
};

const CallErrors kCallErrors[] = {
    {"open", {EIO, ENOSPC, EACCES, EROFS}},
    {"close", {EIO}},
    {"access", {EIO, EACCES, EROFS}},
    {"getcwd", {EACCES}},
    {"stat", {EIO, EACCES}},
    {"lstat", {EIO, EACCES}},
    {"fstat", {EIO}},
    {"ftruncate", {EIO}},
    {"fcntl", {EIO, EACCES}},
    {"read", {EIO}},
    {"pread", {EIO}},
    {"pread64", {EIO}},
    {"write", {EIO, ENOSPC}},
    {"pwrite", {EIO, ENOSPC}},
    {"pwrite64", {EIO, ENOSPC}},
    {"fchmod", {EIO, EROFS}},
    {"fchown", {EIO, EROFS}},
    {"unlink", {EIO, EACCES, EROFS}},
    {"mkdir", {EIO, ENOSPC, EACCES, EROFS}},
    {"rmdir", {EIO, EACCES, EROFS}},
    {"readlink", {EIO, EACCES}},
    {"fdatasync", {EIO, ENOSPC, EROFS}},
    {"fsync", {EIO, ENOSPC, EROFS}},
};

std::vector<int> errorsOf(const std::string& call) {
  for (const CallErrors& c : kCallErrors) {
    if (call == c.call) {
      return c.errors;
    }
  }
  return {EIO, ENOSPC, EACCES, EROFS};
}

enum eGroup { kAllocations, kLibraryAllocations, kSystemCallsOnce, kSystemCallsOnward };

const char* const kGroupNames[] = {"Allocations", "LibraryAllocations", "SystemCallsOnce",
                                   "SystemCallsOnward"};

std::vector<FaultColumn> columnsOf(eGroup group, const std::vector<std::string>& calls) {
  std::vector<FaultColumn> columns;
  switch (group) {
    case kAllocations:
      columns.push_back({kFaultAllocation, "", 0, false});
      break;
    case kLibraryAllocations:
      columns.push_back({kFaultLibraryAllocation, "", 0, false});
      break;
    case kSystemCallsOnce:
    case kSystemCallsOnward:
      for (const std::string& call : calls) {
        for (const int error : errorsOf(call)) {
          columns.push_back({kFaultSystemCall, call, error, group == kSystemCallsOnward});
        }
      }
      break;
  }
  return columns;
}

/* The points this run takes: all, or in the program's whole run the
 * first, the last and a few between. */
std::vector<SweepPoint> taken(const std::vector<SweepPoint>& points) {
  const char* sweep = std::getenv("MORPHODRILL_FAULT_SWEEP");
  const char* from = std::getenv("MORPHODRILL_FAULT_FROM");
  const bool sampled = sweep != nullptr && std::string(sweep) == "sampled";
  const size_t stride = sampled ? std::max<size_t>(1, points.size() / 4) : 1;
  std::vector<SweepPoint> chosen;
  for (size_t i = 0; i < points.size(); i += stride) {
    if (from == nullptr || points[i].n >= std::atol(from)) {
      chosen.push_back(points[i]);
    }
  }
  if (sampled && !points.empty() && (points.size() - 1) % stride != 0) {
    chosen.push_back(points.back());
  }
  return chosen;
}

class FailureSweep
    : public ::testing::TestWithParam<std::tuple<const StatementKind*, bool, eGroup>> {};

/* Faults past this many in one column are counted, not shown. */
const int kFaultsShown = 3;
/* This process is checked for leaks after so many points run in it. */
const int kPointsBetweenLeakChecks = 40;

struct ColumnSweep {
  FaultColumn column;
  std::vector<SweepPoint> points;
  long freshCalls;
  long run;
  /* The points with faults. */
  std::string faulty;
  int shown;
};

std::string label(const SweepPoint& point) {
  return (point.fresh ? "" : "w") + std::to_string(point.n);
}

void runPoints(FaultSweep& sweep, ColumnSweep& c, bool fresh,
               int& sinceLeakCheck) {
  for (const SweepPoint& point : taken(c.points)) {
    if (point.fresh != fresh) {
      continue;
    }
    const PointOutcome outcome = sweep.runPoint(c.column, point);
    ++c.run;
    std::string faults = outcome.faults;
    if (!outcome.met) {
      faults += "the call was not met\n";
    }
    if (!fresh && ++sinceLeakCheck >= kPointsBetweenLeakChecks) {
      sinceLeakCheck = 0;
      if (sweep.leakedHere()) {
        faults += "memory leaked at this point or at one of the " +
                  std::to_string(kPointsBetweenLeakChecks - 1) + " run here before it\n";
      }
    }
    if (faults.empty()) {
      continue;
    }
    c.faulty += " " + label(point);
    if (++c.shown <= kFaultsShown) {
      ADD_FAILURE() << sweep.pointName(c.column, point) << ":\n" << faults;
    }
  }
}

TEST_P(FailureSweep, EveryPointLeavesTheFileAsAnsweredAndTheEngineWhole) {
  ASSERT_TRUE(faultInjectionReady());
  const StatementKind& kind = *std::get<0>(GetParam());
  const bool keyed = std::get<1>(GetParam());
  const eGroup group = std::get<2>(GetParam());
  FaultSweep sweep(kind, keyed);
  ASSERT_EQ(sweep.setupFaults(), "") << "with nothing failing";

  std::vector<ColumnSweep> columns;
  for (const FaultColumn& column : columnsOf(group, sweep.systemCallsMade())) {
    ColumnSweep c{column, {}, 0, 0, "", 0};
    c.points = sweep.pointsOf(column, &c.freshCalls);
    columns.push_back(c);
  }
  /* Fresh processes first, while this one has not used the engine. */
  int sinceLeakCheck = 0;
  for (ColumnSweep& c : columns) {
    runPoints(sweep, c, true, sinceLeakCheck);
  }
  ASSERT_EQ(sweep.warmUp(), "") << "with nothing failing, warmed";
  for (ColumnSweep& c : columns) {
    runPoints(sweep, c, false, sinceLeakCheck);
    long past = 1;
    long fresh = 0;
    for (const SweepPoint& point : c.points) {
      past = point.fresh ? past : std::max(past, point.n + 1);
      fresh += point.fresh ? 1 : 0;
    }
    EXPECT_FALSE(sweep.runPoint(c.column, {false, past, 0}).met)
        << c.column.name() << ": a call past the last was met";
    EXPECT_EQ(c.faulty, "") << c.column.name() << ": faults at the points" << c.faulty
                            << " (w: counted in this process, warmed)";
    std::printf("%s %s, %s: %ld points (%ld calls of a first run, %ld met by it alone), "
                "%ld run\n",
                kind.name, keyed ? "keyed" : "plain", c.column.name().c_str(),
                static_cast<long>(c.points.size()), c.freshCalls, fresh, c.run);
  }
  EXPECT_FALSE(sweep.leakedHere()) << "memory leaked at one of the last points run here";
}

std::string caseName(
    const ::testing::TestParamInfo<std::tuple<const StatementKind*, bool, eGroup>>& info) {
  return std::string(std::get<0>(info.param)->name) +
         (std::get<1>(info.param) ? "_Keyed_" : "_Plain_") + kGroupNames[std::get<2>(info.param)];
}

/* Every kind, plain and keyed, in the four groups of columns; a kind's
 * allocations on its keyed file alone, which makes every allocation the
 * plain file does (and the codec's besides). */
std::vector<std::tuple<const StatementKind*, bool, eGroup>> allPoints() {
  std::vector<std::tuple<const StatementKind*, bool, eGroup>> all;
  for (const StatementKind& kind : kKinds) {
    for (const bool keyed : {false, true}) {
      for (const eGroup group :
           {kAllocations, kLibraryAllocations, kSystemCallsOnce, kSystemCallsOnward}) {
        if (keyed || group == kSystemCallsOnce || group == kSystemCallsOnward) {
          all.emplace_back(&kind, keyed, group);
        }
      }
    }
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, FailureSweep, ::testing::ValuesIn(allPoints()), caseName);

}  // namespace
