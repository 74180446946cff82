/*
 * The query tree of a topographic query: the part of a SELECT statement
 * after WHERE, as the parser builds it and the passes fill it in.
 *
 * Every level of the grammar of blocks has its class:
 *
 *   Topograph       the whole query: one Blocks
 *   Blocks          a context: a BlockString or an unordered group, and
 *                   an optional RANGE (UsingRange)
 *   BlockString     alternatives joined by OR
 *   BlockString2    a sequence of elements (each element is one node)
 *   BlockString1    one element, possibly repeated with a STAR
 *   BlockString0    a Block, or a bracketed BlockString
 *   Block           an optional gap, gap, object or power block
 *   ObjectBlock     [object_type ...] and NOTEXIST [object_type ...], with
 *                   its feature constraints (FFeatures, in
 *                   tql_feature_constraints.h), relation clause and inner
 *                   Blocks
 *
 * QueryNode is the base of the nodes that the weed pass numbers and
 * registers with the execution environment (sequence elements, object
 * blocks and the feature constraints of a block), so that later passes and
 * retrieval find them by number.  ObjectBlockBase is what every matched
 * object of a result knows of the block that produced it: the object type,
 * the retrieval kind, the marks and the features whose values the matched
 * object carries, in value-index order.  The copies kept with a result (one
 * per object and gap block of the query) are ObjectBlockBases; the object
 * blocks of the tree derive from it.
 *
 * A node owns what it points to; the exceptions are marked "not owned".
 * Constructors take over the pointers they are given.  Names kept to match
 * the database (object types, monad sets, object references) are
 * lower-cased, A-Z only.
 *
 * Depth: sequences and alternatives are chains walked in loops; the
 * nesting of brackets, inner blocks, NOT and parentheses is walked
 * recursively, and the parser's stack bounds it to some two thousand
 * levels.  The OR and AND chains of feature constraints and the members of
 * an unordered group have no such bound and are always walked in loops.
 *
 * The passes: weed (tql_query_weed.cpp) checks the structure, numbers the
 * nodes and compiles regular expressions; symbol (tql_query_symbol.cpp)
 * resolves names against the database; the object-reference walks
 * (tql_object_references.cpp) decide which references each usage sees;
 * type (tql_query_type.cpp, the comparisons in tql_comparison_type.cpp)
 * checks that every comparison can be evaluated, completes the blocks'
 * feature lists and inserts the optional gaps between blocks.
 */
#ifndef MONADEX_QUERY_TQL_QUERY_H
#define MONADEX_QUERY_TQL_QUERY_H

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "monadex/foundation/kept_blocks.h"
#include "monadex/foundation/monadex_types.h"
#include "monadex/foundation/monads.h"
#include "monadex/omfdb/infos.h"
#include "monadex/omfdb/omf_types.h"

class FFeatures;
class Feature;
class Inst;
class InstStartFetch;
class ObjectBlock;
class OmfDB;
class OmfFFeatures;
class StartMonadIterator;
class TreeSetOfMonads;
class Straw;
class TQLExecEnv;
class TQLMonadSetElement;
class TQLObject;

enum eQueryNodeKind : int32_t { kQNKBlockString2 = 0, kQNKObjectBlock = 1, kQNKFFeatures = 2 };

/* Which matched objects of a block a result keeps and how it marks them. */
enum eRetrieval : int32_t { kNoRetrieve = 0, kRetrieve = 1, kRetrieveFocus = 2 };

/* What a Block holds. */
enum eBlockKind : int32_t {
  kBKOptGapBlock = 0,
  kBKGapBlock = 1,
  kBKObjectBlock = 2,
  kBKObjectBlockNOTEXIST = 3,
  kBKPowerBlock = 4
};

/* Where in its context an object block must stand. */
enum eFirstLast : int32_t { kFLFirst = 0, kFLLast = 1, kFLFirstAndLast = 2, kFLNone = 3 };

/* The set a monad-set relation clause tests against. */
enum eUniverseOrSubstrate : int32_t { kSubstrate = 0, kUniverse = 1 };

