/*
 * Topographic queries against a brute-force model: random small databases
 * (words, phrases of several ranges, clauses over a few dozen monads) and
 * random queries drawn from the forms the engine answers (object blocks
 * with feature comparisons, sequences with and without "!", gaps, optional
 * gaps, power blocks with limits, NOTEXIST, FIRST and LAST, inner blocks,
 * object references, alternatives, IN and WITH MAX RANGE).  Each query runs
 * through the driver; its sheaf must equal, straw for straw, what the model
 * of support_query_model.h finds by trying every start monad and object.
 * Sparse databases spread the same kind of objects in clusters far apart,
 * and their queries lean on the forms whose start monads are drawn from
 * the candidates (alternatives, leading optional gaps and NOTEXIST).
 *
 * Everything comes from fixed seeds, so a failure is reproduced by running
 * the test again; its message holds the seed, the query and the database.
 * MORPHODRILL_DIFFERENTIAL_SEED=n in the environment adds n to every seed
 * (0 when unset), so that the same tests draw other databases and
 * queries; a failure then names the seed it drew from and the n that
 * reproduces it, and a test's check that enough of its queries find
 * something asks for half the share it asks of the fixed seeds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support_other_process.h"
#include "support_query_model.h"
#include "support_tql_run.h"

/* Inside the model's namespace, so that its names hide the engine's. */
namespace query_model {
namespace {

const char* const kLemmas[] = {"casa", "perro", "ser", "ir", "de", "la", "niño", "gato"};
const char* const kSuffixes[] = {"", "s", "ba", "n"};
const char* const kPatterns[] = {"^ca", "o$", "r.o", "[dl]e", "ñ", "^[a-m]", "a"};

/* The number MORPHODRILL_DIFFERENTIAL_SEED holds, added to every seed. */
uint32_t seedOffset() {
  static const uint32_t offset = [] {
    const char* text = std::getenv("MORPHODRILL_DIFFERENTIAL_SEED");
    return text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 0u;
  }();
  return offset;
}

/* The seed a Random made from seed draws from, and how to draw it again. */
std::string seedLabel(uint32_t seed) {
  return "seed " + std::to_string(seed + seedOffset()) +
         " (MORPHODRILL_DIFFERENTIAL_SEED=" + std::to_string(seedOffset()) + ")";
}

class Random {
public:
  explicit Random(uint32_t seed) : m_engine(seed + seedOffset()) {}
  /* A number from 0 to n - 1. */
  int32_t below(int32_t n) {
    return static_cast<int32_t>(m_engine() % static_cast<uint32_t>(n));
  }
  int32_t between(int32_t low, int32_t high) { return low + below(high - low + 1); }
  /* True in percent of the cases. */
  bool chance(int32_t percent) { return below(100) < percent; }
  template <typename T, size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(static_cast<int32_t>(N))];
  }

private:
  std::mt19937 m_engine;
};

/*
 * Databases.
 */

std::string surfaceOf(Random& random, const std::string& lemma) {
  return lemma + random.pick(kSuffixes);
}

ModelDatabase makeDatabase(Random& random) {
  ModelDatabase db;
  const monad_m monads = random.between(16, 30);
  std::vector<ModelObject> objects;
  for (monad_m m = 1; m <= monads; ++m) {
    const int32_t words = random.chance(8) ? 0 : (random.chance(12) ? 2 : 1);
    for (int32_t w = 0; w < words; ++w) {
      ModelObject word;
      word.type = kWord;
      word.monads.insert(m);
      const std::string lemma = random.pick(kLemmas);
      word.values.resize(4);
      word.values[0].text = surfaceOf(random, lemma);
      word.values[1].text = lemma;
      word.values[2].number = random.below(5);
      word.values[3].number = random.below(6);
      objects.push_back(word);
    }
  }
  const int32_t phrases = random.between(monads / 5, monads / 3);
  for (int32_t p = 0; p < phrases; ++p) {
    ModelObject phrase;
    phrase.type = kPhrase;
    monad_m next = random.between(1, monads);
    const int32_t ranges = random.between(1, 3);
    for (int32_t r = 0; r < ranges && next <= monads; ++r) {
      const monad_m last = std::min(monads, next + random.below(3));
      for (monad_m m = next; m <= last; ++m) {
        phrase.monads.insert(m);
      }
      next = last + 1 + random.between(1, 2);
    }
    phrase.values.resize(2);
    phrase.values[0].number = random.below(3);
    phrase.values[1].number = static_cast<int32_t>(phrase.monads.size());
    objects.push_back(phrase);
  }
  const int32_t clauses = random.between(monads / 8, monads / 5);
  for (int32_t c = 0; c < clauses; ++c) {
    ModelObject clause;
    clause.type = kClause;
    const monad_m first = random.between(1, monads);
    const monad_m last = std::min(monads, first + random.between(1, 7));
    for (monad_m m = first; m <= last; ++m) {
      clause.monads.insert(m);
    }
    clause.values.resize(1);
    clause.values[0].number = random.below(4);
    objects.push_back(clause);
  }
  /* Ids in no relation to the order of the monads. */
  std::vector<id_d_t> ids;
  for (size_t i = 0; i < objects.size(); ++i) {
    ids.push_back(static_cast<id_d_t>(i + 1));
  }
  for (size_t i = ids.size(); i > 1; --i) {
    std::swap(ids[i - 1], ids[random.below(static_cast<int32_t>(i))]);
  }
  for (size_t i = 0; i < objects.size(); ++i) {
    objects[i].id = ids[i];
    db.add(objects[i]);
  }
  db.sort();
  return db;
}

/* The objects of db with their monads mapped in order, so that phrases
 * may gain ranges; a clause stays one range and spans the monads it
 * crosses. */
template <class Map>
ModelDatabase remapped(const ModelDatabase& db, Map map) {
  ModelDatabase result;
  for (ModelObject o : db.objects()) {
    Monads mapped;
    if (o.type == kClause) {
      for (monad_m m = map(o.first()); m <= map(o.last()); ++m) {
        mapped.insert(m);
      }
    } else {
      for (monad_m m : o.monads) {
        mapped.insert(map(m));
      }
    }
    o.monads = mapped;
    result.add(o);
  }
  result.sort();
  return result;
}

/* A database of makeDatabase cut into a few clusters with long empty
 * stretches between them. */
ModelDatabase makeSparseDatabase(Random& random) {
  const ModelDatabase dense = makeDatabase(random);
  const monad_m last = dense.maxMonad();
  const monad_m first_cut = random.between(2, last / 2);
  const monad_m second_cut = random.between(last / 2 + 1, last);
  const monad_m first_shift = random.between(20, 200);
  const monad_m second_shift = first_shift + random.between(20, 200);
  return remapped(dense, [&](monad_m m) {
    return m < first_cut ? m : (m < second_cut ? m + first_shift : m + second_shift);
  });
}

/* A database of makeDatabase with holes of a monad or two before about a
 * third of its monads: most phrases have gaps, and clauses span holes. */
ModelDatabase makeGappedDatabase(Random& random) {
  const ModelDatabase dense = makeDatabase(random);
  std::vector<monad_m> shift(dense.maxMonad() + 1, 0);
  for (size_t m = 2; m < shift.size(); ++m) {
    shift[m] = shift[m - 1] + (random.chance(35) ? random.between(1, 2) : 0);
  }
  return remapped(dense, [&](monad_m m) { return m + shift[m]; });
}

/* How the objects of a random database lie. */
enum eLayout { kDense, kSparse, kGapped };

ModelDatabase makeDatabaseLaidOut(Random& random, eLayout layout) {
  switch (layout) {
    case kSparse:
      return makeSparseDatabase(random);
    case kGapped:
      return makeGappedDatabase(random);
    case kDense:
      break;
  }
  return makeDatabase(random);
}

std::string databaseText(const ModelDatabase& db) {
  std::string text;
  for (const ModelObject& o : db.objects()) {
    text +=
        std::string(types()[o.type].name) + "#" + std::to_string(o.id) + monadsText(o.monads);
    for (size_t i = 0; i < o.values.size(); ++i) {
      const ModelFeature& f = types()[o.type].features[i];
      text += " " + std::string(f.name) + "=";
      text += f.kind == kString ? o.values[i].text
              : f.kind == kEnumeration
                  ? enumerationNamed(f.enumeration).constants[o.values[i].number]
                  : std::to_string(o.values[i].number);
    }
    text += "\n";
  }
  return text;
}

/*
 * Queries.
 */

/* An object reference a comparison may use, with its object type. */
struct Visible {
  std::string name;
  int32_t type;
};

class QueryMaker {
public:
  /* leaning: more alternatives, leading optional gaps and NOTEXIST.
   * chains: longer sequences and more object references, so that most
   * blocks come after an object block of their sequence.  followed (with
   * chains): sequences of plain object blocks only, the first declaring a
   * reference that the others compare with, mostly by =.  powers: longer
   * sequences with power blocks between most object blocks, mostly with
   * a limit. */
  QueryMaker(Random& random, bool leaning, bool chains = false, bool followed = false,
             bool powers = false)
      : m_random(random),
        m_references(0),
        m_leaning(leaning),
        m_chains(chains),
        m_followed(followed),
        m_powers(powers),
        m_notExists(false) {}

  std::unique_ptr<BlockString> query() {
    return blockString(0, -1, std::vector<Visible>(), m_random.chance(often(15)) ? 2 : 1);
  }

  /* One object block alone, without inner blocks: the form whose answer
   * is read off its candidates. */
  std::unique_ptr<BlockString> loneBlock() {
    std::vector<Visible> visible;
    Element e = objectElement(0, -1, visible, true, true, false);
    e.block->inner.reset();
    Sequence seq;
    seq.push_back(std::move(e));
    std::unique_ptr<BlockString> bs(new BlockString());
    bs->alternatives.push_back(std::move(seq));
    return bs;
  }

  /* A context for the inside of an object of type outer. */
  std::unique_ptr<BlockString> innerContext(int32_t outer) {
    return blockString(1, outer, std::vector<Visible>(), m_random.chance(30) ? 2 : 1);
  }

  /* A phrase or clause whose inner context is one NOTEXIST block alone;
   * the outer block may declare a reference that the NOTEXIST block's
   * constraint reads.  In a clause the NOTEXIST block may be a phrase with
   * inner blocks of its own. */
  Element outerWithLoneNotExist() {
    Element e;
    e.block.reset(new Block());
    Block& b = *e.block;
    b.type = m_random.chance(50) ? kPhrase : kClause;
    if (m_random.chance(50)) {
      b.constraint = constraint(b.type, std::vector<Visible>());
    }
    std::vector<Visible> inside;
    if (m_random.chance(40)) {
      b.reference = "r" + std::to_string(++m_references);
      inside.push_back(Visible{b.reference, b.type});
    }
    Sequence alone;
    alone.push_back(notExist(1, b.type, inside, true, true));
    if (b.type == kClause && m_random.chance(30)) {
      Block& phrase = *alone.back().block;
      phrase.type = kPhrase;
      phrase.constraint = m_random.chance(50) ? constraint(kPhrase, inside) : nullptr;
      phrase.inner = blockString(2, kPhrase, inside, 1);
    }
    b.inner.reset(new BlockString());
    b.inner->alternatives.push_back(std::move(alone));
    return e;
  }

