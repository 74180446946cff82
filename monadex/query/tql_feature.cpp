/*
 * The GET-list Feature node.
 */
#include "monadex/query/tql_feature.h"

#include <utility>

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
      m_instIndex(-1) {}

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
      m_enumConstants(other.m_enumConstants) {}

/* The rest of the list is copied node by node, not by recursion. */
Feature::Feature(const Feature& other) : Feature(NodeOnly(), other) {
  Feature* tail = this;
  for (const Feature* node = other.m_next.get(); node; node = node->m_next.get()) {
    tail->m_next.reset(new Feature(NodeOnly(), *node));
    tail = tail->m_next.get();
  }
}

Feature::~Feature() {
  std::unique_ptr<Feature> rest = std::move(m_next);
  while (rest) {
    rest = std::move(rest->m_next);
  }
}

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

void Feature::addEnumConst(int32_t value, const std::string& name) {
  m_enumConstants[value] = name;
}

std::string Feature::getEnumConstName(int32_t value) const {
  auto found = m_enumConstants.find(value);
  return found == m_enumConstants.end() ? std::string() : found->second;
}

void Feature::assignValueIndices(int32_t n) {
  for (Feature* node = this; node; node = node->m_next.get()) {
    node->m_moIndex = n++;
  }
}

std::string Feature::getHumanReadableFeatureName() const {
  return m_info.getHumanReadableFeatureName();
}
