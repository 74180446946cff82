/*
 * The grammar of queries: from TQL text to the SELECT statement and its
 * query tree, compared as one compact line per tree (support_query_shape.h
 * gives the notation); the texts that must fail; and the parser's stack,
 * which bounds how deeply a query may nest.
 */
#include <gtest/gtest.h>

#include <string>

#include "monadex/query/tql_execution_environment.h"
#include "support_query_shape.h"
#include "support_tql_parse.h"

namespace {

// Renders a parsed SELECT as one line. The line holds the focus choice, then the monad set as a
// literal or as IN plus the set's name, then the max range and the sheaf kind, and after a colon
// the query tree's shape. For instance IN {2} WITH MAX RANGE 3 MONADS RETURNING FLAT SHEAF ON w
// gives "all {2-2} max=3 flat(w): " followed by the tree.
std::string selectShape(const SelectStatement& select) {
  std::string text = select.getFocusOrAll() == kSelectAll ? "all " : "focus ";
  // Without an inline set the statement must carry a set name, which is dereferenced unchecked. IN
  // ALL and a missing IN clause both arrive as the literal {1-2100000000}, so only a named set
  // takes the IN branch.
  text += select.getInSet() ? query_shape::literal(select.getInSet())
                            : "IN " + *select.getMonadSetName();
  const MaxRange& max_range = select.getMaxRange();
  text += " max=" + long2string(max_range.getMaxRange());
  // An empty object type name means the range was given in monads. A FEATURE range shows its type
  // and feature instead, and its number reads 0, as in "max=0(Word.dist)".
  if (!max_range.getObjectTypeName().empty()) {
    text += "(" + max_range.getObjectTypeName() + "." + max_range.getFeatureName() + ")";
  }
  const ReturningSpec& returning = select.getReturning();
  // The flat branch reads the object type list without a null check. The cases show that FLAT
  // SHEAF without ON still yields a list, an empty one, printed as flat().
  if (returning.kind == kFlatSheaf) {
    std::string names;
    for (const std::string& name : returning.object_types->values()) {
      names += (names.empty() ? "" : ",") + name;
    }
    text += " flat(" + names + ")";
  } else {
    // For a full sheaf only the presence of a list shows, not its names.
    text += returning.object_types ? " full+list" : " full";
  }
  return text + ": " + queryShape(*select.getTopograph());
}

/* The shape of the query of "SELECT ALL OBJECTS WHERE " + query + " GO". */
std::string shapeOf(TQLExecEnv& env, const std::string& query) {
  // A parse failure returns the parser's message in place of a shape, so a failing case prints
  // what went wrong next to the expected shape.
  const eParseOutcome outcome =
      parseStatement(env, "SELECT ALL OBJECTS WHERE " + query + " GO");
  if (outcome != kParseSuccess) {
    return "error: " + env.getError().getError();
  }
  return queryShape(*parsedSelect(env)->getTopograph());
}

// times must not be negative: the cast to size_t would turn it into an enormous reservation.
// Reserving the final size up front keeps the long texts of the stack tests from being regrown
// piece by piece.
std::string repeated(const std::string& text, int times) {
  std::string result;
  result.reserve(text.size() * static_cast<size_t>(times));
  for (int i = 0; i < times; ++i) {
    result += text;
  }
  return result;
}

// The shape of a bare block with every default; a bare [Word] prints as "B2:" followed by this.
// Type names print lower-cased. The cases show r=0, 1, 2 for NORETRIEVE, the default and FOCUS,
// and fl=0, 1, 2, 3 for FIRST, LAST, FIRST AND LAST and neither.
const char kWord[] = "[word r=1 fl=3 PO(monads,Su)]";
const char kPhrase[] = "[phrase r=1 fl=3 PO(monads,Su)]";

}  // namespace

