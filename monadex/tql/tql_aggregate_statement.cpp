/*
 * GET AGGREGATE FEATURES.
 */
#include "tql_aggregate_statement.h"

#include <list>
#include <memory>
#include <set>
#include <vector>

#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/inst.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_feature_constraints.h"
#include "monadex/query/tql_query.h"
#include "monadex/tql/tql_result.h"
#include "tql_get_objects_statement.h"

// Takes ownership of every pointer it is given.
GetAggregateFeaturesStatement::GetAggregateFeaturesStatement(
    TQLExecEnv* env, AggregateFeature* functions, TQLMonadSetElement* literal,
    std::string* monad_feature_name, std::string* object_type_name, FFeatures* constraints)
    : ObjectTypeStatement(env, object_type_name),
      m_functions(functions),
      m_literal(literal),
      m_monadFeatureName(monad_feature_name),
      m_constraints(constraints) {}

GetAggregateFeaturesStatement::~GetAggregateFeaturesStatement() {}

/* The constraints are numbered like the top constraints of a query's
 * block, so that what they refer to can be found by number. */
void GetAggregateFeaturesStatement::weed(bool& result) {
  TQLExecEnv* env = getExecEnv();
  // The literal is weeded first; the constraints and functions only if it passed.
  m_literal->weed(env, true, result);
  if (result && m_constraints) {
    env->registerNode(m_constraints.get());
    m_constraints->weed(env, result, m_constraints->getNodeNumber());
  }
  if (result) {
    m_functions->weed(env, result);
  }
}

// Steps in order: the object type exists, the functions, the feature list, the feature indices,
// then the object block. Each failure sets result false and returns true; false is returned only
// when a step could not be carried out.
bool GetAggregateFeaturesStatement::symbol(bool& result) {
  TQLExecEnv* env = getExecEnv();
  const std::string& name = getObjectTypeName();
  bool exists = false;
  if (!symbolObjectTypeExists(exists)) {
    return false;
  }
  if (!exists) {
    result = false;
    return true;
  }
  if (!m_functions->symbol(env, name, getObjectTypeId(), result)) {
    return false;
  }
  if (!result) {
    return true;
  }
  if (!symbolFeatureList(result)) {
    return false;
  }
  if (!result) {
    return true;
  }
  if (!symbolFeatureIndices(result)) {
    return false;
  }
  if (!result) {
    return true;
  }
  // The block takes the constraints, so m_constraints is null from here on. It also takes its own
  // copies of the object type name, the monad feature name and the feature chain.
  m_objectBlock.reset(new ObjectBlock(
      new std::string(name), new std::string(), new std::string(), kRetrieve, kFLNone,
      new MonadSetRelationClause(kMSOPartOf, new std::string(*m_monadFeatureName), kSubstrate),
      m_constraints.release(), m_features ? new Feature(*m_features) : nullptr, nullptr,
      false));
  if (!m_objectBlock->symbol(env, true, result)) {
    return false;
  }
  // The monad feature is checked only when the block passed.
  return !result || checkMonadFeature(env, *m_monadFeatureName, name, getObjectTypeId());
}

/* Every feature the functions and the constraints read, each once, in
 * descending order of name. */
bool GetAggregateFeaturesStatement::symbolFeatureList(bool& result) {
  // The std::set lowercases, deduplicates and sorts the names ascending. Each name is then put at
  // the head of the chain, which reverses the order: for names {a, b}, the chain reads b then a.
  TQLExecEnv* env = getExecEnv();
  std::set<std::string> names;
  for (const AggregateFeature* function = m_functions.get(); function;
       function = function->getNext()) {
    if (function->hasFeature()) {
      names.insert(lowercaseCopyOf(function->getFeature()->getFeatureName()));
    }
    if (function->hasFeatureComparison()) {
      function->getFeatureComparison()->addFeatureName(names);
    }
  }
  if (m_constraints) {
    // The constraints are symbol-checked before their names are collected.
    if (!m_constraints->symbol(env, getObjectTypeName(), getObjectTypeId(), result)) {
      return false;
    }
    if (!result) {
      return true;
    }
    m_constraints->collectFeatureNames(names);
  }
  for (const std::string& name : names) {
    m_features.reset(
        new Feature(new std::string(name), new std::string(), m_features.release()));
  }
  if (!m_features) {
    return true;
  }
  m_features->assignValueIndices(0);
  return m_features->symbol(env, getObjectTypeId(), result);
}

