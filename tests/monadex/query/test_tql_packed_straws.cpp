#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "monadex/query/tql_packed_straws.h"
#include "monadex/query/tql_sheaf.h"
#include "support_exception.h"
#include "support_sheaves.h"

namespace {

/* "id@monads" of a straw's one matched object, monads as in a compact
 * set: "104@1-2,4-5". */
std::string describe(const Straw* straw) {
  StrawConstIterator mos = straw->constIterator();
  const MatchedObject* mo = mos.next();
  EXPECT_FALSE(mos.hasNext());
  std::string text = std::to_string(mo->getID_D()) + "@";
  const SetOfMonads monads = mo->getMonads();
  SOMConstIterator ranges(&monads);
  while (ranges.hasNext()) {
    const MonadSetElement range = ranges.next();
    text += std::to_string(range.first()) +
            (range.last() == range.first() ? "" : "-" + std::to_string(range.last())) +
            (ranges.hasNext() ? "," : "");
  }
  return text;
}

std::string describe(const ListOfStraws& list) {
  std::string text;
  for (SheafConstIterator it = list.constIterator(); it.hasNext();) {
    text += "[" + describe(it.next()) + "]";
  }
  return text;
}

/* Objects added out of reading order, one of several ranges. */
std::unique_ptr<PackedStraws> somePacked(ObjectBlockBase* block) {
  std::unique_ptr<PackedStraws> packed(new PackedStraws(block));
  SetOfMonads split(1, 2);
  split.add(4, 5);
  packed->add(9, SetOfMonads(4, 4));
  packed->add(7, SetOfMonads(1, 1));
  packed->add(104, split);
  packed->add(3, SetOfMonads(2, 3));
  packed->finish();
  return packed;
}

const char kReadOrder[] = "[7@1][104@1-2,4-5][3@2-3][9@4]";

/* How many entries of packed, and of a copy of it, read back other than
 * expected(i) says: the id_d and monads of entry i. */
template <typename Expected>
int wrongReadBacks(const PackedStraws& packed, Expected expected) {
  const PackedStraws copy(packed);
  const PackedStraws* const both[] = {&packed, &copy};
  int wrong = 0;
  SetOfMonads monads;
  for (int64_t i = 0; i < packed.size(); ++i) {
    const std::pair<int, SetOfMonads> wanted = expected(static_cast<int>(i));
    for (const PackedStraws* read : both) {
      read->monadsAt(i, monads);
      wrong += read->idAt(i) != wanted.first || monads != wanted.second;
    }
  }
  return wrong;
}

class PackedStrawsTest : public ::testing::Test {
protected:
  PackedStrawsTest() : m_word(makeBlock("word", 10, kRetrieve)) {}

  std::unique_ptr<ObjectBlockBase> m_word;
};

}  // namespace

TEST_F(PackedStrawsTest, ReadInOrderOfFirstMonadAndId_dAsStrawsOfOneObject) {
  ListOfStraws list(somePacked(m_word.get()));
  EXPECT_TRUE(list.isPacked());
  EXPECT_FALSE(list.isEmpty());
  EXPECT_EQ(describe(list), kReadOrder);
  /* Reading changes nothing; the block is every matched object's. */
  EXPECT_TRUE(list.isPacked());
  SheafConstIterator it = list.constIterator();
  EXPECT_EQ(it.current()->constIterator().next()->getObjectBlock(), m_word.get());
  EXPECT_EQ(it.next()->getLast(), 1);
  EXPECT_EQ(it.next()->getLast(), 5);

  ListOfStraws nothing(std::unique_ptr<PackedStraws>(new PackedStraws(m_word.get())));
  EXPECT_FALSE(nothing.isPacked());
  EXPECT_TRUE(nothing.isEmpty());
}

TEST_F(PackedStrawsTest, PastTheEndRaisesAsEveryListIteratorDoes) {
  ListOfStraws list(somePacked(m_word.get()));
  SheafConstIterator it = list.constIterator();
  for (int i = 0; i < 4; ++i) {
    it.next();
  }
  EXPECT_FALSE(it.hasNext());
  EXPECT_EQ(it.current(), nullptr);
  EXPECT_EQ(thrownMessage("llist", [&] { it.next(); }), "hasNext() is false");
}

/* The rule of the header: a straw made by the iterator lives until it has
 * made two more. */
TEST_F(PackedStrawsTest, AnIteratorKeepsTheLastTwoStrawsItMade) {
  ListOfStraws list(somePacked(m_word.get()));
  SheafConstIterator it = list.constIterator();
  const Straw* first = it.next();
  const Straw* second = it.next();
  EXPECT_EQ(describe(first), "7@1");
  EXPECT_EQ(describe(second), "104@1-2,4-5");
  const Straw* third = it.next();
  EXPECT_EQ(describe(second), "104@1-2,4-5");
  EXPECT_EQ(describe(third), "3@2-3");

  /* A moved iterator keeps them where they are. */
  SheafConstIterator moved(std::move(it));
  EXPECT_EQ(describe(second) + " " + describe(third), "104@1-2,4-5 3@2-3");
  EXPECT_EQ(describe(moved.next()), "9@4");
  EXPECT_FALSE(moved.hasNext());
}

