/*
 * CREATE OBJECT FROM MONADS, CREATE OBJECT FROM ID_DS and CREATE OBJECTS.
 */
#include "tql_object_statements.h"

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/inst_object.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_result.h"
#include "monadex/tql/tql_types.h"

// Passed to MONADEX_THROW together with the message, as the source of the exception.
static const char SOURCE[] = "tql_object";

using namespace tql;

/* The type a stored feature was declared with, rebuilt from its code. */
static bool typeOfStoredFeature(TQLExecEnv* env, FEATURE_TYPE code,
                                std::unique_ptr<TQLType>& type) {
  // Flag bits sit beside the base type in the code, so the with-index and from-set bits are read
  // first and then masked away, leaving only the base for the switch. For example, a string code
  // with the from-set bit set yields a kString type built with from_set true.
  const bool with_index = (code & FEATURE_TYPE_WITH_INDEX) != 0;
  const bool from_set = (code & FEATURE_TYPE_FROM_SET) != 0;
  const FEATURE_TYPE base = code & FEATURE_TYPE_BASE_MASK;
  switch (base) {
    case FEATURE_TYPE_INTEGER:
      type.reset(new TQLType(kInteger, with_index));
      break;
    case FEATURE_TYPE_STRING:
      type.reset(new TQLType(kString, from_set, with_index));
      break;
    case FEATURE_TYPE_ASCII:
      type.reset(new TQLType(kASCII, from_set, with_index));
      break;
    case FEATURE_TYPE_ID_D:
      type.reset(new TQLType(kID_D, with_index));
      break;
    case FEATURE_TYPE_ENUM:
    // Enum and list-of-enum share this branch. The enum's name is looked up by the full code, and
    // the list flag records whether the base was the list kind.
    case FEATURE_TYPE_LIST_OF_ENUM: {
      bool exists = false;
      std::string enum_name;
      // Only a failed database call ends the function here, and it does so by returning false to
      // the caller.
      if (!env->getDB()->enumExistsById(code, exists, enum_name)) {
        return false;
      }
      type.reset(new TQLType(new std::string(enum_name), base == FEATURE_TYPE_LIST_OF_ENUM,
                             with_index));
      break;
    }
    case FEATURE_TYPE_SET_OF_MONADS:
      type.reset(new TQLType(kSetOfMonads, false));
      break;
    case FEATURE_TYPE_LIST_OF_INTEGER:
      type.reset(new TQLType(kListOfInteger));
      break;
    case FEATURE_TYPE_LIST_OF_ID_D:
      type.reset(new TQLType(kListOfID_D));
      break;
    // An unknown base code throws instead of returning false, so callers see an exception rather
    // than the database-failure path.
    default:
      MONADEX_THROW(MonadexException, SOURCE, "Unknown FEATURE_TYPE.");
  }
  // The result is whatever the rebuilt type's own type pass reports, so a type that fails its
  // check makes fillFeatureEnv fail too.
  return type->type(env);
}

bool fillFeatureEnv(TQLExecEnv* env, const std::list<FeatureInfo>& type_features,
                    FeatureEnv& features, ObjectSpecBase& spec) {
  // There are two passes over the list. The first counts the stored features so that
  // features.reset can size the environment before any addFeature call.
  int32_t count = 0;
  for (const FeatureInfo& feature : type_features) {
    count += feature.getIsComputed() ? 0 : 1;
  }
  features.reset(count);
  int32_t index = 0;
  // index counts only stored features, so computed ones leave no gap. For features [a, computed b,
  // c], a gets index 0 and c gets index 1, matching the count of 2 from the first pass.
  for (const FeatureInfo& feature : type_features) {
    if (feature.getIsComputed()) {
      continue;
    }
    std::unique_ptr<TQLType> type;
    if (!typeOfStoredFeature(env, feature.getType(), type)) {
      return false;
    }
    // The type passes to the feature environment through release. On an earlier false return, the
    // unique_ptr still deletes the type.
    features.addFeature(index, feature, type.release());
    ++index;
  }
  // The spec's assignments are resolved only after every stored feature is in place, so they can
  // name any of them.
  spec.resolveFeatureIndices(features);
  return true;
}

