/*
 * MonadSetChainElement: one step of MONAD SET CALCULATION, a literal and
 * the set operation that joins it to the steps written before it.
 *
 * The parser makes the rightmost step the head; left leads to the steps
 * before it, and each step owns them.  Evaluation runs strictly left to
 * right without precedence: {1-10} UNION {20} INTERSECT {5-20} is the union
 * of the first two intersected with the third.
 */
#ifndef MONADEX_TQL_TQL_MONAD_SET_CHAIN_H
#define MONADEX_TQL_TQL_MONAD_SET_CHAIN_H

#include <cstdint>
#include <memory>

#include "monadex/foundation/monads.h"
#include "monadex/query/tql_monad_set_element.h"

class TQLExecEnv;

enum eSetOperation : int32_t {
  kSOUnion = 0,
  kSOIntersect = 1,
  kSODifference = 2,
  kSONone = 3 /* the first step */
};

class MonadSetChainElement {
public:
  /* Takes the literal and the steps before. */
  MonadSetChainElement(TQLMonadSetElement* operand, eSetOperation operation,
                       MonadSetChainElement* left);
  MonadSetChainElement(const MonadSetChainElement&) = delete;
  MonadSetChainElement& operator=(const MonadSetChainElement&) = delete;
  virtual ~MonadSetChainElement();

  const MonadSetChainElement* getLeft() const { return m_left.get(); }
  eSetOperation getOperation() const { return m_operation; }
  const TQLMonadSetElement* getOperand() const { return m_operand.get(); }

  /* Every literal, the first written first, until one fails its checks. */
  void weed(TQLExecEnv* env, bool& result) const;
  /* The calculation's result, added to result. */
  void exec(SetOfMonads& result) const;

private:
  MonadSetElements m_operand;
  std::unique_ptr<MonadSetChainElement> m_left;
  eSetOperation m_operation;
};

#endif
