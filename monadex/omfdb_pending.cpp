/*
 * Operations of the database layer whose topics are still being written.
 * Each raises until its topic's own file replaces it: delete a group here
 * when its file lands.
 */
#include "omfdb.h"

#include "monadex_exception.h"

#define OMFDB_PENDING(name) \
  MONADEX_THROW(MonadexException, "omfdb", "OmfDB::" name " is not available yet")

/* Indices. */
bool OmfDB::createIndexWithPrefixLengths(const std::string&, const std::string&, const std::list<std::pair<std::string, uint32_t>>&) { OMFDB_PENDING("createIndexWithPrefixLengths"); }
bool OmfDB::createIndex(const std::string&, const std::string&, const std::list<std::string>&) { OMFDB_PENDING("createIndex"); }
bool OmfDB::createIndicesOnOTObjects(const std::string&) { OMFDB_PENDING("createIndicesOnOTObjects"); }
void OmfDB::dropIndex(const std::string&, const std::string&) { OMFDB_PENDING("dropIndex"); }
bool OmfDB::dropIndicesOnOTObjects(const std::string&) { OMFDB_PENDING("dropIndicesOnOTObjects"); }
bool OmfDB::createIndicesOnObjectType(const std::string&) { OMFDB_PENDING("createIndicesOnObjectType"); }
bool OmfDB::dropIndicesOnObjectType(const std::string&) { OMFDB_PENDING("dropIndicesOnObjectType"); }
void OmfDB::getFeatureIndexNames(const std::string&, const std::string&, std::string&, std::string&) { OMFDB_PENDING("getFeatureIndexNames"); }

/* Object types. */
bool OmfDB::createObjectType(const std::string&, const std::list<FeatureInfo>&, eObjectRangeType, eMonadUniquenessType, id_d_t&) { OMFDB_PENDING("createObjectType"); }
bool OmfDB::createObjectTypeOT_objects(const std::string&, eObjectRangeType, eMonadUniquenessType, const std::list<FeatureInfo>&) { OMFDB_PENDING("createObjectTypeOT_objects"); }
bool OmfDB::dropObjectType(const std::string&, id_d_t) { OMFDB_PENDING("dropObjectType"); }
bool OmfDB::objectTypeExistsById(id_d_t, bool&, std::string&, eObjectRangeType&, eMonadUniquenessType&) { OMFDB_PENDING("objectTypeExistsById"); }
bool OmfDB::objectTypeExists(const std::string&, bool&, id_d_t&, eObjectRangeType&, eMonadUniquenessType&) { OMFDB_PENDING("objectTypeExists"); }
bool OmfDB::getLargestObjectLength(const std::string&, eObjectRangeType, int32_t&) { OMFDB_PENDING("getLargestObjectLength"); }
bool OmfDB::getLargestObjectLengthFromOT_objects(const std::string&, eObjectRangeType, int32_t&) { OMFDB_PENDING("getLargestObjectLengthFromOT_objects"); }
bool OmfDB::setLargestObjectLength(const std::string&, int32_t, eObjectRangeType, bool) { OMFDB_PENDING("setLargestObjectLength"); }
bool OmfDB::getObjectTypes(std::list<std::string>&) { OMFDB_PENDING("getObjectTypes"); }
bool OmfDB::getOTObjectRangeType(const std::string&, eObjectRangeType&) { OMFDB_PENDING("getOTObjectRangeType"); }
bool OmfDB::objectTypeHasObjects(const std::string&, bool&) { OMFDB_PENDING("objectTypeHasObjects"); }

