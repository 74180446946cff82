/*
 * Assignments, object specs and id_d lists: construction,
 * ownership and the passes of the object statements over them.
 */
#include "monadex/tql/tql_object_specs.h"

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "monadex/foundation/kept_records.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/foundation/string_list.h"
#include "monadex/omfdb/inst_object.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_chain.h"
#include "monadex/tql/tql_feature_env.h"

// The source name carried by the exceptions thrown here.
static const char SOURCE[] = "tql_helper_classes";

using namespace tql;

// Walks the assignments through their next links, using the order that TextOrder gives.
static TextOrder<FeatureAssignment> assignmentsInTextOrder(FeatureAssignment* head) {
  return TextOrder<FeatureAssignment>(head, [](FeatureAssignment* a) { return a->getNext(); });
}

static TextOrder<ID_D> id_dsInTextOrder(ID_D* head) {
  return TextOrder<ID_D>(head, [](ID_D* i) { return i->getNext(); });
}

/*
 * FeatureAssignment
 */

FeatureAssignment::FeatureAssignment(std::string* feature_name, Expression* value,
                                     FeatureAssignment* next)
    : m_next(next),
      m_featureName(feature_name),
      m_featureIndex(-1),
      m_value(value),
      m_isComputed(false) {
  // Names are lower-cased here and hasFeature compares exactly, so a name passed to it must be
  // lower-case to match.
  makeLowercase(*m_featureName);
}

/* The assignments of a statement of a few thousand objects. */
typedef KeptRecords<FeatureAssignment, 4096> KeptAssignments;

// Records come from the KeptAssignments pool; the sized delete gives each one back with the same
// size.
void* FeatureAssignment::operator new(size_t size) { return KeptAssignments::take(size); }

void FeatureAssignment::operator delete(void* record, size_t size) noexcept {
  KeptAssignments::give(record, size);
}

FeatureAssignment::~FeatureAssignment() {
  // Next links are moved out before each node is freed, so a long list is freed in a loop rather
  // than by nested destructor calls.
  std::unique_ptr<FeatureAssignment> rest = std::move(m_next);
  while (rest) {
    rest = std::move(rest->m_next);
  }
}

bool FeatureAssignment::hasFeature(const std::string& feature_name) const {
  // Searches the whole list from this node, comparing the lower-cased names.
  for (const FeatureAssignment* assignment = this; assignment;
       assignment = assignment->m_next.get()) {
    if (*assignment->m_featureName == feature_name) {
      return true;
    }
  }
  return false;
}

void FeatureAssignment::resolveIndices(const FeatureEnv& features) {
  for (FeatureAssignment* assignment : assignmentsInTextOrder(this)) {
    // Unknown names get -1 here; symbolFeaturesExist reports them later.
    assignment->m_featureIndex =
        features.findFeatureIndexOrMinusOne(*assignment->m_featureName);
  }
}

void FeatureAssignment::weed(TQLExecEnv* env, bool& result) {
  for (FeatureAssignment* assignment : assignmentsInTextOrder(this)) {
    const std::string& name = *assignment->m_featureName;
    // Any feature with a computed kind is read-only, and weeding stops at the first one.
    if (computedFeatureKindOf(name) != kCFKNone) {
      env->getError().appendError("Cannot assign to feature '" + name +
                                  "', since this feature is read-only.\n");
      result = false;
      return;
    }
    assignment->m_value->weed(env, result);
    if (!result) {
      return;
    }
  }
}

bool FeatureAssignment::type(TQLExecEnv* env, const FeatureEnv& features, bool& result) {
  for (FeatureAssignment* assignment : assignmentsInTextOrder(this)) {
    // Expects an index that is already resolved and not -1: resolveIndices and symbolFeaturesExist
    // must run before type.
    const TQLType* target = features.findTQLType(assignment->m_featureIndex);
    // False means the type check itself failed. A false flag means the types do not match; that
    // case is reported with the expression's text and stops at the first mismatch.
    if (!assignment->m_value->type(env, *target, result)) {
      return false;
    }
    if (!result) {
      std::string text;
      assignment->m_value->toString(env, text, false);
      env->getError().appendError("There was type incompatibility between the feature " +
                                  *assignment->m_featureName + " and its assignment '" + text +
                                  "'\n");
      return true;
    }
  }
  return true;
}

