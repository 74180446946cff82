/*
 * Retrieval: a checked and prepared query tree becomes a Sheaf, the list of
 * every way (straw) in which its blocks match the objects of the database.
 *
 * One function per class of the tree, calling each other recursively.
 * Besides the node they take the execution environment (its database, its
 * all_m, its callback and go-on flag), U (the universe: the monads the
 * query may look at), Su (the substrate: the monads objects must lie in,
 * which relation clauses test against), Sm (where the construct must
 * begin) and the max range (the most monads a power block may skip;
 * 2100000000 for no limit).
 *
 * R reads the database only through the object blocks' candidate sets,
 * which the preparation fetched before (R_inst, tql_query_prepare.cpp).
 * Lists of straws are the caller's; every iterator, scratch set and inner
 * sheaf R makes is handed on or deleted.  Internal errors are
 * MonadexExceptions of source tql_R; a database failure while candidates
 * are fetched raises OmfDBDBError.
 *
 * R writes the current straw of each sequence element and the go-on flag:
 * one tree is retrieved by one call at a time.
 */
#ifndef MONADEX_QUERY_TQL_R_H
#define MONADEX_QUERY_TQL_R_H

#include <cstdint>

#include "monadex/foundation/monadex_types.h"
#include "monadex/foundation/monads.h"

class Blocks;
class BlockString;
class BlockString1;
class BlockString2;
class Block;
class FFeatures;
class GapBlock;
class Inst;
class InstObject;
class ListOfStraws;
class MatchedObject;
class MonadSetRelationClause;
class ObjectBlock;
class Sheaf;
class TQLExecEnv;
class TQLObject;
class Topograph;

/* What R_gap_block gives where Sm begins no gap. */
enum eGapMode : int32_t { NIL_mo = 0, EMPTY_mo = 1 };

Sheaf* R_topograph(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                   monad_m max_range, Topograph* topograph);
Sheaf* R_blocks(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su, Blocks* blocks,
                bool callback_allowed, monad_m max_range);
ListOfStraws* R_block_string(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                             monad_m Sm, monad_m max_range, BlockString* block_string);
ListOfStraws* R_block_string2(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                              monad_m Sm, monad_m max_range, BlockString2* element);
ListOfStraws* R_block_string1(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                              monad_m Sm, monad_m max_range, BlockString1* element);
ListOfStraws* R_block(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su, monad_m Sm,
                      Block* block);
void R_object_block(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su, monad_m Sm,
                    ObjectBlock* block, ListOfStraws* result);
/* R_object_block's tests of one candidate before its inner blocks: first
 * and last against Su, the clause against U or Su (failed by an object of
 * one range when one_range_fails) and the feature constraints, which read
 * the candidate loaded into the block's TQLObject.  M becomes o's monads. */
bool R_object_passes(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                     ObjectBlock* block, const InstObject& o, bool one_range_fails,
                     SetOfMonads& M);
/* R_object_passes without the feature constraints, for candidates that a
 * fetch's SQL condition has tested exactly: o need not carry values. */
bool R_object_monads_pass(const SetOfMonads& U, const SetOfMonads& Su, const ObjectBlock* block,
                          const InstObject& o, SetOfMonads& M);
/* The matched object lies in the statement's sheaf arena: it goes with
 * MatchedObject::dispose, never delete. */
MatchedObject* R_gap_block(TQLExecEnv* env, const SetOfMonads& Su, monad_m Sm,
                           GapBlock* gap_block, eGapMode mode);

/* Whether every alternative of the context holds a gap block that must
 * match once: then nothing matches in a substrate of one range, which
 * has no gap. */
bool needsSubstrateGap(Blocks* blocks);

/* D becomes S without its monads below m. */
void copyFromMonad(const SetOfMonads& S, monad_m m, SetOfMonads& D);

/* The block of a query that is one plain object block (no inner blocks,
 * no features to return, no star, not NORETRIEVE, on its own monads, part
 * of or starting in its set), run without a host watching: its answer is
 * one straw per candidate that passes; else null. */
ObjectBlock* packedRetrievalBlock(TQLExecEnv* env, Topograph* topograph);
/* The answer of such a query, read in one pass over the candidates as the
 * database gives them, as packed straws; the candidates are not kept. */
Sheaf* R_topograph_packed(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                          ObjectBlock* block);
/* The block's cached candidates, or new ones fetched within search_set
 * (the operation of clause when given, else of the block's own clause).
 * An empty search set gives an empty set without asking the database. */
Inst* R_inst(TQLExecEnv* env, const SetOfMonads& search_set, ObjectBlock* block,
             const MonadSetRelationClause* clause);

#endif
