/*
 * The statements on sets of monads: MONAD SET CALCULATION works on literal
 * sets; CREATE, UPDATE and DROP MONAD SET keep named sets in the database;
 * GET MONAD SETS and SELECT MONAD SETS read them back; SELECT MIN_M and
 * SELECT MAX_M give the smallest and largest monad in use; GET MONADS FROM
 * OBJECTS gives the monads of objects named by id_d.  INSERT MONADS and
 * DELETE MONADS parse but are refused when weeded.
 *
 * Named sets are matched ignoring letter case (the database layer keeps
 * their names lower-cased); messages name a set as the statement wrote it.
 * The tables that list monads have one row per range, "mse_first" and
 * "mse_last", ranges ascending.  A name is never taken twice: CREATE MONAD
 * SET refuses a name that a stored set has, as CREATE SEGMENT does, since
 * two sets of one name could not be told apart.  UPDATE MONAD SET drops and
 * stores the set again in a transaction of its own when none is open.
 */
#ifndef MONADEX_TQL_TQL_MONAD_SET_STATEMENTS_H
#define MONADEX_TQL_TQL_MONAD_SET_STATEMENTS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_list.h"
#include "monadex/query/tql_monad_set_element.h"
#include "monadex/tql/tql_monad_set_chain.h"
#include "monadex/tql/tql_object_specs.h"
#include "monadex/tql/tql_statement.h"
#include "tql_object_type_statements.h"

class OmfDB;
class TQLResult;

/* UPDATE MONAD SET's operation: the set operations and REPLACE. */
const int32_t kSOReplace = 4;

/* The symbol check of a name to be given to a new monad set: a stored set
 * of that name makes the flag false with "... exists already.\nCannot
 * create.\n".  False when the database failed. */
bool symbolMonadSetIsNew(TQLExecEnv* env, const std::string& monad_set_name, bool& result);

class MonadSetStatement : public Statement {
public:
  /* Takes the name. */
  MonadSetStatement(TQLExecEnv* env, std::string* monad_set_name, bool must_exist);
  ~MonadSetStatement() override;

  /* With must-exist, the stored set is read; a missing set makes the flag
   * false. */
  bool symbol(bool& result) override;

protected:
  const std::string& getMonadSetName() const { return *m_monadSetName; }
  const SetOfMonads& getStoredSet() const { return m_storedSet; }

  /* Reads the set of that name into monads, with the messages for a
   * missing set and a failed look-up. */
  bool symbolMonadSetExists(const std::string& name, bool& result, SetOfMonads& monads);

private:
  std::unique_ptr<std::string> m_monadSetName;
  bool m_mustExist;
  SetOfMonads m_storedSet;
};

class CreateOrUpdateMonadSetStatement : public MonadSetStatement {
public:
  /* Takes the name, and the literal or the other set's name (one of the
   * two is null). */
  CreateOrUpdateMonadSetStatement(TQLExecEnv* env, std::string* monad_set_name,
                                  TQLMonadSetElement* elements, std::string* other_name,
                                  bool must_exist);
  ~CreateOrUpdateMonadSetStatement() override;

  void weed(bool& result) override;
  /* The literal becomes the new set. */
  bool monads(bool& result) override;

protected:
  bool hasOtherMonadSetName() const { return m_otherMonadSetName != nullptr; }
  const std::string& getOtherMonadSetName() const { return *m_otherMonadSetName; }
  /* Raises when both a literal and another set are given. */
  void checkOneOperand() const;
  SetOfMonads& getNewSet() { return m_newSet; }

private:
  std::unique_ptr<std::string> m_otherMonadSetName;
  MonadSetElements m_elements;
  SetOfMonads m_newSet;
};

class CreateMonadSetStatement : public CreateOrUpdateMonadSetStatement {
public:
  /* Takes the name and the literal. */
  CreateMonadSetStatement(TQLExecEnv* env, std::string* monad_set_name,
                          TQLMonadSetElement* elements);
  ~CreateMonadSetStatement() override;

  bool symbol(bool& result) override;
  bool exec() override;
};

