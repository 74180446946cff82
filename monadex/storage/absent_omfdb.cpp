/*
 * Stands in for a database backend that this build does not contain. AbsentOmfDB implements each
 * OmfDB operation without touching any storage. Most operations call reportFailure, sometimes with
 * USE_DATABASE as the place name. A few succeed silently: transactions, vacuum and sequence
 * tables. Id getters fail silently. The filter factories free what they are handed and return
 * null. report writes the message, and it tells the two backends apart only by the kind given to
 * the constructor. The Arbor and Arbor2 classes derive from this one and add nothing but that
 * kind.
 */
#include "monadex/storage/absent_omfdb.h"

#include "monadex/omfdb/omf_ffeatures.h"

namespace {

// report picks one of these two notices by backend kind. The same choice also picks the class name
// that starts the message.
const char ARBOR_NOTICE[] =
    "The Arbor backend is not present in the Open Source version of Monadex.";
const char ARBOR2_NOTICE[] =
    "The Arbor2 backend is not present in the Open Source version of Monadex.";
// Appended after the notice on a line of its own, and followed by a final newline, so each report
// ends with two lines.
const char CONTACT[] =
    "Use the SQLite 3 backend, or ask the maker of this program for a build that "
    "has this one.";

// The place name given to reportFailure by the schema-version, object-type and enumeration
// lookups; the other operations name no place.
const char USE_DATABASE[] = "useDatabase";

}  // namespace

// The kind is handed to OmfDB, and report reads it back as m_backendKind to choose its wording.
AbsentOmfDB::AbsentOmfDB(eBackendKind kind) : OmfDB(kind) {}

// Example: with kind kArbor and where "useDatabase", the text appended is
// "ArborOmfDB::useDatabase: " then ARBOR_NOTICE, a newline, CONTACT and a newline.
void AbsentOmfDB::report(const char* where) {
  // Any kind other than kArbor gets the Arbor2 class name and notice.
  const bool is_arbor = m_backendKind == kArbor;
  appendLocalError(std::string(is_arbor ? "ArborOmfDB" : "Arbor2OmfDB") + "::" + where + ": " +
                   (is_arbor ? ARBOR_NOTICE : ARBOR2_NOTICE) + "\n" + CONTACT + "\n");
}

/* One line per operation, in the order of OmfDB's, left so by the formatter. */
/* clang-format off */

/* Ids: no report; the out-argument is left as it was. */
bool AbsentOmfDB::getNextObjectID_D(id_d_t&) { return false; }
bool AbsentOmfDB::getNextTypeID(id_d_t&) { return false; }
bool AbsentOmfDB::getNextOtherID(id_d_t&) { return false; }

/* Databases. */
bool AbsentOmfDB::createDatabaseWithDefaultCharset(const std::string&, const std::string&) { return reportFailure(); }
bool AbsentOmfDB::createDatabase(const std::string&, eCharset, const std::string&) { return reportFailure(); }
bool AbsentOmfDB::initializeDatabase(const std::string&, const std::string&) { return reportFailure(); }
bool AbsentOmfDB::dropDatabase(const std::string&) { return reportFailure(); }
// No report and no return value: every name is simply declared invalid.
void AbsentOmfDB::isValidDatabaseName(const std::string&, bool& is_valid) { is_valid = false; }
bool AbsentOmfDB::useDatabaseNoCreate(const std::string&, const std::string&) { return reportFailure(); }
bool AbsentOmfDB::useDatabase(const std::string&, const std::string&, bool) { return reportFailure(); }

// The out-argument is set to false before the report, so a caller that ignores the result still
// reads a defined value.
bool AbsentOmfDB::databaseIsInitialized(bool& is_initialized) {
  is_initialized = false;
  return reportFailure(USE_DATABASE);
}

bool AbsentOmfDB::getSchemaVersion(int32_t&) { return reportFailure(USE_DATABASE); }
bool AbsentOmfDB::setSchemaVersion(int32_t) { return reportFailure(USE_DATABASE); }
bool AbsentOmfDB::createSchemaVersionTable(int32_t) { return reportFailure(USE_DATABASE); }

