/*
 * The database key's one definition, shared by the program and the
 * database builder (database_key.h).
 */
#include "database_key.h"

const char kDatabaseKeyGroup[] = "/Data/";
const char kDatabaseKeyEntry[] = "DatabaseKey";

const char kDefaultDatabaseKey[] = "0x5d3c8a71 0x009e24b6";

static_assert(sizeof kDefaultDatabaseKey == 21 + 1, "the key is in its 21-character form");
