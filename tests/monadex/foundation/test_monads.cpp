/*
 * Tests SetOfMonads, a set of integer monads held as sorted ranges that never overlap or touch,
 * and TreeSetOfMonads, a tree of such ranges. The tests cover merging, removal, set operations,
 * relations, iterators, the text, compact, XML and JSON forms, and 32-bit edges. Helpers turn a
 * set into a vector of (first, last) pairs, and expectWellFormed checks the range invariant and
 * the cached first() and last() after each change. Two randomized tests then check every operation
 * against a bitmap or a vector of flags, with fixed seeds so that a failing round repeats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <climits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "monadex/foundation/monads.h"
#include "monadex/foundation/omf_output.h"

namespace {

// Inclusive (first, last) pairs in the order an iterator yields them.
typedef std::vector<std::pair<monad_m, monad_m>> Ranges;

// Adds the ranges one at a time in the given order, so unsorted or overlapping input exercises the
// merging in add.
SetOfMonads makeSet(const Ranges& ranges) {
  SetOfMonads set;
  for (const auto& r : ranges) {
    set.add(r.first, r.second);
  }
  return set;
}

Ranges rangesOf(const SetOfMonads& set) {
  Ranges ranges;
  // hasNext is asked before each next, because next past the end throws.
  SOMConstIterator it = set.constIterator();
  while (it.hasNext()) {
    const MonadSetElement& r = it.next();
    ranges.emplace_back(r.first(), r.last());
  }
  return ranges;
}

Ranges rangesOf(const TreeSetOfMonads& set) {
  Ranges ranges;
  TreeSOMConstIterator it = set.constIterator();
  while (it.hasNext()) {
    MonadSetElement r = it.next();
    ranges.emplace_back(r.first(), r.last());
  }
  return ranges;
}

/* Sorted, neither overlapping nor touching, and the cached bounds agree. */
template <typename Set>
void expectWellFormed(const Set& set) {
  Ranges ranges = rangesOf(set);
  for (size_t i = 0; i < ranges.size(); ++i) {
    EXPECT_LE(ranges[i].first, ranges[i].second);
    if (i > 0) {
      // Requires a gap of at least one monad: 1-3 followed by 4-6 would fail, since 4 < 3 + 2.
      // Widening to int64_t keeps INT32_MAX + 2 from overflowing.
      EXPECT_GE(static_cast<int64_t>(ranges[i].first),
                static_cast<int64_t>(ranges[i - 1].second) + 2);
    }
  }
  EXPECT_EQ(set.isEmpty(), ranges.empty());
  EXPECT_EQ(set.first(), ranges.empty() ? MAX_MONAD : ranges.front().first);
  EXPECT_EQ(set.last(), ranges.empty() ? 0 : ranges.back().second);
}

/* The message part of a prefixed exception text "Class:file:line:message". */
std::string messageOf(const MonadexException& e) {
  const std::string& text = e.text();
  size_t colon = 0;
  // Skips past only the first three colons, so colons inside the message stay:
  // "X:monads:<line>:first > last: 8 > 7" gives "first > last: 8 > 7".
  for (int i = 0; i < 3; ++i) {
    colon = text.find(':', colon) + 1;
  }
  return text.substr(colon);
}

std::string prefixOf(const MonadexException& e) {
  const std::string& text = e.text();
  // The text up to and including the second colon, such as "BadMonadsException:monads:", which
  // leaves out the line field.
  return text.substr(0, text.find(':', text.find(':') + 1) + 1);
}

}  // namespace

/* ------------------------------------------------------------------ */

TEST(MonadSetElement, RefusesFirstAboveLast) {
  EXPECT_NO_THROW(MonadSetElement(7, 7));
  try {
    // Only first above last is refused; equal bounds make a one-monad range.
    MonadSetElement(8, 7);
    FAIL() << "no exception";
  } catch (const BadMonadsException& e) {
    EXPECT_EQ(prefixOf(e), "BadMonadsException:monads:");
    EXPECT_EQ(messageOf(e), "first > last: 8 > 7");
  }
  try {
    // Negative values are accepted as monads; only their order is checked.
    SetOfMonads(-1, -5);
    FAIL() << "no exception";
  } catch (const BadMonadsException& e) {
    EXPECT_EQ(messageOf(e), "first > last: -1 > -5");
  }
}

TEST(SetOfMonads, EmptySet) {
  SetOfMonads set;
  EXPECT_TRUE(set.isEmpty());
  // The empty set's bounds are MAX_MONAD and 0. firstRange and lastRange throw instead of
  // returning a range.
  EXPECT_EQ(set.first(), 2100000000);
  EXPECT_EQ(set.last(), 0);
  EXPECT_EQ(set.getCardinality(), 0);
  EXPECT_FALSE(set.isMember(1));
  try {
    set.firstRange();
    FAIL() << "no exception";
  } catch (const MonadexException& e) {
    EXPECT_EQ(prefixOf(e), "MonadexException:llist:");
    EXPECT_EQ(messageOf(e), "m_pRoot is 0");
  }
  try {
    set.lastRange();
    FAIL() << "no exception";
  } catch (const MonadexException& e) {
    EXPECT_EQ(messageOf(e), "m_pTail is 0");
  }
}

