/*
 * Feature values and vectors: reading the requested features of fetched
 * objects in the same query that finds the objects.
 *
 * getFeatureVectors runs once per fetch, before the query: it makes the
 * select columns, the joins with string-set tables and the per-feature
 * lists that steer the conversion, and loads into the string-set cache
 * every set that is not joined.  getFeatureValues runs once per row and
 * only reads that row and the cache: it must run no query, since the
 * caller's query is still being read.
 */
#include "monadex/omfdb/omfdb.h"

#include <memory>
#include <new>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_func.h"
#include "monadex/foundation/string_list.h"
#include "monadex/omfdb/omf_connection.h"
#include "monadex/omfdb/string_set_cache.h"

namespace {

const char SOURCE[] = "omfdb";
const char VALUES_METHOD[] = "OmfDB::getFeatureValues";

/* Destroys the values built so far unless the row was read to the end:
 * a failed row leaves no live value behind in the caller's storage. */
class BuiltValues {
public:
  explicit BuiltValues(OmfValue* values) : m_values(values), m_count(0) {}
  ~BuiltValues() {
    for (int32_t i = 0; i < m_count; ++i) {
      m_values[i].~OmfValue();
    }
  }
  BuiltValues(const BuiltValues&) = delete;
  BuiltValues& operator=(const BuiltValues&) = delete;

  /* Value number count is now live. */
  void add() { ++m_count; }
  void keep() { m_count = 0; }

private:
  OmfValue* m_values;
  int32_t m_count;
};

}  // namespace

bool OmfDB::getFeatureVectors(const std::list<FeatureInfo>& features_to_get,
                              const std::string& object_type_name, id_d_t object_type_id,
                              eObjectRangeType range_type, std::string& select_columns,
                              std::vector<FEATURE_TYPE>& types,
                              std::vector<std::string>& names,
                              std::vector<StringSetCacheEntry*>& cache_entries,
                              std::string& join_condition, std::string& from_tables) {
  static const char METHOD[] = "OmfDB::getFeatureVectors";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier(METHOD, object_type_name)) {
    return false;
  }
  names.assign(features_to_get.size(), std::string());
  cache_entries.assign(features_to_get.size(), nullptr);
  types.reserve(types.size() + features_to_get.size());
  from_tables = normalizeTableName(object_type_name + "_objects", true);
  from_tables += " OS";

  /* Every fetch makes these: the names are lowercased once, and the
   * columns appended where they go. */
  const uint32_t max_joins = getMaxStringSetJoins();
  uint32_t joins = 0;
  size_t i = 0;
  std::string nm;
  for (const FeatureInfo& feature : features_to_get) {
    lowercaseCopy(feature.getRetrievedFeatureName(), nm);
    const FEATURE_TYPE type = feature.getRetrievedType();
    if (nm == "self") {
      select_columns += ", OS.object_id_d";
      names[i] = "object_id_d";
    } else if (nm == "monads") {
      switch (range_type) {
        case kORTSingleRange:
          select_columns += ", OS.first_monad, OS.last_monad";
          break;
        case kORTSingleMonad:
          select_columns += ", OS.first_monad";
          break;
        case kORTMultipleRange:
          select_columns += ", OS.monads";
          break;
        default:
          MONADEX_THROW(MonadexException, SOURCE,
                        "Logic error: Monadex has been extended with objectRangeType " +
                            long2string(range_type) +
                            " without changing this part of the code.");
      }
      names[i] = "monads";
    } else {
      if (!checkIdentifier(METHOD, nm)) {
        return false;
      }
      const bool from_set = featureTypeIsFromSet(type);
      if (from_set && joins < max_joins) {
        const std::string column = "ftr_" + nm;
        const std::string alias = "FIFS" + unsigned2string(joins++);
        select_columns += ", " + alias + ".string_value";
        if (!join_condition.empty()) {
          join_condition += " AND ";
        }
        join_condition += "OS." + column + " = " + alias + ".id_d";
        from_tables += ", " +
                       normalizeTableName(stringSetTableName(object_type_name, column), true) +
                       " " + alias;
      } else {
        select_columns += ", OS.ftr_";
        select_columns += nm;
        if (from_set) {
          if (!loadStringSetIntoCache(object_type_name, object_type_id, nm)) {
            appendLocalError(std::string(METHOD) + ": getting string set cache for " +
                             object_type_name + "." + nm + " failed.\n");
            return false;
          }
          cache_entries[i] = m_stringSetCache->getEntry(object_type_id, "ftr_" + nm);
        }
      }
      names[i] = nm;
    }
    types.push_back(type);
    ++i;
  }
  return true;
}

