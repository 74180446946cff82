/*
 * The syntax-tree helpers that statements and the query tree share:
 * monad-set literals (TQLMonadSetElement), the base of everything a
 * literal restricts (ByMonads), and the WITH MAX RANGE clause (MaxRange).
 *
 * A literal such as { 1-3, 5, 7- } is a chain of elements built by the
 * parser's prepending, so its first element is the one written last, and
 * only that element is marked as the head.  The head owns the chain:
 * deleting it deletes every element once, one after another; deleting any
 * other element deletes that element alone.  Elements are not checked when
 * they are made: weed reports a monad below 1 or a range running
 * backwards, and only a weeded chain may become a set.
 *
 * The checking operations follow the passes' convention: the flag says
 * whether the text is valid (a false flag comes with a message ending in a
 * new line in the environment's error text), the return value whether the
 * database answered.
 */
#ifndef MONADEX_QUERY_TQL_HELPER_CLASSES_H
#define MONADEX_QUERY_TQL_HELPER_CLASSES_H

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "monadex/foundation/monadex_types.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/omf_value.h"
#include "monadex/omfdb/infos.h"
#include "monadex/omfdb/omf_types.h"

class TQLExecEnv;

class TQLMonadSetElement {
public:
  /* A range first..last; an open range has last MAX_MONAD. */
  TQLMonadSetElement(monad_m first, monad_m last, TQLMonadSetElement* next, bool is_head);
  /* One monad. */
  TQLMonadSetElement(monad_m monad, TQLMonadSetElement* next, bool is_head);
  TQLMonadSetElement(const TQLMonadSetElement&) = delete;
  TQLMonadSetElement& operator=(const TQLMonadSetElement&) = delete;
  /* A head deletes the elements after it. */
  virtual ~TQLMonadSetElement();

  monad_m getFirst() const { return m_first; }
  monad_m getLast() const { return m_last; }
  const TQLMonadSetElement* getNext() const { return m_next; }
  /* Links the elements written before this one behind it. */
  void setNext(TQLMonadSetElement* next) { m_next = next; }
  bool getIsHead() const { return m_isHead; }
  void setIsHead(bool is_head) { m_isHead = is_head; }

  /* Along the chain from this element: the first element with a monad
   * below 1 makes the flag false, with its messages. */
  void checkPositive(TQLExecEnv* env, bool& result) const;
  /* The same for the first range whose last is below its first. */
  void checkMonotonic(TQLExecEnv* env, bool& result) const;
  /* checkPositive when asked, then, while the flag is true,
   * checkMonotonic: one offending element is reported at most. */
  void weed(TQLExecEnv* env, bool check_positive, bool& result) const;
  /* Adds every range to som; the chain must have passed checkMonotonic. */
  void fillSetOfMonads(SetOfMonads& som) const;

private:
  monad_m m_first;
  monad_m m_last;
  TQLMonadSetElement* m_next;
  bool m_isHead;
};

/* Deletes a whole chain whether or not its first element was marked. */
struct TQLMonadSetElementsDeleter {
  void operator()(TQLMonadSetElement* chain) const;
};
/* An owned monad-set literal. */
typedef std::unique_ptr<TQLMonadSetElement, TQLMonadSetElementsDeleter> MonadSetElements;

/*
 * The base of statements, blocks and object specifications that a
 * monad-set literal restricts: the literal as written and, after the
 * monads pass, the set it stands for.
 */
class ByMonads {
public:
  /* Takes the chain (null when there is none). */
  explicit ByMonads(TQLMonadSetElement* chain);
  ByMonads(const ByMonads&) = delete;
  ByMonads& operator=(const ByMonads&) = delete;
  virtual ~ByMonads();

  /* Positivity, then, while the flag is true, monotony. */
  virtual void weed(TQLExecEnv* env, bool& result);
  /* Monotony only, and only when the flag is already true. */
  virtual void weedMonotonic(TQLExecEnv* env, bool& result);
  /* Adds the literal's ranges to the set; the flag is true. */
  virtual bool monads(TQLExecEnv* env, bool& result);

  /* Appends the id_d of every object of the type that has a monad in the
   * set, each once. */
  bool getObjectsHavingMonadsIn(TQLExecEnv* env, const std::string& object_type_name,
                                eObjectRangeType range_type, std::list<id_d_t>& id_ds);

  const TQLMonadSetElement* getMSEChain() const { return m_chain.get(); }
  const SetOfMonads& getSOM() const { return m_som; }

protected:
  SetOfMonads& som() { return m_som; }

private:
  MonadSetElements m_chain;
  SetOfMonads m_som;
};

/*
 * WITH MAX RANGE: a number of monads, or the largest object of a type,
 * which the monads pass reads from the database.
 */
class MaxRange {
public:
  /* WITH MAX RANGE n MONADS; MAX_MONAD without the clause or with MAX_M. */
  explicit MaxRange(monad_m max_range);
  /* WITH MAX RANGE FEATURE feature FROM [type]: the texts are copied and
   * the given strings deleted. */
  MaxRange(std::string* object_type_name, std::string* feature_name);
  MaxRange(const MaxRange&) = delete;
  MaxRange& operator=(const MaxRange&) = delete;
  virtual ~MaxRange();

  virtual void weed(TQLExecEnv* env, bool& result);
  virtual bool symbol(TQLExecEnv* env, bool& result);
  virtual bool type(TQLExecEnv* env, bool& result);
  virtual bool monads(TQLExecEnv* env, bool& result);
  virtual bool exec(TQLExecEnv* env);

  monad_m getMaxRange() const { return m_maxRange; }
  const std::string& getObjectTypeName() const { return m_objectTypeName; }
  const std::string& getFeatureName() const { return m_featureName; }
  FEATURE_TYPE getFeatureType() const { return m_featureType; }

private:
  monad_m m_maxRange;
  std::string m_objectTypeName;
  std::string m_featureName;
  id_d_t m_objectTypeId;
  eObjectRangeType m_rangeType;
  eMonadUniquenessType m_uniqueness;
  FEATURE_TYPE m_featureType;
};

#endif