TEST(SetOfMonads, AddMerges) {
  struct Case {
    Ranges start;
    monad_m first, last;
    Ranges expected;
  };
  // Touching ranges merge: adding 4-6 to 1-3 gives 1-6 because 4 is 3 + 1, while 5-6 stays apart
  // since 4 is missing. A range bridging several, like 2-10 over 1-3, 5-6 and 8-8, swallows them
  // all and stops before 12-13.
  const Case cases[] = {
      {{}, 5, 5, {{5, 5}}},
      {{{1, 3}}, 4, 6, {{1, 6}}},          // touching at the end
      {{{1, 3}}, 5, 6, {{1, 3}, {5, 6}}},  // beyond
      {{{1, 3}}, 2, 9, {{1, 9}}},          // into the tail
      {{{1, 3}}, 1, 2, {{1, 3}}},          // inside the tail
      {{{5, 6}}, 1, 4, {{1, 6}}},          // just before the head
      {{{5, 6}}, 1, 3, {{1, 3}, {5, 6}}},  // before the head
      {{{5, 6}, {9, 9}}, 1, 2, {{1, 2}, {5, 6}, {9, 9}}},
      {{{1, 2}, {10, 12}}, 5, 6, {{1, 2}, {5, 6}, {10, 12}}},
      {{{1, 2}, {10, 12}}, 3, 9, {{1, 12}}},  // touching both sides
      {{{1, 2}, {10, 12}}, 4, 8, {{1, 2}, {4, 8}, {10, 12}}},
      {{{1, 3}, {5, 6}, {8, 8}, {12, 13}}, 2, 10, {{1, 10}, {12, 13}}},
      {{{1, 10}, {12, 13}}, 11, 11, {{1, 13}}},
      {{{2, 3}, {5, 6}, {8, 9}, {20, 30}}, 1, 25, {{1, 30}}},
      {{{2, 3}, {5, 6}, {8, 9}, {20, 30}}, 4, 7, {{2, 9}, {20, 30}}},
      {{{10, 20}, {30, 40}}, 0, 8, {{0, 8}, {10, 20}, {30, 40}}},
  };
  for (const Case& c : cases) {
    SetOfMonads set = makeSet(c.start);
    set.add(c.first, c.last);
    EXPECT_EQ(rangesOf(set), c.expected)
        << "adding " << c.first << "-" << c.last << " to" << makeSet(c.start).toString();
    expectWellFormed(set);
  }
}

TEST(SetOfMonads, AddValidatesAndIgnoresOrder) {
  SetOfMonads set;
  // A refused add leaves the set as it was.
  EXPECT_THROW(set.add(5, 4), BadMonadsException);
  EXPECT_TRUE(set.isEmpty());
  set.add(5, 5);
  EXPECT_EQ(rangesOf(set), (Ranges{{5, 5}}));

  SetOfMonads scattered;
  // Single monads merge in any order: 1, 2 and 3 become 1-3 once all are in, whichever came first.
  for (monad_m m : {5, 1, 3, 2}) {
    scattered.add(m);
  }
  SetOfMonads ordered(1, 3);
  ordered.add(5);
  EXPECT_TRUE(scattered == ordered);
  // Equality compares the ranges themselves, not only the bounds.
  EXPECT_FALSE(SetOfMonads(1, 3) == SetOfMonads(1, 4));
  EXPECT_FALSE(SetOfMonads() == SetOfMonads(1, 1));
  EXPECT_TRUE(SetOfMonads() == SetOfMonads());
}

TEST(SetOfMonads, RemoveTrimsAndSplits) {
  struct Case {
    Ranges start;
    monad_m first, last;
    Ranges expected;
  };
  // Removal trims the ends it covers and splits a range it falls inside: 3-4 from 1-10 leaves 1-2
  // and 5-10.
  const Case cases[] = {
      {{{1, 10}}, 3, 4, {{1, 2}, {5, 10}}},
      {{{1, 10}}, 1, 10, {}},
      {{}, 1, 10, {}},
      {{{1, 10}}, 0, 3, {{4, 10}}},
      {{{1, 10}}, 8, 20, {{1, 7}}},
      {{{1, 10}}, 11, 20, {{1, 10}}},
      {{{1, 3}, {5, 6}, {8, 9}, {12, 20}}, 2, 13, {{1, 1}, {14, 20}}},
      {{{1, 3}, {5, 6}, {8, 9}, {12, 20}}, 4, 10, {{1, 3}, {12, 20}}},
      {{{1, 3}, {5, 6}, {8, 9}}, 5, 6, {{1, 3}, {8, 9}}},
      {{{1, 3}, {5, 6}, {8, 9}}, 4, 4, {{1, 3}, {5, 6}, {8, 9}}},
      /* A range with first above last removes nothing. */
      {{{1, 10}}, 6, 4, {{1, 10}}},
  };
  for (const Case& c : cases) {
    SetOfMonads set = makeSet(c.start);
    set.removeMSE(c.first, c.last);
    EXPECT_EQ(rangesOf(set), c.expected)
        << "removing " << c.first << "-" << c.last << " from" << makeSet(c.start).toString();
    expectWellFormed(set);
  }
}

TEST(SetOfMonads, CopyAssignClear) {
  SetOfMonads set = makeSet({{1, 3}, {5, 5}});
  const SetOfMonads& same = set;
  // Self-assignment must leave the ranges in place.
  set = same;
  EXPECT_EQ(rangesOf(set), (Ranges{{1, 3}, {5, 5}}));

  SetOfMonads copy(set);
  // Changing the copy leaves the original alone, so the copy holds its own ranges.
  copy.add(9);
  EXPECT_EQ(rangesOf(set), (Ranges{{1, 3}, {5, 5}}));
  set = copy;
  EXPECT_EQ(set.last(), 9);

  SetOfMonads moved(std::move(copy));
  EXPECT_EQ(rangesOf(moved), (Ranges{{1, 3}, {5, 5}, {9, 9}}));
  expectWellFormed(copy);  // a moved-from set is empty and usable
  copy.add(4);
  EXPECT_EQ(rangesOf(copy), (Ranges{{4, 4}}));

  set.clear();
  expectWellFormed(set);
  EXPECT_TRUE(set.isEmpty());
}

