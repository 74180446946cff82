/*
 * The SELECT statement of topographic queries.
 */
#include "monadex/tql/tql_select_statement.h"

#include <memory>
#include <set>
#include <string>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_R.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_result.h"

// The IN literal form; m_monad_set_name stays empty, so symbol looks no set up.
SelectStatement::SelectStatement(TQLExecEnv* env, eFocusOrAll focus,
                                 TQLMonadSetElement* in_set, MaxRange* max_range,
                                 ReturningSpec* returning, Topograph* topograph)
    : Statement(env),
      m_focus(focus),
      m_in_set(in_set),
      m_max_range(max_range),
      m_returning(returning),
      m_topograph(topograph) {}

// The named monad set form; with no literal, weed skips the range check and monads adds nothing
// from a literal, because symbol loads the set into m_substrate.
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

// Frees the literal chain; in the named form it is null.
SelectStatement::~SelectStatement() { TQLMonadSetElement::deleteChain(m_in_set); }

/* The monads pass fills the IN set, which refuses an inverted range: the
 * literal's ranges are checked here, as every statement that takes such a
 * literal checks them. */
void SelectStatement::weed(bool& valid) {
  // Each check after this one runs only while valid is still true.
  m_max_range->weed(getExecEnv(), valid);
  if (valid && m_in_set) {
    m_in_set->checkMonotonic(getExecEnv(), valid);
  }
  if (valid) {
    m_topograph->weed(getExecEnv(), valid);
  }
}

bool SelectStatement::symbol(bool& valid) {
  TQLExecEnv* env = getExecEnv();
  // Valid is reset here and falls to false only for a bad max range, a missing named set or the
  // topograph's own check; a false return reports a database failure.
  valid = true;
  m_max_range->symbol(env, valid);
  if (!valid) {
    return true;
  }
  if (m_monad_set_name) {
    const std::string& name = *m_monad_set_name;
    bool exists = false;
    // Besides reporting whether the set exists, this also fills m_substrate with its monads.
    if (!env->getDB()->monadSetExists(name, exists, m_substrate)) {
      env->getError().appendError("Database error getting arbitrary monad set '" + name +
                                  "'.");
      return false;
    }
    if (!exists) {
      valid = false;
      env->getError().appendError("Arbitrary monad set '" + name + "' does not exist.");
      return true;
    }
  }
  // A flat sheaf type that is missing is treated as an error and returns false, rather than
  // marking the statement invalid.
  if (m_returning->kind == kFlatSheaf && m_returning->object_types) {
    for (const std::string& name : m_returning->object_types->values()) {
      bool exists = false;
      id_d_t object_type_id = 0;
      eObjectRangeType range_type = kORTMultipleRange;
      eMonadUniquenessType uniqueness = kMUTWithoutUniqueMonads;
      if (!env->getDB()->objectTypeExists(name, exists, object_type_id, range_type,
                                          uniqueness)) {
        env->getError().appendError("DB error checking existence of object type name '" +
                                    name + "' in flat sheaf list.\n");
        return false;
      }
      if (!exists) {
        env->getError().appendError("Object type name '" + name +
                                    "' in flat sheaf list does not exist.\n");
        return false;
      }
      // Ids and names are kept in the order they were written, for flatten in exec.
      m_flat_sheaf_types.push_back(std::make_pair(object_type_id, name));
    }
  }
  return m_topograph->symbol(env, valid);
}

/* The query's own blocks get the optional gaps between them. */
bool SelectStatement::type(bool& valid) {
  m_max_range->type(getExecEnv(), valid);
  if (!valid) {
    return true;
  }
  return m_topograph->type(getExecEnv(), false, valid);
}

/* The substrate: the IN set within the monads of the database, unless a
 * relation clause tests against a monad set of its own. */