/* The name under which results show gap matches and the blocks' copies of
 * gap blocks. */
extern const char kPowMObjectTypeName[]; /* "pow_m" */

/* The numbers of no limit: the largest monad, the default star set's and
 * power block's upper bound. */
const monad_m kNoLimit = 2100000000;

/* The names of object references visible at a point of the query. */
typedef std::set<std::string> ObjectReferenceNames;

/* How the object blocks' candidates are fetched before retrieval: every
 * block within the candidates of the blocks around it (from the top down),
 * or the innermost blocks first, each block then within what its inner
 * blocks found. */
enum eAggregateQueryStrategy : int32_t { kAQSDefault = 0, kAQSInnermostFirst = 1 };

/* Query key to the object blocks with that key (not owned). */
typedef std::multimap<std::string, ObjectBlock*> QueryKeyMap;

class ObjectBlockBase;
/* The copies of a query's object and gap blocks, kept with its result. */
typedef std::vector<std::unique_ptr<ObjectBlockBase>> ObjectBlockCopies;

class QueryNode : public KeptBlock {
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
   * GET list in written order (null for none), which becomes the features
   * to retrieve. */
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

  /* The symbol pass of the block's type and of its features to retrieve:
   * lookupObjectType, then every feature must exist on the type. */
  bool symbolObjectType(TQLExecEnv* env, bool& result);
  /* The type must exist; its facts are kept.  The flag receives the
   * answer. */
  virtual bool lookupObjectType(TQLExecEnv* env, bool& result);

protected:
  /* Appends a feature read through an object reference. */
  void appendFeatureToRetrieve(Feature* feature);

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

/* RANGE(start, end) of a context: which straws of the query it keeps. */
class UsingRange {
public:
  UsingRange(int32_t start, int32_t end) : m_start(start), m_end(end) {}

  int32_t getStart() const { return m_start; }
  int32_t getEnd() const { return m_end; }

  void weed(TQLExecEnv* env, bool& result) const;

private:
  int32_t m_start;
  int32_t m_end;
};

/* One member of an unordered group and the members after it in the list.
 * The parser prepends, so the first node holds the block written last.  A
 * node owns the nodes after it; they are freed in a loop. */
class UnorderedGroupNode {
public:
  UnorderedGroupNode(ObjectBlock* block, UnorderedGroupNode* next);
  UnorderedGroupNode(const UnorderedGroupNode&) = delete;
  UnorderedGroupNode& operator=(const UnorderedGroupNode&) = delete;
  ~UnorderedGroupNode();

  ObjectBlock* getObjectBlock() const { return m_block.get(); }
  UnorderedGroupNode* getNext() const { return m_next.get(); }
  /* This node and the nodes after it. */
  int32_t countBlocks() const;
  /* This node and the nodes after it, from the last node to this one:
   * the members in the written order. */
  std::vector<UnorderedGroupNode*> nodesInWrittenOrder();

  void weed(TQLExecEnv* env, bool& result, int32_t context);
  bool symbol(TQLExecEnv* env, bool& result);
  bool symbolObjectReferences(TQLExecEnv* env, bool& result, ObjectReferenceNames& visible);
  bool resolveReferencedBlocks(TQLExecEnv* env);
  /* This member and the ones after it, in the written order. */
  bool type(TQLExecEnv* env, bool gap_insertion_off, bool& result);

  /* The start monads of this node's object block. */
  StartMonadIterator* getSMI(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                             monad_m start);

private:
  std::unique_ptr<UnorderedGroupNode> m_next;
  std::unique_ptr<ObjectBlock> m_block;
};

/* [UNORDEREDGROUP [A] [B] ...]: the holder of the member list. */
class UnorderedGroup {
public:
  explicit UnorderedGroup(UnorderedGroupNode* first) : m_first(first) {}

  UnorderedGroupNode* getFirst() const { return m_first.get(); }

private:
  std::unique_ptr<UnorderedGroupNode> m_first;
};

class BlockString;

/* A context: one level of blocks. */
class Blocks : public KeptBlock {
public:
  Blocks(BlockString* block_string, UsingRange* range);
  Blocks(UnorderedGroup* unordered_group, UsingRange* range);
  Blocks(const Blocks&) = delete;
  Blocks& operator=(const Blocks&) = delete;
  ~Blocks();