TEST(SetOfMonads, SetOperations) {
  const SetOfMonads a = makeSet({{1, 5}, {10, 20}});
  const SetOfMonads b = makeSet({{3, 12}});
  // intersect is static and builds a new set; an empty set on either side gives an empty result.
  EXPECT_EQ(rangesOf(SetOfMonads::intersect(a, b)), (Ranges{{3, 5}, {10, 12}}));
  EXPECT_TRUE(SetOfMonads::intersect(a, SetOfMonads()).isEmpty());
  EXPECT_TRUE(SetOfMonads::intersect(SetOfMonads(), a).isEmpty());

  SetOfMonads u = a;
  u.unionWith(b);
  EXPECT_EQ(rangesOf(u), (Ranges{{1, 20}}));
  // Union with the set itself changes nothing, while difference with itself empties it.
  u.unionWith(u);
  EXPECT_EQ(rangesOf(u), (Ranges{{1, 20}}));

  SetOfMonads d = a;
  d.difference(b);
  EXPECT_EQ(rangesOf(d), (Ranges{{1, 2}, {13, 20}}));
  d.difference(d);
  EXPECT_TRUE(d.isEmpty());
  expectWellFormed(d);

  // getGaps gives the missing monads between first() and last(), so a single range or an empty set
  // has none.
  EXPECT_EQ(rangesOf(makeSet({{1, 2}, {5, 5}, {9, 10}}).getGaps()), (Ranges{{3, 4}, {6, 8}}));
  EXPECT_TRUE(SetOfMonads(1, 10).getGaps().isEmpty());
  EXPECT_TRUE(SetOfMonads().getGaps().isEmpty());

  const SetOfMonads holes = makeSet({{1, 2}, {4, 5}, {9, 9}});
  // fillGaps returns a new set in which a gap of n monads is filled when n + 1 <= g. The gap at 3
  // has one monad and fills for g = 2. The gap 6-8 has three and fills only from g = 4 on, as with
  // 6. With g = 1 nothing fills.
  EXPECT_EQ(rangesOf(holes.fillGaps(2)), (Ranges{{1, 5}, {9, 9}}));
  EXPECT_EQ(rangesOf(holes.fillGaps(1)), rangesOf(holes));
  EXPECT_EQ(rangesOf(holes.fillGaps(6)), (Ranges{{1, 9}}));
  EXPECT_TRUE(SetOfMonads().fillGaps(5).isEmpty());
}

TEST(SetOfMonads, Relations) {
  struct Case {
    Ranges x, y;
    bool partOf, startsIn, overlap;
  };
  // partOf means every monad of x is in y, so an empty x is part of anything. startsIn means x's
  // first monad is in y, which is false for an empty x. For x 5-6 and y 1-5, 7-8, the monad 5 is
  // shared, but 6 keeps x from being part of y.
  const Case cases[] = {
      {{{2, 3}}, {{1, 5}}, true, true, true},
      {{{2, 3}, {7, 7}}, {{1, 5}, {7, 8}}, true, true, true},
      {{{5, 6}}, {{1, 5}, {7, 8}}, false, true, true},
      {{{6, 6}}, {{1, 5}, {7, 8}}, false, false, false},
      {{}, {{1, 5}}, true, false, false},
      {{}, {}, true, false, false},
      {{{1, 1}}, {}, false, false, false},
      {{{3, 9}}, {{1, 4}}, false, true, true},
      {{{3, 9}}, {{4, 9}}, false, false, true},
      {{{1, 2}, {9, 9}}, {{1, 3}, {5, 6}, {9, 10}}, true, true, true},
      {{{1, 2}, {7, 7}}, {{1, 3}, {5, 6}, {9, 10}}, false, true, true},
      {{{4, 4}, {7, 8}}, {{1, 3}, {5, 6}, {9, 10}}, false, false, false},
  };
  for (const Case& c : cases) {
    const SetOfMonads x = makeSet(c.x);
    const SetOfMonads y = makeSet(c.y);
    EXPECT_EQ(x.partOf(y), c.partOf) << x.toString() << "part_of" << y.toString();
    EXPECT_EQ(x.startsIn(y), c.startsIn) << x.toString() << "starts_in" << y.toString();
    // overlap must agree in both argument orders and against the tree form of y.
    EXPECT_EQ(SetOfMonads::overlap(x, y), c.overlap)
        << x.toString() << "overlap" << y.toString();
    EXPECT_EQ(SetOfMonads::overlap(y, x), c.overlap);
    EXPECT_EQ(SetOfMonads::overlapTree(x, TreeSetOfMonads(y)), c.overlap);
  }
}

TEST(SetOfMonads, MembershipAndGaps) {
  const SetOfMonads set = makeSet({{1, 2}, {5, 6}});
  monad_m gap_last = -1;
  // A gap starts at 3 because 2 is a member, 3 is not, and 3 is below last(). gap_last becomes 4,
  // the monad before 5.
  EXPECT_TRUE(set.gapExists(3, gap_last));
  EXPECT_EQ(gap_last, 4);
  gap_last = -1;
  // None of these start a gap: 1, 2, 5 and 6 are members, 4 lies inside a gap, 0 is before the set
  // and 7 is past it. A false answer leaves gap_last untouched.
  for (monad_m m : {0, 1, 2, 4, 5, 6, 7}) {
    EXPECT_FALSE(set.gapExists(m, gap_last)) << m;
  }
  EXPECT_EQ(gap_last, -1);

  for (monad_m m = 0; m <= 8; ++m) {
    EXPECT_EQ(set.isMember(m), m == 1 || m == 2 || m == 5 || m == 6) << m;
  }

  /* Ascending probes keep their place; a probe below it starts over, one
   * above the set leaves the iterator at its end. */
  SOMConstIterator it = set.constIterator();
  EXPECT_TRUE(set.isMember(2, it));
  // After a probe the iterator rests on the range that holds the monad, or on the next range when
  // the monad is missing, as 3 leaves it on 5-6.
  EXPECT_EQ(it.current(), MonadSetElement(1, 2));
  EXPECT_FALSE(set.isMember(3, it));
  EXPECT_EQ(it.current(), MonadSetElement(5, 6));
  EXPECT_TRUE(set.isMember(1, it));
  EXPECT_EQ(it.current(), MonadSetElement(1, 2));
  EXPECT_FALSE(set.isMember(7, it));
  EXPECT_FALSE(it.hasNext());
  EXPECT_TRUE(set.isMember(5, it));
  // A default-constructed iterator is also accepted as a probe.
  SOMConstIterator unbound;
  EXPECT_TRUE(set.isMember(6, unbound));

  // getMonadList appends each member after what the list already holds.
  std::list<monad_m> monads{99};
  set.getMonadList(monads);
  EXPECT_EQ(monads, (std::list<monad_m>{99, 1, 2, 5, 6}));
  EXPECT_EQ(set.getCardinality(), 4);
}

