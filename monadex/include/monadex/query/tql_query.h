/*
 * The query tree of a topographic query: so far the pieces that query
 * results point to.
 *
 * QueryNode is the base of the nodes that the checking passes number and
 * register with the execution environment, so that later passes and
 * retrieval find them by number.  ObjectBlockBase is what every matched
 * object of a result knows of the block that produced it: the object type,
 * the retrieval kind, the marks and the features whose values the matched
 * object carries, in value-index order.  The copies kept with a result
 * (one per object and gap block of the query) are ObjectBlockBases; the
 * object blocks of the tree itself derive from it.
 *
 * A node owns what it points to.
 */
#ifndef MONADEX_QUERY_TQL_QUERY_H
#define MONADEX_QUERY_TQL_QUERY_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "monadex/foundation/monadex_types.h"
#include "monadex/omfdb/infos.h"
#include "monadex/omfdb/omf_types.h"

class Feature;

enum eQueryNodeKind : int32_t { kQNKBlockString2 = 0, kQNKObjectBlock = 1, kQNKFFeatures = 2 };

/* Which matched objects of a block a result keeps and how it marks them. */
enum eRetrieval : int32_t { kNoRetrieve = 0, kRetrieve = 1, kRetrieveFocus = 2 };

/* The name under which results show gap matches and the blocks' copies of
 * gap blocks. */
extern const char kPowMObjectTypeName[]; /* "pow_m" */

class QueryNode {
public:
  explicit QueryNode(eQueryNodeKind kind) : m_node_number(0), m_node_kind(kind) {}

  int32_t getNodeNumber() const { return m_node_number; }
  void setNodeNumber(int32_t number) { m_node_number = number; }
  eQueryNodeKind getNodeKind() const { return m_node_kind; }

private:
  int32_t m_node_number; /* 0 until registered */
  eQueryNodeKind m_node_kind;
};

class ObjectBlockBase : public QueryNode {
public:
  /* Takes the name (lower-cased here), the marks (null for none) and the
   * GET list (null for none), which becomes the features to retrieve. */
  ObjectBlockBase(std::string* object_type_name, std::string* marks, eRetrieval retrieval,
                  Feature* get_list, bool not_exist);
  /* A deep copy, features included; the copy is not registered. */
  ObjectBlockBase(const ObjectBlockBase& other);
  ObjectBlockBase& operator=(const ObjectBlockBase&) = delete;
  virtual ~ObjectBlockBase();

  eRetrieval getRetrieval() const { return m_retrieval; }
  void setRetrieval(eRetrieval retrieval) { m_retrieval = retrieval; }
  const std::string& getObjectTypeName() const { return *m_object_type_name; }
  bool getNOTEXIST() const { return m_notExist; }
  /* Empty when the block has no marks. */
  std::string getMarks() const { return m_marks ? *m_marks : std::string(); }

  /* Filled by the symbol pass from the object type. */
  void setObjectTypeInfo(id_d_t object_type_id, eObjectRangeType range_type,
                         eMonadUniquenessType uniqueness);
  id_d_t getObjectTypeId() const { return m_object_type_id; }
  eObjectRangeType getObjectRangeType() const { return m_range_type; }
  eMonadUniquenessType getMonadUniquenessType() const { return m_uniqueness; }

  /* The GET list's length, fixed at construction. */
  int32_t getFeatureCount() const { return m_noOfFeatures; }
  /* Every feature whose value the block's matched objects carry: the GET
   * list, then those read through object references. */
  int32_t getNoOfFeatureRetrievalFeatures() const {
    return static_cast<int32_t>(m_features.size());
  }
  const Feature* getFeatureRetrievalFeature(int32_t index) const;
  Feature* getFeatureRetrievalFeature(int32_t index);

  /* Consumes the GET list: one new node per node, normalised through its
   * FeatureInfo (a monad feature without parameter gets "monads"). */
  void addFeaturesToRetrieve(Feature* get_list);

private:
  eRetrieval m_retrieval;
  std::unique_ptr<std::string> m_object_type_name;
  int32_t m_noOfFeatures;
  std::vector<std::unique_ptr<Feature>> m_features;
  id_d_t m_object_type_id;
  eObjectRangeType m_range_type;
  eMonadUniquenessType m_uniqueness;
  bool m_notExist;
  std::unique_ptr<std::string> m_marks;
};

#endif
