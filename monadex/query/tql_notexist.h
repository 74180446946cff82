/*
 * NOTEXIST without start-monad iterators: the search of a NOTEXIST block
 * walks the first monads of its candidates in the block's search set, and
 * an inner context that is one NOTEXIST block alone is answered by one
 * such search.  Used by retrieval (tql_R.cpp).
 */
#ifndef MONADEX_QUERY_TQL_NOTEXIST_H
#define MONADEX_QUERY_TQL_NOTEXIST_H

#include "monadex/foundation/monads.h"

class Blocks;
class ObjectBlock;
class TQLExecEnv;

/* Whether some candidate of the NOTEXIST block matches (R_object_block)
 * at a monad of the block's search set in U and Su from `from` on. */
bool notexistFindsObject(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                         monad_m from, ObjectBlock* block);

/* The NOTEXIST block of a context of blocks that is that block alone, not
 * starred, with no RANGE; else null. */
ObjectBlock* loneNotexistBlock(const Blocks* blocks);

enum eLoneNotexist { kLNOtherShape, kLNFails, kLNMatches };

/* For a context of blocks that is one NOTEXIST block alone, with no RANGE:
 * kLNMatches with the monad where its one straw, the empty match, starts,
 * or kLNFails when it matches nowhere (also when the search is stopped).
 * kLNOtherShape for any other context, or one whose block's search set is
 * not Su within a range: the general retrieval then applies. */
eLoneNotexist loneNotexist(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                           Blocks* blocks, monad_m& at);

#endif
