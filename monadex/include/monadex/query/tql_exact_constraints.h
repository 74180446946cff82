/*
 * Whether an object block's pre-query says exactly what its constraints
 * say (tql_exact_constraints.cpp).
 */
#ifndef MONADEX_QUERY_TQL_EXACT_CONSTRAINTS_H
#define MONADEX_QUERY_TQL_EXACT_CONSTRAINTS_H

class ObjectBlock;
class OmfDB;

/* True when the objects that pass the block's pre-query (over its own
 * table, under any alias) are exactly those that pass its feature
 * constraints: the block has none, or every comparison in them is one
 * that SQL decides as the query evaluation does, and the whole tree is
 * in the pre-query.  A block checked by the symbol pass. */
bool prequeryIsExact(OmfDB* db, ObjectBlock* block);

#endif
