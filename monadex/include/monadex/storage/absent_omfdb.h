/*
 * What the two absent backends (kinds 5 and 6, ArborOmfDB and Arbor2OmfDB)
 * share: they store nothing and open no connection, and nearly every
 * operation reports that the backend is not present and fails.  The report
 * names the class and, for some operations, "useDatabase".
 */
#ifndef ABSENT_OMFDB_H
#define ABSENT_OMFDB_H

#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "monadex/omfdb/omfdb.h"

/* Collects the whole OmfDB interface for both absent backends, so each backend class only has to
   pass its kind to the protected constructor; since that constructor is protected, an AbsentOmfDB
   can be created only as a derived object. */
class AbsentOmfDB : public OmfDB {
public:
  using OmfDB::getInst;

  /* Each ID getter passes its value back through the reference and reports success through its
     return value, so a caller must test the result before it uses the ID. */
  bool getNextObjectID_D(id_d_t& id_d) override;
  /* Type IDs have a getter of their own, kept apart from the object IDs above. */
  bool getNextTypeID(id_d_t& id) override;
  bool getNextOtherID(id_d_t& id) override;
  /* Differs from createDatabase only in taking no charset argument; both take the same name and
     key. */
  bool createDatabaseWithDefaultCharset(const std::string& db_name,
                                        const std::string& key) override;
  bool createDatabase(const std::string& db_name, eCharset charset,
                      const std::string& key) override;
  /* Takes the same name and key as createDatabase. */
  bool initializeDatabase(const std::string& db_name, const std::string& key) override;
  bool dropDatabase(const std::string& db_name) override;
  /* Returns nothing, so the only answer is is_valid; there is no failure result to test, unlike
     the bool-returning checks around it. */
  void isValidDatabaseName(const std::string& db_name, bool& is_valid) override;
  /* The no-create form of useDatabase: it takes no create flag. */
  bool useDatabaseNoCreate(const std::string& db_name, const std::string& key) override;
  /* The create flag lets one call either open a database or make it; report can name "useDatabase"
     as its where. */
  bool useDatabase(const std::string& db_name, const std::string& key, bool create) override;
  /* Two answers: the return value says whether the check itself worked, and is_initialized holds
     what it found, which is worth reading only after a true result. */
  bool databaseIsInitialized(bool& is_initialized) override;
  /* Shares its schema_version type with setSchemaVersion and createSchemaVersionTable, so one
     version number passes through all three. */
  bool getSchemaVersion(int32_t& schema_version) override;
  bool setSchemaVersion(int32_t schema_version) override;
  bool createSchemaVersionTable(int32_t schema_version) override;
  /* object_type_id is an output; the new type's ID comes back through it, not through the return
     value. */
  bool createObjectType(const std::string& object_type_name,
                        const std::list<FeatureInfo>& features, eObjectRangeType range_type,
                        eMonadUniquenessType uniqueness, id_d_t& object_type_id) override;
  bool createObjectTypeOT_objects(const std::string& object_type_name,
                                  eObjectRangeType range_type, eMonadUniquenessType uniqueness,
                                  const std::list<FeatureInfo>& features) override;
  bool dropObjectType(const std::string& object_type_name, id_d_t object_type_id) override;
  /* As with the other existence checks, exists tells whether the type is there, and a false result
     means the check failed; name, range type and uniqueness are further outputs. */
  bool objectTypeExistsById(id_d_t object_type_id, bool& exists, std::string& object_type_name,
                            eObjectRangeType& range_type,
                            eMonadUniquenessType& uniqueness) override;
  bool objectTypeExists(const std::string& object_type_name, bool& exists,
                        id_d_t& object_type_id, eObjectRangeType& range_type,
                        eMonadUniquenessType& uniqueness) override;
  /* The length comes back in length, and range_type goes with the type name; the OT_objects form
     just below has the same parameters. */
  bool getLargestObjectLength(const std::string& object_type_name, eObjectRangeType range_type,
                              int32_t& length) override;
  bool getLargestObjectLengthFromOT_objects(const std::string& object_type_name,
                                            eObjectRangeType range_type,
                                            int32_t& length) override;
  /* force is passed on with the length, so a caller can ask for the length to be set whatever its
     current value. */
  bool setLargestObjectLength(const std::string& object_type_name, int32_t length,
                              eObjectRangeType range_type, bool force) override;
  bool createEnum(const std::string& enum_name, id_d_t& enum_id) override;
  bool dropEnum(id_d_t enum_id) override;
  bool enumExistsById(id_d_t enum_id, bool& exists, std::string& enum_name) override;
  bool enumExists(const std::string& enum_name, bool& exists, id_d_t& enum_id) override;
  /* Besides the call's own result, exists tells whether the enumeration has a default, and
     default_name holds its name. */
  bool getDefault(id_d_t enum_id, bool& exists, std::string& default_name) override;
  bool createEnumConst(id_d_t enum_id, const std::string& enum_name,
                       const EnumConstInfo& info) override;
  /* Looks up a constant by its integer value and returns its name and whether it is the default;
     enumConstExists does the reverse, from name to value. */
  bool enumConstExistsByValue(int32_t value, id_d_t enum_id, bool& exists, std::string& name,
                              bool& is_default) override;
  bool enumConstExists(const std::string& name, id_d_t enum_id, bool& exists, int32_t& value,
                       bool& is_default) override;
  bool getEnumConstNameFromValue(int32_t value, const std::string& enum_name,
                                 std::string& name) override;
  bool dropEnumConst(id_d_t enum_id, const std::string& name, int32_t value) override;
  bool updateEnumConst(const std::string& name, id_d_t enum_id, int32_t old_value,
                       int32_t new_value) override;
  bool setDefaultEnumConst(id_d_t enum_id, const std::string& name) override;
  bool addFeature(const std::string& object_type_name, id_d_t object_type_id,
                  const FeatureInfo& feature) override;
  bool dropFeature(const std::string& object_type_name, const std::string& feature_name,
                   FEATURE_TYPE feature_type, id_d_t object_type_id) override;
  bool addFeatureToOT_objects(const std::string& object_type_name, id_d_t object_type_id,
                              eObjectRangeType range_type, eMonadUniquenessType uniqueness,
                              const FeatureInfo& feature) override;
  bool dropFeatureFromOT_objects(const std::string& object_type_name,
                                 const std::string& feature_name, eObjectRangeType range_type,
                                 eMonadUniquenessType uniqueness,
                                 id_d_t object_type_id) override;
  bool featureExists(const std::string& feature_name, id_d_t object_type_id, bool& exists,
                     FEATURE_TYPE& feature_type, std::string& default_value,
                     bool& is_computed) override;
  /* The ID comes back as text in id_d_text, ready for a statement; create asks for the string to
     be added when it is not yet in the set. */
  bool getID_DFromStringSet(const std::string& object_type_name, id_d_t object_type_id,
                            const std::string& feature_column, const std::string& sql_literal,
                            const std::string& text, bool create,
                            std::string& id_d_text) override;
  bool createStringSetTable(const std::string& object_type_name,
                            const std::string& feature_name) override;
  bool dropStringSetTable(const std::string& object_type_name,
                          const std::string& feature_name) override;
  bool addStringToStringSetTable(const std::string& object_type_name,
                                 const std::string& feature_column,
                                 const std::string& sql_literal, id_d_t& id_d) override;
  bool createIndicesOnStringSetTable(const std::string& object_type_name,
                                     const std::string& feature_name) override;
  bool dropIndicesOnStringSetTable(const std::string& object_type_name,
                                   const std::string& feature_name) override;
  bool getStringSetStrings(const std::string& object_type_name, id_d_t object_type_id,
                           const std::string& feature_name, Table& strings) override;
  bool createMonadSetFromRange(const std::string& monad_set_name, monad_m first,
                               monad_m last) override;
  /* table_name is taken by value, unlike most string parameters here, which are const references. */
  bool tableExists(std::string table_name, bool& exists) override;
  bool createMin_max_m_table() override;
  bool setMin_max_m_fromObjectTypes(bool verbose) override;
  bool setMin_max_m_fromObjectType(const std::string& object_type_name, bool verbose) override;
  bool setMax_m(monad_m max_m, bool force) override;
  bool setMin_m(monad_m min_m, bool force) override;
  bool getMin_m(monad_m& min_m) override;
  bool getMax_m(monad_m& max_m) override;
  /* The batched form returns everything in one Table and, unlike the next method, keeps no set of
     IDs already reported. */
  bool getObjectsHavingMonadsInMonadSetBatched(std::string object_type_name,
                                               const SetOfMonads& monads,
                                               eObjectRangeType range_type,
                                               Table& result) override;
  /* reported_id_ds is a non-const reference, so one set can be carried across calls and both read
     and extended by them. */
  bool getObjectsHavingMonadsInMonadSet(std::string object_type_name,
                                        const SetOfMonads& monads,
                                        std::set<id_d_t>& reported_id_ds,
                                        eObjectRangeType range_type, Table& result) override;
  /* The results go into the Inst that pInst points at; the caller supplies that object and keeps
     it. */
  bool getInst(const std::string& object_type_name, id_d_t object_type_id,
               const SetOfMonads& monads, const SetOfMonads& all_m_1,
               const std::string& pre_query_string, OmfFFeatures* pFeatures,
               const std::list<FeatureInfo>& features_to_get,
               const std::string& monad_set_name, int32_t monad_set_operation,
               Inst* pInst) override;
  bool getObjectsStartingAtSm(const std::string& object_type_name, monad_m sm,
                              std::list<id_d_t>& id_ds) override;
  bool getSOMForObject(const std::string& object_type_name, id_d_t id_d,
                       eObjectRangeType range_type, SetOfMonads& monads) override;
  bool getMonadsFromID_D(id_d_t id_d, id_d_t object_type_id, SetOfMonads& monads) override;
  bool getMonadsFromID_Ds(const SetOfMonads& id_ds, const std::string& object_type_name,
                          eObjectRangeType range_type, Table& result) override;
  bool getObjectTypes(std::list<std::string>& object_type_names) override;
  bool getFeaturesForObjectType(id_d_t object_type_id,
                                std::list<FeatureInfo>& features) override;
  bool getEnumerations(std::list<std::string>& enum_names) override;
  bool getEnumConstants(id_d_t enum_id, std::list<EnumConstInfo>& constants) override;
  bool loadEnumConstantsIntoCache(id_d_t enum_id) override;
  bool getObjectTypesUsingEnumeration(id_d_t enum_id,
                                      std::list<std::string>& object_type_names) override;
  bool getObjectsWithinMonads(const SetOfMonads& monads, const std::string& object_type_name,
                              eObjectRangeType range_type, std::list<id_d_t>& id_ds) override;
  bool objectID_DExistsInType(id_d_t id_d, const std::string& object_type_name,
                              bool& exists) override;
  bool objectID_DExists(id_d_t id_d, bool& exists, id_d_t& object_type_id) override;
  bool createObject(id_d_t id_d, const std::string& object_type_name, id_d_t object_type_id,
                    const SetOfMonads& monads, eObjectRangeType range_type,
                    const std::list<FeatureInfo>& features) override;
  bool updateObject(id_d_t id_d, const std::string& object_type_name, id_d_t object_type_id,
                    const std::list<FeatureInfo>& features) override;
  bool dropObject(id_d_t id_d, id_d_t object_type_id, const std::string& object_type_name,
                  eObjectRangeType range_type) override;
  bool dropObjectsInMonads(const SetOfMonads& monads, const std::string& object_type_name,
                           id_d_t object_type_id, eObjectRangeType range_type,
                           std::list<id_d_t>& id_ds) override;
  /* object_count is an output for the number of objects handled; the objects themselves come as a
     list of pointers the caller keeps. */
  bool createObjects(const std::string& object_type_name, id_d_t object_type_id,
                     const std::list<FeatureInfo>& features,
                     const std::list<InstObject*>& objects, eObjectRangeType range_type,
                     int32_t& object_count) override;
  /* Returns nothing: it adds one object's text to batch, which createObjectsAppendSeparator also
     extends and createObjectsFlushBatch takes as a const string. */
  void createObjectsAppendObject(std::string object_type_name, id_d_t object_type_id,
                                 const InstObject* pObject, const SetOfMonads& monads,
                                 const std::list<FeatureInfo>& features,
                                 eObjectRangeType range_type, std::string& batch) override;
  bool createObjectsFlushBatch(const std::string& object_type_name, const std::string& batch,
                               eObjectRangeType range_type,
                               const std::list<FeatureInfo>& features) override;
  /* Changes only batch, and reports no result. */
  void createObjectsAppendSeparator(std::string& batch) override;
  bool vacuum(bool analyze) override;
  /* Factories for the nodes of a feature condition: a factor comes from a comparison, a
     parenthesised feature list or a negated factor; a term joins a term and a factor, and a
     feature list joins a list and a term, so conditions are built from the bottom up. */
  OmfFFactor* newOmfFFactor(OmfComparison* pComparison) override;
  OmfFFactor* newOmfFFactorParenthesised(OmfFFeatures* pFeatures) override;
  OmfFFactor* newOmfFFactorNot(OmfFFactor* pFactor) override;
  OmfFTerm* newOmfFTerm(OmfFTerm* pTerm, OmfFFactor* pFactor) override;
  OmfFFeatures* newOmfFFeatures(OmfFFeatures* pFeatures, OmfFTerm* pTerm) override;
  /* The bool here is the answer to whether the operator can be used with that kind of value, not a
     success flag. */
  bool comparisonOpIsSupported(eComparisonOp op, eEVKind kind) override;
  bool insertMonadRange(monad_m first, monad_m last) override;
  bool insertMonads(const std::string& object_type_name, monad_m first, monad_m last) override;
  bool selectMonadSets(std::list<std::string>& monad_set_names) override;
  bool monadSetExists(const std::string& monad_set_name, bool& exists,
                      SetOfMonads& monads) override;
  bool createMonadSet(const std::string& monad_set_name, const SetOfMonads& monads) override;
  bool dropMonadSet(const std::string& monad_set_name) override;
  /* Begin, commit and abort are declared as a set of bool-returning calls. */
  bool beginTransaction() override;
  bool commitTransaction() override;
  bool abortTransaction() override;
  bool connectionOk() override;
  bool canUseCharset(eCharset charset) override;
  /* The text as it is: nothing reaches SQL here. */
  std::string escapeStringForSQL(const std::string& text) override;
  /* A count, not a success flag. */
  uint32_t getMaxStringSetJoins() override;
  std::string featureValueToSQL(const std::string& object_type_name, id_d_t object_type_id,
                                bool create, const FeatureInfo& feature) override;
  bool createIndexWithPrefixLengths(
      const std::string& index_name, const std::string& table_name,
      const std::list<std::pair<std::string, uint32_t>>& columns) override;
  bool createIndex(const std::string& index_name, const std::string& table_name,
                   const std::list<std::string>& columns) override;
  bool createIndicesOnOTObjects(const std::string& object_type_name) override;
  /* Returns nothing, so a caller cannot learn from the call whether the index was dropped;
     dropIndicesOnOTObjects does return a bool. */
  void dropIndex(const std::string& index_name, const std::string& table_name) override;
  bool dropIndicesOnOTObjects(const std::string& object_type_name) override;
  bool createSequenceTables() override;

protected:
  /* kind is kArbor or kArbor2. */
  explicit AbsentOmfDB(eBackendKind kind);

  /* Appends the class name, "::", where (empty, "useDatabase" or
   * "createFeature"), ": " and the notice that the backend is absent. */
  void report(const char* where = "");
  /* Lets a bool-returning override end with a single return reportFailure(...). With the default
     where, the text reads as the class name, "::", an empty where, ": " and the notice; with
     "useDatabase" the method's name appears between "::" and ": ". */
  bool reportFailure(const char* where = "") {
    /* The report is made first, so the notice is appended before the failure goes back to the
       caller. */
    report(where);
    /* Always false: every operation that goes through this helper fails. */
    return false;
  }
};

#endif
