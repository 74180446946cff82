/*
 * ByMonads: the base of statements, query blocks and object
 * object specs that a monad-set literal restricts.  It holds the literal
 * as written (owned; null when there is none) and, after the monads pass,
 * the set it stands for.
 *
 * The checks follow the passes' convention: the flag says whether the text
 * is valid, with the messages in the environment's error text; the return
 * value whether the database answered.
 */
#ifndef MONADEX_QUERY_TQL_BY_MONADS_H
#define MONADEX_QUERY_TQL_BY_MONADS_H

#include <list>
#include <string>

#include "monadex/foundation/monadex_types.h"
#include "monadex/foundation/monads.h"
#include "monadex/omfdb/infos.h"
#include "monadex/query/tql_monad_set_element.h"

class TQLExecEnv;

class ByMonads {
public:
  /* Takes the chain (null when there is none). */
  explicit ByMonads(TQLMonadSetElement* chain);
  ByMonads(const ByMonads&) = delete;
  ByMonads& operator=(const ByMonads&) = delete;
  virtual ~ByMonads();

  /* Positivity, then, while the flag is true, monotony. */
  virtual void weed(TQLExecEnv* env, bool& result);
  /* Monotony only, and only when the flag is already true. */
  virtual void weedMonotonic(TQLExecEnv* env, bool& result);
  /* Adds the literal's ranges to the set; the flag is true. */
  virtual bool monads(TQLExecEnv* env, bool& result);

  /* Appends the id_d of every object of the type that has a monad in the
   * set, each once. */
  bool getObjectsHavingMonadsIn(TQLExecEnv* env, const std::string& object_type_name,
                                eObjectRangeType range_type, std::list<id_d_t>& id_ds);

  const TQLMonadSetElement* getMSEChain() const { return m_chain.get(); }
  const SetOfMonads& getSOM() const { return m_som; }

private:
  MonadSetElements m_chain;
  SetOfMonads m_som;
};

#endif