/* Features. */
bool OmfDB::createFeature(const std::string&, id_d_t, const FeatureInfo&) { OMFDB_PENDING("createFeature"); }
bool OmfDB::addFeature(const std::string&, id_d_t, const FeatureInfo&) { OMFDB_PENDING("addFeature"); }
bool OmfDB::dropFeature(const std::string&, const std::string&, FEATURE_TYPE, id_d_t) { OMFDB_PENDING("dropFeature"); }
bool OmfDB::addFeatureToOT_objects(const std::string&, id_d_t, eObjectRangeType, eMonadUniquenessType, const FeatureInfo&) { OMFDB_PENDING("addFeatureToOT_objects"); }
bool OmfDB::dropFeatureFromOT_objects(const std::string&, const std::string&, eObjectRangeType, eMonadUniquenessType, id_d_t) { OMFDB_PENDING("dropFeatureFromOT_objects"); }
bool OmfDB::featureExists(const std::string&, id_d_t, bool&, FEATURE_TYPE&, std::string&, bool&) { OMFDB_PENDING("featureExists"); }
bool OmfDB::getFeatures(const std::string&, id_d_t, eObjectRangeType, const std::list<FeatureInfo>&, const SetOfMonads&, std::list<std::list<std::string>>&) { OMFDB_PENDING("getFeatures"); }
bool OmfDB::getFeaturesExec(const std::string&, id_d_t, eObjectRangeType, const std::list<FeatureInfo>&, const SetOfMonads&, const IntegerList&, std::list<std::list<std::string>>&) { OMFDB_PENDING("getFeaturesExec"); }
bool OmfDB::getFeaturesForObjectType(id_d_t, std::list<FeatureInfo>&) { OMFDB_PENDING("getFeaturesForObjectType"); }
std::string OmfDB::encodeFeatureName(const std::string&) { OMFDB_PENDING("encodeFeatureName"); }
void OmfDB::makeFeatureColumnDeclaration(std::ostream&, const FeatureInfo&, bool) { OMFDB_PENDING("makeFeatureColumnDeclaration"); }

/* Enumerations and constants. */
bool OmfDB::createEnum(const std::string&, id_d_t&) { OMFDB_PENDING("createEnum"); }
bool OmfDB::dropEnum(id_d_t) { OMFDB_PENDING("dropEnum"); }
bool OmfDB::enumExistsById(id_d_t, bool&, std::string&) { OMFDB_PENDING("enumExistsById"); }
bool OmfDB::enumExists(const std::string&, bool&, id_d_t&) { OMFDB_PENDING("enumExists"); }
bool OmfDB::getDefault(id_d_t, bool&, std::string&) { OMFDB_PENDING("getDefault"); }
bool OmfDB::createEnumConst(id_d_t, const std::string&, const EnumConstInfo&) { OMFDB_PENDING("createEnumConst"); }
bool OmfDB::enumConstExistsByValue(int32_t, id_d_t, bool&, std::string&, bool&) { OMFDB_PENDING("enumConstExistsByValue"); }
bool OmfDB::enumConstExists(const std::string&, id_d_t, bool&, int32_t&, bool&) { OMFDB_PENDING("enumConstExists"); }
bool OmfDB::getEnumConstNameFromValue(int32_t, const std::string&, std::string&) { OMFDB_PENDING("getEnumConstNameFromValue"); }
bool OmfDB::dropEnumConst(id_d_t, const std::string&, int32_t) { OMFDB_PENDING("dropEnumConst"); }
bool OmfDB::updateEnumConst(const std::string&, id_d_t, int32_t, int32_t) { OMFDB_PENDING("updateEnumConst"); }
bool OmfDB::setDefaultEnumConst(id_d_t, const std::string&) { OMFDB_PENDING("setDefaultEnumConst"); }
bool OmfDB::getEnumerations(std::list<std::string>&) { OMFDB_PENDING("getEnumerations"); }
bool OmfDB::getEnumConstants(id_d_t, std::list<EnumConstInfo>&) { OMFDB_PENDING("getEnumConstants"); }
bool OmfDB::loadEnumConstantsIntoCache(id_d_t) { OMFDB_PENDING("loadEnumConstantsIntoCache"); }
bool OmfDB::getObjectTypesUsingEnumeration(id_d_t, std::list<std::string>&) { OMFDB_PENDING("getObjectTypesUsingEnumeration"); }

