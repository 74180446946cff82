/*
 * Unit tests for the TQL helper classes, each built by hand the way the parser builds it and then
 * checked on its accessors, its weed and type passes and the text it writes. Errors are checked
 * with thrownMessage, which gets the source name expected in the exception and a lambda that must
 * throw. Pieces are handed over as heap pointers (new strings, types, expressions, literals) and
 * the tests never delete them themselves; only the outermost object is held by a unique_ptr or
 * lives on the stack. The WithEnumerations fixture adds a database with two enumerations for the
 * cases where a type or constant has to be resolved by name.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_feature_constraints.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "monadex/tql/tql_aggregate_feature.h"
#include "monadex/tql/tql_expression.h"
#include "monadex/tql/tql_feature_declarations.h"
#include "monadex/tql/tql_feature_env.h"
#include "monadex/tql/tql_monad_set_chain.h"
#include "monadex/tql/tql_object_specs.h"
#include "monadex/tql/tql_types.h"
#include "support_exception.h"
#include "support_exec_env.h"

using namespace tql;

namespace {

// Most messages are thrown under this source name; getEnumName and FeatureUpdate use their own, so
// those checks name "tql_types" and "tql_object_type_statements" instead.
const char kSource[] = "tql_helper_classes";

// Builds a heap StringList in the order written, for an Expression or other holder to take over.
StringList* names(const std::vector<std::string>& written) {
  StringList* list = new StringList();
  for (const std::string& name : written) {
    list->addValueBack(name);
  }
  return list;
}

// Builds a heap IntegerList in the order written; {3, 1, 2} stays 3, 1, 2 and is not sorted.
IntegerList* integers(const std::vector<int32_t>& written) {
  IntegerList* list = new IntegerList();
  for (int32_t value : written) {
    list->addValueBack(value);
  }
  return list;
}

/* An execution environment over a new database with the enumeration psp
 * (noun = 1, the default; verb = 2) and colour (no default). */
class WithEnumerations : public ExecEnvOnNewDatabase {
protected:
  // EXPECT_TRUE rather than ASSERT, because a constructor cannot return early; a failed step is
  // reported and the test still runs. createEnum fills m_psp and m_colour with the new ids.
  WithEnumerations() {
    EXPECT_TRUE(m_db.createEnum("psp", m_psp));
    EXPECT_TRUE(m_db.createEnumConst(m_psp, "psp", EnumConstInfo("noun", 1, true)));
    EXPECT_TRUE(m_db.createEnumConst(m_psp, "psp", EnumConstInfo("verb", 2, false)));
    EXPECT_TRUE(m_db.createEnum("colour", m_colour));
    EXPECT_TRUE(m_db.createEnumConst(m_colour, "colour", EnumConstInfo("red", 7, false)));
  }

  /* The type of an enumeration, its code computed. */
  std::unique_ptr<TQLType> enumType(const std::string& name, bool is_list) {
    // The type takes the name string; type(&m_env) looks the enumeration up through the
    // environment, and only after that does getFeatureType hold the enumeration's code.
    std::unique_ptr<TQLType> type(new TQLType(new std::string(name), is_list, false));
    EXPECT_TRUE(type->type(&m_env));
    return type;
  }
  // NIL until the constructor's createEnum calls fill them in.
  id_d_t m_psp = NIL;
  id_d_t m_colour = NIL;
};

}  // namespace

