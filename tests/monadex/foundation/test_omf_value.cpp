/*
 * Checks OmfValue, a value that holds one of seven kinds: a 32-bit number tagged Int, Enum or
 * ID_D, a text, an integer list tagged as integers or ID_Ds, or a set of monads. The comparison
 * table runs compare for every ordered pair of kinds under all ten operators. The helpers sample,
 * outcome and thrownMessage fold each result or exception into one string, so a row can list true,
 * false or the exact message. Later cases pin ownership: list pointers are taken over, copies are
 * deep, moved-from values fall back to Int, and an arena text's copies hold their own bytes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "monadex/foundation/arena.h"
#include "monadex/foundation/enum_const_cache.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/omf_value.h"
#include "monadex/foundation/string_list.h"
#include "support_exception.h"

namespace {

/* The message of the MonadexException that action throws from omf_value. */
std::string thrownMessage(const std::function<void()>& action) {
  // Passes the module name "omf_value" to the shared helper. When the action throws nothing, the
  // helper's result is the text "(nothing thrown)", which outcome relies on.
  return ::thrownMessage("omf_value", action);
}

// Returns a list on the heap. The OmfValue it is handed to keeps that same pointer, as
// GettersGiveThePayload shows, so each call's list must go to exactly one value.
IntegerList* listOf(const std::vector<int32_t>& values) {
  IntegerList* list = new IntegerList();
  for (int32_t value : values) list->addValueBack(value);
  return list;
}

// Each pair is an inclusive range, so {{1, 3}, {7, 7}} gives the set whose text is " { 1-3, 7 } ".
SetOfMonads setOf(const std::vector<std::pair<monad_m, monad_m>>& ranges) {
  SetOfMonads set;
  for (const auto& range : ranges) set.add(range.first, range.second);
  return set;
}

/* One sample value of each kind, by name. */
OmfValue sample(const std::string& name) {
  if (name == "int") return OmfValue(kEVInt, 2);
  if (name == "enum") return OmfValue(kEVEnum, 2);
  if (name == "id_d") return OmfValue(kEVID_D, 2);
  if (name == "string") return OmfValue(std::string("b"));
  if (name == "list") return OmfValue(kEVListOfInteger, listOf({1, 2, 3}));
  if (name == "id_ds") return OmfValue(kEVListOfID_D, listOf({1, 2, 3}));
  // "som" and any name not matched above end here, so a misspelt name silently becomes the set {
  // 1-3 }.
  return OmfValue(setOf({{1, 3}}));
}

/* The operator's outcome: "true", "false" or the exception's message. */
std::string outcome(const std::string& left, const std::string& right, int32_t op) {
  const OmfValue l = sample(left);
  const OmfValue r = sample(right);
  bool result = false;
  // The lambda writes result by reference. If compare throws, result keeps false, but the message
  // is returned first, so that false is never reported.
  const std::string message =
      thrownMessage([&] { result = l.compare(r, static_cast<eComparisonOp>(op)); });
  if (message != "(nothing thrown)") return message;
  return result ? "true" : "false";
}

// T and F are the results; the rest are exact exception texts. They differ in small details, such
// as the comma in LO but not in SO, and "eEVKind" here against "eEVkind" from the constructor, so
// each keeps its own constant.
const std::string T = "true";
const std::string F = "false";
const std::string UE = "Unknown eEVKind";
const std::string KS = "kind is string";
const std::string NI = "operator is not kIn";
const std::string OS = "Other must be an atomic value of Int, or a set of monads.";
const std::string UO = "Unknown operator";
const std::string NS = "Kind is not EVString";
const std::string LO = "Op is neither kHas nor kIn, nor kEqual";
const std::string LA = "Other must be an atomic value of either Int, ID_D or Enum type";
const std::string SO = "Op is neither kHas nor kIn nor kEqual";

// Every left in lefts is paired with every right in rights. All these pairs share one outcomes
// vector, indexed by the operator's number 0 to 9.
struct ComparisonRow {
  std::vector<std::string> lefts;
  std::vector<std::string> rights;
  /* Operators = < > <> <= >= ~ !~ IN HAS, in their numbering. */
  std::vector<std::string> outcomes;
};

/* Every kind against every kind under every operator, the sample numbers
 * being 2, the lists (1 2 3) and the set { 1-3 }. */