/* The value as the feature's kind stores it. */
static void constructValue(const Expression& value, eTQLTypeKind kind, OmfValue* room) {
  // Builds the value in place in room, which the caller has already emptied; the feature's kind
  // picks the OmfValue constructor.
  switch (kind) {
    case kInteger:
      new (room) OmfValue(kEVInt, value.getInteger());
      return;
    case kID_D:
      new (room) OmfValue(kEVID_D, value.getInteger());
      return;
    case kEnumeration:
      if (value.getKind() != kExprIdentifier) {
        MONADEX_THROW(MonadexException, SOURCE, "Type is not kExprIdentifier");
      }
      new (room) OmfValue(kEVEnum, value.getEnumValue());
      return;
    case kListOfInteger:
    case kListOfEnumeration: {
      IntegerList* list = value.getIntegerListCopy();
      // A missing list copy is stored as a new empty list.
      new (room) OmfValue(kEVListOfInteger, list != nullptr ? list : new IntegerList());
      return;
    }
    case kListOfID_D: {
      IntegerList* list = value.getIntegerListCopy();
      new (room) OmfValue(kEVListOfID_D, list != nullptr ? list : new IntegerList());
      return;
    }
    case kSetOfMonads:
      new (room) OmfValue(value.getSetOfMonads());
      return;
    case kString:
    case kASCII:
      new (room) OmfValue(value.getString());
      return;
  }
  // Reached only for a kind that none of the cases above handles.
  MONADEX_THROW(MonadexException, SOURCE, "Unknown type kind");
}

/* The slots hold values already; a feature assigned twice keeps the value
 * written last. */
void FeatureAssignment::makeValues(const FeatureEnv& features, OmfValue* values) const {
  for (FeatureAssignment* assignment :
       assignmentsInTextOrder(const_cast<FeatureAssignment*>(this))) {
    const int32_t index = assignment->m_featureIndex;
    // The old value is destroyed before the new one is built in its slot. In text order a later
    // assignment overwrites an earlier one, so x := 1, x := 2 leaves 2 in the slot.
    values[index].~OmfValue();
    constructValue(*assignment->m_value, features.findTQLType(index)->getKind(),
                   values + index);
  }
}

/* Whether a feature assigned here is assigned again later in the text (an
 * assignment nearer the head). */
static bool isAssignedAgain(const FeatureAssignment* head,
                            const FeatureAssignment* assignment) {
  // Walks from the head up to the assignment. With head C then B then A, where C and A both set
  // index 3, A is skipped because C is met first, and C's value is kept.
  for (const FeatureAssignment* later = head; later != assignment; later = later->getNext()) {
    if (later->getFeatureIndex() == assignment->getFeatureIndex()) {
      return true;
    }
  }
  return false;
}

/* A feature assigned twice keeps the value written last, as in bulk. */
bool FeatureAssignment::makeFeatureInfos(TQLExecEnv* env, const FeatureEnv& features,
                                         std::list<FeatureInfo>& infos) const {
  for (FeatureAssignment* assignment :
       assignmentsInTextOrder(const_cast<FeatureAssignment*>(this))) {
    if (isAssignedAgain(this, assignment)) {
      continue;
    }
    std::string text;
    // toString is asked for the stored form (true); a failure aborts with false.
    if (!assignment->m_value->toString(env, text, true)) {
      return false;
    }
    const TQLType* target = features.findTQLType(assignment->m_featureIndex);
    infos.push_back(
        FeatureInfo(*assignment->m_featureName, "", target->getFeatureType(), text));
  }
  return true;
}

/*
 * Object specs
 */

ObjectSpecBase::ObjectSpecBase(FeatureAssignment* assignments) : m_assignments(assignments) {}

ObjectSpecBase::~ObjectSpecBase() {}

void ObjectSpecBase::resolveFeatureIndices(const FeatureEnv& features) {
  if (m_assignments) {
    m_assignments->resolveIndices(features);
  }
}

void ObjectSpecBase::prependAssignment(FeatureAssignment* assignment) {
  // The new assignment becomes the head and takes over the old list through its next link.
  assignment->setNext(m_assignments.release());
  m_assignments.reset(assignment);
}

