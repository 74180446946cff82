/*
 * Exercises the result structures of a query: sheaves of straws, straws of matched objects, lists
 * of straws, and the flat sheaves that regroup objects by type. The describe helpers print a straw
 * as kind@first pairs and a list as bracketed straws, so each test can state the structure it
 * expects as one short string. numberedStraws and kWordFeatures give the tests fixed shapes: straw
 * i carries object i on monad i+1, and the word features sit at indices 0 to 7, which the feature
 * tests address directly. Several tests check ownership: copies outlive their originals, moves
 * empty their source, and flattening takes the sheaf away from the caller.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "monadex/omfdb/inst.h"
#include "monadex/omfdb/inst_object.h"
#include "monadex/query/tql_sheaf.h"
#include "support_exception.h"
#include "support_sheaves.h"

namespace {

/* The kinds and first monads of a straw's matched objects, "12@5 -3@6". */
std::string describe(const Straw& straw) {
  std::string text;
  StrawConstIterator it = straw.constIterator();
  while (it.hasNext()) {
    const MatchedObject* mo = it.next();
    // In these tests an object built from an object block shows its first constructor argument as
    // its kind, and an empty object shows -1. A straw therefore reads like 3@1 -1@2, with a space
    // before every entry but the first.
    text += (text.empty() ? "" : " ") + std::to_string(mo->getKind()) + "@" +
            std::to_string(mo->getFirst());
  }
  return text;
}

std::string describe(const ListOfStraws& list) {
  std::string text;
  SheafConstIterator it = list.constIterator();
  while (it.hasNext()) {
    // Each straw is wrapped in brackets, in list order, with nothing between them: [0@1][1@2].
    text += "[" + describe(*it.next()) + "]";
  }
  return text;
}

/* One object of type word per straw, its id_d the straw's number. */
ListOfStraws* numberedStraws(ObjectBlockBase* block, int count) {
  ListOfStraws* list = new ListOfStraws();
  for (int i = 0; i < count; ++i) {
    // Straw i holds one object of id i covering only monad i+1, so five straws describe as
    // [0@1][1@2][2@3][3@4][4@5]. The caller receives the new list.
    list->appendStraw(
        makeStraw({new MatchedObject(i, SetOfMonads(i + 1, i + 1), nullptr, block)}));
  }
  return list;
}

// The order fixes the indices the feature tests use, surface 0 through span 7, and the size, 8, is
// the first index past the end. Both enum entries name the enumeration psp, with constants 1 noun
// and 2 verb.
const std::vector<FeatureSpec> kWordFeatures = {
    {"surface", FEATURE_TYPE_STRING, "", {}},
    {"psp", FEATURE_TYPE_ENUM | 0x10000, "psp", {{1, "noun"}, {2, "verb"}}},
    {"lemma_ids", FEATURE_TYPE_LIST_OF_INTEGER, "", {}},
    {"refs", FEATURE_TYPE_LIST_OF_ID_D, "", {}},
    {"tags", FEATURE_TYPE_LIST_OF_ENUM | 0x10000, "psp", {{1, "noun"}, {2, "verb"}}},
    {"parent", FEATURE_TYPE_ID_D, "", {}},
    {"count", FEATURE_TYPE_INTEGER, "", {}},
    {"span", FEATURE_TYPE_SET_OF_MONADS, "", {}},
};

}  // namespace

TEST(Sheaf, FailedAndEmpty) {
  Sheaf failed(true);
  EXPECT_TRUE(failed.isFail());
  // A failed sheaf has no straws to walk, just like an empty one; only isFail tells them apart.
  EXPECT_FALSE(failed.constIterator().hasNext());

  Sheaf empty(false);
  EXPECT_FALSE(empty.isFail());
  EXPECT_FALSE(empty.constIterator().hasNext());
  EXPECT_FALSE(theEmptySheaf().isFail());
  EXPECT_TRUE(theEmptySheaf().get_plist()->isEmpty());
}

TEST(Sheaf, IteratorsPastTheEnd) {
  std::unique_ptr<ObjectBlockBase> word(makeBlock("word", 10, kRetrieve));
  std::unique_ptr<Sheaf> sheaf(new Sheaf(numberedStraws(word.get(), 1)));
  SheafConstIterator straws = sheaf->constIterator();
  // The single straw holds a single object, so after one next on each iterator both are at their
  // ends.
  StrawConstIterator mos = straws.next()->constIterator();
  mos.next();
  EXPECT_EQ(thrownMessage("llist", [&] { straws.next(); }), "hasNext() is false");
  EXPECT_EQ(thrownMessage("llist", [&] { mos.next(); }), "hasNext() is false");
  // An iterator made over a null list throws as soon as its current element is asked for.
  EXPECT_EQ(thrownMessage("llist", [] { SheafConstIterator(nullptr).current(); }),
            "m_pMotherList is 0, i.e., not set");
}

