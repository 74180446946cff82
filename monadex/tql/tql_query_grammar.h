/*
 * What the grammar's rules of queries share besides the values of tokens
 * (tql_grammar_values.h): the feature-with-parameter pair and the making
 * of an object block from its written parts.
 */
#ifndef MONADEX_TQL_TQL_QUERY_GRAMMAR_H
#define MONADEX_TQL_TQL_QUERY_GRAMMAR_H

#include <memory>
#include <string>

#include "monadex/query/tql_query.h"

class FFeatures;
class GetFeatureList;
class MonadSetRelationClause;
struct Token;

/* name(parameter), as written in comparisons and usages. */
struct FeatureWithParameter {
  FeatureWithParameter(std::string* name_, std::string* parameter_)
      : name(name_), parameter(parameter_) {}

  std::unique_ptr<std::string> name;
  std::unique_ptr<std::string> parameter;
};

/* Takes every token and part; the GET list (null for none) is turned into
 * the block's features and deleted. */
ObjectBlock* makeObjectBlock(Token* object_type_name, Token* marks, Token* object_reference,
                             eRetrieval retrieval, eFirstLast first_last,
                             MonadSetRelationClause* clause, FFeatures* constraints,
                             GetFeatureList* get_list, Blocks* inner, bool not_exist);

#endif