/* Objects. */
bool OmfDB::objectID_DExistsInType(id_d_t, const std::string&, bool&) { OMFDB_PENDING("objectID_DExistsInType"); }
bool OmfDB::objectID_DExists(id_d_t, bool&, id_d_t&) { OMFDB_PENDING("objectID_DExists"); }
bool OmfDB::createObject(id_d_t, const std::string&, id_d_t, const SetOfMonads&, eObjectRangeType, const std::list<FeatureInfo>&) { OMFDB_PENDING("createObject"); }
bool OmfDB::updateObject(id_d_t, const std::string&, id_d_t, const std::list<FeatureInfo>&) { OMFDB_PENDING("updateObject"); }
bool OmfDB::dropObject(id_d_t, id_d_t, const std::string&, eObjectRangeType) { OMFDB_PENDING("dropObject"); }
bool OmfDB::dropObjectsInMonads(const SetOfMonads&, const std::string&, id_d_t, eObjectRangeType, std::list<id_d_t>&) { OMFDB_PENDING("dropObjectsInMonads"); }
bool OmfDB::createObjects(const std::string&, id_d_t, const std::list<FeatureInfo>&, const std::list<InstObject*>&, eObjectRangeType, int32_t&) { OMFDB_PENDING("createObjects"); }
void OmfDB::createObjectsAppendObject(std::string, id_d_t, const InstObject*, const SetOfMonads&, const std::list<FeatureInfo>&, eObjectRangeType, std::string&) { OMFDB_PENDING("createObjectsAppendObject"); }
bool OmfDB::createObjectsFlushBatch(const std::string&, const std::string&, eObjectRangeType, const std::list<FeatureInfo>&) { OMFDB_PENDING("createObjectsFlushBatch"); }
void OmfDB::createObjectsAppendSeparator(std::string&) { OMFDB_PENDING("createObjectsAppendSeparator"); }

/* String sets. */
void OmfDB::addStringToStringSetCache(id_d_t, const std::string&, id_d_t, const std::string&) { OMFDB_PENDING("addStringToStringSetCache"); }
bool OmfDB::findID_DInStringSetCache(id_d_t, const std::string&, id_d_t, std::string&) { OMFDB_PENDING("findID_DInStringSetCache"); }
bool OmfDB::findStringInStringSetCache(id_d_t, const std::string&, const std::string&, id_d_t&) { OMFDB_PENDING("findStringInStringSetCache"); }
bool OmfDB::loadStringSetIntoCache(const std::string&, id_d_t, const std::string&) { OMFDB_PENDING("loadStringSetIntoCache"); }
void OmfDB::getStringSetFromCache(const std::string&, id_d_t, const std::string&, SetOfMonads&) { OMFDB_PENDING("getStringSetFromCache"); }
bool OmfDB::getID_DFromStringSet(const std::string&, id_d_t, const std::string&, const std::string&, const std::string&, bool, std::string&) { OMFDB_PENDING("getID_DFromStringSet"); }
bool OmfDB::createStringSetTable(const std::string&, const std::string&) { OMFDB_PENDING("createStringSetTable"); }
bool OmfDB::dropStringSetTable(const std::string&, const std::string&) { OMFDB_PENDING("dropStringSetTable"); }
bool OmfDB::addStringToStringSetTable(const std::string&, const std::string&, const std::string&, id_d_t&) { OMFDB_PENDING("addStringToStringSetTable"); }
bool OmfDB::createIndicesOnStringSetTable(const std::string&, const std::string&) { OMFDB_PENDING("createIndicesOnStringSetTable"); }
bool OmfDB::dropIndicesOnStringSetTable(const std::string&, const std::string&) { OMFDB_PENDING("dropIndicesOnStringSetTable"); }
bool OmfDB::getStringSetStrings(const std::string&, id_d_t, const std::string&, Table&) { OMFDB_PENDING("getStringSetStrings"); }

/* Feature values and vectors. */
bool OmfDB::getFeatureVectors(const std::list<FeatureInfo>&, const std::string&, id_d_t, eObjectRangeType, std::string&, std::vector<FEATURE_TYPE>&, std::vector<std::string>&, std::vector<StringSetCacheEntry*>&, std::string&, std::string&) { OMFDB_PENDING("getFeatureVectors"); }
bool OmfDB::getFeatureValues(int32_t, eObjectRangeType, int32_t, const std::list<FeatureInfo>&, const std::vector<FEATURE_TYPE>&, const std::vector<std::string>&, const std::vector<StringSetCacheEntry*>&, OmfValue*) { OMFDB_PENDING("getFeatureValues"); }

