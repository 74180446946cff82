/*
 * Operations of the SQLite 3 backend whose topics are still being written.
 * Each raises until its topic's own file replaces it: delete a group here
 * when its file lands.
 */
#include "sqlite3omfdb.h"

#include "monadex_exception.h"

#define SQLITE3OMFDB_PENDING(name) \
  MONADEX_THROW(MonadexException, "sqlite3omfdb", "SQLite3OmfDB::" name " is not available yet")

/* Feature columns and the monad index. */
bool SQLite3OmfDB::addFeatureToOT_objects(const std::string&, id_d_t, eObjectRangeType, eMonadUniquenessType, const FeatureInfo&) { SQLITE3OMFDB_PENDING("addFeatureToOT_objects"); }
bool SQLite3OmfDB::dropFeatureFromOT_objects(const std::string&, const std::string&, eObjectRangeType, eMonadUniquenessType, id_d_t) { SQLITE3OMFDB_PENDING("dropFeatureFromOT_objects"); }
bool SQLite3OmfDB::createMonadIndexOnOTObjects(const std::string&, eObjectRangeType) { SQLITE3OMFDB_PENDING("createMonadIndexOnOTObjects"); }
bool SQLite3OmfDB::dropMonadIndexOnOTObjects(const std::string&) { SQLITE3OMFDB_PENDING("dropMonadIndexOnOTObjects"); }

/* Object writing, string sets and vacuum. */
bool SQLite3OmfDB::addStringToStringSetTable(const std::string&, const std::string&, const std::string&, id_d_t&) { SQLITE3OMFDB_PENDING("addStringToStringSetTable"); }
bool SQLite3OmfDB::vacuum(bool) { SQLITE3OMFDB_PENDING("vacuum"); }
