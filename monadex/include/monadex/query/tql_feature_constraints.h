/*
 * The feature constraints of an object block: pos = verb AND NOT (lemma =
 * 'x' OR lemma ~ 'y'), as a tree of an OR chain (FFeatures) of AND chains
 * (FTerm) of factors (FFactor: NOT factor, ( constraints ) or a
 * FeatureComparison).  A comparison compares one feature with a single
 * Value (an enumeration constant, an integer, a string, or ref.feature, an
 * ObjectReferenceUsage, read from the object another block matched), a
 * list of enumeration constants or a list of integers.
 *
 * The parser builds the chains from the left: an FFeatures holds its
 * right-hand term and the FFeatures of the terms written before it, an
 * FTerm its right-hand factor and the FTerm of the factors before it.
 * These chains may be of any length and are walked and freed in loops,
 * leftmost first; only NOT and parentheses nest.
 *
 * The top FFeatures of a block is a query node: the weed pass numbers it,
 * and its number tells every comparison and usage below which expression
 * they belong to.  The object-reference walks record on it the usages that
 * read other blocks and which blocks and sequence elements those are.
 *
 * Every node owns what it points to, except where marked.
 */
#ifndef MONADEX_QUERY_TQL_FEATURE_CONSTRAINTS_H
#define MONADEX_QUERY_TQL_FEATURE_CONSTRAINTS_H

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/foundation/kept_blocks.h"
#include "monadex/foundation/omf_value.h"
#include "monadex/foundation/string_list.h"
#include "monadex/omfdb/infos.h"
#include "monadex/query/tql_query.h"

class BlockString2;
class FTerm;
class FeatureComparison;
class InstObject;
class MatchedObject;
class ObjectBlock;
class OmfDB;
class OmfFFeatures;
class TQLExecEnv;
class TQLObject;
class TQLRegex;

/* ref.feature (or ref.feature(parameter)): a value read from the object
 * that the block declaring ref matched. */
class ObjectReferenceUsage {
public:
  /* Takes the three strings; a null parameter stands for none. */
  ObjectReferenceUsage(std::string* object_reference, std::string* feature_name,
                       std::string* parameter);
  ObjectReferenceUsage(const ObjectReferenceUsage&) = delete;
  ObjectReferenceUsage& operator=(const ObjectReferenceUsage&) = delete;
  ~ObjectReferenceUsage();

  const std::string& getObjectReference() const { return *m_object_reference; }
  const std::string& getLowerCasedObjectReference() const { return m_lower_object_reference; }
  const std::string& getFeatureName() const { return *m_feature_name; }
  const std::string& getParameter() const { return *m_parameter; }

  /* Filled by the symbol pass. */
  const FeatureInfo& getFeatureInfo() const { return m_info; }
  int32_t getOwningExpression() const { return m_owning_expression; }
  int32_t getEnclosingContext() const { return m_context; }
  int32_t getDeclaringBlockNumber() const { return m_declaring_block_number; }
  ObjectBlock* getDeclaringBlock() const { return m_declaring_block; }
  void setDeclaringBlock(int32_t node_number, ObjectBlock* block);
  /* Local: the declaring block is the usage's own block or one enclosing
   * it, whose matched object retrieval has at hand. */
  bool getIsLocal() const { return m_is_local; }
  void setIsLocal(bool is_local) { m_is_local = is_local; }
  /* Local usages: the feature's place in the declaring block's feature
   * list. */
  int16_t getTQLObjectIndex() const { return m_tql_object_index; }
  void setTQLObjectIndex(int16_t index) { m_tql_object_index = index; }
  /* The feature's place among the declaring block's features to
   * retrieve. */
  int32_t getFeatureRetrievalIndex() const { return m_retrieval_index; }
  void setFeatureRetrievalIndex(int32_t index) { m_retrieval_index = index; }
  /* Non-local usages: the declaring block's place among the expression's
   * referenced blocks. */
  int32_t getReferencedBlockIndex() const { return m_block_index; }
  void setReferencedBlockIndex(int32_t index) { m_block_index = index; }

  bool symbol(TQLExecEnv* env, int32_t expression_number, bool& result);

private:
  std::unique_ptr<std::string> m_object_reference;
  std::unique_ptr<std::string> m_feature_name;
  std::unique_ptr<std::string> m_parameter;
  std::string m_lower_object_reference;
  FeatureInfo m_info;
  int32_t m_owning_expression;
  int32_t m_context;
  int32_t m_declaring_block_number;
  ObjectBlock* m_declaring_block; /* not owned */
  bool m_is_local;
  int16_t m_tql_object_index;
  int32_t m_retrieval_index;
  int32_t m_block_index;
};

/* The objects that the blocks an expression's usages read have matched,
 * one per referenced block, in the order of the expression's list of
 * referenced blocks (FFeatures::getReferencedBlocks): what retrieval hands
 * a comparison while it builds a straw (not owned). */