// The codes in the table show the layout: a base kind (integer 0, string 1, ASCII 2, id_d 3, set
// of monads 5, list of integer 8, list of id_d 11), plus 0x100 and 0x200 flags. For a string or
// ASCII type the first bool adds 0x200 and the second adds 0x100, so kString with true, true gives
// 1 | 0x100 | 0x200 = 0x301. For integer and id_d the single bool adds 0x100.
TEST(TQLType, ConstructorsAndCodes) {
  struct Case {
    std::function<TQLType*()> make;
    FEATURE_TYPE code;
  };
  const Case cases[] = {
      {[] { return new TQLType(kInteger, false); }, 0},
      {[] { return new TQLType(kInteger, true); }, 0x100},
      {[] { return new TQLType(kString, false, false); }, 1},
      {[] { return new TQLType(kString, true, true); }, 0x301},
      {[] { return new TQLType(kASCII, true, false); }, 0x202},
      {[] { return new TQLType(kID_D, true); }, 0x103},
      {[] { return new TQLType(kListOfInteger); }, 8},
      {[] { return new TQLType(kListOfID_D); }, 11},
      {[] { return new TQLType(kSetOfMonads, false); }, 5},
      {[] { return new TQLType(kORTSingleMonad); }, 5},
  };
  // No database is needed here, since none of these types names an enumeration.
  TQLExecEnv env(nullptr, nullptr);
  for (const Case& c : cases) {
    std::unique_ptr<TQLType> type(c.make());
    ASSERT_TRUE(type->type(&env));
    EXPECT_EQ(type->getFeatureType(), c.code);
  }
  // A type built from a range kind keeps that kind and carries no index flag.
  TQLType single_range(kORTSingleRange);
  EXPECT_EQ(single_range.getSetRangeType(), kORTSingleRange);
  EXPECT_FALSE(single_range.getWithIndex());

  // Each constructor accepts only the kinds of its own overload; any other kind throws with a
  // message that names the kinds it allows.
  const std::string neither_integer = "Type was neither kInteger nor kID_D nor kSetOfMonads";
  EXPECT_EQ(thrownMessage(kSource, [] { TQLType t(kString, true); }), neither_integer);
  EXPECT_EQ(thrownMessage(kSource, [] { TQLType t(kInteger, false, false); }),
            "Type was neither kString nor kASCII");
  EXPECT_EQ(thrownMessage(kSource, [] { TQLType t(kSetOfMonads); }),
            "type was neither kListOfInteger nor kListOfID_D");
  EXPECT_EQ(thrownMessage("tql_types", [] { TQLType(kInteger, false).getEnumName(); }),
            "type is not enumeration or list of enumeration");
}

// An enumeration's code is its id ORed with 4. A list adds 8 (giving 12), and an index adds 0x100,
// as the colour case shows.
TEST_F(WithEnumerations, EnumerationTypesCarryTheEnumerationsId) {
  EXPECT_EQ(enumType("psp", false)->getFeatureType(), m_psp | 4);
  EXPECT_EQ(enumType("psp", true)->getFeatureType(), m_psp | 12);
  TQLType indexed(new std::string("colour"), false, true);
  ASSERT_TRUE(indexed.type(&m_env));
  EXPECT_EQ(indexed.getFeatureType(), m_colour | 0x104);
  EXPECT_EQ(indexed.getEnumName(), "colour");
  TQLType list(new std::string("colour"), true, true);  // a list is never indexed
  ASSERT_TRUE(list.type(&m_env));
  EXPECT_EQ(list.getFeatureType(), m_colour | 12);
}

// Each accessor answers only for its own kind and throws otherwise. An empty list has no integer
// list until it is typed against a list type, as the compatibility test shows.
TEST(Expression, ConstructionAndTheAccessorsOfEachKind) {
  Expression number(-4);
  Expression text(new std::string("it's"), kExprString);
  Expression constant(new std::string("noun"), kExprIdentifier);
  Expression empty;
  EXPECT_EQ(number.getInteger(), -4);
  EXPECT_EQ(text.getString(), "it's");
  EXPECT_EQ(constant.getIdentifier(), "noun");
  EXPECT_EQ(empty.getKind(), kExprEmptyList);
  EXPECT_EQ(empty.getIntegerListCopy(), nullptr);

  // The string constructor takes only the string and identifier kinds, and the string-list
  // constructor takes only the identifier-list and empty-list kinds.
  EXPECT_EQ(thrownMessage(kSource, [] { Expression e(new std::string("x"), kExprEmptyList); }),
            "Type was neither kExprString nor kExprIdentifier");
  EXPECT_EQ(thrownMessage(kSource, [] { Expression e(names({"a"}), kExprString); }),
            "Type was neither kExprListOfIdentifier nor kExprEmptyList");
  EXPECT_EQ(thrownMessage(kSource, [&] { text.getInteger(); }), "type was not kExprInteger");
  EXPECT_EQ(thrownMessage(kSource, [&] { number.getString(); }), "type was not kExprString");
  EXPECT_EQ(thrownMessage(kSource, [&] { text.getIdentifier(); }),
            "Type was not kExprIdentifier");
  EXPECT_EQ(thrownMessage(kSource, [&] { number.getSetOfMonads(); }),
            "type was not kExprSetOfMonads");

  // The copy keeps the written order, and getDelimitedString puts the delimiter before and after
  // every value: 3, 1, 2 becomes " 3 1 2 ".
  Expression list(integers({3, 1, 2}));
  std::unique_ptr<IntegerList> copy(list.getIntegerListCopy());
  EXPECT_EQ(copy->getDelimitedString(" "), " 3 1 2 ");
}

