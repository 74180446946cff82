/*
 * Backend kind 6: the Arbor2 backend, which this build does not have.
 * Every storage operation reports its absence and fails (see
 * absent_omfdb.h); unlike ArborOmfDB it keeps the layer's createFeature,
 * which fails quietly for want of a connection.
 */
#ifndef ARBOR2OMFDB_H
#define ARBOR2OMFDB_H

#include <cstdint>
#include <string>

#include "monadex/storage/absent_omfdb.h"

class Arbor2OmfDB : public AbsentOmfDB {
public:
  /* Name and key are not read. */
  Arbor2OmfDB(std::string db_name, std::string key);
  ~Arbor2OmfDB() override;

  /* The backend's own operations; nothing calls them.  The first six
   * report and fail, the others give 0. */
  virtual bool absentOperation1();
  virtual bool absentOperation2();
  virtual bool absentOperation3();
  virtual bool absentOperation4();
  virtual bool absentOperation5();
  virtual bool absentOperation6();
  virtual int32_t absentCount1(int32_t, int32_t, int32_t, int32_t, int32_t);
  virtual int32_t absentCount2(int32_t, int32_t, int32_t, int32_t, int32_t);
  virtual int32_t absentCount3(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
};

#endif