  BlockString* getBlockString() const { return m_block_string.get(); }
  UnorderedGroup* getUnorderedGroup() const { return m_unordered_group.get(); }
  /* Null without RANGE (and for RANGE ALL). */
  UsingRange* getUsingRange() const { return m_range.get(); }

  void weed(TQLExecEnv* env, bool& result, int32_t context);
  bool symbol(TQLExecEnv* env, bool& result);
  bool symbolObjectReferences(TQLExecEnv* env, bool& result, ObjectReferenceNames& visible);
  bool resolveReferencedBlocks(TQLExecEnv* env);
  bool type(TQLExecEnv* env, bool gap_insertion_off, bool& result);

private:
  std::unique_ptr<BlockString> m_block_string;
  std::unique_ptr<UsingRange> m_range;
  std::unique_ptr<UnorderedGroup> m_unordered_group;
};

/* The whole query. */
class Topograph : public KeptBlock {
public:
  explicit Topograph(Blocks* blocks);
  Topograph(const Topograph&) = delete;
  Topograph& operator=(const Topograph&) = delete;
  ~Topograph();

  Blocks* getBlocks() const { return m_blocks.get(); }
  /* Query key to the object blocks with that key (not owned), so that
   * blocks with one key share one fetch; filled when the query is
   * prepared. */
  QueryKeyMap& getQueryKeyMap() { return m_query_keys; }

  void weed(TQLExecEnv* env, bool& result);
  /* Resolves the names, then the object references: false on a database
   * failure. */
  bool symbol(TQLExecEnv* env, bool& result);
  /* Checks the types of comparisons and relation clauses and completes
   * the blocks' feature lists; unless gap_insertion_off, puts an optional
   * gap between every two blocks of a sequence written without "!" (the
   * SELECT statement types with insertion on).  False on a database
   * failure. */
  bool type(TQLExecEnv* env, bool gap_insertion_off, bool& result);

  /* The preparation for retrieval (tql_query_prepare.cpp), in this order.
   * ok becomes false when the innermost-first strategy cannot serve. */
  void canUseInnermostFirst(bool& ok) const;
  /* Every object block's pre-query string and query key. */
  void prepareAggregateQuery(OmfDB* db, eAggregateQueryStrategy strategy);
  /* Fetches every object block's candidates, once per query key.  A
   * database failure raises OmfDBDBError. */
  bool calculateAggregateMonads(TQLExecEnv* env, TreeSetOfMonads& R, const SetOfMonads& Su,
                                eAggregateQueryStrategy strategy);
  /* One copy per object and gap block, which the result keeps. */
  void collectObjectBlockBases(ObjectBlockCopies& copies);
  /* The monad-set names of the top-level object blocks' clauses. */
  void collectMonadSetNames(std::set<std::string>& names) const;

private:
  std::unique_ptr<Blocks> m_blocks;
  QueryKeyMap m_query_keys;
};

class BlockString2;

/* Alternatives joined by OR: this one's sequence, then the alternative
 * written after it.  The chain is freed in a loop. */
class BlockString : public KeptBlock {
public:
  explicit BlockString(BlockString2* sequence, BlockString* next = nullptr);
  BlockString(const BlockString&) = delete;
  BlockString& operator=(const BlockString&) = delete;
  ~BlockString();

  BlockString2* getBlockString2() const { return m_sequence.get(); }
  BlockString* getNext() const { return m_next.get(); }

  /* Whether the first element of any alternative starts with "..". */
  bool startsWithPowerBlock() const;

  /* The start monads of the alternatives together. */
  StartMonadIterator* getSMI(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                             monad_m start);

