/*
 * A reference model of topographic queries, for the differential test: a
 * small database held in plain containers (the same objects are written
 * into a real database through the database layer), queries as small trees
 * that print themselves as TQL, and a brute-force evaluator that answers a
 * query from the objects alone.
 *
 * The evaluator follows what a query means, not how the engine finds it:
 * no instance caches, no start-monad iterators, no SQL.  It tries every
 * monad where a block string may begin and every object that starts there,
 * and keeps what matches.  The result is written as text in one canonical
 * form (sheafText), and the engine's sheaf is written in the same form
 * (engineSheafText), so that a test compares two strings and a failure
 * shows both.
 *
 * Monads are plain sets (std::set), independent of the engine's own set
 * types.  The schema is fixed: words (one monad each, several may share a
 * monad) with a string, a FROM SET string, an enumeration and an integer;
 * phrases of several ranges with an enumeration and an integer; clauses of
 * one range with an integer.
 */
#ifndef SUPPORT_QUERY_MODEL_H
#define SUPPORT_QUERY_MODEL_H

#include <algorithm>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <regex.h>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/omf_value.h"
#include "monadex/omfdb/infos.h"
#include "monadex/omfdb/inst_object.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_sheaf.h"

namespace query_model {

typedef std::set<monad_m> Monads;

const int32_t kNoLimit = 2100000000;

/*
 * The schema.
 */

enum eFeatureKind { kInteger, kString, kEnumeration };

struct ModelFeature {
  const char* name;
  eFeatureKind kind;
  bool fromSet;
  const char* enumeration; /* for kEnumeration */
  bool withIndex = false;
};

struct ModelEnumeration {
  const char* name;
  std::vector<const char*> constants; /* valued 0, 1, ... */
};

inline const std::vector<ModelEnumeration>& enumerations() {
  static const std::vector<ModelEnumeration> all = {
      {"part_of_speech", {"noun", "verb", "adj", "det", "prep"}},
      {"phrase_kind", {"np", "vp", "pp"}}};
  return all;
}

inline const ModelEnumeration& enumerationNamed(const std::string& name) {
  for (const ModelEnumeration& e : enumerations()) {
    if (name == e.name) {
      return e;
    }
  }
  return enumerations().front();
}

struct ModelType {
  const char* name;
  eObjectRangeType rangeType;
  std::vector<ModelFeature> features;
};

enum eTypeIndex { kWord, kPhrase, kClause, kTypeCount };

inline const std::vector<ModelType>& types() {
  static const std::vector<ModelType> all = {
      {"word",
       kORTSingleMonad,
       {{"surface", kString, false, nullptr, true},
        {"lemma", kString, true, nullptr},
        {"pos", kEnumeration, false, "part_of_speech"},
        {"freq", kInteger, false, nullptr}}},
      {"phrase",
       kORTMultipleRange,
       {{"kind", kEnumeration, false, "phrase_kind"}, {"size", kInteger, false, nullptr}}},
      {"clause", kORTSingleRange, {{"level", kInteger, false, nullptr}}}};
  return all;
}

/*
 * The database.
 */

/* A feature value: the number of an integer or enumeration, or a text. */
struct ModelValue {
  int32_t number = 0;
  std::string text;
};

struct ModelObject {
  id_d_t id = 0;
  int32_t type = kWord;
  Monads monads;
  std::vector<ModelValue> values; /* in the order of the type's features */

  monad_m first() const { return *monads.begin(); }
  monad_m last() const { return *monads.rbegin(); }
};

class ModelDatabase {
public:
  /* Objects of one type in the order of the engine's instance sets: by
   * first monad, then by id_d. */
  void add(ModelObject object) { m_objects.push_back(std::move(object)); }
  void sort() {
    std::sort(m_objects.begin(), m_objects.end(),
              [](const ModelObject& a, const ModelObject& b) {
                return a.first() != b.first() ? a.first() < b.first() : a.id < b.id;
              });
  }
  const std::vector<ModelObject>& objects() const { return m_objects; }
  /* Takes out the objects for which drop answers true. */
  template <class Drop>
  void removeIf(Drop drop) {
    m_objects.erase(std::remove_if(m_objects.begin(), m_objects.end(), drop), m_objects.end());
  }

