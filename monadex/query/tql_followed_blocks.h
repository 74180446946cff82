/*
 * The first block of a sequence of the query's own context that plain
 * object blocks follow fetches only the candidates they can follow
 * (tql_followed_blocks.cpp).
 */
#ifndef MONADEX_QUERY_TQL_FOLLOWED_BLOCKS_H
#define MONADEX_QUERY_TQL_FOLLOWED_BLOCKS_H

#include <string>

#include "monadex/query/tql_query.h"

class SetOfMonads;
class TQLExecEnv;

/* Gives each such first block of blocks (the query's own context, whose
 * substrate is Su) the condition on what must follow it, before any
 * candidate is fetched; keys is the query's key map, in which the block's
 * key changes with its condition. */
void narrowToFollowedCandidates(TQLExecEnv* env, Blocks* blocks, const SetOfMonads& Su,
                                QueryKeyMap& keys);

/* block's pre-query also asks for condition, and its key in keys says so
 * after tag, so that no block without the condition shares its fetch. */
void addPrequeryCondition(ObjectBlock* block, const std::string& condition, const char* tag,
                          QueryKeyMap& keys);

#endif