void ObjectSpecBase::weed(TQLExecEnv* env, bool& result) {
  if (m_assignments) {
    m_assignments->weed(env, result);
  }
}

void ObjectSpecBase::weedSpecialObjectTypes(TQLExecEnv* env,
                                            const std::string& object_type_name,
                                            bool& result) {
  // The comparison ignores case, so "ALL_M" is refused as well.
  for (const char* special : {"all_m", "pow_m", "any_m"}) {
    if (strcmpNocase(object_type_name, special) == 0) {
      env->getError().appendError("Cannot create object of type " + std::string(special) +
                                  ", since this object type is a special object type, "
                                  "implicitly defined.\n");
      result = false;
      return;
    }
  }
}

void ObjectSpecBase::symbolFeaturesExist(TQLExecEnv* env, const std::string& object_type_name,
                                         const FeatureEnv& features, bool& result) {
  // The flag is reset and every assignment is checked, so each unknown feature is reported, not
  // just the first. Known ones get their computed mark, which checkNotComputed reads later.
  result = true;
  for (FeatureAssignment* assignment = m_assignments.get(); assignment;
       assignment = assignment->getNext()) {
    const int32_t index = assignment->getFeatureIndex();
    if (index == -1) {
      env->getError().appendError("Object type " + object_type_name +
                                  " does not have feature " + assignment->getFeatureName() +
                                  ".\n");
      result = false;
    } else {
      assignment->setIsComputed(features.getFeatureInfoConstRef(index).getIsComputed());
    }
  }
}

/* The text is owned until the expression takes it (its allocation comes
 * before its arguments are let go). */
static Expression* newTextExpression(const std::string& text, eExprKind kind) {
  // The unique_ptr frees the text if allocating the Expression throws.
  std::unique_ptr<std::string> owned(new std::string(text));
  return new Expression(owned.release(), kind);
}

/* The stored default as a written value would give it. */
static Expression* defaultExpression(const FeatureInfo& feature) {
  const std::string& text = feature.getDefaultValue();
  // Only the base type bits choose the default's form.
  switch (feature.getType() & FEATURE_TYPE_BASE_MASK) {
    case FEATURE_TYPE_INTEGER:
    case FEATURE_TYPE_ID_D:
      // The stored text is parsed and its low 32 bits kept, the same way a written number is read.
      return new Expression(
          static_cast<int32_t>(static_cast<uint32_t>(string2longlong(text))));
    case FEATURE_TYPE_STRING:
    case FEATURE_TYPE_ASCII:
      return newTextExpression(text, kExprString);
    case FEATURE_TYPE_ENUM:
      return newTextExpression(text, kExprIdentifier);
    case FEATURE_TYPE_SET_OF_MONADS: {
      SetOfMonads som;
      // The set is parsed from its stored text.
      som.fromString(text);
      return new Expression(som);
    }
    case FEATURE_TYPE_LIST_OF_INTEGER:
    case FEATURE_TYPE_LIST_OF_ID_D:
    case FEATURE_TYPE_LIST_OF_ENUM:
      // List features get an empty Expression; their stored default text is not read.
      return new Expression();
    default:
      MONADEX_THROW(MonadexException, SOURCE, "Unknown FEATURE_TYPE.");
  }
}

/* An assignment carries a feature's name exactly when it resolved to the
 * feature's index, which is cheaper to compare once per object in bulk. */
static bool isAssigned(const FeatureAssignment* assignments, int32_t index) {
  for (const FeatureAssignment* assignment = assignments; assignment;
       assignment = assignment->getNext()) {
    if (assignment->getFeatureIndex() == index) {
      return true;
    }
  }
  return false;
}

