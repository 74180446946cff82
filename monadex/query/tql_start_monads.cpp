/*
 * Where retrieval tries each block (getSMI of the query tree's classes),
 * the iterators that give those start monads, and the test of a monad-set
 * relation clause on a candidate's monads.
 *
 * An object block starts at the first monads of its candidates within a
 * search set that its clause shapes from the substrate: part_of and
 * starts_in look inside the substrate (starts_in a little past its end, as
 * far as the type's largest object reaches), overlap also before and after
 * it.  A search set is never built from an inverted range: a start beyond
 * the end gives an empty set, and so no start monad.
 *
 * An iterator that walks a set of monads (an OR, a leading optional gap,
 * gap or NOTEXIST) is narrowed to the monads where the block string can
 * begin a straw: the first monads of its first object block's candidates,
 * the first monads of the substrate's gaps, and so on.  A monad left out
 * is one where retrieval would find nothing, so the answers stay the same
 * while the cost follows the objects, not the span between them.
 */
#include "monadex/query/tql_start_monad_iterator.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/query/tql_R.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_query.h"
#include "monadex/query/tql_sheaf.h"

namespace {

const char SOURCE[] = "tql_query";

/* first..last as a set; empty when the range would be inverted. */
SetOfMonads rangeOrEmpty(int64_t first, int64_t last) {
  SetOfMonads set;
  if (first <= last) {
    set.add(static_cast<monad_m>(first), static_cast<monad_m>(last));
  }
  return set;
}

/* The set without its monads below start. */
SetOfMonads fromMonad(const SetOfMonads& set, monad_m start) {
  if (set.isEmpty() || start <= set.first()) {
    return set;
  }
  return SetOfMonads::intersect(set, rangeOrEmpty(start, set.last()));
}

}  // namespace

/*
 * The iterators.
 */

StartMonadIterator::~StartMonadIterator() {}

SetOfMonads StartMonadIterator::getSOMSpan() const {
  return m_monads.isEmpty() ? SetOfMonads() : SetOfMonads(m_monads.first(), m_monads.last());
}

InstStartMonadIterator::InstStartMonadIterator(const SetOfMonads& search_set, Inst* inst,
                                               const SetOfMonads& window, monad_m skip,
                                               bool owned)
    : StartMonadIterator(search_set), m_inst(inst), m_owned(owned) {
  m_inst->setMonads(window);
  m_cursor = m_inst->getConstIterator();
  while (m_cursor.hasNext() && m_cursor.currentFirstMonad() < skip) {
    m_inst->advanceToNextStartMonad(m_cursor);
  }
}

InstStartMonadIterator::~InstStartMonadIterator() {
  if (m_owned) {
    delete m_inst;
  }
}

monad_m InstStartMonadIterator::next() {
  const monad_m monad = m_cursor.currentFirstMonad();
  m_inst->advanceToNextStartMonad(m_cursor);
  return monad;
}

MonadSetStartMonadIterator::MonadSetStartMonadIterator(const SetOfMonads& monads,
                                                       monad_m start, bool use_gaps)
    : StartMonadIterator(use_gaps ? monads.getGaps() : monads),
      m_remaining(fromMonad(getMonads(), start)),
      m_monad_iterator(&m_remaining),
      m_narrowed(false),
      m_has_next(false),
      m_next(0) {}

MonadSetStartMonadIterator::~MonadSetStartMonadIterator() {}

int64_t MonadSetStartMonadIterator::firstMonad() const {
  if (m_narrowed) {
    return m_has_next ? m_next : int64_t(MAX_MONAD) + 1;
  }
  return m_monad_iterator.hasNext() ? m_monad_iterator.current() : int64_t(MAX_MONAD) + 1;
}

void MonadSetStartMonadIterator::narrowTo(StartSources sources) {
  const int64_t from = firstMonad();
  m_narrowed = true;
  m_sources = std::move(sources);
  m_range = m_remaining.constIterator();
  findNext(from);
}