  /* The smallest and largest monad as the database keeps them (min_m and
   * max_m): those of its objects, or wider after an object type was
   * dropped, which leaves them as they were (holdBounds), until deleting
   * an object at one of them computes both again from the objects
   * (releaseBounds). */
  monad_m minMonad() const {
    monad_m m = m_heldFirst;
    for (const ModelObject& o : m_objects) m = std::min(m, o.first());
    return m;
  }
  monad_m maxMonad() const {
    monad_m m = m_heldLast;
    for (const ModelObject& o : m_objects) m = std::max(m, o.last());
    return m;
  }
  void holdBounds() {
    m_heldFirst = minMonad();
    m_heldLast = maxMonad();
  }
  void releaseBounds() {
    m_heldFirst = MAX_MONAD;
    m_heldLast = 0;
  }

  /* Writes the enumerations, the object types and every object through
   * the database layer; false leaves the layer's error text. */
  bool write(OmfDB& db) const {
    std::map<std::string, id_d_t> enum_ids;
    for (const ModelEnumeration& e : enumerations()) {
      id_d_t id = 0;
      if (!db.createEnum(e.name, id)) {
        return false;
      }
      for (size_t value = 0; value < e.constants.size(); ++value) {
        if (!db.createEnumConst(
                id, e.name,
                EnumConstInfo(e.constants[value], static_cast<int32_t>(value), value == 0))) {
          return false;
        }
      }
      enum_ids[e.name] = id;
    }
    for (int32_t t = 0; t < kTypeCount; ++t) {
      const ModelType& type = types()[t];
      std::list<FeatureInfo> features = featureInfos(type, enum_ids);
      id_d_t type_id = 0;
      if (!db.createObjectType(type.name, features, type.rangeType, kMUTWithoutUniqueMonads,
                               type_id)) {
        return false;
      }
      std::list<InstObject*> objects;
      for (const ModelObject& o : m_objects) {
        if (o.type == t) {
          objects.push_back(instObject(type, o));
        }
      }
      int32_t count = 0;
      const bool written =
          db.createObjects(type.name, type_id, features, objects, type.rangeType, count);
      for (InstObject* object : objects) {
        delete object;
      }
      if (!written) {
        return false;
      }
    }
    return true;
  }

private:
  static std::list<FeatureInfo> featureInfos(const ModelType& type,
                                             const std::map<std::string, id_d_t>& enum_ids) {
    std::list<FeatureInfo> infos;
    for (const ModelFeature& f : type.features) {
      switch (f.kind) {
        case kInteger:
          infos.emplace_back(f.name, "", FEATURE_TYPE_INTEGER, "0");
          break;
        case kString:
          infos.emplace_back(f.name, "",
                             FEATURE_TYPE_STRING | (f.fromSet ? FEATURE_TYPE_FROM_SET : 0) |
                                 (f.withIndex ? FEATURE_TYPE_WITH_INDEX : 0),
                             "");
          break;
        case kEnumeration:
          infos.emplace_back(f.name, "", enum_ids.at(f.enumeration) | FEATURE_TYPE_ENUM,
                             enumerationNamed(f.enumeration).constants[0]);
          break;
      }
    }
    return infos;
  }

  static InstObject* instObject(const ModelType& type, const ModelObject& o) {
    const int32_t count = static_cast<int32_t>(type.features.size());
    OmfValue* values = new OmfValue[count];
    for (int32_t i = 0; i < count; ++i) {
      switch (type.features[i].kind) {
        case kInteger:
          values[i] = OmfValue(kEVInt, o.values[i].number);
          break;
        case kString:
          values[i] = OmfValue(o.values[i].text);
          break;
        case kEnumeration:
          values[i] = OmfValue(kEVEnum, o.values[i].number);
          break;
      }
    }
    SetOfMonads* som = new SetOfMonads();
    for (monad_m m : o.monads) {
      som->add(m, m);
    }
    return new InstObject(o.id, som, values, count, true);
  }

