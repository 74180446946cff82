/*
 * Tests the foundation pieces. MonadexException texts have the form class:module:line:message,
 * subclasses have fixed default texts, and the exception hierarchy is checked for catching.
 * Integer and string lists are checked for their delimited text, their parsing and the strict
 * reading used before storage. Parser node chains and the Llist and Lring lists with their
 * iterators are checked. Arena chunk growth, alignment and the count of kept buffers that are
 * handed out again are checked. Bigstring spreads text over chunks of a fixed size.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "monadex/foundation/arena.h"
#include "monadex/foundation/llist.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_list.h"

TEST(Exception, PrefixedAndFixedTexts) {
  std::string text;
  try {
    // MONADEX_THROW builds the text from the class name, the module, the throwing line and the
    // message.
    MONADEX_THROW(BadMonadsException, "monads", "first > last: 8 > 7");
  } catch (const MonadexException& e) {
    text = e.text();
  }
  const std::string prefix = "BadMonadsException:monads:";
  ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
  const std::string rest = text.substr(prefix.size());
  const size_t colon = rest.find(':');
  ASSERT_NE(colon, std::string::npos);
  // Only the line number's sign is checked, so the test does not depend on where the throw sits.
  EXPECT_GT(std::stoi(rest.substr(0, colon)), 0);
  EXPECT_EQ(rest.substr(colon + 1), "first > last: 8 > 7");

  EXPECT_EQ(TableColumnException().text(), "A Table column exception occurred.");
  EXPECT_EQ(OmfDBDBError().text(), "A OmfDBDBError occurred.");
  EXPECT_EQ(OmfDBDBError("bare").text(), "bare");
  EXPECT_EQ(OmfNULLValueException().text(),
            "A OmfNULLValueException occurred: A NULL value was received from the backend.");
  // The line number is written as given, a negative one included.
  EXPECT_EQ(monadexExceptionText("TableException", "table", -3, "m"),
            "TableException:table:-3:m");
}

TEST(Exception, CopiesOutliveTheOriginalAndHandlersCatchSubclasses) {
  std::unique_ptr<MonadexException> original(new TableRowException("row text"));
  // A copy sliced to the base class keeps the text after the original is destroyed.
  MonadexException copy(*original);
  original.reset();
  EXPECT_EQ(copy.text(), "row text");

  EXPECT_THROW(throw TableColumnException(), TableException);
  EXPECT_THROW(throw TableRowException("x"), TableException);
  EXPECT_THROW(throw OmfDBDBError(), OmfDBException);
  EXPECT_THROW(throw OmfNULLValueException(), MonadexException);
  EXPECT_THROW(throw BadMonadsException("x"), MonadexException);
}

TEST(Lists, IntegerListTextRoundTrip) {
  IntegerList list;
  for (int32_t value : {1, 2, 3}) list.addValueBack(value);
  // The delimiter goes before each value and after the last, so three values give four blanks; an
  // empty list gives "" rather than one blank.
  EXPECT_EQ(list.getDelimitedString(" "), " 1 2 3 ");
  EXPECT_EQ(IntegerList().getDelimitedString(" "), "");

  struct Case {
    const char* text;
    std::list<int32_t> values;
  };
  const Case cases[] = {
      {" 1 2 3 ", {1, 2, 3}}, {"", {}}, {" 1 x 3 ", {1}}, {" -2147483648 7 ", {INT32_MIN, 7}},
      {" 2147483648 ", {}},  // out of range stops the reading
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IntegerList(c.text, " ").values(), c.values) << '"' << c.text << '"';
  }
  try {
    // Parsing accepts only a blank as the delimiter; any other one throws.
    IntegerList(" 1 ", ",");
    FAIL() << "no exception";
  } catch (const MonadexException& e) {
    EXPECT_NE(e.text().find("MonadexException:string_list:"), std::string::npos);
    EXPECT_EQ(e.text().substr(e.text().rfind(':') + 1), "delimiter is not ' '");
  }
}

/* The check a list text passes before it is stored: 32-bit decimal
 * integers between blanks and nothing else. */
TEST(Lists, StrictReadingTakesOnlyIntegersBetweenBlanks) {
  struct Case {
    const char* text;
    std::list<int32_t> values;
  };
  // Leading zeros are taken up to ten characters of digits ("0000000012"), while eleven are
  // refused even for a small value; "-0" reads as 0.
  const Case taken[] = {
      {"", {}},
      {"    ", {}},
      {" 1 2 3 ", {1, 2, 3}},
      {"1 2 3", {1, 2, 3}},
      {"  -2147483648    2147483647", {INT32_MIN, INT32_MAX}},
      {" 0000000012 -0 ", {12, 0}},
  };
  for (const Case& c : taken) {
    IntegerList list;
    EXPECT_TRUE(readIntegerListStrictly(c.text, list)) << '"' << c.text << '"';
    EXPECT_EQ(list.values(), c.values) << '"' << c.text << '"';
  }
  for (const char* refused :
       {" 1 x 3 ", " 2147483648 ", " -2147483649 ", " 99999999999 ", " 00000000001 ", "+1",
        "-", "1-", "1,2", "1\t2", "1\n", "0x1f", "1.5", "1'); DROP TABLE x; --"}) {
    IntegerList list;
    list.addValueBack(42);
    // A refused text leaves the list exactly as it was, so no value is appended before the fault
    // is found; tabs, line feeds and signs other than a leading '-' are all refused.
    EXPECT_FALSE(readIntegerListStrictly(refused, list)) << '"' << refused << '"';
    EXPECT_EQ(list.values(), std::list<int32_t>{42}) << '"' << refused << '"';
  }
}

