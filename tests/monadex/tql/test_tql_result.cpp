/*
 * Checks TQLResult against the parts it holds. Whatever it holds (a default table, a sheaf or a
 * flat sheaf), it prints exactly as that part prints itself in the writer's kind, and an unknown
 * kind throws. A result made from a sheaf takes the environment's block copies. flatten turns the
 * sheaf into a flat sheaf only once, and setDeleteSheaf(false) lets a taken sheaf outlive the
 * result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "monadex/foundation/omf_output.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_result.h"
#include "support_exception.h"
#include "support_sheaves.h"

namespace {

// Each call owns its stream, so both sides of every EXPECT_EQ start from empty text.
std::string printed(eOutputKind kind, const std::function<void(OmfOutput*)>& print) {
  std::ostringstream stream;
  OmfOutput out(kCSUTF8, &stream, kind, 3);
  print(&out);
  return stream.str();
}

/* A one-straw sheaf of one word, its block copy with it. */
Sheaf* oneWordSheaf(TQLExecEnv& env) {
  ObjectBlockBase* word = makeBlock("word", 10, kRetrieve);
  // Registered before the sheaf is built; the TQLResult constructor takes these copies out of the
  // environment, as the second test shows.
  env.setObjectBlockCopies(blockCopies({word}));
  // One straw of one matched object: id_d 5 at monad 1, pointing at the word block.
  return makeSheaf({makeStraw({new MatchedObject(5, monads({{1, 1}}), nullptr, word)})});
}

// Every kind printed below; the value 5 cast further down is not among them and makes print throw.
const eOutputKind kKinds[] = {kOKXML, kOKConsole, kOKCompactXML, kOKJSON, kOKCompactJSON};

}  // namespace

/* Each kind of the writer: the table's form, or the held sheaf's or flat
 * sheaf's. */
TEST(TQLResult, PrintsWhatItHoldsInTheWritersKind) {
  TQLExecEnv env(nullptr, nullptr);
  // A default result holds a table, which prints like an empty Table.
  TQLResult table;
  TQLResult sheaf(oneWordSheaf(env), &env);
  TQLResult flat(new FlatSheaf(), &env);
  const Table empty_table;
  for (eOutputKind kind : kKinds) {
    // The reference side picks the part's printer by kind: console, then the two JSON kinds,
    // otherwise XML for both XML kinds.
    const bool console = kind == kOKConsole;
    const bool json = kind == kOKJSON || kind == kOKCompactJSON;
    EXPECT_EQ(printed(kind, [&](OmfOutput* o) { table.print(o); }),
              printed(kind, [&](OmfOutput* o) {
                console ? empty_table.printConsole(*o)
                : json  ? empty_table.printJSON(*o)
                        : empty_table.printXML(*o);
              }));
    EXPECT_EQ(printed(kind, [&](OmfOutput* o) { sheaf.print(o); }),
              printed(kind, [&](OmfOutput* o) {
                const Sheaf& s = *sheaf.getSheaf();
                console ? s.printConsole(o) : json ? s.printJSON(o) : s.printXML(o);
              }));
    EXPECT_EQ(printed(kind, [&](OmfOutput* o) { flat.print(o); }),
              printed(kind, [&](OmfOutput* o) {
                const FlatSheaf& f = *flat.getFlatSheaf();
                console ? f.printConsole(o) : json ? f.printJSON(o) : f.printXML(o);
              }));
  }
  EXPECT_EQ(thrownMessage("tql_result",
                          [&] {
                            printed(static_cast<eOutputKind>(5),
                                    [&](OmfOutput* o) { table.print(o); });
                          }),
            "Unknown eOutputKind");
}

TEST(TQLResult, TakesTheBlockCopiesAndFlattens) {
  TQLExecEnv env(nullptr, nullptr);
  TQLResult result(oneWordSheaf(env), &env);
  // The constructor moved the copies out, so taking them again finds none.
  EXPECT_EQ(env.takeObjectBlockCopies(), nullptr);
  ASSERT_TRUE(result.isSheaf());
  EXPECT_EQ(result.getSheaf()->getObjectBlockCopies()->size(), 1u);

  // An empty type list still flattens, and the block copies move with it to the flat sheaf.
  EXPECT_TRUE(result.flatten({}));
  EXPECT_FALSE(result.isSheaf());
  ASSERT_TRUE(result.isFlatSheaf());
  EXPECT_EQ(result.getFlatSheaf()->getObjectBlockCopies()->size(), 1u);
  EXPECT_EQ(printed(kOKConsole, [&](OmfOutput* o) { result.print(o); }),
            " // <  < [ word 5 { 1 } false  //  <  > \n ]\n > \n >\n");
  // A flatten that fails also leaves no flat sheaf behind, as the next line checks.
  EXPECT_FALSE(result.flatten({}));  // no sheaf any more
  EXPECT_FALSE(result.isFlatSheaf());

  // Sheaf(true) is a failed sheaf; flattening it succeeds and keeps the failure.
  TQLResult failed(new Sheaf(true), &env);
  EXPECT_TRUE(failed.flatten({{10, "word"}}));
  EXPECT_TRUE(failed.getFlatSheaf()->isFail());
}

TEST(TQLResult, ASheafTakenAwayOutlivesTheResult) {
  TQLExecEnv env(nullptr, nullptr);
  std::unique_ptr<TQLResult> result(new TQLResult(oneWordSheaf(env), &env));
  std::unique_ptr<Sheaf> sheaf(result->getSheaf());
  // Told not to delete its sheaf, the result leaves it to the unique_ptr when reset; the block
  // copies and the object's type name stay readable afterwards.
  result->setDeleteSheaf(false);
  result.reset();
  EXPECT_EQ(sheaf->getObjectBlockCopies()->size(), 1u);
  EXPECT_EQ(sheaf->constIterator().next()->constIterator().next()->getObjectTypeName(),
            "word");
}

TEST(TQLResult, DocumentTypeDeclarations) {
  EXPECT_EQ(printed(kOKConsole, [](OmfOutput* o) { TQLResult::printDTD(o); }),
            "  <!ELEMENT tql_results (tql_result)* >\n"
            "  <!ELEMENT tql_result ((tql_progress)?, status, (error)?, (warning)?, "
            "(table|sheaf|flatsheaf)?) >\n"
            "  <!ELEMENT tql_progress (#PCDATA)* >\n"
            "  <!ELEMENT status EMPTY >\n"
            "  <!ELEMENT error (error_source, error_stage, \n"
            "                   error_message_db, error_message_compiler) >\n"
            "  <!ELEMENT error_source EMPTY >\n"
            "  <!ELEMENT error_stage EMPTY >\n"
            "  <!ELEMENT error_message_db (#PCDATA)* >\n"
            "  <!ELEMENT error_message_compiler (#PCDATA)* >\n"
            "  <!ELEMENT warning (#PCDATA)* >\n"
            "  <!ATTLIST tql_results >\n"
            "  <!ATTLIST tql_result  >\n"
            "  <!ATTLIST status \n"
            "                success (true|false) #REQUIRED >\n"
            "  <!ATTLIST error >\n"
            "  <!ATTLIST error_source \n"
            "                source  (compiler|db) #REQUIRED >\n"
            "  <!ATTLIST error_stage  \n"
            "                stage   (none|parse|weed|symbol|type|monads|exec) #REQUIRED >\n"
            "  <!ATTLIST error_message_db >\n"
            "  <!ATTLIST error_message_compiler >\n"
            "  <!ATTLIST warning >\n");
}