// Points each comparison and the constraints at positions in the chain's list of names. It always
// returns true; a name that is not found leaves result false, with a message.
bool GetAggregateFeaturesStatement::symbolFeatureIndices(bool& result) {
  std::vector<std::string> names;
  if (m_features) {
    m_features->appendHumanReadableNames(names);
  }
  for (AggregateFeature* function = m_functions.get(); function;
       function = function->getNext()) {
    if (function->hasFeatureComparison()) {
      function->getFeatureComparison()->setFeatureIndex(names, result);
      if (!result) {
        getExecEnv()->getError().appendError(
            "Symbol checking failed on one of the Aggregate Features.\n");
        return true;
      }
    }
  }
  if (m_constraints) {
    m_constraints->setFeatureIndices(names, result);
    if (!result) {
      getExecEnv()->getError().appendError(
          "Symbol checking failed on the Object Block's feature constraints.\n");
    }
  }
  return true;
}

// Enumerations of the feature chain first, then the object block, then the functions; the first
// failure stops the checks.
bool GetAggregateFeaturesStatement::type(bool& result) {
  TQLExecEnv* env = getExecEnv();
  if (m_features) {
    if (!m_features->lookupEnumerations(env, result)) {
      return false;
    }
    if (!result) {
      return true;
    }
  }
  if (!m_objectBlock->type(env, false, result)) {
    return false;
  }
  if (!result) {
    return true;
  }
  if (!m_functions->type(env, result)) {
    return false;
  }
  if (!result) {
    return true;
  }
  result = true;
  return true;
}

// Only the literal is read here; no check is made.
bool GetAggregateFeaturesStatement::monads(bool& result) {
  m_literal->fillSetOfMonads(m_monads);
  result = true;
  return true;
}

// The Inst is built with the chain's names. A BadMonadsException from the monad lookup gives an
// empty result and success, and a failed fetch gives an empty result and failure. Otherwise
// objects are fetched using the block's prequery and constraints as a filter.
bool GetAggregateFeaturesStatement::exec() {
  TQLExecEnv* env = getExecEnv();
  OmfDB* db = env->getDB();
  std::vector<std::string> names;
  std::list<FeatureInfo> infos;
  if (m_features) {
    m_features->appendHumanReadableNames(names);
    m_features->appendFeatureInfos(infos);
  }
  Inst inst(names);
  try {
    if (!env->getAll_m_1()) {
      return false;
    }
  } catch (const BadMonadsException&) {
    setResult(new TQLResult());
    return true;
  }
  if (!db->getInst(getObjectTypeName(), getObjectTypeId(), m_monads, env->getAll_m_1_set(),
                   m_objectBlock->getPrequeryString(), m_objectBlock->getOmfFFeatures(db),
                   infos, *m_monadFeatureName, kMSOPartOf, &inst)) {
    setResult(new TQLResult());
    return false;
  }
  // Indices are set after the fetch; a function whose feature is missing from the chain fails the
  // statement.
  if (!setFeatureIndices()) {
    return false;
  }
  inst.setMonads(env->getAll_m_1_set());
  accumulate(inst);
  setResult(resultTable());
  return true;
}

// COUNT(*) gets index -1. The constraint indices are recomputed against the same names, and
// whether every name was found is not checked here.
bool GetAggregateFeaturesStatement::setFeatureIndices() {
  for (AggregateFeature* function = m_functions.get(); function;
       function = function->getNext()) {
    int32_t index = -1;
    if (function->hasFeature() || function->hasFeatureComparison()) {
      index = m_features->findValueIndex(function->getFeatureName());
      if (index < 0) {
        return false;
      }
    }
    function->setFeatureIndex(index);
  }
  FFeatures* constraints = m_objectBlock->getFeatureConstraints();
  if (constraints) {
    std::vector<std::string> names;
    m_features->appendHumanReadableNames(names);
    bool found = true;
    constraints->setFeatureIndices(names, found);
  }
  return true;
}

// Each fetched object is tested against the constraints again; only the objects that pass reach
// the functions.
void GetAggregateFeaturesStatement::accumulate(const Inst& inst) {
  TQLExecEnv* env = getExecEnv();
  FFeatures* constraints = m_objectBlock->getFeatureConstraints();
  InstSkipListConstIterator objects = inst.getConstIterator();
  while (objects.hasNext()) {
    const InstObject& object = *objects.next();
    if (!constraints || constraints->exec(env, object)) {
      m_functions->exec(env, object);
    }
  }
}

// One row with one column per function in chain order: two functions give Column1 and Column2. The
// table is owned until it is returned, so a throw while building it frees it.
TQLResult* GetAggregateFeaturesStatement::resultTable() const {
  std::unique_ptr<TQLResult> owned(new TQLResult());
  TQLResult* result = owned.get();
  std::list<std::string> row;
  int32_t column = 0;
  for (const AggregateFeature* function = m_functions.get(); function;
       function = function->getNext()) {
    result->appendHeader("Column" + long2string(++column), kTCInteger, "");
    row.push_back(long2string(function->getResult()));
  }
  result->appendRow(row);
  return owned.release();
}
