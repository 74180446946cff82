/*
 * Start-monad iterators: the monads at which retrieval tries a block
 * string, in ascending order.
 *
 * The query tree makes one per block with getSMI (tql_start_monads.cpp):
 * an object block's iterator gives the first monads of its candidates in
 * its search set (InstStartMonadIterator), every other one gives the monads
 * of a set of its own (MonadSetStartMonadIterator): the universe for an
 * optional gap, the gaps of the substrate for a gap, the substrate for an
 * element that may be repeated no times, the search set of a NOTEXIST
 * block, and the union of the alternatives' sets for an OR.
 *
 * The caller owns the iterator.  An InstStartMonadIterator stands on the
 * object block's cached candidates and moves their window; deleting it
 * leaves a cached (frozen) candidate set alone.
 */
#ifndef MONADEX_QUERY_TQL_START_MONAD_ITERATOR_H
#define MONADEX_QUERY_TQL_START_MONAD_ITERATOR_H

#include <string>

#include "monadex/foundation/monads.h"
#include "monadex/omfdb/inst.h"

class StartMonadIterator {
public:
  explicit StartMonadIterator(const SetOfMonads& monads) : m_monads(monads) {}
  StartMonadIterator(const StartMonadIterator&) = delete;
  StartMonadIterator& operator=(const StartMonadIterator&) = delete;
  virtual ~StartMonadIterator();

  virtual bool hasNext() { return false; }
  /* The current monad, then on to the next. */
  virtual monad_m next() { return 0; }
  /* The iterator's set (its search set), and the one range spanning it
   * (empty for an empty set). */
  virtual SetOfMonads getSOM() const { return m_monads; }
  virtual SetOfMonads getSOMSpan() const;
  virtual std::string getClassName() const { return "StartMonadIteratorBase"; }

protected:
  const SetOfMonads& getMonads() const { return m_monads; }

private:
  SetOfMonads m_monads;
};

/* The first monads of a candidate set's objects within the window, each
 * once. */
class InstStartMonadIterator : public StartMonadIterator {
public:
  /* Keeps a copy of search_set; the window of inst becomes window and the
   * objects starting below skip are passed over.  inst is deleted with
   * the iterator unless its body is frozen. */
  InstStartMonadIterator(const SetOfMonads& search_set, Inst* inst, const SetOfMonads& window,
                         monad_m skip);
  ~InstStartMonadIterator() override;

  bool hasNext() override { return m_cursor.hasNext(); }
  monad_m next() override;
  std::string getClassName() const override { return "InstStartMonadIterator"; }

private:
  Inst* m_inst;
  InstSkipListConstIterator m_cursor;
};

/* Every monad of a set (or of the gaps between its ranges) from a start
 * monad on. */
class MonadSetStartMonadIterator : public StartMonadIterator {
public:
  MonadSetStartMonadIterator(const SetOfMonads& monads, monad_m start, bool use_gaps);

  bool hasNext() override { return m_monad_iterator.hasNext(); }
  monad_m next() override { return m_monad_iterator.next(); }
  std::string getClassName() const override { return "MonadSetStartMonadIterator"; }

private:
  /* The monads still to give: the set without those below start. */
  SetOfMonads m_remaining;
  SOMMonadIterator m_monad_iterator;
};

#endif