typedef std::vector<const MatchedObject*> ReferenceBinding;

enum eValueKind : int32_t {
  kValEnumConst = 0,
  kValInteger = 1,
  kValString = 2,
  kValObjectReferenceUsage = 3
};

/* The single right-hand side of a comparison. */
class Value : public KeptBlock {
public:
  explicit Value(int32_t integer);
  /* kind kValEnumConst (the constant's name) or kValString; takes the
   * string. */
  Value(std::string* text, eValueKind kind);
  explicit Value(ObjectReferenceUsage* usage);
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  ~Value();

  eValueKind getKind() const { return m_kind; }
  /* An integer, or the value of an enumeration constant once the symbol
   * pass has found it. */
  int32_t getInteger() const { return m_integer; }
  const std::string& getEnumConstName() const { return *m_enum_const_name; }
  const std::string& getString() const { return *m_string; }
  /* Only for a usage; any other kind raises. */
  ObjectReferenceUsage* getObjectReferenceUsage() const;

  /* An enumeration constant found by the symbol pass: its value, and the
   * type of the enumeration it belongs to. */
  void setEnumConstValue(int32_t value, FEATURE_TYPE value_type);
  FEATURE_TYPE getValueType() const { return m_value_type; }

  /* A new engine value for the database's filter: an enumeration
   * constant's value, an integer or a string. */
  OmfValue* makeOmfValue() const;

  /* The engine value, made when the comparison is first evaluated. */
  OmfValue* getCachedOmfValue() const { return m_omf_value.get(); }
  void setCachedOmfValue(OmfValue* value) { m_omf_value.reset(value); }
  /* The constant, integer or string as an engine value, made on the first
   * call and kept (the caller must not delete it); a usage raises. */
  const OmfValue* getOmfValue();
  /* The value a usage reads: a local usage from its declaring block's
   * current object, any other from the binding's object at the usage's
   * referenced-block index.  Null when there is no such value; a value of
   * another kind raises. */
  const OmfValue* getObjectReferenceValue(const ReferenceBinding* binding) const;

private:
  std::unique_ptr<OmfValue> m_omf_value;
  std::unique_ptr<ObjectReferenceUsage> m_usage;
  std::unique_ptr<std::string> m_enum_const_name;
  int32_t m_integer;
  std::unique_ptr<std::string> m_string;
  eValueKind m_kind;
  FEATURE_TYPE m_value_type;
};

/* feature op value, feature IN (a, b), feature IN (1, 2) and their kin. */
class FeatureComparison : public KeptBlock {
public:
  /* Each takes the strings (a null parameter stands for none) and the
   * right-hand side. */
  FeatureComparison(std::string* feature_name, std::string* parameter, eComparisonOp op,
                    Value* value);
  FeatureComparison(std::string* feature_name, std::string* parameter, eComparisonOp op,
                    IntegerList* integers);
  FeatureComparison(std::string* feature_name, std::string* parameter, eComparisonOp op,
                    StringList* enum_constants);
  FeatureComparison(const FeatureComparison&) = delete;
  FeatureComparison& operator=(const FeatureComparison&) = delete;
  ~FeatureComparison();

  const std::string& getFeatureName() const { return *m_feature_name; }
  /* Empty when none was written. */
  const std::string& getParameter() const { return *m_parameter; }
  eComparisonOp getComparisonOp() const { return m_op; }
  /* Exactly one of the three is set. */
  Value* getValue() const { return m_value.get(); }
  const IntegerList* getIntegerList() const { return m_integers.get(); }
  const StringList* getEnumConstList() const { return m_enum_constants.get(); }
  /* " 1 2 " for the list 1, 2: each element after a blank, and a blank at
   * the end; empty without an integer list. */
  const std::string& getIntegerListText() const { return m_integer_list_text; }

  /* Filled by the symbol pass. */
  const std::string& getObjectTypeName() const { return m_object_type_name; }
  id_d_t getObjectTypeId() const { return m_object_type_id; }
  const FeatureInfo& getFeatureInfo() const { return m_info; }
  const std::list<EnumConstInfo>& getEnumConstInfos() const { return m_enum_const_infos; }
  /* The constants of the list, by enumeration; null without a list of
   * constants. */
  const EnumConstCache* getEnumConstCache() const { return m_enum_const_cache.get(); }
  /* The feature's place in the block's feature list, -1 until set. */
  int32_t getFeatureIndex() const { return m_feature_index; }
  void setFeatureIndex(int32_t index) { m_feature_index = index; }