TEST(Sheaf, CopiesAreDeepAndOnlyWithoutBlockCopies) {
  ObjectBlockBase* word = makeBlock("word", 10, kRetrieve);
  Sheaf* inner =
      makeSheaf({makeStraw({new MatchedObject(7, monads({{2, 2}}), nullptr, word)})});
  std::unique_ptr<Sheaf> sheaf(
      makeSheaf({makeStraw({new MatchedObject(3, monads({{1, 2}, {4, 4}}), inner, word)})}));
  // The original is destroyed right after copying. The reads below can only pass if the copy holds
  // objects, monads and an inner sheaf of its own.
  std::unique_ptr<Sheaf> copy(new Sheaf(*sheaf));
  sheaf.reset();
  const MatchedObject* mo = copy->constIterator().next()->constIterator().next();
  EXPECT_EQ(mo->getMonads(), monads({{1, 2}, {4, 4}}));
  EXPECT_EQ(describe(*mo->getSheaf()->get_plist()), "[7@2]");

  copy->setObjectBlockCopies(blockCopies({word}));
  // Once object block copies are attached, copy-constructing the sheaf throws rather than
  // duplicating them.
  EXPECT_EQ(thrownMessage("tql_sheaf", [&] { Sheaf again(*copy); }),
            "other.m_pOBBVec was non-0");
}

TEST(MatchedObject, KindsMonadsAndNames) {
  std::unique_ptr<ObjectBlockBase> word(makeBlock("Word", 10, kRetrieve, {}, "`w"));
  std::unique_ptr<ObjectBlockBase> gap(makeGapBlock(kRetrieve, "`g"));

  MatchedObject object(12, monads({{3, 7}}), nullptr, word.get());
  EXPECT_EQ(object.getID_D(), 12);
  EXPECT_TRUE(object.hasOnlyOneRange());
  EXPECT_EQ(object.getObjectTypeName(), "word");  // lower-cased by the block
  EXPECT_EQ(object.getMarks(), "`w");

  // Focus decides first. A gap with focus is kMOGapFocus whether or not it is retrieved; retrieve
  // alone gives kMOGapRetrieve, and neither flag gives kMOGap.
  const struct {
    bool retrieve, focus;
    int32_t kind;
  } gaps[] = {{false, false, kMOGap},
              {true, false, kMOGapRetrieve},
              {true, true, kMOGapFocus},
              {false, true, kMOGapFocus}};
  for (const auto& g : gaps) {
    MatchedObject mo(monads({{4, 4}}), gap.get(), g.retrieve, g.focus, nullptr);
    EXPECT_EQ(mo.getKind(), g.kind);
    // Gaps report pow_m as their type name, while their marks come from the gap block.
    EXPECT_EQ(mo.getObjectTypeName(), "pow_m");
    EXPECT_EQ(mo.getMarks(), "`g");
    EXPECT_EQ(mo.getID_D(), NIL);
  }

  // An empty object made from one monad covers just that monad, 9-9. It has no marks, an empty
  // sheaf and the type name pow_m.
  MatchedObject empty(9);
  EXPECT_EQ(empty.getKind(), kMOEmpty);
  EXPECT_EQ(empty.getObjectTypeName(), "pow_m");
  EXPECT_EQ(empty.getMarks(), "");
  EXPECT_EQ(empty.getMonads(), monads({{9, 9}}));
  EXPECT_TRUE(empty.sheafIsEmpty());

  // A failed inner sheaf also counts as empty. First and last span the whole set, 1 and 9, across
  // the hole from 3 to 7, which is why there is more than one range.
  MatchedObject several(5, monads({{1, 2}, {8, 9}}), new Sheaf(true), word.get());
  EXPECT_FALSE(several.hasOnlyOneRange());
  EXPECT_EQ(several.getFirst(), 1);
  EXPECT_EQ(several.getLast(), 9);
  EXPECT_TRUE(several.sheafIsEmpty());  // a failed inner sheaf
}