const std::vector<ComparisonRow> kComparisonTable = {
    {{"int", "enum", "id_d"}, {"int", "enum", "id_d"}, {T, F, F, F, T, T, UE, UE, UE, UE}},
    {{"int", "enum", "id_d"}, {"string"}, {KS, KS, KS, KS, KS, KS, KS, KS, KS, KS}},
    {{"int", "enum", "id_d"}, {"list", "id_ds"}, {NI, NI, NI, NI, NI, NI, NI, NI, T, NI}},
    {{"int"}, {"som"}, {NI, NI, NI, NI, NI, NI, NI, NI, T, NI}},
    {{"enum", "id_d"}, {"som"}, {NI, NI, NI, NI, NI, NI, NI, NI, OS, NI}},
    {{"string"}, {"string"}, {T, F, F, F, T, T, UO, UO, UO, UO}},
    {{"string"},
     {"int", "enum", "id_d", "list", "id_ds", "som"},
     {NS, NS, NS, NS, NS, NS, NS, NS, NS, NS}},
    {{"list", "id_ds"}, {"int", "enum", "id_d"}, {LA, LO, LO, LO, LO, LO, LO, LO, T, T}},
    {{"list", "id_ds"}, {"list", "id_ds"}, {T, LO, LO, LO, LO, LO, LO, LO, LA, LA}},
    {{"list", "id_ds"}, {"string", "som"}, {LA, LO, LO, LO, LO, LO, LO, LO, LA, LA}},
    {{"som"}, {"int"}, {OS, SO, SO, SO, SO, SO, SO, SO, T, T}},
    {{"som"}, {"som"}, {T, SO, SO, SO, SO, SO, SO, SO, OS, OS}},
    {{"som"},
     {"enum", "id_d", "string", "list", "id_ds"},
     {OS, SO, SO, SO, SO, SO, SO, SO, OS, OS}},
};

// Traced for int against list: 2 IN (1 2 3) gives true at index 8, and every other operator throws
// NI. The set `covered` rejects a pair met twice, and 49 is 7 kinds squared, so each ordered pair
// appears exactly once.
TEST(OmfValueCompare, EveryKindAgainstEveryKindUnderEveryOperator) {
  std::set<std::pair<std::string, std::string>> covered;
  for (const ComparisonRow& row : kComparisonTable) {
    // Stops before indexing if a row has the wrong count, since op runs to 9.
    ASSERT_EQ(row.outcomes.size(), 10u);
    for (const std::string& left : row.lefts) {
      for (const std::string& right : row.rights) {
        EXPECT_TRUE(covered.insert({left, right}).second) << left << " " << right;
        // The loop counter is cast to eComparisonOp inside outcome, so the outcome's position in
        // the vector must follow the enum's numbering.
        for (int32_t op = 0; op < 10; ++op) {
          EXPECT_EQ(outcome(left, right, op), row.outcomes[op])
              << left << " op " << op << " " << right;
        }
      }
    }
  }
  EXPECT_EQ(covered.size(), 49u);
}

// The kind tags do not take part: Enum 5 equals Int 5. INT32_MIN > INT32_MAX being false shows the
// comparison is signed.
TEST(OmfValueCompare, NumbersCompareAsSigned32BitWhateverTheirKinds) {
  struct Case {
    OmfValue left;
    eComparisonOp op;
    OmfValue right;
    bool expected;
  };
  const Case cases[] = {
      {OmfValue(kEVInt, 5), kEqual, OmfValue(kEVEnum, 5), true},
      {OmfValue(kEVID_D, 7), kLessThanOrEqual, OmfValue(kEVInt, 9), true},
      {OmfValue(kEVInt, -1), kLessThan, OmfValue(kEVInt, 1), true},
      {OmfValue(kEVInt, INT32_MIN), kGreaterThan, OmfValue(kEVInt, INT32_MAX), false},
      {OmfValue(kEVEnum, 3), kNotEqual, OmfValue(kEVID_D, 3), false},
      {OmfValue(kEVInt, 4), kGreaterThanOrEqual, OmfValue(kEVInt, 4), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.left.compare(c.right, c.op), c.expected)
        << c.left.toString() << " op " << c.op << " " << c.right.toString();
  }
}

