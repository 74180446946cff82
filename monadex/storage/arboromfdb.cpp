/*
 * Gives the Arbor backend a class that ignores both constructor strings and tags AbsentOmfDB with
 * kArbor. Its extra operations report failure, and its counts return 0 silently.
 */
#include "monadex/storage/arboromfdb.h"

ArborOmfDB::ArborOmfDB(std::string, std::string) : AbsentOmfDB(kArbor) {}

ArborOmfDB::~ArborOmfDB() = default;

// Unlike the other extra operations, this one names itself as the place in its report.
bool ArborOmfDB::createFeature(const std::string&, id_d_t, const FeatureInfo&) {
  return reportFailure("createFeature");
}

bool ArborOmfDB::absentOperation1() { return reportFailure(); }
bool ArborOmfDB::absentOperation2() { return reportFailure(); }
bool ArborOmfDB::absentOperation3() { return reportFailure(); }
bool ArborOmfDB::absentOperation4() { return reportFailure(); }
int32_t ArborOmfDB::absentCount1(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t ArborOmfDB::absentCount2(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t ArborOmfDB::absentCount3(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  return 0;
}
