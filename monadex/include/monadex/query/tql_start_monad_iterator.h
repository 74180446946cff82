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

#include <memory>
#include <string>
#include <vector>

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
   * the iterator when owned (made for it alone; a block's own candidates
   * are not, even while they still grow). */
  InstStartMonadIterator(const SetOfMonads& search_set, Inst* inst, const SetOfMonads& window,
                         monad_m skip, bool owned);
  ~InstStartMonadIterator() override;

  bool hasNext() override { return m_cursor.hasNext(); }
  monad_m next() override;
  std::string getClassName() const override { return "InstStartMonadIterator"; }

private:
  Inst* m_inst;
  bool m_owned;
  InstSkipListConstIterator m_cursor;
};

/* Where a block string may begin to give a straw: from a monad on, the
 * first at which it can (the first monad of a candidate, of a gap, ...). */
class StartSource {
public:
  StartSource() {}
  StartSource(const StartSource&) = delete;
  StartSource& operator=(const StartSource&) = delete;
  virtual ~StartSource();

  /* The first such monad from m on into found; false when none is left.
   * Calls come with m ascending. */
  virtual bool seek(monad_m m, monad_m& found) = 0;
};

typedef std::vector<std::unique_ptr<StartSource>> StartSources;

/* Every monad of a set (or of the gaps between its ranges) from a start
 * monad on; once narrowed, only those at which one of its sources says a
 * straw can begin, so that the walk follows the candidates, not the
 * monads between them. */
class MonadSetStartMonadIterator : public StartMonadIterator {
public:
  MonadSetStartMonadIterator(const SetOfMonads& monads, monad_m start, bool use_gaps);
  ~MonadSetStartMonadIterator() override;

  /* The first monad it would give; MAX_MONAD + 1 past the end. */
  int64_t firstMonad() const;
  /* The last monad it would give before it is narrowed; only while
   * firstMonad is not past the end. */
  monad_m lastMonad() const { return m_remaining.last(); }
  /* From the first monad on, only the monads that one of sources gives
   * (none when sources is empty). */
  void narrowTo(StartSources sources);
  bool isNarrowed() const { return m_narrowed; }

  bool hasNext() override { return m_narrowed ? m_has_next : m_monad_iterator.hasNext(); }
  monad_m next() override;
  std::string getClassName() const override { return "MonadSetStartMonadIterator"; }

private:
  void findNext(int64_t from);

  /* The monads still to give: the set without those below start. */
  SetOfMonads m_remaining;
  SOMMonadIterator m_monad_iterator;
  bool m_narrowed;
  StartSources m_sources;
  SOMConstIterator m_range;
  bool m_has_next;
  monad_m m_next;
};

class BlockString;
class TQLExecEnv;

/* The start monads of a context's block string (from the substrate's
 * first monad on), narrowed where it walks a set. */
StartMonadIterator* contextStartMonads(TQLExecEnv* env, const SetOfMonads& U,
                                       const SetOfMonads& Su, BlockString* block_string);

#endif
