/*
 * Small codes shared by the database layer, its backends and the query
 * language: which backend a database is, and which monads of an object type
 * are keys.
 */
#ifndef OMF_TYPES_H
#define OMF_TYPES_H

#include <cstdint>

/* The storage backends; only kind 4 stores anything.  Kinds 1 to 3 are
 * refused before a database layer is built. */
enum eBackendKind : int32_t {
  kPostgreSQL = 1,
  kMySQL = 2,
  kSQLite2 = 3,
  kSQLite3 = 4,
  kArbor = 5,
  kArbor2 = 6
};

/* How an object's monads stand to a set of monads in a query: part_of (all
 * of them lie in the set), overlap (one of them does) or starts_in (the first
 * does).  getInst fetches for part_of and starts_in. */
enum eMonadSetOperation : int32_t { kMSOPartOf = 0, kMSOOverlap = 1, kMSOStartsIn = 2 };

/* Which monads of an object type's objects are unique.  The values are
 * stored (within object_type_flags) and 2 is not used. */
enum eMonadUniquenessType : int32_t {
  kMUTUniqueFirstMonads = 0,
  kMUTUniqueFirstAndLastMonads = 1,
  kMUTWithoutUniqueMonads = 3
};

#endif
