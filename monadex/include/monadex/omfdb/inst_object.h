/*
 * One object fetched into an instance set (or made by CREATE OBJECTS): its
 * id_d, its monads and the values of the requested features.
 *
 * Most objects occupy one range of monads and keep it inline; an object
 * with several ranges owns its SetOfMonads.  The values are an array of
 * OmfValue, usually carved from the same arena as the object.
 */
#ifndef INST_OBJECT_H
#define INST_OBJECT_H

#include <cstdint>

#include "monadex/foundation/monadex_types.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/omf_value.h"

class InstObject {
public:
  /* Bits of the flags word; the low 16 bits hold the number of values. */
  static const uint32_t kValueCountMask = 0xffff;
  static const uint32_t kSingleRange = 0x10000;
  static const uint32_t kOwnSet = 0x20000;
  static const uint32_t kOwnsValues = 0x40000;
  /* With kOwnSet: the set lies in the arena that holds the object; it is
   * destroyed with the object but its memory stays with the arena. */
  static const uint32_t kSetInArena = 0x80000;

  /* One range first..last; the values are not owned. */
  InstObject(id_d_t id_d, monad_m first, monad_m last, OmfValue* values, int32_t count);
  /* Takes over som.  With ownsValues, values came from new OmfValue[count]
   * and is deleted with the object.  With setInArena, som was constructed
   * in the arena that holds the object (else it came from new). */
  InstObject(id_d_t id_d, SetOfMonads* som, OmfValue* values, int32_t count, bool ownsValues,
             bool setInArena = false);
  /* Values not owned are destroyed in place; their storage stays with the
   * arena that holds it. */
  ~InstObject();

  InstObject(const InstObject&) = delete;
  InstObject& operator=(const InstObject&) = delete;

  id_d_t getID_D() const { return m_id_d; }
  monad_m first() const { return m_first; }
  /* Read through the set for an object with its own set. */
  monad_m last() const { return (m_flags & kOwnSet) ? m_pSOM->last() : m_last; }
  int32_t getNoOfValues() const { return static_cast<int32_t>(m_flags & kValueCountMask); }

  /* The address of value number index; the index is not checked. */
  const OmfValue* getFeature(int32_t index) const;

  /* Whether destroying the object frees anything (a set, values that own
   * something or an array of its own); when not, its destructor may be
   * left out. */
  bool needsDestruction() const {
    if (m_flags & (kOwnSet | kOwnsValues)) {
      return true;
    }
    const int32_t count = m_feature_val_arr != nullptr ? getNoOfValues() : 0;
    for (int32_t i = 0; i < count; ++i) {
      if (m_feature_val_arr[i].ownsContents()) {
        return true;
      }
    }
    return false;
  }

  /* An own set replaces what monads held; one range is added to it. */
  void getMonads(SetOfMonads& monads) const;
  bool hasOnlyOneMSE() const;

private:
  id_d_t m_id_d;
  monad_m m_first;
  union {
    monad_m m_last;      /* kSingleRange */
    SetOfMonads* m_pSOM; /* kOwnSet */
  };
  OmfValue* m_feature_val_arr;
  uint32_t m_flags;
};

#endif