TEST(SetOfMonads, TextForm) {
  // Ranges print as 1-3 and single monads as 5, between " { " and " } ".
  EXPECT_EQ(SetOfMonads().toString(), " {  } ");
  EXPECT_EQ(makeSet({{1, 3}, {5, 5}, {70, 200}}).toString(), " { 1-3, 5, 70-200 } ");

  struct Case {
    const char* text;
    Ranges expected;
  };
  // A text without an opening brace reads nothing. 4294967297 is 2^32 + 1, so it reads as 1.
  const Case cases[] = {
      {" { 1-3, 5 } ", {{1, 3}, {5, 5}}},
      {" { 1-3, 5, 70-200 } ", {{1, 3}, {5, 5}, {70, 200}}},
      {" {  } ", {}},
      {" { -4 } ", {}},
      {"12, 13", {}},  // no brace: nothing read
      {"1-3 5", {}},
      {" { 1 2 } ", {{12, 12}}},           // blanks do not separate
      {"{7,8-9x,3-4}", {{3, 4}, {7, 9}}},  // unexpected bytes ignored
      {" { 5- } ", {}},                    // no second number
      {" { 4294967297 } ", {{1, 1}}},      // 32-bit wrap-around
      {" { 2147483647 } ", {{INT32_MAX, INT32_MAX}}},
      {" { 1 } 2, 3", {{1, 1}}},  // digits after "}" ignored
  };
  for (const Case& c : cases) {
    SetOfMonads set(4, 4);  // the reader replaces what was there
    set.fromString(c.text);
    EXPECT_EQ(rangesOf(set), c.expected) << '"' << c.text << '"';
    expectWellFormed(set);
  }

  SetOfMonads set;
  // A range with first above last throws.
  EXPECT_THROW(set.fromString(" { 5-3 } "), BadMonadsException);
  EXPECT_THROW(set.fromString(" { 1, 9-12, 5-3 } "), BadMonadsException);
  EXPECT_EQ(rangesOf(set), (Ranges{{1, 1}, {9, 12}}));
  /* the ranges before the bad one are kept in any order, none after it */
  EXPECT_THROW(set.fromString(" { 20, 9-12, 1, 5-3, 30 } "), BadMonadsException);
  // The ranges read before 5-3 come out sorted, and 30, which follows it, is never read.
  EXPECT_EQ(rangesOf(set), (Ranges{{1, 1}, {9, 12}, {20, 20}}));
  expectWellFormed(set);
}

TEST(SetOfMonads, CompactForm) {
  struct Case {
    Ranges ranges;
    const char* compact;
  };
  const Case cases[] = {
      {{}, ""},
      {{{1, 1}}, "1"},
      {{{1, 2}, {4, 4}}, "1z1y2"},
      {{{2100000000, 2100000000}}, "1m:gD0"},
      {{{1, 3}, {5, 5}, {70, 200}}, "1z2y2y11z22"},
      {{{100000, 100000}}, "HJP"},
      {{{64, 127}}, "10zo"},
      {{{0, 5}}, "z5"},
      {{{1, 2100000000}}, "1z1m:gCo"},
      {{{INT32_MAX, INT32_MAX}}, "1ooooo"},
  };
  // Each case is checked both ways: the set writes its compact text, and reading that text gives
  // the ranges back.
  for (const Case& c : cases) {
    const SetOfMonads set = makeSet(c.ranges);
    EXPECT_EQ(set.toCompactString(), c.compact) << set.toString();
    EXPECT_EQ(rangesOf(SetOfMonads(std::string(c.compact))), c.ranges) << c.compact;
  }
}

TEST(SetOfMonads, CompactReaderEdges) {
  /* Adds to what the set holds. */
  SetOfMonads set(10, 20);
  // Unlike fromString, this reader does not clear the set, so 10-20 stays beside the 1-3 read from
  // "1z2".
  set.fromCompactString("1z2");
  EXPECT_EQ(rangesOf(set), (Ranges{{1, 3}, {10, 20}}));

  /* Bytes above 127 count as negative digits. */
  EXPECT_EQ(rangesOf(SetOfMonads(std::string("1\xb0"))), (Ranges{{-64, -64}}));

  /* A "z" range whose length is negative: 5 then 5 + 0xffffffff = 4. */
  SetOfMonads bad;
  try {
    bad.fromCompactString("2y5z3ooooo");
    FAIL() << "no exception";
  } catch (const BadMonadsException& e) {
    EXPECT_EQ(messageOf(e), "first > last: 7 > 6");
  }
  // The range read before the bad one stays in the set.
  EXPECT_EQ(rangesOf(bad), (Ranges{{2, 2}}));
}

TEST(SetOfMonads, XMLAndJSONForms) {
  const SetOfMonads set = makeSet({{1, 3}, {5, 5}});
  struct Case {
    eOutputKind kind;
    bool xml;
    const SetOfMonads* set;
    const char* expected;
  };
  const SetOfMonads empty;
  const Case cases[] = {
      {kOKCompactXML, true, &set,
       "<monad_set><mse first=\"1\" last=\"3\"/><mse first=\"5\" last=\"5\"/></monad_set>"},
      {kOKXML, true, &set,
       "\n<monad_set>\n  <mse first=\"1\" last=\"3\"/>\n  <mse first=\"5\" last=\"5\"/>"
       "\n</monad_set>"},
      {kOKCompactXML, true, &empty, "<monad_set></monad_set>"},
      {kOKCompactJSON, false, &set, "[{\"first\":1,\"last\":3},{\"first\":5,\"last\":5}]"},
      {kOKJSON, false, &set,
       "[\n  {\n    \"first\": 1,\n    \"last\": 3\n  },\n  {\n    \"first\": 5,\n"
       "    \"last\": 5\n  }\n]"},
      {kOKCompactJSON, false, &empty, "[]"},
  };
  for (const Case& c : cases) {
    std::ostringstream stream;
    // The indented kinds show two spaces per level and the compact kinds no whitespace. An empty
    // set still prints its enclosing element or brackets.
    OmfOutput out(kCSUTF8, &stream, c.kind, 2);
    if (c.xml) {
      c.set->printXML(&out);
    } else {
      c.set->printJSON(&out);
    }
    EXPECT_EQ(stream.str(), c.expected);
  }
}

