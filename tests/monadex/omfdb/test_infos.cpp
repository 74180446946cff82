/*
 * Checks FeatureInfo and ObjectTypeInfo. Names are classified into computed feature kinds with
 * letter case ignored, and each construction reports the types, parameter and names it will fetch.
 * changeIntoComputedValue turns a set-of-monads value into an integer for the monad features,
 * leaves self and ordinary values alone, and throws a MonadexException for a value of the wrong
 * kind. setOf builds the sets, while thrownText and expectInfosError catch the exception and check
 * its text apart from the line number it carries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/omf_value.h"
#include "monadex/omfdb/infos.h"

namespace {

TEST(FeatureInfo, NamesAreClassifiedWithLettersFolded) {
  struct Case {
    std::string name;
    eComputedFeatureKind kind;
  };
  // Only whole names match: "selfish" and "monads" come close to computed names but stay kCFKNone.
  const Case cases[] = {
      {"self", kCFKSelf},
      {"SELF", kCFKSelf},
      {"Self", kCFKSelf},
      {"selfish", kCFKNone},
      {"first_monad", kCFKFirstMonad},
      {"Last_Monad", kCFKLastMonad},
      {"MONAD_COUNT", kCFKMonadCount},
      {"monad_set_length", kCFKMonadSetLength},
      {"monads", kCFKNone},
      {"surface", kCFKNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(computedFeatureKindOf(c.name), c.kind) << c.name;
    EXPECT_EQ(FeatureInfo(c.name, "", FEATURE_TYPE_STRING, "").getComputedFeatureKind(),
              c.kind)
        << c.name;
  }
}

TEST(FeatureInfo, ConstructionNamesWhatIsFetched) {
  struct Case {
    FeatureInfo info;
    FEATURE_TYPE type;
    FEATURE_TYPE retrievedType;
    std::string parameter1;
    std::string retrievedName;
    std::string humanReadableName;
    bool isComputed;
    bool isSelf;
  };
  // Computed features ignore the declared type: self is reported as FEATURE_TYPE_ID_D and the
  // monad features as integers retrieved from a set of monads. An empty second argument makes the
  // parameter "monads", and the human-readable name keeps the letters as given, e.g.
  // "Last_Monad(verse_span)", while self is folded to "self".
  const Case cases[] = {
      {FeatureInfo("surface", "", FEATURE_TYPE_STRING | FEATURE_TYPE_FROM_SET, "x"),
       FEATURE_TYPE_STRING | FEATURE_TYPE_FROM_SET,
       FEATURE_TYPE_STRING | FEATURE_TYPE_FROM_SET, "", "surface", "surface", false, false},
      {FeatureInfo("SELF", "", FEATURE_TYPE_INTEGER, ""), FEATURE_TYPE_ID_D, FEATURE_TYPE_ID_D,
       "", "self", "self", true, true},
      {FeatureInfo("first_monad", "", FEATURE_TYPE_INTEGER, ""), FEATURE_TYPE_INTEGER,
       FEATURE_TYPE_SET_OF_MONADS, "monads", "monads", "first_monad(monads)", true, false},
      {FeatureInfo("Last_Monad", "verse_span", FEATURE_TYPE_STRING, ""), FEATURE_TYPE_INTEGER,
       FEATURE_TYPE_SET_OF_MONADS, "verse_span", "verse_span", "Last_Monad(verse_span)", true,
       false},
      {FeatureInfo("monad_count", "", FEATURE_TYPE_ENUM, ""), FEATURE_TYPE_INTEGER,
       FEATURE_TYPE_SET_OF_MONADS, "monads", "monads", "monad_count(monads)", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info.getName());
    EXPECT_EQ(c.info.getType(), c.type);
    EXPECT_EQ(c.info.getRetrievedType(), c.retrievedType);
    EXPECT_EQ(c.info.getParameter1(), c.parameter1);
    EXPECT_EQ(c.info.getRetrievedFeatureName(), c.retrievedName);
    EXPECT_EQ(c.info.getHumanReadableFeatureName(), c.humanReadableName);
    EXPECT_EQ(c.info.getIsComputed(), c.isComputed);
    EXPECT_EQ(c.info.getIsSelf(), c.isSelf);
  }
  EXPECT_EQ(FeatureInfo("surface", "", FEATURE_TYPE_STRING, "x").getDefaultValue(), "x");

  // Assigning over a computed info has to replace every derived field, not keep the ones
  // first_monad set.
  FeatureInfo copy = FeatureInfo("first_monad", "", FEATURE_TYPE_INTEGER, "");
  copy = FeatureInfo("gloss", "", FEATURE_TYPE_STRING, "none");
  EXPECT_EQ(copy.getHumanReadableFeatureName(), "gloss");
  EXPECT_EQ(copy.getRetrievedType(), FEATURE_TYPE_STRING);
  EXPECT_FALSE(copy.getIsComputed());
}

SetOfMonads setOf(const std::vector<std::pair<monad_m, monad_m>>& ranges) {
  SetOfMonads set;
  for (const auto& range : ranges) set.add(range.first, range.second);
  return set;
}

TEST(FeatureInfo, ComputedValuesComeFromTheSetOfMonads) {
  struct Case {
    SetOfMonads set;
    int32_t firstMonad, lastMonad, monadCount, monadSetLength;
  };
  // For {3-5, 9}: first 3, last 9, count 3 + 1 = 4, length 9 - 3 + 1 = 7. The empty set reports
  // first 2100000000 and last 0, so the length last - first + 1 comes out as -2099999999.
  const Case cases[] = {
      {setOf({{3, 5}, {9, 9}}), 3, 9, 4, 7},
      {setOf({{1, 1}}), 1, 1, 1, 1},
      {SetOfMonads(), 2100000000, 0, 0, -2099999999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set.toString());
    const std::pair<const char*, int32_t> expected[] = {
        {"first_monad", c.firstMonad},
        {"last_monad", c.lastMonad},
        {"monad_count", c.monadCount},
        {"monad_set_length", c.monadSetLength},
    };
    for (const auto& e : expected) {
      // A fresh value for each feature, since changeIntoComputedValue rewrites the value it is
      // given.
      OmfValue value(c.set);
      FeatureInfo(e.first, "", FEATURE_TYPE_INTEGER, "").changeIntoComputedValue(value);
      EXPECT_EQ(value.getKind(), kEVInt) << e.first;
      EXPECT_EQ(value.getInt(), e.second) << e.first;
    }
  }
}

TEST(FeatureInfo, SelfAndOrdinaryFeaturesKeepTheirValues) {
  OmfValue id_d(kEVInt, 17);
  // Self leaves an integer as it is, and an ordinary feature leaves a string as it is.
  FeatureInfo("self", "", FEATURE_TYPE_INTEGER, "").changeIntoComputedValue(id_d);
  EXPECT_EQ(id_d.getKind(), kEVInt);
  EXPECT_EQ(id_d.getInt(), 17);

  OmfValue text(std::string("walk"));
  FeatureInfo("surface", "", FEATURE_TYPE_STRING, "").changeIntoComputedValue(text);
  EXPECT_EQ(text.getString(), "walk");
}

// Returns the exception's text, or a marker that can never equal an expected message when nothing
// was thrown.
std::string thrownText(FeatureInfo info, OmfValue& value) {
  try {
    info.changeIntoComputedValue(value);
  } catch (const MonadexException& e) {
    return e.text();
  }
  return "(nothing thrown)";
}

/* The texts carry the line of the throw; only its digits are checked. */
void expectInfosError(const std::string& text, const std::string& message) {
  const std::string prefix = "MonadexException:infos:";
  // The text must read "MonadexException:infos:", then digits, a colon and the message; the digits
  // must parse to a positive number.
  ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
  const size_t colon = text.find(':', prefix.size());
  ASSERT_NE(colon, std::string::npos) << text;
  EXPECT_GT(std::stoi(text.substr(prefix.size(), colon - prefix.size())), 0);
  EXPECT_EQ(text.substr(colon + 1), message);
}