/* Object types. */
bool AbsentOmfDB::createObjectType(const std::string&, const std::list<FeatureInfo>&, eObjectRangeType, eMonadUniquenessType, id_d_t&) { return reportFailure(USE_DATABASE); }
bool AbsentOmfDB::createObjectTypeOT_objects(const std::string&, eObjectRangeType, eMonadUniquenessType, const std::list<FeatureInfo>&) { return reportFailure(USE_DATABASE); }
bool AbsentOmfDB::dropObjectType(const std::string&, id_d_t) { return reportFailure(USE_DATABASE); }
bool AbsentOmfDB::objectTypeExistsById(id_d_t, bool&, std::string&, eObjectRangeType&, eMonadUniquenessType&) { return reportFailure(USE_DATABASE); }
bool AbsentOmfDB::objectTypeExists(const std::string&, bool&, id_d_t&, eObjectRangeType&, eMonadUniquenessType&) { return reportFailure(USE_DATABASE); }
bool AbsentOmfDB::getLargestObjectLength(const std::string&, eObjectRangeType, int32_t&) { return reportFailure(USE_DATABASE); }
bool AbsentOmfDB::getLargestObjectLengthFromOT_objects(const std::string&, eObjectRangeType, int32_t&) { return reportFailure(USE_DATABASE); }
bool AbsentOmfDB::setLargestObjectLength(const std::string&, int32_t, eObjectRangeType, bool) { return reportFailure(USE_DATABASE); }

/* Enumerations. */
bool AbsentOmfDB::createEnum(const std::string&, id_d_t&) { return reportFailure(USE_DATABASE); }
bool AbsentOmfDB::dropEnum(id_d_t) { return reportFailure(USE_DATABASE); }
bool AbsentOmfDB::enumExistsById(id_d_t, bool&, std::string&) { return reportFailure(USE_DATABASE); }
bool AbsentOmfDB::enumExists(const std::string&, bool&, id_d_t&) { return reportFailure(USE_DATABASE); }
// From here to the end of the enumeration group, the calls give reportFailure no place name,
// unlike the enumeration lookups above.
bool AbsentOmfDB::getDefault(id_d_t, bool&, std::string&) { return reportFailure(); }
bool AbsentOmfDB::createEnumConst(id_d_t, const std::string&, const EnumConstInfo&) { return reportFailure(); }
bool AbsentOmfDB::enumConstExistsByValue(int32_t, id_d_t, bool&, std::string&, bool&) { return reportFailure(); }
bool AbsentOmfDB::enumConstExists(const std::string&, id_d_t, bool&, int32_t&, bool&) { return reportFailure(); }
bool AbsentOmfDB::getEnumConstNameFromValue(int32_t, const std::string&, std::string&) { return reportFailure(); }
bool AbsentOmfDB::dropEnumConst(id_d_t, const std::string&, int32_t) { return reportFailure(); }
bool AbsentOmfDB::updateEnumConst(const std::string&, id_d_t, int32_t, int32_t) { return reportFailure(); }
bool AbsentOmfDB::setDefaultEnumConst(id_d_t, const std::string&) { return reportFailure(); }

/* Features and string sets. */
bool AbsentOmfDB::addFeature(const std::string&, id_d_t, const FeatureInfo&) { return reportFailure(); }
bool AbsentOmfDB::dropFeature(const std::string&, const std::string&, FEATURE_TYPE, id_d_t) { return reportFailure(); }
bool AbsentOmfDB::addFeatureToOT_objects(const std::string&, id_d_t, eObjectRangeType, eMonadUniquenessType, const FeatureInfo&) { return reportFailure(); }
bool AbsentOmfDB::dropFeatureFromOT_objects(const std::string&, const std::string&, eObjectRangeType, eMonadUniquenessType, id_d_t) { return reportFailure(); }
bool AbsentOmfDB::featureExists(const std::string&, id_d_t, bool&, FEATURE_TYPE&, std::string&, bool&) { return reportFailure(); }
bool AbsentOmfDB::getID_DFromStringSet(const std::string&, id_d_t, const std::string&, const std::string&, const std::string&, bool, std::string&) { return reportFailure(); }
bool AbsentOmfDB::createStringSetTable(const std::string&, const std::string&) { return reportFailure(); }
bool AbsentOmfDB::dropStringSetTable(const std::string&, const std::string&) { return reportFailure(); }
bool AbsentOmfDB::addStringToStringSetTable(const std::string&, const std::string&, const std::string&, id_d_t&) { return reportFailure(); }
bool AbsentOmfDB::createIndicesOnStringSetTable(const std::string&, const std::string&) { return reportFailure(); }
bool AbsentOmfDB::dropIndicesOnStringSetTable(const std::string&, const std::string&) { return reportFailure(); }
bool AbsentOmfDB::getStringSetStrings(const std::string&, id_d_t, const std::string&, Table&) { return reportFailure(); }

