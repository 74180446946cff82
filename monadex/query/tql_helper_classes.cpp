/*
 * Monad-set literals, ByMonads and WITH MAX RANGE.
 */
#include "monadex/query/tql_helper_classes.h"

#include <vector>

#include "monadex/foundation/string_func.h"
#include "monadex/foundation/table.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"

/*
 * TQLMonadSetElement
 */

TQLMonadSetElement::TQLMonadSetElement(monad_m first, monad_m last, TQLMonadSetElement* next,
                                       bool is_head)
    : m_first(first), m_last(last), m_next(next), m_isHead(is_head) {}

// A single monad m is stored as the range m-m.
TQLMonadSetElement::TQLMonadSetElement(monad_m monad, TQLMonadSetElement* next, bool is_head)
    : m_first(monad), m_last(monad), m_next(next), m_isHead(is_head) {}

/* One element after the other: a literal of a million ranges must not
 * recurse a million deep. */
TQLMonadSetElement::~TQLMonadSetElement() {
  // Only a head frees the chain. Each element is unmarked and unlinked before its delete, so its
  // own destructor returns at once and nothing recurses.
  if (!m_isHead) {
    return;
  }
  TQLMonadSetElement* element = m_next;
  while (element) {
    TQLMonadSetElement* next = element->m_next;
    element->m_next = nullptr;
    element->m_isHead = false;
    delete element;
    element = next;
  }
}

// Marks the given element as head so that deleting it frees the whole chain. A null chain is
// ignored.
void TQLMonadSetElementsDeleter::operator()(TQLMonadSetElement* chain) const {
  if (chain) {
    chain->setIsHead(true);
    delete chain;
  }
}

static std::string offendingElement(const TQLMonadSetElement* element) {
  return "The offending mse was " + long2string(element->getFirst()) + "-" +
         long2string(element->getLast()) + ".\n";
}

// Stops at the first element with a monad below 1, e.g. 0-5, and names it in the error. result is
// set true after each element that passes.
void TQLMonadSetElement::checkPositive(TQLExecEnv* env, bool& result) const {
  for (const TQLMonadSetElement* element = this; element; element = element->m_next) {
    if (element->m_first < 1 || element->m_last < 1) {
      result = false;
      env->getError().appendError(
          "All monads in a monad set must be positive (i.e., greater than or equal to 1).\n");
      env->getError().appendError(offendingElement(element));
      return;
    }
    result = true;
  }
}

// For example, 7-3 fails and is reported. result stays true only if every range passes.
void TQLMonadSetElement::checkMonotonic(TQLExecEnv* env, bool& result) const {
  for (const TQLMonadSetElement* element = this; element; element = element->m_next) {
    result = element->m_last >= element->m_first;
    if (!result) {
      env->getError().appendError("Range in monad set must be monotonic (i.e., in 'A - B',\n"
                                  "B must be greater than or equal to A).\n");
      env->getError().appendError(offendingElement(element));
      return;
    }
  }
}

// When check_positive is false, the caller's incoming result decides whether the monotonic check
// runs at all.
void TQLMonadSetElement::weed(TQLExecEnv* env, bool check_positive, bool& result) const {
  if (check_positive) {
    checkPositive(env, result);
  }
  if (result) {
    checkMonotonic(env, result);
  }
}

/* The ranges of a literal come in any order (the last written first):
 * the set takes them all in one merge. */
void TQLMonadSetElement::fillSetOfMonads(SetOfMonads& som) const {
  // Every range is collected first, so the set merges them in a single addRanges call.
  std::vector<MonadSetElement> ranges;
  for (const TQLMonadSetElement* element = this; element; element = element->m_next) {
    ranges.emplace_back(element->m_first, element->m_last);
  }
  som.addRanges(std::move(ranges));
}

/*
 * ByMonads
 */

ByMonads::ByMonads(TQLMonadSetElement* chain) : m_chain(chain) {}

ByMonads::~ByMonads() {}

// An empty chain leaves result as the caller set it.
void ByMonads::weed(TQLExecEnv* env, bool& result) {
  if (m_chain) {
    m_chain->checkPositive(env, result);
    if (result) {
      m_chain->checkMonotonic(env, result);
    }
  }
}

// Runs only when result is already true.
void ByMonads::weedMonotonic(TQLExecEnv* env, bool& result) {
  if (result && m_chain) {
    m_chain->checkMonotonic(env, result);
  }
}

