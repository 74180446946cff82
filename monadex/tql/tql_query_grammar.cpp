/*
 * The helpers of the grammar's rules of queries.
 */
#include "tql_query_grammar.h"

#include "monadex/query/tql_feature.h"
#include "monadex/query/tql_feature_constraints.h"
#include "monadex/query/tql_get_feature_list.h"
#include "tql_grammar_values.h"

ObjectBlock* makeObjectBlock(Token* object_type_name, Token* marks, Token* object_reference,
                             eRetrieval retrieval, eFirstLast first_last,
                             MonadSetRelationClause* clause, FFeatures* constraints,
                             GetFeatureList* get_list, Blocks* inner, bool not_exist) {
  // Owns the GET list, so it is deleted on return, after makeFeatureList has read it.
  std::unique_ptr<GetFeatureList> owned_list(get_list);
  // Takes over the token strings and gives every other part to the new block, which the caller
  // then owns.
  return new ObjectBlock(takeTokenString(object_type_name), takeTokenString(marks),
                         takeTokenString(object_reference), retrieval, first_last, clause,
                         constraints, makeFeatureList(get_list), inner, not_exist);
}
