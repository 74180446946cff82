/*
 * The database layer: the Omf data model (object types, features,
 * enumerations, string sets, monad sets, objects, sequences and indices)
 * expressed as SQL text over a backend connection.
 *
 * Every operation on stored data is a virtual operation of OmfDB.  The query
 * language and the query evaluation reach storage only through them; a
 * backend derives from OmfDB and replaces the operations where its SQL or
 * its files differ.  The order of the virtual operations below is part of
 * the interface and must not change: add nothing between them.
 *
 * Conventions every operation follows:
 * - It returns true when the database answered and false on failure; with
 *   no connection it returns false at once and writes no text.
 * - On failure it appends a text to the local error text (class and method,
 *   then the failed SQL or the failed step; see the fail* helpers, which add
 *   "No database is open." when the connection's file failed to open),
 *   releases the connection's current statement and returns false.  Texts
 *   accumulate until clearLocalError.
 * - A NULL column read from the backend is a failure of the reading
 *   operation, never an exception that leaves it.
 * - An operation that must be atomic holds an OwnTransaction: it begins a
 *   transaction when none is open and rolls it back unless committed, also
 *   when the operation leaves by an exception.  Inside a transaction someone
 *   else began, it leaves committing and rolling back to that one.
 * - Caches hold only copies of stored rows.  Opening a database, every
 *   rollback, and a statement that begins after another connection
 *   committed (emptyCachesChangedElsewhere) empty them, so cached pointers
 *   (string-set entries, enumeration constants) must not be kept across
 *   any of these.
 */
#ifndef OMFDB_H
#define OMFDB_H

#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "monadex/foundation/charset.h"
#include "monadex/foundation/monadex_types.h"
#include "monadex/foundation/omf_value.h"
#include "monadex/foundation/table.h"
#include "monadex/omfdb/infos.h"
#include "monadex/omfdb/omf_types.h"

class Arena;
class EnumConstCache;
class EnumConstInfo;
class Inst;
class InstObject;
class InstStartFetch;
class IntegerList;
class OmfComparison;
class OmfConnection;
class OmfFFactor;
class OmfFFeatures;
class OmfFTerm;
class SetOfMonads;
class StringSetCache;
class FeatureVectorsCache;
class StringSetCacheEntry;

/* The schema version that new databases get. */
const int32_t OMF_SCHEMA_VERSION = 12;

/* What the object-type cache keeps of one object type. */
struct ObjectTypeCacheEntry {
  id_d_t objectTypeId;
  int32_t objectTypeFlags;
  int32_t largestObjectLength;
};

/* What a bulk write gathers of its objects in its one pass over them, so
 * that the bookkeeping costs four calls per write, not per object. */
struct ObjectBounds {
  monad_m smallestFirst = MAX_MONAD;
  monad_m largestLast = 0;
  monad_m largestLength = 0;
  id_d_t largestId_d = 0;

  void widen(id_d_t id_d, const SetOfMonads& monads);
};

/* An object that must begin a given number of monads after a fetched
 * object's last monad for the fetched object to be of use: its type, the
 * condition it must meet (null for none; not owned), and the features it
 * must share with the fetched object, as pairs of its own feature and the
 * fetched object's. */
struct FollowingObject {
  std::string objectTypeName;
  int32_t distance = 1;
  OmfFFeatures* filter = nullptr;
  std::vector<std::pair<FeatureInfo, FeatureInfo>> sharedFeatures;
};

class OmfDB {
public:
  OmfDB(const OmfDB&) = delete;
  OmfDB& operator=(const OmfDB&) = delete;
  virtual ~OmfDB();

  /* Sequences and databases. */
  virtual bool getNextObjectID_D(id_d_t& id_d);
  virtual bool getNextTypeID(id_d_t& id);
  virtual bool getNextOtherID(id_d_t& id);
  virtual bool setNextObjectID_DIfNotHigher(id_d_t next_id_d);
  virtual bool getNextID(int sequence, int32_t& id);
  virtual bool createDatabaseWithDefaultCharset(const std::string& db_name,
                                                const std::string& key);
  virtual bool createDatabase(const std::string& db_name, eCharset charset,
                              const std::string& key);
  virtual bool initializeDatabase(const std::string& db_name, const std::string& key);
  virtual bool dropDatabase(const std::string& db_name);
  virtual void isValidDatabaseName(const std::string& db_name, bool& is_valid);
  virtual bool useDatabaseNoCreate(const std::string& db_name, const std::string& key);
  virtual bool useDatabase(const std::string& db_name, const std::string& key, bool create);
  virtual bool databaseIsInitialized(bool& is_initialized);
  virtual bool getSchemaVersion(int32_t& schema_version);
  virtual bool setSchemaVersion(int32_t schema_version);
  virtual bool createSchemaVersionTable(int32_t schema_version);

  /* Object types. */
  virtual bool createObjectType(const std::string& object_type_name,
                                const std::list<FeatureInfo>& features,
                                eObjectRangeType range_type, eMonadUniquenessType uniqueness,
                                id_d_t& object_type_id);
  virtual bool createObjectTypeOT_objects(const std::string& object_type_name,
                                          eObjectRangeType range_type,
                                          eMonadUniquenessType uniqueness,
                                          const std::list<FeatureInfo>& features);
  virtual bool dropObjectType(const std::string& object_type_name, id_d_t object_type_id);
  virtual bool objectTypeExistsById(id_d_t object_type_id, bool& exists,
                                    std::string& object_type_name,
                                    eObjectRangeType& range_type,
                                    eMonadUniquenessType& uniqueness);
  virtual bool objectTypeExists(const std::string& object_type_name, bool& exists,
                                id_d_t& object_type_id, eObjectRangeType& range_type,
                                eMonadUniquenessType& uniqueness);
  virtual bool getLargestObjectLength(const std::string& object_type_name,
                                      eObjectRangeType range_type, int32_t& length);
  virtual bool getLargestObjectLengthFromOT_objects(const std::string& object_type_name,
                                                    eObjectRangeType range_type,
                                                    int32_t& length);
  virtual bool setLargestObjectLength(const std::string& object_type_name, int32_t length,
                                      eObjectRangeType range_type, bool force);