// Adds the literal's ranges to m_som and always reports success.
bool ByMonads::monads(TQLExecEnv*, bool& result) {
  if (m_chain) {
    m_chain->fillSetOfMonads(m_som);
  }
  result = true;
  return true;
}

bool ByMonads::getObjectsHavingMonadsIn(TQLExecEnv* env, const std::string& object_type_name,
                                        eObjectRangeType range_type,
                                        std::list<id_d_t>& id_ds) {
  Table objects;
  if (!env->getDB()->getObjectsHavingMonadsInMonadSetBatched(object_type_name, m_som,
                                                             range_type, objects)) {
    return false;
  }
  for (TableIterator row = objects.iterator(); row.hasNext();) {
    // Column 3 of each row of the batched query is read as the object id.
    id_ds.push_back(string2long(row.next().getColumn(3)));
  }
  return true;
}

/*
 * MaxRange
 */

MaxRange::MaxRange(monad_m max_range)
    : m_maxRange(max_range),
      m_objectTypeId(NIL),
      m_rangeType(kORTMultipleRange),
      m_uniqueness(kMUTWithoutUniqueMonads),
      m_featureType(FEATURE_TYPE_INTEGER) {}

// Takes ownership of both strings and frees them after copying. The range starts at 0 until
// monads() asks the database.
MaxRange::MaxRange(std::string* object_type_name, std::string* feature_name) : MaxRange(0) {
  std::unique_ptr<std::string> type_name(object_type_name);
  std::unique_ptr<std::string> name(feature_name);
  m_objectTypeName = *type_name;
  m_featureName = *name;
}

MaxRange::~MaxRange() {}

// There is nothing to check at this stage.
void MaxRange::weed(TQLExecEnv*, bool& result) { result = true; }

bool MaxRange::symbol(TQLExecEnv* env, bool& result) {
  // An empty type name means a plain number was given. Marking it SET OF MONADS lets type() accept
  // it.
  if (m_objectTypeName.empty()) {
    m_featureType = FEATURE_TYPE_SET_OF_MONADS;
    result = true;
    return true;
  }
  bool exists = false;
  if (!env->getDB()->objectTypeExists(m_objectTypeName, exists, m_objectTypeId, m_rangeType,
                                      m_uniqueness)) {
    env->getError().appendError("DB error checking existence of object type name '" +
                                m_objectTypeName + "'.\n");
    return false;
  }
  if (!exists) {
    env->getError().appendError("Object type name '" + m_objectTypeName +
                                "' does not exist.\n");
    result = false;
    return true;
  }
  // Only the feature monads is accepted, compared case-insensitively; any other feature fails with
  // result false.
  if (strcmpNocase(m_featureName, "monads") == 0) {
    m_featureType = FEATURE_TYPE_SET_OF_MONADS;
    result = true;
  } else {
    m_featureType = FEATURE_TYPE_INTEGER;
    env->getError().appendError("On the WITH MAX RANGE clause, the feature " + m_featureName +
                                "\nis not 'monads'. Other monad sets have not yet been "
                                "implemented.\n");
    result = false;
  }
  return true;
}

bool MaxRange::type(TQLExecEnv* env, bool& result) {
  // Passes for the plain-number form or when symbol() found the monads feature.
  result = m_objectTypeName.empty() || m_featureType == FEATURE_TYPE_SET_OF_MONADS;
  if (!result) {
    env->getError().appendError("On the WITH MAX RANGE clause, the feature " + m_featureName +
                                "\nis not of type 'SET OF MONADS'.\n");
  }
  return true;
}

bool MaxRange::monads(TQLExecEnv* env, bool& result) {
  // The plain-number form keeps its given range. Otherwise m_maxRange is replaced by the largest
  // object length, using the range type that symbol() read, so symbol() must run first.
  if (!m_objectTypeName.empty() &&
      !env->getDB()->getLargestObjectLength(m_objectTypeName, m_rangeType, m_maxRange)) {
    env->getError().appendError(
        "Could not get largest object length for feature 'monads' on\nobject type name '" +
        m_objectTypeName + "' .\n");
    return false;
  }
  result = true;
  return true;
}

// All the work happens in the earlier passes, so exec has nothing to do.
bool MaxRange::exec(TQLExecEnv*) { return true; }
