/*
 * The statements on enumerations: CREATE, UPDATE and DROP ENUMERATION,
 * SELECT ENUMERATION CONSTANTS and SELECT OBJECT TYPES USING ENUMERATION,
 * with the syntax-tree nodes that carry the constants of the first two.
 *
 * An enumeration is well formed when it has exactly one default, no label
 * twice and no value twice; the weed and symbol passes see to that before
 * the database is touched.  Without a DEFAULT the first constant declared
 * is the default; a constant without a value takes the value before it
 * plus one (the first one 1).  Labels are compared exactly, letter case
 * included.
 *
 * CREATE and UPDATE ENUMERATION change the database all or nothing: they
 * run in a transaction of their own when none is open (inside BEGIN
 * TRANSACTION the user commits or rolls back).  Only the two SELECTs make
 * a result.
 *
 * Chains of constants are built by the parser's prepending: the head is
 * the constant written last.  The passes handle them in written order.
 */
#ifndef MONADEX_TQL_TQL_ENUMERATION_STATEMENTS_H
#define MONADEX_TQL_TQL_ENUMERATION_STATEMENTS_H

#include <cstdint>
#include <memory>
#include <string>

#include "monadex/foundation/monadex_types.h"
#include "monadex/tql/tql_statement.h"

/* One constant of CREATE ENUMERATION. */
class ECDeclaration {
public:
  /* Takes the label and the given value (null when none was written). */
  ECDeclaration(bool is_default, std::string* name, int32_t* given_value, ECDeclaration* next);
  ECDeclaration(const ECDeclaration&) = delete;
  ECDeclaration& operator=(const ECDeclaration&) = delete;
  virtual ~ECDeclaration();

  /* The constant written before this one. */
  ECDeclaration* getNext() const { return m_next.get(); }
  void setNext(ECDeclaration* next) { m_next.reset(next); }
  bool getIsDefault() const { return m_isDefault; }
  void setIsDefault(bool is_default) { m_isDefault = is_default; }
  const std::string& getName() const { return *m_name; }
  const int32_t* getGivenValue() const { return m_givenValue.get(); }
  int32_t getValue() const { return m_value; }
  void setValue(int32_t value) { m_value = value; }

private:
  std::unique_ptr<ECDeclaration> m_next;
  bool m_isDefault;
  std::unique_ptr<std::string> m_name;
  std::unique_ptr<int32_t> m_givenValue;
  int32_t m_value;
};

enum eECUpdateKind : int32_t { kECUAdd = 0, kECUUpdate = 1, kECURemove = 2 };

/* One change of UPDATE ENUMERATION. */
class ECUpdate {
public:
  /* Takes the label. */
  ECUpdate(bool is_default, std::string* name, int32_t value, eECUpdateKind kind,
           ECUpdate* next);
  ECUpdate(const ECUpdate&) = delete;
  ECUpdate& operator=(const ECUpdate&) = delete;
  virtual ~ECUpdate();

  /* The change written before this one. */
  ECUpdate* getNext() const { return m_next.get(); }
  void setNext(ECUpdate* next) { m_next.reset(next); }
  bool getIsDefault() const { return m_isDefault; }
  const std::string& getName() const { return *m_name; }
  int32_t getValue() const { return m_value; }
  eECUpdateKind getKind() const { return m_kind; }

private:
  std::unique_ptr<ECUpdate> m_next;
  eECUpdateKind m_kind;
  std::unique_ptr<std::string> m_name;
  int32_t m_value;
  bool m_isDefault;
};

class EnumerationStatement : public Statement {
public:
  /* Takes the name. */
  EnumerationStatement(TQLExecEnv* env, std::string* enum_name);
  ~EnumerationStatement() override;

  /* Looks the enumeration up and keeps its id; a missing one is reported
   * when asked to.  False when the database failed. */
  bool symbolEnumerationExists(bool& exists, bool report_missing);

protected:
  const std::string& getEnumName() const { return *m_enumName; }
  id_d_t getEnumId() const { return m_enumId; }
  void setEnumId(id_d_t enum_id) { m_enumId = enum_id; }

private:
  std::unique_ptr<std::string> m_enumName;
  id_d_t m_enumId;
};

class CreateEnumerationStatement : public EnumerationStatement {
public:
  /* Takes the name and the constants. */
  CreateEnumerationStatement(TQLExecEnv* env, std::string* enum_name,
                             ECDeclaration* declarations);
  ~CreateEnumerationStatement() override;

  void weed(bool& result) override;
  bool symbol(bool& result) override;
  bool exec() override;

private:
  std::unique_ptr<ECDeclaration> m_declarations;
};

class UpdateEnumerationStatement : public EnumerationStatement {
public:
  /* Takes the name and the changes. */
  UpdateEnumerationStatement(TQLExecEnv* env, std::string* enum_name, ECUpdate* updates);
  ~UpdateEnumerationStatement() override;

  void weed(bool& result) override;
  bool symbol(bool& result) override;
  bool exec() override;

private:
  bool symbolLabels(bool& result);
  bool symbolDefaultRemoval(bool& result);
  bool symbolValuesAfterUpdate(bool& result);
  bool execChanges();

  std::unique_ptr<ECUpdate> m_updates;
};

class DropEnumerationStatement : public EnumerationStatement {
public:
  /* Takes the name. */
  DropEnumerationStatement(TQLExecEnv* env, std::string* enum_name);
  ~DropEnumerationStatement() override;

  bool symbol(bool& result) override;
  bool exec() override;
};

class SelectEnumerationConstantsStatement : public EnumerationStatement {
public:
  /* Takes the name. */
  SelectEnumerationConstantsStatement(TQLExecEnv* env, std::string* enum_name);
  ~SelectEnumerationConstantsStatement() override;

  bool symbol(bool& result) override;
  bool exec() override;
  eStatementAccess access() const override { return kStatementReads; }
};

class SelectObjectTypesUsingEnumerationStatement : public EnumerationStatement {
public:
  /* Takes the name. */
  SelectObjectTypesUsingEnumerationStatement(TQLExecEnv* env, std::string* enum_name);
  ~SelectObjectTypesUsingEnumerationStatement() override;

  bool symbol(bool& result) override;
  bool exec() override;
  eStatementAccess access() const override { return kStatementReads; }
};

#endif
