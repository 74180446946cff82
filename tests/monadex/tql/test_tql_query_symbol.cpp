/*
 * The symbol pass of topographic queries and the object-reference walks,
 * over a database with three object types: the messages of names that do
 * not exist and of references that cross an export barrier, what the pass
 * fills into the tree, and the database failures.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <set>
#include <string>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_feature.h"
#include "monadex/query/tql_feature_constraints.h"
#include "monadex/query/tql_object.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "support_temp_folder.h"
#include "support_tql_parse.h"

namespace {

// The string feature type, named once for the three object types that use it.
const FEATURE_TYPE kStringFeature = FEATURE_TYPE_STRING;

/* Fails the one operation it is told to fail. */
class FailingDB : public SQLite3OmfDB {
public:
  using SQLite3OmfDB::SQLite3OmfDB;

  // Name of the one overridden method to fail. SetUp empties it before each test, and while it is
  // empty nothing fails.
  std::string failing;

  // Returns false before the base is called when this method is named, so the out parameters stay
  // as the caller left them. Otherwise the base's answer passes through. The other five overrides
  // follow the same pattern.
  bool objectTypeExists(const std::string& name, bool& exists, id_d_t& id,
                        eObjectRangeType& range, eMonadUniquenessType& uniqueness) override {
    return failing != "objectTypeExists" &&
           SQLite3OmfDB::objectTypeExists(name, exists, id, range, uniqueness);
  }
  bool getLargestObjectLength(const std::string& name, eObjectRangeType range,
                              int32_t& length) override {
    return failing != "getLargestObjectLength" &&
           SQLite3OmfDB::getLargestObjectLength(name, range, length);
  }
  bool featureExists(const std::string& name, id_d_t id, bool& exists, FEATURE_TYPE& type,
                     std::string& default_value, bool& is_computed) override {
    return failing != "featureExists" &&
           SQLite3OmfDB::featureExists(name, id, exists, type, default_value, is_computed);
  }
  bool enumExistsById(id_d_t id, bool& exists, std::string& name) override {
    return failing != "enumExistsById" && SQLite3OmfDB::enumExistsById(id, exists, name);
  }
  bool enumConstExists(const std::string& name, id_d_t id, bool& exists, int32_t& value,
                       bool& is_default) override {
    return failing != "enumConstExists" &&
           SQLite3OmfDB::enumConstExists(name, id, exists, value, is_default);
  }
  bool getEnumConstants(id_d_t id, std::list<EnumConstInfo>& constants) override {
    return failing != "getEnumConstants" && SQLite3OmfDB::getEnumConstants(id, constants);
  }
};

