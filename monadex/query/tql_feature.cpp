/*
 * The GET-list Feature node.
 */
#include "monadex/query/tql_feature.h"

#include <utility>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_object.h"
#include "monadex/query/tql_sheaf.h"

static const char SOURCE[] = "tql_feature";

// A null parameter becomes an empty string, so later code dereferences m_parameter without a
// check; the indices stay -1 until assignValueIndices and addToObjectFeatures set them.
Feature::Feature(std::string* name, std::string* parameter, Feature* next)
    : m_next(next),
      m_name(name),
      m_parameter(parameter ? parameter : new std::string()),
      m_info("", "", FEATURE_TYPE_INTEGER, ""),
      m_storedType(FEATURE_TYPE_INTEGER),
      m_retrievedType(FEATURE_TYPE_INTEGER),
      m_isComputed(false),
      m_columnType(kTCString),
      m_moIndex(-1),
      m_instIndex(-1),
      m_featureCount(-1) {}

// Copies one node without its successor, whose pointer stays empty; name and parameter get new
// strings of their own.
Feature::Feature(NodeOnly, const Feature& other)
    : m_name(new std::string(*other.m_name)),
      m_parameter(new std::string(*other.m_parameter)),
      m_info(other.m_info),
      m_storedType(other.m_storedType),
      m_retrievedType(other.m_retrievedType),
      m_isComputed(other.m_isComputed),
      m_columnType(other.m_columnType),
      m_enumName(other.m_enumName),
      m_moIndex(other.m_moIndex),
      m_instIndex(other.m_instIndex),
      m_enumConstants(other.m_enumConstants),
      m_featureCount(other.m_featureCount) {}

/* The rest of the list is copied node by node, not by recursion. */
Feature::Feature(const Feature& other) : Feature(NodeOnly(), other) {
  // tail is always the last node built; each further node of other is copied alone and hung on it,
  // so a long list needs no deep stack.
  Feature* tail = this;
  for (const Feature* node = other.m_next.get(); node; node = node->m_next.get()) {
    tail->m_next.reset(new Feature(NodeOnly(), *node));
    tail = tail->m_next.get();
  }
}

// Each step moves the successor out before the node holding it is destroyed, so that node's
// destructor finds no list behind it and a long list is freed without recursion.
Feature::~Feature() {
  std::unique_ptr<Feature> rest = std::move(m_next);
  while (rest) {
    rest = std::move(rest->m_next);
  }
}

// The stored type is kept apart from info's type, which is the retrieved type that
// lookupEnumerations maps to a column type.
void Feature::setFeatureInfo(const FeatureInfo& info, FEATURE_TYPE stored_type) {
  m_info = info;
  m_storedType = stored_type;
  m_retrievedType = info.getType();
  m_isComputed = info.getIsComputed();
}

void Feature::setColumnType(TableColumnType type, const std::string& enum_name) {
  m_columnType = type;
  m_enumName = enum_name;
}

// A later name for the same value replaces the earlier one.
void Feature::addEnumConst(int32_t value, const std::string& name) {
  m_enumConstants[value] = name;
}

// An unknown value yields an empty string.
std::string Feature::getEnumConstName(int32_t value) const {
  auto found = m_enumConstants.find(value);
  return found == m_enumConstants.end() ? std::string() : found->second;
}

// Numbers this node and its successors consecutively from n: with n = 3 and three nodes the
// indices are 3, 4 and 5.
void Feature::assignValueIndices(int32_t n) {
  for (Feature* node = this; node; node = node->m_next.get()) {
    node->m_moIndex = n++;
  }
}

std::string Feature::getHumanReadableFeatureName() const {
  return m_info.getHumanReadableFeatureName();
}

// Only the nodes after this one are added to n, so a caller counts this node in n: with n = 1 and
// three nodes the result is 3.
int32_t Feature::countFeatures(int32_t n) const {
  for (const Feature* node = m_next.get(); node; node = node->m_next.get()) {
    ++n;
  }
  return n;
}

// Names match regardless of case and the first match wins; -1 means no node has the name, or its
// index was not yet assigned.
int32_t Feature::findValueIndex(const std::string& name) const {
  for (const Feature* node = this; node; node = node->m_next.get()) {
    if (strcmpNocase(*node->m_name, name) == 0) {
      return node->m_moIndex;
    }
  }
  return -1;
}