// Each SELECT clause alone, then combined. Monad set literals print their ranges in reverse of the
// written order, a single monad n as n-n, and an open end as 2100000000, so { 1, 3-4, 7- } becomes
// {7-2100000000,3-4,1-1}. MAX_M gives the same 2100000000 as no max range at all.
TEST(QueryGrammar, SelectClauses) {
  const std::string word = std::string("B2:") + kWord;
  const struct {
    const char* text;
    std::string shape;
  } cases[] = {
      {"SELECT ALL OBJECTS WHERE [db GET dbname,editionname]GO",
       "all {1-2100000000} max=2100000000 full: B2:[db r=1 fl=3 PO(monads,Su) "
       "GET(dbname,editionname)]"},
      {"SELECT ALL OBJECTS WHERE [db GET json]GO",
       "all {1-2100000000} max=2100000000 full: B2:[db r=1 fl=3 PO(monads,Su) GET(json)]"},
      {"SELECT ALL OBJECTS WHERE [image imagename='verbs.png' GET imagedata]GO",
       "all {1-2100000000} max=2100000000 full: B2:[image r=1 fl=3 PO(monads,Su) "
       "{imagename = 'verbs.png'} GET(imagedata)]"},
      {"SELECT FOCUS WHERE [Word] GO", "focus {1-2100000000} max=2100000000 full: " + word},
      {"select all objects in MySet where [Word] go",
       "all IN MySet max=2100000000 full: " + word},
      {"SELECT ALL OBJECTS IN ALL WHERE [Word] GO",
       "all {1-2100000000} max=2100000000 full: " + word},
      {"SELECT ALL IN { 1, 3-4, 7- } WHERE [Word] GO",
       "all {7-2100000000,3-4,1-1} max=2100000000 full: " + word},
      {"SELECT ALL OBJECTS WITH MAX RANGE 5 MONADS WHERE [Word] GO",
       "all {1-2100000000} max=5 full: " + word},
      {"SELECT ALL OBJECTS WITH MAX RANGE MAX_M MONADS WHERE [Word] GO",
       "all {1-2100000000} max=2100000000 full: " + word},
      {"SELECT ALL OBJECTS WITH MAX RANGE FEATURE dist FROM [Word] WHERE [Word] GO",
       "all {1-2100000000} max=0(Word.dist) full: " + word},
      {"SELECT ALL OBJECTS RETURNING FULL SHEAF WHERE [Word] GO",
       "all {1-2100000000} max=2100000000 full: " + word},
      {"SELECT ALL OBJECTS RETURNING FLAT SHEAF WHERE [Word] GO",
       "all {1-2100000000} max=2100000000 flat(): " + word},
      {"SELECT ALL OBJECTS RETURNING FLAT SHEAF ON Word, Phrase WHERE [Word] GO",
       "all {1-2100000000} max=2100000000 flat(Word,Phrase): " + word},
      {"SELECT ALL OBJECTS IN {2} WITH MAX RANGE 3 MONADS RETURNING FLAT SHEAF ON w WHERE "
       "[Word] GO",
       "all {2-2} max=3 flat(w): " + word},
  };
  // No database is given, since these cases only parse.
  TQLExecEnv env(nullptr, nullptr);
  for (const auto& c : cases) {
    // ASSERT rather than EXPECT: after a failed parse the environment holds no statement, as
    // TextsThatDoNotParse checks, so there would be nothing to render.
    ASSERT_EQ(parseStatement(env, c.text), kParseSuccess)
        << c.text << env.getError().getError();
    EXPECT_EQ(selectShape(*parsedSelect(env)), c.shape) << c.text;
  }
}

