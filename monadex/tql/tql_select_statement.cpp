/*
 * The SELECT statement of topographic queries.
 */
#include "monadex/tql/tql_select_statement.h"

#include "monadex/query/tql_execution_environment.h"

SelectStatement::SelectStatement(TQLExecEnv* env, eFocusOrAll focus,
                                 TQLMonadSetElement* in_set, MaxRange* max_range,
                                 ReturningSpec* returning, Topograph* topograph)
    : Statement(env),
      m_focus(focus),
      m_in_set(in_set),
      m_max_range(max_range),
      m_returning(returning),
      m_topograph(topograph) {}

SelectStatement::SelectStatement(TQLExecEnv* env, eFocusOrAll focus,
                                 std::string* monad_set_name, MaxRange* max_range,
                                 ReturningSpec* returning, Topograph* topograph)
    : Statement(env),
      m_focus(focus),
      m_in_set(nullptr),
      m_monad_set_name(monad_set_name),
      m_max_range(max_range),
      m_returning(returning),
      m_topograph(topograph) {}

SelectStatement::~SelectStatement() { TQLMonadSetElement::deleteChain(m_in_set); }

void SelectStatement::weed(bool& valid) {
  m_max_range->weed(getExecEnv(), valid);
  if (valid) {
    m_topograph->weed(getExecEnv(), valid);
  }
}

bool SelectStatement::symbol(bool& valid) { return m_topograph->symbol(getExecEnv(), valid); }

/* The query's own blocks get the optional gaps between them. */
bool SelectStatement::type(bool& valid) {
  m_max_range->type(getExecEnv(), valid);
  if (!valid) {
    return true;
  }
  return m_topograph->type(getExecEnv(), false, valid);
}

/* Nothing may pass for a result before queries are evaluated. */
bool SelectStatement::exec() {
  getExecEnv()->getError().appendError("Topographic queries are not evaluated yet.\n");
  return false;
}