  /* Enumerations and their constants. */
  virtual bool createEnum(const std::string& enum_name, id_d_t& enum_id);
  virtual bool dropEnum(id_d_t enum_id);
  virtual bool enumExistsById(id_d_t enum_id, bool& exists, std::string& enum_name);
  virtual bool enumExists(const std::string& enum_name, bool& exists, id_d_t& enum_id);
  virtual bool getDefault(id_d_t enum_id, bool& exists, std::string& default_name);
  virtual bool createEnumConst(id_d_t enum_id, const std::string& enum_name,
                               const EnumConstInfo& info);
  virtual bool enumConstExistsByValue(int32_t value, id_d_t enum_id, bool& exists,
                                      std::string& name, bool& is_default);
  virtual bool enumConstExists(const std::string& name, id_d_t enum_id, bool& exists,
                               int32_t& value, bool& is_default);
  virtual bool getEnumConstNameFromValue(int32_t value, const std::string& enum_name,
                                         std::string& name);
  virtual bool dropEnumConst(id_d_t enum_id, const std::string& name, int32_t value);
  virtual bool updateEnumConst(const std::string& name, id_d_t enum_id, int32_t old_value,
                               int32_t new_value);
  virtual bool setDefaultEnumConst(id_d_t enum_id, const std::string& name);

  /* Features. */
  virtual bool createFeature(const std::string& object_type_name, id_d_t object_type_id,
                             const FeatureInfo& feature);
  virtual bool addFeature(const std::string& object_type_name, id_d_t object_type_id,
                          const FeatureInfo& feature);
  virtual bool dropFeature(const std::string& object_type_name,
                           const std::string& feature_name, FEATURE_TYPE feature_type,
                           id_d_t object_type_id);
  virtual bool addFeatureToOT_objects(const std::string& object_type_name,
                                      id_d_t object_type_id, eObjectRangeType range_type,
                                      eMonadUniquenessType uniqueness,
                                      const FeatureInfo& feature);
  virtual bool dropFeatureFromOT_objects(const std::string& object_type_name,
                                         const std::string& feature_name,
                                         eObjectRangeType range_type,
                                         eMonadUniquenessType uniqueness,
                                         id_d_t object_type_id);
  virtual bool featureExists(const std::string& feature_name, id_d_t object_type_id,
                             bool& exists, FEATURE_TYPE& feature_type,
                             std::string& default_value, bool& is_computed);
  virtual bool getFeatures(const std::string& object_type_name, id_d_t object_type_id,
                           eObjectRangeType range_type, const std::list<FeatureInfo>& features,
                           const SetOfMonads& id_ds, std::list<std::list<std::string>>& rows);
  virtual bool getFeaturesExec(const std::string& object_type_name, id_d_t object_type_id,
                               eObjectRangeType range_type,
                               const std::list<FeatureInfo>& features,
                               const SetOfMonads& all_m_1, const IntegerList& id_ds,
                               std::list<std::list<std::string>>& rows);

  /* String sets. */
  virtual void addStringToStringSetCache(id_d_t object_type_id,
                                         const std::string& feature_column, id_d_t id_d,
                                         const std::string& text);
  virtual bool findID_DInStringSetCache(id_d_t object_type_id,
                                        const std::string& feature_column, id_d_t id_d,
                                        std::string& text);
  virtual bool findStringInStringSetCache(id_d_t object_type_id,
                                          const std::string& feature_column,
                                          const std::string& text, id_d_t& id_d);
  virtual bool loadStringSetIntoCache(const std::string& object_type_name,
                                      id_d_t object_type_id, const std::string& feature_name);
  virtual void getStringSetFromCache(const std::string& object_type_name,
                                     id_d_t object_type_id, const std::string& feature_column,
                                     SetOfMonads& id_ds);
  virtual bool getID_DFromStringSet(const std::string& object_type_name, id_d_t object_type_id,
                                    const std::string& feature_column,
                                    const std::string& sql_literal, const std::string& text,
                                    bool create, std::string& id_d_text);
  virtual bool createStringSetTable(const std::string& object_type_name,
                                    const std::string& feature_name);
  virtual bool dropStringSetTable(const std::string& object_type_name,
                                  const std::string& feature_name);
  virtual bool addStringToStringSetTable(const std::string& object_type_name,
                                         const std::string& feature_column,
                                         const std::string& sql_literal, id_d_t& id_d);
  virtual bool createIndicesOnStringSetTable(const std::string& object_type_name,
                                             const std::string& feature_name);
  virtual bool dropIndicesOnStringSetTable(const std::string& object_type_name,
                                           const std::string& feature_name);
  virtual bool getStringSetStrings(const std::string& object_type_name, id_d_t object_type_id,
                                   const std::string& feature_name, Table& strings);

  /* Named monad sets (first of them), tables, min_m and max_m. */
  virtual bool createMonadSetFromRange(const std::string& monad_set_name, monad_m first,
                                       monad_m last);
  virtual bool tableExists(std::string table_name, bool& exists);
  virtual bool createMin_max_m_table();
  virtual bool setMin_max_m_fromObjectTypes(bool verbose);
  virtual bool setMin_max_m_fromObjectType(const std::string& object_type_name, bool verbose);
  virtual bool setMax_m(monad_m max_m, bool force);
  virtual bool setMin_m(monad_m min_m, bool force);
  virtual bool getMin_m(monad_m& min_m);
  virtual bool getMax_m(monad_m& max_m);
  virtual bool getAll_m_1(SetOfMonads& all_m_1);