  std::vector<ModelObject> m_objects;
  monad_m m_heldFirst = MAX_MONAD;
  monad_m m_heldLast = 0;
};

/*
 * Queries.
 */

inline int32_t featureIndex(int32_t type, const std::string& name) {
  const std::vector<ModelFeature>& features = types()[type].features;
  for (size_t i = 0; i < features.size(); ++i) {
    if (name == features[i].name) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

/* Operators in the order of their codes. */
enum eOp { kEq, kLt, kGt, kNe, kLe, kGe, kMatch, kNoMatch, kIn };
inline const char* opText(eOp op) {
  static const char* const texts[] = {"=", "<", ">", "<>", "<=", ">=", "~", "!~", "IN"};
  return texts[op];
}

typedef std::map<std::string, const ModelObject*> Bindings;

/* A feature constraint: a comparison, or AND, OR, NOT of others. */
struct Constraint {
  enum eKind { kCompare, kAnd, kOr, kNot };
  eKind kind = kCompare;
  /* kCompare */
  std::string feature;
  eOp op = kEq;
  bool isList = false;
  std::vector<int32_t> list; /* IN: integers or enumeration values */
  ModelValue value;          /* a single value */
  std::string reference;     /* ref.feature as the value, when not empty */
  std::string referenceFeature;
  /* kAnd, kOr (left, right), kNot (left) */
  std::unique_ptr<Constraint> left;
  std::unique_ptr<Constraint> right;
};

struct BlockString;

/* One block: an object block (plain or NOTEXIST), a gap, an optional gap
 * or a power block. */
struct Block {
  enum eKind { kOptGap, kGap, kObject, kNotExist, kPower };
  eKind kind = kObject;
  /* object blocks */
  int32_t type = kWord;
  std::string reference; /* AS name */
  int32_t retrieval = 1; /* 0 noretrieve, 1 retrieve, 2 focus */
  int32_t firstLast = 3; /* 0 first, 1 last, 2 first and last, 3 none */
  std::unique_ptr<Constraint> constraint;
  /* object and gap blocks */
  std::unique_ptr<BlockString> inner;
  /* power blocks */
  int32_t lower = 0;
  int32_t upper = kNoLimit;
  std::string powerText; /* as written */
  /* set by the evaluator's preparation: the first block of its context */
  bool isFirst = false;
};

/* A sequence element: one block, or a bracketed block string. */
struct Element {
  std::unique_ptr<Block> block;
  std::unique_ptr<BlockString> bracket;
  bool adjacentToNext = false; /* "!" before the next element */
};

typedef std::vector<Element> Sequence;

struct BlockString {
  std::vector<Sequence> alternatives;
};

/*
 * Text forms.
 */

/* A string as TQL reads it: between single quotes, where every byte
 * stands for itself, or, when it holds a single quote, between double
 * quotes with escapes. */
inline std::string quoted(const std::string& text) {
  if (text.find('\'') == std::string::npos) {
    return "'" + text + "'";
  }
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
    }
    out += c;
  }
  return out + "\"";
}

inline std::string constraintText(const Constraint& c, int32_t type) {
  switch (c.kind) {
    case Constraint::kAnd:
      return constraintText(*c.left, type) + " AND " + constraintText(*c.right, type);
    case Constraint::kOr:
      return "(" + constraintText(*c.left, type) + " OR " + constraintText(*c.right, type) +
             ")";
    case Constraint::kNot:
      return "NOT " + constraintText(*c.left, type);
    case Constraint::kCompare:
      break;
  }
  std::string text = c.feature + " " + opText(c.op) + " ";
  if (!c.reference.empty()) {
    return text + c.reference + "." + c.referenceFeature;
  }
  const ModelFeature& f = types()[type].features[featureIndex(type, c.feature)];
  if (c.isList) {
    text += "(";
    for (size_t i = 0; i < c.list.size(); ++i) {
      text += i == 0 ? "" : ", ";
      text += f.kind == kEnumeration ? enumerationNamed(f.enumeration).constants[c.list[i]]
                                     : std::to_string(c.list[i]);
    }
    return text + ")";
  }
  switch (f.kind) {
    case kInteger:
      return text + std::to_string(c.value.number);
    case kEnumeration:
      return text + enumerationNamed(f.enumeration).constants[c.value.number];
    case kString:
      break;
  }
  return text + quoted(c.value.text);
}

inline std::string blockStringText(const BlockString& bs);

inline std::string blockText(const Block& b) {
  static const char* const retrieval[] = {" NORETRIEVE", "", " FOCUS"};
  static const char* const gap_retrieval[] = {"", " RETRIEVE", " FOCUS"};
  static const char* const first_last[] = {" FIRST", " LAST", " FIRST AND LAST", ""};
  switch (b.kind) {
    case Block::kPower:
      return b.powerText;
    case Block::kOptGap:
    case Block::kGap: {
      std::string text = b.kind == Block::kGap ? "[gap" : "[gap?";
      text += gap_retrieval[b.retrieval];
      if (b.inner) {
        text += " " + blockStringText(*b.inner);
      }
      return text + "]";
    }
    case Block::kObject:
    case Block::kNotExist:
      break;
  }
  std::string text = b.kind == Block::kNotExist ? "NOTEXIST [" : "[";
  text += types()[b.type].name;
  if (!b.reference.empty()) {
    text += " AS " + b.reference;
  }
  text += retrieval[b.retrieval];
  text += first_last[b.firstLast];
  if (b.constraint) {
    text += " " + constraintText(*b.constraint, b.type);
  }
  if (b.inner) {
    text += " " + blockStringText(*b.inner);
  }
  return text + "]";
}

inline std::string blockStringText(const BlockString& bs) {
  std::string text;
  for (size_t a = 0; a < bs.alternatives.size(); ++a) {
    if (a > 0) {
      text += " OR ";
    }
    const Sequence& seq = bs.alternatives[a];
    for (size_t i = 0; i < seq.size(); ++i) {
      if (i > 0) {
        text += seq[i - 1].adjacentToNext ? " ! " : " ";
      }
      text += seq[i].block ? blockText(*seq[i].block)
                           : "[" + blockStringText(*seq[i].bracket) + "]";
    }
  }
  return text;
}

/*
 * Results: a sheaf is failed, or a list of straws of matched objects.
 */

struct ModelSheaf;

struct ModelMatch {
  enum eKind { kObjectMatch, kGapMatch, kEmptyMatch };
  eKind kind = kEmptyMatch;
  const ModelObject* object = nullptr;
  int32_t retrieval = 0;
  Monads monads;
  std::shared_ptr<ModelSheaf> inner; /* null when its block has no inner blocks */
};

struct ModelStraw {
  std::vector<ModelMatch> matches;
  monad_m last = 0;
};

struct ModelSheaf {
  bool failed = true;
  std::vector<ModelStraw> straws;
};

inline std::string monadsText(const Monads& monads) {
  std::string text;
  auto it = monads.begin();
  while (it != monads.end()) {
    const monad_m first = *it;
    monad_m last = first;
    while (++it != monads.end() && *it == last + 1) {
      ++last;
    }
    text += (text.empty() ? "" : ",") + std::to_string(first);
    if (last != first) {
      text += "-" + std::to_string(last);
    }
  }
  return "{" + text + "}";
}

inline std::string sheafText(const ModelSheaf& sheaf) {
  if (sheaf.failed) {
    return "FAIL";
  }
  std::string text = "(";
  for (const ModelStraw& straw : sheaf.straws) {
    text += "<";
    for (const ModelMatch& mo : straw.matches) {
      if (mo.kind == ModelMatch::kObjectMatch) {
        text += " " + std::string(types()[mo.object->type].name) + "#" +
                std::to_string(mo.object->id);
      } else {
        text += mo.kind == ModelMatch::kGapMatch ? " gap" : " empty";
      }
      text += monadsText(mo.monads);
      if (mo.inner) {
        text += "[" + sheafText(*mo.inner) + "]";
      }
    }
    text += " >";
  }
  return text + ")";
}

/* The engine's sheaf in the same form. */
inline std::string engineSheafText(const Sheaf* sheaf) {
  if (sheaf == nullptr) {
    return "NO SHEAF";
  }
  if (sheaf->isFail()) {
    return "FAIL";
  }
  std::string text = "(";
  SheafConstIterator straws = sheaf->constIterator();
  while (straws.hasNext()) {
    const Straw* straw = straws.next();
    text += "<";
    StrawConstIterator mos = straw->constIterator();
    while (mos.hasNext()) {
      const MatchedObject* mo = mos.next();
      if (mo->isObject()) {
        text += " " + mo->getObjectTypeName() + "#" + std::to_string(mo->getID_D());
      } else {
        text += mo->getKind() == kMOEmpty ? " empty" : " gap";
      }
      Monads monads;
      const SetOfMonads som = mo->getMonads();
      SOMConstIterator ranges = som.constIterator();
      while (ranges.hasNext()) {
        const MonadSetElement& range = ranges.next();
        for (monad_m m = range.first(); m <= range.last(); ++m) {
          monads.insert(m);
        }
      }
      text += monadsText(monads);
      if (mo->getSheaf() != nullptr) {
        text += "[" + engineSheafText(mo->getSheaf()) + "]";
      }
    }
    text += " >";
  }
  return text + ")";
}

/*
 * The evaluator.
 */

class Evaluator {
public:
  Evaluator(const ModelDatabase& db, int32_t max_range)
      : m_db(db), m_maxRange(max_range), m_allFirst(db.minMonad()), m_allLast(db.maxMonad()) {}

