/*
 * The parser's GET list.
 */
#include "monadex/query/tql_get_feature_list.h"

#include <utility>

#include "monadex/query/tql_feature.h"
#include "tql_query_walk.h"

GetFeatureList::GetFeatureList(std::string* feature_name, std::string* parameter,
                               GetFeatureList* next)
    : m_next(next), m_feature_name(feature_name), m_parameter(parameter) {}

GetFeatureList::~GetFeatureList() { freeChain(m_next, &GetFeatureList::m_next); }

/* Walking from the item written last and prepending each new node leaves
 * the chain in the written order. */
Feature* makeFeatureList(const GetFeatureList* list) {
  Feature* chain = nullptr;
  for (const GetFeatureList* item = list; item; item = item->getNext()) {
    chain = new Feature(new std::string(item->getFeatureName()),
                        new std::string(item->getParameter()), chain);
  }
  if (chain) {
    chain->assignValueIndices(0);
  }
  return chain;
}