monad_m MonadSetStartMonadIterator::next() {
  if (!m_narrowed) {
    return m_monad_iterator.next();
  }
  const monad_m monad = m_next;
  findNext(int64_t(monad) + 1);
  return monad;
}

/* The first monad from on that is in the set and that a source gives:
 * each round moves to the set's next monad, then to the sources' next,
 * until both agree. */
void MonadSetStartMonadIterator::findNext(int64_t from) {
  m_has_next = false;
  int64_t m = from;
  while (m <= MAX_MONAD) {
    while (m_range.hasNext() && m_range.current().last() < m) {
      m_range.next();
    }
    if (!m_range.hasNext()) {
      return;
    }
    m = std::max<int64_t>(m, m_range.current().first());
    int64_t earliest = int64_t(MAX_MONAD) + 1;
    for (std::unique_ptr<StartSource>& source : m_sources) {
      monad_m found = 0;
      if (source->seek(static_cast<monad_m>(m), found)) {
        earliest = std::min<int64_t>(earliest, found);
      }
    }
    if (earliest == m) {
      m_next = static_cast<monad_m>(m);
      m_has_next = true;
      return;
    }
    m = earliest;
  }
}

/*
 * The sources.
 */

StartSource::~StartSource() {}

namespace {

/* The first monads of a block's candidates. */
class CandidateStarts : public StartSource {
public:
  explicit CandidateStarts(const InstSkipList& candidates) : m_candidates(candidates) {}

  bool seek(monad_m m, monad_m& found) override {
    InstSkipListConstIterator it = m_candidates.findFirstAtOrAfter(m);
    if (!it.hasNext()) {
      return false;
    }
    found = it.currentFirstMonad();
    return true;
  }

private:
  const InstSkipList& m_candidates;
};

/* The monads where a gap of a set begins: after each range but the last
 * (where Su.gapExists holds). */
class GapStarts : public StartSource {
public:
  explicit GapStarts(const SetOfMonads& set) : m_set(set), m_range(m_set.constIterator()) {}

  bool seek(monad_m m, monad_m& found) override {
    while (m_range.hasNext() && int64_t(m_range.current().last()) + 1 < m) {
      m_range.next();
    }
    if (!m_range.hasNext() || m_range.current().last() == m_set.last()) {
      return false;
    }
    found = static_cast<monad_m>(m_range.current().last() + 1);
    return true;
  }

private:
  const SetOfMonads m_set;
  SOMConstIterator m_range;
};

/* One monad. */
class OneMonad : public StartSource {
public:
  explicit OneMonad(monad_m monad) : m_monad(monad) {}