/*
 * Values are constructed in the caller's storage.  On failure (false or an
 * exception) the values built for the row are destroyed again, so that the
 * caller can drop the storage without a leak.
 */
bool OmfDB::getFeatureValues(int32_t count, eObjectRangeType range_type, int32_t first_column,
                             const std::list<FeatureInfo>& features_to_get,
                             const std::vector<FEATURE_TYPE>& types,
                             const std::vector<std::string>& names,
                             const std::vector<StringSetCacheEntry*>& cache_entries,
                             OmfValue* values) {
  return readFeatureValues(count, range_type, first_column, features_to_get, types, names,
                           cache_entries, values, nullptr);
}

bool OmfDB::readFeatureValues(int32_t count, eObjectRangeType range_type, int32_t first_column,
                              const std::list<FeatureInfo>& features_to_get,
                              const std::vector<FEATURE_TYPE>& types,
                              const std::vector<std::string>& names,
                              const std::vector<StringSetCacheEntry*>& cache_entries,
                              OmfValue* values, Arena* arena) {
  if (count < 1) {
    return true;
  }
  if (!m_pConnection) {
    return false;
  }
  OmfConnection& connection = *m_pConnection;
  BuiltValues built(values);
  std::string& text = m_valueText;
  int32_t number = 0;
  int column = first_column;
  std::list<FeatureInfo>::const_iterator feature = features_to_get.begin();
  for (int32_t i = 0; i < count; ++i, ++feature) {
    OmfValue* value = values + i;
    const FEATURE_TYPE base = types[i] & FEATURE_TYPE_BASE_MASK;
    int columns_read = 1;
    bool ok = true;
    switch (base) {
      case FEATURE_TYPE_INTEGER:
      case FEATURE_TYPE_ID_D:
      case FEATURE_TYPE_ENUM:
        ok = connection.accessTuple(column, number);
        if (ok) {
          const eEVKind kind = base == FEATURE_TYPE_INTEGER ? kEVInt
                               : base == FEATURE_TYPE_ID_D  ? kEVID_D
                                                            : kEVEnum;
          new (value) OmfValue(kind, number);
        }
        break;
      case FEATURE_TYPE_STRING:
      case FEATURE_TYPE_ASCII: {
        const char* chars = nullptr;
        size_t length = 0;
        if (cache_entries[i] != nullptr) {
          /* The column holds the string's id_d, read as a number. */
          ok = connection.accessTuple(column, number);
          if (ok && !cache_entries[i]->findString(number, text)) {
            appendLocalError(std::string(VALUES_METHOD) +
                             ": Getting string from set. failed.\n");
            return false;
          }
          chars = text.data();
          length = text.size();
        } else {
          ok = connection.accessTupleText(column, chars, length);
        }
        if (ok && arena != nullptr) {
          new (value) OmfValue(*arena, chars, length);
        } else if (ok) {
          new (value) OmfValue(std::string(chars, length));
        }
        break;
      }
      case FEATURE_TYPE_SET_OF_MONADS:
        if (names[i] == "monads" && range_type != kORTMultipleRange) {
          monad_m first = 0;
          monad_m last = 0;
          ok = connection.accessTuple(column, first);
          if (ok && range_type == kORTSingleRange) {
            ok = connection.accessTuple(column + 1, last);
            columns_read = 2;
          } else {
            last = first;
          }
          if (ok) {
            new (value) OmfValue(SetOfMonads(first, last));
          }
        } else {
          ok = connection.accessTuple(column, text);
          if (ok) {
            new (value) OmfValue(SetOfMonads(text));
          }
        }
        break;
      case FEATURE_TYPE_LIST_OF_INTEGER:
      case FEATURE_TYPE_LIST_OF_ID_D:
      case FEATURE_TYPE_LIST_OF_ENUM:
        ok = connection.accessTuple(column, text);
        if (ok) {
          /* Enumeration constants come back as their integer values. */
          const eEVKind kind =
              base == FEATURE_TYPE_LIST_OF_ID_D ? kEVListOfID_D : kEVListOfInteger;
          new (value) OmfValue(kind, new IntegerList(text, " "));
        }
        break;
      default:
        MONADEX_THROW(MonadexException, SOURCE, "Unknown FEATURE_TYPE.");
    }
    if (!ok) {
      appendLocalError(std::string(VALUES_METHOD) + ": accessTuple() failed.\n");
      return false;
    }
    built.add();
    if (feature->getIsComputed() && !feature->getIsSelf()) {
      feature->changeIntoComputedValue(*value);
    }
    column += columns_read;
  }
  built.keep();
  return true;
}