  /* Objects by monads, instance sets and feature values. */
  virtual bool getObjectsHavingMonadsInMonadSetBatched(std::string object_type_name,
                                                       const SetOfMonads& monads,
                                                       eObjectRangeType range_type,
                                                       Table& result);
  virtual bool getObjectsHavingMonadsInMonadSet(std::string object_type_name,
                                                const SetOfMonads& monads,
                                                std::set<id_d_t>& reported_id_ds,
                                                eObjectRangeType range_type, Table& result);
  virtual bool getObjectsHavingMonadsIn(std::string object_type_name, id_d_t object_type_id,
                                        eObjectRangeType range_type, const SetOfMonads& monads,
                                        const SetOfMonads& all_m_1,
                                        const std::string& pre_query_string,
                                        OmfFFeatures* pFeatures,
                                        const std::list<FeatureInfo>& features_to_get,
                                        const std::string& monad_set_name, Inst* pInst);
  /* The window as two monads. */
  virtual bool getInst(const std::string& object_type_name, id_d_t object_type_id,
                       monad_m window_first, monad_m window_last, const SetOfMonads& all_m_1,
                       const std::string& pre_query_string,
                       const std::list<FeatureInfo>& features_to_get,
                       const std::string& monad_set_name, eObjectRangeType range_type,
                       int32_t monad_set_operation, Inst* pInst);
  /* The window as a set of monads, with the filter the pre-query came
   * from. */
  virtual bool getInst(const std::string& object_type_name, id_d_t object_type_id,
                       const SetOfMonads& monads, const SetOfMonads& all_m_1,
                       const std::string& pre_query_string, OmfFFeatures* pFeatures,
                       const std::list<FeatureInfo>& features_to_get,
                       const std::string& monad_set_name, int32_t monad_set_operation,
                       Inst* pInst);
  /* pre_query_string (empty for none) narrowed to the objects of several
   * ranges, for a getInst of a type whose objects may have several ranges,
   * under their own monads.  Every object of several ranges meets it; a
   * few of one range may too. */
  static std::string severalRangesPrequery(const std::string& pre_query_string);
  /* A fetch of the objects of a type (stored under their own monads) that
   * start at a given monad, made once for many monads; null on a database
   * failure.  It reads features_to_get, which must outlive it. */
  std::unique_ptr<InstStartFetch> prepareInstStartFetch(
      const std::string& object_type_name, id_d_t object_type_id,
      const std::string& pre_query_string, const std::list<FeatureInfo>& features_to_get);
  /* The first monads from first to last of the objects of a type (stored
   * under their own monads) that meet the pre-query condition, ascending,
   * each once; the objects themselves are not read.  Only so many objects
   * are read as most and one more: all tells whether those were all.
   * False on a database failure. */
  bool getStartMonads(const std::string& object_type_name, const std::string& pre_query_string,
                      monad_m first, monad_m last, int32_t most, std::vector<monad_m>& starts,
                      bool& all);
  virtual bool getFeatureVectors(const std::list<FeatureInfo>& features_to_get,
                                 const std::string& object_type_name, id_d_t object_type_id,
                                 eObjectRangeType range_type, std::string& select_columns,
                                 std::vector<FEATURE_TYPE>& types,
                                 std::vector<std::string>& names,
                                 std::vector<StringSetCacheEntry*>& cache_entries,
                                 std::string& join_condition, std::string& from_tables);
  /* Constructs the current row's values in the caller's storage; when it
   * fails (false or an exception) it destroys again the values it built,
   * so the caller only drops the storage. */
  virtual bool getFeatureValues(int32_t count, eObjectRangeType range_type,
                                int32_t first_column,
                                const std::list<FeatureInfo>& features_to_get,
                                const std::vector<FEATURE_TYPE>& types,
                                const std::vector<std::string>& names,
                                const std::vector<StringSetCacheEntry*>& cache_entries,
                                OmfValue* values);
  virtual bool getObjectsStartingAtSm(const std::string& object_type_name, monad_m sm,
                                      std::list<id_d_t>& id_ds);
  virtual bool getSOMForObject(const std::string& object_type_name, id_d_t id_d,
                               eObjectRangeType range_type, SetOfMonads& monads);
  virtual bool getMonadsFromID_D(id_d_t id_d, id_d_t object_type_id, SetOfMonads& monads);
  virtual bool getMonadsFromID_Ds(const SetOfMonads& id_ds,
                                  const std::string& object_type_name,
                                  eObjectRangeType range_type, Table& result);

  /* Listing the schema. */
  virtual bool getObjectTypes(std::list<std::string>& object_type_names);
  virtual bool getFeaturesForObjectType(id_d_t object_type_id,
                                        std::list<FeatureInfo>& features);
  virtual bool getEnumerations(std::list<std::string>& enum_names);
  virtual bool getEnumConstants(id_d_t enum_id, std::list<EnumConstInfo>& constants);
  virtual bool loadEnumConstantsIntoCache(id_d_t enum_id);
  virtual bool getObjectTypesUsingEnumeration(id_d_t enum_id,
                                              std::list<std::string>& object_type_names);
  virtual bool getObjectsWithinMonads(const SetOfMonads& monads,
                                      const std::string& object_type_name,
                                      eObjectRangeType range_type, std::list<id_d_t>& id_ds);

  /* Objects. */
  virtual bool objectID_DExistsInType(id_d_t id_d, const std::string& object_type_name,
                                      bool& exists);
  virtual bool objectID_DExists(id_d_t id_d, bool& exists, id_d_t& object_type_id);
  virtual bool createObject(id_d_t id_d, const std::string& object_type_name,
                            id_d_t object_type_id, const SetOfMonads& monads,
                            eObjectRangeType range_type,
                            const std::list<FeatureInfo>& features);
  virtual bool updateObject(id_d_t id_d, const std::string& object_type_name,
                            id_d_t object_type_id, const std::list<FeatureInfo>& features);
  virtual bool dropObject(id_d_t id_d, id_d_t object_type_id,
                          const std::string& object_type_name, eObjectRangeType range_type);
  virtual bool dropObjectsInMonads(const SetOfMonads& monads,
                                   const std::string& object_type_name, id_d_t object_type_id,
                                   eObjectRangeType range_type, std::list<id_d_t>& id_ds);
  virtual bool createObjects(const std::string& object_type_name, id_d_t object_type_id,
                             const std::list<FeatureInfo>& features,
                             const std::list<InstObject*>& objects,
                             eObjectRangeType range_type, int32_t& object_count);
  virtual bool lockTablesForCreateObjects(const std::string& object_type_name,
                                          const std::list<FeatureInfo>& features);
  virtual bool unlockTablesForCreateObjects(const std::string& object_type_name);
  virtual void createObjectsAppendObject(std::string object_type_name, id_d_t object_type_id,
                                         const InstObject* pObject, const SetOfMonads& monads,
                                         const std::list<FeatureInfo>& features,
                                         eObjectRangeType range_type, std::string& batch);
  virtual bool createObjectsFlushBatch(const std::string& object_type_name,
                                       const std::string& batch, eObjectRangeType range_type,
                                       const std::list<FeatureInfo>& features);
  virtual void createObjectsAppendSeparator(std::string& batch);
  virtual bool vacuum(bool analyze);