  /* An object block whose inner context is one NOTEXIST block alone, most
   * of them of the shape that the outer block's fetch can decide: the
   * NOTEXIST block of any type (single monads, one range, several), with
   * no constraint or with comparisons of numbers only; and some that it
   * cannot: texts, regular expressions, a reference to the outer object
   * (when may_refer), first or last.  The outer block is mostly a phrase
   * (several ranges) or a clause, sometimes a word. */
  Element outerWithDecidableNotExist(bool may_refer) {
    Element e;
    e.block.reset(new Block());
    Block& b = *e.block;
    const int32_t outer_roll = m_random.below(100);
    b.type = outer_roll < 45 ? kPhrase : (outer_roll < 90 ? kClause : kWord);
    if (m_random.chance(40)) {
      b.constraint = constraint(b.type, std::vector<Visible>(), true);
    }
    std::vector<Visible> inside;
    if (may_refer && m_random.chance(40)) {
      b.reference = "r" + std::to_string(++m_references);
      inside.push_back(Visible{b.reference, b.type});
    }
    Element n;
    n.block.reset(new Block());
    Block& inner = *n.block;
    inner.kind = Block::kNotExist;
    const int32_t inner_roll = m_random.below(100);
    inner.type = inner_roll < 60 ? kWord : (inner_roll < 80 ? kPhrase : kClause);
    const int32_t constraint_roll = m_random.below(100);
    if (constraint_roll >= 80 && !b.reference.empty()) {
      /* Numbers, and a number of the outer object, which the database
       * cannot be asked for. */
      std::unique_ptr<Constraint> both(new Constraint());
      both->kind = Constraint::kAnd;
      both->left = constraint(inner.type, inside, true);
      both->right.reset(new Constraint());
      static const eOp kOrdering[] = {kEq, kLt, kGt, kNe, kLe, kGe};
      both->right->feature = integerFeatureOf(inner.type);
      both->right->op = m_random.pick(kOrdering);
      both->right->reference = b.reference;
      both->right->referenceFeature = integerFeatureOf(b.type);
      inner.constraint = std::move(both);
    } else if (constraint_roll >= 80) {
      inner.constraint = constraint(inner.type, inside);
    } else if (constraint_roll >= 25) {
      inner.constraint = constraint(inner.type, inside, true);
    }
    if (m_random.chance(10)) {
      inner.firstLast = m_random.below(3);
    }
    Sequence alone;
    alone.push_back(std::move(n));
    b.inner.reset(new BlockString());
    b.inner->alternatives.push_back(std::move(alone));
    return e;
  }

  /* A query each of whose sequences, at every depth, holds a NOTEXIST
   * block at any place: first, between object blocks or last, with a gap,
   * an optional gap or nothing right before and right after it. */
  std::unique_ptr<BlockString> notExistQuery() {
    m_notExists = true;
    std::unique_ptr<BlockString> drawn = query();
    m_notExists = false;
    return drawn;
  }

  /* Two or three blocks of one type (phrases of several ranges, or
   * clauses) in a sequence, as alternatives, or both, with no constraint
   * or one they share, each with one of a few inner contexts whose words
   * share their constraint: blocks with one query key, whose inner blocks
   * have one key too, and some of whose inner contexts need a gap.
   * Sometimes all inside a clause. */
  std::unique_ptr<BlockString> sameTypeBlocks() {
    const bool in_clause = m_random.chance(25);
    const int32_t type = in_clause || m_random.chance(70) ? kPhrase : kClause;
    const int32_t value = m_random.chance(50) ? -1 : m_random.below(3);
    const int32_t part = m_random.chance(50) ? -1 : m_random.below(5);
    const int32_t count = m_random.between(2, 3);
    /* The blocks from split on are alternatives, those before one
     * sequence. */
    const int32_t split = m_random.between(1, count);
    std::unique_ptr<BlockString> bs(new BlockString());
    bs->alternatives.emplace_back();
    for (int32_t i = 0; i < count; ++i) {
      if (i >= split) {
        bs->alternatives.emplace_back();
      }
      Element e = withConstraint(blockOf(type), type == kPhrase ? "kind" : "level", value);
      e.block->inner = sameTypeInner(part);
      bs->alternatives.back().push_back(std::move(e));
    }
    if (!in_clause) {
      return bs;
    }
    Element clause = blockOf(kClause);
    clause.block->inner = std::move(bs);
    std::unique_ptr<BlockString> outer(new BlockString());
    outer->alternatives.emplace_back();
    outer->alternatives.back().push_back(std::move(clause));
    return outer;
  }

private:
  /* A block of the kind; a gap retrieves nothing. */
  static Element blockOf(int32_t type, Block::eKind kind = Block::kObject) {
    Element e;
    e.block.reset(new Block());
    e.block->kind = kind;
    e.block->type = type;
    if (kind == Block::kGap || kind == Block::kOptGap) {
      e.block->retrieval = 0;
    }
    return e;
  }

  /* The block with feature = value; as it was for a negative value. */
  static Element withConstraint(Element e, const std::string& feature, int32_t value) {
    if (value >= 0) {
      e.block->constraint.reset(new Constraint());
      e.block->constraint->feature = feature;
      e.block->constraint->value.number = value;
    }
    return e;
  }

  /* One of a few inner contexts for sameTypeBlocks, its words of the part
   * of speech part (any for a negative part). */
  std::unique_ptr<BlockString> sameTypeInner(int32_t part) {
    const auto word = [&] { return withConstraint(blockOf(kWord), "pos", part); };
    const auto gap = [] { return blockOf(kWord, Block::kGap); };
    const auto optional_gap = [] { return blockOf(kWord, Block::kOptGap); };
    std::unique_ptr<BlockString> bs(new BlockString());
    bs->alternatives.emplace_back();
    Sequence& seq = bs->alternatives.back();
    switch (m_random.below(7)) {
      case 0:
        return nullptr;
      case 1:
        seq.push_back(word());
        break;
      case 2:
        seq.push_back(gap());
        seq.push_back(word());
        break;
      case 3:
        seq.push_back(word());
        seq.push_back(gap());
        seq.push_back(word());
        break;
      case 4:
        seq.push_back(word());
        bs->alternatives.emplace_back();
        bs->alternatives.back().push_back(gap());
        bs->alternatives.back().push_back(word());
        break;
      case 5:
        seq.push_back(optional_gap());
        seq.push_back(
            withConstraint(blockOf(kWord, Block::kNotExist), "pos", part < 0 ? 1 : part));
        seq.push_back(optional_gap());
        break;
      default:
        seq.push_back(word());
        seq.push_back(gap());
        break;
    }
    return bs;
  }

  static std::string integerFeatureOf(int32_t type) {
    for (const ModelFeature& f : types()[type].features) {
      if (f.kind == kInteger) {
        return f.name;
      }
    }
    return "";
  }

  /* A context inside an object of type outer (-1 at the top). */
  std::unique_ptr<BlockString> blockString(int32_t depth, int32_t outer,
                                           const std::vector<Visible>& visible,
                                           int32_t alternatives) {
    std::unique_ptr<BlockString> bs(new BlockString());
    for (int32_t a = 0; a < alternatives; ++a) {
      bs->alternatives.push_back(sequence(depth, outer, visible));
    }
    return bs;
  }

  Sequence sequence(int32_t depth, int32_t outer, std::vector<Visible> visible) {
    if (m_notExists) {
      return notExistSequence(depth, outer, visible);
    }
    const int32_t length = m_chains || m_powers ? m_random.between(2, depth == 0 ? 4 : 3)
                                                : m_random.between(1, depth == 0 ? 3 : 2);
    Sequence seq;
    if (!m_followed && m_random.chance(often(6))) {
      seq.push_back(gap(depth, outer, visible));
    }
    for (int32_t i = 0; i < length; ++i) {
      const bool first = seq.empty();
      const bool last = i + 1 == length;
      if (m_followed) {
        seq.push_back(objectElement(depth, outer, visible, first, last, false));
        continue;
      }
      if (!first && seq.back().block && seq.back().block->kind == Block::kObject &&
          m_random.chance(m_powers ? 65 : 20)) {
        /* A power block needs object blocks on both sides. */
        seq.push_back(power());
        seq.push_back(objectElement(depth, outer, visible, false, last, true));
        if (m_powers && !seq[seq.size() - 3].block->constraint &&
            seq.back().block->reference.empty() && m_random.chance(30)) {
          /* The same block on both sides: blocks that share a query key. */
          Block& after = *seq.back().block;
          after.type = seq[seq.size() - 3].block->type;
          after.constraint.reset();
          after.inner.reset();
        }
        continue;
      }
      if (!first && !isGap(seq.back()) && m_random.chance(15)) {
        seq.push_back(gap(depth, outer, visible));
      }
      if (depth == 0 && !first && m_random.chance(8)) {
        seq.push_back(bracket());
      } else if (m_random.chance(often(10))) {
        seq.push_back(notExist(depth, outer, visible, seq.empty(), last));
      } else {
        seq.push_back(objectElement(depth, outer, visible, seq.empty(), last, false));
      }
    }
    for (size_t i = 0; i + 1 < seq.size(); ++i) {
      seq[i].adjacentToNext = m_random.chance(15);
    }
    return seq;
  }

  /* Object blocks (none to two) and one NOTEXIST block at any place
   * among them, with a gap or an optional gap right before and after it
   * more often than not; no two gaps in a row.  At the top, where a gap
   * needs an IN set of several ranges, most gaps are optional; half of the
   * NOTEXIST blocks ask for two comparisons, so that they find nothing
   * more often. */
  Sequence notExistSequence(int32_t depth, int32_t outer, std::vector<Visible> visible) {
    enum eSlot { kSlotObject, kSlotNotExist, kSlotGap };
    std::vector<eSlot> slots;
    const int32_t objects = m_random.between(0, depth == 0 ? 2 : 1);
    const int32_t place = m_random.between(0, objects);
    for (int32_t i = 0; i <= objects; ++i) {
      if (i != place) {
        if (!slots.empty() && slots.back() != kSlotGap && m_random.chance(20)) {
          slots.push_back(kSlotGap);
        }
        slots.push_back(kSlotObject);
        continue;
      }
      if (m_random.chance(60)) {
        slots.push_back(kSlotGap);
      }
      slots.push_back(kSlotNotExist);
      if (m_random.chance(60)) {
        slots.push_back(kSlotGap);
      }
    }
    Sequence seq;
    for (size_t i = 0; i < slots.size(); ++i) {
      const bool first = i == 0;
      const bool last = i + 1 == slots.size();
      switch (slots[i]) {
        case kSlotGap:
          seq.push_back(gap(depth, outer, visible, depth == 0 ? 75 : 50));
          break;
        case kSlotNotExist: {
          Element e = notExist(depth, outer, visible, first, last);
          if (m_random.chance(50)) {
            std::unique_ptr<Constraint> both(new Constraint());
            both->kind = Constraint::kAnd;
            both->left = std::move(e.block->constraint);
            both->right = comparison(e.block->type, visible);
            e.block->constraint = std::move(both);
          }
          seq.push_back(std::move(e));
          break;
        }
        case kSlotObject:
          seq.push_back(objectElement(depth, outer, visible, first, last, false));
          break;
      }
    }
    for (size_t i = 0; i + 1 < seq.size(); ++i) {
      seq[i].adjacentToNext = m_random.chance(15);
    }
    return seq;
  }

  /* A chance in percent, raised when leaning. */
  int32_t often(int32_t percent) const { return m_leaning ? percent * 3 : percent; }

  static bool isGap(const Element& e) {
    return e.block && (e.block->kind == Block::kGap || e.block->kind == Block::kOptGap);
  }

  /* A gap, in percent of the cases an optional one. */
  Element gap(int32_t depth, int32_t outer, const std::vector<Visible>& visible,
              int32_t optional = 50) {
    Element e;
    e.block.reset(new Block());
    e.block->kind = m_random.chance(100 - optional) ? Block::kGap : Block::kOptGap;
    e.block->retrieval = m_random.chance(30) ? 1 : 0;
    if (e.block->kind == Block::kGap && depth < 2 && m_random.chance(25)) {
      e.block->inner = blockString(depth + 1, outer, visible, 1);
    }
    return e;
  }

  Element power() {
    Element e;
    e.block.reset(new Block());
    Block& b = *e.block;
    b.kind = Block::kPower;
    int32_t form = m_random.below(4);
    if (m_powers && form == 0 && m_random.chance(70)) {
      form = m_random.between(1, 3);
    }
    switch (form) {
      case 0:
        b.powerText = "..";
        break;
      case 1: {
        const int32_t n = m_random.between(1, 4);
        b.upper = n - 1;
        b.powerText = ".. < " + std::to_string(n);
        break;
      }
      case 2: {
        const int32_t n = m_random.between(0, 4);
        b.upper = n;
        b.powerText = ".. <= " + std::to_string(n);
        break;
      }
      default:
        b.lower = m_random.between(0, 2);
        b.upper = b.lower + m_random.between(0, 3);
        b.powerText =
            ".. BETWEEN " + std::to_string(b.lower) + " AND " + std::to_string(b.upper);
        break;
    }
    return e;
  }