void ObjectSpecBase::addDefaultAssignments(const FeatureEnv& features) {
  // Every feature that is neither computed nor assigned gets an assignment carrying its default,
  // so each object ends up with every stored feature assigned.
  for (int32_t index = 0; index < features.getNoOfFeatures(); ++index) {
    const FeatureInfo& feature = features.getFeatureInfoConstRef(index);
    if (feature.getIsComputed() || isAssigned(m_assignments.get(), index)) {
      continue;
    }
    /* Each part owned until the assignment takes it: the assignment's own
     * allocation comes before its arguments are let go. */
    std::unique_ptr<std::string> name(new std::string(feature.getHumanReadableFeatureName()));
    std::unique_ptr<Expression> value(defaultExpression(feature));
    FeatureAssignment* assignment =
        new FeatureAssignment(name.release(), value.release(), nullptr);
    prependAssignment(assignment);
    // The index is set directly because resolveIndices has already run on the written assignments.
    assignment->setFeatureIndex(features.findFeatureIndex(assignment->getFeatureName()));
  }
}

void ObjectSpecBase::checkNotComputed(TQLExecEnv* env, bool& result) {
  for (FeatureAssignment* assignment : assignmentsInTextOrder(m_assignments.get())) {
    // The computed mark is set in symbolFeaturesExist, so that must run first; the check stops at
    // the first computed feature.
    if (assignment->getIsComputed()) {
      env->getError().appendError("Feature " + assignment->getFeatureName() +
                                  " is a computed feature.  Cannot assign to a computed "
                                  "feature.\n");
      result = false;
      return;
    }
  }
}

bool ObjectSpecBase::type(TQLExecEnv* env, const FeatureEnv& features, bool& result) {
  // With no assignments the answer is true and the flag is left as it was.
  return !m_assignments || m_assignments->type(env, features, result);
}

bool ObjectSpecBase::makeFeatureInfos(TQLExecEnv* env, const FeatureEnv& features,
                                      std::list<FeatureInfo>& infos) const {
  return !m_assignments || m_assignments->makeFeatureInfos(env, features, infos);
}

ObjectSpec::ObjectSpec(std::string* object_type_name, FeatureAssignment* assignments)
    : ObjectSpecBase(assignments),
      m_objectTypeName(object_type_name),
      m_objectTypeId(NIL),
      m_rangeType(kORTMultipleRange),
      m_uniqueness(kMUTWithoutUniqueMonads) {}

ObjectSpec::~ObjectSpec() {}

bool ObjectSpec::symbolObjectTypeExists(TQLExecEnv* env, bool& result) {
  // The existence lands in result, and the type id, range type and uniqueness are filled in; false
  // only on a database failure.
  return env->getDB()->objectTypeExists(*m_objectTypeName, result, m_objectTypeId, m_rangeType,
                                        m_uniqueness);
}

void ObjectSpec::setObjectTypeInfo(id_d_t object_type_id, eObjectRangeType range_type,
                                   eMonadUniquenessType uniqueness) {
  m_objectTypeId = object_type_id;
  m_rangeType = range_type;
  m_uniqueness = uniqueness;
}

ObjectSpecNoOT::ObjectSpecNoOT(TQLMonadSetElement* elements, id_d_t id_d,
                               FeatureAssignment* assignments, ObjectSpecNoOT* earlier)
    : ObjectSpecBase(assignments),
      ByMonads(elements),
      m_id_d(id_d),
      m_earlier(earlier),
      m_later(nullptr) {}

/* The object specs of a statement of a few thousand objects. */
typedef KeptRecords<ObjectSpecNoOT, 4096> KeptObjectSpecs;

// Records come from the KeptObjectSpecs pool and go back to it with the same size.
void* ObjectSpecNoOT::operator new(size_t size) { return KeptObjectSpecs::take(size); }

void ObjectSpecNoOT::operator delete(void* record, size_t size) noexcept {
  KeptObjectSpecs::give(record, size);
}

ObjectSpecNoOT::~ObjectSpecNoOT() {}

void ObjectSpecNoOT::resolveFeatureIndices(const FeatureEnv& features) {
  // Each spec resolves only its own assignments.
  for (ObjectSpecNoOT* spec :
       chainInTextOrder(this, [](ObjectSpecNoOT* s) { return s->getEarlier(); })) {
    spec->ObjectSpecBase::resolveFeatureIndices(features);
  }
}

void ObjectSpecNoOT::deleteChain(ObjectSpecNoOT*& head) {
  // The destructor does not follow the earlier link, so the chain is freed here one spec at a
  // time, leaving head null.
  while (head) {
    ObjectSpecNoOT* earlier = head->m_earlier;
    delete head;
    head = earlier;
  }
}