TEST(MatchedObject, CopyIsIndependent) {
  std::unique_ptr<ObjectBlockBase> word(makeBlock("word", 10, kRetrieve, kWordFeatures));
  std::unique_ptr<MatchedObject> original(
      new MatchedObject(5, monads({{1, 2}, {8, 9}}), nullptr, word.get()));
  original->addOmfValue(0, new OmfValue(std::string("walk")));
  std::unique_ptr<MatchedObject> copy(new MatchedObject(*original));
  // Destroying the original first shows that the copy's monads and feature value stand on their
  // own. The block is shared by pointer.
  original.reset();
  EXPECT_EQ(copy->getMonads(), monads({{1, 2}, {8, 9}}));
  EXPECT_EQ(copy->getFeatureAsString(0), "walk");
  EXPECT_EQ(copy->getObjectBlock(), word.get());
}

TEST(MatchedObject, FeaturesAsText) {
  std::unique_ptr<ObjectBlockBase> word(makeBlock("word", 10, kRetrieve, kWordFeatures));
  // Each row fills one feature slot of a word, indexed as in kWordFeatures, and gives the text
  // expected back.
  const struct {
    int32_t index;
    std::function<OmfValue*()> value;
    const char* text;
  } cases[] = {
      {0, [] { return new OmfValue(std::string("a b")); }, "a b"},
      {1, [] { return new OmfValue(kEVEnum, 2); }, "verb"},
      {1, [] { return new OmfValue(kEVEnum, 3); }, ""},  // no constant has 3
      {2,
       [] {
         // A list of integers is written in parentheses, separated by commas, and an empty list
         // gives ().
         return integerListValue(kEVListOfInteger, {7, 8});
       },
       "(7,8)"},
      {2, [] { return integerListValue(kEVListOfInteger, {}); }, "()"},
      {3,
       [] {
         // A list of id_d puts a comma before each value and after the last, giving (,7,8,), while
         // an empty one still gives ().
         return integerListValue(kEVListOfID_D, {7, 8});
       },
       "(,7,8,)"},
      {3, [] { return integerListValue(kEVListOfID_D, {}); }, "()"},
      {4,
       [] {
         // The tags feature holds integers, and each is turned into its enum constant name in list
         // order, so 2, 1 reads (verb,noun).
         return integerListValue(kEVListOfInteger, {2, 1});
       },
       "(verb,noun)"},
      {5, [] { return new OmfValue(kEVID_D, 0); }, "nil"},
      {5, [] { return new OmfValue(kEVID_D, 17); }, "17"},
      {6, [] { return new OmfValue(kEVInt, -4); }, "-4"},
      {7,
       [] {
         // A set of monads is written with spaces around the braces and a dash for each range
         // longer than one monad. An id_d of 0 in the row above prints as nil.
         return new OmfValue(monads({{1, 3}, {5, 5}}));
       },
       " { 1-3, 5 } "},
  };
  // A fresh object per row keeps every other slot empty. The index is streamed with any failure to
  // name the row.
  for (const auto& c : cases) {
    MatchedObject mo(1, monads({{1, 1}}), nullptr, word.get());
    mo.addOmfValue(c.index, c.value());
    EXPECT_EQ(mo.getFeatureAsString(c.index), c.text) << c.index;
  }
}

TEST(MatchedObject, FeatureIndexOutOfRange) {
  std::unique_ptr<ObjectBlockBase> word(makeBlock("word", 10, kRetrieve, kWordFeatures));
  MatchedObject mo(1, monads({{1, 1}}), nullptr, word.get());
  const std::string message = "MatchedObject::getFeatureAsString: index out of range";
  auto text_of = [&](int32_t index) {
    try {
      mo.getFeatureAsString(index);
    } catch (const MonadexException& e) {
      return e.text();
    }
    return std::string("(nothing thrown)");
  };
  EXPECT_EQ(text_of(0), message);  // no values at all yet
  // Only slot 6 is filled. Slots 0 to 5 stay empty and still throw when read.
  mo.addOmfValue(6, new OmfValue(kEVInt, 1));
  EXPECT_EQ(text_of(-1), message);
  EXPECT_EQ(text_of(0), message);  // a slot never filled
  // The count of word features, 8, is one past the last index, 7.
  EXPECT_EQ(text_of(static_cast<int32_t>(kWordFeatures.size())), message);
  EXPECT_EQ(mo.getFeatureAsString(6), "1");
  // getOmfValue answers out-of-range indices with null instead of throwing.
  EXPECT_EQ(mo.getOmfValue(-1), nullptr);
  EXPECT_EQ(mo.getOmfValue(8), nullptr);

  // Writing past the last feature throws, and this message carries the index.
  EXPECT_EQ(thrownMessage("tql_sheaf", [&] { mo.addOmfValue(8, new OmfValue()); }),
            "MatchedObject::addOmfValue: index 8 out of range.");
  // A gap built with a null block throws even when writing slot 0, and the message names the
  // missing block.
  MatchedObject gap(monads({{1, 1}}), nullptr, true, false, nullptr);
  EXPECT_EQ(thrownMessage("tql_sheaf", [&] { gap.addOmfValue(0, new OmfValue()); }),
            "pObjectBlock was 0");
}