// "B" < "a" because 0x42 < 0x61. A first byte of 0xC3 sorts above 'z' (0x7A), which holds only if
// bytes compare as unsigned. A proper prefix sorts before the longer text.
TEST(OmfValueCompare, TextsCompareByteByByteAsUnsigned) {
  struct Case {
    std::string left;
    eComparisonOp op;
    std::string right;
    bool expected;
  };
  const Case cases[] = {
      {"ab", kLessThan, "abc", true},     {"abc", kGreaterThan, "ab", true},
      {"B", kLessThan, "a", true},        {"\xc3\xa9", kGreaterThan, "z", true},
      {"", kLessThan, "a", true},         {"same", kEqual, "same", true},
      {"same", kNotEqual, "same", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OmfValue(c.left).compare(OmfValue(c.right), c.op), c.expected)
        << c.left << " op " << c.op << " " << c.right;
  }
}

// HAS puts the list or set on the left and the number on the right. IN accepts the number on
// either side, as in the comparison table. List equality is element by element in order and
// ignores the list tag, so (1 2) as integers equals (1 2) as ID_Ds, but not (2 1).
TEST(OmfValueCompare, ListsAndSetsAnswerMembershipAndEquality) {
  const OmfValue list12(kEVListOfInteger, listOf({1, 2}));
  EXPECT_TRUE(
      OmfValue(kEVListOfInteger, listOf({1, 2, 3})).compare(OmfValue(kEVInt, 2), kHas));
  EXPECT_FALSE(list12.compare(OmfValue(kEVEnum, 4), kIn));
  EXPECT_TRUE(OmfValue(kEVInt, 2).compare(list12, kIn));
  EXPECT_FALSE(OmfValue(kEVID_D, 4).compare(list12, kIn));
  EXPECT_TRUE(list12.compare(OmfValue(kEVListOfID_D, listOf({1, 2})), kEqual));
  EXPECT_FALSE(list12.compare(OmfValue(kEVListOfInteger, listOf({2, 1})), kEqual));
  EXPECT_FALSE(list12.compare(OmfValue(kEVListOfInteger, listOf({1, 2, 3})), kEqual));
  // An empty list contains nothing, not even 0.
  EXPECT_FALSE(OmfValue(kEVListOfInteger, listOf({})).compare(OmfValue(kEVInt, 0), kHas));

  const OmfValue som(setOf({{1, 3}, {7, 7}}));
  EXPECT_TRUE(som.compare(OmfValue(kEVInt, 2), kHas));
  EXPECT_TRUE(som.compare(OmfValue(kEVInt, 7), kIn));
  EXPECT_FALSE(som.compare(OmfValue(kEVInt, 5), kHas));
  EXPECT_FALSE(OmfValue(kEVInt, 4).compare(som, kIn));
  EXPECT_TRUE(som.compare(OmfValue(setOf({{1, 3}, {7, 7}})), kEqual));
  EXPECT_FALSE(som.compare(OmfValue(setOf({{1, 3}})), kEqual));
}

// A null list pointer behaves as an empty list in HAS, IN, equality and text form.
TEST(OmfValueCompare, NullListsCountAsEmpty) {
  const OmfValue null(kEVListOfInteger, static_cast<IntegerList*>(nullptr));
  EXPECT_FALSE(null.compare(OmfValue(kEVInt, 1), kHas));
  EXPECT_FALSE(OmfValue(kEVInt, 1).compare(null, kIn));
  EXPECT_TRUE(null.compare(OmfValue(kEVListOfID_D, listOf({})), kEqual));
  EXPECT_EQ(null.toString(), "");
}

