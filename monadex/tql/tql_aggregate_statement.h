/*
 * GET AGGREGATE FEATURES f1, f2, ... FROM OBJECTS [IN set] [USING MONAD
 * FEATURE m] [type constraints]: the aggregate functions (MIN, MAX, SUM,
 * COUNT(*), COUNT of a comparison) over the objects of one type that lie
 * within the set and pass the constraints, as a table of one row with one
 * integer column per function, captioned Column1, Column2, ... in the
 * order of the function chain (the function written last first).
 *
 * The statement builds an object block of its own (part_of the set, the
 * constraints, and a GET list of every feature the functions and the
 * constraints read, in descending order of name), so that the fetch can
 * hand the constraints to the database as a filter; every fetched object
 * is tested against them again before it is counted.
 */
#ifndef MONADEX_TQL_TQL_AGGREGATE_STATEMENT_H
#define MONADEX_TQL_TQL_AGGREGATE_STATEMENT_H

#include <memory>
#include <string>

#include "monadex/foundation/monads.h"
#include "monadex/query/tql_feature.h"
#include "monadex/query/tql_monad_set_element.h"
#include "monadex/tql/tql_aggregate_feature.h"
#include "tql_object_type_statements.h"

class FFeatures;
class Inst;
class TQLResult;
class ObjectBlock;

class GetAggregateFeaturesStatement : public ObjectTypeStatement {
public:
  /* Takes the functions, the literal (its head marked), both names and the
   * constraints (null for none). */
  GetAggregateFeaturesStatement(TQLExecEnv* env, AggregateFeature* functions,
                                TQLMonadSetElement* literal, std::string* monad_feature_name,
                                std::string* object_type_name, FFeatures* constraints);
  ~GetAggregateFeaturesStatement() override;

  void weed(bool& result) override;
  bool symbol(bool& result) override;
  bool type(bool& result) override;
  bool monads(bool& result) override;
  bool exec() override;
  eStatementAccess access() const override { return kStatementReads; }

private:
  bool symbolFeatureList(bool& result);
  bool symbolFeatureIndices(bool& result);
  /* Where each function finds its feature in the fetched objects. */
  bool setFeatureIndices();
  /* Every object of the fetched set, through the constraints, into the
   * functions. */
  void accumulate(const Inst& inst);
  TQLResult* resultTable() const;

  std::unique_ptr<AggregateFeature> m_functions;
  MonadSetElements m_literal;
  std::unique_ptr<std::string> m_monadFeatureName;
  std::unique_ptr<FFeatures> m_constraints; /* until the block takes them */
  std::unique_ptr<Feature> m_features;      /* null for none */
  std::unique_ptr<ObjectBlock> m_objectBlock;
  SetOfMonads m_monads;
};

#endif
