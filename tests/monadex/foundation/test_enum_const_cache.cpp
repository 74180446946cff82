/*
 * Tests EnumConstCache, which keeps enumeration constants per enumeration id, indexed by value and
 * by name, and maps an enumeration name to its id. Lookups by value, by name and by enumeration
 * name all hand out pointers to the same record, so moves and drops must keep the indices in step.
 * The fixture registers colour (red 1, green 2 flagged default, blue 3) and size (big 1).
 * EnumConstCacheTestAccess reaches the private by-value maps to pull records out, so the checks
 * that raise MonadexException, with texts carrying fixed line numbers, can be reached.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/foundation/monadex_exception.h"

/* Breaks the cache's invariants so that the checks guarding them can be
 * reached.  Records taken out stay alive in the maps it returns. */
class EnumConstCacheTestAccess {
public:
  // The moved-out map keeps the enumeration's records alive, so pointers still held by the name
  // index stay valid while the cache itself finds no by-value map for the id; at() throws
  // std::out_of_range for an unknown id.
  static auto takeByValueMap(EnumConstCache& cache, int32_t enumId) {
    auto map = std::move(cache.m_byValue.at(enumId));
    cache.m_byValue.erase(enumId);
    return map;
  }
  // Removes one record from its by-value map and returns ownership of it, leaving the name index
  // pointing at the returned record.
  static std::unique_ptr<EnumConstInfo> takeRecord(EnumConstCache& cache, int32_t enumId,
                                                   int32_t value) {
    auto& values = cache.m_byValue.at(enumId);
    auto record = std::move(values.at(value));
    values.erase(value);
    return record;
  }
};

namespace {

// Distinct ids; kNever is never registered by the fixture.
const int32_t kColour = 0x10000;
const int32_t kSize = 0x20000;
const int32_t kNever = 0x30000;

// Only MonadexException is caught; any other exception type propagates and fails the test.
std::string thrownText(const std::function<void()>& action) {
  try {
    action();
  } catch (const MonadexException& e) {
    return e.text();
  }
  return "(nothing thrown)";
}

class EnumConstCacheTest : public ::testing::Test {
protected:
  // blue is added under the name "ignored", but kColour is already registered as "colour", so that
  // name is never recorded.
  void SetUp() override {
    ASSERT_TRUE(cache.addEnumConst(kColour, "colour", EnumConstInfo("red", 1, false)));
    ASSERT_TRUE(cache.addEnumConst(kColour, "colour", EnumConstInfo("green", 2, true)));
    ASSERT_TRUE(cache.addEnumConst(kColour, "ignored", EnumConstInfo("blue", 3, false)));
    ASSERT_TRUE(cache.addEnumConst(kSize, "size", EnumConstInfo("big", 1, false)));
  }

  /* "name=value" or "name=value*" (default) for each value of 0 to 4. */
  std::string colours() const {
    // Only values 0 to 4 are visited, so constants moved outside that range, such as -7, do not
    // appear; the fixture gives "red=1 green=2* blue=3 ", with a trailing blank.
    std::string text;
    for (int32_t value = 0; value <= 4; ++value) {
      const EnumConstInfo* info = cache.findByValue(kColour, value);
      if (info == nullptr) continue;
      text += info->getName() + "=" + std::to_string(info->getValue());
      if (info->getIsDefault()) text += "*";
      text += " ";
    }
    return text;
  }

  EnumConstCache cache;
};

}  // namespace