TEST(Straw, AppendPrependAndLastMonad) {
  std::unique_ptr<ObjectBlockBase> word(makeBlock("word", 10, kRetrieve));
  Straw straw;
  // An empty straw reports 0 as its last monad.
  EXPECT_EQ(straw.getLast(), 0);
  straw.append(new MatchedObject(1, monads({{3, 9}}), nullptr, word.get()));
  straw.append(new MatchedObject(2, monads({{4, 5}}), nullptr, word.get()));
  // The value stays 9 after the object ending at 5 is appended, so it is not simply the end of the
  // last object appended.
  EXPECT_EQ(straw.getLast(), 9);

  std::unique_ptr<Straw> front(makeStraw(
      {new MatchedObject(3, monads({{1, 20}}), nullptr, word.get()), new MatchedObject(2)}));
  // prepend copies. The front straw's two objects go ahead of the existing two, and front itself
  // is left whole, as the last check shows.
  straw.prepend(*front);
  EXPECT_EQ(describe(straw), "3@1 -1@2 1@3 2@4");
  EXPECT_EQ(straw.getLast(), 9);  // prepending leaves it
  EXPECT_EQ(describe(*front), "3@1 -1@2");
}

TEST(ListOfStraws, MovingCopyingAndTakingRanges) {
  std::unique_ptr<ObjectBlockBase> word(makeBlock("word", 10, kRetrieve));
  const struct {
    int32_t start, n, taken;
    const char* kept;
  } ranges[] = {
      {1, 2, 3, "[1@2][2@3][3@4]"},
      {0, 0, 1, "[0@1]"},
      {3, 9, 2, "[3@4][4@5]"},
      {5, 1, 0, ""},
  };
  for (const auto& r : ranges) {
    ListOfStraws list;
    // takeRange keeps straws start through start+n inclusive, cut off at the end of the given
    // list. Start 1 and n 2 keep indices 1, 2, 3; start 3 and n 9 keep 3 and 4; start 5 is past
    // the last index, 4, so it keeps none. The return value is the number kept.
    EXPECT_EQ(list.takeRange(numberedStraws(word.get(), 5), r.start, r.n), r.taken);
    EXPECT_EQ(describe(list), r.kept);
  }

  ListOfStraws list;
  list.appendList(numberedStraws(word.get(), 2));
  std::unique_ptr<ListOfStraws> other(numberedStraws(word.get(), 1));
  // appendCopies leaves other unchanged, while appendList above took a whole new list.
  list.appendCopies(*other);
  EXPECT_EQ(describe(list), "[0@1][1@2][0@1]");
  EXPECT_EQ(describe(*other), "[0@1]");

  std::unique_ptr<Straw> front(makeStraw({new MatchedObject(20)}));
  // prependToAll puts the front straw's objects ahead of each straw's own.
  list.prependToAll(*front);
  EXPECT_EQ(describe(list), "[-1@20 0@1][-1@20 1@2][-1@20 0@1]");
  ListOfStraws none;
  // On an empty list prependToAll adds one straw holding just the front objects, rather than
  // leaving the list empty.
  none.prependToAll(*front);
  EXPECT_EQ(describe(none), "[-1@20]");
  list.clear();
  EXPECT_TRUE(list.isEmpty());
}

/* Moving a straw's matched objects in front of another takes the objects
 * themselves; copying leaves the original whole. */