  bool seek(monad_m m, monad_m& found) override {
    found = m_monad;
    return m <= m_monad;
  }

private:
  monad_m m_monad;
};

/* What a straw is that the sequence gives where every element matches
 * empty (optional gaps, NOTEXIST blocks): one that holds nothing
 * retrieved.
 * - kMoreFollows: more follows the sequence (the rest of a sequence
 *   around a bracket), which decides where a straw begins: no source.
 * - kSameEverywhere: it ends the context's straw and is the same at every
 *   monad, so the first monad stands for them all.
 * - kFromSomeMonadOn: it ends the context's straw, but a NOTEXIST in it
 *   looks from its start monad on, and the fewer monads from there on, the
 *   fewer objects it can find: the straw is there from some monad on or
 *   nowhere, so the last monad (where no gap of the substrate begins, and
 *   an optional gap matches empty) stands for them all. */
enum eEmptyStraw { kMoreFollows, kSameEverywhere, kFromSomeMonadOn };

/* What the sources of a block string are gathered from. */
struct SourceContext {
  TQLExecEnv* env;
  const SetOfMonads& U;
  const SetOfMonads& Su;
  /* The first and the last monad the iterator would give. */
  monad_m first;
  monad_m last;
};

bool addSequenceSources(const SourceContext& context, BlockString2* element,
                        eEmptyStraw empty_straw, StartSources& sources);

/* Every alternative's sources; false as soon as one may begin anywhere. */
bool addAlternativeSources(const SourceContext& context, BlockString* block_string,
                           eEmptyStraw empty_straw, StartSources& sources) {
  for (BlockString* alternative = block_string; alternative;
       alternative = alternative->getNext()) {
    if (!addSequenceSources(context, alternative->getBlockString2(), empty_straw, sources)) {
      return false;
    }
  }
  return true;
}

/* An element that may match nothing at all (an optional gap, a NOTEXIST)
 * lets the sequence begin where the rest of it begins, or, when it is the
 * last, where its empty straw stands. */
bool addRestSources(const SourceContext& context, BlockString2* element,
                    eEmptyStraw empty_straw, StartSources& sources) {
  BlockString2* rest = element->getNext();
  if (rest == nullptr) {
    switch (empty_straw) {
      case kMoreFollows:
        return false;
      case kSameEverywhere:
        sources.emplace_back(new OneMonad(context.first));
        return true;
      case kFromSomeMonadOn:
        sources.emplace_back(new OneMonad(context.last));
        return true;
    }
    return false;
  }
  if (element->nextIsPowerBlock() || rest->startsWithPowerBlock()) {
    return false;
  }
  return addSequenceSources(context, rest, empty_straw, sources);
}

/* Adds the monads where the sequence from element on can begin a straw.
 * False when the sequence may begin at any monad, which no source
 * gives. */
bool addSequenceSources(const SourceContext& context, BlockString2* element,
                        eEmptyStraw empty_straw, StartSources& sources) {
  const BlockString1* repeated = element->getBlockString1();
  const SetOfMonads* star = repeated->getStarSet();
  if (repeated->hasStar() && (star == nullptr || star->isMember(0))) {
    return false;
  }
  const BlockString0* content = repeated->getBlockString0();
  if (content->getBlockString()) {
    /* An alternative that ends inside the bracket is followed by the rest
     * of this sequence. */
    return addAlternativeSources(context, content->getBlockString(),
                                 element->getNext() == nullptr ? empty_straw : kMoreFollows,
                                 sources);
  }
  Block* block = content->getBlock();
  switch (block->getKind()) {
    case kBKObjectBlock: {
      const Inst* inst = block->getObjectBlock()->getInst();
      if (inst == nullptr) {
        return false;
      }
      sources.emplace_back(new CandidateStarts(inst->getBody()->getSkipList()));
      return true;
    }
    case kBKGapBlock:
      sources.emplace_back(new GapStarts(context.Su));
      return true;
    case kBKOptGapBlock:
      sources.emplace_back(new GapStarts(context.Su));
      return addRestSources(context, element, empty_straw, sources);
    case kBKObjectBlockNOTEXIST: {
      if (star != nullptr) {
        return false;
      }
      if (!block->getObjectBlock()->getIsFirstInContext()) {
        /* It matches nothing but lets the rest begin where it stands;
         * whether it matches there depends on where that is (FIRST, which
         * would ask for the first monad from there, is for a first block
         * alone). */
        return addRestSources(context, element,
                              empty_straw == kSameEverywhere ? kFromSomeMonadOn : empty_straw,
                              sources);
      }
      /* The first block of a context looks at the whole context, so its
       * answer is the same at every start monad: asked once. */
      std::unique_ptr<ListOfStraws> found(
          R_block(context.env, context.U, context.Su, context.first, block));
      if (found->isEmpty()) {
        return true;
      }
      return addRestSources(context, element, empty_straw, sources);
    }
    case kBKPowerBlock:
      return false;
  }
  return false;
}

/* The iterator narrowed to the sources of the block string, when it
 * walks a set and the sources are known.  One narrowed already (an OR's)
 * stays as it is. */
StartMonadIterator* narrowed(StartMonadIterator* iterator, TQLExecEnv* env,
                             const SetOfMonads& U, const SetOfMonads& Su,
                             BlockString* block_string, eEmptyStraw empty_straw) {
  std::unique_ptr<StartMonadIterator> owned(iterator);
  MonadSetStartMonadIterator* walk = dynamic_cast<MonadSetStartMonadIterator*>(iterator);
  if (walk == nullptr || walk->isNarrowed() || walk->firstMonad() > MAX_MONAD) {
    return owned.release();
  }
  const SourceContext context{env, U, Su, static_cast<monad_m>(walk->firstMonad()),
                              walk->lastMonad()};
  StartSources sources;
  if (addAlternativeSources(context, block_string, empty_straw, sources)) {
    walk->narrowTo(std::move(sources));
  }
  return owned.release();
}

}  // namespace

