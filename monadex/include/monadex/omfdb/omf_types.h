/*
 * Small codes shared by the database layer, its backends and the query
 * language: which backend a database is, which monads of an object type
 * are keys, and what a statement does with the database.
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

/* What a statement does with the database, and so what it holds from its
 * start to its end (StatementLock, omfdb.h). */
enum eStatementAccess : int32_t {
  /* Reads and writes no data: a database or transaction statement, which
   * opens, makes, drops or vacuums a file or begins or ends a transaction,
   * or one that touches no database at all. */
  kStatementManages,
  /* Reads only: one read transaction. */
  kStatementReads,
  /* May write: the write lock from the start. */
  kStatementWrites
};

#endif