TEST(Straw, PrependCopiesOrMoves) {
  std::unique_ptr<ObjectBlockBase> word(makeBlock("word", 10, kRetrieve));
  std::unique_ptr<Straw> front(
      makeStraw({new MatchedObject(1, monads({{1, 1}}), nullptr, word.get()),
                 new MatchedObject(2, monads({{2, 3}}), nullptr, word.get())}));
  const MatchedObject* first = front->constIterator().next();
  std::unique_ptr<Straw> copied(makeStraw({new MatchedObject(9)}));
  copied->prepend(*front);
  std::unique_ptr<Straw> moved(makeStraw({new MatchedObject(9)}));
  // prependMoved takes the objects themselves out of front, while the prepend above left front
  // whole and put copies ahead.
  moved->prependMoved(*front);
  EXPECT_TRUE(front->isEmpty());
  EXPECT_EQ(moved->constIterator().next(), first);
  // The copied straw starts with a different object, and the moved one starts with the very object
  // front held.
  EXPECT_NE(copied->constIterator().next(), first);
  ListOfStraws both;
  both.appendStraw(copied.release());
  both.appendStraw(moved.release());
  EXPECT_EQ(describe(both), "[1@1 2@2 -1@9][1@1 2@2 -1@9]");
  // The copied straw keeps 9, from its own object, as its last monad, not 3 from the objects put
  // in front.
  EXPECT_EQ(both.constIterator().next()->getLast(), 9);
}

TEST(ListOfStraws, AppendRetrievedKeepsWhatResultsShow) {
  std::unique_ptr<ObjectBlockBase> shown(makeBlock("word", 10, kRetrieve));
  std::unique_ptr<ObjectBlockBase> hidden(makeBlock("phrase", 20, kNoRetrieve));
  std::unique_ptr<ObjectBlockBase> focus(makeBlock("clause", 30, kRetrieveFocus));
  std::unique_ptr<ObjectBlockBase> gap(makeGapBlock(kNoRetrieve));
  ListOfStraws* other = new ListOfStraws();
  other->appendStraw(
      makeStraw({new MatchedObject(1, monads({{1, 1}}), nullptr, shown.get()),
                 new MatchedObject(2, monads({{2, 2}}), nullptr, hidden.get()),
                 new MatchedObject(monads({{3, 3}}), gap.get(), false, false, nullptr),
                 new MatchedObject(monads({{4, 4}}), gap.get(), true, false, nullptr)}));
  other->appendStraw(makeStraw(
      {new MatchedObject(5), new MatchedObject(6, monads({{6, 6}}), nullptr, hidden.get())}));
  other->appendStraw(
      makeStraw({new MatchedObject(monads({{7, 7}}), gap.get(), false, true, nullptr),
                 new MatchedObject(8, monads({{8, 8}}), nullptr, focus.get())}));
  ListOfStraws list;
  // Only objects whose results are shown stay. The first straw keeps word 1 and the gap flagged
  // for retrieval, dropping the hidden phrase and the unflagged gap. The second straw keeps
  // nothing and is dropped whole, so 2 straws are appended. The third keeps the focus gap and the
  // focus clause. The gap block itself was made without retrieval, so the flags on each gap object
  // decide.
  EXPECT_EQ(list.appendRetrieved(other), 2);
  EXPECT_EQ(describe(list), "[1@1 -3@4][-4@7 8@8]");
}