  /* Feature filters. */
  virtual OmfComparison* newOmfComparisonWithList(const std::string& feature_name,
                                                  const std::string& parameter1,
                                                  FEATURE_TYPE feature_type,
                                                  const std::string& object_type_name,
                                                  id_d_t object_type_id,
                                                  const IntegerList* pIntegerList);
  virtual OmfComparison* newOmfComparisonWithEnumConstants(
      const std::string& feature_name, const std::string& parameter1,
      FEATURE_TYPE feature_type, const std::string& object_type_name, id_d_t object_type_id,
      const std::list<EnumConstInfo>& enum_constants);
  virtual OmfComparison* newOmfComparison(const std::string& feature_name,
                                          const std::string& parameter1,
                                          FEATURE_TYPE feature_type,
                                          const std::string& object_type_name,
                                          id_d_t object_type_id, eComparisonOp op,
                                          OmfValue* pValue);
  virtual OmfFFactor* newOmfFFactor(OmfComparison* pComparison);
  virtual OmfFFactor* newOmfFFactorParenthesised(OmfFFeatures* pFeatures);
  virtual OmfFFactor* newOmfFFactorNot(OmfFFactor* pFactor);
  virtual OmfFTerm* newOmfFTerm(OmfFTerm* pTerm, OmfFFactor* pFactor);
  virtual OmfFFeatures* newOmfFFeatures(OmfFFeatures* pFeatures, OmfFTerm* pTerm);
  virtual std::string eComparisonOp2SQLString(eComparisonOp op);
  virtual bool comparisonOpIsSupported(eComparisonOp op, eEVKind kind);
  virtual eEVKind getEVKindFromFeatureType(FEATURE_TYPE feature_type);

  /* Named monad sets. */
  virtual bool insertMonadRange(monad_m first, monad_m last);
  virtual bool insertMonads(const std::string& object_type_name, monad_m first, monad_m last);
  virtual bool selectMonadSets(std::list<std::string>& monad_set_names);
  virtual bool monadSetExists(const std::string& monad_set_name, bool& exists,
                              SetOfMonads& monads);
  virtual bool createMonadSet(const std::string& monad_set_name, const SetOfMonads& monads);
  virtual bool dropMonadSet(const std::string& monad_set_name);

  /* Transactions, errors and the backend's dialect. */
  virtual bool beginTransaction();
  /* A failed COMMIT may have been rolled back: the caches are emptied. */
  virtual bool commitTransaction();
  /* Empties the caches too: the rolled-back rows may be cached. */
  virtual bool abortTransaction();
  virtual std::string errorMessage();
  virtual bool connectionOk();
  virtual eCharset getDefaultCharset();
  virtual bool canUseCharset(eCharset charset);
  /* Nothing calls it; it keeps its place among the operations. */
  virtual std::string emptyStringHook(const std::string& unused);
  /* The complete SQL literal, quotes included. */
  virtual std::string escapeStringForSQL(const std::string& text);
  virtual uint32_t getMaxStringSetJoins();
  virtual std::string featureValueToSQL(const std::string& object_type_name,
                                        id_d_t object_type_id, bool create,
                                        const FeatureInfo& feature);

  /* Indices, and the sequences last. */
  virtual bool createIndexWithPrefixLengths(
      const std::string& index_name, const std::string& table_name,
      const std::list<std::pair<std::string, uint32_t>>& columns);
  virtual bool createIndex(const std::string& index_name, const std::string& table_name,
                           const std::list<std::string>& columns);
  virtual bool createIndicesOnOTObjects(const std::string& object_type_name);
  /* The range type is not read; nothing passes it. */
  virtual bool createMonadIndexOnOTObjects(const std::string& object_type_name,
                                           eObjectRangeType range_type);
  virtual void dropIndex(const std::string& index_name, const std::string& table_name);
  virtual bool dropIndicesOnOTObjects(const std::string& object_type_name);
  virtual bool dropMonadIndexOnOTObjects(const std::string& object_type_name);
  virtual bool createSequenceTables();

  /* Added after the operations above.  Whether the objects of a type whose
   * string feature (stored as text, not FROM SET) lies from lower on and
   * below upper (no bound above when it is "") are few enough to be read
   * through the feature's index rather than by a pass over them all: the
   * index is there, and the range holds at most a tenth of the type's
   * objects.  A pre-query narrows a pattern's strings to such a range only
   * then.  The base cannot tell and answers false; so does a failure, with
   * the failure text of any query. */
  virtual bool featureIndexNarrows(const std::string& object_type_name,
                                   const std::string& feature_name, const std::string& lower,
                                   const std::string& upper);

  /* getFeatureValues, with the string object of every text value carved
   * from arena when one is given: the fetches into an instance set, whose
   * arena then holds the values' texts. */
  bool readFeatureValues(int32_t count, eObjectRangeType range_type, int32_t first_column,
                         const std::list<FeatureInfo>& features_to_get,
                         const std::vector<FEATURE_TYPE>& types,
                         const std::vector<std::string>& names,
                         const std::vector<StringSetCacheEntry*>& cache_entries,
                         OmfValue* values, Arena* arena);

  /* Whether a transaction begun through beginTransaction is still to be
   * ended (OmfConnection::transactionInProgress); false without a
   * connection. */
  bool transactionInProgress();

  /* Read groups (ReadGroup, below): the connection's, when there is one. */
  void beginReadGroup();
  void endReadGroup();

