/*
 * An object block whose inner context is one NOTEXIST block alone fetches
 * only the objects that the NOTEXIST lets through, and the NOTEXIST block
 * then fetches nothing (tql_decided_notexist.cpp).  Used where the query
 * is prepared (tql_query_prepare.cpp).
 */
#ifndef MONADEX_QUERY_TQL_DECIDED_NOTEXIST_H
#define MONADEX_QUERY_TQL_DECIDED_NOTEXIST_H

#include "monadex/query/tql_query.h"

class OmfDB;

/* Gives outer, when its inner context is such a NOTEXIST block, the
 * condition that decides it in outer's fetch; keys is the query's key
 * map, in which outer's key changes with it.  Called with the keys made
 * top down, after outer's key and before those of its inner blocks. */
void decideNotexistInFetch(OmfDB* db, ObjectBlock* outer, QueryKeyMap& keys);

/* Once outer's candidates are fetched: when its inner context is such a
 * decided NOTEXIST block and every candidate is of one range, that block
 * gets no candidates. */
void fetchNothingForDecidedNotexist(ObjectBlock* outer);

#endif