/* Word, Phrase and Morpheme with features of every kind; made once. */
class QuerySymbol : public ::testing::Test {
protected:
  // Runs once for the whole suite. A plain SQLite3OmfDB builds the database file in a temporary
  // folder, and only afterwards is a FailingDB opened on it, so the failing field cannot disturb
  // the building. The ids of pos_e and of Word come back through s_pos and s_word for the tests to
  // compare against.
  static void SetUpTestSuite() {
    s_folder = new TempFolder();
    const std::string path = s_folder->file("query.db");
    SQLite3OmfDB maker("omf", "");
    ASSERT_TRUE(maker.createDatabase(path, kCSUTF8, "")) << maker.errorMessage();
    // pos_e holds verb = 1 and noun = 2, with noun the default. case_e below holds nom = 1, the
    // default, and acc = 2, so value 2 reads noun in one and acc in the other.
    ASSERT_TRUE(maker.createEnum("pos_e", s_pos)) << maker.errorMessage();
    ASSERT_TRUE(maker.createEnumConst(s_pos, "pos_e", EnumConstInfo("verb", 1, false)));
    ASSERT_TRUE(maker.createEnumConst(s_pos, "pos_e", EnumConstInfo("noun", 2, true)));
    id_d_t case_enum = 0;
    ASSERT_TRUE(maker.createEnum("case_e", case_enum)) << maker.errorMessage();
    ASSERT_TRUE(maker.createEnumConst(case_enum, "case_e", EnumConstInfo("nom", 1, true)));
    ASSERT_TRUE(maker.createEnumConst(case_enum, "case_e", EnumConstInfo("acc", 2, false)));
    // Word carries string, ascii, enumeration and list of enumeration over pos_e, a second
    // enumeration, integer, list of integer and a set of monads. An enumeration feature's type is
    // the enumeration's id OR-ed with the kind flag.
    const std::list<FeatureInfo> word = {
        FeatureInfo("surface", "", kStringFeature, ""),
        FeatureInfo("lemma", "", FEATURE_TYPE_ASCII, ""),
        FeatureInfo("pos", "", s_pos | FEATURE_TYPE_ENUM, "2"),
        FeatureInfo("cas", "", case_enum | FEATURE_TYPE_ENUM, "1"),
        FeatureInfo("n", "", FEATURE_TYPE_INTEGER, "0"),
        FeatureInfo("nums", "", FEATURE_TYPE_LIST_OF_INTEGER, ""),
        FeatureInfo("poss", "", s_pos | FEATURE_TYPE_LIST_OF_ENUM, ""),
        FeatureInfo("span", "", FEATURE_TYPE_SET_OF_MONADS, " { 1 } ")};
    id_d_t id = 0;
    // The three types differ in range type and uniqueness, which WhatTheDatabaseTells reads back
    // per block. Only Word's id is kept; the others land in the scratch id.
    ASSERT_TRUE(maker.createObjectType("Word", word, kORTMultipleRange,
                                       kMUTWithoutUniqueMonads, s_word))
        << maker.errorMessage();
    ASSERT_TRUE(maker.createObjectType("Phrase", {FeatureInfo("kind", "", kStringFeature, "")},
                                       kORTSingleRange, kMUTUniqueFirstMonads, id));
    ASSERT_TRUE(maker.createObjectType("Morpheme",
                                       {FeatureInfo("gloss", "", kStringFeature, "")},
                                       kORTSingleMonad, kMUTWithoutUniqueMonads, id));
    s_db = new FailingDB(path, "");
  }

  // The database is deleted before the folder that holds its file.
  static void TearDownTestSuite() {
    delete s_db;
    delete s_folder;
  }

  // Cleared before each test, so a failure set by one test does not carry into the next.
  void SetUp() override { s_db->failing.clear(); }

  // db_success is the symbol pass's return, false on a database error. valid is false on a compile
  // error, and messages is the environment's error text. The two flags are independent: a database
  // failure leaves valid true.
  struct Outcome {
    bool db_success;
    bool valid;
    std::string messages;
  };

  /* Parses, weeds and symbol-checks "SELECT ALL OBJECTS WHERE " + query. */
  Outcome symbol(const std::string& query) {
    // Stops at the first stage that fails. A parse or weed failure comes back with db_success
    // true, valid false and its message prefixed by the stage. The symbol pass runs only on a
    // weeded statement.
    Outcome outcome{true, true, ""};
    if (parseStatement(m_env, "SELECT ALL OBJECTS WHERE " + query + " GO") != kParseSuccess) {
      return {true, false, "parse: " + m_env.getError().getError()};
    }
    m_env.getStatement()->weed(outcome.valid);
    if (!outcome.valid) {
      return {true, false, "weed: " + m_env.getError().getError()};
    }
    // The return value and the flag report different things. DatabaseFailures expects false here
    // with valid still true, while compileError expects true with valid false.
    outcome.db_success = m_env.getStatement()->symbol(outcome.valid);
    outcome.messages = m_env.getError().getError();
    return outcome;
  }

  /* The messages of a query that fails as a compile error. */
  std::string compileError(const std::string& query) {
    // The messages are returned even when the expectations fail, so the caller's comparison still
    // shows the text.
    const Outcome outcome = symbol(query);
    EXPECT_TRUE(outcome.db_success) << query;
    EXPECT_FALSE(outcome.valid) << query;
    return outcome.messages;
  }

  /* Checks a query that passes. */
  void passes(const std::string& query) {
    // A fatal failure here ends only this helper. The calling test goes on to read nodes, though
    // it is already marked failed.
    const Outcome outcome = symbol(query);
    ASSERT_TRUE(outcome.db_success) << query;
    ASSERT_TRUE(outcome.valid) << query << "\n" << outcome.messages;
    ASSERT_EQ(outcome.messages, "") << query;
  }