  /* Two alternatives of one word each, in brackets. */
  Element bracket() {
    Element e;
    e.bracket.reset(new BlockString());
    for (int32_t a = 0; a < 2; ++a) {
      Sequence alternative;
      Element word;
      word.block.reset(new Block());
      word.block->type = kWord;
      word.block->constraint = constraint(kWord, std::vector<Visible>());
      alternative.push_back(std::move(word));
      e.bracket->alternatives.push_back(std::move(alternative));
    }
    return e;
  }

  Element notExist(int32_t depth, int32_t outer, const std::vector<Visible>& visible,
                   bool first, bool last) {
    Element e;
    e.block.reset(new Block());
    Block& b = *e.block;
    b.kind = Block::kNotExist;
    b.type = depth == 0 && m_random.chance(30) ? kPhrase : kWord;
    b.firstLast = firstLast(first, last);
    b.constraint = constraint(b.type, visible);
    (void)outer;
    return e;
  }

  int32_t firstLast(bool first, bool last) {
    if (first && last && m_random.chance(4)) {
      return 2;
    }
    if (first && m_random.chance(10)) {
      return 0;
    }
    if (last && m_random.chance(10)) {
      return 1;
    }
    return 3;
  }

  /* An object block; one that declares a reference adds it to visible for
   * the elements after it. */
  Element objectElement(int32_t depth, int32_t outer, std::vector<Visible>& visible,
                        bool first, bool last, bool after_power) {
    Element e;
    e.block.reset(new Block());
    Block& b = *e.block;
    if (depth == 0) {
      const int32_t roll = m_random.below(100);
      b.type = roll < 60 ? kWord : (roll < 85 ? kPhrase : kClause);
    } else {
      b.type = outer == kClause && m_random.chance(25) ? kPhrase : kWord;
    }
    if (m_random.chance(10)) {
      b.retrieval = 0;
    } else if (m_random.chance(5)) {
      b.retrieval = 2;
    }
    b.firstLast = firstLast(first && !after_power, last);
    if (m_random.chance(b.type == kWord ? 70 : 40)) {
      b.constraint = constraint(b.type, visible);
    }
    const bool inner = !m_followed && b.type != kWord && depth < 2 && m_random.chance(40);
    const bool declares = m_followed ? first : m_random.chance(m_chains ? 50 : 25);
    if (declares) {
      b.reference = "r" + std::to_string(++m_references);
    }
    if (inner) {
      std::vector<Visible> inside = visible;
      if (declares) {
        inside.push_back(Visible{b.reference, b.type});
      }
      b.inner = blockString(depth + 1, b.type, inside, m_random.chance(10) ? 2 : 1);
    } else if (declares) {
      /* Elements after this one see it. */
      visible.push_back(Visible{b.reference, b.type});
    }
    return e;
  }

  /* numbers: comparisons of integer and enumeration features with
   * values only. */
  std::unique_ptr<Constraint> constraint(int32_t type, const std::vector<Visible>& visible,
                                         bool numbers = false) {
    std::unique_ptr<Constraint> c = comparison(type, visible, numbers);
    const int32_t more = m_random.chance(40) ? m_random.between(1, 2) : 0;
    for (int32_t i = 0; i < more; ++i) {
      std::unique_ptr<Constraint> both(new Constraint());
      both->kind = m_random.chance(50) ? Constraint::kAnd : Constraint::kOr;
      both->left = std::move(c);
      both->right = comparison(type, visible, numbers);
      c = std::move(both);
    }
    if (m_random.chance(15)) {
      std::unique_ptr<Constraint> negated(new Constraint());
      negated->kind = Constraint::kNot;
      negated->left.reset(new Constraint());
      negated->left->kind = Constraint::kOr;
      negated->left->left = std::move(c);
      negated->left->right = comparison(type, visible, numbers);
      c = std::move(negated);
    }
    return c;
  }

  /* A visible reference whose type has the feature; "" when none. */
  std::string referenceWith(const std::vector<Visible>& visible, const std::string& feature,
                            int32_t kind, std::string& referenced_feature) {
    std::vector<std::pair<std::string, std::string>> candidates;
    for (const Visible& v : visible) {
      for (const ModelFeature& f : types()[v.type].features) {
        if (f.kind == kind && (kind == kInteger || feature == f.name)) {
          candidates.emplace_back(v.name, f.name);
        }
      }
    }
    if (candidates.empty()) {
      return "";
    }
    const auto& chosen = candidates[m_random.below(static_cast<int32_t>(candidates.size()))];
    referenced_feature = chosen.second;
    return chosen.first;
  }

  std::unique_ptr<Constraint> comparison(int32_t type, const std::vector<Visible>& visible,
                                         bool numbers = false) {
    std::unique_ptr<Constraint> c(new Constraint());
    std::vector<ModelFeature> features = types()[type].features;
    if (numbers) {
      features.erase(std::remove_if(features.begin(), features.end(),
                                    [](const ModelFeature& f) { return f.kind == kString; }),
                     features.end());
    }
    const ModelFeature& f = features[m_random.below(static_cast<int32_t>(features.size()))];
    c->feature = f.name;
    static const eOp kOrdering[] = {kEq, kLt, kGt, kNe, kLe, kGe};
    if (!numbers && m_random.chance(m_chains ? 50 : 20)) {
      c->reference = referenceWith(visible, f.name, f.kind, c->referenceFeature);
      if (!c->reference.empty()) {
        c->op = f.kind == kEnumeration ? (m_random.chance(50) ? kEq : kNe)
                                       : m_random.pick(kOrdering);
        if (m_followed && m_random.chance(60)) {
          c->op = kEq;
        }
        return c;
      }
    }
    switch (f.kind) {
      case kInteger:
        if (m_random.chance(20)) {
          inList(*c, 6);
        } else {
          c->op = m_random.pick(kOrdering);
          c->value.number = m_random.below(6);
        }
        break;
      case kEnumeration: {
        const int32_t constants =
            static_cast<int32_t>(enumerationNamed(f.enumeration).constants.size());
        if (m_random.chance(30)) {
          inList(*c, constants);
        } else {
          c->op = m_random.chance(60) ? kEq : kNe;
          c->value.number = m_random.below(constants);
        }
        break;
      }
      case kString: {
        const int32_t roll = m_random.below(100);
        if (roll < 35) {
          c->op = m_random.chance(60) ? kEq : kNe;
          const std::string lemma = m_random.pick(kLemmas);
          c->value.text = f.fromSet ? lemma : surfaceOf(m_random, lemma);
        } else if (roll < 60) {
          static const eOp kOrder[] = {kLt, kGt, kLe, kGe};
          c->op = m_random.pick(kOrder);
          c->value.text = m_random.pick(kLemmas);
        } else {
          c->op = m_random.chance(70) ? kMatch : kNoMatch;
          c->value.text = m_random.pick(kPatterns);
        }
        break;
      }
    }
    return c;
  }

  void inList(Constraint& c, int32_t values) {
    c.op = kIn;
    c.isList = true;
    const int32_t count = m_random.between(1, 3);
    for (int32_t i = 0; i < count; ++i) {
      c.list.push_back(m_random.below(values));
    }
  }

  Random& m_random;
  int32_t m_references;
  bool m_leaning;
  bool m_chains;
  bool m_followed;
  bool m_powers;
  /* Every sequence drawn by notExistSequence. */
  bool m_notExists;
};

/* An IN set of one to three ranges, some of it past the last monad; over
 * a sparse database the ranges are longer and further apart. */
Monads inSet(Random& random, monad_m last_monad, bool sparse, std::string& text) {
  Monads set;
  const monad_m step = sparse ? last_monad / 4 : 4;
  monad_m next = random.between(1, sparse ? step : 6);
  const int32_t ranges = random.between(1, 3);
  for (int32_t r = 0; r < ranges; ++r) {
    const monad_m last = next + random.between(0, sparse ? step : 10);
    for (monad_m m = next; m <= last; ++m) {
      set.insert(m);
    }
    text += (r == 0 ? "" : ", ") + std::to_string(next) + "-" + std::to_string(last);
    next = last + random.between(2, step);
  }
  text = "{ " + text + " }";
  return set;
}

/* A monad-set literal with a range whose last monad lies before its
 * first, or past 2^31, where it reads as a negative number. */
std::string invertedInSet(Random& random) {
  const monad_m first = random.between(2, 20);
  const std::string inverted =
      std::to_string(first) + "-" +
      (random.chance(25) ? std::string("2576854192")
                         : std::to_string(random.between(1, first - 1)));
  return random.chance(50) ? "{ " + inverted + " }" : "{ 1, " + inverted + " }";
}

/*
 * The test.
 */

struct Outcome {
  int32_t queries = 0;
  int32_t nonEmpty = 0;
};

/* The draws are worth their time: more than one query in `share` finds
 * something.  The shares are those of the fixed seeds, which a few tests
 * fall just short of on some other seeds; drawn from other seeds, a test
 * asks for more than one query in twice `share`. */
void expectFoundSome(const Outcome& outcome, int32_t share) {
  const int32_t share_asked = seedOffset() == 0 ? share : 2 * share;
  EXPECT_GT(outcome.nonEmpty, outcome.queries / share_asked)
      << "of " << outcome.queries << " queries";
}

/* The query's sheaf from the engine must equal the model's; label names
 * the query in a failure.  refused, when not empty, is a statement run
 * before the query in the same text, which must fail while weeding with
 * an inverted range of its monad set, and not keep the query from
 * running. */
void expectAgreement(EngineOnNewDatabase& engine, const ModelDatabase& model,
                     BlockString& query, const std::string& in_text, const Monads* in_set,
                     int32_t max_range, const std::string& label, Outcome& outcome,
                     const std::string& refused = "") {
  std::string text = refused.empty() ? "" : refused + " ";
  text += "SELECT ALL OBJECTS";
  if (in_set) {
    text += " IN " + in_text;
  }
  if (max_range != kNoLimit) {
    text += " WITH MAX RANGE " + std::to_string(max_range) + " MONADS";
  }
  text += " WHERE " + blockStringText(query) + " GO";

  Evaluator evaluator(model, max_range);
  const std::string expected = sheafText(evaluator.evaluate(query, in_set));

  const TQLRun run = engine.run(text, false, true);
  std::unique_ptr<Sheaf> sheaf(engine.env().takeOverSheaf());
  const std::string found = engineSheafText(sheaf.get());
  ++outcome.queries;
  if (expected != "FAIL" && expected != "()") {
    ++outcome.nonEmpty;
  }
  if (refused.empty()) {
    ASSERT_TRUE(run.db_success && run.compiler_success) << label << ": " << text << "\n"
                                                        << run.err;
  } else {
    ASSERT_TRUE(run.db_success && !run.compiler_success) << label << ": " << text;
    ASSERT_NE(run.err.find("Weeding failed with compiler error\nRange in monad set must be "
                           "monotonic"),
              std::string::npos)
        << label << ": " << text << "\n"
        << run.err;
  }
  ASSERT_EQ(expected, found) << label << ": " << text << "\n"
                             << "database:\n"
                             << databaseText(model);
}

void runDatabase(uint32_t seed, int32_t queries, bool sparse, Outcome& outcome,
                 bool chains = false, bool followed = false, bool powers = false) {
  Random random(seed);
  const ModelDatabase model = sparse ? makeSparseDatabase(random) : makeDatabase(random);
  EngineOnNewDatabase engine(kOKConsole);
  ASSERT_TRUE(model.write(engine.db())) << engine.db().errorMessage();

  QueryMaker maker(random, sparse && !chains && !powers, chains, followed, powers);
  for (int32_t q = 0; q < queries; ++q) {
    std::unique_ptr<BlockString> query = maker.query();
    std::string in_text;
    std::unique_ptr<Monads> in_set;
    if (random.chance(followed ? 70 : 35)) {
      in_set.reset(new Monads(inSet(random, model.maxMonad(), sparse, in_text)));
    }
    const int32_t max_range = random.chance(15) ? random.between(1, 5) : kNoLimit;
    expectAgreement(engine, model, *query, in_text, in_set.get(), max_range,
                    seedLabel(seed) + ", query " + std::to_string(q), outcome);
    if (::testing::Test::HasFatalFailure()) {
      return;
    }
  }
}

