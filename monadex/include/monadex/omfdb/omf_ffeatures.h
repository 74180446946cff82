/*
 * Feature filters: the part of a query's feature condition that the
 * database can check, as a tree that renders itself as an SQL condition on
 * the objects table (alias OS, or a name given).
 *
 * The tree mirrors the query's own expression: an OR list (OmfFFeatures) of
 * AND lists (OmfFTerm) of factors (OmfFFactor), each factor a negated
 * factor, a parenthesised OR list or a comparison (OmfComparison) of one
 * feature with a value or a list of values.  The query evaluation checks
 * every fetched object against its full condition again, so a filter only
 * has to let through every object that can match: where SQL cannot state a
 * comparison exactly, it states a weaker one.
 *
 * Nodes are made only by the factories of OmfDB (newOmfComparison ...
 * newOmfFFeatures).  Every node owns its children; a comparison owns its
 * value and its copy of the enumeration constants, but not its integer
 * list, which belongs to the query.  A query makes and drops a tree for
 * each of its blocks, so the nodes are kept blocks (kept_blocks.h).
 */
#ifndef OMF_FFEATURES_H
#define OMF_FFEATURES_H

#include <list>
#include <memory>
#include <optional>
#include <string>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/foundation/kept_blocks.h"
#include "monadex/foundation/monadex_types.h"
#include "monadex/foundation/omf_value.h"

class IntegerList;
class OmfDB;

/* One feature compared with a value, with IN over an integer list, or with
 * IN over enumeration constants. */
class OmfComparison : public KeptBlock {
public:
  virtual ~OmfComparison();
  OmfComparison(const OmfComparison&) = delete;
  OmfComparison& operator=(const OmfComparison&) = delete;

  /* The SQL condition of this comparison.  A FROM SET string that cannot be
   * looked up raises OmfDBDBError. */
  virtual std::string makePrequeryString(OmfDB* pDB) const;
  /* The same over the objects table named alias. */
  std::string makePrequeryString(OmfDB* pDB, const std::string& alias) const;

private:
  friend class OmfDB;

  OmfComparison(const std::string& feature_name, const std::string& parameter1,
                FEATURE_TYPE feature_type, const std::string& object_type_name,
                id_d_t object_type_id, eComparisonOp op);

  std::string makeValueCondition(OmfDB* pDB, const std::string& column) const;
  std::string makeStringSetOrderCondition(OmfDB* pDB, const std::string& column,
                                          const std::string& text) const;
  void appendInList(std::string& text) const;

  std::string m_feature_name;
  std::string m_parameter1;
  FEATURE_TYPE m_feature_type;
  std::string m_object_type_name; /* lower-cased */
  id_d_t m_object_type_id;
  eComparisonOp m_comparison_op; /* IN for the two list kinds */
  std::unique_ptr<OmfValue> m_pValue;
  std::list<EnumConstInfo> m_enum_constants;
  const IntegerList* m_pIntegerList;
};

class OmfFTerm;
class OmfFFactor;
class PrequeryWriter;

/* rest OR term; without a rest, just the term. */
class OmfFFeatures : public KeptBlock {
public:
  ~OmfFFeatures();
  OmfFFeatures(const OmfFFeatures&) = delete;
  OmfFFeatures& operator=(const OmfFFeatures&) = delete;

  std::string makePrequeryString(OmfDB* pDB) const;
  /* Made on the first call and kept.  A condition too deep for the
   * database to parse is the empty text: no pre-query at all. */
  const std::string& getPrequeryString(OmfDB* pDB);
  /* The condition over the objects table named alias, to stand in a
   * subquery of a larger condition: the empty text when it is too large
   * to leave that condition room. */
  std::string makeInnerPrequeryString(OmfDB* pDB, const std::string& alias) const;

private:
  friend class OmfDB;
  friend class PrequeryWriter;
  OmfFFeatures(OmfFFeatures* pRest, OmfFTerm* pTerm);

  std::unique_ptr<OmfFTerm> m_pTerm;
  std::unique_ptr<OmfFFeatures> m_pRest;
  std::optional<std::string> m_pCachedText;
};

/* rest AND factor; without a rest, just the factor. */
class OmfFTerm : public KeptBlock {
public:
  ~OmfFTerm();
  OmfFTerm(const OmfFTerm&) = delete;
  OmfFTerm& operator=(const OmfFTerm&) = delete;

  std::string makePrequeryString(OmfDB* pDB) const;

private:
  friend class OmfDB;
  friend class PrequeryWriter;
  OmfFTerm(OmfFTerm* pRest, OmfFFactor* pFactor);

  std::unique_ptr<OmfFFactor> m_pFactor;
  std::unique_ptr<OmfFTerm> m_pRest;
};

/* NOT (factor), (features) or a comparison: exactly one of the three. */
class OmfFFactor : public KeptBlock {
public:
  ~OmfFFactor();
  OmfFFactor(const OmfFFactor&) = delete;
  OmfFFactor& operator=(const OmfFFactor&) = delete;

  std::string makePrequeryString(OmfDB* pDB) const;

private:
  friend class OmfDB;
  friend class PrequeryWriter;
  OmfFFactor(OmfFFactor* pNegated, OmfFFeatures* pParenthesised, OmfComparison* pComparison);

  std::unique_ptr<OmfFFactor> m_pNegated;
  std::unique_ptr<OmfFFeatures> m_pParenthesised;
  std::unique_ptr<OmfComparison> m_pComparison;
};

#endif