  // Numbers follow the node maps the tests spell out. block and expression cast unchecked, so the
  // number must name a node of that kind.
  QueryNode* node(int32_t number) { return m_env.getNodeFromNodeNumber(number); }
  ObjectBlock* block(int32_t number) { return static_cast<ObjectBlock*>(node(number)); }
  FFeatures* expression(int32_t number) { return static_cast<FFeatures*>(node(number)); }

  static TempFolder* s_folder;
  static FailingDB* s_db;
  static id_d_t s_pos;
  static id_d_t s_word;
  // Each test gets its own environment over the shared database, so parsed statements and messages
  // do not cross tests.
  TQLExecEnv m_env{s_db, nullptr};
};

TempFolder* QuerySymbol::s_folder = nullptr;
FailingDB* QuerySymbol::s_db = nullptr;
id_d_t QuerySymbol::s_pos = 0;
id_d_t QuerySymbol::s_word = 0;

// The tail of the export barrier message, after the reference's name; barrier() prepends the rest.
// Names print lower-cased, so a declaration written AS A is reported as barrier("a").
const char kBarrier[] =
    "' in such as way as to cross\nan \"export barrier\". An export barrier is either an OR "
    "construct,\na STAR construct, or an UnorderedGroup construct.\n";

std::string barrier(const std::string& name) {
  return "You have used the object reference '" + name + kBarrier;
}

}  // namespace