TEST_F(EnumConstCacheTest, FindsByValueNameEnumNameAndDefault) {
  const EnumConstInfo* green = cache.findByValue(kColour, 2);
  ASSERT_NE(green, nullptr);
  EXPECT_EQ(green->getName(), "green");
  EXPECT_TRUE(green->getIsDefault());
  // Comparing pointers shows that the indices share one record rather than holding copies.
  EXPECT_EQ(cache.findByName(kColour, "green"), green);
  EXPECT_EQ(cache.getDefault(kColour), green);
  EXPECT_EQ(cache.findByEnumNameAndValue("colour", 2), green);
  // The constants of one value in two enumerations are kept apart.
  EXPECT_EQ(cache.findByValue(kSize, 1)->getName(), "big");
  EXPECT_EQ(cache.findByValue(kColour, 1)->getName(), "red");

  // Only the first enumeration name given for an id registers it.
  EXPECT_EQ(cache.findByEnumNameAndValue("ignored", 3), nullptr);
  EXPECT_EQ(cache.findByEnumNameAndValue("colour", 3)->getName(), "blue");

  // Names are exact: no case folding.
  EXPECT_EQ(cache.findByName(kColour, "Green"), nullptr);
  EXPECT_EQ(cache.findByEnumNameAndValue("Colour", 2), nullptr);
  EXPECT_EQ(cache.findByEnumNameAndValue("COLOUR", 2), nullptr);

  EXPECT_EQ(cache.findByValue(kColour, 4), nullptr);
  EXPECT_EQ(cache.findByName(kColour, "grey"), nullptr);
  EXPECT_EQ(cache.findByValue(kNever, 1), nullptr);
  EXPECT_EQ(cache.findByName(kNever, "red"), nullptr);
  EXPECT_EQ(cache.getDefault(kNever), nullptr);
  // size has no flagged constant, so it has no default, even though it has a constant.
  EXPECT_EQ(cache.getDefault(kSize), nullptr);
}

TEST_F(EnumConstCacheTest, AddingTheSameValueAgainChangesNothing) {
  const EnumConstInfo* red = cache.findByValue(kColour, 1);
  // A taken value refuses the add even with another name and default flag; the first record stays
  // as it was.
  EXPECT_FALSE(cache.addEnumConst(kColour, "colour", EnumConstInfo("red", 1, false)));
  EXPECT_FALSE(cache.addEnumConst(kColour, "colour", EnumConstInfo("crimson", 1, true)));
  EXPECT_EQ(cache.findByValue(kColour, 1), red);
  EXPECT_EQ(cache.findByName(kColour, "crimson"), nullptr);
  EXPECT_EQ(colours(), "red=1 green=2* blue=3 ");
}

TEST_F(EnumConstCacheTest, AnExistingNameWithANewValueThrowsAtItsFixedLine) {
  const EnumConstInfo* red = cache.findByName(kColour, "red");
  // The add throws instead of returning, so its result is never seen.
  EXPECT_EQ(thrownText([&] {
              cache.addEnumConst(kColour, "colour", EnumConstInfo("red", 4, false));
            }),
            "MonadexException:enum_const_cache:126:It was there.");
  // The new record stays in the by-value map only.
  ASSERT_NE(cache.findByValue(kColour, 4), nullptr);
  EXPECT_NE(cache.findByValue(kColour, 4), red);
  EXPECT_EQ(cache.findByName(kColour, "red"), red);
  // The original record is untouched: its name still leads to it with value 1.
  EXPECT_EQ(red->getValue(), 1);
}

// Traced: green (2) and white (4) are flagged, so 2 wins; then grey (-5) is flagged and becomes
// the smallest.
TEST_F(EnumConstCacheTest, GetDefaultTakesTheSmallestFlaggedValue) {
  ASSERT_TRUE(cache.addEnumConst(kColour, "colour", EnumConstInfo("black", 0, false)));
  ASSERT_TRUE(cache.addEnumConst(kColour, "colour", EnumConstInfo("white", 4, true)));
  EXPECT_EQ(cache.getDefault(kColour)->getName(), "green");
  ASSERT_TRUE(cache.addEnumConst(kColour, "colour", EnumConstInfo("grey", -5, true)));
  EXPECT_EQ(cache.getDefault(kColour)->getName(), "grey");
}