  void weed(TQLExecEnv* env, bool& result, bool is_first, bool is_last, bool gap_before,
            bool power_before, int32_t context);
  bool symbol(TQLExecEnv* env, bool& result);
  bool symbolObjectReferences(TQLExecEnv* env, bool& result, ObjectReferenceNames& visible);
  bool resolveReferencedBlocks(TQLExecEnv* env);
  bool type(TQLExecEnv* env, bool gap_insertion_off, bool& result);

private:
  std::unique_ptr<BlockString2> m_sequence;
  std::unique_ptr<BlockString> m_next;
};

class BlockString1;
class Power;

/* One element of a sequence, the rest of the sequence hanging off it.  The
 * chain is freed in a loop. */
class BlockString2 : public QueryNode {
public:
  /* adjacent: the element and the next were written with "!" between
   * them. */
  explicit BlockString2(BlockString1* element, BlockString2* next = nullptr,
                        bool adjacent = false);
  BlockString2(const BlockString2&) = delete;
  BlockString2& operator=(const BlockString2&) = delete;
  ~BlockString2();

  BlockString1* getBlockString1() const { return m_element.get(); }
  BlockString2* getNext() const { return m_next.get(); }
  bool getIsAdjacent() const { return m_adjacent; }

  /* The node number of the element enclosing this sequence, -1 at the
   * top; set by the weed pass. */
  int32_t getEnclosingContext() const { return m_context; }

  /* The lower-cased names of the object references declared anywhere
   * inside this element. */
  const ObjectReferenceNames& getObjectReferences() const { return m_references; }
  void addObjectReference(const std::string& lower_cased_name);
  /* Whether the name, lower-cased, is among them. */
  bool containsObjectReference(const std::string& name) const;

  /* During retrieval: the straw of the elements up to this one. */
  Straw* getCurrentStraw() const { return m_current_straw; }
  void setCurrentStraw(Straw* straw) { m_current_straw = straw; }

  /* Whether the element after this one is a plain power block. */
  bool nextIsPowerBlock() const;
  /* The power block that follows this element. */
  Power* getPowerBlock() const;
  bool startsWithPowerBlock() const;

  void weed(TQLExecEnv* env, bool& result, bool is_first, bool is_last, bool gap_before,
            bool power_before, int32_t context);
  bool symbol(TQLExecEnv* env, bool& result);
  bool symbolObjectReferences(TQLExecEnv* env, bool& result, ObjectReferenceNames& visible);
  bool resolveReferencedBlocks(TQLExecEnv* env);
  /* Types every element of the sequence in turn; then, when all passed,
   * inserts the optional gaps (see the type pass). */
  bool type(TQLExecEnv* env, bool gap_insertion_off, bool& result);

private:
  std::unique_ptr<BlockString1> m_element;
  std::unique_ptr<BlockString2> m_next;
  bool m_adjacent;
  int32_t m_context;
  ObjectReferenceNames m_references;
  Straw* m_current_straw; /* not owned */
};

class BlockString0;

/* One element, possibly starred: [A]* {2-3} may repeat 2 or 3 times. */
class BlockString1 : public KeptBlock {
public:
  /* star: the literal written after "*" (0-2100000000 for a bare "*"), or
   * null for an element without a star. */
  explicit BlockString1(BlockString0* element, TQLMonadSetElement* star = nullptr);
  BlockString1(const BlockString1&) = delete;
  BlockString1& operator=(const BlockString1&) = delete;
  ~BlockString1();

  BlockString0* getBlockString0() const { return m_element.get(); }
  bool hasStar() const { return m_star_elements != nullptr; }
  const TQLMonadSetElement* getStarElements() const { return m_star_elements.get(); }
  /* The allowed numbers of repetitions; built by the symbol pass, null
   * without a star. */
  const SetOfMonads* getStarSet() const { return m_star_set.get(); }

  bool startsWithPowerBlock() const;

  /* The start monads of the element; every monad of Su when it may be
   * repeated no times. */
  StartMonadIterator* getSMI(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                             monad_m start);