/* The object spec written first: the end of the chain from the head. */
static ObjectSpecNoOT* firstWritten(ObjectSpecNoOT* head) {
  ObjectSpecNoOT* first = head;
  // Follows earlier links to the spec with none.
  while (first->getEarlier()) {
    first = first->getEarlier();
  }
  return first;
}

void ObjectSpecNoOT::weedAll(TQLExecEnv* env, bool& result) {
  ObjectSpecNoOT* later = nullptr;
  // Sets the later links as the reverse of the earlier ones: for head C with earlier B, then A,
  // this sets A.later = B, B.later = C and C.later = null. symbolAll, typeAll, monadsAll and
  // makeInstObjects follow these links, so weedAll must run before them.
  for (ObjectSpecNoOT* spec = this; spec; spec = spec->m_earlier) {
    spec->m_later = later;
    later = spec;
  }
  // Goes from the first-written spec and stops at the first one that fails.
  for (ObjectSpecNoOT* spec = firstWritten(this); spec && result; spec = spec->m_later) {
    spec->ObjectSpecBase::weed(env, result);
    if (result) {
      spec->ByMonads::weed(env, result);
    }
  }
}

bool ObjectSpecNoOT::objectTypeExists(TQLExecEnv* env, const std::string& object_type_name,
                                      bool& exists, id_d_t& object_type_id,
                                      eObjectRangeType& range_type,
                                      eMonadUniquenessType& uniqueness) {
  return env->getDB()->objectTypeExists(object_type_name, exists, object_type_id, range_type,
                                        uniqueness);
}

void ObjectSpecNoOT::symbolAll(TQLExecEnv* env, const std::string& object_type_name,
                               const FeatureEnv& features, bool& result) {
  for (ObjectSpecNoOT* spec = firstWritten(this); spec && result; spec = spec->m_later) {
    spec->symbolFeaturesExist(env, object_type_name, features, result);
    if (result) {
      // Defaults are added only once every written feature is known to exist.
      spec->addDefaultAssignments(features);
    }
  }
}

bool ObjectSpecNoOT::typeAll(TQLExecEnv* env, const FeatureEnv& features, bool& result) {
  for (ObjectSpecNoOT* spec = firstWritten(this); spec && result; spec = spec->m_later) {
    // False means the type check failed rather than that a type did not match; either way the loop
    // stops.
    if (!spec->type(env, features, result)) {
      return false;
    }
  }
  return true;
}

void ObjectSpecNoOT::monadsAll(TQLExecEnv* env, eObjectRangeType range_type, bool& result) {
  for (ObjectSpecNoOT* spec = firstWritten(this); spec && result; spec = spec->m_later) {
    spec->ByMonads::monads(env, result);
    const SetOfMonads& som = spec->getSOM();
    // Single-range types refuse {1-3, 5}; single-monad types refuse {4-5} but accept {4}.
    if (range_type == kORTSingleRange && !som.hasOnlyOneRange()) {
      env->getError().appendError(
          "Object type has been declared WITH SINGLE RANGE OBJECTS, yet the monad set\n" +
          som.toString() + "\ndoes not have exactly one stretch of monads.\n");
      result = false;
    } else if (range_type == kORTSingleMonad && som.first() != som.last()) {
      env->getError().appendError(
          "Object type has been declared WITH SINGLE MONAD OBJECTS, yet the monad set\n" +
          som.toString() + "\ndoes not have exactly one monad.\n");
      result = false;
    }
  }
}

