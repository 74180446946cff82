/*
 * Backend kind 5: the Arbor backend, which this build does not have.  Every
 * storage operation reports its absence and fails (see absent_omfdb.h).
 */
#ifndef ARBOROMFDB_H
#define ARBOROMFDB_H

#include <cstdint>
#include <string>

#include "monadex/storage/absent_omfdb.h"

class ArborOmfDB : public AbsentOmfDB {
public:
  /* Name and key are not read. */
  ArborOmfDB(std::string db_name, std::string key);
  ~ArborOmfDB() override;

  /* Reports through "ArborOmfDB::createFeature". */
  bool createFeature(const std::string& object_type_name, id_d_t object_type_id,
                     const FeatureInfo& feature) override;

  /* The backend's own operations; nothing calls them.  The first four
   * report and fail, the others give 0. */
  virtual bool absentOperation1();
  virtual bool absentOperation2();
  virtual bool absentOperation3();
  virtual bool absentOperation4();
  virtual int32_t absentCount1(int32_t, int32_t, int32_t, int32_t, int32_t);
  virtual int32_t absentCount2(int32_t, int32_t, int32_t, int32_t, int32_t);
  virtual int32_t absentCount3(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
};

#endif
