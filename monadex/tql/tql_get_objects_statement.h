/*
 * GET OBJECTS HAVING MONADS IN set [USING MONAD FEATURE f] [type (GET
 * features | GET ALL)]: every object of one object type that has a monad
 * in the set (or, with a monad feature, whose feature's set has one), as a
 * flat sheaf with one straw for the type, carrying the features asked for.
 *
 * The straw is the fetched instance set itself; its matched objects point
 * to a copy of an object block made for the statement, which the result
 * takes with the flat sheaf.  GET ALL asks for every feature of the type,
 * in the reverse of the database's order.
 */
#ifndef MONADEX_TQL_TQL_GET_OBJECTS_STATEMENT_H
#define MONADEX_TQL_TQL_GET_OBJECTS_STATEMENT_H

#include <memory>
#include <string>

#include "monadex/foundation/monads.h"
#include "monadex/query/tql_feature.h"
#include "monadex/query/tql_monad_set_element.h"
#include "tql_object_type_statements.h"

class GetFeatureList;
class ObjectBlockBase;

class GetObjectsHavingMonadsInStatement : public ObjectTypeStatement {
public:
  /* Each takes the literal (its head marked) and both names. */
  GetObjectsHavingMonadsInStatement(TQLExecEnv* env, TQLMonadSetElement* literal,
                                    std::string* object_type_name,
                                    std::string* monad_feature_name);
  /* GET ALL. */
  GetObjectsHavingMonadsInStatement(TQLExecEnv* env, TQLMonadSetElement* literal,
                                    std::string* object_type_name,
                                    std::string* monad_feature_name, bool all_features);
  /* GET features: the list stays the caller's. */
  GetObjectsHavingMonadsInStatement(TQLExecEnv* env, TQLMonadSetElement* literal,
                                    std::string* object_type_name,
                                    std::string* monad_feature_name,
                                    const GetFeatureList* get_list);
  ~GetObjectsHavingMonadsInStatement() override;

  void weed(bool& result) override;
  bool symbol(bool& result) override;
  bool type(bool& result) override;
  bool monads(bool& result) override;
  bool exec() override;
  eStatementAccess access() const override { return kStatementReads; }

private:
  bool symbolFeatures(bool& result);
  bool symbolObjectBlock(bool& result);

  MonadSetElements m_literal;
  SetOfMonads m_monads;
  bool m_allFeatures;
  std::unique_ptr<Feature> m_features; /* null for none */
  ObjectBlockBase* m_objectBlockCopy;  /* the environment's, then the result's */
  std::unique_ptr<std::string> m_monadFeatureName;
};

/* The test of a monad feature other than "monads" that GET OBJECTS HAVING
 * MONADS IN and GET AGGREGATE FEATURES share: it must be a set-of-monads
 * feature of the type.  A missing or wrong feature appends its message and
 * counts as a failure of the database (false). */
bool checkMonadFeature(TQLExecEnv* env, const std::string& monad_feature_name,
                       const std::string& object_type_name, id_d_t object_type_id);

#endif
