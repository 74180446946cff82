/*
 * The statements on object types: CREATE, UPDATE and DROP OBJECT TYPE, and
 * the two bases other statements share: ObjectTypeStatement (about one
 * named object type) and ObjectTypesStatement (applied to one object type
 * or, for the word all in any case, to every one).
 *
 * The symbol pass finds the object type; its facts (id, range type,
 * monad uniqueness) stay in the statement for the later passes.  None of
 * these statements leaves a result.  Each changes the database all or
 * nothing: CREATE and DROP OBJECT TYPE through the database layer's own
 * transaction, the others through one of their own, which they begin only
 * when no transaction is open (inside BEGIN TRANSACTION the user commits or
 * rolls back).
 */
#ifndef MONADEX_TQL_TQL_OBJECT_TYPE_STATEMENTS_H
#define MONADEX_TQL_TQL_OBJECT_TYPE_STATEMENTS_H

#include <list>
#include <memory>
#include <string>

#include "monadex/foundation/monadex_types.h"
#include "monadex/omfdb/infos.h"
#include "monadex/omfdb/omf_types.h"
#include "monadex/tql/tql_feature_declarations.h"
#include "monadex/tql/tql_statement.h"

class ObjectTypeStatement : public Statement {
public:
  /* Takes the name. */
  ObjectTypeStatement(TQLExecEnv* env, std::string* object_type_name);
  ~ObjectTypeStatement() override;

  /* Looks the type up and keeps its facts; false when the database
   * failed. */
  virtual bool symbolObjectTypeExists(bool& exists);

protected:
  const std::string& getObjectTypeName() const { return *m_objectTypeName; }
  id_d_t getObjectTypeId() const { return m_objectTypeId; }
  eObjectRangeType getObjectRangeType() const { return m_rangeType; }
  eMonadUniquenessType getMonadUniquenessType() const { return m_uniqueness; }
  /* "Object type <name> does not exist.\n" and a false flag. */
  void reportMissingType(const std::string& name, bool& result);

private:
  std::unique_ptr<std::string> m_objectTypeName;
  id_d_t m_objectTypeId;
  eObjectRangeType m_rangeType;
  eMonadUniquenessType m_uniqueness;
};

class CreateObjectTypeStatement : public ObjectTypeStatement {
public:
  /* Takes the name and the declarations (null for none). */
  CreateObjectTypeStatement(TQLExecEnv* env, std::string* object_type_name,
                            eObjectRangeType range_type, eMonadUniquenessType uniqueness,
                            FeatureDeclaration* declarations, bool if_not_exists);
  ~CreateObjectTypeStatement() override;

  void weed(bool& result) override;
  bool symbol(bool& result) override;
  bool type(bool& result) override;
  bool exec() override;

private:
  std::unique_ptr<FeatureDeclaration> m_declarations;
  eObjectRangeType m_declaredRangeType;
  eMonadUniquenessType m_declaredUniqueness;
  bool m_ifNotExists;
  bool m_exists;
};

class UpdateObjectTypeStatement : public ObjectTypeStatement {
public:
  /* Takes the name and the updates. */
  UpdateObjectTypeStatement(TQLExecEnv* env, std::string* object_type_name,
                            FeatureUpdate* updates);
  ~UpdateObjectTypeStatement() override;

  void weed(bool& result) override;
  bool symbol(bool& result) override;
  bool type(bool& result) override;
  bool exec() override;

private:
  std::unique_ptr<FeatureUpdate> m_updates;
};

class DropObjectTypeStatement : public ObjectTypeStatement {
public:
  DropObjectTypeStatement(TQLExecEnv* env, std::string* object_type_name);
  ~DropObjectTypeStatement() override;

  bool symbol(bool& result) override;
  bool exec() override;
};

class ObjectTypesStatement : public Statement {
public:
  /* Copies the name; "all" in any case names every object type. */
  ObjectTypesStatement(TQLExecEnv* env, const std::string& object_type_name);
  ~ObjectTypesStatement() override;

  bool symbol(bool& result) override;
  /* execOneType for every type, then the set of all monads is read
   * again. */
  bool exec() override;

  /* Adds the type to the list when it exists; false when the database
   * failed. */
  virtual bool symbolObjectTypeExists(const std::string& object_type_name, bool& exists);

protected:
  /* The derived statement's work on one object type. */
  virtual bool execOneType(const ObjectTypeInfo& object_type) = 0;
  /* The name as written. */
  const std::string& getObjectTypeName() const { return m_objectTypeName; }
  /* The types found by the symbol pass, in the order they are worked. */
  const std::list<ObjectTypeInfo>& getObjectTypes() const { return m_objectTypes; }

private:
  std::list<ObjectTypeInfo> m_objectTypes;
  std::string m_objectTypeName;
};

#endif