TEST(FlatSheaf, FlatteningByTypeAndInTheOrderMet) {
  ObjectBlockBase* word = makeBlock("word", 10, kRetrieve);
  ObjectBlockBase* phrase = makeBlock("phrase", 20, kRetrieve);
  ObjectBlockBase* gap = makeGapBlock(kRetrieve);
  // Each call builds the same two-straw result afresh, since flattening consumes the sheaf it is
  // given.
  auto make_result = [&] {
    Sheaf* inner =
        makeSheaf({makeStraw({new MatchedObject(2, monads({{1, 1}}), nullptr, word),
                              new MatchedObject(3, monads({{2, 2}}), nullptr, word)})});
    Sheaf* sheaf =
        makeSheaf({makeStraw({new MatchedObject(1, monads({{1, 2}}), inner, phrase),
                              new MatchedObject(monads({{3, 3}}), gap, true, false, nullptr),
                              new MatchedObject(4, monads({{4, 4}}), nullptr, word)}),
                   makeStraw({new MatchedObject(5, monads({{5, 5}}), nullptr, phrase)})});
    return sheaf;
  };
  auto describe_flat = [](const FlatSheaf& flat) {
    std::string text;
    FlatSheafConstIterator straws = flat.constIterator();
    while (straws.hasNext()) {
      const FlatStraw* straw = straws.next();
      text += straw->getObjectTypeName() + ":";
      FlatStrawConstIterator mos = straw->constIterator();
      while (mos.hasNext()) {
        text += " " + std::to_string(mos.next()->getKind());
      }
      text += ";";
    }
    return text;
  };

  Sheaf* sheaf = make_result();
  // flattenSheaf takes the sheaf away, and the caller's pointer is set to null.
  std::unique_ptr<FlatSheaf> all(flattenSheaf({}, sheaf));
  EXPECT_EQ(sheaf, nullptr);
  EXPECT_TRUE(all->getAllObjectTypes());
  // Within a type, objects follow the order met, going into an inner sheaf before moving on. Words
  // 2 and 3 from phrase 1 therefore come before word 4. The retrieved gap shows as kind -3.
  EXPECT_EQ(describe_flat(*all), "pow_m: -3;word: 2 3 4;phrase: 1 5;");
  FlatSheafConstIterator straws = all->constIterator();
  straws.next();
  straws.next();
  straws.next();
  // Three types give three flat straws, so a fourth next throws.
  EXPECT_EQ(thrownMessage("tql_sheaf", [&] { straws.next(); }), "hasNext() was false");

  sheaf = make_result();
  sheaf->setObjectBlockCopies(blockCopies({word, phrase, gap}));
  // The filter pairs a type id with a name. Only word, id 10, is kept, yet all three block copies
  // move over to the flat sheaf.
  std::unique_ptr<FlatSheaf> words(flattenSheaf({{10, "word"}}, sheaf));
  EXPECT_FALSE(words->getAllObjectTypes());
  EXPECT_EQ(describe_flat(*words), "word: 2 3 4;");
  EXPECT_EQ(words->getObjectBlockCopies()->size(), 3u);

  sheaf = new Sheaf(true);
  std::unique_ptr<FlatSheaf> failed(flattenSheaf({{10, "word"}}, sheaf));
  // A failed sheaf flattens into a failed flat sheaf, and a null one flattens into null.
  EXPECT_TRUE(failed->isFail());
  sheaf = nullptr;
  EXPECT_EQ(flattenSheaf({}, sheaf), nullptr);
}

TEST(FlatSheaf, StrawOfFetchedObjects) {
  std::unique_ptr<ObjectBlockBase> word(
      makeBlock("word", 10, kRetrieve, {{"surface", FEATURE_TYPE_STRING, "", {}}}));
  // An instance with one feature, surface, is filled by hand: objects 7 and 3 each cover their own
  // id_d and the next monad.
  Inst* objects = new Inst(std::vector<std::string>{"surface"});
  InstBody* body = objects->getBody();
  for (id_d_t id_d : {7, 3}) {
    OmfValue* values = body->allocateValues(1);
    // Each value is constructed in place, with placement new, in the storage allocateValues
    // returns.
    new (values) OmfValue("w" + std::to_string(id_d));
    InstObject* object = body->newInstObject(id_d, id_d, id_d + 1, values, 1);
    body->addObject(object, id_d, id_d + 1);
  }
  objects->freeze();

  FlatSheaf flat;
  flat.setFlatStraw(10, new FlatStraw("word", objects, word.get()));
  FlatStraw* straw = flat.constIterator().next();
  std::string seen;
  FlatStrawConstIterator it = straw->constIterator();
  while (it.hasNext()) {
    MatchedObject* mo = it.next();
    seen += std::to_string(mo->getKind()) + "/" + std::to_string(mo->getID_D()) + "/" +
            mo->getFeatureAsString(0) + " ";
    // Objects read from an instance hold const values, so storing a feature value in them throws.
    EXPECT_EQ(thrownMessage("tql_sheaf", [&] { mo->addOmfValue(0, new OmfValue()); }),
              "MatchedObject::addOmfValue called even though m_values is a const "
              "InstObject*.  You cannot do this!");
  }
  // The objects come back as 3 then 7, though 7 was added first. That is ascending id_d, which
  // here is also the order of first monads.
  EXPECT_EQ(seen, "-8/3/w3 -12/7/w7 ");
  std::unique_ptr<MatchedObject> stray(new MatchedObject(1));
  // A flat straw built over an instance refuses matched objects added by hand.
  EXPECT_EQ(thrownMessage("tql_sheaf", [&] { straw->addMO(stray.get()); }),
            "Error: FlatStraw::addMO() was called, even though this was not an Arena-based "
            "FlatStraw.");
}