  /* The answer of a query over the monads of the IN clause (all monads
   * when absent).  The tree is prepared in place first (optional gaps
   * inserted, first blocks marked), as the engine's passes do. */
  ModelSheaf evaluate(BlockString& query, const Monads* in_set) {
    prepare(query, true);
    Monads substrate;
    for (monad_m m = m_allFirst; m <= m_allLast && m_allFirst <= m_allLast; ++m) {
      if (in_set == nullptr || in_set->count(m) != 0) {
        substrate.insert(m);
      }
    }
    if (substrate.empty()) {
      return ModelSheaf();
    }
    return blocks(query, *substrate.begin(), *substrate.rbegin(), substrate, Bindings());
  }

private:
  /* Optional gaps between elements not joined by "!" (where insertion is
   * on: everywhere except inside gap blocks and inside objects of one
   * range), and the first-in-context marks. */
  void prepare(BlockString& bs, bool insert_gaps) {
    for (Sequence& seq : bs.alternatives) {
      if (!seq.empty() && seq[0].block) {
        seq[0].block->isFirst = true;
      }
      for (Element& e : seq) {
        if (e.bracket) {
          prepare(*e.bracket, insert_gaps);
        } else if (e.block->inner) {
          const bool inner_gaps =
              e.block->kind == Block::kOptGap || e.block->kind == Block::kGap
                  ? false
                  : types()[e.block->type].rangeType == kORTMultipleRange;
          prepare(*e.block->inner, inner_gaps);
        }
      }
      if (!insert_gaps) {
        continue;
      }
      Sequence with_gaps;
      for (size_t i = 0; i < seq.size(); ++i) {
        const bool insert = i + 1 < seq.size() && !seq[i].adjacentToNext &&
                            !isGapOrPower(seq[i]) && !isGapOrPower(seq[i + 1]);
        with_gaps.push_back(std::move(seq[i]));
        if (insert) {
          Element gap;
          gap.block.reset(new Block());
          gap.block->kind = Block::kOptGap;
          gap.block->retrieval = 0;
          with_gaps.push_back(std::move(gap));
        }
      }
      seq = std::move(with_gaps);
    }
  }

