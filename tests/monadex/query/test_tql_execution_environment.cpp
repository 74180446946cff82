/*
 * Tests TQLExecEnv. Nodes get numbers from 0 in the order they are registered, and out-of-range
 * lookups throw. clean resets the per-statement state but leaves the error text and the object
 * block copies to their own consumers. A statement set with a deleter is deleted through it on
 * clean unless takeStatement has handed it back first. A file-level counter stands in for
 * deletion, and ResetCounter counts the reset calls that clean makes on the callback.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_query.h"
#include "support_exception.h"
#include "support_sheaves.h"

namespace {

/* Counts the deletions of what the environment owns on the front end's
 * behalf. */
int g_deleted = 0;

// The deleter given to setStatement. It only counts, because the statements here are fake pointers
// that must never be dereferenced.
void countDeletion(Statement*) { ++g_deleted; }

// A callback that accepts everything and counts its reset calls.
class ResetCounter : public TQLExecCallback {
public:
  int resets = 0;
  bool startRetrieval(bool& keep_straws) override {
    keep_straws = true;
    return true;
  }
  void endRetrieval(bool) override {}
  bool addStraw(const ListOfStraws*) override { return true; }
  bool mayPrintResult() override { return true; }
  void reset() override { ++resets; }
};

}  // namespace

TEST(TQLExecEnv, NodeNumbersAndTheirRange) {
  TQLExecEnv env(nullptr, nullptr);
  std::unique_ptr<ObjectBlockBase> first(makeBlock("word", 1, kRetrieve));
  std::unique_ptr<ObjectBlockBase> second(makeBlock("phrase", 2, kRetrieve));
  env.registerNode(first.get());
  env.registerNode(second.get());
  // Numbers follow registration order and start at 0, so both -1 and 2 fall outside the range
  // below.
  EXPECT_EQ(first->getNodeNumber(), 0);
  EXPECT_EQ(second->getNodeNumber(), 1);
  EXPECT_EQ(env.getNodeFromNodeNumber(1), second.get());

  const std::string out_of_range =
      "TQLExecEnv::getNodeFromNodeNumber() called with node_number out of range.";
  EXPECT_EQ(thrownMessage("tql_execution_environment", [&] { env.getNodeFromNodeNumber(-1); }),
            out_of_range);
  EXPECT_EQ(thrownMessage("tql_execution_environment", [&] { env.getNodeFromNodeNumber(2); }),
            out_of_range);
  // clean forgets every registered node, so even 0 is now out of range.
  env.clean();
  EXPECT_EQ(thrownMessage("tql_execution_environment", [&] { env.getNodeFromNodeNumber(0); }),
            out_of_range);
}

TEST(TQLExecEnv, CleanReadiesTheNextStatement) {
  ResetCounter callback;
  TQLExecEnv env(nullptr, nullptr);
  env.setCallback(&callback);
  g_deleted = 0;
  // Replacing a null statement deletes nothing. The pointer set next is the one clean must delete,
  // exactly once.
  env.setStatement(nullptr, countDeletion);
  // The address of the counter gives a non-null fake statement that countDeletion never reads
  // through.
  env.setStatement(reinterpret_cast<Statement*>(&g_deleted), countDeletion);
  EXPECT_EQ(g_deleted, 0);  // nothing was held before
  env.setContinueExecution(false);
  env.setCompilerStage(kStageExec);
  env.setQuit(true);
  env.getObjectReferences()["w"] = 3;
  env.getError().appendError("kept\n");
  env.setObjectBlockCopies(blockCopies({makeBlock("word", 1, kRetrieve)}));
  // Asking for a whole chunk forces a second one. After clean, head()->next is null, so the arena
  // is back to one chunk.
  env.getArena().allocate(TQLExecEnv::kArenaChunkSize);  // a second chunk

  env.clean();
  EXPECT_EQ(g_deleted, 1);
  EXPECT_EQ(env.getStatement(), nullptr);
  EXPECT_EQ(callback.resets, 1);
  EXPECT_TRUE(env.getContinueExecution());
  EXPECT_EQ(env.getCompilerStage(), kStageNone);
  EXPECT_FALSE(env.getQuit());
  EXPECT_TRUE(env.getObjectReferences().empty());
  EXPECT_EQ(env.getArena().head()->next, nullptr);
  EXPECT_EQ(env.getError().getError(), "kept\n");      // the driver clears it
  EXPECT_EQ(env.takeObjectBlockCopies()->size(), 1u);  // a result takes them
}

TEST(TQLExecEnv, TakenStatementIsTheCallersAndAllMonadsWithoutBackend) {
  TQLExecEnv env(nullptr, nullptr);
  g_deleted = 0;
  Statement* statement = reinterpret_cast<Statement*>(&g_deleted);
  env.setStatement(statement, countDeletion);
  // takeStatement hands ownership back to the caller, so clean must not call the deleter on it.
  EXPECT_EQ(env.takeStatement(), statement);
  env.clean();
  EXPECT_EQ(g_deleted, 0);

  // With no backend, getAll_m_1 still succeeds and yields an empty set.
  EXPECT_TRUE(env.getAll_m_1());
  EXPECT_TRUE(env.getAll_m_1_set().isEmpty());
}
