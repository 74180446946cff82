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

/* Objects. */
bool OmfDB::objectID_DExistsInType(id_d_t, const std::string&, bool&) { OMFDB_PENDING("objectID_DExistsInType"); }
bool OmfDB::objectID_DExists(id_d_t, bool&, id_d_t&) { OMFDB_PENDING("objectID_DExists"); }
bool OmfDB::createObject(id_d_t, const std::string&, id_d_t, const SetOfMonads&, eObjectRangeType, const std::list<FeatureInfo>&) { OMFDB_PENDING("createObject"); }
bool OmfDB::updateObject(id_d_t, const std::string&, id_d_t, const std::list<FeatureInfo>&) { OMFDB_PENDING("updateObject"); }
bool OmfDB::dropObject(id_d_t, id_d_t, const std::string&, eObjectRangeType) { OMFDB_PENDING("dropObject"); }
bool OmfDB::dropObjectsInMonads(const SetOfMonads&, const std::string&, id_d_t, eObjectRangeType, std::list<id_d_t>&) { OMFDB_PENDING("dropObjectsInMonads"); }
bool OmfDB::createObjects(const std::string&, id_d_t, const std::list<FeatureInfo>&, const std::list<InstObject*>&, eObjectRangeType, int32_t&) { OMFDB_PENDING("createObjects"); }
void OmfDB::createObjectsAppendObject(std::string, id_d_t, const InstObject*, const SetOfMonads&, const std::list<FeatureInfo>&, eObjectRangeType, std::string&) { OMFDB_PENDING("createObjectsAppendObject"); }
bool OmfDB::createObjectsFlushBatch(const std::string&, const std::string&, eObjectRangeType, const std::list<FeatureInfo>&) { OMFDB_PENDING("createObjectsFlushBatch"); }
void OmfDB::createObjectsAppendSeparator(std::string&) { OMFDB_PENDING("createObjectsAppendSeparator"); }

/* Object retrieval by monads. */
bool OmfDB::getObjectsHavingMonadsInMonadSetBatched(std::string, const SetOfMonads&, eObjectRangeType, Table&) { OMFDB_PENDING("getObjectsHavingMonadsInMonadSetBatched"); }
bool OmfDB::getObjectsHavingMonadsInMonadSet(std::string, const SetOfMonads&, std::set<id_d_t>&, eObjectRangeType, Table&) { OMFDB_PENDING("getObjectsHavingMonadsInMonadSet"); }
bool OmfDB::getObjectsHavingMonadsIn(std::string, id_d_t, eObjectRangeType, const SetOfMonads&, const SetOfMonads&, const std::string&, OmfFFeatures*, const std::list<FeatureInfo>&, const std::string&, Inst*) { OMFDB_PENDING("getObjectsHavingMonadsIn"); }
bool OmfDB::getObjectsStartingAtSm(const std::string&, monad_m, std::list<id_d_t>&) { OMFDB_PENDING("getObjectsStartingAtSm"); }
bool OmfDB::getSOMForObject(const std::string&, id_d_t, eObjectRangeType, SetOfMonads&) { OMFDB_PENDING("getSOMForObject"); }
bool OmfDB::getMonadsFromID_D(id_d_t, id_d_t, SetOfMonads&) { OMFDB_PENDING("getMonadsFromID_D"); }
bool OmfDB::getMonadsFromID_Ds(const SetOfMonads&, const std::string&, eObjectRangeType, Table&) { OMFDB_PENDING("getMonadsFromID_Ds"); }
bool OmfDB::getObjectsWithinMonads(const SetOfMonads&, const std::string&, eObjectRangeType, std::list<id_d_t>&) { OMFDB_PENDING("getObjectsWithinMonads"); }

/* Named monad sets. */
bool OmfDB::createMonadSetFromRange(const std::string&, monad_m, monad_m) { OMFDB_PENDING("createMonadSetFromRange"); }
bool OmfDB::insertMonadRange(monad_m, monad_m) { OMFDB_PENDING("insertMonadRange"); }
bool OmfDB::insertMonads(const std::string&, monad_m, monad_m) { OMFDB_PENDING("insertMonads"); }
bool OmfDB::selectMonadSets(std::list<std::string>&) { OMFDB_PENDING("selectMonadSets"); }
bool OmfDB::monadSetExists(const std::string&, bool&, SetOfMonads&) { OMFDB_PENDING("monadSetExists"); }
bool OmfDB::createMonadSet(const std::string&, const SetOfMonads&) { OMFDB_PENDING("createMonadSet"); }
bool OmfDB::dropMonadSet(const std::string&) { OMFDB_PENDING("dropMonadSet"); }
