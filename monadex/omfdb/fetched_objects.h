/*
 * Fetching objects into an instance set: what getInst and
 * getObjectsHavingMonadsIn share to turn the rows of one SELECT into
 * InstObjects with their feature values.
 *
 * FeatureVectors are the SQL pieces that OmfDB::getFeatureVectors makes for
 * the features to get; OmfDB::getFeatureValues reads a row's values with
 * them.  These are the database layer's own.
 */
#ifndef FETCHED_OBJECTS_H
#define FETCHED_OBJECTS_H

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "monadex/foundation/monadex_types.h"
#include "monadex/foundation/omf_value.h"
#include "monadex/omfdb/infos.h"

class InstBody;
class OmfConnection;
class OmfDB;
class SetOfMonads;
class StringSetCacheEntry;

struct FeatureVectors {
  std::string columns;
  std::vector<FEATURE_TYPE> types;
  std::vector<std::string> names;
  std::vector<StringSetCacheEntry*> cacheEntries;
  std::string joinCondition;
  std::string fromTables;
};

/* getFeatureVectors into one FeatureVectors. */
bool makeFeatureVectors(OmfDB& db, const std::list<FeatureInfo>& features_to_get,
                        const std::string& object_type_name, id_d_t object_type_id,
                        eObjectRangeType range_type, FeatureVectors& vectors);

/* The select columns after OS.object_id_d that give a fetched object's
 * monads: those of the type's own monads, or the column of the named
 * set-of-monads feature. */
std::string fetchedMonadColumns(const std::string& monad_set_name, eObjectRangeType range_type);

/* The id_d of the current row of a fetch and its monads: first and last
 * from column 1 (and 2, for single ranges) when monad_columns, else the
 * compact text in column 1. */
bool readFetchedRow(OmfConnection& row, bool monad_columns, eObjectRangeType range_type,
                    id_d_t& id_d, monad_m& first, monad_m& last, std::string& compact);

/* Adds the object of the current row to an instance set, with its feature
 * values read from first_column on.  An object of several ranges takes over
 * monads; otherwise first..last are its monads. */
bool addFetchedObject(OmfDB& db, InstBody& body, id_d_t id_d, monad_m first, monad_m last,
                      std::unique_ptr<SetOfMonads> monads, eObjectRangeType range_type,
                      int32_t first_column, const std::list<FeatureInfo>& features_to_get,
                      const FeatureVectors& vectors);

#endif
