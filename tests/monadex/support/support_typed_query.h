/*
 * A database whose object type Word has a feature of every type, and a
 * query over it taken through the checking passes (weed, symbol, type) the
 * way the driver runs them: for the tests of the type pass and of the
 * evaluation of feature comparisons.
 *
 * Word: surface (string FROM SET), lemma (ascii), pos (pos_e: verb 1,
 * noun 2), cas (case_e: nom 1), n (integer), head (id_d), nums (list of
 * integer), heads (list of id_d), poss (list of pos_e), cases (list of
 * case_e), span (set of monads).  Phrase has single-range objects,
 * Morpheme single-monad ones; neither has features.
 */
#ifndef SUPPORT_TYPED_QUERY_H
#define SUPPORT_TYPED_QUERY_H

#include <gtest/gtest.h>

#include <list>
#include <string>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "support_temp_folder.h"
#include "support_tql_parse.h"

inline void createTypedWordDatabase(const std::string& path) {
  SQLite3OmfDB maker("omf", "");
  ASSERT_TRUE(maker.createDatabase(path, kCSUTF8, "")) << maker.errorMessage();
  id_d_t pos = 0;
  ASSERT_TRUE(maker.createEnum("pos_e", pos)) << maker.errorMessage();
  ASSERT_TRUE(maker.createEnumConst(pos, "pos_e", EnumConstInfo("verb", 1, false)));
  ASSERT_TRUE(maker.createEnumConst(pos, "pos_e", EnumConstInfo("noun", 2, true)));
  id_d_t cas = 0;
  ASSERT_TRUE(maker.createEnum("case_e", cas)) << maker.errorMessage();
  ASSERT_TRUE(maker.createEnumConst(cas, "case_e", EnumConstInfo("nom", 1, true)));
  const std::list<FeatureInfo> word = {
      FeatureInfo("surface", "", FEATURE_TYPE_STRING | FEATURE_TYPE_FROM_SET, ""),
      FeatureInfo("lemma", "", FEATURE_TYPE_ASCII, ""),
      FeatureInfo("pos", "", pos | FEATURE_TYPE_ENUM, "2"),
      FeatureInfo("cas", "", cas | FEATURE_TYPE_ENUM, "1"),
      FeatureInfo("n", "", FEATURE_TYPE_INTEGER, "0"),
      FeatureInfo("head", "", FEATURE_TYPE_ID_D, "0"),
      FeatureInfo("nums", "", FEATURE_TYPE_LIST_OF_INTEGER, ""),
      FeatureInfo("heads", "", FEATURE_TYPE_LIST_OF_ID_D, ""),
      FeatureInfo("poss", "", pos | FEATURE_TYPE_LIST_OF_ENUM, ""),
      FeatureInfo("cases", "", cas | FEATURE_TYPE_LIST_OF_ENUM, ""),
      FeatureInfo("span", "", FEATURE_TYPE_SET_OF_MONADS, " { 1 } ")};
  id_d_t id = 0;
  ASSERT_TRUE(
      maker.createObjectType("Word", word, kORTMultipleRange, kMUTWithoutUniqueMonads, id))
      << maker.errorMessage();
  ASSERT_TRUE(
      maker.createObjectType("Phrase", {}, kORTSingleRange, kMUTUniqueFirstMonads, id));
  ASSERT_TRUE(
      maker.createObjectType("Morpheme", {}, kORTSingleMonad, kMUTWithoutUniqueMonads, id));
}

/* A suite of tests on one such database, made once for the suite. */
class TypedWordDatabaseTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    s_folder = new TempFolder();
    createTypedWordDatabase(s_folder->file("query.db"));
    s_db = new SQLite3OmfDB(s_folder->file("query.db"), "");
  }

  static void TearDownTestSuite() {
    delete s_db;
    s_db = nullptr;
    delete s_folder;
    s_folder = nullptr;
  }

  static inline TempFolder* s_folder = nullptr;
  static inline SQLite3OmfDB* s_db = nullptr;
};

struct CheckedQuery {
  bool db_success;
  bool valid;
  /* The error text; what went wrong before the type pass is prefixed with
   * the stage. */
  std::string messages;
};

/* Parses "SELECT ALL OBJECTS WHERE " + query into env and runs weed,
 * symbol and type on it; the statement stays in env. */
inline CheckedQuery checkQuery(TQLExecEnv& env, const std::string& query) {
  if (parseStatement(env, "SELECT ALL OBJECTS WHERE " + query + " GO") != kParseSuccess) {
    return {true, false, "parse: " + env.getError().getError()};
  }
  bool valid = true;
  env.getStatement()->weed(valid);
  if (valid && !env.getStatement()->symbol(valid)) {
    return {false, valid, "symbol: " + env.getError().getError()};
  }
  if (!valid) {
    return {true, false, "before type: " + env.getError().getError()};
  }
  const bool db_success = env.getStatement()->type(valid);
  return {db_success, valid, env.getError().getError()};
}

#endif
