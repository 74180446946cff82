/*
 * Operations of the SQLite 3 backend whose topics are still being written.
 * Each raises until its topic's own file replaces it: delete a group here
 * when its file lands.
 */
#include "sqlite3omfdb.h"

#include "monadex_exception.h"

#define SQLITE3OMFDB_PENDING(name) \
  MONADEX_THROW(MonadexException, "sqlite3omfdb", "SQLite3OmfDB::" name " is not available yet")

/* Object writing, string sets and vacuum. */
bool SQLite3OmfDB::createObjects(const std::string&, id_d_t, const std::list<FeatureInfo>&, const std::list<InstObject*>&, eObjectRangeType, int32_t&) { SQLITE3OMFDB_PENDING("createObjects"); }
bool SQLite3OmfDB::createObjectsOT_objects(const std::string&, id_d_t, const InstObject*, const SetOfMonads&, eObjectRangeType, const std::list<FeatureInfo>&) { SQLITE3OMFDB_PENDING("createObjectsOT_objects"); }