// A monad set literal has no set until weed runs, so getSetOfMonads and toString throw before it.
TEST(Expression, WeedTurnsALiteralIntoItsSet) {
  TQLExecEnv env(nullptr, nullptr);
  Expression som(monadSetLiteral({{5, 6}, {1, 3}, {3, 4}}));
  EXPECT_EQ(thrownMessage(kSource, [&] { som.getSetOfMonads(); }),
            "m_pSOM was nil. Weed wasn't called on Expression.");
  EXPECT_EQ(thrownMessage(kSource,
                          [&] {
                            std::string text;
                            som.toString(&env, text, false);
                          }),
            "m_pSOM was nil");
  // Weed merges overlapping and touching ranges: 1-3 and 3-4 overlap, and 5-6 touches 4, so the
  // three ranges become the single range 1-6.
  bool valid = true;
  som.weed(&env, valid);
  EXPECT_TRUE(valid);
  EXPECT_EQ(som.getSetOfMonads().toString(), " { 1-6 } ");
  som.weed(&env, valid);  // once is enough: the set stays
  EXPECT_EQ(som.getSetOfMonads().toString(), " { 1-6 } ");

  // A null literal is allowed, and weeding it gives the empty set.
  Expression none(static_cast<TQLMonadSetElement*>(nullptr));
  none.weed(&env, valid);
  EXPECT_TRUE(none.getSetOfMonads().isEmpty());

  // A range whose end lies below its start turns valid false and leaves the message, naming the
  // range, in the environment's error.
  Expression backwards(monadSetLiteral({{1, 2}, {9, 8}}));
  backwards.weed(&env, valid);
  EXPECT_FALSE(valid);
  EXPECT_EQ(
      env.getError().getError(),
      "Range in monad set must be monotonic (i.e., in 'A - B',\nB must be greater than or "
      "equal to A).\nThe offending mse was 9-8.\n");
}

// The literal is weeded first because toString throws on an unweeded set. Strings come out as
// written, with no quotes or escaping. A null list and an empty expression both overwrite the
// "unchanged" text with "".
TEST(Expression, TextsAsTheDatabaseStoresThem) {
  TQLExecEnv env(nullptr, nullptr);
  Expression som(monadSetLiteral({{7, MAX_MONAD}, {1, 1}}));
  bool valid = true;
  som.weed(&env, valid);
  const struct {
    const Expression* value;
    std::string text;
  } cases[] = {
      {new Expression(-12), "-12"},
      {new Expression(new std::string("a 'b' \\c"), kExprString), "a 'b' \\c"},
      {new Expression(new std::string("noun"), kExprIdentifier), "noun"},
      {new Expression(integers({1, -2, 3})), " 1 -2 3 "},
      {new Expression(static_cast<IntegerList*>(nullptr)), ""},
      {new Expression(names({"noun", "verb"}), kExprListOfIdentifier), " noun verb "},
      {new Expression(), ""},
      {&som, " { 1, 7-2100000000 } "},
  };
  // Every case except som was made with new, so only those are deleted.
  for (const auto& c : cases) {
    std::string text = "unchanged";
    EXPECT_TRUE(c.value->toString(&env, text, false));
    EXPECT_EQ(text, c.text);
    if (c.value != &som) {
      delete c.value;
    }
  }
}

