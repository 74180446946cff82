/*
 * SelectStatement: SELECT ALL (or FOCUS) OBJECTS [IN set] [WITH MAX RANGE
 * ...] [RETURNING ...] WHERE query, the statement of a topographic query.
 *
 * It owns what the parser gives it: the monad-set literal of the IN clause
 * (the whole range 1-2100000000 when none is written) or the name of a
 * stored monad set, the max range, the returning clause and the query tree.
 *
 * The passes: weed and symbol check the clauses and the query tree (symbol
 * also loads a stored monad set and looks up the object types of FLAT
 * SHEAF ON); type checks the query's comparisons; monads makes the
 * substrate, the monads the query is confined to: the IN set, clipped to
 * the monads of the database unless a relation clause names a monad set
 * of its own.  exec prepares the query, runs retrieval over the substrate
 * and leaves a Sheaf (or, for RETURNING FLAT SHEAF, a FlatSheaf) as the
 * result.  A database failure anywhere in exec is the statement's database
 * error: exec returns false.
 */
#ifndef MONADEX_TQL_TQL_SELECT_STATEMENT_H
#define MONADEX_TQL_TQL_SELECT_STATEMENT_H

#include <cstdint>
#include <memory>
#include <string>

#include "monadex/foundation/string_list.h"
#include "monadex/query/tql_monad_set_element.h"
#include "monadex/query/tql_query.h"
#include "monadex/query/tql_sheaf.h"
#include "monadex/tql/tql_max_range.h"
#include "monadex/tql/tql_statement.h"

/* Whether the result is a full sheaf or a flat one. */
enum eReturningKind : int32_t { kFullSheaf = 0, kFlatSheaf = 1 };

/* The RETURNING clause: for a flat sheaf, the object types to keep (an
 * empty list for all of them). */
struct ReturningSpec {
  ReturningSpec(eReturningKind kind_, StringList* object_types_)
      : kind(kind_), object_types(object_types_) {}

  eReturningKind kind;
  std::unique_ptr<StringList> object_types; /* null for a full sheaf */
};

/* ALL or FOCUS; both select the same straws. */
enum eFocusOrAll : int32_t { kSelectFocus = 0, kSelectAll = 1 };

class SelectStatement : public Statement {
public:
  /* IN a monad-set literal (its head marked). */
  SelectStatement(TQLExecEnv* env, eFocusOrAll focus, TQLMonadSetElement* in_set,
                  MaxRange* max_range, ReturningSpec* returning, Topograph* topograph);
  /* IN the name of a stored monad set. */
  SelectStatement(TQLExecEnv* env, eFocusOrAll focus, std::string* monad_set_name,
                  MaxRange* max_range, ReturningSpec* returning, Topograph* topograph);
  ~SelectStatement() override;

  eFocusOrAll getFocusOrAll() const { return m_focus; }
  /* Exactly one of the two is set. */
  const TQLMonadSetElement* getInSet() const { return m_in_set; }
  const std::string* getMonadSetName() const { return m_monad_set_name.get(); }
  const MaxRange& getMaxRange() const { return *m_max_range; }
  const ReturningSpec& getReturning() const { return *m_returning; }
  Topograph* getTopograph() const { return m_topograph.get(); }

  /* The monads the query is confined to; filled by symbol (IN a stored
   * set) or monads. */
  const SetOfMonads& getSubstrate() const { return m_substrate; }

  void weed(bool& valid) override;
  bool symbol(bool& valid) override;
  bool type(bool& valid) override;
  bool monads(bool& valid) override;
  bool exec() override;
  eStatementAccess access() const override { return kStatementReads; }

private:
  eFocusOrAll m_focus;
  TQLMonadSetElement* m_in_set; /* owned: the chain's head */
  std::unique_ptr<std::string> m_monad_set_name;
  std::unique_ptr<MaxRange> m_max_range;
  std::unique_ptr<ReturningSpec> m_returning;
  std::unique_ptr<Topograph> m_topograph;
  SetOfMonads m_substrate;
  FlatSheafObjectTypes m_flat_sheaf_types;
};

#endif