// Query trees alone, through shapeOf. The text is normalised on the way: power limits become
// closed ranges (.. < 5 gives (0,4), .. < 0 gives (0,-1)), RANGE(9) gets a start of 0, RANGE ALL
// vanishes, NIL prints as 0 and => as >=. 4294967297, which is 2^32 + 1, comes out as 1.
TEST(QueryGrammar, TopographicQueries) {
  // At top level both bare blocks carry the B2: prefix. Inside UNORDEREDGROUP the blocks print
  // without it, and in reverse order.
  const std::string word = std::string("B2:") + kWord;
  const std::string phrase = std::string("B2:") + kPhrase;
  const struct {
    const char* query;
    std::string shape;
  } cases[] = {
      /* Object blocks: every part, in its fixed order. */
      {"[Word]", word},
      {"[Word AS w FOCUS FIRST AND LAST PART_OF(s, UNIVERSE) pos = verb GET lemma [Morpheme]]",
       "B2:[word as=w r=2 fl=2 PO(s,U) {pos = E:verb} GET(lemma) "
       "<B2:[morpheme r=1 fl=3 PO(monads,Su)]>]"},
      {"[Word`noun`sg AS W FOCUS FIRST AND LAST PART_OF(S, UNIVERSE) pos = verb GET lemma "
       "[Morpheme]]",
       "B2:[word marks=`noun`sg as=W r=2 fl=2 PO(s,U) {pos = E:verb} GET(lemma) "
       "<B2:[morpheme r=1 fl=3 PO(monads,Su)]>]"},
      {"[Word NORETRIEVE LAST OVERLAP(UNIVERSE)]", "B2:[word r=0 fl=1 OL(monads,U)]"},
      {"[Word RETRIEVE FIRST STARTS_IN(MONADS, SUBSTRATE)]",
       "B2:[word r=1 fl=0 SI(monads,Su)]"},
      {"[Word GET a, b(x), c(MONADS), first_monad]",
       "B2:[word r=1 fl=3 PO(monads,Su) GET(a,b(x),c(monads),first_monad(monads))]"},
      {"NOTEXIST [Word]", "B3:[word NOTEXIST r=1 fl=3 PO(monads,Su)]"},
      {"NOTEXISTS [Word FOCUS]", "B3:[word NOTEXIST r=2 fl=3 PO(monads,Su)]"},
      /* Sequences, alternatives, brackets and stars. */
      {"[Word] [Phrase]", word + " " + phrase},
      {"[Word] ! [Phrase]", word + " ! " + phrase},
      {"[Word] OR [Phrase]", word + " OR " + phrase},
      {"[[Word] [Phrase]]", "[" + word + " " + phrase + "]"},
      {"[Word] [Phrase] OR [Word] ! [Word] OR [Phrase]",
       word + " " + phrase + " OR " + word + " ! " + word + " OR " + phrase},
      {"[Word]*", word + "*{0-2100000000}"},
      {"[Word]*{1-3}", word + "*{1-3}"},
      {"[[Word] OR [Phrase]]* {2, 5-}", "[" + word + " OR " + phrase + "]*{5-2100000000,2-2}"},
      /* Power blocks. */
      {"[Word] .. [Phrase]", word + " B4:..(0,2100000000) " + phrase},
      {"[Word] .. < 5 [Phrase]", word + " B4:..(0,4) " + phrase},
      {"[Word] .. <= 5 [Phrase]", word + " B4:..(0,5) " + phrase},
      {"[Word] .. =< 5 [Phrase]", word + " B4:..(0,5) " + phrase},
      {"[Word] .. BETWEEN 2 AND 5 [Phrase]", word + " B4:..(2,5) " + phrase},
      {"[Word] .. < 0 [Phrase]", word + " B4:..(0,-1) " + phrase},
      {"..", "B4:..(0,2100000000)"},
      /* Gaps. */
      {"[gap? [Word]]", "B0:[gap? r=0 <" + word + ">]"},
      {"[gap focus]", "B1:[gap r=2]"},
      {"[gap`x RETRIEVE RANGE(1,2) [Word]]",
       "B1:[gap r=1 marks=`x <RANGE(1,2) " + word + ">]"},
      {"[gap? NORETRIEVE]", "B0:[gap? r=0]"},
      /* Contexts. */
      {"[UNORDEREDGROUP [Word] [Phrase]]", std::string("UG(") + kPhrase + " " + kWord + ")"},
      {"RANGE(3, 9) [Word]", "RANGE(3,9) " + word},
      {"RANGE(9) [Word]", "RANGE(0,9) " + word},
      {"RANGE ALL [Word]", word},
      /* Feature constraints. */
      {"[Word pos = verb AND NOT (lemma = 'x' OR lemma ~ 'y')]",
       "B2:[word r=1 fl=3 PO(monads,Su) {pos = E:verb AND NOT (lemma = 'x' OR lemma ~ 'y')}]"},
      {"[Word a = 1 OR b = 2 AND c = 3 OR NOT NOT d = 4]",
       "B2:[word r=1 fl=3 PO(monads,Su) {a = 1 OR b = 2 AND c = 3 OR NOT NOT d = 4}]"},
      {"[Word pos IN (verb, noun)]", "B2:[word r=1 fl=3 PO(monads,Su) {pos IN E(verb,noun)}]"},
      {"[Word n IN (1, -2, NIL)]", "B2:[word r=1 fl=3 PO(monads,Su) {n IN I(1,-2,0)}]"},
      {"[Word pos = ()]", "B2:[word r=1 fl=3 PO(monads,Su) {pos = I()}]"},
      {"[Word pos = (a, b)]", "B2:[word r=1 fl=3 PO(monads,Su) {pos = E(a,b)}]"},
      {"[Word n = (3, 4)]", "B2:[word r=1 fl=3 PO(monads,Su) {n = I(3,4)}]"},
      {"[Word f(x) IN (1)]", "B2:[word r=1 fl=3 PO(monads,Su) {f(x) IN I(1)}]"},
      {"[Word f(x) = 3]", "B2:[word r=1 fl=3 PO(monads,Su) {f(x) = 3}]"},
      {"[Word a < 1 AND b > -2 AND c <> NIL AND d <= 4 AND e >= 5 AND f !~ 'z' AND g HAS 3 "
       "AND h => 6 AND monads = 4294967297]",
       "B2:[word r=1 fl=3 PO(monads,Su) {a < 1 AND b > -2 AND c <> 0 AND d <= 4 AND e >= 5 "
       "AND f !~ 'z' AND g HAS 3 AND h >= 6 AND monads = 1}]"},
      {"[Word AS w] [Word lemma = w.lemma]",
       "B2:[word as=w r=1 fl=3 PO(monads,Su)] B2:[word r=1 fl=3 PO(monads,Su) {lemma = "
       "w.lemma}]"},
      {"[Word AS w] [Word f IN w.first_monad(s) AND g(p) IN w.h]",
       "B2:[word as=w r=1 fl=3 PO(monads,Su)] B2:[word r=1 fl=3 PO(monads,Su) {f IN "
       "w.first_monad(s) AND g(p) IN w.h}]"},
  };
  // One environment serves every case; shapeOf reads the statement of the latest parse each time.
  TQLExecEnv env(nullptr, nullptr);
  for (const auto& c : cases) {
    EXPECT_EQ(shapeOf(env, c.query), c.shape) << c.query;
  }
}

