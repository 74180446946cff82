/*
 * The statements on whole databases, transactions and indices: CREATE,
 * INITIALIZE, USE, DROP and VACUUM DATABASE; BEGIN, COMMIT and ABORT
 * TRANSACTION; CREATE and DROP INDEXES.
 *
 * A database statement's symbol pass asks the backend whether the name
 * can name a database.  A transaction statement takes its step on the
 * backend and reports whether the step succeeded in a one-row table; a
 * refused step (a second BEGIN, a COMMIT without a transaction) is no
 * failure of the statement.  The other statements leave no result.
 */
#ifndef MONADEX_TQL_TQL_DATABASE_STATEMENTS_H
#define MONADEX_TQL_TQL_DATABASE_STATEMENTS_H

#include <memory>
#include <string>

#include "monadex/tql/tql_statement.h"
#include "tql_object_type_statements.h"

class OmfDB;

class DatabaseStatement : public Statement {
public:
  /* Takes the name. */
  DatabaseStatement(TQLExecEnv* env, std::string* database_name);
  ~DatabaseStatement() override;

  bool symbol(bool& result) override;
  eStatementAccess access() const override { return kStatementManages; }

protected:
  const std::string& getDatabaseName() const { return *m_databaseName; }

private:
  std::unique_ptr<std::string> m_databaseName;
};

/* A database statement with WITH KEY: an empty key opens a plain file. */
class WithKeyDatabaseStatement : public DatabaseStatement {
public:
  /* Takes the name and the key. */
  WithKeyDatabaseStatement(TQLExecEnv* env, std::string* database_name, std::string* key);
  ~WithKeyDatabaseStatement() override;

protected:
  const std::string& getKey() const { return *m_key; }

private:
  std::unique_ptr<std::string> m_key;
};

class CreateDatabaseStatement : public WithKeyDatabaseStatement {
public:
  /* Takes the texts; an empty encoding means the backend's default. */
  CreateDatabaseStatement(TQLExecEnv* env, std::string* database_name, std::string* key,
                          std::string* encoding);
  ~CreateDatabaseStatement() override;

  bool exec() override;

private:
  std::unique_ptr<std::string> m_encoding;
};

class InitializeDatabaseStatement : public WithKeyDatabaseStatement {
public:
  using WithKeyDatabaseStatement::WithKeyDatabaseStatement;
  bool exec() override;
};

class UseStatement : public WithKeyDatabaseStatement {
public:
  using WithKeyDatabaseStatement::WithKeyDatabaseStatement;
  bool exec() override;
};

class DropDatabaseStatement : public DatabaseStatement {
public:
  using DatabaseStatement::DatabaseStatement;
  bool exec() override;
};

class VacuumDatabaseStatement : public Statement {
public:
  VacuumDatabaseStatement(TQLExecEnv* env, bool analyze);
  bool exec() override;
  eStatementAccess access() const override { return kStatementManages; }

private:
  bool m_analyze;
};

/* One transaction step and the caption of the table that reports it. */
class TransactionStatement : public Statement {
public:
  bool exec() override;
  eStatementAccess access() const override { return kStatementManages; }
  bool refusedByTheDatabase() const override { return m_refused; }

protected:
  TransactionStatement(TQLExecEnv* env, bool (OmfDB::*step)(), const char* caption)
      : Statement(env), m_step(step), m_caption(caption), m_refused(false) {}

private:
  bool (OmfDB::*m_step)();
  const char* m_caption;
  bool m_refused;
};

class BeginTransactionStatement : public TransactionStatement {
public:
  explicit BeginTransactionStatement(TQLExecEnv* env);
};

class CommitTransactionStatement : public TransactionStatement {
public:
  explicit CommitTransactionStatement(TQLExecEnv* env);
};

class AbortTransactionStatement : public TransactionStatement {
public:
  explicit AbortTransactionStatement(TQLExecEnv* env);
};

/* The standard indices of one object type's objects table, or of all. */
class CreateIndexesStatement : public ObjectTypesStatement {
public:
  using ObjectTypesStatement::ObjectTypesStatement;

protected:
  bool execOneType(const ObjectTypeInfo& object_type) override;
};

class DropIndexesStatement : public ObjectTypesStatement {
public:
  using ObjectTypesStatement::ObjectTypesStatement;

protected:
  bool execOneType(const ObjectTypeInfo& object_type) override;
};

#endif