// setDefault clears the flag of every other constant of the enumeration; an inexact name such as
// "Blue" therefore leaves no default at all.
TEST_F(EnumConstCacheTest, SetDefaultFlagsExactlyTheNamedConstant) {
  cache.setDefault(kColour, "blue");
  EXPECT_EQ(colours(), "red=1 green=2 blue=3* ");
  EXPECT_EQ(cache.getDefault(kColour)->getName(), "blue");

  cache.setDefault(kColour, "Blue");
  EXPECT_EQ(colours(), "red=1 green=2 blue=3 ");
  EXPECT_EQ(cache.getDefault(kColour), nullptr);

  // An unknown enumeration id is ignored without throwing.
  cache.setDefault(kNever, "blue");
  EXPECT_EQ(cache.getDefault(kNever), nullptr);
}

// The record is re-keyed, not replaced, so a pointer taken before the update still shows the new
// value.
TEST_F(EnumConstCacheTest, UpdateValueMovesTheRecordItself) {
  const EnumConstInfo* red = cache.findByName(kColour, "red");
  cache.updateValue(kColour, "red", -7);
  EXPECT_EQ(red->getValue(), -7);
  EXPECT_EQ(cache.findByValue(kColour, -7), red);
  EXPECT_EQ(cache.findByValue(kColour, 1), nullptr);
  EXPECT_EQ(cache.findByName(kColour, "red"), red);

  cache.updateValue(kColour, "red", -7);  // to its own value
  EXPECT_EQ(cache.findByValue(kColour, -7), red);

  // Onto another constant's value: both keep theirs.
  cache.updateValue(kColour, "red", 2);
  EXPECT_EQ(red->getValue(), -7);
  EXPECT_EQ(colours(), "green=2* blue=3 ");
  EXPECT_EQ(cache.findByValue(kColour, -7), red);
  // After red is dropped, value 2 still leads to green, which shows the refused update left the
  // by-value map unaltered.
  cache.dropEnumConst(kColour, "red");
  EXPECT_EQ(cache.findByValue(kColour, 2)->getName(), "green");
}

// Unknown ids and inexact names make drops and updates do nothing, and none of them throws.
TEST_F(EnumConstCacheTest, DropsAndUpdatesOfAbsentEntriesDoNothing) {
  cache.dropEnum(kNever);
  cache.dropEnumConst(kNever, "red");
  cache.dropEnumConst(kColour, "grey");
  cache.dropEnumConst(kColour, "Red");
  cache.updateValue(kNever, "red", 9);
  cache.updateValue(kColour, "grey", 9);
  EXPECT_EQ(colours(), "red=1 green=2* blue=3 ");
  EXPECT_EQ(cache.findByValue(kSize, 1)->getName(), "big");
}

// Dropping the last constant keeps the id's enumeration-name entry, so a later add under "extent"
// does not rename it.
TEST_F(EnumConstCacheTest, AnEnumerationStaysRegisteredWithoutConstants) {
  cache.dropEnumConst(kSize, "big");
  EXPECT_EQ(cache.findByValue(kSize, 1), nullptr);
  EXPECT_EQ(cache.findByName(kSize, "big"), nullptr);
  EXPECT_EQ(cache.findByEnumNameAndValue("size", 1), nullptr);

  ASSERT_TRUE(cache.addEnumConst(kSize, "extent", EnumConstInfo("small", 1, false)));
  EXPECT_EQ(cache.findByEnumNameAndValue("size", 1)->getName(), "small");
  EXPECT_EQ(cache.findByEnumNameAndValue("extent", 1), nullptr);
}

// dropEnum removes the name registration as well, so the next add under this id registers the name
// it gives.
TEST_F(EnumConstCacheTest, DropEnumForgetsTheWholeEnumeration) {
  cache.dropEnum(kColour);
  EXPECT_EQ(colours(), "");
  EXPECT_EQ(cache.findByName(kColour, "red"), nullptr);
  EXPECT_EQ(cache.findByEnumNameAndValue("colour", 1), nullptr);
  EXPECT_EQ(cache.getDefault(kColour), nullptr);
  EXPECT_EQ(cache.findByValue(kSize, 1)->getName(), "big");

  // A new registration takes the name given now.
  ASSERT_TRUE(cache.addEnumConst(kColour, "hue", EnumConstInfo("red", 5, false)));
  EXPECT_EQ(cache.findByEnumNameAndValue("hue", 5)->getName(), "red");
  EXPECT_EQ(cache.findByEnumNameAndValue("colour", 5), nullptr);
}