TEST(SetOfMonads, ThirtyTwoBitEdges) {
  SetOfMonads set(1, 5);
  // Adding next to INT32_MAX must merge, though INT32_MAX + 1 does not fit a 32-bit monad.
  set.add(INT32_MAX);
  set.add(INT32_MAX - 1);
  EXPECT_EQ(rangesOf(set), (Ranges{{1, 5}, {INT32_MAX - 1, INT32_MAX}}));
  set.removeMSE(INT32_MAX, INT32_MAX);
  EXPECT_EQ(rangesOf(set), (Ranges{{1, 5}, {INT32_MAX - 1, INT32_MAX - 1}}));
  set.add(INT32_MIN, INT32_MIN + 1);
  // INT32_MIN + 2 to 0 touches INT32_MIN + 1 on the left and 1 on the right, so all three join
  // into INT32_MIN to 5.
  set.add(INT32_MIN + 2, 0);
  EXPECT_EQ(rangesOf(set), (Ranges{{INT32_MIN, 5}, {INT32_MAX - 1, INT32_MAX - 1}}));
  expectWellFormed(set);

  // 0 to 2100000000 holds 2100000001 monads, which still fits.
  EXPECT_EQ(SetOfMonads(0, 2100000000).getCardinality(), 2100000001);
  EXPECT_EQ(SetOfMonads(INT32_MIN, INT32_MAX).getCardinality(), 0);  // 2^32 wraps

  SetOfMonads top(INT32_MAX - 1, INT32_MAX);
  // The monad iterator must stop after INT32_MAX rather than wrap around.
  SOMMonadIterator monads(&top);
  EXPECT_EQ(monads.next(), INT32_MAX - 1);
  EXPECT_EQ(monads.next(), INT32_MAX);
  EXPECT_FALSE(monads.hasNext());
  EXPECT_TRUE(top.getGaps().isEmpty());
  EXPECT_EQ(rangesOf(top.fillGaps(INT32_MAX)), (Ranges{{INT32_MAX - 1, INT32_MAX}}));

  monad_m gap_last = 0;
  // INT32_MIN has no monad before it in 32 bits, so it cannot start a gap.
  EXPECT_FALSE(top.gapExists(INT32_MIN, gap_last));
  SetOfMonads wide = makeSet({{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}});
  EXPECT_TRUE(wide.gapExists(INT32_MIN + 1, gap_last));
  // The gap from INT32_MIN + 1 ends at INT32_MAX - 1, just before the top member.
  EXPECT_EQ(gap_last, INT32_MAX - 1);
  EXPECT_EQ(rangesOf(wide.fillGaps(INT32_MAX)), rangesOf(wide));  // the gap is 2^32 - 1
  EXPECT_EQ(rangesOf(wide.getGaps()), (Ranges{{INT32_MIN + 1, INT32_MAX - 1}}));
}

/* ------------------------------------------------------------------ */

TEST(SetOfMonadsIterators, RangeIterator) {
  const SetOfMonads set = makeSet({{1, 2}, {5, 5}});
  SOMConstIterator it = set.constIterator();
  // current and next hand out references into the set: their addresses equal that of firstRange.
  EXPECT_EQ(&it.current(), &set.firstRange());  // the set's own range
  EXPECT_EQ(&it.next(), &set.firstRange());
  EXPECT_EQ(it.next(), MonadSetElement(5, 5));
  EXPECT_FALSE(it.hasNext());
  try {
    it.next();
    FAIL() << "no exception";
  } catch (const MonadexException& e) {
    EXPECT_EQ(prefixOf(e), "MonadexException:llist:");
    EXPECT_EQ(messageOf(e), "hasNext() is false");
  }

  SOMConstIterator unbound(nullptr);
  // Over a null set the iterator has nothing to give, and current throws instead of reading.
  EXPECT_FALSE(unbound.hasNext());
  try {
    unbound.current();
    FAIL() << "no exception";
  } catch (const MonadexException& e) {
    EXPECT_EQ(messageOf(e), "m_pMotherLVlist is 0");
  }
  SetOfMonads empty;
  EXPECT_FALSE(SOMConstIterator(&empty).hasNext());
}

TEST(SetOfMonadsIterators, MonadIterator) {
  const SetOfMonads set = makeSet({{1, 2}, {5, 5}});
  SOMMonadIterator it(&set);
  std::vector<monad_m> seen;
  while (it.hasNext()) {
    // current does not advance; next returns the current monad and then moves on.
    EXPECT_EQ(it.current(), it.current());
    seen.push_back(it.next());
  }
  EXPECT_EQ(seen, (std::vector<monad_m>{1, 2, 5}));

  const SetOfMonads empty;
  // An empty set and a null pointer behave alike: both next and current throw.
  for (const SetOfMonads* over : {&empty, static_cast<const SetOfMonads*>(nullptr)}) {
    SOMMonadIterator none(over);
    EXPECT_FALSE(none.hasNext());
    for (int i = 0; i < 2; ++i) {
      try {
        if (i == 0) {
          none.next();
        } else {
          none.current();
        }
        FAIL() << "no exception";
      } catch (const MonadexException& e) {
        EXPECT_EQ(prefixOf(e), "MonadexException:monads:");
        EXPECT_EQ(messageOf(e), "hasNext() is false");
      }
    }
  }
}

/* ------------------------------------------------------------------ */

TEST(TreeSetOfMonads, AddMerges) {
  TreeSetOfMonads tree;
  EXPECT_TRUE(tree.isEmpty());
  EXPECT_EQ(tree.first(), 2100000000);
  EXPECT_EQ(tree.last(), 0);
  tree.add(10, 12);
  tree.add(1, 2);
  tree.add(5, 6);
  // The ranges arrive out of order: 3-4 comes last and joins 1-2 and 5-6 into 1-6, leaving two
  // ranges.
  tree.add(3, 4);
  EXPECT_EQ(rangesOf(tree), (Ranges{{1, 6}, {10, 12}}));
  EXPECT_EQ(tree.first(), 1);
  EXPECT_EQ(tree.last(), 12);
  EXPECT_EQ(tree.rangeCount(), 2u);
  tree.add(4, 4);
  EXPECT_EQ(rangesOf(tree), (Ranges{{1, 6}, {10, 12}}));
  // 7-9 touches both 6 and 10, so everything becomes 1-12.
  tree.add(7, 9);
  EXPECT_EQ(rangesOf(tree), (Ranges{{1, 12}}));
  EXPECT_THROW(tree.add(9, 8), BadMonadsException);

  struct Case {
    Ranges start;
    monad_m first, last;
    Ranges expected;
  };
  // Each case builds its start set with ascending adds, then checks merging before, after and
  // across the existing ranges.
  const Case cases[] = {
      {{{5, 6}}, 1, 4, {{1, 6}}},                  // just before the first
      {{{5, 6}}, 1, 3, {{1, 3}, {5, 6}}},          // before the first
      {{{5, 6}}, 6, 9, {{5, 9}}},                  // continuing the last
      {{{1, 2}, {5, 6}, {9, 9}}, 2, 8, {{1, 9}}},  // walking
      {{{1, 2}, {5, 6}, {9, 9}}, 4, 4, {{1, 2}, {4, 6}, {9, 9}}},
      {{{1, 2}, {9, 9}}, 5, 6, {{1, 2}, {5, 6}, {9, 9}}},
  };
  for (const Case& c : cases) {
    TreeSetOfMonads t;
    for (const auto& r : c.start) {
      t.add(r.first, r.second);
    }
    t.add(c.first, c.last);
    EXPECT_EQ(rangesOf(t), c.expected) << c.first << "-" << c.last;
    expectWellFormed(t);
  }
}

