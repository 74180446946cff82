/*
 * The sweep's reading of what the program said (fault_answers.h), on
 * answers the engine gives when an allocation fails between statements,
 * a WITH INDEX feature's index cannot be made, or a COMMIT stores its
 * writes but cannot let go of the lock: which statements are
 * taken to be stored, whether a transaction is left to abort, and which
 * indexes were said to be left out.  A misreading here shows in the sweep
 * as a fault of the engine's, or hides one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fault_answers.h"

namespace {

// Three statements, so in the stored masks below 7 marks all of them, 2 the update alone and 0
// none, each bit standing for one statement by its place.
const std::vector<std::string> kTransaction = {
    "BEGIN TRANSACTION GO", "UPDATE OBJECTS BY ID_DS = 1 [word gloss := 'one'] GO",
    "COMMIT TRANSACTION GO"};
const std::vector<std::string> kLoneUpdate = {
    "UPDATE OBJECTS BY ID_DS = 1 [word gloss := 'one'] GO"};
const std::vector<std::string> kWithIndex = {
    "CREATE OBJECT TYPE [sentence number : INTEGER WITH INDEX;] GO"};

// The table answers as the engine prints them; each case joins these pieces in the order its
// statements ran, so a reading depends on where each piece falls in the text.
const char kBegun[] =
    "+----------------------------+\n"
    "| transaction_started : bool |\n"
    "+----------------------------+\n"
    "| true                       |\n"
    "+----------------------------+\n";
const char kCommitted[] =
    "+------------------------------+\n"
    "| transaction_committed : bool |\n"
    "+------------------------------+\n"
    "| true                         |\n"
    "+------------------------------+\n";
const char kBeginRefused[] =
    "+----------------------------+\n"
    "| transaction_started : bool |\n"
    "+----------------------------+\n"
    "| false                      |\n"
    "+----------------------------+\n";
const char kCommitRefused[] =
    "+------------------------------+\n"
    "| transaction_committed : bool |\n"
    "+------------------------------+\n"
    "| false                        |\n"
    "+------------------------------+\n";
// A refusal's cause is printed before its table answer; one case leaves out kBeginRefused and
// still expects BEGIN to be read as failed, with the update alone stored.
const char kBeginRefusedCause[] = "ERROR: Database error while executing query:\n"
                                  "--------------------------------------------\n"
                                  "BEGIN TRANSACTION  GO\n"
                                  "--------------------------------------------\n"
                                  "out of memory\n";
const char kCommitRefusedCause[] = "ERROR: Database error while executing query:\n"
                                   "--------------------------------------------\n"
                                   "COMMIT TRANSACTION  GO\n"
                                   "--------------------------------------------\n"
                                   "database or disk is full\n";
// The update's answer whole, one row with the object's id, read as the update having run.
const char kUpdated[] =
    "+------------------+\n| object_id_d : id_d |\n+------------------+\n| 1 |\n"
    "+------------------+\n";
// The same answer stopped in the middle of a line, as when an allocation fails while it is
// written.
const char kUpdatedCut[] = "+------------------+\n| object_id_d : id_d |\n+---";
// A statement that ran but whose answer was cut short: the lone-update case still expects the
// update stored (mask 1), yet anyFailed true.
const char kRanUnanswered[] =
    "The statement was run, but its answer could not be written in full: the engine ran out "
    "of memory.  The rest of the text was not run.\n";
// After this notice the cases expect nothing of the transaction stored and a transaction left to
// abort, as they do after kStillOpen.
const char kRolledBack[] =
    "The transaction begun with BEGIN TRANSACTION was rolled back, as the text that was to end "
    "it was not run: nothing of it is stored.\n";
const char kStillOpen[] =
    "The transaction begun with BEGIN TRANSACTION is still open: COMMIT TRANSACTION or ABORT "
    "TRANSACTION ends it.\n";
// The name in this notice, sentence_number_i, is what indexesLeftOut must return; the statement
// itself counts as stored and nothing as failed.
const char kIndexNotice[] =
    "OmfDB::createFeatureIndex: The index sentence_number_i could not be made, so the feature "
    "number has none until CREATE INDEXES makes it: out of memory\n";
// Writes committed with the lock kept are expected to change nothing: the statement is stored and
// anyFailed stays false, both for a schema statement and for a COMMIT.
const char kLockKept[] =
    "SQLite3OmfConnection: The writes were committed, but the lock on the database file could "
    "not be let go (disk I/O error).\n";

// One expected reading of one joined answer text against one list of statements.
struct ReadCase {
  const char* name;
  // Points at one of the statement lists above, which live for the whole program, so the array of
  // cases never outlives them.
  const std::vector<std::string>* statements;
  std::string said;
  // Bit i set when statement i is taken to be stored; compared whole against storedMask.
  unsigned stored;
  bool leftToAbort;
  // True in every case where some statement's answer was cut or refused.
  bool anyFailed;
  // Index names that indexesLeftOut must return exactly; empty when no notice names one.
  std::vector<std::string> indexesLeftOut;
};

TEST(AnswersRead, WhatAStoppedTextAndALeftOutIndexSayIsReadAsSaid) {
  const ReadCase cases[] = {
      {"a lone statement that ran, its answer cut mid-line", &kLoneUpdate,
       std::string(kUpdatedCut) + kRanUnanswered, 1u, false, true, {}},
      {"a transaction rolled back after its update's answer was cut", &kTransaction,
       std::string(kBegun) + kUpdatedCut + kRanUnanswered + kRolledBack, 0u, true, true, {}},
      {"BEGIN that ran, its answer cut before its row, the transaction left open",
       &kTransaction, std::string("+------\n") + kRanUnanswered + kStillOpen, 0u, true, true, {}},
      {"COMMIT that ran, its answer cut before its row", &kTransaction,
       std::string(kBegun) + kUpdated + "+------" + kRanUnanswered, 7u, false, true, {}},
      {"COMMIT that ran, no line of its answer written", &kTransaction,
       std::string(kBegun) + kUpdated + kRanUnanswered, 7u, false, true, {}},
      {"a whole transaction", &kTransaction,
       std::string(kBegun) + kUpdated + kCommitted, 7u, false, false, {}},
      {"a WITH INDEX feature's index left out", &kWithIndex, kIndexNotice, 1u, false, false,
       {"sentence_number_i"}},
      {"a schema statement whose lock was kept after its writes", &kWithIndex, kLockKept, 1u,
       false, false, {}},
      {"a COMMIT refused, its cause said before its answer", &kTransaction,
       std::string(kBegun) + kUpdated + kCommitRefusedCause + kCommitRefused, 0u, true, true, {}},
      {"BEGIN refused, its cause said before its answer; the update alone", &kTransaction,
       std::string(kBeginRefusedCause) + kBeginRefused + kUpdated + kCommitRefused,
       2u, false, true, {}},
      {"BEGIN that failed, no answer of its own; the update alone", &kTransaction,
       std::string(kBeginRefusedCause) + kUpdated + kCommitRefused, 2u, false, true, {}},
      {"a COMMIT whose lock was kept after its writes", &kTransaction,
       std::string(kBegun) + kUpdated + kLockKept + kCommitted, 7u, false, false, {}},
  };
  // Each case builds a fresh Answers from its text and statements, so no reading carries over;
  // EXPECT rather than ASSERT lets every case run, and each failure names its case.
  for (const ReadCase& c : cases) {
    const Answers answers(c.said, *c.statements);
    EXPECT_EQ(answers.storedMask(), c.stored) << c.name;
    EXPECT_EQ(answers.transactionLeftToAbort(), c.leftToAbort) << c.name;
    EXPECT_EQ(answers.anyFailed(), c.anyFailed) << c.name;
    EXPECT_EQ(answers.indexesLeftOut(), c.indexesLeftOut) << c.name;
  }
}

}  // namespace
