/*
 * The statements that read features: SELECT FEATURES lists the features of
 * an object type (name, type, default, computed), GET FEATURES gives the
 * values of chosen features for objects named by id_d, and GET SET FROM
 * FEATURE lists the strings kept in the string set of a feature declared
 * FROM SET.
 *
 * Messages name the object type as the statement wrote it.  GET FEATURES
 * reports each object once, in the order the database layer gives them,
 * however often and in whatever order its id_d was written.
 */
#ifndef MONADEX_TQL_TQL_FEATURE_STATEMENTS_H
#define MONADEX_TQL_TQL_FEATURE_STATEMENTS_H

#include <memory>
#include <string>

#include "monadex/foundation/omf_value.h"
#include "monadex/query/tql_feature.h"
#include "monadex/query/tql_get_feature_list.h"
#include "monadex/tql/tql_object_specs.h"
#include "tql_object_type_statements.h"

class SelectFeaturesStatement : public ObjectTypeStatement {
public:
  /* Takes the name. */
  SelectFeaturesStatement(TQLExecEnv* env, std::string* object_type_name);
  ~SelectFeaturesStatement() override;

  bool symbol(bool& result) override;
  bool exec() override;
  eStatementAccess access() const override { return kStatementReads; }
};

class GetFeaturesStatement : public Statement {
public:
  /* Takes the id_ds and the name; the GET list stays the caller's. */
  GetFeaturesStatement(TQLExecEnv* env, const GetFeatureList* features, ID_D* id_ds,
                       std::string* object_type_name);
  ~GetFeaturesStatement() override;

  void weed(bool& result) override;
  bool symbol(bool& result) override;
  bool type(bool& result) override;
  bool exec() override;
  eStatementAccess access() const override { return kStatementReads; }

private:
  std::unique_ptr<ID_D> m_id_ds;
  std::unique_ptr<Feature> m_features;
  std::unique_ptr<std::string> m_objectTypeName;
  id_d_t m_objectTypeId;
  eObjectRangeType m_rangeType;
};

class GetSetFromFeatureStatement : public ObjectTypeStatement {
public:
  /* Takes both names. */
  GetSetFromFeatureStatement(TQLExecEnv* env, std::string* object_type_name,
                             std::string* feature_name);
  ~GetSetFromFeatureStatement() override;

  bool symbol(bool& result) override;
  bool type(bool& result) override;
  bool exec() override;
  eStatementAccess access() const override { return kStatementReads; }

private:
  std::unique_ptr<std::string> m_featureName;
  FEATURE_TYPE m_featureType;
};

#endif