/*
 * getSMI of the query tree.
 */

StartMonadIterator* Block::getSMI(TQLExecEnv* env, const SetOfMonads& U, const SetOfMonads& Su,
                                  monad_m start) {
  switch (m_kind) {
    case kBKOptGapBlock:
      return new MonadSetStartMonadIterator(U, start, false);
    case kBKGapBlock:
      return new MonadSetStartMonadIterator(Su, start, true);
    case kBKObjectBlock:
    case kBKObjectBlockNOTEXIST:
      return m_object_block->getSMI(env, U, Su, start);
    case kBKPowerBlock:
      MONADEX_THROW(MonadexException, SOURCE,
                    "We should have handled Block::m_power_block higher up in the hierarchy!");
  }
  MONADEX_THROW(MonadexException, SOURCE, "Unknown object block type");
}

StartMonadIterator* BlockString1::getSMI(TQLExecEnv* env, const SetOfMonads& U,
                                         const SetOfMonads& Su, monad_m start) {
  if (m_star_set && m_star_set->isMember(0)) {
    return new MonadSetStartMonadIterator(Su, start, false);
  }
  if (m_element->getBlockString()) {
    return m_element->getBlockString()->getSMI(env, U, Su, start);
  }
  return m_element->getBlock()->getSMI(env, U, Su, start);
}

/* One alternative alone gives its own iterator; several give the monads
 * of their sets together, where one of them can begin a straw.  The chain
 * is walked in a loop. */
StartMonadIterator* BlockString::getSMI(TQLExecEnv* env, const SetOfMonads& U,
                                        const SetOfMonads& Su, monad_m start) {
  if (!m_next) {
    return m_sequence->getBlockString1()->getSMI(env, U, Su, start);
  }
  SetOfMonads together;
  monad_m from = start;
  for (BlockString* alternative = this; alternative; alternative = alternative->getNext()) {
    std::unique_ptr<StartMonadIterator> it(
        alternative->m_sequence->getBlockString1()->getSMI(env, U, Su, start));
    together.unionWith(it->getSOM());
    if (!together.isEmpty()) {
      from = std::min(from, together.first());
    }
  }
  return narrowed(new MonadSetStartMonadIterator(together, from, false), env, U, Su, this,
                  kMoreFollows);
}

StartMonadIterator* contextStartMonads(TQLExecEnv* env, const SetOfMonads& U,
                                       const SetOfMonads& Su, BlockString* block_string) {
  return narrowed(block_string->getSMI(env, U, Su, Su.first()), env, U, Su, block_string,
                  kSameEverywhere);
}

StartMonadIterator* UnorderedGroupNode::getSMI(TQLExecEnv* env, const SetOfMonads& U,
                                               const SetOfMonads& Su, monad_m start) {
  return m_block->getSMI(env, U, Su, start);
}

bool ObjectBlock::getSearchRange(TQLExecEnv* env, const SetOfMonads& Su, monad_m start,
                                 int64_t& d, int64_t& g) const {
  const eMonadSetOperation operation = m_clause->getOperation();
  if (operation != kMSOPartOf && operation != kMSOStartsIn) {
    return false;
  }
  d = 1;
  g = kNoLimit;
  if (m_clause->namesOwnMonads()) {
    const SetOfMonads& all_m = env->getAll_m_1_set();
    d = std::max<int64_t>(start, all_m.first());
    const int64_t reach = operation == kMSOStartsIn
                              ? std::min<int64_t>(int64_t(Su.last()) + m_largest_object_length,
                                                  kNoLimit)
                              : Su.last();
    g = std::min<int64_t>(all_m.last(), reach);
  }
  return true;
}