void Feature::appendFeatureInfos(std::list<FeatureInfo>& infos) const {
  for (const Feature* node = this; node; node = node->m_next.get()) {
    infos.push_back(node->m_info);
  }
}

void Feature::appendHumanReadableNames(std::vector<std::string>& names) const {
  for (const Feature* node = this; node; node = node->m_next.get()) {
    names.push_back(node->getHumanReadableFeatureName());
  }
}

void Feature::appendTableHeaders(Table& table) const {
  for (const Feature* node = this; node; node = node->m_next.get()) {
    table.appendHeader(*node->m_name, node->m_columnType, node->m_enumName);
  }
}

// Each feature is added to the object under its stored type, and the index the object reports for
// it is kept for addValuesToMatchedObject.
void Feature::addToObjectFeatures(TQLObject& object) {
  for (Feature* node = this; node; node = node->m_next.get()) {
    const FeatureInfo info(*node->m_name, *node->m_parameter, node->m_storedType, "");
    object.addFeature(info);
    node->m_instIndex = object.getFeatureIndex(info.getHumanReadableFeatureName());
  }
}

// With all false only this node's value is copied. A missing value throws; each value is copied
// into a new OmfValue at the node's m_moIndex, so both indices must be set beforehand.
void Feature::addValuesToMatchedObject(MatchedObject* matched_object, const TQLObject& object,
                                       bool all) const {
  for (const Feature* node = this; node; node = all ? node->m_next.get() : nullptr) {
    const OmfValue* value = object.getCurrentValue(node->m_instIndex);
    if (value == nullptr) {
      MONADEX_THROW(MonadexException, SOURCE, "pOtherValue is 0");
    }
    matched_object->addOmfValue(node->m_moIndex, new OmfValue(*value));
  }
}

// A feature list has nothing to weed and is always accepted.
void Feature::weed(TQLExecEnv*, bool& result) { result = true; }

// Returns false on a database failure, leaving result as it was; a feature that does not exist for
// the type gives true with result false. Both are reported in env's error, and checking stops
// there, so earlier nodes keep the info they got.
bool Feature::symbol(TQLExecEnv* env, id_d_t object_type_id, bool& result) {
  OmfDB* db = env->getDB();
  for (Feature* node = this; node; node = node->m_next.get()) {
    const std::string& name = *node->m_name;
    const FeatureInfo asked(name, *node->m_parameter, FEATURE_TYPE_INTEGER, "0");
    bool exists = false;
    FEATURE_TYPE stored_type = FEATURE_TYPE_INTEGER;
    std::string default_value;
    bool is_computed = false;
    // The lookup uses the retrieved name built from the name and the parameter, not the bare name.
    if (!db->featureExists(asked.getRetrievedFeatureName(), object_type_id, exists,
                           stored_type, default_value, is_computed)) {
      env->getError().appendError("Feature '" + name +
                                  "' caused\na DB error during symbol checking.\n");
      return false;
    }
    if (!exists) {
      env->getError().appendError("Feature '" + name +
                                  "' does not exist for the given object type.\n");
      result = false;
      return true;
    }
    node->setFeatureInfo(FeatureInfo(name, *node->m_parameter, stored_type, default_value),
                         stored_type);
    // Enumerations, single or as lists, get their constants cached by value, looked up by the
    // stored type's enumeration bits.
    const FEATURE_TYPE base = stored_type & FEATURE_TYPE_BASE_MASK;
    if (base == FEATURE_TYPE_ENUM || base == FEATURE_TYPE_LIST_OF_ENUM) {
      std::list<EnumConstInfo> constants;
      if (!db->getEnumConstants(stored_type & FEATURE_TYPE_ENUM_MASK, constants)) {
        env->getError().appendError("Could not get enumeration constants from feature.\n");
        return false;
      }
      for (const EnumConstInfo& constant : constants) {
        node->addEnumConst(constant.getValue(), constant.getName());
      }
    }
  }
  result = true;
  return true;
}

// Must follow symbol, whose retrieved type it maps; before that every node's type is integer. The
// first failing node returns false with result untouched.
bool Feature::lookupEnumerations(TQLExecEnv* env, bool& result) {
  for (Feature* node = this; node; node = node->m_next.get()) {
    if (!env->getDB()->featureTypeToTableColumnType(node->m_retrievedType, node->m_columnType,
                                                    node->m_enumName)) {
      return false;
    }
  }
  result = true;
  return true;
}
