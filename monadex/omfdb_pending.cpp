/*
 * Operations of the database layer whose topics are still being written.
 * Each raises until its topic's own file replaces it: delete a group here
 * when its file lands.
 */
#include "omfdb.h"

#include "monadex_exception.h"

#define OMFDB_PENDING(name) \
  MONADEX_THROW(MonadexException, "omfdb", "OmfDB::" name " is not available yet")

/* Features. */
bool OmfDB::getFeaturesExec(const std::string&, id_d_t, eObjectRangeType, const std::list<FeatureInfo>&, const SetOfMonads&, const IntegerList&, std::list<std::list<std::string>>&) { OMFDB_PENDING("getFeaturesExec"); }


/* Object retrieval by monads. */
bool OmfDB::getObjectsHavingMonadsInMonadSetBatched(std::string, const SetOfMonads&, eObjectRangeType, Table&) { OMFDB_PENDING("getObjectsHavingMonadsInMonadSetBatched"); }
bool OmfDB::getObjectsHavingMonadsInMonadSet(std::string, const SetOfMonads&, std::set<id_d_t>&, eObjectRangeType, Table&) { OMFDB_PENDING("getObjectsHavingMonadsInMonadSet"); }
bool OmfDB::getObjectsHavingMonadsIn(std::string, id_d_t, eObjectRangeType, const SetOfMonads&, const SetOfMonads&, const std::string&, OmfFFeatures*, const std::list<FeatureInfo>&, const std::string&, Inst*) { OMFDB_PENDING("getObjectsHavingMonadsIn"); }
bool OmfDB::getObjectsStartingAtSm(const std::string&, monad_m, std::list<id_d_t>&) { OMFDB_PENDING("getObjectsStartingAtSm"); }
bool OmfDB::getSOMForObject(const std::string&, id_d_t, eObjectRangeType, SetOfMonads&) { OMFDB_PENDING("getSOMForObject"); }
bool OmfDB::getMonadsFromID_D(id_d_t, id_d_t, SetOfMonads&) { OMFDB_PENDING("getMonadsFromID_D"); }
bool OmfDB::getMonadsFromID_Ds(const SetOfMonads&, const std::string&, eObjectRangeType, Table&) { OMFDB_PENDING("getMonadsFromID_Ds"); }
bool OmfDB::getObjectsWithinMonads(const SetOfMonads&, const std::string&, eObjectRangeType, std::list<id_d_t>&) { OMFDB_PENDING("getObjectsWithinMonads"); }