TEST(FeatureInfo, ComputedValuesOfTheWrongKindRaiseAndLeaveTheValue) {
  // Self refuses a kEVID_D value, and the message prints its kind as a number; afterwards the
  // value keeps its kind.
  OmfValue id_d(kEVID_D, 4);
  expectInfosError(thrownText(FeatureInfo("self", "", FEATURE_TYPE_INTEGER, ""), id_d),
                   "ERROR: FeatureInfo::changeIntoComputedValue() called with left "
                   "value\nwhich is not an integer, but 2\n");
  EXPECT_EQ(id_d.getKind(), kEVID_D);

  // A monad feature refuses a plain integer and leaves it at 4.
  OmfValue number(kEVInt, 4);
  expectInfosError(
      thrownText(FeatureInfo("monad_count", "", FEATURE_TYPE_INTEGER, ""), number),
      "ERROR: FeatureInfo::changeIntoComputedValue() called with left "
      "value\nwhich is not a set of monads.\n");
  EXPECT_EQ(number.getInt(), 4);
}

TEST(ObjectTypeInfo, KeepsNameIdAndRangeType) {
  const ObjectTypeInfo info("Word", 65536, kORTSingleMonad);
  // A copy keeps the name, id and range type.
  const ObjectTypeInfo copy(info);
  EXPECT_EQ(copy.getObjectTypeName(), "Word");
  EXPECT_EQ(copy.getObjectTypeId(), 65536);
  EXPECT_EQ(copy.getObjectRangeType(), kORTSingleMonad);
}

}  // namespace