  static bool isGapOrPower(const Element& e) {
    return e.block && (e.block->kind == Block::kOptGap || e.block->kind == Block::kGap ||
                       e.block->kind == Block::kPower);
  }

  /* The inner blocks of an object or a gap: the query's max range bounds
   * the power blocks of the outermost context only. */
  ModelSheaf innerBlocks(const BlockString& bs, monad_m u_first, monad_m u_last,
                         const Monads& su, const Bindings& bindings) {
    const int32_t outer_range = m_maxRange;
    m_maxRange = kNoLimit;
    ModelSheaf sheaf = blocks(bs, u_first, u_last, su, bindings);
    m_maxRange = outer_range;
    return sheaf;
  }

  /* A context: every start monad, the straws found there with only their
   * retrieved matches. */
  ModelSheaf blocks(const BlockString& bs, monad_m u_first, monad_m u_last, const Monads& su,
                    const Bindings& bindings) {
    ModelSheaf sheaf;
    if (su.empty()) {
      return sheaf;
    }
    for (monad_m m : startMonads(bs, u_first, u_last, su, *su.begin())) {
      std::vector<ModelStraw> found = blockString(bs, u_first, u_last, su, m, bindings);
      if (found.empty()) {
        continue;
      }
      sheaf.failed = false;
      for (ModelStraw& straw : found) {
        ModelStraw kept;
        for (ModelMatch& mo : straw.matches) {
          if (mo.kind != ModelMatch::kEmptyMatch && mo.retrieval != 0) {
            kept.matches.push_back(std::move(mo));
          }
        }
        if (!kept.matches.empty()) {
          sheaf.straws.push_back(std::move(kept));
        }
      }
    }
    return sheaf;
  }