bool SelectStatement::monads(bool& valid) {
  TQLExecEnv* env = getExecEnv();
  if (m_in_set) {
    // The IN literal becomes the substrate; in the named form, the set loaded by symbol stays.
    m_in_set->fillSetOfMonads(m_substrate);
  }
  bool has_monads = true;
  try {
    // A false return is a database failure, while BadMonadsException means the database holds no
    // monads, which empties the substrate below.
    if (!env->getAll_m_1()) {
      return false;
    }
  } catch (const BadMonadsException&) {
    has_monads = false;
  }
  const SetOfMonads& all_m = env->getAll_m_1_set();
  if (!has_monads || all_m.isEmpty()) {
    m_substrate.clear();
  } else {
    std::set<std::string> names;
    m_topograph->collectMonadSetNames(names);
    // The substrate is narrowed only when the topograph names no monad set, or names only "monads"
    // in any case; for example, IN {1-10} with the database spanning 5-20 gives 5-10.
    if (names.empty() || (names.size() == 1 && strcmpNocase(*names.begin(), "monads") == 0)) {
      m_substrate = SetOfMonads::intersect(m_substrate, all_m);
    }
  }
  m_max_range->monads(env, valid);
  return true;
}

bool SelectStatement::exec() {
  TQLExecEnv* env = getExecEnv();
  if (!m_max_range->exec(env)) {
    return false;
  }
  Sheaf* sheaf = nullptr;
  // With an empty substrate there is nothing to query, so an empty sheaf is made and no copies are
  // handed on.
  if (m_substrate.isEmpty()) {
    env->setObjectBlockCopies(nullptr);
    sheaf = new Sheaf(true);
  } else {
    OmfDB* db = env->getDB();
    try {
      // Held across the whole query, and released by its destructor on every return or throw out
      // of the block.
      ReadGroup group(*db);
      /* A lone plain block reads its answer off its candidates, which are
       * then not fetched beforehand; nor does it share them, so it needs
       * no query keys (its pre-query string is made by the symbol pass). */
      ObjectBlock* packed = packedRetrievalBlock(env, m_topograph.get());
      if (!packed) {
        bool innermost_first = false;
        m_topograph->canUseInnermostFirst(innermost_first);
        // Under the default strategy R starts as the substrate, while under innermost first it
        // starts empty.
        const eAggregateQueryStrategy strategy =
            innermost_first ? kAQSInnermostFirst : kAQSDefault;
        m_topograph->prepareAggregateQuery(db, strategy);
        TreeSetOfMonads R;
        if (strategy == kAQSDefault) {
          R = TreeSetOfMonads(m_substrate);
        }
        if (!m_topograph->calculateAggregateMonads(env, R, m_substrate, strategy)) {
          return false;
        }
      }
      std::unique_ptr<ObjectBlockCopies> copies(new ObjectBlockCopies());
      m_topograph->collectObjectBlockBases(*copies);
      env->setObjectBlockCopies(std::move(copies));
      // U is the single range from the substrate's first monad to its last, gaps included; for
      // example, {1-3, 8-9} gives 1-9.
      const SetOfMonads U(m_substrate.first(), m_substrate.last());
      sheaf = packed ? R_topograph_packed(env, U, m_substrate, packed)
                     : R_topograph(env, U, m_substrate, m_max_range->getMaxRange(),
                                   m_topograph.get());
    } catch (const OmfDBException&) {
      // A database exception drops the copies and leaves no result.
      env->setObjectBlockCopies(nullptr);
      return false;
    }
  }
  /* Freed if its table cannot be made. */
  std::unique_ptr<Sheaf> owned(sheaf);
  // The TQLResult constructor takes the copies out of env; the sheaf is owned by the result only
  // after setResult, so the release follows it.
  setResult(new TQLResult(owned.get(), env));
  owned.release();
  if (m_returning->kind == kFlatSheaf) {
    // The return value of flatten is not checked, and the sheaf stays held in the result either
    // way.
    getResult()->flatten(m_flat_sheaf_types);
  }
  return true;
}