// The number constructor accepts only Int, Enum and ID_D. String, set of monads and the
// out-of-range kind 9 all raise the same message. The list constructor given a non-list kind
// throws after taking the pointer; the case expects the list to be freed, not leaked.
TEST(OmfValueConstruction, MisuseRaisesItsMessageAndFreesAHandedOverList) {
  struct Case {
    std::function<void()> action;
    std::string message;
  };
  // Captured by reference in the getter cases below, so these two values must outlive the loop.
  const OmfValue text(std::string("t"));
  const OmfValue number(kEVInt, 1);
  const Case cases[] = {
      {[] { OmfValue(kEVString, 1); }, "Unknown eEVkind"},
      {[] { OmfValue(kEVSetOfMonads, 1); }, "Unknown eEVkind"},
      {[] { OmfValue(static_cast<eEVKind>(9), 1); }, "Unknown eEVkind"},
      /* ASan's leak check catches a list left behind. */
      {[] { OmfValue(kEVInt, listOf({1})); },
       "kind is neither EVListOfInteger nor EVListOfID_D"},
      {[&] { number.getString(); },
       "OmfValue::getString() called when the OmfValue is not a string."},
      {[&] { text.getSOM(); },
       "OmfValue::getSOM() called when the OmfValue is not a set of monads."},
      {[&] { text.getIntegerList(); },
       "OmfValue::getIntegerList() called when the OmfValue is neither a list of "
       "integer, nor a list of ID_D."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(thrownMessage(c.action), c.message);
  }
}

TEST(OmfValueConstruction, GettersGiveThePayload) {
  EXPECT_EQ(OmfValue(kEVInt, -3).getInt(), -3);
  EXPECT_EQ(OmfValue(kEVEnum, 4).getEnum(), 4);
  EXPECT_EQ(OmfValue(kEVID_D, 10).getID_D(), 10);
  EXPECT_EQ(OmfValue(kEVID_D, 10).getKind(), kEVID_D);
  EXPECT_EQ(OmfValue(std::string("walk")).getString(), "walk");
  EXPECT_EQ(OmfValue(setOf({{4, 6}})).getSOM(), setOf({{4, 6}}));
  IntegerList* list = listOf({8});
  OmfValue value(kEVListOfID_D, list);
  EXPECT_EQ(value.getIntegerList(), list); /* taken over, not copied */
}

// Numbers print in decimal. Each list element is preceded by a space, and one more space closes
// the list, so (1 2 3) gives " 1 2 3 ". An empty list gives "" rather than " ". A set prints its
// ranges inside " { ... } ".
TEST(OmfValueText, EveryKindHasItsText) {
  struct Case {
    OmfValue value;
    std::string text;
  };
  const Case cases[] = {
      {OmfValue(kEVInt, -5), "-5"},
      {OmfValue(kEVEnum, 3), "3"},
      {OmfValue(kEVID_D, 0), "0"},
      {OmfValue(std::string("a b")), "a b"},
      {OmfValue(kEVListOfInteger, listOf({1, 2, 3})), " 1 2 3 "},
      {OmfValue(kEVListOfID_D, listOf({4, 5})), " 4 5 "},
      {OmfValue(kEVListOfInteger, listOf({})), ""},
      {OmfValue(setOf({{1, 3}, {5, 5}})), " { 1-3, 5 } "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.toString(), c.text);
  }
}

// The enumeration number in colour is ORed with type flags to form the feature type, and the cache
// maps that enumeration's values to names. Note that an empty list here prints as two spaces,
// unlike plain toString's "". The last case uses a different high part, for which no constant was
// added, so its number shows.
TEST(OmfValueText, FeatureTypesShowEnumerationConstantsByName) {
  const int32_t colour = 0x10000;
  EnumConstCache cache;
  cache.addEnumConst(colour, "colour", EnumConstInfo("red", 1, true));
  cache.addEnumConst(colour, "colour", EnumConstInfo("green", 2, false));
  struct Case {
    OmfValue value;
    FEATURE_TYPE type;
    std::string text;
  };
  const Case cases[] = {
      {OmfValue(kEVEnum, 2), colour | FEATURE_TYPE_ENUM, "green"},
      {OmfValue(kEVEnum, 1), colour | FEATURE_TYPE_ENUM | FEATURE_TYPE_WITH_INDEX, "red"},
      {OmfValue(kEVListOfInteger, listOf({2, 1, 2})), colour | FEATURE_TYPE_LIST_OF_ENUM,
       " green red green "},
      {OmfValue(kEVListOfInteger, listOf({})), colour | FEATURE_TYPE_LIST_OF_ENUM, "  "},
      /* A kind that does not fit the type falls back to the plain text. */
      {OmfValue(kEVInt, 2), colour | FEATURE_TYPE_ENUM, "2"},
      {OmfValue(kEVListOfID_D, listOf({1})), colour | FEATURE_TYPE_LIST_OF_ENUM, " 1 "},
      {OmfValue(kEVEnum, 2), FEATURE_TYPE_INTEGER, "2"},
      /* A value without a constant shows its number. */
      {OmfValue(kEVEnum, 9), colour | FEATURE_TYPE_ENUM, "9"},
      {OmfValue(kEVEnum, 1), 0x20000 | FEATURE_TYPE_ENUM, "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.toStringForFeatureType(c.type, cache), c.text) << c.type;
  }
}

// Deleting the original before reading the copy, and growing the copy's list, both show the
// payload is not shared. A null list stays null in the copy, with its kind kept.
TEST(OmfValueCopy, CopiesAreDeepAndIndependent) {
  /* ASan turns any sharing of the payload into a failure. */
  OmfValue* som = new OmfValue(setOf({{1, 3}}));
  OmfValue som_copy(*som);
  delete som;
  EXPECT_EQ(som_copy.toString(), " { 1-3 } ");

  OmfValue list(kEVListOfInteger, listOf({1, 2}));
  OmfValue list_copy(list);
  list_copy.getIntegerList()->addValueBack(3);
  EXPECT_EQ(list.toString(), " 1 2 ");
  EXPECT_EQ(list_copy.toString(), " 1 2 3 ");

  OmfValue null(kEVListOfID_D, static_cast<IntegerList*>(nullptr));
  OmfValue null_copy(null);
  EXPECT_EQ(null_copy.getKind(), kEVListOfID_D);
  EXPECT_EQ(null_copy.getIntegerList(), nullptr);
}

// Assignment crosses kinds: text to list to set to Enum. Each step must release the old payload,
// which ASan would catch. Assigning through a reference to itself must leave Enum 4 intact.
TEST(OmfValueCopy, AssignmentReplacesThePayload) {
  OmfValue value(std::string("old"));
  const OmfValue list(kEVListOfInteger, listOf({7}));
  value = list;
  EXPECT_EQ(value.toString(), " 7 ");
  value = OmfValue(setOf({{2, 2}}));
  EXPECT_EQ(value.toString(), " { 2 } ");
  value = OmfValue(kEVEnum, 4);
  EXPECT_EQ(value.getKind(), kEVEnum);
  EXPECT_EQ(value.getEnum(), 4);
  // Binding a reference makes the self-assignment go through operator= with the same object on
  // both sides.
  const OmfValue& self = value;
  value = self;
  EXPECT_EQ(value.getEnum(), 4);

  OmfValue moved(std::move(value));
  EXPECT_EQ(moved.getEnum(), 4);
}

}  // namespace

/* A text kept in an arena reads, prints and compares as any text (zero
 * bytes, bytes above 127 and long texts included); its copies, and the
 * values moved from it, hold texts of their own that outlive the arena. */
TEST(OmfValueInArena, ATextInAnArenaIsATextAndItsCopiesOwnTheirs) {
  // Covers an empty text, one byte, an embedded zero byte (hence the length-3 constructor), a byte
  // above 127 and 300 bytes. The last is more than the 64 given to the Arena.
  const std::string texts[] = {"", "a", std::string("z\0y", 3), "\xc3\xb1",
                               std::string(300, 'q')};
  std::vector<OmfValue> copies;
  std::vector<OmfValue> moved;
  {
    // The arena dies at the end of this block, before the checks below, so copies and moved values
    // must not point into it.
    Arena arena(64);
    for (const std::string& text : texts) {
      // Built from pointer and length, so the embedded zero is kept. The value refers to the
      // arena's bytes and does not own them.
      OmfValue in_arena(arena, text.data(), text.size());
      const OmfValue owned(text);
      EXPECT_EQ(in_arena.getKind(), kEVString);
      EXPECT_FALSE(in_arena.ownsContents());
      EXPECT_EQ(in_arena.getString(), text);
      EXPECT_EQ(in_arena.toString(), text);
      for (const std::string& other : texts) {
        for (eComparisonOp op : {kEqual, kLessThan, kGreaterThan, kNotEqual}) {
          // Both argument orders must agree with an owned text holding the same bytes.
          EXPECT_EQ(in_arena.compare(OmfValue(other), op), owned.compare(OmfValue(other), op));
          EXPECT_EQ(OmfValue(other).compare(in_arena, op), OmfValue(other).compare(owned, op));
        }
      }
      // The copy is taken before the move. After the move the source is reset to Int, as the next
      // check expects.
      copies.push_back(in_arena);
      moved.push_back(std::move(in_arena));
      EXPECT_EQ(in_arena.getKind(), kEVInt);
    }
  }
  // The arena is gone here: copies own their bytes, and moved values must hold texts of their own
  // as well.
  for (size_t i = 0; i < copies.size(); ++i) {
    EXPECT_TRUE(copies[i].ownsContents());
    EXPECT_EQ(copies[i].getString(), texts[i]);
    EXPECT_EQ(moved[i].getString(), texts[i]);
  }
}
