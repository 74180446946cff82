/*
 * The feature list of an object block.
 */
#include "monadex/query/tql_object.h"

#include "monadex/foundation/monadex_exception.h"
#include "monadex/omfdb/inst_object.h"

static const char SOURCE[] = "tql_object";

TQLObject::TQLObject() {}

TQLObject::~TQLObject() {}

void TQLObject::addFeature(const FeatureInfo& feature) {
  // Duplicates by human-readable name are ignored. Each new feature gets an empty value slot,
  // which keeps m_featureInfos and m_currentValues index-aligned.
  const std::string name = feature.getHumanReadableFeatureName();
  for (const FeatureInfo& present : m_featureInfos) {
    if (present.getHumanReadableFeatureName() == name) {
      return;
    }
  }
  m_featureInfos.push_back(feature);
  m_currentValues.emplace_back();
}

// The result is the position in the order the features were added. The name must have been added
// before, or this throws.
int16_t TQLObject::getFeatureIndex(const std::string& name) const {
  int16_t index = 0;
  for (const FeatureInfo& feature : m_featureInfos) {
    if (feature.getHumanReadableFeatureName() == name) {
      return index;
    }
    ++index;
  }
  MONADEX_THROW(MonadexException, SOURCE,
                "We shouldn't get here, since it should have been in m_feature_infos");
}

std::vector<std::string> TQLObject::getFeatureNames() const {
  std::vector<std::string> names;
  names.reserve(m_featureInfos.size());
  for (const FeatureInfo& feature : m_featureInfos) {
    names.push_back(feature.getHumanReadableFeatureName());
  }
  return names;
}

void TQLObject::setCurrentObject(const InstObject& object) {
  // Slot i takes the object's value i. Slots past the object's value count are emptied.
  const size_t count = static_cast<size_t>(object.getNoOfValues());
  for (size_t index = 0; index < m_currentValues.size(); ++index) {
    std::unique_ptr<OmfValue>& slot = m_currentValues[index];
    if (index >= count) {
      slot.reset();
    } else if (slot) {
      /* A slot is reused: candidate after candidate, no new value. */
      *slot = *object.getFeature(static_cast<int32_t>(index));
    } else {
      slot.reset(new OmfValue(*object.getFeature(static_cast<int32_t>(index))));
    }
  }
}

const OmfValue* TQLObject::getCurrentValue(int16_t index) const {
  // The result is null for an out-of-range index or an empty slot.
  if (index < 0 || static_cast<size_t>(index) >= m_currentValues.size()) {
    return nullptr;
  }
  return m_currentValues[static_cast<size_t>(index)].get();
}