class UpdateMonadSetStatement : public CreateOrUpdateMonadSetStatement {
public:
  /* Takes the name and the other set's name. */
  UpdateMonadSetStatement(TQLExecEnv* env, std::string* monad_set_name, int32_t operation,
                          std::string* other_name);
  /* Takes the name and the literal. */
  UpdateMonadSetStatement(TQLExecEnv* env, std::string* monad_set_name, int32_t operation,
                          TQLMonadSetElement* elements);
  ~UpdateMonadSetStatement() override;

  bool symbol(bool& result) override;
  bool exec() override;

private:
  int32_t m_operation;
};

class DropMonadSetStatement : public MonadSetStatement {
public:
  /* Takes the name. */
  DropMonadSetStatement(TQLExecEnv* env, std::string* monad_set_name);
  ~DropMonadSetStatement() override;

  bool exec() override;
};

class GetMonadSetsStatement : public Statement {
public:
  /* Takes the chain of names (null with ALL). */
  GetMonadSetsStatement(TQLExecEnv* env, ParserListNode<std::string>* names, bool all);
  ~GetMonadSetsStatement() override;

  bool symbol(bool& result) override;
  bool exec() override;
  eStatementAccess access() const override { return kStatementReads; }

private:
  std::unique_ptr<ParserListNode<std::string>> m_names;
  bool m_all;
  std::vector<std::string> m_namesToReport;
  std::vector<SetOfMonads> m_sets;
};

class SelectMonadSetsStatement : public Statement {
public:
  explicit SelectMonadSetsStatement(TQLExecEnv* env) : Statement(env) {}
  bool exec() override;
  eStatementAccess access() const override { return kStatementReads; }
};

class MonadSetCalculationStatement : public Statement {
public:
  /* Takes the chain of steps. */
  MonadSetCalculationStatement(TQLExecEnv* env, MonadSetChainElement* steps);
  ~MonadSetCalculationStatement() override;

  void weed(bool& result) override;
  bool exec() override;
  eStatementAccess access() const override { return kStatementReads; }

private:
  std::unique_ptr<MonadSetChainElement> m_steps;
};

/* SELECT MIN_M and SELECT MAX_M: one cell of type monad_m. */
class SelectMinMaxMStatement : public Statement {
public:
  SelectMinMaxMStatement(TQLExecEnv* env, bool (OmfDB::*getter)(monad_m&), const char* caption)
      : Statement(env), m_getter(getter), m_caption(caption) {}
  bool exec() override;
  eStatementAccess access() const override { return kStatementReads; }

private:
  bool (OmfDB::*m_getter)(monad_m&);
  const char* m_caption;
};

class SelectMinMStatement : public SelectMinMaxMStatement {
public:
  explicit SelectMinMStatement(TQLExecEnv* env);
};

class SelectMaxMStatement : public SelectMinMaxMStatement {
public:
  explicit SelectMaxMStatement(TQLExecEnv* env);
};

class GetMonadsStatement : public ObjectTypeStatement {
public:
  /* Takes the id_ds and the object type's name. */
  GetMonadsStatement(TQLExecEnv* env, ID_D* id_ds, std::string* object_type_name);
  ~GetMonadsStatement() override;

  bool symbol(bool& result) override;
  bool exec() override;
  eStatementAccess access() const override { return kStatementReads; }

private:
  std::unique_ptr<ID_D> m_id_ds;
};

/* INSERT MONADS and DELETE MONADS: accepted by the grammar, refused. */
class MonadsStatement : public Statement {
public:
  /* Takes the literal. */
  MonadsStatement(TQLExecEnv* env, TQLMonadSetElement* elements);
  ~MonadsStatement() override;

  void weed(bool& result) override;
  bool symbol(bool& result) override;
  bool exec() override;

private:
  MonadSetElements m_elements;
};

class InsertMonadsStatement : public MonadsStatement {
public:
  using MonadsStatement::MonadsStatement;
};

class DeleteMonadsStatement : public MonadsStatement {
public:
  using MonadsStatement::MonadsStatement;
};

/* A table of "mse_first" and "mse_last" after the given first columns:
 * the header is appended here. */
void appendMonadSetHeaders(TQLResult* result);

#endif
