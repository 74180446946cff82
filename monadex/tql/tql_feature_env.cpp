/*
 * The feature table of an object type.
 */
#include "monadex/tql/tql_feature_env.h"

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"

// Source name passed to every exception this file throws.
static const char SOURCE[] = "tql_helper_classes";

static const uint32_t kNameBuckets = 257;

FeatureEnv::FeatureEnv() : m_names(kNameBuckets) {}

FeatureEnv::~FeatureEnv() {}

// Empties all three tables, then sizes the type and info tables to count. A count of zero or less
// leaves them empty, so every index is out of range until the next reset.
void FeatureEnv::reset(int32_t count) {
  m_names.clear();
  m_types.clear();
  m_infos.clear();
  if (count > 0) {
    // resize leaves each type slot null, so findTQLType returns null for any index that addFeature
    // has not yet filled.
    m_types.resize(static_cast<size_t>(count));
    // Each info slot starts as an integer FeatureInfo with empty strings until addFeature
    // overwrites it.
    m_infos.assign(static_cast<size_t>(count), FeatureInfo("", "", FEATURE_TYPE_INTEGER, ""));
  }
}

void FeatureEnv::addFeature(int32_t index, const FeatureInfo& info, TQLType* type) {
  // The type is taken into a unique_ptr before the range check, so a rejected index still deletes
  // it as the exception leaves.
  std::unique_ptr<TQLType> owned(type);
  if (index < 0 || index >= getNoOfFeatures()) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "Error in FeatureEnv::addFeature(" + long2string(index) +
                      "): Index out of range (" + long2string(getNoOfFeatures()) + ").");
  }
  // The readable name maps to the index; name lookups below go only through this table, not
  // through m_infos.
  m_names.addEntry(info.getHumanReadableFeatureName(), index);
  m_types[static_cast<size_t>(index)] = std::move(owned);
  m_infos[static_cast<size_t>(index)] = info;
}

// Same lookup as findFeatureIndex, but an unknown name gives -1 instead of an exception.
int32_t FeatureEnv::findFeatureIndexOrMinusOne(const std::string& name) const {
  int32_t index = -1;
  return m_names.findEntry(name, index) ? index : -1;
}

int32_t FeatureEnv::findFeatureIndex(const std::string& name) const {
  int32_t index = -1;
  if (!m_names.findEntry(name, index)) {
    MONADEX_THROW(
        MonadexException, SOURCE,
        "Error in FeatureEnv::findFeatureIndex(\"" + name + "\"): feature name not found.");
  }
  return index;
}

TQLType* FeatureEnv::findTQLType(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_types.size()) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "Error in FeatureEnv::findTQLType(" + long2string(index) +
                      "): Index out of range (" +
                      long2string(static_cast<int32_t>(m_types.size())) + ").");
  }
  return m_types[static_cast<size_t>(index)].get();
}

const FeatureInfo& FeatureEnv::getFeatureInfoConstRef(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_infos.size()) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "Error in FeatureEnv::getFeatureInfoConstRef(" + long2string(index) +
                      "): Index out of range (" + long2string(getNoOfFeatures()) + ").");
  }
  return m_infos[static_cast<size_t>(index)];
}