TEST(Lists, ParserChainIteratesOldestFirstAndIteratorStopsAtEnd) {
  // The chain is linked newest to oldest (6 → 5 → 4), yet the list reads it oldest first.
  auto* four = new ParserListNode<int32_t>(4, nullptr);
  auto* five = new ParserListNode<int32_t>(5, four);
  auto* six = new ParserListNode<int32_t>(6, five);
  IntegerList list(six);
  delete six;  // frees the whole chain; the list has its own copies

  IntegerList copy;
  copy.copyFrom(list);
  ParserListConstIterator<int32_t> it(copy);
  std::list<int32_t> seen;
  while (it.hasNext()) seen.push_back(it.next());
  EXPECT_EQ(seen, (std::list<int32_t>{4, 5, 6}));
  try {
    // Going past the end throws rather than returning a stale value.
    it.next();
    FAIL() << "no exception";
  } catch (const MonadexException& e) {
    EXPECT_EQ(e.text().substr(e.text().rfind(':') + 1), "m_current is 0");
  }

  auto* a = new ParserListNode<std::string>("a", nullptr);
  auto* b = new ParserListNode<std::string>("b", a);
  StringList strings(b);
  delete b;
  // Strings use the same delimited form as integers: ",a,b,".
  EXPECT_EQ(strings.getDelimitedString(","), ",a,b,");
}

TEST(Lists, PointerListAndItsIterator) {
  int one = 1, two = 2;
  Llist<int> list;
  list.append(&one);
  list.append(&two);
  LlistConstIterator<int> it(&list);
  ASSERT_TRUE(it.hasNext());
  // current() does not advance, and next() returns the element and moves on.
  EXPECT_EQ(it.current(), &one);
  EXPECT_EQ(it.next(), &one);
  EXPECT_EQ(it.next(), &two);
  EXPECT_FALSE(it.hasNext());
  EXPECT_THROW(it.next(), MonadexException);

  // An iterator without a list reports no next element, while current() throws.
  LlistConstIterator<int> none(nullptr);
  EXPECT_FALSE(none.hasNext());
  try {
    none.current();
    FAIL() << "no exception";
  } catch (const MonadexException& e) {
    EXPECT_EQ(e.text().substr(0, 23), "MonadexException:llist:");
    EXPECT_EQ(e.text().substr(e.text().rfind(':') + 1), "m_pMotherList is 0, i.e., not set");
  }
}

/* An element of an intrusive list. */
struct Ringed {
  int value;
  // The link the ring threads through its elements.
  Ringed* m_ringNext = nullptr;
};

static std::string ringText(const Lring<Ringed>& list) {
  std::string text;
  for (LringConstIterator<Ringed> it(&list); it.hasNext();) {
    text += std::to_string(it.next()->value);
  }
  return text;
}

TEST(Lists, IntrusiveRingSplicesAndTakesInOneStep) {
  Ringed elements[6] = {{1}, {2}, {3}, {4}, {5}, {6}};
  Lring<Ringed> list;
  // takeFirst on an empty ring returns nullptr rather than throwing.
  EXPECT_EQ(list.takeFirst(), nullptr);
  list.append(&elements[1]);
  list.append(&elements[2]);
  Lring<Ringed> front;
  front.append(&elements[0]);
  list.prependAll(front);
  // prependAll and appendAll move every element of the other ring and leave it empty; an empty
  // ring moved in changes nothing.
  EXPECT_TRUE(front.isEmpty());
  Lring<Ringed> back;
  back.append(&elements[3]);
  back.append(&elements[4]);
  list.appendAll(back);
  Lring<Ringed> none;
  list.appendAll(none);
  list.prependAll(none);
  EXPECT_EQ(ringText(list), "12345");
  EXPECT_EQ(list.takeFirst(), &elements[0]);
  EXPECT_EQ(list.tail(), &elements[4]);
  // Moving a whole ring into an empty one keeps its order, as "23456" shows.
  none.prependAll(list);
  EXPECT_TRUE(list.isEmpty());
  none.append(&elements[5]);
  EXPECT_EQ(ringText(none), "23456");
  while (none.takeFirst()) {
  }
  EXPECT_TRUE(none.isEmpty());
  EXPECT_EQ(ringText(none), "");

  LringConstIterator<Ringed> unset(nullptr);
  EXPECT_FALSE(unset.hasNext());
  EXPECT_THROW(unset.current(), MonadexException);
}