/* Tables, min_m and max_m. */
bool AbsentOmfDB::createMonadSetFromRange(const std::string&, monad_m, monad_m) { return reportFailure(); }
bool AbsentOmfDB::tableExists(std::string, bool&) { return reportFailure(); }
bool AbsentOmfDB::createMin_max_m_table() { return reportFailure(); }
bool AbsentOmfDB::setMin_max_m_fromObjectTypes(bool) { return reportFailure(); }
bool AbsentOmfDB::setMin_max_m_fromObjectType(const std::string&, bool) { return reportFailure(); }
bool AbsentOmfDB::setMax_m(monad_m, bool) { return reportFailure(); }
bool AbsentOmfDB::setMin_m(monad_m, bool) { return reportFailure(); }
bool AbsentOmfDB::getMin_m(monad_m&) { return reportFailure(); }
bool AbsentOmfDB::getMax_m(monad_m&) { return reportFailure(); }

/* Objects and their monads. */
bool AbsentOmfDB::getObjectsHavingMonadsInMonadSetBatched(std::string, const SetOfMonads&, eObjectRangeType, Table&) { return reportFailure(); }
bool AbsentOmfDB::getObjectsHavingMonadsInMonadSet(std::string, const SetOfMonads&, std::set<id_d_t>&, eObjectRangeType, Table&) { return reportFailure(); }
bool AbsentOmfDB::getInst(const std::string&, id_d_t, const SetOfMonads&, const SetOfMonads&, const std::string&, OmfFFeatures*, const std::list<FeatureInfo>&, const std::string&, int32_t, Inst*) { return reportFailure(); }
bool AbsentOmfDB::getObjectsStartingAtSm(const std::string&, monad_m, std::list<id_d_t>&) { return reportFailure(); }
bool AbsentOmfDB::getSOMForObject(const std::string&, id_d_t, eObjectRangeType, SetOfMonads&) { return reportFailure(); }
bool AbsentOmfDB::getMonadsFromID_D(id_d_t, id_d_t, SetOfMonads&) { return reportFailure(); }
bool AbsentOmfDB::getMonadsFromID_Ds(const SetOfMonads&, const std::string&, eObjectRangeType, Table&) { return reportFailure(); }
bool AbsentOmfDB::getObjectTypes(std::list<std::string>&) { return reportFailure(); }
bool AbsentOmfDB::getFeaturesForObjectType(id_d_t, std::list<FeatureInfo>&) { return reportFailure(); }
bool AbsentOmfDB::getEnumerations(std::list<std::string>&) { return reportFailure(); }
bool AbsentOmfDB::getEnumConstants(id_d_t, std::list<EnumConstInfo>&) { return reportFailure(); }
bool AbsentOmfDB::loadEnumConstantsIntoCache(id_d_t) { return reportFailure(); }
bool AbsentOmfDB::getObjectTypesUsingEnumeration(id_d_t, std::list<std::string>&) { return reportFailure(); }
bool AbsentOmfDB::getObjectsWithinMonads(const SetOfMonads&, const std::string&, eObjectRangeType, std::list<id_d_t>&) { return reportFailure(); }
bool AbsentOmfDB::objectID_DExistsInType(id_d_t, const std::string&, bool&) { return reportFailure(); }
bool AbsentOmfDB::objectID_DExists(id_d_t, bool&, id_d_t&) { return reportFailure(); }
bool AbsentOmfDB::createObject(id_d_t, const std::string&, id_d_t, const SetOfMonads&, eObjectRangeType, const std::list<FeatureInfo>&) { return reportFailure(); }
bool AbsentOmfDB::updateObject(id_d_t, const std::string&, id_d_t, const std::list<FeatureInfo>&) { return reportFailure(); }
bool AbsentOmfDB::dropObject(id_d_t, id_d_t, const std::string&, eObjectRangeType) { return reportFailure(); }
bool AbsentOmfDB::dropObjectsInMonads(const SetOfMonads&, const std::string&, id_d_t, eObjectRangeType, std::list<id_d_t>&) { return reportFailure(); }
bool AbsentOmfDB::createObjects(const std::string&, id_d_t, const std::list<FeatureInfo>&, const std::list<InstObject*>&, eObjectRangeType, int32_t&) { return reportFailure(); }
// Having no result to return, this only reports; the output string is left as the caller passed
// it.
void AbsentOmfDB::createObjectsAppendObject(std::string, id_d_t, const InstObject*, const SetOfMonads&, const std::list<FeatureInfo>&, eObjectRangeType, std::string&) { report(); }
bool AbsentOmfDB::createObjectsFlushBatch(const std::string&, const std::string&, eObjectRangeType, const std::list<FeatureInfo>&) { return reportFailure(); }
// Reports and leaves the string untouched, so the caller's batch text gets no separator.
void AbsentOmfDB::createObjectsAppendSeparator(std::string&) { report(); }
// Succeeds without a report, like the transaction calls below.
bool AbsentOmfDB::vacuum(bool) { return true; }