/* A query a test drew, and the IN set it runs in (none when in_set is
 * null); refused as for expectAgreement. */
struct Drawn {
  std::unique_ptr<BlockString> query;
  std::string in_text;
  std::unique_ptr<Monads> in_set;
  std::string refused;
};

/* A random database for a test that draws its own queries: the model,
 * an engine holding it (check written()), and a query maker on the same
 * draws.  agree() runs one query on both, labelled with the database's
 * number and seed. */
struct RandomDatabase {
  RandomDatabase(uint32_t random_seed, eLayout database_layout, uint32_t seed_number)
      : random(random_seed),
        layout(database_layout),
        model(makeDatabaseLaidOut(random, layout)),
        engine(kOKConsole),
        maker(random, false),
        label("database " + std::to_string(seed_number) + ", " + seedLabel(random_seed)) {}

  bool written() { return model.write(engine.db()); }
  void drawInSet(Drawn& drawn) {
    drawn.in_set.reset(
        new Monads(inSet(random, model.maxMonad(), layout == kSparse, drawn.in_text)));
  }
  void agree(const Drawn& drawn, int32_t q, Outcome& outcome) {
    expectAgreement(engine, model, *drawn.query, drawn.in_text, drawn.in_set.get(), kNoLimit,
                    label + ", query " + std::to_string(q), outcome, drawn.refused);
  }

  Random random;
  const eLayout layout;
  const ModelDatabase model;
  EngineOnNewDatabase engine;
  QueryMaker maker;
  const std::string label;
};

/* The random databases a test draws its queries on: database n (from 1)
 * is made from seed base + n * step, laid out as layout(n) says. */
struct RandomDatabases {
  uint32_t count;
  uint32_t base;
  uint32_t step;
  eLayout (*layout)(uint32_t n);
};

eLayout everyOther(uint32_t n) { return n % 2 == 0 ? kSparse : kDense; }

/* Runs queries queries on each database, the query q drawn by
 * draw(db, q), each against the model. */
template <class Draw>
void agreeOnRandomDatabases(const RandomDatabases& databases, int32_t queries, Draw draw,
                            Outcome& outcome) {
  for (uint32_t n = 1; n <= databases.count; ++n) {
    RandomDatabase db(databases.base + n * databases.step, databases.layout(n), n);
    ASSERT_TRUE(db.written()) << db.engine.db().errorMessage();
    for (int32_t q = 0; q < queries; ++q) {
      const Drawn drawn = draw(db, q);
      db.agree(drawn, q, outcome);
      if (::testing::Test::HasFatalFailure()) {
        return;
      }
    }
  }
}

/* Queries written out: an element of one block, made by kind and type. */
Element blockElement(Block::eKind kind, int32_t type = kWord,
                     std::unique_ptr<BlockString> inner = nullptr) {
  Element e;
  e.block.reset(new Block());
  e.block->kind = kind;
  e.block->type = type;
  e.block->inner = std::move(inner);
  return e;
}

std::unique_ptr<BlockString> oneSequence(Sequence sequence) {
  std::unique_ptr<BlockString> bs(new BlockString());
  bs->alternatives.push_back(std::move(sequence));
  return bs;
}

/* [word] [gap] [word], and with second the alternative [word] OR. */
std::unique_ptr<BlockString> wordGapWord(bool second) {
  Sequence sequence;
  sequence.push_back(blockElement(Block::kObject));
  sequence.push_back(blockElement(Block::kGap));
  sequence.push_back(blockElement(Block::kObject));
  std::unique_ptr<BlockString> bs = oneSequence(std::move(sequence));
  if (second) {
    Sequence alone;
    alone.push_back(blockElement(Block::kObject));
    bs->alternatives.push_back(std::move(alone));
  }
  return bs;
}

/* A sequence or block string of the elements or sequences given. */
template <typename... Elements>
Sequence sequenceOf(Elements... elements) {
  Sequence sequence;
  (sequence.push_back(std::move(elements)), ...);
  return sequence;
}

template <typename... Sequences>
std::unique_ptr<BlockString> alternativesOf(Sequences... sequences) {
  std::unique_ptr<BlockString> bs(new BlockString());
  (bs->alternatives.push_back(std::move(sequences)), ...);
  return bs;
}

/* [word pos = ...] with the part of speech numbered as in the enumeration. */
Element wordOfPart(int32_t part) {
  Element e = blockElement(Block::kObject);
  e.block->constraint.reset(new Constraint());
  e.block->constraint->feature = "pos";
  e.block->constraint->value.number = part;
  return e;
}

Element objectOf(int32_t type, std::unique_ptr<BlockString> inner) {
  return blockElement(Block::kObject, type, std::move(inner));
}

TEST(QueryDifferential, RandomQueriesAgreeWithTheBruteForceModel) {
  Outcome outcome;
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    runDatabase(20261212 + seed, 60, false, outcome);
    if (HasFatalFailure()) {
      return;
    }
  }
  /* The generator must give queries that find something, or the
   * comparison would prove little. */
  expectFoundSome(outcome, 3);
}

TEST(QueryDifferential, SparseDatabasesAgreeWithTheBruteForceModel) {
  Outcome outcome;
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    runDatabase(20261213 + seed * 7, 60, true, outcome);
    if (HasFatalFailure()) {
      return;
    }
  }
  expectFoundSome(outcome, 4);
}

/* A context whose every alternative needs a gap of its substrate finds
 * nothing in an object of one range and is not tried there; in objects of
 * several ranges it is, and a context with an alternative without a gap
 * is tried everywhere. */
TEST(QueryDifferential, ContextsThatNeedAGapAgreeWithTheBruteForceModel) {
  Outcome outcome;
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    Random random(20261215 + seed);
    const ModelDatabase model = makeDatabase(random);
    EngineOnNewDatabase engine(kOKConsole);
    ASSERT_TRUE(model.write(engine.db())) << engine.db().errorMessage();
    for (int32_t outer : {kPhrase, kClause}) {
      for (bool second : {false, true}) {
        Sequence sequence;
        sequence.push_back(blockElement(Block::kObject, outer, wordGapWord(second)));
        expectAgreement(engine, model, *oneSequence(std::move(sequence)), "", nullptr,
                        kNoLimit, seedLabel(20261215 + seed), outcome);
        if (HasFatalFailure()) {
          return;
        }
      }
    }
  }
  /* Half of the queries need a gap: some of those must find one. */
  expectFoundSome(outcome, 2);
}

/* A block followed by a [gap] can match only where a gap of its substrate
 * begins, and an object block whose inner alternatives all need a gap
 * only objects of several ranges; the fetches leave the rest out.  Each
 * query below runs on dense and sparse databases: blocks before a gap
 * with and without constraints, of single monads and of several, beside
 * alternatives that need no gap; and outer blocks whose candidates another
 * block of the same type could borrow. */
TEST(QueryDifferential, BlocksBeforeAGapAgreeWithTheBruteForceModel) {
  const int32_t kNoun = 0;
  const int32_t kVerb = 1;
  const auto word = [] { return blockElement(Block::kObject); };
  const auto gap = [] { return blockElement(Block::kGap); };
  const auto phrase = [](std::unique_ptr<BlockString> inner) {
    return objectOf(kPhrase, std::move(inner));
  };
  const auto word_gap_word = [&] { return alternativesOf(sequenceOf(word(), gap(), word())); };
  const std::vector<std::function<std::unique_ptr<BlockString>()>> queries = {
      [&] { return alternativesOf(sequenceOf(phrase(word_gap_word()))); },
      [&] {
        return alternativesOf(
            sequenceOf(phrase(alternativesOf(sequenceOf(wordOfPart(kVerb), gap(), word())))));
      },
      [&] {
        return alternativesOf(sequenceOf(phrase(alternativesOf(
            sequenceOf(word(), gap(), word()), sequenceOf(wordOfPart(kNoun), gap())))));
      },
      [&] {
        return alternativesOf(sequenceOf(
            phrase(alternativesOf(sequenceOf(word(), gap()), sequenceOf(word(), word())))));
      },
      [&] {
        return alternativesOf(
            sequenceOf(phrase(alternativesOf(sequenceOf(phrase(nullptr), gap(), word())))));
      },
      [&] {
        Element inner_gap = gap();
        inner_gap.block->inner = alternativesOf(sequenceOf(word()));
        return alternativesOf(sequenceOf(
            phrase(alternativesOf(sequenceOf(word(), std::move(inner_gap), word())))));
      },
      [&] {
        return alternativesOf(sequenceOf(
            phrase(alternativesOf(sequenceOf(word(), gap(), word(), gap(), word())))));
      },
      [&] {
        return alternativesOf(sequenceOf(
            objectOf(kClause, alternativesOf(sequenceOf(phrase(word_gap_word()))))));
      },
      [&] { return alternativesOf(sequenceOf(phrase(word_gap_word()), phrase(nullptr))); },
      [&] {
        return alternativesOf(sequenceOf(phrase(word_gap_word())),
                              sequenceOf(phrase(nullptr)));
      },
      [&] { return alternativesOf(sequenceOf(phrase(nullptr), phrase(word_gap_word()))); },
  };
  Outcome outcome;
  agreeOnRandomDatabases(
      {12, 20261217, 17, [](uint32_t n) { return n % 3 != 0 ? kSparse : kDense; }},
      static_cast<int32_t>(queries.size()),
      [&](RandomDatabase&, int32_t q) {
        return Drawn{queries[q](), "", nullptr, ""};
      },
      outcome);
  expectFoundSome(outcome, 2);
}

/* The hand-built databases below: a word "casa" at one monad, and a
 * phrase of the given monads, its features at their defaults. */
ModelObject casaWord(id_d_t id, monad_m m) {
  ModelObject word;
  word.id = id;
  word.type = kWord;
  word.monads.insert(m);
  word.values.resize(4);
  word.values[0].text = "casa";
  word.values[1].text = "casa";
  return word;
}

ModelObject plainPhrase(id_d_t id, const std::vector<monad_m>& monads) {
  ModelObject phrase;
  phrase.id = id;
  phrase.type = kPhrase;
  phrase.monads.insert(monads.begin(), monads.end());
  phrase.values.resize(2);
  return phrase;
}

/* A block of objects longer than a monad, before a gap inside an object
 * of several ranges: what ends right before the gap may start anywhere
 * before it.  Phrase 1 holds phrases 2 to 4, and phrase 5 lies far off,
 * so that phrase 1's inner context is fetched for it alone. */
TEST(QueryDifferential, LongObjectsBeforeAGapAgreeWithTheBruteForceModel) {
  ModelDatabase model;
  const std::vector<std::vector<monad_m>> phrases = {
      {1, 2, 3, 4, 7, 8, 9}, {2, 3, 4}, {4}, {3, 4, 8}, {1000, 1002}};
  id_d_t id = 0;
  for (const std::vector<monad_m>& monads : phrases) {
    model.add(plainPhrase(++id, monads));
  }
  for (monad_m m : {1, 2, 3, 4, 5, 6, 7, 8, 9, 1000, 1001, 1002}) {
    model.add(casaWord(++id, m));
  }
  model.sort();
  EngineOnNewDatabase engine(kOKConsole);
  ASSERT_TRUE(model.write(engine.db())) << engine.db().errorMessage();

  const auto phrase_gap_word = [] {
    return alternativesOf(sequenceOf(blockElement(Block::kObject, kPhrase),
                                     blockElement(Block::kGap), blockElement(Block::kObject)));
  };
  Outcome outcome;
  expectAgreement(engine, model,
                  *alternativesOf(sequenceOf(objectOf(kPhrase, phrase_gap_word()))), "",
                  nullptr, kNoLimit, "phrases before a gap", outcome);
  EXPECT_EQ(1, outcome.nonEmpty);
}