  /* A statement's start and end (StatementLock, below).  The start takes
   * what the statement holds and compares the version under it
   * (emptyCachesChangedElsewhere); false, with the failure text, when the
   * lock could not be had, the file is no longer the database's or could
   * not be looked at.  It notes in `opened` each bracket it opens, as it
   * opens it, and the end closes exactly those: so a start that fails, or
   * throws half-way, is ended all the same.  The end lets go; false, with
   * the failure text, when a writing statement's writes could not be
   * committed, and then nothing of them is stored and the caches are
   * emptied.  A writing statement that failed in a transaction of the
   * caller's leaves nothing of itself there
   * (OmfConnection::undoStatementWrite), and the caches are emptied. */
  struct StatementOpened {
    /* The connection's statement (its one time-out for lock waits). */
    bool entered = false;
    /* A reading statement's read group. */
    bool grouped = false;
    /* The statement failed. */
    bool failed = false;
  };
  bool beginStatement(eStatementAccess access, StatementOpened& opened);
  bool endStatement(eStatementAccess access, StatementOpened& opened);
  /* Ends a statement that threw: a writing one stores nothing
   * (OmfConnection::abandonStatementWrite). */
  void abandonStatement(eStatementAccess access, StatementOpened& opened);

  /* What each statement does before it reads anything: the caches are
   * emptied unless another connection cannot have committed since they
   * were filled, that is unless the connection's external version
   * (OmfConnection::externalVersion) is the one they were filled under.
   * A connection that cannot tell has them emptied too.  The connection's
   * own writes keep them, since each write keeps them right. */
  void emptyCachesChangedElsewhere();
  /* For tests of what another connection's commits do to a statement:
   * called at the end of every emptyCachesChangedElsewhere, where a
   * statement has compared the version and goes on to read and write.
   * None by default. */
  void setVersionCheckedHook(std::function<void()> hook) {
    m_versionChecked = std::move(hook);
  }

  /* Error texts. */
  void appendLocalError(std::string text) { m_localError += text; }
  /* Empties this layer's and the connection's local error texts. */
  void clearLocalError();
  /* This layer's text, a line feed, then the connection's text. */
  std::string getLocalError() const;

  /* Table and index names: a name longer than the backend allows is cut and
   * given a checksum of the whole name, so every caller arrives at the same
   * stored name.  With check_exists an existing table under the cut name
   * keeps the name uncut. */
  std::string normalizeTableName(const std::string& name, bool check_exists);
  std::string shortenNameIfTooLong(const std::string& name);
  static std::string getTextColumnType() { return "TEXT"; }

  /* Feature types as the schema listing and result tables name them.  For
   * enumeration types the enumeration is looked up: false when that fails
   * or finds nothing.  An unknown base type throws. */
  bool featureTypeToString(FEATURE_TYPE feature_type, std::string& name);
  bool featureTypeToTableColumnType(FEATURE_TYPE feature_type, TableColumnType& tc_type,
                                    std::string& enum_name);

  /* Shared with the other topics of this layer. */
  static std::string encodeFeatureName(const std::string& feature_name);
  /* A string or ascii feature whose texts live in a string set. */
  static bool featureTypeIsFromSet(FEATURE_TYPE feature_type);
  /* The table of a string set, before the long-name shortening. */
  static std::string stringSetTableName(const std::string& object_type_name,
                                        const std::string& feature_column);
  /* Declared WITH INDEX; enumeration features never get an index. */
  static bool featureTypeIsWithIndex(FEATURE_TYPE feature_type);
  void makeFeatureColumnDeclaration(std::ostream& out, const FeatureInfo& feature,
                                    bool not_null);
  bool getOTObjectRangeType(const std::string& object_type_name, eObjectRangeType& range_type);
  bool objectTypeHasObjects(const std::string& object_type_name, bool& has_objects);
  bool createIndicesOnObjectType(const std::string& object_type_name);
  bool dropIndicesOnObjectType(const std::string& object_type_name);
  void getFeatureIndexNames(const std::string& object_type_name,
                            const std::string& feature_name, std::string& table_name,
                            std::string& index_name);
  /* The WHERE condition that selects the objects whose extent, from first
   * to last monad, lies wholly within one range of monads. */
  std::string makeWithinMonadsCondition(const SetOfMonads& monads,
                                        eObjectRangeType range_type);

  /* The column of a feature in a filter's SQL: "OS.ftr_..." or, for self,
   * "OS.object_id_d".  The other computed features cannot be filtered in
   * SQL and raise. */
  std::string encodeFeatureNameForPrequeryString(const std::string& feature_name,
                                                 const std::string& parameter1,
                                                 FEATURE_TYPE feature_type);
  /* The SQL condition, over the objects table OS of the type named, of
   * range_type, that keeps the objects meeting filter (null for none) for
   * which each of following has an object that meets its condition and
   * shares the features named where it begins; the parts SQL cannot state
   * exactly are left out, and "" means none is left.  For a fetch whose
   * objects are of use only with such objects after them. */
  std::string makeFollowingCondition(const std::string& object_type_name,
                                     eObjectRangeType range_type, OmfFFeatures* filter,
                                     const std::vector<FollowingObject>& following);
  /* The SQL condition, over the objects table OS of the outer type (its
   * objects of outer_range_type), that keeps the outer objects of one
   * range in which no object of the inner type lies that meets
   * inner_filter (null for none), and every outer object of several
   * ranges.  The filter must be exact; "" when the condition cannot be
   * made (a name that is no identifier, a filter too large to nest). */
  std::string makeNotExistsCondition(eObjectRangeType outer_range_type,
                                     const std::string& inner_type_name,
                                     eObjectRangeType inner_range_type,
                                     OmfFFeatures* inner_filter);
  /* The same for the objects table named alias. */
  std::string encodeFeatureNameForPrequeryString(const std::string& feature_name,
                                                 const std::string& parameter1,
                                                 FEATURE_TYPE feature_type,
                                                 const std::string& alias);

  eBackendKind getBackendKind() const { return m_backendKind; }
  int32_t getMaxTableNameLength() const { return m_maxTableNameLength; }

protected:
  /* Only backends build the layer; they install the connection. */
  explicit OmfDB(eBackendKind backend_kind);