  void weed(TQLExecEnv* env, bool& result, bool is_first, bool is_last, bool gap_before,
            bool power_before, int32_t context);
  bool symbol(TQLExecEnv* env, bool& result);
  bool symbolObjectReferences(TQLExecEnv* env, bool& result, ObjectReferenceNames& visible);
  bool resolveReferencedBlocks(TQLExecEnv* env);

private:
  struct DeleteChain {
    void operator()(TQLMonadSetElement* first) const;
  };

  std::unique_ptr<BlockString0> m_element;
  std::unique_ptr<SetOfMonads> m_star_set;
  std::unique_ptr<TQLMonadSetElement, DeleteChain> m_star_elements;
};

class Block;

/* A block, or [ block_string ]: exactly one of the two. */
class BlockString0 : public KeptBlock {
public:
  explicit BlockString0(Block* block);
  explicit BlockString0(BlockString* bracketed);
  BlockString0(const BlockString0&) = delete;
  BlockString0& operator=(const BlockString0&) = delete;
  ~BlockString0();

  Block* getBlock() const { return m_block.get(); }
  BlockString* getBlockString() const { return m_bracketed.get(); }
  /* The block's kind when this is a plain block; -1 when bracketed. */
  int32_t getPlainBlockKind() const;

  bool type(TQLExecEnv* env, bool gap_insertion_off, bool& result);

private:
  std::unique_ptr<Block> m_block;
  std::unique_ptr<BlockString> m_bracketed;
};

/* [gap ...]; the retrieval kind is noretrieve unless written. */
class GapBlock : public KeptBlock {
public:
  /* Takes the marks (null for none) and the inner blocks (null for
   * none). */
  GapBlock(eRetrieval retrieval, std::string* marks, Blocks* inner);
  GapBlock(const GapBlock&) = delete;
  GapBlock& operator=(const GapBlock&) = delete;
  virtual ~GapBlock();

  eRetrieval getRetrieval() const { return m_retrieval; }
  Blocks* getInnerBlocks() const { return m_inner.get(); }
  /* Empty when there are none. */
  std::string getMarks() const { return m_marks ? *m_marks : std::string(); }

  /* The copy kept with the result (not owned); null until the query is
   * prepared. */
  ObjectBlockBase* getRegisteredCopy() const { return m_registered_copy; }
  void setRegisteredCopy(ObjectBlockBase* copy) { m_registered_copy = copy; }

  bool symbol(TQLExecEnv* env, bool& result);
  /* The inner blocks are typed without gap insertion. */
  bool type(TQLExecEnv* env, bool& result);

private:
  eRetrieval m_retrieval;
  std::unique_ptr<Blocks> m_inner;
  ObjectBlockBase* m_registered_copy; /* not owned */
  std::unique_ptr<std::string> m_marks;
};

/* [gap? ...]: a gap block that may also match no gap at all. */
class OptGapBlock : public GapBlock {
public:
  using GapBlock::GapBlock;
};

/* "..": the element after it starts between lower and upper monads after
 * the one before it ends. */
class Power : public KeptBlock {
public:
  /* .. alone, .. < N and .. <= N: (0, limit). */
  explicit Power(int32_t limit) : Power(0, limit) {}
  /* .. BETWEEN lower AND upper. */
  Power(int32_t lower, int32_t upper) : m_lower(lower), m_upper(upper) {}

  int32_t getLower() const { return m_lower; }
  int32_t getUpper() const { return m_upper; }

private:
  int32_t m_lower;
  int32_t m_upper;
};

/* One block: exactly the member of its kind is set. */
class Block : public KeptBlock {
public:
  explicit Block(OptGapBlock* block);
  explicit Block(GapBlock* block);
  /* Kind 2, or 3 for a NOTEXIST block. */
  explicit Block(ObjectBlock* block);
  explicit Block(Power* block);
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block();

  eBlockKind getKind() const { return m_kind; }
  GapBlock* getGapBlock() const { return m_gap_block.get(); }
  OptGapBlock* getOptGapBlock() const { return m_opt_gap_block.get(); }
  ObjectBlock* getObjectBlock() const { return m_object_block.get(); }
  Power* getPowerBlock() const { return m_power_block.get(); }
  /* The gap block of kind 0 or 1, else null. */
  GapBlock* getAnyGapBlock() const;