// Only the first fault of a query is reported. The second case stops at the unknown type Nothing
// before nosuch or x, and the IN list stops at acc before nosuch. Reference names are compared
// regardless of case, so AS w and AS W clash. A usage must come after its declaration, as the
// W.lemma case shows.
TEST_F(QuerySymbol, NamesThatDoNotResolve) {
  const struct {
    const char* query;
    std::string messages;
  } cases[] = {
      {"[Nothing]", "Object type name 'nothing' does not exist.\n"},
      {"[Word] [Nothing AS x GET nosuch] [Word n = x.n]",
       "Object type name 'nothing' does not exist.\n"},
      {"[Word GET surface, nosuch]",
       "Feature 'nosuch' does not exist for the given object type.\nCompiler error occurred "
       "while symbol checking\nobject block [word]\n"},
      {"[Word AS w] [Phrase AS W]",
       "Object reference W has already been declared once.  An object reference must not be "
       "declared more than once.\n"},
      {"[Phrase AS p [Word AS P]]",
       "Object reference P has already been declared once.  An object reference must not be "
       "declared more than once.\n"},
      {"[Word nosuch = 1]", "Feature nosuch does not exist on its enclosing object type.\n"},
      {"[Word n = 1 OR NOT (surface = 'x' AND gloss = 'y')]",
       "Feature gloss does not exist on its enclosing object type.\n"},
      {"[Word pos = acc]",
       "The enumeration constant acc does not exist\nin the enumeration of the feature.\n"},
      {"[Word pos IN (verb, acc, nosuch)]",
       "The enumeration constant acc does not exist\nin the enumeration of the feature.\n"},
      {"[Word n IN (verb, noun)]",
       "The feature 'n' is not an enumeration, yet the left-hand-side is a list of enumeration "
       "constants.\n"},
      {"[Word lemma = w.lemma]",
       "The object reference has not been declared in the object reference usage "
       "'w.lemma'.\n"},
      {"[Word lemma = W.lemma] [Word AS w]",
       "The object reference has not been declared in the object reference usage "
       "'W.lemma'.\n"},
      {"[Word AS w] [Phrase kind = W.nosuch]",
       "The feature does not exist on the object type of the object reference\nin the object "
       "reference usage 'W.nosuch'.\n"},
      {"[Word AS w] [Phrase kind IN w.first_monad(nosuch)]",
       "The feature does not exist on the object type of the object reference\nin the object "
       "reference usage 'w.first_monad(nosuch)'.\n"},
      {"[Word PART_OF(nosuch, SUBSTRATE)]",
       "The feature nosuch does not exist\non the object type of the object block with a "
       "monad set relation clause.\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compileError(c.query), c.messages) << c.query;
  }
}

/* OR, STAR, unordered groups and NOTEXIST keep their declarations to
 * themselves; gap blocks do not. */
TEST_F(QuerySymbol, ExportBarriers) {
  // Barriers block only the way out. A declaration made outside an OR or a NOTEXIST can be used
  // inside it. A reference declared and used within one starred element is fine. Using a reference
  // beyond the construct that declares it fails.
  const struct {
    const char* query;
    std::string messages; /* "" when the query passes */
  } cases[] = {
      {"[Word AS a] OR [Word n = a.n]", barrier("a")},
      {"[[Word AS A] OR [Word]] [Word n = A.n]", barrier("a")},
      {"[[Word] OR [Word AS a]] [Word n = a.n]", barrier("a")},
      {"[[Word AS a]]* [Word n = a.n]", barrier("a")},
      {"[UNORDEREDGROUP [Word AS a] [Word n = a.n]]", barrier("a")},
      {"NOTEXIST [Word AS a] [Word n = a.n]", barrier("a")},
      {"[Word AS a] [[Word n = a.n] OR [Phrase]]", ""},
      {"[gap [Word AS a]] [Word n = a.n]", ""},
      {"[[Word AS a] [Word n = a.n]]* [Word]", ""},
      {"[Word AS a] NOTEXIST [Word n = a.n]", ""},
      {"[Phrase AS p [Word surface = p.kind [Morpheme gloss = p.kind]]]", ""},
      {"[Word AS w n = w.n]", ""},
  };
  for (const auto& c : cases) {
    const Outcome outcome = symbol(c.query);
    EXPECT_TRUE(outcome.db_success) << c.query;
    // A query is expected to be valid exactly when its expected message is empty.
    EXPECT_EQ(outcome.valid, c.messages.empty()) << c.query;
    EXPECT_EQ(outcome.messages, c.messages) << c.query;
  }
}

// One query touches every part the pass fills in. These are the block's type id, range and
// uniqueness from the database, the PART_OF feature's type, each comparison's resolved feature and
// value, and the star sets.
TEST_F(QuerySymbol, WhatTheDatabaseTells) {
  passes(
      "[Word AS w PART_OF(span, SUBSTRATE) pos = verb AND poss IN (noun, verb) AND span = 3 "
      "AND first_monad < 9 GET surface, last_monad] [Phrase OVERLAP(MONADS, UNIVERSE)]*{2-3} "
      "[Morpheme]*");
  /* Nodes: element 0, Word 1, its constraints 2, element 3, Phrase 4, element 5,
   * Morpheme 6. */
  ObjectBlock* word = block(1);
  EXPECT_EQ(word->getObjectTypeId(), s_word);
  EXPECT_EQ(word->getObjectRangeType(), kORTMultipleRange);
  EXPECT_EQ(word->getMonadUniquenessType(), kMUTWithoutUniqueMonads);
  EXPECT_TRUE(word->getUsePrequery());
  EXPECT_EQ(word->getMonadSetRelationClause()->getFeatureType(), FEATURE_TYPE_SET_OF_MONADS);
  EXPECT_EQ(block(4)->getObjectRangeType(), kORTSingleRange);
  EXPECT_EQ(block(4)->getMonadUniquenessType(), kMUTUniqueFirstMonads);
  EXPECT_EQ(block(6)->getObjectRangeType(), kORTSingleMonad);

  // The four comparisons come in written order: pos = verb, poss IN (noun, verb), span = 3,
  // first_monad < 9.
  const std::vector<FeatureComparison*> comparisons =
      expression(2)->comparisonsInWrittenOrder();
  ASSERT_EQ(comparisons.size(), 4u);
  EXPECT_EQ(comparisons[0]->getObjectTypeName(), "word");
  EXPECT_EQ(comparisons[0]->getObjectTypeId(), s_word);
  EXPECT_EQ(comparisons[0]->getFeatureInfo().getType(), s_pos | FEATURE_TYPE_ENUM);
  // verb resolves to its value 1 and takes the enumeration's type as its value type.
  EXPECT_EQ(comparisons[0]->getValue()->getInteger(), 1);
  EXPECT_EQ(comparisons[0]->getValue()->getValueType(), s_pos | FEATURE_TYPE_ENUM);
  // The IN list's constants keep the written order: noun (2, the default), then verb (1).
  const std::list<EnumConstInfo>& constants = comparisons[1]->getEnumConstInfos();
  ASSERT_EQ(constants.size(), 2u);
  EXPECT_EQ(constants.front().getName(), "noun");
  EXPECT_EQ(constants.front().getValue(), 2);
  EXPECT_TRUE(constants.front().getIsDefault());
  EXPECT_EQ(constants.back().getValue(), 1);
  /* The comparison's own cache files the constants under the feature's type. */
  ASSERT_NE(comparisons[1]->getEnumConstCache()->findByName(s_pos | FEATURE_TYPE_LIST_OF_ENUM,
                                                            "verb"),
            nullptr);
  // first_monad is computed: it is named with its default monad set and typed integer.
  EXPECT_EQ(comparisons[3]->getFeatureInfo().getHumanReadableFeatureName(),
            "first_monad(monads)");
  EXPECT_EQ(comparisons[3]->getFeatureInfo().getType(), FEATURE_TYPE_INTEGER);

  /* The compared features in the block's feature list, once each, and
   * the GET list's features as the database describes them. */
  EXPECT_EQ(word->getObject()->getFeatureNames(),
            (std::vector<std::string>{"pos", "poss", "span", "first_monad(monads)"}));
  // Each of the four comparisons names a different feature, so each feature index equals the
  // comparison's position.
  for (size_t i = 0; i < comparisons.size(); ++i) {
    EXPECT_EQ(comparisons[i]->getFeatureIndex(), static_cast<int32_t>(i));
  }
  // GET surface, last_monad: surface keeps its stored string type, and last_monad is marked
  // computed with its monad set in the name.
  ASSERT_EQ(word->getNoOfFeatureRetrievalFeatures(), 2);
  EXPECT_EQ(word->getFeatureRetrievalFeature(0)->getStoredType(), kStringFeature);
  EXPECT_TRUE(word->getFeatureRetrievalFeature(1)->getIsComputed());
  EXPECT_EQ(word->getFeatureRetrievalFeature(1)->getHumanReadableFeatureName(),
            "last_monad(monads)");

  /* Star sets come from the literals. */
  const BlockString2* second = static_cast<BlockString2*>(node(3));
  EXPECT_EQ(second->getBlockString1()->getStarSet()->toString(), " { 2-3 } ");
  const BlockString2* third = static_cast<BlockString2*>(node(5));
  EXPECT_EQ(third->getBlockString1()->getStarSet()->toString(), " { 0-2100000000 } ");
  EXPECT_EQ(static_cast<BlockString2*>(node(0))->getBlockString1()->getStarSet(), nullptr);
}

// pos and poss share pos_e, so 2 reads noun for both. cas uses case_e, where 2 is acc.
TEST_F(QuerySymbol, GetFeaturesKnowTheirEnumerations) {
  passes("[Word GET pos, poss, cas]");
  const Feature* pos = block(1)->getFeatureRetrievalFeature(0);
  EXPECT_EQ(pos->getEnumConstName(1), "verb");
  EXPECT_EQ(pos->getEnumConstName(2), "noun");
  EXPECT_EQ(block(1)->getFeatureRetrievalFeature(1)->getEnumConstName(2), "noun");
  EXPECT_EQ(block(1)->getFeatureRetrievalFeature(2)->getEnumConstName(2), "acc");
}

/* A usage in its own block or in a block inside the declaring one is
 * local: the value is at hand in the declaring block's feature list. */
TEST_F(QuerySymbol, LocalUsages) {
  // P.kind resolves to p because names ignore case, and p.kind in Phrase's own constraints is
  // local too. Phrase has no GET list, so its feature count stays 0 even after the usage of
  // first_monad adds a retrieval feature.
  passes("[Phrase AS p kind = p.kind [Word surface = P.kind AND n = p.first_monad]]");
  /* Nodes: element 0, Phrase 1, its constraints 2, element 3, Word 4, its
   * constraints 5. */
  ObjectBlock* phrase = block(1);
  for (int32_t number : {2, 5}) {
    EXPECT_TRUE(expression(number)->getNonLocalUsages().empty()) << number;
    for (const FeatureComparison* c : expression(number)->comparisonsInWrittenOrder()) {
      const ObjectReferenceUsage* usage = c->getValue()->getObjectReferenceUsage();
      EXPECT_TRUE(usage->getIsLocal());
      EXPECT_EQ(usage->getDeclaringBlock(), phrase);
      EXPECT_EQ(usage->getDeclaringBlockNumber(), 1);
    }
  }
  EXPECT_EQ(phrase->getObject()->getFeatureNames(),
            (std::vector<std::string>{"kind", "first_monad(monads)"}));
  const ObjectReferenceUsage* first_monad =
      expression(5)->comparisonsInWrittenOrder()[1]->getValue()->getObjectReferenceUsage();
  // first_monad is the second entry both in the block's feature list and among its retrieval
  // features, hence index 1 in each.
  EXPECT_EQ(first_monad->getTQLObjectIndex(), 1);
  EXPECT_EQ(first_monad->getFeatureRetrievalIndex(), 1);
  ASSERT_EQ(phrase->getNoOfFeatureRetrievalFeatures(), 2);
  EXPECT_EQ(phrase->getFeatureCount(), 0);
  EXPECT_EQ(phrase->getFeatureRetrievalFeature(1)->getHumanReadableFeatureName(),
            "first_monad(monads)");
}

/* [A AS a] [B with a.x and a.y]: two non-local usages of one block. */
TEST_F(QuerySymbol, NonLocalUsagesOfOneBlock) {
  // GET N and the usage a.n name the same feature despite the case, so n is not added twice.
  passes("[Word AS a GET N] [Word n = a.n AND surface = A.surface]");
  /* Nodes: element 0, Word a 1, element 2, Word 3, its constraints 4. */
  const FFeatures* constraints = expression(4);
  // Both usages come from block 1 inside element 0. Element 0 is therefore listed once per usage,
  // while block 1 appears once in the declared and referenced sets.
  ASSERT_EQ(constraints->getNonLocalUsages().size(), 2u);
  EXPECT_EQ(constraints->getDeclaredBlocks(), (std::set<int32_t>{1}));
  ASSERT_EQ(constraints->getDeclaringElements().size(), 2u);
  EXPECT_EQ(constraints->getDeclaringElements().front(), node(0));
  EXPECT_EQ(constraints->getDeclaringElements().back(), node(0));
  EXPECT_EQ(constraints->getReferencedBlocks(), (std::vector<int32_t>{1}));
  // One bit per node number 0 to 4, set only for block 1.
  EXPECT_EQ(constraints->getReferencedBlockBits(),
            (std::vector<bool>{false, true, false, false, false}));
  for (const ObjectReferenceUsage* usage : constraints->getNonLocalUsages()) {
    EXPECT_FALSE(usage->getIsLocal());
    // Index 0 is block 1's position in the referenced-block list.
    EXPECT_EQ(usage->getReferencedBlockIndex(), 0);
  }
  /* n was in the GET list already (as N): it keeps its place; surface is
   * added behind it, to the features but not to the GET list's count. */
  ObjectBlock* a = block(1);
  ASSERT_EQ(a->getNoOfFeatureRetrievalFeatures(), 2);
  EXPECT_EQ(a->getFeatureCount(), 1);
  EXPECT_EQ(constraints->getNonLocalUsages()[0]->getFeatureRetrievalIndex(), 0);
  EXPECT_EQ(constraints->getNonLocalUsages()[1]->getFeatureRetrievalIndex(), 1);
  EXPECT_EQ(a->getFeatureRetrievalFeature(1)->getFeatureName(), "surface");
  EXPECT_EQ(a->getObject()->getFeatureNames(), (std::vector<std::string>{"surface"}));
  // Element 0 holds the declaration of a, found under the name A; element 2 declares nothing.
  EXPECT_TRUE(static_cast<BlockString2*>(node(0))->containsObjectReference("A"));
  EXPECT_FALSE(static_cast<BlockString2*>(node(2))->containsObjectReference("a"));
}

/* The declaring elements are the outermost ones that do not enclose the
 * usage; the referenced blocks are listed once, in the order first used. */
TEST_F(QuerySymbol, ReferencesIntoEarlierElements) {
  // Three usages reach into three earlier blocks. v is declared at top level in element 4. w sits
  // in Phrase's nested element 2 and p in Phrase itself, so both have the outer element 0 as
  // declaring element. Referenced blocks follow first use, v, w, p, which gives 5, 3, 1 and
  // indices 0, 1, 2.
  passes("[Phrase AS p [Word AS w]] [Word AS v] [Word n = v.n AND surface = w.surface AND "
         "lemma = p.kind]");
  /* Nodes: element 0, Phrase 1, element 2, Word w 3, element 4, Word v 5,
   * element 6, Word 7, its constraints 8. */
  const FFeatures* constraints = expression(8);
  EXPECT_EQ(constraints->getDeclaredBlocks(), (std::set<int32_t>{1, 3, 5}));
  EXPECT_EQ(constraints->getReferencedBlocks(), (std::vector<int32_t>{5, 3, 1}));
  const std::list<BlockString2*> expected = {static_cast<BlockString2*>(node(4)),
                                             static_cast<BlockString2*>(node(0)),
                                             static_cast<BlockString2*>(node(0))};
  EXPECT_EQ(constraints->getDeclaringElements(), expected);
  const int32_t indices[] = {0, 1, 2};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(constraints->getNonLocalUsages()[i]->getReferencedBlockIndex(), indices[i]);
  }
  EXPECT_TRUE(static_cast<BlockString2*>(node(0))->containsObjectReference("w"));
  EXPECT_TRUE(static_cast<BlockString2*>(node(0))->containsObjectReference("p"));
  // The nested element 2 lists only w, while element 0 answers for both w and p.
  EXPECT_EQ(static_cast<BlockString2*>(node(2))->getObjectReferences(),
            (std::set<std::string>{"w"}));
}