// Callers append this message, leave result false and return true, which marks a user error rather
// than a database failure.
static void reportMissingObjectType(TQLExecEnv* env, const std::string& name) {
  env->getError().appendError("Object type " + name +
                              " does not exist.  Cannot create objects of non-existing "
                              "object type.\n");
}

// Appended when refreshing the environment's all_m_1 fails after the objects were written.
static const char kAllMonadsNotRefreshed[] = "Could not update all_m_1 after object creation.";

/*
 * CREATE OBJECT
 */

CreateObjectStatement::CreateObjectStatement(TQLExecEnv* env, id_d_t id_d, ObjectSpec* spec)
    : Statement(env), m_id_d(id_d), m_spec(spec) {}

CreateObjectStatement::~CreateObjectStatement() {}

// Each check runs only while result is still true, so the first failure decides the message. The
// monads check is left to the subclass.
void CreateObjectStatement::weed(bool& result) {
  m_spec->weed(getExecEnv(), result);
  if (result) {
    ObjectSpecBase::weedSpecialObjectTypes(getExecEnv(), m_spec->getObjectTypeName(), result);
  }
  if (result) {
    weedMonads(result);
  }
}

bool CreateObjectStatement::symbol(bool& result) {
  TQLExecEnv* env = getExecEnv();
  OmfDB* db = env->getDB();
  // An explicit id_d must not already be in use. NIL means the id_d will be drawn from the
  // sequence in exec.
  if (m_id_d != NIL) {
    bool exists = false;
    id_d_t object_type_id = NIL;
    // A false return means the database call failed. The exists flag carries the user-level
    // answer.
    if (!db->objectID_DExists(m_id_d, exists, object_type_id)) {
      return false;
    }
    if (exists) {
      env->getError().appendError("Object with id_d " + long2string(m_id_d) +
                                  " exists already.  Cannot create new object with same "
                                  "id_d.\n");
      result = false;
      return true;
    }
  }
  // The same two-level rule applies here: false means a database failure, while result false means
  // the object type is missing.
  if (!m_spec->symbolObjectTypeExists(env, result)) {
    return false;
  }
  if (!result) {
    reportMissingObjectType(env, m_spec->getObjectTypeName());
    return true;
  }
  // Features are loaded and resolved only once the type is known to exist, since both steps need
  // its id.
  if (!db->getFeaturesForObjectType(m_spec->getObjectTypeId(), m_typeFeatures) ||
      !fillFeatureEnv(env, m_typeFeatures, m_features, *m_spec)) {
    return false;
  }
  m_spec->symbolFeaturesExist(env, m_spec->getObjectTypeName(), m_features, result);
  if (!result) {
    return true;
  }
  // Defaults are added only after the check that every assigned feature exists, so they fill only
  // features the spec left unassigned.
  m_spec->addDefaultAssignments(m_features);
  return symbolMonads(result);
}

bool CreateObjectStatement::type(bool& result) {
  return m_spec->type(getExecEnv(), m_features, result);
}

bool CreateObjectStatement::monads(bool& result) {
  if (!fillMonads(m_monads, result)) {
    return false;
  }
  TQLExecEnv* env = getExecEnv();
  const eObjectRangeType range_type = m_spec->getObjectRangeType();
  // For single-range types, the monad set {1-3, 7} has two stretches and is rejected. For
  // single-monad types, {5} passes because first equals last, {5-6} fails, and an empty set fails.
  if (range_type == kORTSingleRange && !m_monads.hasOnlyOneRange()) {
    env->getError().appendError(
        "Object type has been declared WITH SINGLE RANGE OBJECTS, yet the monad set\n"
        "does not have exactly one stretch of monads.\n");
    result = false;
  } else if (range_type == kORTSingleMonad &&
             (m_monads.isEmpty() || m_monads.first() != m_monads.last())) {
    env->getError().appendError(
        "Object type has been declared WITH SINGLE MONAD OBJECTS, yet the monad set\n"
        "does not have exactly one monad.\n");
    result = false;
  }
  // Range violations are user errors: result is set to false, but true is returned.
  return true;
}

/* The id_d is taken in the transaction that stores the object: a failure
 * leaves the sequence as it was too. */
