/*
 * An object block whose inner context is one NOTEXIST block alone fetches
 * only the objects that the NOTEXIST lets through, and the NOTEXIST block
 * then fetches nothing (tql_decided_notexist.cpp).
 */
#ifndef MONADEX_QUERY_TQL_DECIDED_NOTEXIST_H
#define MONADEX_QUERY_TQL_DECIDED_NOTEXIST_H

#include "monadex/query/tql_query.h"

class TQLExecEnv;

/* Gives each such object block of blocks, at any depth, the condition that
 * decides its NOTEXIST in its fetch, before any candidate is fetched; keys
 * is the query's key map, in which the block's key changes with it, and
 * from which its NOTEXIST block is taken out (it lends and borrows no
 * candidates). */
void decideNotexistsInOuterFetches(TQLExecEnv* env, Blocks* blocks, QueryKeyMap& keys);

/* Once outer's candidates are fetched: when its inner context is such a
 * decided NOTEXIST block and every candidate is of one range, that block
 * gets no candidates. */
void fetchNothingForDecidedNotexist(ObjectBlock* outer);

#endif