  /* Where a block string may begin, from start on. */
  std::set<monad_m> startMonads(const BlockString& bs, monad_m u_first, monad_m u_last,
                                const Monads& su, monad_m start) {
    std::set<monad_m> starts;
    for (const Sequence& seq : bs.alternatives) {
      const Element& e = seq.front();
      std::set<monad_m> more;
      if (e.bracket) {
        more = startMonads(*e.bracket, u_first, u_last, su, start);
      } else if (e.block->kind == Block::kOptGap) {
        for (monad_m m = std::max(start, u_first); m <= u_last; ++m) more.insert(m);
      } else if (e.block->kind == Block::kGap) {
        for (monad_m m : gapMonads(su)) {
          if (m >= start) more.insert(m);
        }
      } else {
        for (monad_m m : su) {
          if (m >= start && m >= m_allFirst && m <= m_allLast) more.insert(m);
        }
      }
      starts.insert(more.begin(), more.end());
    }
    return starts;
  }

  static std::vector<monad_m> gapMonads(const Monads& su) {
    std::vector<monad_m> gaps;
    if (su.empty()) {
      return gaps;
    }
    for (monad_m m = *su.begin(); m <= *su.rbegin(); ++m) {
      if (su.count(m) == 0) gaps.push_back(m);
    }
    return gaps;
  }

  std::vector<ModelStraw> blockString(const BlockString& bs, monad_m u_first, monad_m u_last,
                                      const Monads& su, monad_m sm, const Bindings& bindings) {
    std::vector<ModelStraw> all;
    for (const Sequence& seq : bs.alternatives) {
      std::vector<ModelStraw> some = sequence(seq, 0, u_first, u_last, su, sm, bindings);
      for (ModelStraw& s : some) all.push_back(std::move(s));
    }
    return all;
  }

  /* The straw s followed by t: t's last monad stays the straw's. */
  static ModelStraw joined(const ModelStraw& s, const ModelStraw& t) {
    ModelStraw straw = s;
    straw.matches.insert(straw.matches.end(), t.matches.begin(), t.matches.end());
    straw.last = t.last;
    return straw;
  }

  /* What a matched element declares for the elements after it. */
  static Bindings boundAfter(const Element& e, const ModelStraw& s, const Bindings& bindings) {
    Bindings after = bindings;
    if (e.block && e.block->kind == Block::kObject && !e.block->reference.empty()) {
      after[e.block->reference] = s.matches.front().object;
    }
    return after;
  }

  std::vector<ModelStraw> sequence(const Sequence& seq, size_t i, monad_m u_first,
                                   monad_m u_last, const Monads& su, monad_m sm,
                                   const Bindings& bindings) {
    const Element& e = seq[i];
    std::vector<ModelStraw> first = element(e, u_first, u_last, su, sm, bindings);
    if (i + 1 == seq.size()) {
      return first;
    }
    std::vector<ModelStraw> result;
    const Element& next = seq[i + 1];
    const bool power = next.block && next.block->kind == Block::kPower;
    for (const ModelStraw& s : first) {
      const Bindings after = boundAfter(e, s, bindings);
      if (!power) {
        for (const ModelStraw& t :
             sequence(seq, i + 1, u_first, u_last, su, s.last + 1, after)) {
          result.push_back(joined(s, t));
        }
        continue;
      }
      const int32_t upper = std::min(next.block->upper, m_maxRange);
      const int32_t lower = std::min(next.block->lower, upper);
      const int64_t e_start = int64_t(s.last) + 1 + lower;
      Monads su_rest;
      for (monad_m m : su) {
        if (m >= e_start) su_rest.insert(m);
      }
      if (su_rest.empty() || e_start > u_last) {
        continue;
      }
      const int64_t latest =
          upper == kNoLimit
              ? int64_t(*su_rest.rbegin())
              : std::min<int64_t>(*su_rest.rbegin(), int64_t(s.last) + upper + 1);
      BlockString after_power;
      for (monad_m u : startMonads(*nextAsBlockString(seq, i + 2, after_power), u_first,
                                   u_last, su, static_cast<monad_m>(e_start))) {
        if (u > latest) {
          break;
        }
        for (const ModelStraw& t : sequence(seq, i + 2, u_first, u_last, su, u, after)) {
          result.push_back(joined(s, t));
        }
      }
    }
    return result;
  }