/* Many far-apart phrases of three ranges, more gaps than one fetch of
 * the words before the gaps takes in: later phrases need fetches of
 * their own, and each phrase has two matches. */
TEST(QueryDifferential, ManyObjectsBeforeAGapAgreeWithTheBruteForceModel) {
  ModelDatabase model;
  id_d_t id = 0;
  for (monad_m first = 1; first < 30000; first += 100) {
    model.add(plainPhrase(++id, {first, first + 1, first + 3, first + 4, first + 6}));
    for (monad_m m = first; m <= first + 6; ++m) {
      model.add(casaWord(++id, m));
    }
  }
  model.sort();
  EngineOnNewDatabase engine(kOKConsole);
  ASSERT_TRUE(model.write(engine.db())) << engine.db().errorMessage();

  const auto word_gap_word = [] {
    return alternativesOf(sequenceOf(blockElement(Block::kObject), blockElement(Block::kGap),
                                     blockElement(Block::kObject)));
  };
  Outcome outcome;
  expectAgreement(engine, model,
                  *alternativesOf(sequenceOf(objectOf(kPhrase, word_gap_word()))), "", nullptr,
                  kNoLimit, "many phrases before a gap", outcome);
  EXPECT_EQ(1, outcome.nonEmpty);
}

/* Blocks after an object block of their sequence fetch their candidates
 * only at the monads where they are tried: long sequences, gaps inside
 * objects of several ranges and object references, on dense and sparse
 * databases. */
TEST(QueryDifferential, ChainsOfBlocksAgreeWithTheBruteForceModel) {
  Outcome outcome;
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    runDatabase(20261214 + seed * 11, 50, seed % 2 == 0, outcome, true);
    if (HasFatalFailure()) {
      return;
    }
  }
  expectFoundSome(outcome, 5);
}

/* A sequence of plain object blocks fetches for its first block only the
 * candidates that the later blocks can follow, where the substrate is one
 * range: their filters and the features they compare with the first
 * block's object by = go into one join.  Sequences of two to four words
 * and clauses, the first declaring a reference, on dense and sparse
 * databases, mostly within IN sets, of one range or several. */
TEST(QueryDifferential, SequencesOfPlainBlocksAgreeWithTheBruteForceModel) {
  Outcome outcome;
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    runDatabase(20261217 + seed * 17, 50, seed % 2 == 0, outcome, true, true);
    if (HasFatalFailure()) {
      return;
    }
  }
  /* Most queries have an IN set, within which fewer sequences fit. */
  expectFoundSome(outcome, 8);
}

/* Where the outer objects tried are few against the monads they span (the
 * sparse databases, and contexts that need a gap), the blocks that lead
 * the inner context fetch their candidates for each outer object, those
 * that start inside it: one object block holding random contexts, and
 * word-gap-word with and without an alternative that needs no gap. */
TEST(QueryDifferential, LeadingInnerBlocksFetchedPerOuterObjectAgreeWithTheModel) {
  Outcome outcome;
  agreeOnRandomDatabases(
      {8, 20261216, 13, [](uint32_t) { return kSparse; }}, 24,
      [](RandomDatabase& db, int32_t q) {
        const int32_t outer = q % 2 == 0 ? kPhrase : kClause;
        std::unique_ptr<BlockString> inner =
            q < 4 ? wordGapWord(q >= 2) : db.maker.innerContext(outer);
        return Drawn{oneSequence(sequenceOf(objectOf(outer, std::move(inner)))), "", nullptr,
                     ""};
      },
      outcome);
  expectFoundSome(outcome, 3);
}

/* A query of one plain block is answered in one pass over its candidates
 * as the database gives them: every type (phrases of several ranges
 * among them), constraints, first and last, focus and NORETRIEVE, within
 * substrates of one or several ranges, on dense and sparse databases. */
TEST(QueryDifferential, LoneBlocksAgreeWithTheBruteForceModel) {
  Outcome outcome;
  agreeOnRandomDatabases(
      {8, 20261217, 17, everyOther}, 40,
      [](RandomDatabase& db, int32_t) {
        Drawn drawn;
        if (db.random.chance(50)) {
          db.drawInSet(drawn);
        }
        drawn.query = db.maker.loneBlock();
        return drawn;
      },
      outcome);
  expectFoundSome(outcome, 2);
}

/* Power blocks in chains of blocks, after and before other elements,
 * inside objects, with and without a limit, and between blocks with the
 * same query key: the blocks on either side of a power block with a limit
 * fetch only the candidates that can meet across it. */
TEST(QueryDifferential, PowerBlocksAgreeWithTheBruteForceModel) {
  Outcome outcome;
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    runDatabase(20261217 + seed * 17, 50, seed % 2 == 0, outcome, false, false, true);
    if (HasFatalFailure()) {
      return;
    }
  }
  expectFoundSome(outcome, 5);
}

/* WITH MAX RANGE N MONADS lowers the bounds of every power block of the
 * query to at most N: a power block without a limit then skips as many
 * monads as one written ".. <= N", whose blocks are fetched only where
 * they can meet, and one whose lower bound is above N skips N, as one
 * written ".. BETWEEN N AND N".  Each pair must agree, also for the
 * relation clauses and the forms the model does not know.  %P stands for
 * the power block. */
TEST(QueryDifferential, PowerBlockLimitsAgreeWithTheSameMaxRange) {
  const char* const kQueries[] = {
      "WHERE [word pos = noun] %P [word]",
      "WHERE [phrase OVERLAP(SUBSTRATE)] %P [word STARTS_IN(UNIVERSE) lemma = 'de']",
      "WHERE [word lemma <> 'ser'] %P [phrase OVERLAP(UNIVERSE) kind = np]",
      "WHERE [clause STARTS_IN(SUBSTRATE)] %P [phrase]",
      "WHERE [phrase PART_OF(UNIVERSE)] %P [clause OVERLAP(SUBSTRATE)]",
      "WHERE [word FIRST] %P [word freq > 2]",
      "WHERE [phrase AS p] %P [word freq <= p.size]",
      "WHERE [word] [word pos = verb] %P [word lemma = 'la']",
      "WHERE [word lemma = 'casa'] %P [word lemma = 'casa'] %P [word]",
      "WHERE [phrase] %P [phrase] OR [word freq = 1] %P [clause]",
      "WHERE [word lemma = 'casa'] %P [word] OR [word lemma = 'casa']",
      "IN { 3-9, 14-22 } WHERE [word] %P [word pos IN (noun, verb)]",
      "IN { 5-9, 14-22 } WHERE [phrase OVERLAP(SUBSTRATE) kind = np] %P [word pos = noun]",
      "IN { 8-12, 17-25 } WHERE [phrase OVERLAP(UNIVERSE) kind <> vp] %P [word pos = verb]",
  };
  /* A query with its power blocks and largest range ("" for none). */
  struct Form {
    std::string power;
    std::string maxRange;
  };
  const auto text_of = [](std::string query, const Form& form) {
    for (size_t at = query.find("%P"); at != std::string::npos; at = query.find("%P")) {
      query.replace(at, 2, form.power);
    }
    if (!form.maxRange.empty()) {
      query.insert(query.find("WHERE"), "WITH MAX RANGE " + form.maxRange + " MONADS ");
    }
    return "SELECT ALL OBJECTS " + query + " GO";
  };
  Outcome outcome;
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    Random random(20261218 + seed);
    const ModelDatabase model =
        seed % 2 == 0 ? makeSparseDatabase(random) : makeDatabase(random);
    EngineOnNewDatabase engine(kOKConsole);
    ASSERT_TRUE(model.write(engine.db())) << engine.db().errorMessage();
    for (const char* query : kQueries) {
      for (int32_t n = 1; n <= 3; ++n) {
        const std::string N = std::to_string(n);
        const Form pairs[][2] = {
            {{".. <= " + N, ""}, {"..", N}},
            {{".. BETWEEN " + N + " AND " + N, ""},
             {".. BETWEEN " + std::to_string(n + 1) + " AND " + std::to_string(n + 3), N}},
        };
        for (const auto& pair : pairs) {
          std::string sheaves[2];
          for (int32_t side = 0; side < 2; ++side) {
            const std::string text = text_of(query, pair[side]);
            const TQLRun run = engine.run(text, false, true);
            std::unique_ptr<Sheaf> sheaf(engine.env().takeOverSheaf());
            ASSERT_TRUE(run.db_success && run.compiler_success) << text << "\n" << run.err;
            sheaves[side] = engineSheafText(sheaf.get());
          }
          EXPECT_EQ(sheaves[0], sheaves[1])
              << seedLabel(20261218 + seed) << ": " << text_of(query, pair[1]);
          ++outcome.queries;
          outcome.nonEmpty += sheaves[0] != "FAIL" && sheaves[0] != "()";
        }
      }
    }
  }
  expectFoundSome(outcome, 3);
}

/* An inner context that is one NOTEXIST block alone is answered by one
 * search per outer object: outer objects alone, after a word, and with an
 * IN set, on dense and sparse databases (where the outer objects are
 * few against the monads they span). */
TEST(QueryDifferential, LoneNotExistInsideObjectsAgreesWithTheModel) {
  Outcome outcome;
  agreeOnRandomDatabases(
      {8, 20261217, 17, everyOther}, 30,
      [](RandomDatabase& db, int32_t q) {
        Sequence sequence;
        if (q % 3 == 1) {
          sequence.push_back(blockElement(Block::kObject));
        }
        sequence.push_back(db.maker.outerWithLoneNotExist());
        Drawn drawn;
        if (q % 3 == 2) {
          db.drawInSet(drawn);
        }
        drawn.query = oneSequence(std::move(sequence));
        return drawn;
      },
      outcome);
  expectFoundSome(outcome, 3);
}

/* Inner contexts of one NOTEXIST block, most of which the outer block's
 * fetch decides: alone, after a word, under an IN set, inside a clause,
 * and as an alternative to an outer block of the same text whose inner
 * block is a plain one (so that both inner blocks have one query key),
 * before or after it.  Phrases have several ranges, so outer objects with gaps and inner
 * objects of several ranges and of several monads come up. */
TEST(QueryDifferential, NotExistDecidedInTheOuterFetchAgreesWithTheModel) {
  Outcome outcome;
  agreeOnRandomDatabases(
      {8, 20261218, 19, everyOther}, 40,
      [](RandomDatabase& db, int32_t q) {
        const int32_t form = q % 5;
        Sequence sequence;
        Drawn drawn;
        if (form == 1) {
          sequence.push_back(blockElement(Block::kObject));
        }
        if (form == 2) {
          db.drawInSet(drawn);
        }
        if (form == 3) {
          Element outer = db.maker.outerWithDecidableNotExist(false);
          if (outer.block->type == kClause) {
            outer.block->type = kPhrase;
            outer.block->constraint.reset();
          }
          sequence.push_back(objectOf(kClause, oneSequence(sequenceOf(std::move(outer)))));
        } else if (form == 4) {
          /* Two makers on the same draws make the same block twice. */
          const uint32_t twin_seed = static_cast<uint32_t>(db.random.below(1000000));
          Random first_draws(twin_seed);
          Random second_draws(twin_seed);
          Element decided = QueryMaker(first_draws, false).outerWithDecidableNotExist(false);
          Element plain = QueryMaker(second_draws, false).outerWithDecidableNotExist(false);
          Block& inner = *plain.block->inner->alternatives[0][0].block;
          inner.kind = Block::kObject;
          inner.firstLast = 3;
          const bool plain_first = db.random.chance(50);
          Sequence other;
          sequence.push_back(plain_first ? std::move(plain) : std::move(decided));
          other.push_back(plain_first ? std::move(decided) : std::move(plain));
          drawn.query = alternativesOf(std::move(sequence), std::move(other));
          return drawn;
        } else {
          sequence.push_back(db.maker.outerWithDecidableNotExist(true));
        }
        drawn.query = oneSequence(std::move(sequence));
        return drawn;
      },
      outcome);
  expectFoundSome(outcome, 3);
}