// A second id naming itself "colour" leaves the name with kColour; its constants are reachable
// only by id.
TEST_F(EnumConstCacheTest, AnEnumerationNameBelongsToTheFirstIdGivingIt) {
  ASSERT_TRUE(cache.addEnumConst(kNever, "colour", EnumConstInfo("cyan", 3, false)));
  EXPECT_EQ(cache.findByEnumNameAndValue("colour", 3)->getName(), "blue");
  EXPECT_EQ(cache.findByValue(kNever, 3)->getName(), "cyan");

  // Dropping the later enumeration leaves the first one's name entry.
  cache.dropEnum(kNever);
  EXPECT_EQ(cache.findByEnumNameAndValue("colour", 3)->getName(), "blue");
  cache.dropEnum(kColour);
  EXPECT_EQ(cache.findByEnumNameAndValue("colour", 3), nullptr);
}

TEST_F(EnumConstCacheTest, ClearEmptiesEverything) {
  cache.clear();
  EXPECT_EQ(colours(), "");
  EXPECT_EQ(cache.findByValue(kSize, 1), nullptr);
  EXPECT_EQ(cache.findByName(kColour, "green"), nullptr);
  EXPECT_EQ(cache.findByEnumNameAndValue("colour", 2), nullptr);
  EXPECT_EQ(cache.getDefault(kColour), nullptr);

  // After clear, registration starts afresh, so "hue" is taken and the default flag counts again.
  ASSERT_TRUE(cache.addEnumConst(kColour, "hue", EnumConstInfo("red", 1, true)));
  EXPECT_EQ(cache.findByEnumNameAndValue("hue", 1), cache.getDefault(kColour));
  EXPECT_EQ(colours(), "red=1* ");
}

// In the first block the by-value map is missing while the name index still holds its records.
TEST_F(EnumConstCacheTest, BrokenInvariantsThrowAtTheirFixedLines) {
  {
    auto values = EnumConstCacheTestAccess::takeByValueMap(cache, kColour);
    EXPECT_EQ(thrownText([&] { cache.dropEnumConst(kColour, "red"); }),
              "MonadexException:enum_const_cache:344:Enum wasn't there.");
    // dropEnumConst removes the name entry before it finds the missing by-value map and throws.
    EXPECT_EQ(cache.findByName(kColour, "red"), nullptr);  // gone before the raise

    EXPECT_EQ(thrownText([&] { cache.updateValue(kColour, "green", 9); }),
              "MonadexException:enum_const_cache:401:Enum wasn't there");
    // updateValue has already written the new value into the record before throwing.
    EXPECT_EQ(cache.findByName(kColour, "green")->getValue(), 9);
    // Cleared before the block ends, because the block's end destroys values, the map that owns
    // the records the name index still points at.
    cache.dropEnum(kColour);
  }
  ASSERT_TRUE(cache.addEnumConst(kColour, "colour", EnumConstInfo("red", 1, false)));
  ASSERT_TRUE(cache.addEnumConst(kColour, "colour", EnumConstInfo("green", 2, false)));
  // Both records now live outside the cache, while the name index still points at them.
  auto red = EnumConstCacheTestAccess::takeRecord(cache, kColour, 1);
  auto green = EnumConstCacheTestAccess::takeRecord(cache, kColour, 2);

  EXPECT_EQ(thrownText([&] { cache.dropEnumConst(kColour, "red"); }),
            "MonadexException:enum_const_cache:355:It wasn't there");
  EXPECT_EQ(cache.findByName(kColour, "red"), nullptr);

  EXPECT_EQ(thrownText([&] { cache.updateValue(kColour, "green", 5); }),
            "MonadexException:enum_const_cache:412:It wasn't there");
  // The record's value changes, but it is put into no by-value map.
  EXPECT_EQ(green->getValue(), 5);
  EXPECT_EQ(cache.findByValue(kColour, 5), nullptr);
  // Cleared while red and green, which the name index still points at, are alive.
  cache.dropEnum(kColour);
}