/* Feature filters: no nodes.  What a factory is given is its own, so it
 * frees it. */
OmfFFactor* AbsentOmfDB::newOmfFFactor(OmfComparison* pComparison) {
  // No node is built to take ownership of the comparison, so it is freed here. The caller must
  // expect a null result.
  delete pComparison;
  return nullptr;
}

OmfFFactor* AbsentOmfDB::newOmfFFactorParenthesised(OmfFFeatures* pFeatures) {
  // The parenthesised features are freed because no node adopts them.
  delete pFeatures;
  return nullptr;
}

// Freeing the operand also frees whatever it owns. The caller should therefore not keep its own
// pointer into it.
OmfFFactor* AbsentOmfDB::newOmfFFactorNot(OmfFFactor* pFactor) {
  delete pFactor;
  return nullptr;
}

// Both operands are freed. Either may be null, since delete on a null pointer does nothing.
OmfFTerm* AbsentOmfDB::newOmfFTerm(OmfFTerm* pTerm, OmfFFactor* pFactor) {
  delete pTerm;
  delete pFactor;
  return nullptr;
}

// The left-hand features and the term are freed together, just as newOmfFTerm does for its pair.
OmfFFeatures* AbsentOmfDB::newOmfFFeatures(OmfFFeatures* pFeatures, OmfFTerm* pTerm) {
  delete pFeatures;
  delete pTerm;
  return nullptr;
}

// Every operator and value kind gets a report, not a plain "unsupported" answer.
bool AbsentOmfDB::comparisonOpIsSupported(eComparisonOp, eEVKind) { return reportFailure(); }

/* Named monad sets. */
bool AbsentOmfDB::insertMonadRange(monad_m, monad_m) { return reportFailure(); }
bool AbsentOmfDB::insertMonads(const std::string&, monad_m, monad_m) { return reportFailure(); }
bool AbsentOmfDB::selectMonadSets(std::list<std::string>&) { return reportFailure(); }
bool AbsentOmfDB::monadSetExists(const std::string&, bool&, SetOfMonads&) { return reportFailure(); }
bool AbsentOmfDB::createMonadSet(const std::string&, const SetOfMonads&) { return reportFailure(); }
bool AbsentOmfDB::dropMonadSet(const std::string&) { return reportFailure(); }

/* Transactions succeed and do nothing. */
bool AbsentOmfDB::beginTransaction() { return true; }
bool AbsentOmfDB::commitTransaction() { return true; }
bool AbsentOmfDB::abortTransaction() { return true; }
// Unlike the transaction calls, a connection check reports, so a caller probing the backend learns
// why it is unusable.
bool AbsentOmfDB::connectionOk() { return reportFailure(); }
// True only for UTF-8; every other charset is refused without a report.
bool AbsentOmfDB::canUseCharset(eCharset charset) { return charset == kCSUTF8; }
// The text is returned unchanged, with no report and no escaping.
std::string AbsentOmfDB::escapeStringForSQL(const std::string& text) { return text; }
// Zero string-set joins allowed, with no report.
uint32_t AbsentOmfDB::getMaxStringSetJoins() { return 0; }

// Reports, then returns an empty SQL fragment, because the return type leaves no room for a
// failure flag.
std::string AbsentOmfDB::featureValueToSQL(const std::string&, id_d_t, bool, const FeatureInfo&) {
  report();
  return "";
}

/* Indices. */
bool AbsentOmfDB::createIndexWithPrefixLengths(const std::string&, const std::string&, const std::list<std::pair<std::string, uint32_t>>&) { return reportFailure(); }
bool AbsentOmfDB::createIndex(const std::string&, const std::string&, const std::list<std::string>&) { return reportFailure(); }
bool AbsentOmfDB::createIndicesOnOTObjects(const std::string&) { return reportFailure(); }
// Silent: being void, it neither reports nor signals anything.
void AbsentOmfDB::dropIndex(const std::string&, const std::string&) {}
bool AbsentOmfDB::dropIndicesOnOTObjects(const std::string&) { return reportFailure(); }
// Succeeds without a report, so callers that create sequence tables go on as if they exist.
bool AbsentOmfDB::createSequenceTables() { return true; }

/* clang-format on */
