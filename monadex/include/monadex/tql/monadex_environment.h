/*
 * MonadexEnv: the one object through which the application reaches the
 * engine.
 *
 * Constructing it chooses the storage backend and opens the database, and
 * builds the output writer (over the standard output) and the execution
 * environment; deleting it closes the database.  executeString runs TQL
 * text; takeOverSheaf hands the caller the sheaf of the last statement.
 *
 * Backend kinds 1 to 3 (PostgreSQL, MySQL, SQLite 2) and unknown kinds are
 * refused with a MonadexException before anything is built.  A backend
 * that cannot open its database still constructs: the failure shows in the
 * statements that follow and in connectionOk.  The host name and the user
 * are not used; the password is the database key.
 */
#ifndef MONADEX_TQL_MONADEX_ENVIRONMENT_H
#define MONADEX_TQL_MONADEX_ENVIRONMENT_H

#include <cstdint>
#include <memory>
#include <string>

#include "monadex/foundation/charset.h"
#include "monadex/foundation/omf_output.h"
#include "monadex/omfdb/omf_types.h"

class OmfDB;
class Sheaf;
class TQLExecEnv;

class MonadexEnv {
public:
  MonadexEnv(eOutputKind output_kind, eCharset charset, const std::string& hostname,
             const std::string& user, const std::string& password,
             const std::string& initial_db, eBackendKind backend_kind);
  MonadexEnv(const MonadexEnv&) = delete;
  MonadexEnv& operator=(const MonadexEnv&) = delete;
  /* Flushes and deletes the writer, then closes the database. */
  virtual ~MonadexEnv();

  bool connectionOk();

  /* Runs the text; the database success.  compiler_success says whether
   * the text was valid TQL.  Statement failures never raise. */
  bool executeString(const std::string& text, bool& compiler_success, bool print_result,
                     bool report_error);

  /* The sheaf of the last statement, now the caller's; null when there is
   * none.  The statement and the rest of its result are deleted. */
  Sheaf* takeOverSheaf();

  /* The name of the constant with that value in that enumeration, as the
   * database has it. */
  virtual std::string getEnumConstNameFromValue(int32_t value, const std::string& enum_name,
                                                bool& db_success);

  TQLExecEnv* getExecEnv() const { return m_pEE.get(); }

private:
  std::unique_ptr<OmfDB> m_pDB;
  std::unique_ptr<OmfOutput> m_pOut;
  std::unique_ptr<TQLExecEnv> m_pEE;
};

#endif
