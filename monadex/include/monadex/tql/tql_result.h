/*
 * TQLResult: what a statement yields.
 *
 * A result is a Table and may in addition hold a Sheaf or a FlatSheaf (at
 * most one): statements that list or report fill the table, topographic
 * queries and GET OBJECTS HAVING MONADS IN leave a sheaf or flat sheaf and
 * an empty table.  A result that receives a sheaf or flat sheaf also takes
 * the copies of the query's blocks from the execution environment, since
 * the matched objects point into them.  The result owns what it holds,
 * unless the sheaf has been taken away.
 *
 * It writes itself in the writer's output kind and supplies the document
 * type declarations of the result document.
 */
#ifndef MONADEX_TQL_TQL_RESULT_H
#define MONADEX_TQL_TQL_RESULT_H

#include "monadex/foundation/table.h"
#include "monadex/query/tql_sheaf.h"

class OmfOutput;
class TQLExecEnv;

class TQLResult : public Table {
public:
  TQLResult();
  TQLResult(Sheaf* sheaf, TQLExecEnv* env);
  TQLResult(FlatSheaf* flat_sheaf, TQLExecEnv* env);
  TQLResult(const TQLResult&) = delete;
  TQLResult& operator=(const TQLResult&) = delete;
  ~TQLResult() override;

  bool isSheaf() const { return m_pSheaf != nullptr; }
  Sheaf* getSheaf() const { return m_pSheaf; }
  bool isFlatSheaf() const { return m_pFlatSheaf != nullptr; }
  FlatSheaf* getFlatSheaf() const { return m_pFlatSheaf; }
  void setDeleteSheaf(bool delete_sheaf) { m_bDeleteSheaf = delete_sheaf; }

  /* Replaces the sheaf by its flat form, by the listed object types or,
   * with none listed, by every type met.  False without a sheaf. */
  bool flatten(const FlatSheafObjectTypes& object_types);

  /* In the writer's output kind. */
  void print(OmfOutput* out) const;
  static void printDTD(OmfOutput* out);

private:
  Sheaf* m_pSheaf;
  FlatSheaf* m_pFlatSheaf;
  bool m_bDeleteSheaf;
  bool m_bDeleteFlatSheaf;
};

#endif
