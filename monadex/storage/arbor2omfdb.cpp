/*
 * Gives the Arbor2 backend a class that ignores both constructor strings and tags AbsentOmfDB with
 * kArbor2, so inherited reports carry the Arbor2 name and notice. Its own extra operations report,
 * and its counts return zero.
 */
#include "monadex/storage/arbor2omfdb.h"

Arbor2OmfDB::Arbor2OmfDB(std::string, std::string) : AbsentOmfDB(kArbor2) {}

Arbor2OmfDB::~Arbor2OmfDB() = default;

bool Arbor2OmfDB::absentOperation1() { return reportFailure(); }
bool Arbor2OmfDB::absentOperation2() { return reportFailure(); }
bool Arbor2OmfDB::absentOperation3() { return reportFailure(); }
bool Arbor2OmfDB::absentOperation4() { return reportFailure(); }
bool Arbor2OmfDB::absentOperation5() { return reportFailure(); }
bool Arbor2OmfDB::absentOperation6() { return reportFailure(); }
// The count methods return 0 without a report, whatever their arguments.
int32_t Arbor2OmfDB::absentCount1(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t Arbor2OmfDB::absentCount2(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t Arbor2OmfDB::absentCount3(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  return 0;
}
