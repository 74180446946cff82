/*
 * TQLMonadSetElement: one range of a monad-set literal as the parser reads
 * it ({ 1, 3-4, 7- }), chained into the literal.
 *
 * The parser prepends: the head of a chain is the element written last,
 * and next leads to the elements written before it.  Only the head (is
 * head true) owns the chain: deleting it deletes every element along next,
 * one by one, so a literal of any length is freed without deep recursion;
 * deleting any other element deletes that element alone.  Elements are not
 * checked when they are made: weed() finds monads below 1 and ranges that
 * run backwards, and only a weeded chain may become a set.
 *
 * Query blocks (the repetitions of a STAR) and the statements (IN clauses,
 * objects' monads, values of features) all hold literals, so the class
 * lives in the lowest layer that needs it.  The checks follow the passes'
 * convention: a false flag comes with its messages, each ending in a new
 * line, in the environment's error text.
 */
#ifndef MONADEX_QUERY_TQL_MONAD_SET_ELEMENT_H
#define MONADEX_QUERY_TQL_MONAD_SET_ELEMENT_H

#include <memory>

#include "monadex/foundation/kept_blocks.h"
#include "monadex/foundation/monadex_types.h"
#include "monadex/foundation/monads.h"

class TQLExecEnv;

class TQLMonadSetElement : public KeptBlock {
public:
  TQLMonadSetElement(monad_m first, monad_m last, TQLMonadSetElement* next, bool is_head);
  /* A single monad: first and last alike. */
  TQLMonadSetElement(monad_m monad, TQLMonadSetElement* next, bool is_head);
  TQLMonadSetElement(const TQLMonadSetElement&) = delete;
  TQLMonadSetElement& operator=(const TQLMonadSetElement&) = delete;
  virtual ~TQLMonadSetElement();

  /* Deletes a whole chain from any first element, head or not. */
  static void deleteChain(TQLMonadSetElement* first);

  monad_m getFirst() const { return m_first; }
  monad_m getLast() const { return m_last; }
  TQLMonadSetElement* getNext() const { return m_next; }
  /* Links the elements written before this one behind it. */
  void setNext(TQLMonadSetElement* next) { m_next = next; }
  bool getIsHead() const { return m_isHead; }
  void setIsHead(bool is_head) { m_isHead = is_head; }

  /* Along the chain from this element: the first element with a monad
   * below 1 makes the flag false, with its messages; each element before
   * it makes the flag true.  An empty check leaves the flag alone. */
  void checkPositive(TQLExecEnv* env, bool& result) const;
  /* The same for the first range whose last is below its first. */
  void checkMonotonic(TQLExecEnv* env, bool& result) const;
  /* With check_positive, checkPositive; then, while the flag is true,
   * checkMonotonic: one offending element is reported at most. */
  void weed(TQLExecEnv* env, bool check_positive, bool& result) const;

  /* Adds every element's range to som; only after weed() passed. */
  void fillSetOfMonads(SetOfMonads& som) const;

private:
  monad_m m_first;
  monad_m m_last;
  TQLMonadSetElement* m_next; /* owned by the head only */
  bool m_isHead;
};

/* An owned monad-set literal, deleted as a whole chain. */
struct TQLMonadSetElementsDeleter {
  void operator()(TQLMonadSetElement* chain) const { TQLMonadSetElement::deleteChain(chain); }
};
typedef std::unique_ptr<TQLMonadSetElement, TQLMonadSetElementsDeleter> MonadSetElements;

#endif