  /* The element at i as the first of a block string of its own, for its
   * start monads; holder keeps what has to be built. */
  static const BlockString* nextAsBlockString(const Sequence& seq, size_t i,
                                              BlockString& holder) {
    if (seq[i].bracket) {
      return seq[i].bracket.get();
    }
    holder.alternatives.resize(1);
    Element e;
    e.block.reset(new Block());
    e.block->kind = seq[i].block->kind;
    holder.alternatives[0].push_back(std::move(e));
    return &holder;
  }

  std::vector<ModelStraw> element(const Element& e, monad_m u_first, monad_m u_last,
                                  const Monads& su, monad_m sm, const Bindings& bindings) {
    if (e.bracket) {
      return blockString(*e.bracket, u_first, u_last, su, sm, bindings);
    }
    const Block& b = *e.block;
    std::vector<ModelStraw> result;
    switch (b.kind) {
      case Block::kOptGap:
      case Block::kGap: {
        ModelMatch mo;
        if (gap(b, su, sm, bindings, mo)) {
          ModelStraw straw;
          straw.last = mo.monads.empty() ? sm - 1 : *mo.monads.rbegin();
          straw.matches.push_back(std::move(mo));
          result.push_back(std::move(straw));
        }
        return result;
      }
      case Block::kObject:
        return objects(b, u_first, u_last, su, sm, bindings);
      case Block::kNotExist:
        return notExist(b, u_first, u_last, su, sm, bindings);
      case Block::kPower:
        break;
    }
    return result;
  }

  static ModelStraw emptyStraw(monad_m sm) {
    ModelStraw straw;
    ModelMatch mo;
    mo.kind = ModelMatch::kEmptyMatch;
    mo.monads.insert(sm - 1);
    straw.matches.push_back(mo);
    straw.last = sm - 1;
    return straw;
  }

  /* A gap of su begins at sm: sm - 1 is in su, sm is not, and more of su
   * follows.  An optional gap gives an empty match elsewhere. */
  bool gap(const Block& b, const Monads& su, monad_m sm, const Bindings& bindings,
           ModelMatch& mo) {
    const auto after = su.upper_bound(sm);
    const bool begins = su.count(sm - 1) != 0 && su.count(sm) == 0 && after != su.end();
    if (!begins) {
      if (b.kind == Block::kOptGap) {
        mo = emptyStraw(sm).matches.front();
        return true;
      }
      return false;
    }
    const monad_m g = *after - 1;
    Monads range;
    for (monad_m m = sm; m <= g; ++m) range.insert(m);
    mo.kind = ModelMatch::kGapMatch;
    mo.retrieval = b.retrieval;
    mo.monads = range;
    if (b.inner) {
      mo.inner = std::make_shared<ModelSheaf>(innerBlocks(*b.inner, sm, g, range, bindings));
      if (mo.inner->failed) {
        return false;
      }
    }
    return true;
  }

  std::vector<ModelStraw> objects(const Block& b, monad_m u_first, monad_m u_last,
                                  const Monads& su, monad_m sm, const Bindings& bindings) {
    (void)u_first;
    (void)u_last;
    std::vector<ModelStraw> result;
    for (const ModelObject& o : m_db.objects()) {
      if (o.type != b.type || o.first() != sm) {
        continue;
      }
      const bool first_ok = o.first() == *su.begin();
      const bool last_ok = o.last() == *su.rbegin();
      if ((b.firstLast == 0 && !first_ok) || (b.firstLast == 1 && !last_ok) ||
          (b.firstLast == 2 && !(first_ok && last_ok))) {
        continue;
      }
      if (!std::includes(su.begin(), su.end(), o.monads.begin(), o.monads.end())) {
        continue;
      }
      Bindings own = bindings;
      if (!b.reference.empty()) {
        own[b.reference] = &o;
      }
      if (b.constraint && !holds(*b.constraint, o, own)) {
        continue;
      }
      ModelMatch mo;
      mo.kind = ModelMatch::kObjectMatch;
      mo.object = &o;
      mo.retrieval = b.retrieval;
      mo.monads = o.monads;
      if (b.inner) {
        mo.inner = std::make_shared<ModelSheaf>(
            innerBlocks(*b.inner, o.first(), o.last(), o.monads, own));
        if (mo.inner->failed) {
          continue;
        }
      }
      ModelStraw straw;
      straw.last = o.last();
      straw.matches.push_back(std::move(mo));
      result.push_back(std::move(straw));
    }
    return result;
  }

