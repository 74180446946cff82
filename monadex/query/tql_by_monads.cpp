/*
 * What a monad-set literal restricts.
 */
#include "monadex/query/tql_by_monads.h"

#include "monadex/foundation/string_func.h"
#include "monadex/foundation/table.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"

// The chain may be null; every method below checks m_chain before using it, so with no chain, weed
// leaves result as it was and m_som is not filled.
ByMonads::ByMonads(TQLMonadSetElement* chain) : m_chain(chain) {}

ByMonads::~ByMonads() {}

// result is in/out. Monotonicity is checked only when the positivity check left result true, so a
// chain that fails both checks reports only the positivity failure.
void ByMonads::weed(TQLExecEnv* env, bool& result) {
  if (m_chain) {
    m_chain->checkPositive(env, result);
    if (result) {
      m_chain->checkMonotonic(env, result);
    }
  }
}

// This runs the monotonicity check alone, and only when an earlier step left result true.
void ByMonads::weedMonotonic(TQLExecEnv* env, bool& result) {
  if (result && m_chain) {
    m_chain->checkMonotonic(env, result);
  }
}

// m_som is filled here and read by getObjectsHavingMonadsIn, so this must run first. It reports
// success whether or not there is a chain.
bool ByMonads::monads(TQLExecEnv*, bool& result) {
  if (m_chain) {
    m_chain->fillSetOfMonads(m_som);
  }
  result = true;
  return true;
}

/* The table's rows: object type name, first monad in the set, id_d. */
bool ByMonads::getObjectsHavingMonadsIn(TQLExecEnv* env, const std::string& object_type_name,
                                        eObjectRangeType range_type,
                                        std::list<id_d_t>& id_ds) {
  Table objects;
  // On a database failure this returns false, and id_ds keeps whatever it held before the call.
  if (!env->getDB()->getObjectsHavingMonadsInMonadSetBatched(object_type_name, m_som,
                                                             range_type, objects)) {
    return false;
  }
  for (TableIterator row = objects.iterator(); row.hasNext();) {
    // Column 3 is the id_d, the third of the columns listed above, so columns are numbered from 1.
    // Ids are appended, so entries already in id_ds are kept.
    id_ds.push_back(string2long(row.next().getColumn(3)));
  }
  return true;
}