/* NOTEXIST blocks at any place in their contexts, outer and inner, with
 * gaps and optional gaps before and after them; and blocks of one type
 * with one query key in sequences and alternatives, outer and inner, some
 * of whose inner contexts need a gap.  Some queries run within an IN set,
 * some after a statement refused for an inverted range of its IN set.  On
 * dense, sparse and gapped databases. */
TEST(QueryDifferential, NotExistAnywhereAndBlocksOfOneTypeAgreeWithTheModel) {
  Outcome outcome;
  agreeOnRandomDatabases(
      {12, 20261219, 23, [](uint32_t n) { return static_cast<eLayout>(n % 3); }}, 30,
      [](RandomDatabase& db, int32_t q) {
        Drawn drawn;
        drawn.query = q % 2 == 0 ? db.maker.notExistQuery() : db.maker.sameTypeBlocks();
        if (db.random.chance(db.layout == kGapped ? 50 : 30)) {
          db.drawInSet(drawn);
        }
        if (db.random.chance(10)) {
          drawn.refused =
              "SELECT ALL OBJECTS IN " + invertedInSet(db.random) + " WHERE [word] GO";
        }
        return drawn;
      },
      outcome);
  /* Many of the NOTEXIST blocks find something, and many queries find
   * nothing (which is compared too). */
  expectFoundSome(outcome, 6);
}

/* Queries whose answers are known, on a hand-built database: the model
 * must give each answer, and the engine what the model gives.  in lists
 * the monads of the IN set (none: no IN clause). */
struct KnownAnswer {
  std::function<std::unique_ptr<BlockString>()> query;
  std::vector<monad_m> in;
  const char* answer;
};

void expectKnownAnswers(const ModelDatabase& model, const std::vector<KnownAnswer>& cases) {
  EngineOnNewDatabase engine(kOKConsole);
  ASSERT_TRUE(model.write(engine.db())) << engine.db().errorMessage();
  Outcome outcome;
  for (const KnownAnswer& c : cases) {
    const Monads in_set(c.in.begin(), c.in.end());
    const Monads* in = c.in.empty() ? nullptr : &in_set;
    std::unique_ptr<BlockString> query = c.query();
    const std::string text = blockStringText(*query);
    EXPECT_EQ(c.answer, sheafText(Evaluator(model, kNoLimit).evaluate(*query, in)))
        << "the model on " << text;
    expectAgreement(engine, model, *c.query(), monadsText(in_set), in, kNoLimit, text,
                    outcome);
    if (::testing::Test::HasFatalFailure()) {
      return;
    }
  }
}

/* Words 1 to 5 (freq 1 to 5) of the given parts of speech, and phrases 10
 * and 11 of the given monads. */
ModelDatabase wordsAndTwoPhrases(const std::vector<int32_t>& parts,
                                 const std::vector<monad_m>& phrase_10,
                                 const std::vector<monad_m>& phrase_11) {
  ModelDatabase model;
  for (monad_m m = 1; m <= 5; ++m) {
    ModelObject word = casaWord(m, m);
    word.values[2].number = parts[m - 1];
    word.values[3].number = m;
    model.add(word);
  }
  model.add(plainPhrase(10, phrase_10));
  model.add(plainPhrase(11, phrase_11));
  model.sort();
  return model;
}

/* [gap] or [gap? ], retrieving nothing. */
Element plainGap(Block::eKind kind) {
  Element e = blockElement(kind);
  e.block->retrieval = 0;
  return e;
}

Element notExistOfPart(int32_t part) {
  Element e = wordOfPart(part);
  e.block->kind = Block::kNotExist;
  return e;
}

/* A NOTEXIST that is not the first block of its context looks from its
 * start monad on, so its answer changes with the start monad, also where
 * only optional gaps surround it: phrase 10 {1-3} holds no verb from
 * monad 2 on, phrase 11 {4-5} holds the verb at 5 from every start. */
TEST(QueryDifferential, NotExistAfterTheFirstBlockLooksFromEachStartMonad) {
  const int32_t kNoun = 0;
  const int32_t kVerb = 1;
  const ModelDatabase model =
      wordsAndTwoPhrases({kVerb, kNoun, kNoun, kNoun, kVerb}, {1, 2, 3}, {4, 5});
  const auto optional_gap = [] { return plainGap(Block::kOptGap); };
  const auto surrounded = [&] {
    return alternativesOf(sequenceOf(optional_gap(), notExistOfPart(kVerb), optional_gap()));
  };
  const auto after_gap = [&] {
    return alternativesOf(sequenceOf(optional_gap(), notExistOfPart(kVerb)));
  };
  expectKnownAnswers(
      model, {
                 {[&] { return alternativesOf(sequenceOf(objectOf(kPhrase, surrounded()))); },
                  {},
                  "(< phrase#10{1-3}[()] >)"},
                 {surrounded, {1, 2, 3, 4}, "()"},
                 {surrounded, {}, "FAIL"},
                 {[&] { return alternativesOf(sequenceOf(objectOf(kPhrase, after_gap()))); },
                  {},
                  "(< phrase#10{1-3}[()] >)"},
             });
}

/* An outer block whose inner alternatives all need a [gap] fetches only
 * its objects of several ranges, and its inner blocks only within their
 * bounds: another outer block of the same type, whose inner blocks have
 * the same text, must not take those for all its inner candidates.
 * Phrase 10 {1, 3} has a gap, phrase 11 {4-5} none. */
TEST(QueryDifferential, InnerBlocksOfOuterBlocksThatNeedAGapFetchTheirOwn) {
  const ModelDatabase model = wordsAndTwoPhrases({0, 0, 0, 0, 0}, {1, 3}, {4, 5});
  const auto word = [] { return blockElement(Block::kObject); };
  const auto gap_then_word = [&] {
    return objectOf(kPhrase, alternativesOf(sequenceOf(plainGap(Block::kGap), word())));
  };
  const auto word_alone = [&] {
    return objectOf(kPhrase, alternativesOf(sequenceOf(word())));
  };
  expectKnownAnswers(
      model,
      {
          {[&] { return alternativesOf(sequenceOf(gap_then_word(), word_alone())); },
           {},
           "(< phrase#10{1,3}[(< word#3{3} >)] phrase#11{4-5}[(< word#4{4} >< word#5{5} >)] >)"},
          {[&] {
             return alternativesOf(sequenceOf(gap_then_word()), sequenceOf(word_alone()));
           },
           {},
           "(< phrase#10{1,3}[(< word#3{3} >)] >< phrase#10{1,3}[(< word#1{1} >< word#3{3} "
           ">)] >< phrase#11{4-5}[(< word#4{4} >< word#5{5} >)] >)"},
          {[&] { return alternativesOf(sequenceOf(word_alone(), gap_then_word())); },
           {},
           "FAIL"},
          {[&] {
             return alternativesOf(sequenceOf(word_alone()), sequenceOf(gap_then_word()));
           },
           {},
           "(< phrase#10{1,3}[(< word#1{1} >< word#3{3} >)] >< phrase#10{1,3}[(< word#3{3} "
           ">)] >< phrase#11{4-5}[(< word#4{4} >< word#5{5} >)] >)"},
      });
}

/* WITH MAX RANGE bounds the power blocks of the query's own context, not
 * those inside an object: [word] .. <= 2 [word] inside phrase 10 {1-4}
 * skips up to two monads under a max range of 1, while at the top the
 * same power block skips at most one. */
TEST(QueryDifferential, MaxRangeBoundsOnlyTheOutermostPowerBlocks) {
  const ModelDatabase model = wordsAndTwoPhrases({0, 0, 0, 0, 0}, {1, 2, 3, 4}, {5});
  EngineOnNewDatabase engine(kOKConsole);
  ASSERT_TRUE(model.write(engine.db())) << engine.db().errorMessage();
  const auto word_power_word = [] {
    Element power = blockElement(Block::kPower);
    power.block->upper = 2;
    power.block->powerText = ".. <= 2";
    return alternativesOf(sequenceOf(blockElement(Block::kObject), std::move(power),
                                     blockElement(Block::kObject)));
  };
  const struct {
    std::function<std::unique_ptr<BlockString>()> query;
    const char* answer;
  } cases[] = {
      {[&] { return alternativesOf(sequenceOf(objectOf(kPhrase, word_power_word()))); },
       "(< phrase#10{1-4}[(< word#1{1} word#2{2} >< word#1{1} word#3{3} >< word#1{1} word#4{4} "
       ">< word#2{2} word#3{3} >< word#2{2} word#4{4} >< word#3{3} word#4{4} >)] >)"},
      {word_power_word,
       "(< word#1{1} word#2{2} >< word#1{1} word#3{3} >< word#2{2} word#3{3} >< word#2{2} "
       "word#4{4} >< word#3{3} word#4{4} >< word#3{3} word#5{5} >< word#4{4} word#5{5} >)"},
  };
  Outcome outcome;
  for (const auto& c : cases) {
    std::unique_ptr<BlockString> query = c.query();
    EXPECT_EQ(c.answer, sheafText(Evaluator(model, 1).evaluate(*query, nullptr)))
        << "the model on " << blockStringText(*query);
    expectAgreement(engine, model, *query, "", nullptr, 1, blockStringText(*query), outcome);
  }
}

/*
 * Patterns whose every match begins with a literal prefix narrow the
 * fetch to the prefix's range of the feature's index: the surface (WITH
 * INDEX) where the range holds at most a tenth of the words, the lemma's
 * string set always.  Rare and absent prefixes, prefixes that end inside
 * a character of two bytes, and their neighbours that must not narrow
 * (an optional last byte, alternatives, a pattern unanchored in one
 * alternative); under ~ and !~, NOT and OR, in sequences, inside
 * phrases and clauses and under NOTEXIST, within IN sets.
 */
const char* const kAnchoredPatterns[] = {
    "^casas", "^cas", "^perrob", "^gaton",  "^ni\xC3\xB1os", "^ni\xC3\xB1", "^ni\xC3",
    "^ir",    "^x",   "^gatos?", "^c(a|e)", "^(ca|pe)",      "^ca|^pe",     "^ir|a$",
    "^s.r",   "^la$", "^d",      "^\\."};

std::unique_ptr<Constraint> anchoredComparison(Random& random) {
  std::unique_ptr<Constraint> c(new Constraint());
  c->feature = random.chance(60) ? "surface" : "lemma";
  c->op = random.chance(80) ? kMatch : kNoMatch;
  c->value.text = random.pick(kAnchoredPatterns);
  return c;
}

std::unique_ptr<Constraint> joined(Constraint::eKind kind, std::unique_ptr<Constraint> left,
                                   std::unique_ptr<Constraint> right) {
  std::unique_ptr<Constraint> both(new Constraint());
  both->kind = kind;
  both->left = std::move(left);
  both->right = std::move(right);
  return both;
}

Element wordMatching(Random& random, Block::eKind kind = Block::kObject) {
  Element e = blockElement(kind);
  std::unique_ptr<Constraint> c = anchoredComparison(random);
  switch (random.below(5)) {
    case 0:
      c = joined(Constraint::kOr, std::move(c), anchoredComparison(random));
      break;
    case 1: {
      std::unique_ptr<Constraint> pos(new Constraint());
      pos->feature = "pos";
      pos->op = random.chance(50) ? kEq : kNe;
      pos->value.number = random.below(5);
      c = joined(Constraint::kAnd, std::move(c), std::move(pos));
      break;
    }
    case 2: {
      std::unique_ptr<Constraint> negated(new Constraint());
      negated->kind = Constraint::kNot;
      negated->left = joined(Constraint::kOr, std::move(c), anchoredComparison(random));
      c = std::move(negated);
      break;
    }
    default:
      break;
  }
  e.block->constraint = std::move(c);
  return e;
}

