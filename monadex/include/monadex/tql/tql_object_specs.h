/*
 * What the object statements carry: feature assignments, object
 * object specs (the type and the assignments of one object, and for
 * CREATE OBJECTS its monads and id_d as well) and id_d lists.
 *
 * Assignments and id_ds are chains built by the parser's prepending: the
 * head is the element written last, and every element owns the elements
 * behind it.  The object specs of CREATE OBJECTS are linked through
 * earlier, but none owns the one before it: their holder deletes the chain
 * (deleteChain).  An assignment lower-cases its feature name; its index in
 * the object type's FeatureEnv is -1 until resolved.
 *
 * The passes over them follow the statements' convention: a user's error
 * makes the flag false with a message (ending in a line feed) in the
 * environment's error text, a database failure makes the pass return
 * false.  Chains are checked in the order they were written, and the first
 * failure ends a pass unless said otherwise.
 */
#ifndef MONADEX_TQL_TQL_OBJECT_SPECS_H
#define MONADEX_TQL_TQL_OBJECT_SPECS_H

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "monadex/foundation/monadex_types.h"
#include "monadex/omfdb/infos.h"
#include "monadex/omfdb/omf_types.h"
#include "monadex/query/tql_by_monads.h"
#include "monadex/tql/tql_expression.h"

class FeatureEnv;
class InstObject;
class OmfValue;
class TQLExecEnv;

class FeatureAssignment {
public:
  /* Takes the name (lower-cased here) and the value. */
  FeatureAssignment(std::string* feature_name, Expression* value, FeatureAssignment* next);
  FeatureAssignment(const FeatureAssignment&) = delete;
  FeatureAssignment& operator=(const FeatureAssignment&) = delete;
  virtual ~FeatureAssignment();

  /* Kept for reuse (kept_records.h): a script of many statements makes and
   * drops them by the million. */
  static void* operator new(size_t size);
  static void operator delete(void* record, size_t size) noexcept;

  FeatureAssignment* getNext() const { return m_next.get(); }
  void setNext(FeatureAssignment* next) { m_next.reset(next); }
  const std::string& getFeatureName() const { return *m_featureName; }
  Expression* getExpression() const { return m_value.get(); }
  int32_t getFeatureIndex() const { return m_featureIndex; }
  void setFeatureIndex(int32_t index) { m_featureIndex = index; }
  bool getIsComputed() const { return m_isComputed; }
  void setIsComputed(bool is_computed) { m_isComputed = is_computed; }

  /* Whether an assignment of the chain names exactly this feature. */
  bool hasFeature(const std::string& feature_name) const;
  /* Every assignment of the chain takes its feature's index, -1 when the
   * type has no feature of that name. */
  void resolveIndices(const FeatureEnv& features);

  /* Computed features (self, first_monad ...) are read-only; then each
   * value is weeded. */
  void weed(TQLExecEnv* env, bool& result);
  /* Each value against its feature's type. */
  bool type(TQLExecEnv* env, const FeatureEnv& features, bool& result);
  /* Replaces the value at each assignment's feature index, in place. */
  void makeValues(const FeatureEnv& features, OmfValue* values) const;
  /* One FeatureInfo per assignment, the value as the database stores it
   * (constants as their values). */
  bool makeFeatureInfos(TQLExecEnv* env, const FeatureEnv& features,
                        std::list<FeatureInfo>& infos) const;

private:
  std::unique_ptr<FeatureAssignment> m_next;
  std::unique_ptr<std::string> m_featureName;
  int32_t m_featureIndex;
  std::unique_ptr<Expression> m_value;
  bool m_isComputed;
};

class ObjectSpecBase {
public:
  /* Takes the assignments (null for none). */
  explicit ObjectSpecBase(FeatureAssignment* assignments);
  ObjectSpecBase(const ObjectSpecBase&) = delete;
  ObjectSpecBase& operator=(const ObjectSpecBase&) = delete;
  virtual ~ObjectSpecBase();

  virtual void resolveFeatureIndices(const FeatureEnv& features);

  FeatureAssignment* getAssignments() const { return m_assignments.get(); }
  /* Puts an assignment at the head of the chain. */
  void prependAssignment(FeatureAssignment* assignment);

  /* The assignments' weed. */
  void weed(TQLExecEnv* env, bool& result);
  /* all_m, pow_m and any_m, in any case, receive no objects. */
  static void weedSpecialObjectTypes(TQLExecEnv* env, const std::string& object_type_name,
                                     bool& result);
  /* Every assigned feature is one of the type's: the flag starts true and
   * each unknown one is reported, the one written last first. */
  void symbolFeaturesExist(TQLExecEnv* env, const std::string& object_type_name,
                           const FeatureEnv& features, bool& result);
  /* An assignment of its stored default for every stored feature that has
   * none. */
  void addDefaultAssignments(const FeatureEnv& features);
  /* Computed features cannot be assigned. */
  void checkNotComputed(TQLExecEnv* env, bool& result);
  bool type(TQLExecEnv* env, const FeatureEnv& features, bool& result);
  bool makeFeatureInfos(TQLExecEnv* env, const FeatureEnv& features,
                        std::list<FeatureInfo>& infos) const;

private:
  std::unique_ptr<FeatureAssignment> m_assignments;
};

/* [type assignments] of CREATE OBJECT and UPDATE OBJECTS. */
class ObjectSpec : public ObjectSpecBase {
public:
  /* Takes the name and the assignments. */
  ObjectSpec(std::string* object_type_name, FeatureAssignment* assignments);
  ~ObjectSpec() override;

