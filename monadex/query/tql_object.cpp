/*
 * The feature list of an object block.
 */
#include "monadex/query/tql_object.h"

#include "monadex/foundation/monadex_exception.h"

const char SOURCE[] = "tql_object";

void TQLObject::addFeature(const FeatureInfo& info) {
  const std::string name = info.getHumanReadableFeatureName();
  for (const FeatureInfo& entry : m_feature_infos) {
    if (entry.getHumanReadableFeatureName() == name) {
      return;
    }
  }
  m_feature_infos.push_back(info);
}

int16_t TQLObject::getFeatureIndex(const std::string& human_readable_name) const {
  int16_t index = 0;
  for (const FeatureInfo& entry : m_feature_infos) {
    if (entry.getHumanReadableFeatureName() == human_readable_name) {
      return index;
    }
    ++index;
  }
  MONADEX_THROW(MonadexException, SOURCE,
                "We shouldn't get here, since it should have been in m_feature_infos");
}

std::vector<std::string> TQLObject::getFeatureNames() const {
  std::vector<std::string> names;
  names.reserve(m_feature_infos.size());
  for (const FeatureInfo& entry : m_feature_infos) {
    names.push_back(entry.getHumanReadableFeatureName());
  }
  return names;
}