static int chunkCount(const Arena& arena) {
  int count = 0;
  for (const ArenaChunk* chunk = arena.head(); chunk; chunk = chunk->next.get()) ++count;
  return count;
}

TEST(ArenaTest, ChunkRulesAndAlignment) {
  // Traced: the first 10 bytes go into the 16-byte chunk, and the second 10 do not fit in what is
  // left, so a second chunk is made.
  Arena arena(16);
  void* first = arena.allocate(10);
  void* second = arena.allocate(10);
  EXPECT_EQ(chunkCount(arena), 2);  // the second did not fit in the first chunk
  EXPECT_NE(first, second);

  arena.allocate(40);
  // A request larger than the chunk size gets its own chunk, here of 80 bytes for 40.
  EXPECT_EQ(arena.tail()->capacity, 80);
  arena.allocate(1);
  // The 1-byte request is not placed in the large chunk's spare room: a fourth chunk of the
  // standard 16 bytes is added.
  EXPECT_EQ(chunkCount(arena), 4);
  EXPECT_EQ(arena.tail()->capacity, 16);

  arena.clear();
  // clear keeps one chunk and resets its use to 0.
  EXPECT_EQ(chunkCount(arena), 1);
  EXPECT_EQ(arena.head()->used, 0);

  Arena records(524288);
  for (int i = 0; i < 1000; ++i) {
    // Sizes 1 to 13 leave odd offsets, yet every pointer returned is aligned to alignof(void*).
    void* p = records.allocate(1 + i % 13);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(void*), 0u);
  }
}

TEST(ArenaTest, ZeroChunkSizeCannotGrow) {
  // With a chunk size of 0 no chunk can hold any request, so the first allocation throws.
  Arena arena(0);
  try {
    arena.allocate(1);
    FAIL() << "no exception";
  } catch (const MonadexException& e) {
    EXPECT_EQ(e.text().substr(0, 23), "MonadexException:arena:");
    EXPECT_EQ(e.text().substr(e.text().find("Chunk")),
              "Chunk not grown correctly. size = 1, m_chunk_size = 0");
  }
}

/* Chunks of the kept size go back into the thread's keeping and come out
 * again; the count of reused bytes follows them, other chunks leave it be. */
TEST(ArenaTest, CountsKeptChunksHandedOutAgain) {
  const int32_t size = ArenaChunk::kKeptBufferSize;
  // The counter rises by one kept size when a kept buffer is handed out and falls by the same when
  // the buffer is given back.
  const int64_t before = Arena::reusedBufferBytes();
  std::unique_ptr<Arena> one(new Arena(size));
  std::unique_ptr<Arena> two(new Arena(size));
  const unsigned char* last_kept = two->head()->buffer.get();
  const int64_t taken = Arena::reusedBufferBytes();
  one.reset();
  two.reset();
  EXPECT_EQ(Arena::reusedBufferBytes(), taken - 2 * int64_t{size});

  {
    Arena arena(size);
    // Kept buffers come out last in, first out.
    EXPECT_EQ(arena.head()->buffer.get(), last_kept);  // the last one kept comes out first
    arena.allocate(size);
    arena.allocate(1);
    EXPECT_EQ(chunkCount(arena), 2);
    // Both chunks of the kept size came from the keeping, so the counter is back where it was with
    // two arenas alive.
    EXPECT_EQ(Arena::reusedBufferBytes(), taken);
    arena.clear();
    EXPECT_EQ(Arena::reusedBufferBytes(), taken - size);

    Arena small(1024);
    small.allocate(2000);
    // A chunk of another size neither takes nor returns a kept buffer.
    EXPECT_EQ(Arena::reusedBufferBytes(), taken - size);
  }
  EXPECT_EQ(Arena::reusedBufferBytes(), taken - 2 * int64_t{size});
  // Two new arenas can raise the counter by at most two kept sizes, since they take from the
  // keeping only when it holds buffers.
  EXPECT_LE(taken, before + 2 * int64_t{size});
}

TEST(BigstringTest, SpreadsTextOverFullChunks) {
  Bigstring text(4);
  text.append("hello world", 11);
  std::vector<std::string> chunks;
  for (const ArenaChunk* c = text.head(); c; c = c->next.get()) {
    chunks.emplace_back(reinterpret_cast<const char*>(c->buffer.get()), c->used);
  }
  // Each chunk is filled up to its 4 bytes before the next is begun, and the last holds the rest.
  EXPECT_EQ(chunks, (std::vector<std::string>{"hell", "o wo", "rld"}));
  EXPECT_EQ(text.toString(), "hello world");

  Bigstring chars(3);
  for (char c : std::string("abcdef")) chars.addChar(c);
  EXPECT_EQ(chars.toString(), "abcdef");
  // Traced: with 3-byte chunks, two characters go into each chunk, so six characters need three
  // chunks.
  EXPECT_EQ(chunkCount(chars), 3);  // each chunk keeps its last byte free
}