  /* The failure texts of the conventions above.  Each appends its text
   * (the others under the method text, such as "OmfDB::getSchemaVersion"),
   * releases the connection's statement and returns false. */
  bool fail(const std::string& text);
  bool failQuery(const std::string& method, const std::string& sql);
  bool failStep(const std::string& method, const std::string& step);
  bool failAccessTuple(const std::string& method);
  bool failGetNextTuple(const std::string& method);
  bool failNullValue(const std::string& method);

  /* The objects table of a type: its lower-cased name followed by
   * "_objects", normalized. */
  std::string objectsTableName(const std::string& object_type_name, bool check_exists);

  /* False when the database has its tables already: then with the text
   * method + ": Database was initialized already". */
  bool checkNotInitialized(const std::string& method);

  /* Names of object types, features, enumerations, constants and monad
   * sets reach SQL only as identifiers: true for an identifier, else the
   * text method + ": The name '" + name + "' is not an identifier." and
   * false.  Since an identifier needs no escaping, quoting it with
   * escapeStringForSQL gives the same bytes as the plain quotes stored
   * texts were always written with. */
  bool checkIdentifier(const std::string& method, const std::string& name);
  /* The same for a method named by a literal, which becomes a text only
   * when the name fails: most lookups check a name on every statement. */
  bool checkIdentifier(const char* method, const std::string& name);
  /* checkIdentifier for two names, first the first. */
  bool checkIdentifiers(const std::string& method, const std::string& first,
                        const std::string& second);
  /* checkIdentifier for an object type and its stored (not computed)
   * features. */
  bool checkObjectNames(const std::string& method, const std::string& object_type_name,
                        const std::list<FeatureInfo>& features);

  /*
   * The rules every value keeps on its way into the database, whichever
   * operation writes it:
   * - a string (string, ascii, FROM SET) holds no zero byte: a stored text
   *   is read back only up to its first;
   * - a list (of integer, id_d or enumeration) is 32-bit integers between
   *   blanks, stored as " 1 2 3 " (the form reading and HAS rely on);
   * - a set of monads, an object's own or a feature's, lies within
   *   1..MAX_MONAD, and an object's own set is not empty (such an object
   *   could never be found, nor dropped);
   * - a number is a decimal integer of 32 bits, or "nil".
   * The writers check every value before they write anything.
   */
  /* The stored form of a value given as text: the string itself, the list
   * as " 1 2 3 ", the set in compact form, the number in decimal.  A value
   * that breaks a rule raises OmfDBDBError with the reason. */
  static std::string storedValueText(const FeatureInfo& feature);
  /* The rules for a value that is an OmfValue already (bulk creation):
   * OmfDBDBError with the reason. */
  static void checkFeatureValue(const FeatureInfo& feature, const OmfValue& value);
  /* storedValueText of every stored feature, the reason a step of
   * method. */
  bool checkFeatureValues(const std::string& method, const std::list<FeatureInfo>& features);
  /* A string feature's default, which becomes a stored string too. */
  bool checkDefaultValue(const std::string& method, const FeatureInfo& feature);
  /* An object's own monads, given by its first and last (an empty set has
   * first MAX_MONAD and last 0): false, with method + ": " and the reason,
   * for an empty set or one beyond 1..MAX_MONAD. */
  bool checkObjectMonads(const std::string& method, id_d_t id_d, monad_m first, monad_m last);
  /* Every object of a bulk creation, before the first is written. */
  bool checkObjectsToCreate(const std::string& method, const std::list<FeatureInfo>& features,
                            const std::list<InstObject*>& objects);

  /* Lowers min_m, raises max_m and the type's largest object length, and
   * keeps the id_d sequence above the bounds of a bulk write. */
  bool storeObjectBounds(const std::string& method, const std::string& object_type_name,
                         eObjectRangeType range_type, const ObjectBounds& bounds);

  /* Runs the commands in order; the first that fails stops them with
   * failQuery of method. */
  bool execCommands(const std::string& method, const std::vector<std::string>& statements);

  /* Column 0 of the first row of a query as an integer, with the failure
   * texts of method; found tells whether the query gave a row.  The
   * layer's own operations read their rows with the readers beside its
   * sources (omfdb_rows.h), which this one shares. */
  bool selectFirstInteger(const std::string& method, const std::string& sql, bool& found,
                          int32_t& value);

  /* The value of the enumeration constant that a feature's default names,
   * as SQL text, with the failure texts of method. */
  bool enumDefaultToSQL(const std::string& method, FEATURE_TYPE feature_type,
                        const std::string& constant, std::string& value);

  /* What objectTypeExists tells of one object type. */
  struct ObjectTypeFacts {
    bool exists = false;
    id_d_t id = NIL;
    eObjectRangeType rangeType = kORTMultipleRange;
    eMonadUniquenessType uniqueness = kMUTWithoutUniqueMonads;
  };
  bool lookUpObjectType(const std::string& object_type_name, ObjectTypeFacts& type);
  /* getOTObjectRangeType as a step of method: a type that is not there
   * fails it with "getting range type of object type " and the name. */
  bool requireRangeType(const std::string& method, const std::string& object_type_name,
                        eObjectRangeType& range_type);

  /* Forgets every cached row, and notes the database's external version
   * (OmfConnection::externalVersion) as the one the caches are filled
   * under from now on. */
  void emptyCaches();

  /* An entry already cached under the name stays as it is. */
  void addObjectTypeToCache(id_d_t object_type_id, const std::string& lower_name,
                            int32_t flags, int32_t largest_object_length);