bool CreateObjectStatement::exec() {
  TQLExecEnv* env = getExecEnv();
  OmfDB* db = env->getDB();
  OwnTransaction transaction(*db);
  if (m_id_d == NIL) {
    if (!db->getNextObjectID_D(m_id_d)) {
      return false;
    }
  } else if (!db->setNextObjectID_DIfNotHigher(
                 static_cast<id_d_t>(static_cast<uint32_t>(m_id_d) + 1))) {
    return false;
  }
  std::list<FeatureInfo> infos;
  // Feature values are built from the resolved environment only now, after the type pass has
  // checked them.
  if (!m_spec->makeFeatureInfos(env, m_features, infos)) {
    return false;
  }
  if (!db->createObject(m_id_d, m_spec->getObjectTypeName(), m_spec->getObjectTypeId(),
                        m_monads, m_spec->getObjectRangeType(), infos) ||
      !transaction.commit()) {
    return false;
  }
  // The result table is built only after the commit, with the single header "id_d" and one row
  // holding the new object's id_d.
  TQLResult* result = new TQLResult();
  setResult(result);
  result->appendHeader("id_d", kTCID_D, "");
  result->startNewRow();
  result->append(id_d2string(m_id_d));
  // A refresh failure returns false even though the object is already committed and the table is
  // already set.
  if (!env->getAll_m_1()) {
    env->getError().appendError(kAllMonadsNotRefreshed);
    return false;
  }
  return true;
}

CreateObjectFromMonadsStatement::CreateObjectFromMonadsStatement(TQLExecEnv* env,
                                                                 TQLMonadSetElement* elements,
                                                                 id_d_t id_d, ObjectSpec* spec)
    : CreateObjectStatement(env, id_d, spec), m_elements(elements) {}

CreateObjectFromMonadsStatement::~CreateObjectFromMonadsStatement() {}

void CreateObjectFromMonadsStatement::weedMonads(bool& result) {
  m_elements->weed(getExecEnv(), true, result);
}

// Monads from a literal need no lookup in the symbol pass, and filling them cannot fail.
bool CreateObjectFromMonadsStatement::symbolMonads(bool&) { return true; }

bool CreateObjectFromMonadsStatement::fillMonads(SetOfMonads& som, bool&) {
  m_elements->fillSetOfMonads(som);
  return true;
}

CreateObjectFromID_DsStatement::CreateObjectFromID_DsStatement(TQLExecEnv* env, ID_D* id_ds,
                                                               id_d_t id_d, ObjectSpec* spec)
    : CreateObjectStatement(env, id_d, spec), m_id_ds(id_ds) {}

CreateObjectFromID_DsStatement::~CreateObjectFromID_DsStatement() {}

void CreateObjectFromID_DsStatement::weedMonads(bool& result) {
  m_id_ds->weed(getExecEnv(), result);
}

bool CreateObjectFromID_DsStatement::symbolMonads(bool& result) {
  return m_id_ds->symbolExist(getExecEnv(), result);
}

bool CreateObjectFromID_DsStatement::fillMonads(SetOfMonads& som, bool&) {
  // Each listed object's monads are read and unioned in, so overlapping objects add each monad
  // once: {1-3} and {2-5} give {1-5}. A failed lookup stops with false, and som keeps whatever was
  // gathered so far.
  for (const ID_D* element = m_id_ds.get(); element; element = element->getNext()) {
    SetOfMonads monads;
    if (!getExecEnv()->getDB()->getMonadsFromID_D(element->getID_D(),
                                                  element->getObjectTypeId(), monads)) {
      return false;
    }
    som.unionWith(monads);
  }
  return true;
}

/*
 * CREATE OBJECTS
 */

CreateObjectsStatement::CreateObjectsStatement(TQLExecEnv* env, std::string* object_type_name,
                                               ObjectSpecNoOT* specs)
    : Statement(env),
      m_specs(specs),
      m_objectTypeName(object_type_name),
      m_objectTypeId(NIL),
      m_rangeType(kORTMultipleRange) {}

// The spec chain is held by a raw pointer and released through deleteChain, together with every
// spec linked behind it.
CreateObjectsStatement::~CreateObjectsStatement() { ObjectSpecNoOT::deleteChain(m_specs); }

void CreateObjectsStatement::weed(bool& result) { m_specs->weedAll(getExecEnv(), result); }