TEST(TreeSetOfMonads, BadBoundsAreReported) {
  TreeSetOfMonads tree;
  try {
    // Bounds above MAX_MONAD throw an exception whose text names MonadexException rather than
    // BadMonadsException.
    tree.add(2100000001, 2100000005);
    FAIL() << "no exception";
  } catch (const MonadexException& e) {
    EXPECT_EQ(prefixOf(e), "MonadexException:monads:");
    EXPECT_EQ(messageOf(e), "First and last not set correctly");
  }
  EXPECT_FALSE(tree.isEmpty());  // keeps the state it reached
}

TEST(TreeSetOfMonads, Questions) {
  TreeSetOfMonads five;
  five.add(5, 6);
  // overlapsRange counts a shared end monad: 1-5 meets 5-6 at 5, while 1-4 and 7-8 miss it.
  EXPECT_FALSE(five.overlapsRange(1, 4));
  EXPECT_TRUE(five.overlapsRange(6, 20));
  EXPECT_TRUE(five.overlapsRange(1, 5));
  EXPECT_FALSE(five.overlapsRange(7, 8));
  EXPECT_FALSE(TreeSetOfMonads().overlapsRange(9, 8));  // rejected before validation
  // On a non-empty tree, a reversed range throws.
  EXPECT_THROW(five.overlapsRange(6, 5), BadMonadsException);

  TreeSetOfMonads tree(makeSet({{5, 6}, {9, 9}, {20, 30}}));
  // isMember is checked at each range's ends and just outside them.
  for (monad_m m : {5, 6, 9, 20, 25, 30}) {
    EXPECT_TRUE(tree.isMember(m)) << m;
  }
  for (monad_m m : {4, 7, 8, 10, 19, 31}) {
    EXPECT_FALSE(tree.isMember(m)) << m;
  }
  EXPECT_FALSE(TreeSetOfMonads().isMember(1));
  EXPECT_TRUE(tree.overlapsRange(10, 20));
  EXPECT_TRUE(tree.overlapsRange(7, 9));
  EXPECT_FALSE(tree.overlapsRange(10, 19));
  EXPECT_FALSE(tree.overlapsRange(31, 40));
  EXPECT_TRUE(tree.overlapsRange(29, 40));

  TreeSetOfMonads holes(makeSet({{1, 2}, {4, 5}, {9, 9}}));
  // The same rule as the list form: the one-monad gap at 3 fills for g = 2, and the gap 6-8 does
  // not.
  EXPECT_EQ(rangesOf(holes.fillGaps(2)), (Ranges{{1, 5}, {9, 9}}));
  EXPECT_EQ(rangesOf(holes.fillGaps(1)), rangesOf(holes));
  EXPECT_TRUE(TreeSetOfMonads().fillGaps(3).isEmpty());
}

TEST(TreeSetOfMonads, ConversionsAndCopies) {
  const SetOfMonads list = makeSet({{1, 3}, {5, 5}, {70, 200}});
  // Converting to a tree and back keeps the ranges and the cached bounds.
  TreeSetOfMonads tree(list);
  EXPECT_EQ(tree.first(), 1);
  EXPECT_EQ(tree.last(), 200);
  SetOfMonads back(tree);
  EXPECT_TRUE(back == list);
  EXPECT_EQ(back.first(), 1);
  EXPECT_EQ(back.last(), 200);

  TreeSetOfMonads other;
  other.add(4, 4);
  other.add(300, 300);
  TreeSetOfMonads joined = tree;
  joined.unionWith(other);
  // Union with itself leaves the tree unchanged; the 4 from other joins 1-3 and 5 into 1-5.
  joined.unionWith(joined);
  EXPECT_EQ(rangesOf(joined), (Ranges{{1, 5}, {70, 200}, {300, 300}}));
  EXPECT_EQ(rangesOf(tree), rangesOf(list));  // the copy was deep

  const TreeSetOfMonads& same = joined;
  // Self-assignment keeps the three ranges.
  joined = same;
  EXPECT_EQ(joined.rangeCount(), 3u);
  joined = tree;
  EXPECT_EQ(rangesOf(joined), rangesOf(list));
  joined.clear();
  expectWellFormed(joined);

  TreeSOMConstIterator it = TreeSetOfMonads().constIterator();
  try {
    // next on an empty tree's iterator throws rather than returning a range.
    it.next();
    FAIL() << "no exception";
  } catch (const MonadexException& e) {
    EXPECT_EQ(prefixOf(e), "MonadexException:monads:");
    EXPECT_EQ(messageOf(e), "m_hint has hit end of mother");
  }
}

/* ------------------------------------------------------------------ */

/*
 * Every operation against a plain bitmap of monads 0..kSpan-1, over many
 * random sets: catches what the hand-picked cases above miss, above all in
 * the merging passes and the shortcuts for ranges arriving in order.
 */
