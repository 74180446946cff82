/*
 * What the grammar's rules of queries share: reading the value of a token
 * (and deleting the token), the parser's lists of names and integers, the
 * feature-with-parameter pair, and the making of an object block from its
 * written parts.
 */
#ifndef MONADEX_TQL_TQL_QUERY_GRAMMAR_H
#define MONADEX_TQL_TQL_QUERY_GRAMMAR_H

#include <cstdint>
#include <memory>
#include <string>

#include "monadex/foundation/string_list.h"
#include "monadex/foundation/token.h"
#include "monadex/query/tql_query.h"

class FFeatures;
class GetFeatureList;
class MonadSetRelationClause;

typedef ParserListNode<std::string> StringListNode;
typedef ParserListNode<int32_t> IntegerListNode;

/* The token's string value, taken over (an empty string when it has
 * none); the token is deleted. */
std::string* takeTokenString(Token* token);
/* The low 32 bits of the token's integer; the token is deleted. */
int32_t takeTokenInteger(Token* token);
/* A token made by a rule, such as an empty name for a missing one. */
Token* newTokenWithString(const std::string& text);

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