TEST(QueryDifferential, AnchoredPatternsAgreeWithTheBruteForceModel) {
  Outcome outcome;
  agreeOnRandomDatabases(
      {9, 20261239, 23, [](uint32_t n) { return static_cast<eLayout>(n % 3); }}, 40,
      [](RandomDatabase& db, int32_t q) {
        Drawn drawn;
        Random& random = db.random;
        if (random.chance(25)) {
          db.drawInSet(drawn);
        }
        const int32_t outer = random.chance(50) ? kPhrase : kClause;
        switch (q % 5) {
          case 0:
            drawn.query = oneSequence(sequenceOf(wordMatching(random)));
            break;
          case 1:
            drawn.query =
                oneSequence(sequenceOf(blockElement(Block::kObject), wordMatching(random)));
            break;
          case 2:
            drawn.query = oneSequence(
                sequenceOf(objectOf(outer, oneSequence(sequenceOf(wordMatching(random))))));
            break;
          case 3:
            drawn.query = oneSequence(sequenceOf(objectOf(
                outer, oneSequence(sequenceOf(wordMatching(random, Block::kNotExist))))));
            break;
          default:
            drawn.query =
                alternativesOf(sequenceOf(wordMatching(random)),
                               sequenceOf(wordMatching(random), wordMatching(random)));
            break;
        }
        return drawn;
      },
      outcome);
  expectFoundSome(outcome, 3);
}

/* Three words at the ends of the monads a database may hold: the forms
 * whose start monads once came from the span walked all 2100000000 of
 * them.  The answers are small enough to read: words 1, 2 and 3 at
 * monads 1, 2099999999 and 2100000000, with freq 1, 2 and 3. */
TEST(QueryDifferential, ObjectsFarApartAreFoundWithoutWalkingTheSpan) {
  ModelDatabase model;
  const monad_m at[] = {1, 2099999999, 2100000000};
  for (int32_t i = 0; i < 3; ++i) {
    ModelObject word = casaWord(i + 1, at[i]);
    word.values[3].number = i + 1;
    model.add(word);
  }
  model.sort();
  EngineOnNewDatabase engine(kOKConsole);
  ASSERT_TRUE(model.write(engine.db())) << engine.db().errorMessage();

  const struct {
    const char* query;
    const char* sheaf;
  } cases[] = {
      {"SELECT ALL OBJECTS WHERE [word freq = 1] OR [word freq = 3] GO",
       "(< word#1{1} >< word#3{2100000000} >)"},
      {"SELECT ALL OBJECTS WHERE [word freq = 3] OR [word freq = 1] GO",
       "(< word#1{1} >< word#3{2100000000} >)"},
      {"SELECT ALL OBJECTS WHERE NOTEXIST [word freq = 5] GO", "()"},
      {"SELECT ALL OBJECTS WHERE NOTEXIST [word freq = 2] GO", "FAIL"},
      {"SELECT ALL OBJECTS WHERE NOTEXIST [word freq = 5] [word freq = 3] GO",
       "(< word#3{2100000000} >)"},
      {"SELECT ALL OBJECTS WHERE NOTEXIST [word freq = 2] [word freq = 3] GO", "FAIL"},
      {"SELECT ALL OBJECTS WHERE [gap? ] [word freq = 3] GO", "(< word#3{2100000000} >)"},
      {"SELECT ALL OBJECTS WHERE [gap? ] GO", "()"},
      {"SELECT ALL OBJECTS WHERE [gap? ] [word freq = 1] OR [gap? ] NOTEXIST [word freq = 7] "
       "[word freq = 2] GO",
       "(< word#1{1} >< word#2{2099999999} >)"},
      {"SELECT ALL OBJECTS IN {1, 2099999999-2100000000} WHERE [gap] [word] GO",
       "(< word#2{2099999999} >)"},
      /* Word 2 once after the gap that begins at monad 2, once where the
       * optional gap is empty. */
      {"SELECT ALL OBJECTS IN {1, 2099999999-2100000000} WHERE [gap? ] [word freq > 1] GO",
       "(< word#2{2099999999} >< word#2{2099999999} >< word#3{2100000000} >)"},
      {"SELECT ALL OBJECTS WHERE [word freq = 2] OR [gap? ] GO", "(< word#2{2099999999} >)"},
      /* A NOTEXIST after the first block, with only an optional gap
       * after it, matches from some monad on or nowhere. */
      {"SELECT ALL OBJECTS WHERE [gap? ] NOTEXIST [word freq = 7] [gap? ] GO", "()"},
      {"SELECT ALL OBJECTS WHERE [gap? ] NOTEXIST [word freq = 1] [gap? ] GO", "()"},
      {"SELECT ALL OBJECTS WHERE [gap? ] NOTEXIST [word freq = 3] [gap? ] GO", "FAIL"},
      {"SELECT ALL OBJECTS WHERE [gap? ] NOTEXIST [word freq = 2] GO", "()"},
  };
  for (const auto& c : cases) {
    const TQLRun run = engine.run(c.query, false, true);
    std::unique_ptr<Sheaf> sheaf(engine.env().takeOverSheaf());
    ASSERT_TRUE(run.db_success && run.compiler_success) << c.query << "\n" << run.err;
    EXPECT_EQ(c.sheaf, engineSheafText(sheaf.get())) << c.query;
  }
}

/*
 * Another process's commits.  The environment stays open on its database
 * while another process writes it between rounds of queries, by turns its
 * rows (new objects, some with strings their string sets do not hold yet,
 * longer phrases, deleted objects) and its schema (a type dropped and
 * made again with the same objects, the words' strings stored FROM SET
 * or not by turns).  The environment writes too, in every round: new
 * words and long phrases, changed strings, deleted objects.  The other
 * process's write races one of the environment's statements: it runs at
 * that statement's start, once the statement has compared the version,
 * and commits there, or finds the statement's lock and commits as soon as
 * the statement has ended.  The model applies the writes in the serial
 * order that this makes; every answer must still be the model's: each
 * query's sheaf, the words' strings as the environment reads them, and
 * every stored object, read back by a fresh environment.  Databases of
 * each layout, dense, sparse and gapped, take their turn.
 */

const char* const kNewLemmas[] = {"casona", "dedo", "lado", "niña", "rio", "sed"};

/* How the other process stores the words' strings. */
struct WordStrings {
  bool surfaceFromSet = false;
  bool lemmaFromSet = true;
};

std::string featureDeclaration(const ModelFeature& f, const WordStrings& strings) {
  std::string text = std::string(f.name) + " : ";
  switch (f.kind) {
    case kInteger:
      return text + "INTEGER;";
    case kEnumeration:
      return text + f.enumeration + ";";
    case kString:
      break;
  }
  const bool from_set =
      std::string(f.name) == "lemma" ? strings.lemmaFromSet : strings.surfaceFromSet;
  return text + "STRING" + (from_set ? " FROM SET" : "") + (f.withIndex ? " WITH INDEX" : "") +
         ";";
}

std::string createObjectTypeText(int32_t type, const WordStrings& strings) {
  static const char* const range_types[] = {"MULTIPLE RANGE", "SINGLE RANGE", "SINGLE MONAD"};
  const ModelType& t = types()[type];
  std::string text = std::string("CREATE OBJECT TYPE WITH ") + range_types[t.rangeType] +
                     " OBJECTS [" + t.name;
  for (const ModelFeature& f : t.features) {
    text += " " + featureDeclaration(f, strings);
  }
  return text + "] GO ";
}

std::string createObjectText(const ModelObject& o) {
  const ModelType& t = types()[o.type];
  std::string text = "CREATE OBJECT FROM MONADS = " + monadsText(o.monads) +
                     " WITH ID_D = " + std::to_string(o.id) + " [";
  for (size_t i = 0; i < t.features.size(); ++i) {
    const ModelFeature& f = t.features[i];
    text += std::string(f.name) + " := ";
    text += f.kind == kString ? quoted(o.values[i].text)
            : f.kind == kEnumeration
                ? std::string(enumerationNamed(f.enumeration).constants[o.values[i].number])
                : std::to_string(o.values[i].number);
    text += "; ";
  }
  return text + "] ";
}

/* The objects of the type among objects, made in one statement ("" for
 * none). */
std::string createObjectsText(int32_t type, const std::vector<ModelObject>& objects) {
  std::string text;
  for (const ModelObject& o : objects) {
    if (o.type == type) {
      text += createObjectText(o);
    }
  }
  if (text.empty()) {
    return "";
  }
  return std::string("CREATE OBJECTS WITH OBJECT TYPE [") + types()[type].name + "] " + text +
         "GO ";
}

/* A write: its text, and what it does to the database as the model holds
 * it. */
struct ModelWrite {
  std::string text;
  std::function<void(ModelDatabase&)> apply;
};

/* The objects of model but those for which drop answers true, and then
 * added, in the engine's order. */
void keepAndAdd(ModelDatabase& model, const std::function<bool(const ModelObject&)>& drop,
                const std::vector<ModelObject>& added) {
  model.removeIf(drop);
  for (const ModelObject& o : added) {
    model.add(o);
  }
  model.sort();
}

ModelObject newWord(Random& random, id_d_t id, monad_m last_monad) {
  ModelObject word;
  word.id = id;
  word.type = kWord;
  word.monads.insert(random.between(1, last_monad + 3));
  const std::string lemma =
      random.chance(60) ? random.pick(kNewLemmas) : std::string(random.pick(kLemmas));
  word.values.resize(4);
  word.values[0].text = surfaceOf(random, lemma);
  word.values[1].text = lemma;
  word.values[2].number = random.below(5);
  word.values[3].number = random.below(6);
  return word;
}

/* A phrase of two or three ranges over most of the monads: longer than
 * most phrases there are. */
ModelObject longPhrase(Random& random, id_d_t id, monad_m last_monad) {
  ModelObject phrase;
  phrase.id = id;
  phrase.type = kPhrase;
  monad_m next = random.between(1, 4);
  const int32_t ranges = random.between(2, 3);
  for (int32_t r = 0; r < ranges; ++r) {
    const monad_m last = next + random.between(0, 3);
    for (monad_m m = next; m <= last; ++m) {
      phrase.monads.insert(m);
    }
    next = last + random.between(2, std::max<monad_m>(2, last_monad / 3));
  }
  phrase.values.resize(2);
  phrase.values[0].number = random.below(3);
  phrase.values[1].number = static_cast<int32_t>(phrase.monads.size());
  return phrase;
}

/* New words and maybe a long phrase, with ids from next_id on. */
std::vector<ModelObject> newObjects(Random& random, const ModelDatabase& model,
                                    id_d_t& next_id) {
  std::vector<ModelObject> added;
  const int32_t words = random.between(1, 3);
  for (int32_t w = 0; w < words; ++w) {
    added.push_back(newWord(random, next_id++, model.maxMonad()));
  }
  if (random.chance(60)) {
    added.push_back(longPhrase(random, next_id++, model.maxMonad()));
  }
  return added;
}

ModelWrite createObjects(const std::vector<ModelObject>& added) {
  ModelWrite write;
  for (int32_t t = 0; t < kTypeCount; ++t) {
    write.text += createObjectsText(t, added);
  }
  write.apply = [added](ModelDatabase& db) {
    keepAndAdd(
        db, [](const ModelObject&) { return false; }, added);
  };
  return write;
}

ModelWrite deleteObject(const ModelObject& o) {
  ModelWrite write;
  write.text = "DELETE OBJECTS BY ID_DS = " + std::to_string(o.id) + " [" +
               types()[o.type].name + "] GO ";
  const id_d_t id = o.id;
  write.apply = [id](ModelDatabase& db) {
    for (const ModelObject& k : db.objects()) {
      if (k.id == id && (k.first() == db.minMonad() || k.last() == db.maxMonad())) {
        db.releaseBounds();
      }
    }
    keepAndAdd(db, [id](const ModelObject& k) { return k.id == id; }, {});
  };
  return write;
}

/* An object of the model drawn at random whose id is not in taken. */
const ModelObject* drawObject(Random& random, const ModelDatabase& model,
                              const std::set<id_d_t>& taken, int32_t type = -1) {
  for (int32_t tries = 0; tries < 20; ++tries) {
    const ModelObject& o =
        model.objects()[random.below(static_cast<int32_t>(model.objects().size()))];
    if (taken.count(o.id) == 0 && (type < 0 || o.type == type)) {
      return &o;
    }
  }
  return nullptr;
}

