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
 *
 * The checking operations follow the passes' convention: the flag says
 * whether the text is valid (a false flag comes with a message in the
 * environment's error text), the return value whether the database
 * answered.
 */
#ifndef MONADEX_QUERY_TQL_FEATURE_H
#define MONADEX_QUERY_TQL_FEATURE_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <list>
#include <vector>

#include "monadex/foundation/omf_value.h"
#include "monadex/foundation/table.h"
#include "monadex/omfdb/infos.h"

class MatchedObject;
class TQLExecEnv;
class TQLObject;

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

  /* The number of nodes of an object block's list, kept in its head; -1
   * until the block sets it. */
  int32_t getFeatureCount() const { return m_featureCount; }
  void setFeatureCount(int32_t count) { m_featureCount = count; }

  /* n plus the number of nodes after this one. */
  int32_t countFeatures(int32_t n) const;
  /* The value index of the first node named so, A-Z folded; -1 when none
   * is. */
  int32_t findValueIndex(const std::string& name) const;
  /* Every node's info, name or column, in list order. */
  void appendFeatureInfos(std::list<FeatureInfo>& infos) const;
  void appendHumanReadableNames(std::vector<std::string>& names) const;
  void appendTableHeaders(Table& table) const;
  /* Enters every node's feature in the block's feature list and takes the
   * position there as its instance index: nodes of one feature share one
   * fetched value. */
  void addToObjectFeatures(TQLObject& object);
  /* Copies the value the block holds for this node (with all, for every
   * following node too) into the matched object. */
  void addValuesToMatchedObject(MatchedObject* matched_object, const TQLObject& object,
                                bool all) const;

  /* The passes over the list: every node must exist on the object type;
   * its info, stored type and constants are filled (symbol); its column
   * type and enumeration follow (type).  Each stops at the first node that
   * fails. */
  void weed(TQLExecEnv* env, bool& result);
  bool symbol(TQLExecEnv* env, id_d_t object_type_id, bool& result);
  bool lookupEnumerations(TQLExecEnv* env, bool& result);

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
  int32_t m_featureCount;
};

#endif