// The columns of fits follow the order of all: integer, string, ASCII, id_d, psp, integer list,
// id_d list, psp list and set of monads. An integer fits integer and id_d, a string fits string
// and ASCII, an empty list fits all three list types, and a set literal fits only the set type.
TEST_F(WithEnumerations, TypeCompatibilityOfValuesAndFeatureTypes) {
  std::unique_ptr<TQLType> psp = enumType("psp", false);
  std::unique_ptr<TQLType> psp_list = enumType("psp", true);
  TQLType integer(kInteger, false);
  TQLType id_d(kID_D, false);
  TQLType text(kString, false, false);
  TQLType ascii(kASCII, true, false);
  TQLType integer_list(kListOfInteger);
  TQLType id_d_list(kListOfID_D);
  TQLType som(kORTMultipleRange);
  const TQLType* const all[] = {&integer,      &text,      &ascii,         &id_d, psp.get(),
                                &integer_list, &id_d_list, psp_list.get(), &som};

  /* Which targets each kind of value fits, by target kind 0..8. */
  struct Case {
    std::function<Expression*()> make;
    std::vector<bool> fits;
  };
  const Case cases[] = {
      {[] { return new Expression(3); }, {1, 0, 0, 1, 0, 0, 0, 0, 0}},
      {[] { return new Expression(new std::string("x"), kExprString); },
       {0, 1, 1, 0, 0, 0, 0, 0, 0}},
      {[] { return new Expression(new std::string("verb"), kExprIdentifier); },
       {0, 0, 0, 0, 1, 0, 0, 0, 0}},
      {[] {
         return new Expression(integers({1, -2}));
       },
       {0, 0, 0, 0, 0, 1, 1, 0, 0}},
      {[] { return new Expression(names({"noun"}), kExprListOfIdentifier); },
       {0, 0, 0, 0, 0, 0, 0, 1, 0}},
      {[] { return new Expression(); }, {0, 0, 0, 0, 0, 1, 1, 1, 0}},
      {[] {
         return new Expression(monadSetLiteral({{1, 2}}));
       },
       {0, 0, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    for (size_t kind = 0; kind < 9; ++kind) {
      std::unique_ptr<Expression> value(c.make());
      // valid starts as the opposite of the expected answer, so the check passes only if type()
      // writes it. type() returns true in every case; valid alone reports whether the value fits.
      bool valid = !c.fits[kind];
      ASSERT_TRUE(value->type(&m_env, *all[kind], valid));
      EXPECT_EQ(valid, c.fits[kind]) << "value kind " << value->getKind() << ", type " << kind;
    }
  }
  EXPECT_EQ(error(), "");  // a value that does not fit says nothing itself

  /* What the type pass learns on the way. */
  Expression verb(new std::string("verb"), kExprIdentifier);
  bool valid = false;
  ASSERT_TRUE(verb.type(&m_env, *psp, valid));
  EXPECT_EQ(verb.getEnumValue(), 2);
  std::string stored;
  ASSERT_TRUE(verb.toString(&m_env, stored, true));
  EXPECT_EQ(stored, "2");
  // Typed against a list of an enumeration, the empty list gets an empty integer list, where
  // before typing it had none.
  Expression empty;
  ASSERT_TRUE(empty.type(&m_env, *psp_list, valid));
  std::unique_ptr<IntegerList> none(empty.getIntegerListCopy());
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->isEmpty());

  // A single unknown constant only turns valid false and adds no error text, unlike the list case
  // below.
  Expression unknown(new std::string("adverb"), kExprIdentifier);
  ASSERT_TRUE(unknown.type(&m_env, *psp, valid));
  EXPECT_FALSE(valid);
  EXPECT_EQ(error(), "");
}

// Every unknown name in a list adds its own error line, so one bad name does not hide the next.
TEST_F(WithEnumerations, ListsOfConstantsReportEveryUnknownName) {
  std::unique_ptr<TQLType> psp_list = enumType("psp", true);
  Expression list(names({"verb", "adverb", "noun", "particle"}), kExprListOfIdentifier);
  bool valid = true;
  ASSERT_TRUE(list.type(&m_env, *psp_list, valid));
  EXPECT_FALSE(valid);
  EXPECT_EQ(error(),
            "Enumeration constant adverb does not exist for the enumeration psp.\n"
            "Enumeration constant particle does not exist for the enumeration psp.\n");
  // Only the names that were found keep a value: verb 2 and noun 1 give " 2 1 ".
  std::string stored;
  ASSERT_TRUE(list.toString(&m_env, stored, true));
  EXPECT_EQ(stored, " 2 1 ");  // the values found, in the order of the names
}

// The same -1 fits an integer but not an id_d, and this mismatch, unlike the others, writes a
// message.
TEST(Expression, NoNegativeId_D) {
  TQLExecEnv env(nullptr, nullptr);
  TQLType id_d(kID_D, false);
  TQLType integer(kInteger, false);
  Expression minus_one(-1);
  bool valid = true;
  ASSERT_TRUE(minus_one.type(&env, integer, valid));
  EXPECT_TRUE(valid);
  ASSERT_TRUE(minus_one.type(&env, id_d, valid));
  EXPECT_FALSE(valid);
  EXPECT_EQ(env.getError().getError(), "You cannot assign a number below 0 to an id_d.\n");
}

// reset(n) makes n slots, and addFeature(i, ...) fills slot i. Indices outside 0..n-1 throw, and
// the message shows n in parentheses.
TEST(FeatureEnv, IndicesTypesAndInfos) {
  FeatureEnv features;
  features.reset(3);
  features.addFeature(0, FeatureInfo("surface", "", FEATURE_TYPE_STRING, ""),
                      new TQLType(kString, false, false));
  features.addFeature(1, FeatureInfo("pos", "", FEATURE_TYPE_INTEGER, "0"),
                      new TQLType(kInteger, false));
  features.addFeature(2, FeatureInfo("surface", "", FEATURE_TYPE_INTEGER, "5"),
                      new TQLType(kInteger, true));
  // Two slots hold "surface"; a lookup by name returns the lower index.
  EXPECT_EQ(features.findFeatureIndex("surface"), 0);  // the first index stays
  EXPECT_EQ(features.findTQLType(2)->getWithIndex(), true);
  EXPECT_EQ(features.getFeatureInfoConstRef(2).getDefaultValue(), "5");
  EXPECT_EQ(features.findFeatureIndexOrMinusOne("Surface"), -1);  // names match exactly
  EXPECT_EQ(thrownMessage(kSource, [&] { features.findFeatureIndex("lemma"); }),
            "Error in FeatureEnv::findFeatureIndex(\"lemma\"): feature name not found.");
  EXPECT_EQ(thrownMessage(kSource, [&] { features.findTQLType(-1); }),
            "Error in FeatureEnv::findTQLType(-1): Index out of range (3).");
  EXPECT_EQ(thrownMessage(kSource, [&] { features.findTQLType(3); }),
            "Error in FeatureEnv::findTQLType(3): Index out of range (3).");
  EXPECT_EQ(thrownMessage(kSource, [&] { features.getFeatureInfoConstRef(3); }),
            "Error in FeatureEnv::getFeatureInfoConstRef(3): Index out of range (3).");

  // reset(0) drops every feature, after which any addFeature index is out of range.
  features.reset(0);
  EXPECT_EQ(features.getNoOfFeatures(), 0);
  EXPECT_EQ(features.findFeatureIndexOrMinusOne("pos"), -1);
  EXPECT_EQ(thrownMessage(kSource,
                          [&] {
                            features.addFeature(0, FeatureInfo("pos", "", 0, ""),
                                                new TQLType(kInteger, false));
                          }),
            "Error in FeatureEnv::addFeature(0): Index out of range (0).");
}

// Each new element takes the current head as its earlier step, so the last step written becomes
// the head. exec applies the steps in written order with no precedence. In the third case, {1-10}
// union {20} gives {1-10, 20}, and intersecting that with {5-20} gives {5-10, 20}. Doing the
// intersection first would have given {1-10, 20}.
TEST(MonadSetChainElement, LeftToRightWithoutPrecedence) {
  struct Step {
    eSetOperation operation;
    std::vector<MonadRange> literal;
  };
  const struct {
    std::vector<Step> steps;
    std::string result;
  } cases[] = {
      {{{kSONone, {{1, 10}}}, {kSODifference, {{3, 4}}}, {kSOUnion, {{4, 4}}}},
       " { 1-2, 4-10 } "},
      {{{kSONone, {{1, 10}}}, {kSOIntersect, {{5, 20}}}}, " { 5-10 } "},
      {{{kSONone, {{1, 10}}}, {kSOUnion, {{20, 20}}}, {kSOIntersect, {{5, 20}}}},
       " { 5-10, 20 } "},
      {{{kSONone, {{5, 6}, {1, 2}}}}, " { 1-2, 5-6 } "},
  };
  TQLExecEnv env(nullptr, nullptr);
  for (const auto& c : cases) {
    MonadSetChainElement* head = nullptr;
    for (const Step& step : c.steps) {
      head = new MonadSetChainElement(monadSetLiteral(step.literal), step.operation, head);
    }
    std::unique_ptr<MonadSetChainElement> chain(head);
    bool valid = true;
    chain->weed(&env, valid);
    EXPECT_TRUE(valid);
    SetOfMonads result;
    chain->exec(result);
    EXPECT_EQ(result.toString(), c.result);
  }
}

// The chain holds 0-3 (a monad below 1) first, then the backwards 5-4, then 1-2 at the head. Weed
// reports only 0-3, the first step written, even though 5-4 is wrong too.
TEST(MonadSetChainElement, WeedStopsAtTheFirstStepWrittenThatFails) {
  TQLExecEnv env(nullptr, nullptr);
  MonadSetChainElement* first =
      new MonadSetChainElement(monadSetLiteral({{0, 3}}), kSONone, nullptr);
  MonadSetChainElement* second =
      new MonadSetChainElement(monadSetLiteral({{5, 4}}), kSOUnion, first);
  std::unique_ptr<MonadSetChainElement> chain(
      new MonadSetChainElement(monadSetLiteral({{1, 2}}), kSOUnion, second));
  bool valid = true;
  chain->weed(&env, valid);
  EXPECT_FALSE(valid);
  EXPECT_EQ(env.getError().getError(),
            "All monads in a monad set must be positive (i.e., greater than or equal to 1).\n"
            "The offending mse was 0-3.\n");

  // A step without a literal throws at weed. Only the first step written may be kSONone; a later
  // kSONone throws at exec.
  std::unique_ptr<MonadSetChainElement> no_literal(
      new MonadSetChainElement(nullptr, kSONone, nullptr));
  EXPECT_EQ(thrownMessage(kSource, [&] { no_literal->weed(&env, valid); }), "m_set was 0");
  std::unique_ptr<MonadSetChainElement> none_later(new MonadSetChainElement(
      monadSetLiteral({{1, 1}}), kSONone,
      new MonadSetChainElement(monadSetLiteral({{2, 2}}), kSONone, nullptr)));
  SetOfMonads result;
  EXPECT_EQ(thrownMessage(kSource, [&] { none_later->exec(result); }), "kSONone found");
}

// FeatureAssignment lowercases the name, so "POS" becomes "pos". hasFeature searches the whole
// chain with the lowercased names and matches case-sensitively, so "Surface" is not found. Indices
// stay -1 until resolveIndices.
TEST(ObjectSpecs, AssignmentsAndTheirOwners) {
  FeatureAssignment* first =
      new FeatureAssignment(new std::string("SurFace"), new Expression(1), nullptr);
  std::unique_ptr<FeatureAssignment> chain(
      new FeatureAssignment(new std::string("POS"), new Expression(2), first));
  EXPECT_EQ(chain->getFeatureName(), "pos");
  EXPECT_TRUE(chain->hasFeature("surface"));
  EXPECT_FALSE(chain->hasFeature("Surface"));
  EXPECT_EQ(chain->getFeatureIndex(), -1);

  FeatureEnv features;
  features.reset(1);
  features.addFeature(0, FeatureInfo("surface", "", 1, ""),
                      new TQLType(kString, false, false));
  // resolveIndices walks the chain: pos has no feature and stays -1, while surface gets slot 0.
  chain->resolveIndices(features);
  EXPECT_EQ(chain->getFeatureIndex(), -1);
  EXPECT_EQ(first->getFeatureIndex(), 0);

  /* CREATE OBJECTS: the holder deletes the object specs one by one. */
  ObjectSpecNoOT* head = nullptr;
  // Each spec is prepended, and getEarlier walks back through the ones made before it.
  // resolveFeatureIndices at the head reaches all three specs.
  for (int32_t i = 1; i <= 3; ++i) {
    head = new ObjectSpecNoOT(
        monadSetLiteral({{i, i}}), NIL,
        new FeatureAssignment(new std::string("Surface"), new Expression(i), nullptr), head);
  }
  head->resolveFeatureIndices(features);
  for (ObjectSpecNoOT* spec = head; spec; spec = spec->getEarlier()) {
    EXPECT_EQ(spec->getAssignments()->getFeatureIndex(), 0);
  }
  // deleteChain takes the head by reference and sets it to null once the chain is freed.
  ObjectSpecNoOT::deleteChain(head);
  EXPECT_EQ(head, nullptr);

  // prependAssignment puts the newest assignment first, so b comes before a.
  ObjectSpec spec(new std::string("Word"), nullptr);
  spec.prependAssignment(
      new FeatureAssignment(new std::string("a"), new Expression(), nullptr));
  spec.prependAssignment(
      new FeatureAssignment(new std::string("b"), new Expression(), nullptr));
  EXPECT_EQ(spec.getAssignments()->getFeatureName(), "b");
  EXPECT_EQ(spec.getAssignments()->getNext()->getFeatureName(), "a");

  std::unique_ptr<ID_D> id_ds(new ID_D(3, new ID_D(1, nullptr)));
  EXPECT_EQ(id_ds->getNext()->getID_D(), 1);
}

// Unlike FeatureAssignment, a declaration keeps the name as written, "SurFace".
TEST(FeatureDeclarations, NamesAsWrittenAndLongChains) {
  FeatureDeclaration declaration(new std::string("SurFace"),
                                 new TQLType(kString, false, false), nullptr, false, nullptr);
  EXPECT_EQ(declaration.getFeatureName(), "SurFace");

  // An update built from a name is a removal. One built from a declaration is an addition, and
  // asking an addition for its feature name throws.
  FeatureUpdate removal(new std::string("lemma"), nullptr);
  EXPECT_EQ(removal.getFeatureName(), "lemma");
  FeatureUpdate addition(
      new FeatureDeclaration(new std::string("gloss"), new TQLType(kString, false, false),
                             nullptr, false, nullptr),
      nullptr);
  EXPECT_EQ(thrownMessage("tql_object_type_statements", [&] { addition.getFeatureName(); }),
            "not removing");

  /* Chains of any length go, and are walked, without deep recursion. */
  FeatureDeclaration* head = nullptr;
  // Each declaration is prepended, so the head is f199999 and the chain runs back to f0.
  for (int i = 0; i < 200000; ++i) {
    head = new FeatureDeclaration(new std::string("f" + std::to_string(i)),
                                  new TQLType(kInteger, false), nullptr, false, head);
  }
  std::unique_ptr<FeatureDeclaration> declarations(head);
  TQLExecEnv env(nullptr, nullptr);
  bool valid = true;
  declarations->weed(&env, valid);
  EXPECT_TRUE(valid);
  ASSERT_TRUE(declarations->typeFeatureTypes(&env, valid));
  ASSERT_TRUE(declarations->typeDefaultValues(&env, valid));
  EXPECT_TRUE(valid);
}

// Starting results are INT32_MAX for MIN, INT32_MIN for MAX and 0 for SUM and COUNT. The feature
// name is kept as written ("Weight"), with an empty first parameter. setNext links count to sum,
// sum to max and max to min.
TEST(AggregateFeature, StartingValuesAndTheFunctionsArguments) {
  AggregateFeature* min = new AggregateFeature(kAFMIN, new std::string("frequency"));
  AggregateFeature* max = new AggregateFeature(kAFMAX, new std::string("frequency"));
  AggregateFeature* sum = new AggregateFeature(kAFSUM, new std::string("Weight"));
  std::unique_ptr<AggregateFeature> count(new AggregateFeature(kAFCOUNT_ALL));
  sum->setNext(max);
  max->setNext(min);
  count->setNext(sum);
  EXPECT_EQ(min->getResult(), 2147483647);
  EXPECT_EQ(max->getResult(), -2147483647 - 1);
  EXPECT_EQ(sum->getResult(), 0);
  EXPECT_EQ(count->getResult(), 0);
  EXPECT_EQ(sum->getFeatureName(), "Weight");
  EXPECT_EQ(sum->getFeature()->getParameter1(), "");
  EXPECT_TRUE(sum->hasFeature());
  EXPECT_FALSE(count->hasFeature());
  EXPECT_EQ(count->getFeatureName(), "");
  EXPECT_EQ(count->getNext()->getNext()->getNext(), min);

  // Each constructor overload allows only its own functions, and its message prints the function's
  // number: SUM is 2 and COUNT_ALL is 3. A null name or a null comparison throws as well.
  EXPECT_EQ(thrownMessage(kSource, [] { AggregateFeature f(kAFSUM); }),
            "AggregateFeature(eAggregateFunction) called with illegal func = 2");
  EXPECT_EQ(
      thrownMessage(kSource, [] { AggregateFeature f(kAFCOUNT_ALL, new std::string("x")); }),
      "AggregateFeature(eAggregateFunction, std::string *) called with illegal func = 3");
  EXPECT_EQ(
      thrownMessage(kSource,
                    [] { AggregateFeature f(kAFMIN, static_cast<std::string*>(nullptr)); }),
      "AggregateFeature(eAggregateFunction, std::string *) called with illegal "
      "std::string * == 0");

  // Counting by comparison takes its feature name from the comparison, yet hasFeature stays false
  // because no plain feature is given.
  AggregateFeature counted(
      kAFCOUNT_FEATURE_COMPARISON,
      new FeatureComparison(new std::string("pos"), nullptr, kEqual,
                            new Value(new std::string("verb"), kValEnumConst)));
  EXPECT_TRUE(counted.hasFeatureComparison());
  EXPECT_FALSE(counted.hasFeature());
  EXPECT_EQ(counted.getFeatureName(), "pos");
  EXPECT_EQ(counted.getResult(), 0);
  EXPECT_EQ(thrownMessage(kSource,
                          [] {
                            AggregateFeature f(kAFCOUNT_FEATURE_COMPARISON,
                                               static_cast<FeatureComparison*>(nullptr));
                          }),
            "AggregateFeature(eAggregateFunction, FeatureComparison *) called with illegal "
            "FeatureComparison * == 0");
  EXPECT_EQ(thrownMessage(kSource,
                          [] {
                            AggregateFeature f(
                                kAFSUM, new FeatureComparison(new std::string("pos"), nullptr,
                                                              kEqual, integers({1})));
                          }),
            "AggregateFeature(eAggregateFunction, FeatureComparison *) called with illegal "
            "func = 2");
}
