/*
 * The statements that change and remove objects: UPDATE OBJECTS and DELETE
 * OBJECTS, each BY ID_DS (the objects named) or BY MONADS (the objects
 * found through a set of monads).
 *
 * Each yields a table with one column "id_d" and one row per object it
 * touched, in the order it touched them; none is an error.  UPDATE OBJECTS
 * sets only the features assigned, of one object type, object by object:
 * a failure leaves the objects updated before it changed.  DELETE OBJECTS
 * runs in a transaction of its own unless the user holds one open, and
 * when it fails in its own it rolls back and its table loses its rows.
 * BY MONADS an update touches every object of the type with a monad in the
 * set, a delete only the objects lying within it, of one type or of all.
 */
#ifndef MONADEX_TQL_TQL_OBJECT_UPDATE_STATEMENTS_H
#define MONADEX_TQL_TQL_OBJECT_UPDATE_STATEMENTS_H

#include <list>
#include <memory>
#include <string>

#include "monadex/foundation/monadex_types.h"
#include "monadex/omfdb/infos.h"
#include "monadex/query/tql_by_monads.h"
#include "monadex/tql/tql_feature_env.h"
#include "monadex/tql/tql_object_specs.h"
#include "monadex/tql/tql_statement.h"
#include "tql_object_type_statements.h"

/* The base of the two UPDATE OBJECTS statements. */
class UpdateObjectsStatement : public Statement {
public:
  /* Takes the object spec. */
  UpdateObjectsStatement(TQLExecEnv* env, ObjectSpec* spec);
  ~UpdateObjectsStatement() override;

  void weed(bool& result) override;
  bool symbol(bool& result) override;
  bool type(bool& result) override;
  bool exec() override;

protected:
  /* The parts that depend on how the objects are named. */
  virtual void weedObjects(bool& result) = 0;
  virtual bool symbolObjects(bool& result);
  virtual void typeObjects(bool& result);
  /* The id_ds to update, in the order to update them. */
  virtual bool getID_Ds(std::list<id_d_t>& id_ds) = 0;
  const ObjectSpec& getSpec() const { return *m_spec; }

private:
  std::unique_ptr<ObjectSpec> m_spec;
  std::list<FeatureInfo> m_typeFeatures;
  FeatureEnv m_features;
};

class UpdateObjectsByID_DsStatement : public UpdateObjectsStatement {
public:
  /* Takes the id_d list and the object spec. */
  UpdateObjectsByID_DsStatement(TQLExecEnv* env, ID_D* id_ds, ObjectSpec* spec);
  ~UpdateObjectsByID_DsStatement() override;

protected:
  void weedObjects(bool& result) override;
  bool symbolObjects(bool& result) override;
  void typeObjects(bool& result) override;
  bool getID_Ds(std::list<id_d_t>& id_ds) override;

private:
  std::unique_ptr<ID_D> m_id_ds;
};

class UpdateObjectsByMonadsStatement : public UpdateObjectsStatement, public ByMonads {
public:
  /* Takes the literal and the object spec. */
  UpdateObjectsByMonadsStatement(TQLExecEnv* env, TQLMonadSetElement* elements,
                                 ObjectSpec* spec);
  ~UpdateObjectsByMonadsStatement() override;

  using ByMonads::monads;
  bool monads(bool& result) override;

protected:
  void weedObjects(bool& result) override;
  bool getID_Ds(std::list<id_d_t>& id_ds) override;
};

/* The base of the two DELETE OBJECTS statements. */
class DeleteObjectsStatement : public ObjectTypesStatement {
public:
  /* Copies the name ("all" for every type). */
  DeleteObjectsStatement(TQLExecEnv* env, const std::string& object_type_name);
  ~DeleteObjectsStatement() override;

  /* In a transaction of its own unless one is open. */
  bool exec() override;

protected:
  std::list<id_d_t>& getID_Ds() { return m_id_ds; }
  /* The words of the commit failure. */
  virtual const char* getCommitFailure() const = 0;

private:
  std::list<id_d_t> m_id_ds;
};

class DeleteObjectsByID_DsStatement : public DeleteObjectsStatement {
public:
  /* Takes the id_d list; copies the name. */
  DeleteObjectsByID_DsStatement(TQLExecEnv* env, ID_D* id_ds,
                                const std::string& object_type_name);
  ~DeleteObjectsByID_DsStatement() override;

  void weed(bool& result) override;
  bool symbol(bool& result) override;
  bool exec() override;

protected:
  bool execOneType(const ObjectTypeInfo& object_type) override;
  const char* getCommitFailure() const override;

private:
  std::unique_ptr<ID_D> m_id_dsWritten;
};

class DeleteObjectsByMonadsStatement : public DeleteObjectsStatement, public ByMonads {
public:
  /* Takes the literal; copies the name. */
  DeleteObjectsByMonadsStatement(TQLExecEnv* env, TQLMonadSetElement* elements,
                                 const std::string& object_type_name);
  ~DeleteObjectsByMonadsStatement() override;

  using ByMonads::monads;
  using ByMonads::weed;
  void weed(bool& result) override;
  bool monads(bool& result) override;

protected:
  bool execOneType(const ObjectTypeInfo& object_type) override;
  const char* getCommitFailure() const override;
};

#endif