/* Fetching instance sets. */
bool OmfDB::getInst(const std::string&, id_d_t, monad_m, monad_m, const SetOfMonads&, const std::string&, const std::list<FeatureInfo>&, const std::string&, eObjectRangeType, int32_t, Inst*) { OMFDB_PENDING("getInst"); }
bool OmfDB::getInst(const std::string&, id_d_t, const SetOfMonads&, const SetOfMonads&, const std::string&, OmfFFeatures*, const std::list<FeatureInfo>&, const std::string&, int32_t, Inst*) { OMFDB_PENDING("getInst"); }

/* Feature filters. */
OmfComparison* OmfDB::newOmfComparisonWithList(const std::string&, const std::string&, FEATURE_TYPE, const std::string&, id_d_t, const IntegerList*) { OMFDB_PENDING("newOmfComparisonWithList"); }
OmfComparison* OmfDB::newOmfComparisonWithEnumConstants(const std::string&, const std::string&, FEATURE_TYPE, const std::string&, id_d_t, const std::list<EnumConstInfo>&) { OMFDB_PENDING("newOmfComparisonWithEnumConstants"); }
OmfComparison* OmfDB::newOmfComparison(const std::string&, const std::string&, FEATURE_TYPE, const std::string&, id_d_t, eComparisonOp, OmfValue*) { OMFDB_PENDING("newOmfComparison"); }
OmfFFactor* OmfDB::newOmfFFactor(OmfComparison*) { OMFDB_PENDING("newOmfFFactor"); }
OmfFFactor* OmfDB::newOmfFFactorParenthesised(OmfFFeatures*) { OMFDB_PENDING("newOmfFFactorParenthesised"); }
OmfFFactor* OmfDB::newOmfFFactorNot(OmfFFactor*) { OMFDB_PENDING("newOmfFFactorNot"); }
OmfFTerm* OmfDB::newOmfFTerm(OmfFTerm*, OmfFFactor*) { OMFDB_PENDING("newOmfFTerm"); }
OmfFFeatures* OmfDB::newOmfFFeatures(OmfFFeatures*, OmfFTerm*) { OMFDB_PENDING("newOmfFFeatures"); }
std::string OmfDB::eComparisonOp2SQLString(eComparisonOp) { OMFDB_PENDING("eComparisonOp2SQLString"); }
bool OmfDB::comparisonOpIsSupported(eComparisonOp, eEVKind) { OMFDB_PENDING("comparisonOpIsSupported"); }
eEVKind OmfDB::getEVKindFromFeatureType(FEATURE_TYPE) { OMFDB_PENDING("getEVKindFromFeatureType"); }
std::string OmfDB::featureValueToSQL(const std::string&, id_d_t, bool, const FeatureInfo&) { OMFDB_PENDING("featureValueToSQL"); }

/* Named monad sets. */
bool OmfDB::createMonadSetFromRange(const std::string&, monad_m, monad_m) { OMFDB_PENDING("createMonadSetFromRange"); }
bool OmfDB::insertMonadRange(monad_m, monad_m) { OMFDB_PENDING("insertMonadRange"); }
bool OmfDB::insertMonads(const std::string&, monad_m, monad_m) { OMFDB_PENDING("insertMonads"); }
bool OmfDB::selectMonadSets(std::list<std::string>&) { OMFDB_PENDING("selectMonadSets"); }
bool OmfDB::monadSetExists(const std::string&, bool&, SetOfMonads&) { OMFDB_PENDING("monadSetExists"); }
bool OmfDB::createMonadSet(const std::string&, const SetOfMonads&) { OMFDB_PENDING("createMonadSet"); }
bool OmfDB::dropMonadSet(const std::string&) { OMFDB_PENDING("dropMonadSet"); }
