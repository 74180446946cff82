/*
 * Databases with objects for the TQL case files, made through the database
 * layer (object types, enumerations and objects in bulk) on the database of
 * an engine environment before the case's text runs.  A case names its
 * fixture with "@@ fixture <name>".
 *
 * "corpus": two enumerations; six words at monads 1 to 6 (single monads:
 * surface, len, psp, parent), three phrases of one or two ranges (kind,
 * span, a set-of-monads feature, head) and an empty object type clause;
 * "big": numbers whose sum leaves 32 bits; "inverted": the corpus with its
 * smallest monad stored above its largest, so that the set of all monads
 * cannot be made.
 */
#ifndef SUPPORT_TQL_FIXTURES_H
#define SUPPORT_TQL_FIXTURES_H

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/omf_value.h"
#include "monadex/omfdb/infos.h"
#include "monadex/omfdb/inst_object.h"
#include "monadex/omfdb/omfdb.h"

namespace tql_fixtures {

/* One object: its id_d, its monads as text ("{ 1-2, 5 }") and its values. */
struct FixtureObject {
  id_d_t id_d;
  const char* monads;
  std::vector<OmfValue> values;
};

inline bool createEnumeration(OmfDB& db, const std::string& name,
                              const std::vector<std::string>& constants, id_d_t& enum_id) {
  if (!db.createEnum(name, enum_id)) {
    return false;
  }
  for (size_t i = 0; i < constants.size(); ++i) {
    const int32_t value = static_cast<int32_t>(i) + 1;
    if (!db.createEnumConst(enum_id, name, EnumConstInfo(constants[i], value, i == 0))) {
      return false;
    }
  }
  return true;
}

/* The type with its features and objects, in one bulk write. */
inline bool createObjectsOfType(OmfDB& db, const std::string& name,
                                const std::list<FeatureInfo>& features,
                                eObjectRangeType range_type,
                                const std::vector<FixtureObject>& objects) {
  id_d_t type_id = NIL;
  if (!db.createObjectType(name, features, range_type, kMUTWithoutUniqueMonads, type_id)) {
    return false;
  }
  std::list<InstObject*> made;
  for (const FixtureObject& object : objects) {
    SetOfMonads* monads = new SetOfMonads();
    monads->fromString(object.monads);
    OmfValue* values = new OmfValue[object.values.size()];
    for (size_t i = 0; i < object.values.size(); ++i) {
      values[i] = object.values[i];
    }
    made.push_back(new InstObject(object.id_d, monads, values,
                                  static_cast<int32_t>(object.values.size()), true));
  }
  int32_t count = 0;
  const bool written = db.createObjects(name, type_id, features, made, range_type, count);
  for (InstObject* object : made) {
    delete object;
  }
  return written;
}

inline OmfValue text(const char* value) { return OmfValue(std::string(value)); }
inline OmfValue number(int32_t value) { return OmfValue(kEVInt, value); }
inline OmfValue enumValue(int32_t value) { return OmfValue(kEVEnum, value); }
inline OmfValue id_d(id_d_t value) { return OmfValue(kEVID_D, value); }
inline OmfValue monads(const char* text) {
  SetOfMonads set;
  set.fromString(text);
  return OmfValue(set);
}

inline bool buildCorpus(OmfDB& db) {
  id_d_t psp = NIL;
  id_d_t gender = NIL;
  if (!createEnumeration(db, "psp", {"noun", "verb", "article", "adjective"}, psp) ||
      !createEnumeration(db, "gender", {"masculine", "feminine"}, gender)) {
    return false;
  }
  const std::list<FeatureInfo> word_features = {
      FeatureInfo("surface", "", FEATURE_TYPE_STRING, ""),
      FeatureInfo("len", "", FEATURE_TYPE_INTEGER, "0"),
      FeatureInfo("psp", "", psp | FEATURE_TYPE_ENUM, "noun"),
      FeatureInfo("parent", "", FEATURE_TYPE_ID_D, "0")};
  const std::vector<FixtureObject> words = {
      {1, "{ 1 }", {text("el"), number(2), enumValue(3), id_d(11)}},
      {2, "{ 2 }", {text("perro"), number(5), enumValue(1), id_d(11)}},
      {3, "{ 3 }", {text("come"), number(4), enumValue(2), id_d(12)}},
      {4, "{ 4 }", {text("la"), number(2), enumValue(3), id_d(13)}},
      {5, "{ 5 }", {text("carne"), number(5), enumValue(1), id_d(13)}},
      {6, "{ 6 }", {text("roja"), number(4), enumValue(4), id_d(13)}}};
  const std::list<FeatureInfo> phrase_features = {
      FeatureInfo("kind", "", FEATURE_TYPE_INTEGER, "0"),
      FeatureInfo("span", "", FEATURE_TYPE_SET_OF_MONADS, "{ }"),
      FeatureInfo("head", "", FEATURE_TYPE_ID_D, "0")};
  const std::vector<FixtureObject> phrases = {
      {11, "{ 1-2 }", {number(1), monads("{ 1-6 }"), id_d(2)}},
      {12, "{ 3 }", {number(2), monads("{ 3 }"), id_d(3)}},
      {13, "{ 4, 6 }", {number(1), monads("{ 5-6 }"), id_d(5)}}};
  return createObjectsOfType(db, "Word", word_features, kORTSingleMonad, words) &&
         createObjectsOfType(db, "Phrase", phrase_features, kORTMultipleRange, phrases) &&
         createObjectsOfType(db, "Clause", {}, kORTMultipleRange, {});
}

inline bool buildBig(OmfDB& db) {
  const std::list<FeatureInfo> features = {
      FeatureInfo("amount", "", FEATURE_TYPE_INTEGER, "0")};
  return createObjectsOfType(db, "Entry", features, kORTSingleMonad,
                             {{1, "{ 1 }", {number(2147483647)}},
                              {2, "{ 2 }", {number(2147483647)}},
                              {3, "{ 3 }", {number(3)}},
                              {4, "{ 4 }", {number(-2147483647 - 1)}},
                              {5, "{ 5 }", {number(-1)}}});
}

/* Builds the named fixture; an unknown name fails the test. */
inline void buildFixture(const std::string& name, OmfDB& db) {
  bool built = false;
  if (name == "corpus") {
    built = buildCorpus(db);
  } else if (name == "big") {
    built = buildBig(db);
  } else if (name == "inverted") {
    built = buildCorpus(db) && db.setMin_m(9, true) && db.setMax_m(2, true);
  } else {
    ADD_FAILURE() << "unknown fixture " << name;
    return;
  }
  EXPECT_TRUE(built) << name << ": " << db.errorMessage();
}

}  // namespace tql_fixtures

#endif
