/*
 * Feature: one node of a GET list, the features that an object block of a
 * query (and GET FEATURES, GET OBJECTS HAVING MONADS IN, the aggregate
 * functions) fetch for every object.
 *
 * A node carries the feature as written (name and parameter), what the
 * checking passes learn of it (its FeatureInfo, its stored type and the
 * type the query sees, its column type and enumeration with the names of
 * the enumeration's constants), and the two positions at which its value is
 * found in a fetched object and stored in a matched object.  A list of
 * nodes owns the nodes after its head; destroying the head destroys them
 * all, iteratively, so a long list cannot exhaust the stack.
 *
 * The result writers read a node only: the value index, the query's type
 * and the constant names turn a matched object's values into text.
 */
#ifndef MONADEX_QUERY_TQL_FEATURE_H
#define MONADEX_QUERY_TQL_FEATURE_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "monadex/foundation/omf_value.h"
#include "monadex/foundation/table.h"
#include "monadex/omfdb/infos.h"

class Feature {
public:
  /* Takes both strings; a null parameter becomes the empty string. */
  Feature(std::string* name, std::string* parameter, Feature* next);
  /* A deep copy of this node and of every node after it. */
  Feature(const Feature& other);
  Feature& operator=(const Feature&) = delete;
  ~Feature();

  Feature* getNext() const { return m_next.get(); }
  /* Hands the following nodes to the caller; this node ends the list. */
  Feature* releaseNext() { return m_next.release(); }

  const std::string& getFeatureName() const { return *m_name; }
  const std::string& getParameter1() const { return *m_parameter; }

  /* What the symbol pass learns: the info, and from it the stored type,
   * the type the query sees and whether the feature is computed. */
  void setFeatureInfo(const FeatureInfo& info, FEATURE_TYPE stored_type);
  const FeatureInfo& getFeatureInfo() const { return m_info; }
  FEATURE_TYPE getStoredType() const { return m_storedType; }
  FEATURE_TYPE getRetrievedType() const { return m_retrievedType; }
  bool getIsComputed() const { return m_isComputed; }

  /* The type pass: the column type and, for enumerations, the name. */
  void setColumnType(TableColumnType type, const std::string& enum_name);
  TableColumnType getColumnType() const { return m_columnType; }
  const std::string& getEnumName() const { return m_enumName; }

  /* Value to name of the constants of the feature's enumeration; a value
   * met twice keeps the later name. */
  void addEnumConst(int32_t value, const std::string& name);
  /* The name of the constant with that value; empty when there is none. */
  std::string getEnumConstName(int32_t value) const;

  int32_t getMatchedObjectValueIndex() const { return m_moIndex; }
  /* n for this node, n+1, n+2, ... for the following ones. */
  void assignValueIndices(int32_t n);
  int16_t getInstValueIndex() const { return m_instIndex; }
  void setInstValueIndex(int16_t index) { m_instIndex = index; }

  /* The name in results: the name, "self", or name(parameter). */
  std::string getHumanReadableFeatureName() const;

private:
  struct NodeOnly {};
  /* A copy of this one node, without the nodes after it. */
  Feature(NodeOnly, const Feature& other);

  std::unique_ptr<Feature> m_next;
  std::unique_ptr<std::string> m_name;
  std::unique_ptr<std::string> m_parameter;
  FeatureInfo m_info;
  FEATURE_TYPE m_storedType;
  FEATURE_TYPE m_retrievedType;
  bool m_isComputed;
  TableColumnType m_columnType;
  std::string m_enumName;
  int32_t m_moIndex;
  int16_t m_instIndex;
  std::map<int32_t, std::string> m_enumConstants;
};

#endif
