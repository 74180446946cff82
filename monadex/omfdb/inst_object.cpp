/*
 * Objects of instance sets.
 */
#include "monadex/omfdb/inst_object.h"

#include "monadex/foundation/monadex_exception.h"

const char SOURCE[] = "inst_object";

// A single-range object keeps first and last instead of a set. The value count shares m_flags with
// the flag bits and is masked so it cannot spill into them.
InstObject::InstObject(id_d_t id_d, monad_m first, monad_m last, OmfValue* values,
                       int32_t count)
    : m_id_d(id_d),
      m_first(first),
      m_last(last),
      m_feature_val_arr(values),
      m_flags((static_cast<uint32_t>(count) & kValueCountMask) | kSingleRange) {}

InstObject::InstObject(id_d_t id_d, SetOfMonads* som, OmfValue* values, int32_t count,
                       bool ownsValues, bool setInArena)
    : m_id_d(id_d),
      m_first(som->first()),
      m_pSOM(som),
      m_feature_val_arr(values),
      m_flags((static_cast<uint32_t>(count) & kValueCountMask) | kOwnSet |
              (ownsValues ? kOwnsValues : 0) | (setInArena ? kSetInArena : 0)) {}

// Values the object does not own were built in memory it must not free, so only their destructors
// run. A set in an arena is likewise destroyed but not deleted.
InstObject::~InstObject() {
  if (m_flags & kOwnsValues) {
    delete[] m_feature_val_arr;
  } else if (m_feature_val_arr) {
    const int32_t count = getNoOfValues();
    for (int32_t i = 0; i < count; ++i) {
      m_feature_val_arr[i].~OmfValue();
    }
  }
  if (m_flags & kSetInArena) {
    m_pSOM->~SetOfMonads();
  } else if (m_flags & kOwnSet) {
    delete m_pSOM;
  }
}

const OmfValue* InstObject::getFeature(int32_t index) const {
  if (m_feature_val_arr == nullptr) {
    MONADEX_THROW(MonadexException, SOURCE, "feature_val_arr is 0");
  }
  return m_feature_val_arr + index;
}

void InstObject::getMonads(SetOfMonads& monads) const {
  // An owned set replaces the target's contents. A single range is instead added to whatever the
  // target already holds.
  if (m_flags & kOwnSet) {
    monads = *m_pSOM;
  } else {
    monads.add(m_first, m_last);
  }
}

bool InstObject::hasOnlyOneMSE() const {
  return (m_flags & kOwnSet) ? m_pSOM->hasOnlyOneRange() : true;
}
