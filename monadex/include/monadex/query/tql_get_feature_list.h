/*
 * GetFeatureList: the GET list as the parser reads it (GET a, b(x),
 * c(MONADS)), and makeFeatureList, which turns it into the chain of
 * Feature nodes that blocks and statements keep.
 *
 * The parser prepends, so the head of the list is the item written last.
 * An item owns the items after it; deleting the head deletes them all,
 * iteratively, so a list of any length is freed without deep recursion.
 */
#ifndef MONADEX_QUERY_TQL_GET_FEATURE_LIST_H
#define MONADEX_QUERY_TQL_GET_FEATURE_LIST_H

#include <memory>
#include <string>

class Feature;

class GetFeatureList {
public:
  /* Takes both strings; a null parameter stands for none. */
  GetFeatureList(std::string* feature_name, std::string* parameter, GetFeatureList* next);
  GetFeatureList(const GetFeatureList&) = delete;
  GetFeatureList& operator=(const GetFeatureList&) = delete;
  ~GetFeatureList();

  const GetFeatureList* getNext() const { return m_next.get(); }
  /* Takes the items written before this one. */
  void setNext(GetFeatureList* next) { m_next.reset(next); }
  /* Empty when none was written. */
  std::string getFeatureName() const { return m_feature_name ? *m_feature_name : ""; }
  std::string getParameter() const { return m_parameter ? *m_parameter : ""; }

private:
  std::unique_ptr<GetFeatureList> m_next;
  std::unique_ptr<std::string> m_feature_name;
  std::unique_ptr<std::string> m_parameter;
};

/* New Feature nodes for the items, in the written order, with value
 * indices 0, 1, 2, ...; null for a null list.  The list stays its
 * owner's. */
Feature* makeFeatureList(const GetFeatureList* list);

#endif