  const std::string& getObjectTypeName() const { return *m_objectTypeName; }
  /* Filled by the symbol pass. */
  void setObjectTypeInfo(id_d_t object_type_id, eObjectRangeType range_type,
                         eMonadUniquenessType uniqueness);
  id_d_t getObjectTypeId() const { return m_objectTypeId; }
  eObjectRangeType getObjectRangeType() const { return m_rangeType; }
  eMonadUniquenessType getMonadUniquenessType() const { return m_uniqueness; }

  /* Looks the type up: the flag says whether it exists, and its facts are
   * kept. */
  bool symbolObjectTypeExists(TQLExecEnv* env, bool& result);

private:
  std::unique_ptr<std::string> m_objectTypeName;
  id_d_t m_objectTypeId;
  eObjectRangeType m_rangeType;
  eMonadUniquenessType m_uniqueness;
};

/* One CREATE OBJECT FROM MONADS line of CREATE OBJECTS: its monads, its
 * id_d (NIL when the database is to give one) and its assignments. */
class ObjectSpecNoOT : public ObjectSpecBase, public ByMonads {
public:
  /* Takes the literal and the assignments; earlier is not owned. */
  ObjectSpecNoOT(TQLMonadSetElement* elements, id_d_t id_d, FeatureAssignment* assignments,
                 ObjectSpecNoOT* earlier);
  ~ObjectSpecNoOT() override;

  /* Kept for reuse (kept_records.h): a script of many statements makes and
   * drops them by the million. */
  static void* operator new(size_t size);
  static void operator delete(void* record, size_t size) noexcept;

  /* The assignments of every object spec of the chain. */
  void resolveFeatureIndices(const FeatureEnv& features) override;

  id_d_t getID_D() const { return m_id_d; }
  void setID_D(id_d_t id_d) { m_id_d = id_d; }
  ObjectSpecNoOT* getEarlier() const { return m_earlier; }
  void setEarlier(ObjectSpecNoOT* earlier) { m_earlier = earlier; }
  ObjectSpecNoOT* getLater() const { return m_later; }
  void setLater(ObjectSpecNoOT* later) { m_later = later; }

  /* Deletes the object spec and every one written before it, and
   * clears the holder's pointer. */
  static void deleteChain(ObjectSpecNoOT*& head);

  /* The passes over the whole chain, called on its head; each walks the
   * object specs in written order and ends at the first failure.
   * weedAll links every object spec to the one written after it first. */
  void weedAll(TQLExecEnv* env, bool& result);
  static bool objectTypeExists(TQLExecEnv* env, const std::string& object_type_name,
                               bool& exists, id_d_t& object_type_id,
                               eObjectRangeType& range_type, eMonadUniquenessType& uniqueness);
  /* The assigned features exist; defaults for the others. */
  void symbolAll(TQLExecEnv* env, const std::string& object_type_name,
                 const FeatureEnv& features, bool& result);
  /* Each spec's assignments; false on a database failure (a constant of
   * an enumeration that could not be read), which is no fault of the
   * text. */
  bool typeAll(TQLExecEnv* env, const FeatureEnv& features, bool& result);
  /* Each set, which must suit the range type. */
  void monadsAll(TQLExecEnv* env, eObjectRangeType range_type, bool& result);
  /* One InstObject per object spec, carved with its values from the
   * environment's arena and appended to objects; an object spec without
   * an id_d takes the next one.  The caller destroys the objects (which
   * destroys their values) before the arena is cleaned. */
  bool makeInstObjects(TQLExecEnv* env, std::list<InstObject*>& objects,
                       const FeatureEnv& features);

private:
  id_d_t m_id_d;
  ObjectSpecNoOT* m_earlier; /* not owned */
  ObjectSpecNoOT* m_later;   /* not owned */
};

/* One id_d of a list. */
class ID_D {
public:
  ID_D(id_d_t id_d, ID_D* next);
  ID_D(const ID_D&) = delete;
  ID_D& operator=(const ID_D&) = delete;
  virtual ~ID_D();

  ID_D* getNext() const { return m_next.get(); }
  void setNext(ID_D* next) { m_next.reset(next); }
  id_d_t getID_D() const { return m_id_d; }
  /* Filled by the symbol pass. */
  id_d_t getObjectTypeId() const { return m_objectTypeId; }
  void setObjectTypeId(id_d_t object_type_id) { m_objectTypeId = object_type_id; }

  /* The passes over the chain, called on its head. */
  /* NIL is no object. */
  void weed(TQLExecEnv* env, bool& result);
  /* Each names an object, whose type is kept. */
  bool symbolExist(TQLExecEnv* env, bool& result);
  /* Each names an object of the type, which is kept. */
  bool symbolExistInType(TQLExecEnv* env, const std::string& object_type_name,
                         id_d_t object_type_id, bool& result);
  /* Each names an object of the type. */
  void typeSameObjectType(TQLExecEnv* env, id_d_t object_type_id, bool& result);
  void appendToList(std::list<id_d_t>& id_ds) const;
  /* Each id_d as one monad: a sorted set of the id_ds. */
  void addToSetOfMonads(SetOfMonads& som) const;

private:
  std::unique_ptr<ID_D> m_next;
  id_d_t m_id_d;
  id_d_t m_objectTypeId;
};

#endif