  /* The monads where the block may start. */
  StartMonadIterator* getSMI(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                             monad_m start);

  void weed(TQLExecEnv* env, bool& result, bool is_first, bool is_last, int32_t context);
  bool symbol(TQLExecEnv* env, bool& result);
  bool symbolObjectReferences(TQLExecEnv* env, bool& result, ObjectReferenceNames& visible);
  bool resolveReferencedBlocks(TQLExecEnv* env);

private:
  eBlockKind m_kind;
  std::unique_ptr<GapBlock> m_gap_block;
  std::unique_ptr<OptGapBlock> m_opt_gap_block;
  std::unique_ptr<ObjectBlock> m_object_block;
  std::unique_ptr<Power> m_power_block;
};

/* part_of(monads, substrate) and its kin on an object block: how the
 * block's objects' monads must stand to the universe or the substrate. */
class MonadSetRelationClause : public KeptBlock {
public:
  /* Copies the name, lower-cased, and deletes the string. */
  MonadSetRelationClause(eMonadSetOperation operation, std::string* monad_set_name,
                         eUniverseOrSubstrate universe_or_substrate);

  eMonadSetOperation getOperation() const { return m_operation; }
  eUniverseOrSubstrate getUniverseOrSubstrate() const { return m_universe_or_substrate; }
  const std::string& getMonadSetName() const { return m_monad_set_name; }
  /* Whether the clause names the objects' own monads. */
  bool namesOwnMonads() const {
    return m_monad_set_name.size() == 6 && m_monad_set_name.compare(0, 6, "monads", 6) == 0;
  }
  /* The type of the feature the clause names; set by the symbol pass
   * (0 for "monads"). */
  FEATURE_TYPE getFeatureType() const { return m_feature_type; }

  /* PO(monads,Su) and its kin, as query keys show the clause. */
  std::string toString() const;
  /* The same with another operation. */
  std::string toString(eMonadSetOperation operation) const;
  /* Whether an object's monads stand in the clause's relation to U or
   * Su. */
  bool operation(const SetOfMonads& object_monads, const SetOfMonads& U,
                 const SetOfMonads& Su) const;

  bool symbol(TQLExecEnv* env, id_d_t object_type_id, bool& result);
  /* The clause must name "monads" or a set-of-monads feature.  Always
   * true. */
  bool type(TQLExecEnv* env, bool& result);

private:
  eMonadSetOperation m_operation;
  eUniverseOrSubstrate m_universe_or_substrate;
  std::string m_monad_set_name;
  FEATURE_TYPE m_feature_type;
};

class ObjectBlock : public ObjectBlockBase {
public:
  /* Takes every pointer.  The object reference and the marks may be null
   * or empty for none; the feature list is the GET list in written order
   * (or null); clause must not be null. */
  ObjectBlock(std::string* object_type_name, std::string* marks, std::string* object_reference,
              eRetrieval retrieval, eFirstLast first_last, MonadSetRelationClause* clause,
              FFeatures* constraints, Feature* feature_list, Blocks* inner, bool not_exist);
  ~ObjectBlock() override;

  eFirstLast getFirstLast() const { return m_first_last; }
  MonadSetRelationClause* getMonadSetRelationClause() const { return m_clause.get(); }
  FFeatures* getFeatureConstraints() const { return m_constraints.get(); }
  Blocks* getInnerBlocks() const { return m_inner.get(); }
  TQLObject* getObject() const { return m_object.get(); }

  /* The reference as written; empty when there is none. */
  std::string getObjectReferenceAsWritten() const;
  bool hasObjectReference() const { return !m_lower_object_reference.empty(); }
  /* The lower-cased reference; a block that was given none raises. */
  const std::string& getObjectReference() const;

  /* Set by the weed pass. */
  int32_t getEnclosingContext() const { return m_context; }
  bool getIsFirstInContext() const { return m_is_first; }
  bool getIsLastInContext() const { return m_is_last; }

  /* Set by the symbol pass. */
  int32_t getLargestObjectLength() const { return m_largest_object_length; }
  bool getUsePrequery() const { return m_use_prequery; }