StartMonadIterator* ObjectBlock::getSMI(TQLExecEnv* env, const SetOfMonads& /* U */,
                                        const SetOfMonads& Su, monad_m start) {
  const SetOfMonads& all_m = env->getAll_m_1_set();
  const bool own_monads = m_clause->namesOwnMonads();
  const int64_t L = m_largest_object_length;
  int64_t d = 1;
  SetOfMonads S;
  switch (m_clause->getOperation()) {
    case kMSOPartOf:
    case kMSOStartsIn: {
      int64_t g = kNoLimit;
      getSearchRange(env, Su, start, d, g);
      if (!Su.isEmpty()) {
        S = SetOfMonads::intersect(Su, rangeOrEmpty(d, g));
      }
      break;
    }
    case kMSOOverlap: {
      int64_t e = kNoLimit;
      if (own_monads) {
        d = std::max<int64_t>(int64_t(start) - L, 1);
        e = all_m.last();
      }
      if (Su.isEmpty()) {
        S = rangeOrEmpty(d, e);
      } else {
        S = Su;
        S.unionWith(rangeOrEmpty(d, Su.first()));
        S.unionWith(rangeOrEmpty(Su.last(), e));
      }
      break;
    }
    default:
      MONADEX_THROW(MonadexException, SOURCE,
                    "Unknown object block monad set relation operator in Block::getSMI()");
  }
  const monad_m skip = static_cast<monad_m>(d);
  if (getNOTEXIST()) {
    return new MonadSetStartMonadIterator(S, skip, false);
  }
  const SetOfMonads window = S.isEmpty() ? SetOfMonads() : SetOfMonads(S.first(), S.last());
  const bool owned = getInst() == nullptr;
  Inst* inst = R_inst(env, window, this, m_clause.get());
  return new InstStartMonadIterator(S, inst, window, skip, owned);
}

/*
 * The monad-set relation clause.
 */

std::string MonadSetRelationClause::toString() const { return toString(m_operation); }

std::string MonadSetRelationClause::toString(eMonadSetOperation operation) const {
  std::string text;
  switch (operation) {
    case kMSOPartOf:
      text = "PO(";
      break;
    case kMSOOverlap:
      text = "OL(";
      break;
    case kMSOStartsIn:
      text = "SI(";
      break;
    default:
      MONADEX_THROW(MonadexException, SOURCE, "Unknown m_operation");
  }
  text += m_monad_set_name + ",";
  switch (m_universe_or_substrate) {
    case kSubstrate:
      return text + "Su)";
    case kUniverse:
      return text + "U)";
  }
  MONADEX_THROW(MonadexException, SOURCE, "Unknown m_universe_or_substrate");
}

bool MonadSetRelationClause::operation(const SetOfMonads& object_monads, const SetOfMonads& U,
                                       const SetOfMonads& Su) const {
  const SetOfMonads* other = nullptr;
  switch (m_universe_or_substrate) {
    case kSubstrate:
      other = &Su;
      break;
    case kUniverse:
      other = &U;
      break;
    default:
      MONADEX_THROW(MonadexException, SOURCE,
                    "Unknown monad set name in MonadSetRelationClause::operation()");
  }
  switch (m_operation) {
    case kMSOPartOf:
      return object_monads.partOf(*other);
    case kMSOOverlap:
      return SetOfMonads::overlap(object_monads, *other);
    case kMSOStartsIn:
      return object_monads.startsIn(*other);
  }
  MONADEX_THROW(MonadexException, SOURCE,
                "Unknown operation in MonadSetRelationClause::operation()");
}