  /* The feature cache: per object type id, its known features in the order
   * they became known (name, type code, default value, computed).  Once a
   * type's features were read from the database the cache holds all of
   * them, so every feature created adds its entry and every feature
   * dropped removes it.  A statement looks its features up here, so a
   * lookup goes straight to the type's few features. */
  struct CachedFeature {
    std::string lowerName;
    FEATURE_TYPE type;
    std::string defaultValue;
    bool isComputed;
  };
  void addFeatureToTableCache(id_d_t object_type_id, const std::string& feature_name,
                              FEATURE_TYPE feature_type, const std::string& default_value,
                              bool is_computed);
  void addFeatureToTableCacheIfAbsent(id_d_t object_type_id, const std::string& feature_name,
                                      FEATURE_TYPE feature_type,
                                      const std::string& default_value, bool is_computed);
  void removeFeatureFromTableCache(id_d_t object_type_id, const std::string& feature_name);
  /* Every entry of the type's features. */
  void removeFeaturesFromTableCache(id_d_t object_type_id);
  /* The cache entry of one feature of a type (its name in any case of
   * A-Z), or null. */
  const CachedFeature* findCachedFeature(id_d_t object_type_id,
                                         const std::string& feature_name) const;

  std::unique_ptr<OmfConnection> m_pConnection;
  std::string m_localError;
  std::unique_ptr<Table> m_enumTableCache;
  std::unique_ptr<EnumConstCache> m_enumConstCache;
  std::map<id_d_t, std::vector<CachedFeature>> m_featureCache;
  /* By lower-cased object type name. */
  std::map<std::string, ObjectTypeCacheEntry> m_objectTypeCache;
  std::unique_ptr<StringSetCache> m_stringSetCache;
  /* The feature vectors of the last fetches (omfdb_feature_vectors.h). */
  std::unique_ptr<FeatureVectorsCache> m_featureVectorsCache;
  int32_t m_schemaVersion;
  /* min_m and max_m as last read, and the version of the database they
   * were read from (OmfConnection::readVersion). */
  struct AllMonadsRead {
    bool known = false;
    uint64_t version = 0;
    monad_m min_m = 0;
    monad_m max_m = 0;
  };
  AllMonadsRead m_allMonads;
  /* The external version the caches were filled under, when it is
   * known. */
  bool m_cachesVersionKnown = false;
  uint64_t m_cachesVersion = 0;
  std::function<void()> m_versionChecked;
  eBackendKind m_backendKind;
  int32_t m_maxTableNameLength;

private:
  /* endStatement's part on the file: the read group or the writing
   * statement's transaction ends. */
  bool endStatementOnFile(eStatementAccess access, const StatementOpened& opened);
  /* getInst with the window as two monads; stored_range_type is the type's
   * range type when the caller looked it up, else null. */
  bool fetchInst(const std::string& object_type_name, id_d_t object_type_id,
                 monad_m window_first, monad_m window_last, const SetOfMonads& all_m_1,
                 const std::string& pre_query_string,
                 const std::list<FeatureInfo>& features_to_get,
                 const std::string& monad_set_name, eObjectRangeType range_type,
                 const eObjectRangeType* stored_range_type, int32_t monad_set_operation,
                 Inst* pInst);

  /* emptyCaches without the note of the version. */
  void clearCaches();

  /* The text of a value being read, kept for the next. */
  std::string m_valueText;

  /* schema_version, min_m and max_m: one row (dummy_id 0) whose value
   * column is named as the table. */
  bool updateSingleRowTable(const std::string& method, const std::string& table,
                            int32_t value);

  /* Enumerations: the two caches, and the one reader of an enumeration's
   * constants (into the constant cache, and into constants when given). */
  void addEnumToTableCache(id_d_t enum_id, const std::string& enum_name);
  bool addEnumConstToCache(id_d_t enum_id, const std::string& enum_name,
                           const std::string& name, int32_t value, bool is_default);
  bool readEnumConstants(const std::string& caller, id_d_t enum_id,
                         std::list<EnumConstInfo>* constants);
  /* The lookup behind enumExists and its by-id form. */
  bool readEnumeration(const std::string& sql, bool by_id, id_d_t& enum_id,
                       std::string& enum_name, bool& exists);
  /* The lookups of one constant: the row by value, and the cache entry of
   * a constant read from the table. */
  bool selectConstantByValue(const std::string& method, id_d_t enum_id, int32_t value,
                             bool& found, std::string& name, bool& is_default);
  bool cacheReadConstant(const std::string& method, id_d_t enum_id, const std::string& name,
                         int32_t value, bool is_default);

  /* Object types: the lookup behind objectTypeExists and its by-id form,
   * and the eviction of a dropped type. */
  std::string objectTypeSelect(const std::string& key_column) const;
  bool readObjectType(const std::string& sql, bool by_id, std::string& lower_name,
                      id_d_t& object_type_id, bool& exists, eObjectRangeType& range_type,
                      eMonadUniquenessType& uniqueness);
  void forgetObjectType(const std::string& lower_name, id_d_t object_type_id,
                        const std::list<FeatureInfo>& features);

  /* Named monad sets: the id of the set of a name. */
  bool selectMonadSetId(const std::string& method, const std::string& monad_set_name,
                        bool& found, int32_t& id);

  /* Indices: the id of an existing type and its standard index, and the
   * index of a feature declared WITH INDEX. */
  bool findStandardIndex(const std::string& method, const std::string& object_type_name,
                         id_d_t& object_type_id, std::string& index_name, std::string& column);
  void createFeatureIndex(const std::string& object_type_name, const FeatureInfo& feature);
  void dropFeatureIndex(const std::string& object_type_name, const FeatureInfo& feature);

  /* The row readers beside the layer's sources (omfdb_rows.h) run their
   * queries on the connection and fail with the layer's failure texts. */
  friend class OmfDBRowAccess;
  /* The fetches (omfdb_fetch.cpp) keep their feature vectors here. */
  friend class OmfDBFetchAccess;
};

/*
 * One read transaction for several reads.  While a ReadGroup lives, the
 * queries of the database share one read transaction instead of opening
 * and closing one each (when no transaction is open; one that is open is
 * used as it is).  The query evaluation holds one over the fetches of one
 * query (getInst, getObjectsHavingMonadsIn for each of its object blocks),
 * and so do the layer's operations that run several queries.
 *
 * The group's transaction only ever reads: the connection ends it before
 * any command runs, so writes, transactions begun inside the group (BEGIN
 * TRANSACTION, an operation's own transaction) and their commits and
 * rollbacks are exactly what they are without a group.  Reads in the group
 * after such a write start a new read transaction.  While a group holds its
 * read transaction, writers of other connections wait for its end: hold a
 * group over one query, not over a session.  Groups nest; the outermost
 * counts.
 */
