/*
 * Operations of the database layer whose topics are still being written.
 * Each raises until its topic's own file replaces it: delete a group here
 * when its file lands.
 */
#include "omfdb.h"

#include "monadex_exception.h"

#define OMFDB_PENDING(name) \
  MONADEX_THROW(MonadexException, "omfdb", "OmfDB::" name " is not available yet")