namespace {

// 96 marks cover every monad randomRanges can make: first runs from 1 to 84 and a range adds at
// most 9, so last is at most 93.
const int kSpan = 96;
typedef std::bitset<kSpan> Bits;

Bits bitsOf(const Ranges& ranges) {
  Bits bits;
  for (const auto& r : ranges) {
    for (monad_m m = r.first; m <= r.second; ++m) bits.set(m);
  }
  return bits;
}

/* The ranges of the monads marked in a std::bitset or std::vector<bool>. */
template <typename Marks>
Ranges rangesOfBits(const Marks& bits) {
  // Runs of marks become ranges: marks at 1, 2 and 4 give 1-2 and 4-4.
  Ranges ranges;
  for (int m = 0; m < static_cast<int>(bits.size()); ++m) {
    if (!bits[m]) continue;
    if (!ranges.empty() && ranges.back().second == m - 1) {
      ranges.back().second = m;
    } else {
      ranges.emplace_back(m, m);
    }
  }
  return ranges;
}

/* Ranges of one to a few monads, in ascending, descending or random
 * order, sometimes overlapping and touching. */
Ranges randomRanges(std::mt19937& random) {
  Ranges ranges;
  // Zero to eleven ranges, so empty sets are tested too.
  const int count = static_cast<int>(random() % 12);
  for (int i = 0; i < count; ++i) {
    const monad_m first = static_cast<monad_m>(1 + random() % (kSpan - 12));
    // The inner draw picks a bound from 1 to 10, so each range holds 1 to 10 monads.
    ranges.emplace_back(first, first + static_cast<monad_m>(random() % (1 + random() % 10)));
  }
  switch (random() % 3) {
    case 0:
      std::sort(ranges.begin(), ranges.end());
      break;
    case 1:
      std::sort(ranges.rbegin(), ranges.rend());
      break;
    default:
      break;
  }
  return ranges;
}

}  // namespace

TEST(SetOfMonadsModel, AgreesWithABitmap) {
  // A fixed seed makes every round repeat exactly from run to run.
  std::mt19937 random(20240611);
  for (int round = 0; round < 3000; ++round) {
    const Ranges ranges_a = randomRanges(random);
    const Ranges ranges_b = randomRanges(random);
    const Bits bits_a = bitsOf(ranges_a);
    const Bits bits_b = bitsOf(ranges_b);
    const SetOfMonads a = makeSet(ranges_a);
    const SetOfMonads b = makeSet(ranges_b);
    SCOPED_TRACE(a.toString() + "and" + b.toString());
    expectWellFormed(a);
    // ASSERT ends the test if the set as built differs from its bitmap, since every later check
    // builds on it.
    ASSERT_EQ(rangesOf(a), rangesOfBits(bits_a));

    SetOfMonads u = a;
    u.unionWith(b);
    EXPECT_EQ(rangesOf(u), rangesOfBits(bits_a | bits_b));
    expectWellFormed(u);
    SetOfMonads d = a;
    d.difference(b);
    EXPECT_EQ(rangesOf(d), rangesOfBits(bits_a & ~bits_b));
    expectWellFormed(d);
    SetOfMonads r = a;
    // Removing b's ranges one at a time must give the same set as difference.
    for (const auto& range : ranges_b) {
      r.removeMSE(range.first, range.second);
    }
    EXPECT_TRUE(r == d);
    expectWellFormed(r);
    const SetOfMonads i = SetOfMonads::intersect(a, b);
    EXPECT_EQ(rangesOf(i), rangesOfBits(bits_a & bits_b));
    expectWellFormed(i);

    EXPECT_EQ(SetOfMonads::overlap(a, b), (bits_a & bits_b).any());
    EXPECT_EQ(a.partOf(b), (bits_a & ~bits_b).none());
    // bits_a.any() is tested first, so an empty a, whose first() is MAX_MONAD, never indexes the
    // bitmap.
    EXPECT_EQ(a.startsIn(b), bits_a.any() && bits_b[a.first()]);
    EXPECT_EQ(a == b, bits_a == bits_b);
    EXPECT_EQ(a.getCardinality(), static_cast<int32_t>(bits_a.count()));

    Bits gaps;
    // Gaps lie between a's first and last monads. For an empty a, first() exceeds last() and the
    // loop does nothing.
    for (int m = a.first(); m <= a.last(); ++m) gaps[m] = !bits_a[m];
    EXPECT_EQ(rangesOf(a.getGaps()), rangesOfBits(gaps));
    const monad_m g = static_cast<monad_m>(random() % 5);
    Bits filled = bits_a;
    for (const auto& gap : rangesOfBits(gaps)) {
      // A gap fills when its length + 1 <= g: with g = 3, the gap 5-6 gives 6 - 5 + 2 = 3 and is
      // filled.
      if (gap.second - gap.first + 2 <= g) {
        for (monad_m m = gap.first; m <= gap.second; ++m) filled.set(m);
      }
    }
    EXPECT_EQ(rangesOf(a.fillGaps(g)), rangesOfBits(filled)) << "g " << g;

    // One probe iterator reused over ascending monads tests the path that continues from its
    // place. The monad iterator advances only on members, so it must list them in order.
    SOMConstIterator probe = a.constIterator();
    SOMMonadIterator monads(&a);
    for (monad_m m = 0; m < kSpan; ++m) {
      EXPECT_EQ(a.isMember(m), bits_a[m]) << m;
      EXPECT_EQ(a.isMember(m, probe), bits_a[m]) << m;
      monad_m gap_last = -1;
      // A gap starts at m when m - 1 is a member, m is not, and m is still below a's last monad.
      const bool gap_starts = m > 0 && bits_a[m - 1] && !bits_a[m] && m < a.last();
      EXPECT_EQ(a.gapExists(m, gap_last), gap_starts) << m;
      if (gap_starts) {
        // gap_last is the gap's final monad: it is not a member, and the monad after it is.
        EXPECT_TRUE(bits_a[gap_last + 1] && !bits_a[gap_last]) << m;
      }
      if (bits_a[m]) {
        ASSERT_TRUE(monads.hasNext());
        EXPECT_EQ(monads.next(), m);
      }
    }
    EXPECT_FALSE(monads.hasNext());

    // The compact and plain text forms must each read back to the same set.
    EXPECT_EQ(rangesOf(SetOfMonads(a.toCompactString())), rangesOf(a)) << a.toCompactString();
    SetOfMonads text;
    text.fromString(a.toString());
    EXPECT_TRUE(text == a);

    TreeSetOfMonads tree;
    // The tree gets a's ranges in the same unsorted order as the list set.
    for (const auto& range : ranges_a) {
      tree.add(range.first, range.second);
    }
    expectWellFormed(tree);
    EXPECT_EQ(rangesOf(tree), rangesOf(a));
    TreeSetOfMonads tree_b(b);
    TreeSetOfMonads tree_u = tree;
    tree_u.unionWith(tree_b);
    EXPECT_EQ(rangesOf(tree_u), rangesOf(u));
    expectWellFormed(tree_u);
    if (!ranges_b.empty()) {  // one range into many takes the lookup path
      TreeSetOfMonads one;
      one.add(ranges_b[0].first, ranges_b[0].second);
      TreeSetOfMonads tree_one = tree;
      tree_one.unionWith(one);
      SetOfMonads list_one = a;
      list_one.add(ranges_b[0].first, ranges_b[0].second);
      EXPECT_EQ(rangesOf(tree_one), rangesOf(list_one));
    }
    EXPECT_EQ(rangesOf(tree.fillGaps(g)), rangesOfBits(filled));
    // overlapTree compares a list set with a tree and must agree with overlap between the two list
    // sets.
    EXPECT_EQ(SetOfMonads::overlapTree(a, tree_b), SetOfMonads::overlap(a, b));
    for (monad_m m = 0; m < kSpan; ++m) {
      EXPECT_EQ(tree.isMember(m), bits_a[m]) << m;
    }
    for (const auto& range : ranges_b) {
      Bits window;
      for (monad_m m = range.first; m <= range.second; ++m) window.set(m);
      EXPECT_EQ(tree.overlapsRange(range.first, range.second), (bits_a & window).any());
    }
  }
}