bool CreateObjectsStatement::symbol(bool& result) {
  TQLExecEnv* env = getExecEnv();
  eMonadUniquenessType uniqueness = kMUTWithoutUniqueMonads;
  if (!ObjectSpecNoOT::objectTypeExists(env, *m_objectTypeName, result, m_objectTypeId,
                                        m_rangeType, uniqueness)) {
    return false;
  }
  if (!result) {
    reportMissingObjectType(env, *m_objectTypeName);
    return true;
  }
  if (!env->getDB()->getFeaturesForObjectType(m_objectTypeId, m_typeFeatures)) {
    return false;
  }
  // Computed features are dropped from m_typeFeatures itself, not only from the environment,
  // because this same list is handed to the database's bulk write in createObjects.
  m_typeFeatures.remove_if([](const FeatureInfo& f) { return f.getIsComputed(); });
  if (!fillFeatureEnv(env, m_typeFeatures, m_features, *m_specs)) {
    return false;
  }
  // symbolAll reports through result. A failed check is not a database failure, so true is
  // returned either way.
  m_specs->symbolAll(env, *m_objectTypeName, m_features, result);
  return true;
}

bool CreateObjectsStatement::type(bool& result) {
  return m_specs->typeAll(getExecEnv(), m_features, result);
}

bool CreateObjectsStatement::monads(bool& result) {
  // The range type found in symbol is passed down so that each spec's monads are checked against
  // the object type's declaration.
  m_specs->monadsAll(getExecEnv(), m_rangeType, result);
  return true;
}

/* The objects live in the arena; destroying them frees what their values
 * and sets own. */
namespace {
// Holds the objects of one bulk write. The destructor runs each object's destructor without
// freeing the memory, which belongs to the arena. Copying is deleted so that each destructor runs
// exactly once.
struct ObjectsToCreate {
  std::list<InstObject*> objects;
  ObjectsToCreate() = default;
  ObjectsToCreate(const ObjectsToCreate&) = delete;
  ObjectsToCreate& operator=(const ObjectsToCreate&) = delete;
  ~ObjectsToCreate() {
    for (InstObject* object : objects) {
      object->~InstObject();
    }
  }
};
}  // namespace

bool CreateObjectsStatement::exec() {
  // The table is set before the write so that a count row exists whether or not the objects were
  // created.
  TQLResult* result = new TQLResult();
  setResult(result);
  result->appendHeader("object_count", kTCInteger, "");
  result->startNewRow();
  int32_t object_count = 0;
  const bool created = createObjects(object_count);
  // The count is appended whatever createObjects returned. If makeInstObjects failed, the count is
  // still the 0 it started with.
  result->append(long2string(object_count));
  if (!created) {
    return false;
  }
  TQLExecEnv* env = getExecEnv();
  if (!env->getAll_m_1()) {
    env->getError().appendError(kAllMonadsNotRefreshed);
    return false;
  }
  return true;
}

/* The count is the one to show: 0 whenever the objects were rolled back,
 * which a failure always does: with the statement's own transaction, or in
 * a transaction of the caller's with the statement (StatementLock). */
bool CreateObjectsStatement::createObjects(int32_t& object_count) {
  TQLExecEnv* env = getExecEnv();
  OmfDB* db = env->getDB();
  OwnTransaction transaction(*db);
  // Declared after the transaction, so the objects are destroyed before the transaction object on
  // every return.
  ObjectsToCreate to_create;
  if (!m_specs->makeInstObjects(env, to_create.objects, m_features)) {
    env->getError().appendError(
        "Something went wrong while making list of objects to create.\n");
    return false;
  }
  if (!db->createObjects(*m_objectTypeName, m_objectTypeId, m_typeFeatures, to_create.objects,
                         m_rangeType, object_count)) {
    env->getError().appendError(
        "Something went wrong while creating objects. Some objects may have been\n"
        "created.  Be sure to check the object count in the result table.\n");
    // Any partial count the database call may have set is replaced by 0, matching the rollback
    // described above.
    object_count = 0;
    return false;
  }
  if (!transaction.commit()) {
    env->getError().appendError("Could not commit transaction.\n");
    // A failed commit also zeroes the count, because no object it wrote remains.
    object_count = 0;
    return false;
  }
  return true;
}
