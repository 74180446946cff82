/*
 * The SELECT statements that list what the database holds, each into a
 * table: SELECT ENUMERATIONS (the column "enum name"), SELECT OBJECT TYPES
 * ("object type"), SELECT OBJECTS AT a monad of one object type (the
 * id_ds of the objects starting there) and SELECT OBJECTS HAVING MONADS
 * IN a set of one object type or all of them ("object_type_name",
 * "monad_m", "id_d": one row per object with a monad in the set, its
 * first monad inside the set).
 *
 * They only read.  A database failure in exec leaves no result (SELECT
 * OBJECTS HAVING MONADS IN leaves its captions without rows); rows come in
 * the order the database layer gives them.
 */
#ifndef MONADEX_TQL_TQL_SELECT_LISTING_STATEMENTS_H
#define MONADEX_TQL_TQL_SELECT_LISTING_STATEMENTS_H

#include <memory>
#include <string>

#include "monadex/foundation/monadex_types.h"
#include "monadex/foundation/monads.h"
#include "monadex/query/tql_monad_set_element.h"
#include "monadex/tql/tql_statement.h"
#include "tql_object_type_statements.h"

class SelectEnumerationsStatement : public Statement {
public:
  explicit SelectEnumerationsStatement(TQLExecEnv* env) : Statement(env) {}
  bool exec() override;
  eStatementAccess access() const override { return kStatementReads; }
};

class SelectObjectTypesStatement : public Statement {
public:
  explicit SelectObjectTypesStatement(TQLExecEnv* env) : Statement(env) {}
  bool exec() override;
  eStatementAccess access() const override { return kStatementReads; }
};

class SelectObjectsAtStatement : public Statement {
public:
  /* Takes the name. */
  SelectObjectsAtStatement(TQLExecEnv* env, monad_m monad, std::string* object_type_name);
  ~SelectObjectsAtStatement() override;

  bool symbol(bool& result) override;
  bool exec() override;
  eStatementAccess access() const override { return kStatementReads; }

private:
  monad_m m_monad;
  std::unique_ptr<std::string> m_objectTypeName;
  id_d_t m_objectTypeId;
};

class SelectObjectsHavingMonadsInStatement : public ObjectTypesStatement {
public:
  /* Takes the literal (its head marked); the name may be "all". */
  SelectObjectsHavingMonadsInStatement(TQLExecEnv* env, TQLMonadSetElement* literal,
                                       const std::string& object_type_name);
  ~SelectObjectsHavingMonadsInStatement() override;

  void weed(bool& result) override;
  bool monads(bool& result) override;
  bool exec() override;
  eStatementAccess access() const override { return kStatementReads; }

protected:
  bool execOneType(const ObjectTypeInfo& object_type) override;

private:
  MonadSetElements m_literal;
  SetOfMonads m_monads;
};

#endif
