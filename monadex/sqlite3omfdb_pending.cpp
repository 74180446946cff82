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