  /* Filled by the weed pass. */
  int32_t getOwningExpression() const { return m_owning_expression; }
  /* The compiled pattern of "~" and "!~"; null before and otherwise. */
  const TQLRegex* getRegex() const { return m_regex.get(); }
  /* (capture count + 1) x 3: the room for the offsets of one match. */
  int32_t getOffsetVectorSize() const { return m_offset_vector_size; }

  void weedFeatureConstraints(TQLExecEnv* env, bool& result, int32_t expression_number);
  bool symbol(TQLExecEnv* env, const std::string& object_type_name, id_d_t object_type_id,
              bool& result);
  bool symbolObjectReferences(TQLExecEnv* env, bool& result, ObjectReferenceNames& visible);

  /* For the constraints of GET AGGREGATE FEATURES. */
  void addFeatureName(std::set<std::string>& names) const;
  void setFeatureIndex(const std::vector<std::string>& names, bool& found);

  /* The type pass: whether the feature's type, the operator and the
   * right-hand side go together, so that compare can be carried out.
   * Always true; a mismatch sets the flag false with its message. */
  bool type(TQLExecEnv* env, bool& result);

  /* Whether value, the candidate object's value of the feature, stands in
   * the comparison's relation to the right-hand side.  binding is null
   * unless the right-hand side reads another block's matched object. */
  bool compare(TQLExecEnv* env, const OmfValue& value, const ReferenceBinding* binding);

private:
  std::string typeEnumConst() const;
  std::string typeInteger() const;
  std::string typeString() const;
  std::string typeUsageHas(FEATURE_TYPE usage_type) const;
  std::string typeUsageIn(FEATURE_TYPE usage_type) const;
  std::string typeUsageOther(FEATURE_TYPE usage_type) const;
  std::string typeEnumConstList() const;
  std::string typeIntegerList() const;

  bool compareWithList(const OmfValue& value);
  bool compareIn(const OmfValue& value, const ReferenceBinding* binding);
  bool compareWithObjectReference(const OmfValue& value, const ReferenceBinding* binding);

  void compileRegex(TQLExecEnv* env, bool& result);
  bool symbolEnumConst(TQLExecEnv* env, bool& result);
  bool symbolEnumConstList(TQLExecEnv* env, bool& result);

  std::unique_ptr<std::string> m_feature_name;
  std::unique_ptr<std::string> m_parameter;
  std::string m_object_type_name;
  id_d_t m_object_type_id;
  FeatureInfo m_info;
  eComparisonOp m_op;
  std::unique_ptr<Value> m_value;
  std::unique_ptr<StringList> m_enum_constants;
  std::unique_ptr<IntegerList> m_integers;
  std::string m_integer_list_text;
  std::unique_ptr<EnumConstCache> m_enum_const_cache;
  std::list<EnumConstInfo> m_enum_const_infos;
  std::unique_ptr<TQLRegex> m_regex;
  /* The right-hand list of "=" as a list of integers; made on first use. */
  std::unique_ptr<OmfValue> m_list_value;
  int32_t m_offset_vector_size;
  int32_t m_feature_index;
  int32_t m_owning_expression;
};

class FFeatures;

/* NOT factor, ( constraints ), or a comparison: exactly one. */
class FFactor : public KeptBlock {
public:
  /* NOT factor. */
  explicit FFactor(FFactor* negated);
  /* ( constraints ). */
  explicit FFactor(FFeatures* parenthesised);
  explicit FFactor(FeatureComparison* comparison);
  FFactor(const FFactor&) = delete;
  FFactor& operator=(const FFactor&) = delete;
  ~FFactor();

  FFactor* getNegated() const { return m_negated.get(); }
  FFeatures* getParenthesised() const { return m_parenthesised.get(); }
  FeatureComparison* getComparison() const { return m_comparison.get(); }

  bool type(TQLExecEnv* env, bool& result);
  /* The factor over an object of an instance set (GET AGGREGATE
   * FEATURES): the comparisons read the values at their feature
   * indices. */
  bool exec(TQLExecEnv* env, const InstObject& object);

private:
  std::unique_ptr<FFactor> m_negated;
  std::unique_ptr<FFeatures> m_parenthesised;
  std::unique_ptr<FeatureComparison> m_comparison;
};

/* An AND chain: the terms before, AND this factor. */
class FTerm : public KeptBlock {
public:
  explicit FTerm(FFactor* factor, FTerm* left = nullptr);
  FTerm(const FTerm&) = delete;
  FTerm& operator=(const FTerm&) = delete;
  ~FTerm();

  FFactor* getFactor() const { return m_factor.get(); }
  FTerm* getLeft() const { return m_left.get(); }
  /* The factors of the chain, the one written first first; made on the
   * first call (the chain does not change after parsing). */
  const std::vector<FFactor*>& factorsInWrittenOrder() const;

  bool type(TQLExecEnv* env, bool& result);
  bool exec(TQLExecEnv* env, const InstObject& object);

private:
  std::unique_ptr<FFactor> m_factor;
  std::unique_ptr<FTerm> m_left;
  mutable std::vector<FFactor*> m_written_factors;
};