/* A database failure ends the pass with false; some steps say what
 * failed, others leave it to the database's own message. */
TEST_F(QuerySymbol, DatabaseFailures) {
  // Each case fails one method and checks the message; an empty one means that step adds no text
  // of its own. featureExists is reported for a GET list but not for a constraint or a PART_OF
  // feature. enumConstExists is reported only in an IN list, not in a single comparison.
  const struct {
    const char* failing;
    const char* query;
    const char* messages;
  } cases[] = {
      {"objectTypeExists", "[Word]",
       "DB error checking existence of object type name 'word'.\n"},
      {"getLargestObjectLength", "[Word]",
       "Could not get largest object length for object type name 'word' .\n"},
      {"getEnumConstants", "[Word GET pos]",
       "Could not get enumeration constants from feature.\nDB error occurred while symbol "
       "checking\nobject block [word]\n"},
      {"featureExists", "[Word GET pos]",
       "Feature 'pos' caused\na DB error during symbol checking.\nDB error occurred while "
       "symbol checking\nobject block [word]\n"},
      {"featureExists", "[Word n = 1]", ""},
      {"featureExists", "[Word PART_OF(span, SUBSTRATE)]", ""},
      {"enumConstExists", "[Word pos = verb]", ""},
      {"enumExistsById", "[Word pos IN (verb)]",
       "DB error getting existence of enumeration on feature pos.\n"},
      {"enumConstExists", "[Word pos IN (verb)]",
       "DB error verifying existence of enum const 'verb' in enum 'pos_e' on feature 'pos'.\n"},
  };
  for (const auto& c : cases) {
    // The loop overwrites failing for each case; SetUp clears it only between tests.
    s_db->failing = c.failing;
    const Outcome outcome = symbol(c.query);
    EXPECT_FALSE(outcome.db_success) << c.failing << " " << c.query;
    // A database failure is not a compile error, so valid stays true.
    EXPECT_TRUE(outcome.valid) << c.failing << " " << c.query;
    EXPECT_EQ(outcome.messages, c.messages) << c.failing << " " << c.query;
  }
}

/* MONADS names the objects' own monads whatever its case, without asking
 * the database. */
TEST_F(QuerySymbol, TheObjectsOwnMonads) {
  // With featureExists failing, the pass would return false if MONADS or Substrate were looked up.
  // Passing shows that neither is.
  s_db->failing = "featureExists";
  passes("[Word PART_OF(MONADS, UNIVERSE)] [Word STARTS_IN(Substrate)]");
}