/* The parts of an object block come in one order only, and a feature with
 * a parameter takes IN only with integers or a reference usage. */
TEST(QueryGrammar, TextsThatDoNotParse) {
  // Each message names the token, lower-cased, or the string literal at which the parser gave up.
  // The first case puts FIRST after PART_OF, out of the fixed order of an object block's parts.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"SELECT ALL OBJECTS WHERE [Word AS w FOCUS PART_OF(s, UNIVERSE) FIRST pos = verb] GO",
       "syntax error near the token first\n"},
      {"SELECT ALL OBJECTS WHERE [Word f(x) IN (a)] GO", "syntax error near the string 'a'\n"},
      {"SELECT ALL OBJECTS WHERE [Word GET a AS w] GO", "syntax error near the token as\n"},
      {"SELECT ALL OBJECTS WHERE [[UNORDEREDGROUP [Word]]] GO",
       "syntax error near the token unorderedgroup\n"},
      {"SELECT ALL OBJECTS WHERE [UNORDEREDGROUP] GO", "syntax error near the token ]\n"},
      {"SELECT ALL OBJECTS WHERE [UNORDEREDGROUP [gap]] GO",
       "syntax error near the token gap\n"},
      {"SELECT ALL OBJECTS WHERE [Word] OR GO", "syntax error near the token go\n"},
      {"SELECT WHERE [Word] GO", "syntax error near the token where\n"},
      {"SELECT ALL OBJECTS WHERE GO", "syntax error near the token go\n"},
      {"SELECT ALL OBJECTS WHERE [Word]* {} GO", "syntax error near the token }\n"},
      {"SELECT ALL OBJECTS WHERE [Word a = w.] GO", "syntax error near the token ]\n"},
      {"SELECT ALL OBJECTS WHERE [Word] [Word GO", "syntax error near the token go\n"},
  };
  TQLExecEnv env(nullptr, nullptr);
  for (const auto& c : cases) {
    EXPECT_EQ(parseStatement(env, c.text), kParseSyntaxError) << c.text;
    EXPECT_EQ(env.getError().getError(), c.error) << c.text;
    // A failed parse must leave no statement behind in the environment.
    EXPECT_EQ(env.getStatement(), nullptr) << c.text;
  }
}