class ReadGroup {
public:
  explicit ReadGroup(OmfDB& db) : m_db(db) { m_db.beginReadGroup(); }
  ~ReadGroup() { m_db.endReadGroup(); }
  ReadGroup(const ReadGroup&) = delete;
  ReadGroup& operator=(const ReadGroup&) = delete;

private:
  OmfDB& m_db;
};

/*
 * What one statement holds from its start to its end, so that the version
 * it compares holds for everything it reads and writes, and everything it
 * answers and stores is what it answers and stores in some serial order
 * of it and other connections' commits:
 * - a reading statement is one read group, whose read transaction it takes
 *   at its start;
 * - a writing statement outside a transaction takes the write lock at its
 *   start (waiting for another writer up to the connection's busy
 *   time-out), and its writes are committed at its end, as many as would
 *   have been committed without it: what an operation of it rolls back is
 *   rolled back all the same;
 * - in a transaction of the caller's, a statement reads and writes in that
 *   transaction, in which the version it compares holds from then on; a
 *   writing statement that fails (or throws) is rolled back to its start
 *   there, and the transaction goes on.
 * At the start of every statement, a file that its name no longer leads
 * to (another process replaced or removed it, or pointed a link on its
 * path elsewhere) is noticed, and a transaction open on it is rolled back
 * at once; a reading or writing statement is then refused (the database
 * must be opened again), and a database or transaction statement finds
 * the file's steps refused (BEGIN and COMMIT answer false, VACUUM fails).
 * The caches are emptied when another connection has committed.  A
 * statement that cannot have its lock, or whose file is gone, does not
 * run.
 */
class StatementLock {
public:
  StatementLock(OmfDB& db, eStatementAccess access)
      : m_end(db, access), m_held(db.beginStatement(access, m_end.opened)) {}
  StatementLock(const StatementLock&) = delete;
  StatementLock& operator=(const StatementLock&) = delete;

  /* Whether the statement may run. */
  bool held() const { return m_held; }
  /* Ends the statement (once), which failed or not: false when its writes
   * could not be committed. */
  bool end(bool failed) {
    m_end.opened.failed = failed;
    return m_end.end();
  }

private:
  /* The end, made before the start runs: a member already made is
   * destroyed when the constructor throws, so whatever the start opened
   * before a throw is closed again. */
  class End {
  public:
    End(OmfDB& db, eStatementAccess access)
        : m_db(db), m_access(access), m_unwinding(std::uncaught_exceptions()) {}
    /* A statement left by an exception is abandoned, not committed: it
     * stopped somewhere in its writes.  Nothing may leave a destructor
     * then, not even a failed allocation of the text that says so. */
    ~End() {
      if (std::uncaught_exceptions() > m_unwinding && !m_ended) {
        m_ended = true;
        try {
          m_db.abandonStatement(m_access, opened);
        } catch (...) {
        }
        return;
      }
      end();
    }
    End(const End&) = delete;
    End& operator=(const End&) = delete;
    bool end() {
      if (m_ended) {
        return true;
      }
      m_ended = true;
      return m_db.endStatement(m_access, opened);
    }
    OmfDB::StatementOpened opened;

  private:
    OmfDB& m_db;
    eStatementAccess m_access;
    int m_unwinding;
    bool m_ended = false;
  };

  End m_end;
  bool m_held;
};

/*
 * The objects of one type that start at one monad (or in one range of
 * monads), fetched into an Inst
 * that grows with each monad asked for (and is never frozen): for
 * retrieval that needs a block's candidates only where the block can
 * start.  The SELECT and its feature columns are made once
 * (OmfDB::prepareInstStartFetch); each fetch binds the monad and runs the
 * statement the connection keeps for that shape.
 */
class InstStartFetch {
public:
  ~InstStartFetch();
  InstStartFetch(const InstStartFetch&) = delete;
  InstStartFetch& operator=(const InstStartFetch&) = delete;

  /* Adds every object whose first monad is m, once: a monad asked for
   * again adds nothing.  False on a database failure. */
  bool fetch(monad_m m, Inst* inst);
  /* fetch(m) for every m of monads (in any order), with one query for
   * many monads: one statement's step instead of one statement per
   * monad.  Not for a fetch by ranges.  False on a database failure. */
  bool fetchEach(const std::vector<monad_m>& monads, Inst* inst);
  /* Whether m was asked for (not by ranges). */
  bool hasFetched(monad_m m) const;

  /* From now on the fetch works by ranges of first monads (to be called
   * before any fetch): fetchStartingIn adds the objects that start in a
   * range with one query, and fetch(m) asks for the range m..m.  The
   * ranges fetched are kept as a few intervals, however long they are. */
  void byRanges();
  /* Adds every object whose first monad is in first..last and was not in
   * a range asked for before.  False on a database failure. */
  bool fetchStartingIn(monad_m first, monad_m last, Inst* inst);

private:
  friend class OmfDB;
  struct Plan;
  explicit InstStartFetch(Plan* plan);
  bool run(Inst* inst);

  std::unique_ptr<Plan> m_plan;
};

/*
 * A transaction of the operation's own.  It begins one when none is open;
 * unless commit succeeds it is rolled back when the guard goes out of scope
 * (a failure return or an exception alike).  When a transaction was open
 * already (transactions do not nest) the guard does nothing.
 */
class OwnTransaction {
public:
  explicit OwnTransaction(OmfDB& db)
      : m_db(db), m_isOwn(db.beginTransaction()), m_isOpen(m_isOwn) {}
  ~OwnTransaction() { abort(); }
  OwnTransaction(const OwnTransaction&) = delete;
  OwnTransaction& operator=(const OwnTransaction&) = delete;

  /* Whether this guard began the transaction. */
  bool isOwn() const { return m_isOwn; }
  /* True when there is nothing of its own to commit.  After a failed
   * commit the transaction is still rolled back at the end. */
  bool commit();
  void abort();

private:
  OmfDB& m_db;
  bool m_isOwn;
  bool m_isOpen;
};

#endif