/* An OR chain: the terms before, OR this term.  The top one of a block is a
 * query node. */
class FFeatures : public QueryNode {
public:
  explicit FFeatures(FTerm* term, FFeatures* left = nullptr);
  FFeatures(const FFeatures&) = delete;
  FFeatures& operator=(const FFeatures&) = delete;
  ~FFeatures();

  FTerm* getTerm() const { return m_term.get(); }
  FFeatures* getLeft() const { return m_left.get(); }
  /* The terms of the chain, the one written first first; made on the
   * first call (the chain does not change after parsing). */
  const std::vector<FTerm*>& termsInWrittenOrder() const;
  /* Every comparison below, in the written order, through NOT and
   * parentheses: the order in which the passes visit them.  Made on the
   * first call and kept, as the terms are: every pass asks. */
  const std::vector<FeatureComparison*>& comparisonsInWrittenOrder() const;

  /* The node number of the element enclosing the block, -1 at the top of
   * the query; set by the weed pass. */
  int32_t getEnclosingContext() const { return m_context; }
  void setEnclosingContext(int32_t context) { m_context = context; }

  /* The database's form of the constraints, made once on demand. */
  OmfFFeatures* getOmfFFeatures() const { return m_omf_features.get(); }
  void setOmfFFeatures(OmfFFeatures* features);
  /* A new filter that every object fulfilling the constraints passes
   * (positive: not under an odd number of NOTs), or null when the
   * database can check none of them. */
  OmfFFeatures* makeOmfFFeatures(OmfDB* db, bool positive, bool under_not) const;

  /* What the object-reference walks record: the usages that read other
   * blocks, in the order met; the node numbers of their blocks; the
   * outermost sequence elements declaring them (not owned; one entry per
   * usage that led to it); the blocks in the order first used, each once,
   * and the same as bits by node number. */
  const std::vector<ObjectReferenceUsage*>& getNonLocalUsages() const { return m_non_local; }
  bool refersToOtherBlocks() const { return !m_non_local.empty(); }
  void addNonLocalUsage(ObjectReferenceUsage* usage, int32_t declaring_block);
  const std::set<int32_t>& getDeclaredBlocks() const { return m_declared_blocks; }
  const std::list<BlockString2*>& getDeclaringElements() const { return m_declaring_elements; }
  const std::vector<int32_t>& getReferencedBlocks() const { return m_referenced_blocks; }
  const std::vector<bool>& getReferencedBlockBits() const { return m_referenced_bits; }

  void weed(TQLExecEnv* env, bool& result, int32_t expression_number);
  bool symbol(TQLExecEnv* env, const std::string& object_type_name, id_d_t object_type_id,
              bool& result);
  bool symbolObjectReferences(TQLExecEnv* env, bool& result, ObjectReferenceNames& visible);
  /* Of the top expression of a block: which blocks and elements its
   * usages read, and where each usage finds its value. */
  void resolveReferencedBlocks(TQLExecEnv* env);

  /* Enters the compared features into the block's feature list and gives
   * each comparison its index there. */
  void addFeaturesToObject(TQLObject* object);
  /* For GET AGGREGATE FEATURES: the compared features' names, lower-cased;
   * and each comparison's index among names, stopping at the first name
   * missing.  Always true. */
  void collectFeatureNames(std::set<std::string>& names) const;
  bool setFeatureIndices(const std::vector<std::string>& names, bool& found);

  /* The type pass over every comparison, in the written order. */
  bool type(TQLExecEnv* env, bool& result);
  /* Whether an object fulfils the constraints.  OR and AND go left to
   * right and stop as soon as the outcome is known.  Over an object of an
   * instance set (GET AGGREGATE FEATURES), or in retrieval over the
   * block's current object, with the binding of the blocks the usages
   * read (null when the constraints read no other block). */
  bool exec(TQLExecEnv* env, const InstObject& object);
  bool exec(TQLExecEnv* env, const TQLObject& object, const ReferenceBinding* binding);

private:
  void resolveDeclaringElements(TQLExecEnv* env);

  std::unique_ptr<FTerm> m_term;
  std::unique_ptr<FFeatures> m_left;
  std::unique_ptr<OmfFFeatures> m_omf_features;
  int32_t m_context;
  std::vector<ObjectReferenceUsage*> m_non_local; /* not owned */
  std::set<int32_t> m_declared_blocks;
  std::list<BlockString2*> m_declaring_elements; /* not owned */
  std::vector<int32_t> m_referenced_blocks;
  std::vector<bool> m_referenced_bits;
  mutable std::vector<FTerm*> m_written_terms;
  mutable std::vector<FeatureComparison*> m_written_comparisons;
};

#endif