  /* Filled when the query is prepared. */
  std::string& getPrequeryString() { return m_prequery_string; }
  std::string& getQueryKey() { return m_query_key; }
  ObjectBlockBase* getRegisteredCopy() const { return m_registered_copy; }
  void setRegisteredCopy(ObjectBlockBase* copy) { m_registered_copy = copy; }
  Inst* getInst() const { return m_inst.get(); }
  void setInst(Inst* inst);

  /* The preparation for retrieval (tql_query_prepare.cpp).  The SQL
   * condition of the constraints the database can check, when the block
   * hands them to it: false on a database failure. */
  bool calculatePrequeryString(OmfDB* db);
  /* The database's form of the constraints (kept once made), or null. */
  OmfFFeatures* getOmfFFeatures(OmfDB* db);
  /* prefix, the type, the pre-query string, the clause and the features
   * fetched: blocks with one key share one fetch. */
  void makeQueryKey(const std::string& prefix, const std::string& clause_text);
  /* Whether only objects of several ranges can match: every alternative
   * of the inner context needs a gap in the object's own monads, and the
   * type's objects may have several ranges.  Its fetches (part_of,
   * starts_in) then leave out objects of one range, and those candidates
   * are lent to no block that could match an object of one range. */
  bool matchesSeveralRangesOnly() const;
  /* Gives the block its candidates: those of an earlier block with the same
   * key, else fetched within search_set (by clause's operation when
   * given).  A database failure raises OmfDBDBError. */
  bool retrieveInst(TQLExecEnv* env, const SetOfMonads& search_set,
                    const MonadSetRelationClause* clause, QueryKeyMap& keys);

  /* Candidates fetched by need, for a block that no start-monad iterator
   * reads (one after an object block in its sequence): nothing is fetched
   * now, and retrieval fetches the candidates that start at a monad when
   * it first asks for them there (fetchStartingAt).  An earlier block with
   * the same key and all its candidates lends them instead.  False (and
   * nothing done) when the block's monads are a set-of-monads feature or
   * the fetch cannot be prepared. */
  bool prepareFetchByNeed(TQLExecEnv* env, QueryKeyMap& keys);
  bool isFetchedByNeed() const { return m_start_fetch != nullptr; }
  /* Makes sure the candidates that start at m are in the block's Inst (of
   * a block fetched before gaps, those that can match).  A database
   * failure raises OmfDBDBError. */
  void fetchStartingAt(monad_m m);

  /* For a block that leads its alternative in the inner context of an
   * object block: its candidates are fetched by need for each object of
   * the outer block that is tried, all those that start inside it at
   * once (fetchInnerFor of the outer block), before the context's
   * start-monad iterators read them.  Same conditions as
   * prepareFetchByNeed.  before_gap: the block is of single monads and a
   * [gap] follows it (standsBeforeGap), so only the candidates where a gap
   * of the outer object begins are fetched. */
  bool prepareFetchPerOuterObject(TQLExecEnv* env, QueryKeyMap& keys, bool before_gap);
  void addFetchedPerObject(ObjectBlock* leading) { m_fetched_per_object.push_back(leading); }
  /* Fetches, for the blocks added with addFetchedPerObject, the
   * candidates that start in the first..last of monads (the outer
   * object's), or those right before its gaps.  A database failure raises
   * OmfDBDBError. */
  void fetchInnerFor(const SetOfMonads& monads);
  /* Whether the element is an object block alone (not starred) followed
   * by a [gap] alone: its straws must end where a gap of the substrate
   * begins. */
  static bool standsBeforeGap(const BlockString2* element);

