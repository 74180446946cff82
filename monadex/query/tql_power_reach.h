/*
 * The blocks on either side of a power block with a limit, [A] .. < N [B]:
 * a straw of A goes on only where some B starts at most N monads after
 * it.  Where A and B are plain object blocks, their candidates that can
 * meet are found from their first monads alone, which the database gives
 * without reading the objects, and only those candidates are fetched:
 * typically a small part of either.  Where either block has many
 * candidates, both are fetched whole as before.  Retrieval then passes
 * over a straw of A when no candidate of B starts within its reach.
 *
 * The candidates left out could never be part of a match, so the answers
 * are those of the full fetch.  They lean on an object's length being at
 * most the largest object length of its type, which the database keeps as
 * an upper bound.
 */
#ifndef MONADEX_QUERY_TQL_POWER_REACH_H
#define MONADEX_QUERY_TQL_POWER_REACH_H

#include <cstdint>

#include "monadex/foundation/monadex_types.h"
#include "monadex/query/tql_query.h"

class TQLExecEnv;

/* For an element of a sequence that the preparation comes to: when it is
 * [A] followed by a power block with a limit and [B], fetches the
 * candidates of B that some candidate of A can reach, and, with
 * element_in_full (A is not fetched by need), those of A that reach some
 * candidate of B.  A block that has its candidates already keeps them.
 * first..last: the monads the context's candidates may start in.  A
 * database failure raises OmfDBDBError. */
void fetchAcrossPowerBlock(TQLExecEnv* env, BlockString2* element, bool element_in_full,
                           monad_m first, monad_m last, QueryKeyMap& keys);

/* False when no match of the element can start in first..last (monads
 * up to 2100000000): it is a plain object block whose candidates are all
 * at hand and none of them starts there.  True when that is not known. */
bool mayStartIn(const BlockString2* element, int64_t first, int64_t last);

#endif