  /* No matching object anywhere in the context (for the first block of a
   * context) or from sm on. */
  std::vector<ModelStraw> notExist(const Block& b, monad_m u_first, monad_m u_last,
                                   const Monads& su, monad_m sm, const Bindings& bindings) {
    const monad_m from = b.isFirst ? u_first : sm;
    Monads su_rest;
    for (monad_m m : su) {
      if (m >= from) su_rest.insert(m);
    }
    std::vector<ModelStraw> result;
    for (monad_m m : su_rest) {
      if (m < m_allFirst || m > m_allLast) {
        continue;
      }
      for (const ModelObject& o : m_db.objects()) {
        if (o.type == b.type && o.first() == m &&
            matchesAt(b, o, std::max(from, u_first), u_last, su_rest, bindings)) {
          return result;
        }
      }
    }
    result.push_back(emptyStraw(sm));
    return result;
  }

  /* Whether o would match block b in the context (used by NOTEXIST). */
  bool matchesAt(const Block& b, const ModelObject& o, monad_m u_first, monad_m u_last,
                 const Monads& su, const Bindings& bindings) {
    (void)u_first;
    (void)u_last;
    if (su.empty()) {
      return false;
    }
    const bool first_ok = o.first() == *su.begin();
    const bool last_ok = o.last() == *su.rbegin();
    if ((b.firstLast == 0 && !first_ok) || (b.firstLast == 1 && !last_ok) ||
        (b.firstLast == 2 && !(first_ok && last_ok))) {
      return false;
    }
    if (!std::includes(su.begin(), su.end(), o.monads.begin(), o.monads.end())) {
      return false;
    }
    if (b.constraint && !holds(*b.constraint, o, bindings)) {
      return false;
    }
    if (b.inner) {
      return !innerBlocks(*b.inner, o.first(), o.last(), o.monads, bindings).failed;
    }
    return true;
  }

  /* Whether the pattern matches somewhere in the subject; POSIX extended
   * expressions read the test's patterns as PCRE does, byte for byte. */
  static bool searches(const std::string& pattern, const std::string& subject) {
    regex_t compiled;
    if (regcomp(&compiled, pattern.c_str(), REG_EXTENDED | REG_NOSUB) != 0) {
      return false;
    }
    const bool found = regexec(&compiled, subject.c_str(), 0, nullptr, 0) == 0;
    regfree(&compiled);
    return found;
  }

  /* Comparisons read o's value, and a reference's value from the object
   * bound to its name. */
  bool holds(const Constraint& c, const ModelObject& o, const Bindings& bindings) {
    switch (c.kind) {
      case Constraint::kAnd:
        return holds(*c.left, o, bindings) && holds(*c.right, o, bindings);
      case Constraint::kOr:
        return holds(*c.left, o, bindings) || holds(*c.right, o, bindings);
      case Constraint::kNot:
        return !holds(*c.left, o, bindings);
      case Constraint::kCompare:
        break;
    }
    const int32_t index = featureIndex(o.type, c.feature);
    const ModelFeature& f = types()[o.type].features[index];
    const ModelValue& v = o.values[index];
    if (c.isList) {
      return std::find(c.list.begin(), c.list.end(), v.number) != c.list.end();
    }
    ModelValue other = c.value;
    if (!c.reference.empty()) {
      const ModelObject* bound = bindings.at(c.reference);
      other = bound->values[featureIndex(bound->type, c.referenceFeature)];
    }
    if (c.op == kMatch || c.op == kNoMatch) {
      const bool found = searches(other.text, v.text);
      return c.op == kMatch ? found : !found;
    }
    const int order = f.kind == kString
                          ? v.text.compare(other.text)
                          : (v.number < other.number ? -1 : v.number > other.number);
    switch (c.op) {
      case kEq:
        return order == 0;
      case kLt:
        return order < 0;
      case kGt:
        return order > 0;
      case kNe:
        return order != 0;
      case kLe:
        return order <= 0;
      case kGe:
        return order >= 0;
      default:
        return false;
    }
  }

  const ModelDatabase& m_db;
  int32_t m_maxRange;
  monad_m m_allFirst;
  monad_m m_allLast;
};

}  // namespace query_model

#endif