bool ObjectSpecNoOT::makeInstObjects(TQLExecEnv* env, std::list<InstObject*>& objects,
                                     const FeatureEnv& features) {
  Arena& arena = env->getArena();
  const int32_t count = features.getNoOfFeatures();
  for (ObjectSpecNoOT* spec = firstWritten(this); spec; spec = spec->m_later) {
    // A spec with no id_d gets the next free one from the database, stored back into the spec.
    if (spec->m_id_d == NIL && !env->getDB()->getNextObjectID_D(spec->m_id_d)) {
      return false;
    }
    OmfValue* values = nullptr;
    if (count > 0) {
      // The value array lives in the arena, and each slot is default-built first so that
      // makeValues can destroy a slot before overwriting it.
      values = static_cast<OmfValue*>(
          arena.allocate(count * static_cast<int32_t>(sizeof(OmfValue))));
      for (int32_t i = 0; i < count; ++i) {
        new (values + i) OmfValue();
      }
      if (spec->getAssignments()) {
        spec->getAssignments()->makeValues(features, values);
      }
    }
    void* room = arena.allocate(static_cast<int32_t>(sizeof(InstObject)));
    const SetOfMonads& som = spec->getSOM();
    // A single range is stored as its first and last monad; otherwise the object gets its own heap
    // copy of the set.
    if (som.hasOnlyOneRange()) {
      objects.push_back(new (room)
                            InstObject(spec->m_id_d, som.first(), som.last(), values, count));
    } else {
      objects.push_back(
          new (room) InstObject(spec->m_id_d, new SetOfMonads(som), values, count, false));
    }
  }
  return true;
}

/*
 * ID_D
 */

ID_D::ID_D(id_d_t id_d, ID_D* next) : m_next(next), m_id_d(id_d), m_objectTypeId(NIL) {}

ID_D::~ID_D() {
  // Next links are moved out before each node is freed, so a long list is freed in a loop rather
  // than recursively.
  std::unique_ptr<ID_D> rest = std::move(m_next);
  while (rest) {
    rest = std::move(rest->m_next);
  }
}

void ID_D::weed(TQLExecEnv* env, bool& result) {
  for (const ID_D* element : id_dsInTextOrder(this)) {
    // Stops at the first NIL in the list.
    if (element->m_id_d == NIL) {
      env->getError().appendError("Cannot have NIL in the list of id_ds.\n");
      result = false;
      return;
    }
  }
}

bool ID_D::symbolExist(TQLExecEnv* env, bool& result) {
  for (ID_D* element : id_dsInTextOrder(this)) {
    // The lookup also fills each element's object type id, which typeSameObjectType compares
    // later; it stops at the first missing object.
    if (!env->getDB()->objectID_DExists(element->m_id_d, result, element->m_objectTypeId)) {
      return false;
    }
    if (!result) {
      env->getError().appendError("Object with id_d " + id_d2string(element->m_id_d) +
                                  " does not exist.\n");
      return true;
    }
  }
  return true;
}

bool ID_D::symbolExistInType(TQLExecEnv* env, const std::string& object_type_name,
                             id_d_t object_type_id, bool& result) {
  for (ID_D* element : id_dsInTextOrder(this)) {
    if (!env->getDB()->objectID_DExistsInType(element->m_id_d, object_type_name, result)) {
      return false;
    }
    if (!result) {
      env->getError().appendError("Object with id_d " + id_d2string(element->m_id_d) +
                                  " does not exist in object type " + object_type_name +
                                  ".\n");
      return true;
    }
    // This lookup does not return a type, so the known type id is recorded for the later same-type
    // check.
    element->m_objectTypeId = object_type_id;
  }
  return true;
}

void ID_D::typeSameObjectType(TQLExecEnv* env, id_d_t object_type_id, bool& result) {
  for (const ID_D* element : id_dsInTextOrder(this)) {
    // Expects the type ids set by symbolExist or symbolExistInType; stops at the first one that
    // differs.
    if (element->m_objectTypeId != object_type_id) {
      env->getError().appendError("Objects in id_d list are not all of the same type.\n");
      result = false;
      return;
    }
  }
}

void ID_D::appendToList(std::list<id_d_t>& id_ds) const {
  for (const ID_D* element : id_dsInTextOrder(const_cast<ID_D*>(this))) {
    // id_ds are appended in the order the TextOrder walk gives them.
    id_ds.push_back(element->m_id_d);
  }
}

void ID_D::addToSetOfMonads(SetOfMonads& som) const {
  /* At once: one by one, a long list written in descending order would
   * take time in the square of its length. */
  std::vector<MonadSetElement> monads;
  // Walks the next links from the head; order does not matter because addRanges builds a set, so 7
  // then 3 gives {3, 7}.
  for (const ID_D* element = this; element; element = element->m_next.get()) {
    monads.push_back(MonadSetElement(element->m_id_d));
  }
  som.addRanges(std::move(monads));
}
