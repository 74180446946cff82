// The kinds of a TQL type keep their generic names to themselves: a file
// that includes the engine's headers may give the same names to its own
// things in the global scope, and each name still means what its owner
// meant.
#include <gtest/gtest.h>

#include "monadex/tql/tql_feature_declarations.h"
#include "monadex/tql/tql_types.h"

// A caller's own kinds, under the names the engine uses for its own.
enum eCallerKind {
  kInteger = 20,
  kString = 21,
  kASCII = 22,
  kID_D = 23,
  kEnumeration = 24,
  kListOfInteger = 25,
  kListOfID_D = 26,
  kListOfEnumeration = 27,
  kSetOfMonads = 28
};

TEST(TQLTypeKinds, ACallersNamesAndTheEnginesMeanTheirOwn) {
  EXPECT_EQ(kInteger, 20);
  EXPECT_EQ(kSetOfMonads, 28);

  const TQLType integer(tql::kInteger, false);
  EXPECT_EQ(integer.getKind(), tql::kInteger);
  const TQLType ascii(tql::kASCII, true, false);
  EXPECT_EQ(ascii.getKind(), tql::kASCII);
  EXPECT_TRUE(ascii.getFromSet());
  const TQLType list(tql::kListOfID_D);
  EXPECT_EQ(list.getKind(), tql::kListOfID_D);
  EXPECT_EQ(static_cast<int>(tql::kInteger), 0);
  EXPECT_EQ(static_cast<int>(tql::kSetOfMonads), 8);
}