/* Every block of a sequence holds one entry of the parser's stack until the
 * sequence is complete: 1983 blocks fit, 1984 do not. */
TEST(QueryGrammar, ASequenceFillsTheParserStack) {
  // 1983 is the exact limit: one more [Word] turns success into a stack overflow. Any change to
  // the stack size or to how a sequence is reduced moves this boundary.
  TQLExecEnv env(nullptr, nullptr);
  EXPECT_EQ(
      parseStatement(env, "SELECT ALL OBJECTS WHERE" + repeated(" [Word]", 1983) + " GO"),
      kParseSuccess);
  EXPECT_EQ(
      parseStatement(env, "SELECT ALL OBJECTS WHERE" + repeated(" [Word]", 1984) + " GO"),
      kParseStackOverflow);
  // The overflow has its own outcome and message, and it too leaves no statement.
  EXPECT_EQ(env.getError().getError(), "stack overflow. Bailing out...\n");
  EXPECT_EQ(env.getStatement(), nullptr);
}

/* Nesting takes stack as well, so a query nested 10 000 deep fails with a
 * message, whatever nests; what was built so far is freed (the leak
 * checker watches). */
TEST(QueryGrammar, DeepNestingOverflowsWithAMessage) {
  // Six ways to nest, each 10000 deep around one inner [Word] or comparison: brackets, blocks
  // within blocks, gaps within gaps, NOT within NOT, parentheses within parentheses, and a run of
  // OR alternatives.
  const int depth = 10000;
  const std::string nestings[] = {
      repeated("[", depth) + "[Word]" + repeated("]", depth),
      repeated("[Word ", depth) + "[Word]" + repeated("]", depth),
      repeated("[gap ", depth) + "[Word]" + repeated("]", depth),
      "[Word " + repeated("NOT ", depth) + "a = 1]",
      "[Word " + repeated("(", depth) + "a = 1" + repeated(")", depth) + "]",
      repeated("[Word] OR ", depth) + "[Word]",
  };
  TQLExecEnv env(nullptr, nullptr);
  // The same environment sees every overflow in turn, and each must still give the overflow
  // outcome and message.
  for (const std::string& query : nestings) {
    EXPECT_EQ(parseStatement(env, "SELECT ALL OBJECTS WHERE " + query + " GO"),
              kParseStackOverflow)
        << query.substr(0, 40);
    EXPECT_EQ(env.getError().getError(), "stack overflow. Bailing out...\n");
  }
}

/* The chains written with AND, OR, commas and members are read from the
 * left and take no stack: 50 000 of each parse, and their trees are
 * freed without deep recursion. */
TEST(QueryGrammar, LongChainsParse) {
  // 50000 repetitions is far beyond the 1983 entries the stack holds, so any of these forms that
  // began to nest would fail here with a stack overflow.
  const int length = 50000;
  const std::string queries[] = {
      "[Word a = 1" + repeated(" AND a = 1", length) + "]",
      "[Word a = 1" + repeated(" OR a = 1", length) + "]",
      "[Word a IN (1" + repeated(", 1", length) + ")]",
      "[Word a IN (x" + repeated(", x", length) + ")]",
      "[Word GET a" + repeated(", a", length) + "]",
      "[UNORDEREDGROUP" + repeated(" [Word]", length) + "]",
      "[Word]* {1" + repeated(", 1", length) + "}",
  };
  TQLExecEnv env(nullptr, nullptr);
  // Covers AND and OR chains, integer and enumeration lists in IN, the GET list, an unordered
  // group's members and a star set's ranges.
  for (const std::string& query : queries) {
    EXPECT_EQ(parseStatement(env, "SELECT ALL OBJECTS WHERE " + query + " GO"), kParseSuccess)
        << query.substr(0, 40);
  }
}
