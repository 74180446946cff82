/*
 * The statements that create objects: CREATE OBJECT FROM MONADS and FROM
 * ID_DS (one object), and CREATE OBJECTS WITH OBJECT TYPE (many objects of
 * one type in one bulk write).
 *
 * Each new object gets an id_d (the one written, or the next of the
 * database's sequence) and a value for every stored feature: the one
 * assigned, else the feature's stored default.  One object yields a table
 * with its id_d ("id_d"); a bulk write a table with the number of objects
 * it created ("object_count"), whatever the outcome.
 *
 * Each runs in one transaction, which it begins and ends itself unless the
 * user holds one open: a statement that fails leaves no object, no string
 * and no change of the monads or of the id_d sequence behind.  Its objects, and the values
 * they hold, are carved from the environment's arena and destroyed at the end of exec in every
 * outcome: memory grows with one statement's objects, never with the script.
 */
#ifndef MONADEX_TQL_TQL_OBJECT_STATEMENTS_H
#define MONADEX_TQL_TQL_OBJECT_STATEMENTS_H

#include <list>
#include <memory>
#include <string>

#include "monadex/foundation/monadex_types.h"
#include "monadex/foundation/monads.h"
#include "monadex/omfdb/infos.h"
#include "monadex/omfdb/omf_types.h"
#include "monadex/query/tql_monad_set_element.h"
#include "monadex/tql/tql_feature_env.h"
#include "monadex/tql/tql_object_specs.h"
#include "monadex/tql/tql_statement.h"

/* Resets features to the stored features of the list that are not
 * computed, each with its type rebuilt from its code, and resolves the
 * object spec's assignments against them.  False when the database
 * failed. */
bool fillFeatureEnv(TQLExecEnv* env, const std::list<FeatureInfo>& type_features,
                    FeatureEnv& features, ObjectSpecBase& spec);

/* The base of the two single-object statements. */
class CreateObjectStatement : public Statement {
public:
  /* Takes the object spec; id_d is NIL when none was written. */
  CreateObjectStatement(TQLExecEnv* env, id_d_t id_d, ObjectSpec* spec);
  ~CreateObjectStatement() override;

  void weed(bool& result) override;
  bool symbol(bool& result) override;
  bool type(bool& result) override;
  bool monads(bool& result) override;
  bool exec() override;

protected:
  /* The parts of the passes that depend on where the monads come from. */
  virtual void weedMonads(bool& result) = 0;
  virtual bool symbolMonads(bool& result) = 0;
  virtual bool fillMonads(SetOfMonads& som, bool& result) = 0;
  const ObjectSpec& getSpec() const { return *m_spec; }

private:
  id_d_t m_id_d;
  std::unique_ptr<ObjectSpec> m_spec;
  std::list<FeatureInfo> m_typeFeatures;
  FeatureEnv m_features;
  SetOfMonads m_monads;
};

class CreateObjectFromMonadsStatement : public CreateObjectStatement {
public:
  /* Takes the literal and the object spec. */
  CreateObjectFromMonadsStatement(TQLExecEnv* env, TQLMonadSetElement* elements, id_d_t id_d,
                                  ObjectSpec* spec);
  ~CreateObjectFromMonadsStatement() override;

protected:
  void weedMonads(bool& result) override;
  bool symbolMonads(bool& result) override;
  bool fillMonads(SetOfMonads& som, bool& result) override;

private:
  MonadSetElements m_elements;
};

class CreateObjectFromID_DsStatement : public CreateObjectStatement {
public:
  /* Takes the id_d list and the object spec. */
  CreateObjectFromID_DsStatement(TQLExecEnv* env, ID_D* id_ds, id_d_t id_d, ObjectSpec* spec);
  ~CreateObjectFromID_DsStatement() override;

protected:
  void weedMonads(bool& result) override;
  bool symbolMonads(bool& result) override;
  bool fillMonads(SetOfMonads& som, bool& result) override;

private:
  std::unique_ptr<ID_D> m_id_ds;
};

class CreateObjectsStatement : public Statement {
public:
  /* Takes the name and the chain of object specs (its head is the one
   * written last). */
  CreateObjectsStatement(TQLExecEnv* env, std::string* object_type_name,
                         ObjectSpecNoOT* specs);
  ~CreateObjectsStatement() override;

  void weed(bool& result) override;
  bool symbol(bool& result) override;
  bool type(bool& result) override;
  bool monads(bool& result) override;
  bool exec() override;

private:
  bool createObjects(int32_t& object_count);

  ObjectSpecNoOT* m_specs; /* owned, with every one written before it */
  std::unique_ptr<std::string> m_objectTypeName;
  std::list<FeatureInfo> m_typeFeatures;
  id_d_t m_objectTypeId;
  eObjectRangeType m_rangeType;
  FeatureEnv m_features;
};

#endif