/* The other process's rows: new words, maybe a long phrase, and a deleted
 * object or two, in one write; deleted gets the ids it deletes. */
ModelWrite writeRows(Random& random, const ModelDatabase& model, id_d_t& next_id,
                     std::set<id_d_t>& deleted) {
  ModelWrite write;
  std::vector<ModelWrite> parts;
  const int32_t deletes = random.between(1, 2);
  for (int32_t d = 0; d < deletes; ++d) {
    if (const ModelObject* o = drawObject(random, model, deleted)) {
      deleted.insert(o->id);
      parts.push_back(deleteObject(*o));
    }
  }
  parts.push_back(createObjects(newObjects(random, model, next_id)));
  for (const ModelWrite& part : parts) {
    write.text += part.text;
  }
  write.apply = [parts](ModelDatabase& db) {
    for (const ModelWrite& part : parts) {
      part.apply(db);
    }
  };
  return write;
}

/* The words made again with their strings stored as strings says, and
 * the phrases or the clauses made again, with the objects they have in
 * model. */
ModelWrite writeSchema(Random& random, const ModelDatabase& model,
                       const WordStrings& strings) {
  ModelWrite write;
  const int32_t other = random.chance(50) ? kPhrase : kClause;
  std::vector<ModelObject> made;
  for (int32_t type : {static_cast<int32_t>(kWord), other}) {
    write.text += std::string("DROP OBJECT TYPE [") + types()[type].name + "] GO ";
    write.text += createObjectTypeText(type, strings);
    write.text += createObjectsText(type, model.objects());
    for (const ModelObject& o : model.objects()) {
      if (o.type == type) {
        made.push_back(o);
      }
    }
  }
  write.apply = [other, made](ModelDatabase& db) {
    db.holdBounds();
    keepAndAdd(
        db, [other](const ModelObject& o) { return o.type == kWord || o.type == other; },
        made);
  };
  return write;
}

/* New strings for words that the model has, none of them in untouched. */
ModelWrite updateWords(Random& random, const ModelDatabase& model,
                       std::set<id_d_t>& untouched) {
  std::vector<id_d_t> ids;
  for (int32_t w = random.between(1, 2); w > 0; --w) {
    if (const ModelObject* o = drawObject(random, model, untouched, kWord)) {
      untouched.insert(o->id);
      ids.push_back(o->id);
    }
  }
  ModelWrite write;
  if (ids.empty()) {
    return write;
  }
  const std::string lemma = random.pick(kNewLemmas);
  const std::string surface = surfaceOf(random, lemma);
  std::string id_list;
  for (id_d_t id : ids) {
    id_list += (id_list.empty() ? "" : ", ") + std::to_string(id);
  }
  write.text = "UPDATE OBJECTS BY ID_DS = " + id_list + " [word lemma := " + quoted(lemma) +
               "; surface := " + quoted(surface) + ";] GO ";
  write.apply = [ids, lemma, surface](ModelDatabase& db) {
    const auto named = [ids](const ModelObject& o) {
      return std::find(ids.begin(), ids.end(), o.id) != ids.end();
    };
    std::vector<ModelObject> updated;
    for (ModelObject o : db.objects()) {
      if (named(o)) {
        o.values[0].text = surface;
        o.values[1].text = lemma;
        updated.push_back(o);
      }
    }
    keepAndAdd(db, named, updated);
  };
  return write;
}

/* The environment's statements of one round, in a random order: new
 * objects, and maybe new strings for some words and a deleted object, of
 * those the other process's write leaves alone (untouched). */
std::vector<ModelWrite> keptWrites(Random& random, const ModelDatabase& model,
                                   std::set<id_d_t> untouched, id_d_t& next_id) {
  std::vector<ModelWrite> writes;
  writes.push_back(createObjects(newObjects(random, model, next_id)));
  if (random.chance(70)) {
    ModelWrite update = updateWords(random, model, untouched);
    if (!update.text.empty()) {
      writes.push_back(update);
    }
  }
  if (random.chance(50)) {
    if (const ModelObject* o = drawObject(random, model, untouched)) {
      writes.push_back(deleteObject(*o));
    }
  }
  for (size_t i = writes.size(); i > 1; --i) {
    std::swap(writes[i - 1], writes[random.below(static_cast<int32_t>(i))]);
  }
  return writes;
}

/* The words' strings as the environment reads them back, each row
 * "id|surface|lemma", against the model's (the rows come in batches of
 * id_ds, so both are sorted). */
void expectWordStrings(EngineOnNewDatabase& engine, const ModelDatabase& model,
                       const std::string& label) {
  std::string ids;
  std::vector<std::string> expected;
  for (const ModelObject& o : model.objects()) {
    if (o.type == kWord) {
      ids += (ids.empty() ? "" : ", ") + std::to_string(o.id);
      expected.push_back(std::to_string(o.id) + "|" + o.values[0].text + "|" +
                         o.values[1].text);
    }
  }
  const std::string text =
      "GET FEATURES surface, lemma FROM OBJECTS WITH ID_DS = " + ids + " [word] GO";
  const TQLRun run = engine.run(text, false, true);
  ASSERT_TRUE(run.db_success && run.compiler_success) << label << ": " << text << "\n"
                                                      << run.err;
  std::vector<std::string> found = engine.resultRows();
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(expected, found) << label << ": " << text;
}

/* Every object that a fresh environment finds in the database, each as
 * "type id monads values", against the model's. */
std::string objectLine(const std::string& type, id_d_t id, const Monads& monads,
                       const std::vector<std::string>& values) {
  std::string line = type + " " + std::to_string(id) + " " + monadsText(monads);
  for (const std::string& value : values) {
    line += " " + quoted(value);
  }
  return line;
}

void expectStoredObjects(const std::string& path, const ModelDatabase& model,
                         const std::string& label) {
  std::vector<std::string> expected;
  for (const ModelObject& o : model.objects()) {
    std::vector<std::string> values;
    const ModelType& t = types()[o.type];
    for (size_t i = 0; i < t.features.size(); ++i) {
      const ModelFeature& f = t.features[i];
      values.push_back(
          f.kind == kString ? o.values[i].text
          : f.kind == kEnumeration
              ? std::string(enumerationNamed(f.enumeration).constants[o.values[i].number])
              : std::to_string(o.values[i].number));
    }
    expected.push_back(objectLine(t.name, o.id, o.monads, values));
  }
  std::vector<std::string> found;
  EngineOnDatabase fresh(kOKConsole, path);
  for (const ModelType& t : types()) {
    std::string text = std::string("SELECT ALL OBJECTS WHERE [") + t.name + " GET ";
    for (size_t i = 0; i < t.features.size(); ++i) {
      text += std::string(i == 0 ? "" : ", ") + t.features[i].name;
    }
    text += "] GO";
    const TQLRun run = fresh.run(text, false, true);
    ASSERT_TRUE(run.db_success && run.compiler_success) << label << ": " << text << "\n"
                                                        << run.err;
    std::unique_ptr<Sheaf> sheaf(fresh.env().takeOverSheaf());
    ASSERT_TRUE(sheaf != nullptr) << label << ": " << text;
    for (SheafConstIterator straws = sheaf->constIterator(); straws.hasNext();) {
      for (StrawConstIterator mos = straws.next()->constIterator(); mos.hasNext();) {
        const MatchedObject* mo = mos.next();
        Monads monads;
        const SetOfMonads som = mo->getMonads();
        for (SOMConstIterator ranges = som.constIterator(); ranges.hasNext();) {
          const MonadSetElement& range = ranges.next();
          for (monad_m m = range.first(); m <= range.last(); ++m) {
            monads.insert(m);
          }
        }
        std::vector<std::string> values;
        for (size_t i = 0; i < t.features.size(); ++i) {
          values.push_back(mo->getFeatureAsString(static_cast<int32_t>(i)));
        }
        found.push_back(objectLine(t.name, mo->getID_D(), monads, values));
      }
    }
  }
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(expected, found) << label << ": the objects a fresh environment reads";
}

/* The environment runs its statements while the other process writes:
 * at the start of statement number at (from 1), or right after it when
 * that statement's lock keeps the other process out.  The model follows
 * in the order that happened. */
void raceWrites(EngineOnNewDatabase& engine, const std::vector<ModelWrite>& ours,
                const ModelWrite& theirs, size_t at, ModelDatabase& model,
                const std::string& label) {
  std::string before;
  std::string after;
  for (size_t i = 0; i < ours.size(); ++i) {
    (i < at ? before : after) += ours[i].text;
  }
  TQLRun first;
  bool theirs_first = false;
  {
    SCOPED_TRACE(label);
    runRacedByOtherProcess(engine, "", before, false, at, theirs.text, first, theirs_first);
  }
  if (::testing::Test::HasFatalFailure()) {
    return;
  }
  if (!after.empty()) {
    const TQLRun second = engine.run(after, false, true);
    ASSERT_TRUE(second.db_success && second.compiler_success) << label << ": " << after << "\n"
                                                              << second.err;
  }
  const size_t theirs_before = theirs_first ? at - 1 : at;
  for (size_t i = 0; i <= ours.size(); ++i) {
    if (i == theirs_before) {
      theirs.apply(model);
    }
    if (i < ours.size()) {
      ours[i].apply(model);
    }
  }
}

void runWithOtherWriter(uint32_t seed, eLayout layout, int32_t rounds, int32_t queries,
                        Outcome& outcome) {
  Random random(seed);
  ModelDatabase model = makeDatabaseLaidOut(random, layout);
  EngineOnNewDatabase engine(kOKConsole);
  ASSERT_TRUE(model.write(engine.db())) << engine.db().errorMessage();
  id_d_t next_id = 1;
  for (const ModelObject& o : model.objects()) {
    next_id = std::max(next_id, o.id + 1);
  }
  /* The environment's own objects take ids far from the other process's. */
  id_d_t kept_next_id = 1000000;
  QueryMaker maker(random, false);
  WordStrings strings;
  for (int32_t round = 0; round < rounds; ++round) {
    const std::string label = seedLabel(seed) + ", round " + std::to_string(round);
    for (int32_t q = 0; q < queries; ++q) {
      std::unique_ptr<BlockString> query = maker.query();
      std::string in_text;
      std::unique_ptr<Monads> in_set;
      if (random.chance(30)) {
        in_set.reset(new Monads(inSet(random, model.maxMonad(), false, in_text)));
      }
      expectAgreement(engine, model, *query, in_text, in_set.get(), kNoLimit,
                      label + ", query " + std::to_string(q), outcome);
      if (::testing::Test::HasFatalFailure()) {
        return;
      }
    }
    expectWordStrings(engine, model, label);
    ModelWrite theirs;
    std::set<id_d_t> deleted;
    if (round % 2 == 0) {
      theirs = writeRows(random, model, next_id, deleted);
    } else {
      strings.surfaceFromSet = !strings.surfaceFromSet;
      strings.lemmaFromSet = round % 4 == 1 ? strings.lemmaFromSet : !strings.lemmaFromSet;
      theirs = writeSchema(random, model, strings);
    }
    const std::vector<ModelWrite> ours = keptWrites(random, model, deleted, kept_next_id);
    const size_t at =
        static_cast<size_t>(random.between(1, static_cast<int32_t>(ours.size())));
    raceWrites(engine, ours, theirs, at, model, label);
    if (::testing::Test::HasFatalFailure()) {
      return;
    }
    expectStoredObjects(engine.path(), model, label);
  }
}

TEST(QueryDifferential, AnOpenEnvironmentAgreesWithTheModelWhileAnotherProcessWrites) {
  const eLayout layouts[] = {kDense, kDense, kSparse, kGapped};
  Outcome outcome;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    runWithOtherWriter(20270401 + seed, layouts[seed - 1], 8, 15, outcome);
    if (HasFatalFailure()) {
      return;
    }
  }
  expectFoundSome(outcome, 3);
}

}  // namespace
}  // namespace query_model