/* A list that is changed holds real straws from then on: they live as
 * long as the list, or as their new owner, past every iterator. */
TEST_F(PackedStrawsTest, ChangingTheListMakesRealStraws) {
  std::unique_ptr<ListOfStraws> list(new ListOfStraws(somePacked(m_word.get())));
  EXPECT_EQ(describe(list->constIterator().next()), "7@1");
  StrawPtr taken(list->takeFirst());
  EXPECT_FALSE(list->isPacked());
  list->appendStraw(
      makeStraw({new MatchedObject(11, SetOfMonads(6, 6), nullptr, m_word.get())}));
  const Straw* kept = nullptr;
  {
    SheafConstIterator it = list->constIterator();
    kept = it.next();
    it.next();
    it.next();
    it.next();
  }
  EXPECT_EQ(describe(kept), "104@1-2,4-5");
  EXPECT_EQ(describe(*list), "[104@1-2,4-5][3@2-3][9@4][11@6]");
  list.reset();
  EXPECT_EQ(describe(taken.get()), "7@1");
}

TEST_F(PackedStrawsTest, CopiesAndFlatSheavesOutliveThePackedSheaf) {
  std::unique_ptr<Sheaf> sheaf(new Sheaf(new ListOfStraws(somePacked(m_word.get()))));
  std::unique_ptr<Sheaf> copy(new Sheaf(*sheaf));
  EXPECT_TRUE(copy->get_plist()->isPacked());

  Sheaf* flattened = sheaf.release();
  std::unique_ptr<FlatSheaf> flat(flattenSheaf({}, flattened));
  EXPECT_EQ(flattened, nullptr);
  std::string ids;
  FlatStrawConstIterator mos = flat->constIterator().next()->constIterator();
  while (mos.hasNext()) {
    ids += std::to_string(mos.next()->getID_D()) + " ";
  }
  EXPECT_EQ(ids, "7 104 3 9 ");
  EXPECT_EQ(describe(*copy->get_plist()), kReadOrder);
}

/* Lists of every length around the steps in which entries get their room,
 * added in order and backwards: read back in order, and so is a copy made
 * after the last add. */
TEST_F(PackedStrawsTest, ManyStrawsReadBackInOrderWhateverTheirNumber) {
  for (const int count : {1, 15, 16, 17, 33, 4095, 4096, 4097, 8193, 9000}) {
    for (const bool backwards : {false, true}) {
      SCOPED_TRACE(std::to_string(count) + (backwards ? " backwards" : " in order"));
      std::unique_ptr<PackedStraws> packed(new PackedStraws(m_word.get()));
      for (int i = 0; i < count; ++i) {
        const int monad = backwards ? count - i : i + 1;
        packed->add(1000 + monad, SetOfMonads(monad, monad + 1));
      }
      packed->finish();
      ASSERT_EQ(packed->size(), count);
      EXPECT_EQ(wrongReadBacks(*packed,
                               [](int i) {
                                 return std::make_pair(1001 + i, SetOfMonads(i + 1, i + 2));
                               }),
                0);
    }
  }
}

/* Objects of one monad, of short and long ranges and of several ranges,
 * in every chunk and in runs of one kind (a chunk of one-monad objects
 * keeps no reach): each reads back its own monads, added in order,
 * backwards, and shuffled, and so does a copy. */
TEST_F(PackedStrawsTest, EveryShapeOfMonadsReadsBackInEveryChunk) {
  const int count = 9000;
  /* The monads of object i: runs of 5000 one-monad objects, then a run
   * of every shape in turn. */
  auto monadsOf = [](int i) {
    const monad_m first = 1000 * (i + 1);
    if (i < 5000) {
      return SetOfMonads(first, first);
    }
    switch (i % 5) {
      case 0:
        return SetOfMonads(first, first);
      case 1:
        return SetOfMonads(first, first + 254);
      case 2:
        return SetOfMonads(first, first + 255);
      case 3: {
        SetOfMonads split(first, first + 1);
        split.add(first + 3, first + 900);
        return split;
      }
      default:
        return SetOfMonads(first, first + 1);
    }
  };
  for (const int order : {0, 1, 2}) {
    SCOPED_TRACE(order);
    std::vector<int> added(count);
    for (int i = 0; i < count; ++i) {
      added[i] = order == 1 ? count - 1 - i : i;
    }
    if (order == 2) {
      std::shuffle(added.begin(), added.end(), std::mt19937(3));
    }
    std::unique_ptr<PackedStraws> packed(new PackedStraws(m_word.get()));
    for (const int i : added) {
      packed->add(10 + i, monadsOf(i));
    }
    packed->finish();
    ASSERT_EQ(packed->size(), count);
    EXPECT_EQ(wrongReadBacks(*packed,
                             [&](int i) { return std::make_pair(10 + i, monadsOf(i)); }),
              0);
  }
}