/*
 * Ranges added and removed in any order, one at a time and in batches,
 * against a vector of flags: both give the same set, and it equals the set
 * built from its own ranges in ascending order, also when the text reader
 * gets them in descending order.
 */
namespace {

/* count ranges of 1 to 20 monads within 1..span, in ascending, descending
 * or random order. */
std::vector<MonadSetElement> randomBatch(std::mt19937& random, monad_m span) {
  std::vector<MonadSetElement> batch;
  const int count = static_cast<int>(random() % 60);
  for (int i = 0; i < count; ++i) {
    // first runs from 1 to span - 20 and a range adds at most 19, so every monad is at most 999
    // and fits the model of span + 1 flags.
    const monad_m first = static_cast<monad_m>(1 + random() % (span - 20));
    batch.emplace_back(first, first + static_cast<monad_m>(random() % 20));
  }
  // Sorts by first only, so ranges with equal first are left in any order.
  const auto by_first = [](const MonadSetElement& a, const MonadSetElement& b) {
    return a.first() < b.first();
  };
  switch (random() % 3) {
    case 0:
      std::sort(batch.begin(), batch.end(), by_first);
      break;
    case 1:
      std::sort(batch.rbegin(), batch.rend(), by_first);
      break;
    default:
      break;
  }
  return batch;
}

// Writes the ranges from last to first, each followed by a comma, so the text reader has to sort
// them itself.
std::string textInDescendingOrder(const Ranges& ranges) {
  std::string text = "{";
  for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) {
    text += std::to_string(r->first) + "-" + std::to_string(r->second) + ",";
  }
  return text + "}";
}

}  // namespace

TEST(SetOfMonadsModel, AddingAndRemovingInAnyOrder) {
  const monad_m span = 1000;
  std::mt19937 random(20250101);
  for (int round = 0; round < 300; ++round) {
    std::vector<bool> model(span + 1);
    SetOfMonads single;
    SetOfMonads batched;
    const int steps = 1 + static_cast<int>(random() % 8);
    for (int step = 0; step < steps; ++step) {
      // About two steps in three add; the rest remove.
      const bool adding = random() % 3 != 0;
      const std::vector<MonadSetElement> batch = randomBatch(random, span);
      for (const MonadSetElement& r : batch) {
        if (adding) {
          single.addMSE(r);
        } else {
          single.removeMSE(r.first(), r.last());
        }
        // The model applies each range in turn. Within one batch, all ranges add or all remove, so
        // the batch applied at once must give the same flags.
        for (monad_m m = r.first(); m <= r.last(); ++m) model[m] = adding;
      }
      if (adding) {
        // addRanges and removeRanges take the whole batch in its given order and must match the
        // set built one range at a time.
        batched.addRanges(batch);
      } else {
        batched.removeRanges(batch);
      }
      SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step));
      ASSERT_EQ(rangesOf(single), rangesOfBits(model));
      ASSERT_EQ(rangesOf(batched), rangesOfBits(model));
      expectWellFormed(single);
      expectWellFormed(batched);
    }
    const Ranges expected = rangesOfBits(model);
    EXPECT_TRUE(makeSet(expected) == batched);
    // Prefilled with 7-9, so a leftover range would show up if fromString did not replace the
    // contents.
    SetOfMonads text(7, 9);
    text.fromString(textInDescendingOrder(expected));
    EXPECT_TRUE(text == batched) << text.toString();
    expectWellFormed(text);
  }
}

TEST(SetOfMonads, BatchesOfNothingAndIntoNothing) {
  SetOfMonads set(3, 5);
  // Empty batches change nothing.
  set.addRanges({});
  set.removeRanges({});
  EXPECT_EQ(rangesOf(set), (Ranges{{3, 5}}));
  SetOfMonads empty;
  empty.removeRanges({MonadSetElement(1, 9)});
  EXPECT_TRUE(empty.isEmpty());
  expectWellFormed(empty);
  // Given out of order, 1-2 and 3-3 touch and merge, while 8-9 stays apart.
  empty.addRanges({MonadSetElement(8, 9), MonadSetElement(1, 2), MonadSetElement(3, 3)});
  EXPECT_EQ(rangesOf(empty), (Ranges{{1, 3}, {8, 9}}));
  // The two removals together cover 1 to 20, which empties the set.
  empty.removeRanges({MonadSetElement(9, 20), MonadSetElement(1, 8)});
  EXPECT_TRUE(empty.isEmpty());
  expectWellFormed(empty);
}