  /* For the blocks on either side of a power block with a limit
   * (tql_power_reach.cpp).  The first monads from first to last of the
   * block's candidates, ascending: read from the candidates it has (its
   * own, or those an earlier block with the same key lends it), else
   * asked of the database without fetching the candidates, and then false
   * when there are more candidates than most.  A database failure raises
   * OmfDBDBError. */
  bool getCandidateStarts(TQLExecEnv* env, QueryKeyMap& keys, monad_m first, monad_m last,
                          int32_t most, std::vector<monad_m>& starts);
  /* Fetches only the candidates that start in the ranges, which must
   * ascend; the block lends them to no other block.  Same conditions as
   * prepareFetchByNeed; false (and nothing done) when they do not hold.
   * A database failure raises OmfDBDBError. */
  bool fetchOnlyStartingIn(TQLExecEnv* env, const std::vector<MonadSetElement>& ranges);
  bool isFetchedInPart() const { return m_fetched_in_part; }

  /* For a NOTEXIST block that is the whole inner context of its outer
   * block, when the outer block's fetch leaves out the outer objects of
   * one range in which the block finds an object
   * (tql_decided_notexist.cpp): its search is then needed only in outer
   * objects of several ranges. */
  bool isDecidedInOuterFetch() const { return m_decided_in_outer_fetch; }
  void setDecidedInOuterFetch() { m_decided_in_outer_fetch = true; }

  /* Under part_of and starts_in the block's search set from start on is
   * Su within d..g: true with d and g set.  False under overlap, whose
   * search set reaches outside Su. */
  bool getSearchRange(TQLExecEnv* env, const SetOfMonads& Su, monad_m start, int64_t& d,
                      int64_t& g) const;
  /* The first monads of the block's candidates in its search set (every
   * monad of it for a NOTEXIST block). */
  StartMonadIterator* getSMI(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                             monad_m start);

  /* Makes the feature one of those whose values the matched objects
   * carry, unless it is one already (names compared without regard to
   * case): index becomes its position in the features to retrieve. */
  void addFeatureToRetrieve(TQLExecEnv* env, const FeatureInfo& info, int32_t& index);

  void weed(TQLExecEnv* env, bool& result, bool is_first, bool is_last, int32_t context);
  bool symbol(TQLExecEnv* env, bool use_prequery, bool& result);
  /* The type's, and its largest object length. */
  bool lookupObjectType(TQLExecEnv* env, bool& result) override;
  bool declareObjectReference(TQLExecEnv* env, bool& result);
  bool symbolObjectReferences(TQLExecEnv* env, bool& result, ObjectReferenceNames& visible);
  bool resolveReferencedBlocks(TQLExecEnv* env);
  /* Also completes the feature bookkeeping: the GET features' enumerations,
   * value indices and entries in the block's TQLObject.  Inner blocks get
   * optional gaps only when the object type's objects may have several
   * ranges; gap_insertion_off itself is not looked at. */
  bool type(TQLExecEnv* env, bool gap_insertion_off, bool& result);

private:
  int32_t m_context;
  int32_t m_largest_object_length;
  ObjectBlockBase* m_registered_copy; /* not owned */
  std::unique_ptr<std::string> m_object_reference;
  eFirstLast m_first_last;
  std::unique_ptr<FFeatures> m_constraints;
  std::unique_ptr<Blocks> m_inner;
  std::string m_prequery_string;
  std::string m_query_key;
  std::unique_ptr<TQLObject> m_object;
  bool m_use_prequery;
  bool m_is_first;
  bool m_is_last;
  std::string m_lower_object_reference;
  std::unique_ptr<MonadSetRelationClause> m_clause;
  bool shareInst(QueryKeyMap& keys);

  std::unique_ptr<Inst> m_inst;
  /* Set when the candidates are fetched by need. */
  std::unique_ptr<InstStartFetch> m_start_fetch;
  /* The leading blocks of the inner context fetched for each object of
   * this block (not owned). */
  std::vector<ObjectBlock*> m_fetched_per_object;
  /* Fetched for the outer objects only where their gaps begin. */
  bool m_fetched_before_gaps = false;
  bool fetchBeforeGapsOf(const SetOfMonads& monads, const ObjectBlock& outer);
  /* Set when the Inst holds only the candidates that start in some
   * ranges (fetchOnlyStartingIn). */
  bool m_fetched_in_part = false;
  bool m_decided_in_outer_fetch = false;
};

#endif
