/*
 * Checks that the Arbor and Arbor2 backends, which are absent from this build, still construct,
 * refuse to connect and fail their storage operations. Each refusal adds a fixed report to the
 * local error under a prefix made of the class name and, for some operations, the method name. The
 * expected local error is the reports joined in call order, followed by one newline.
 * clearLocalError empties it between steps, so each check sees only the reports of its own calls.
 * The BACKENDS table lets one loop run each check against both classes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "monadex/foundation/monads.h"
#include "monadex/foundation/table.h"
#include "monadex/omfdb/infos.h"
#include "monadex/storage/arbor2omfdb.h"
#include "monadex/storage/arboromfdb.h"

namespace {

// Shared closing text of both backends' reports.
const char CONTACT[] =
    "Use the SQLite 3 backend, or ask the maker of this program for a build that "
    "has this one.\n";

// The prefix is either "ArborOmfDB::" on its own or followed by a method name.
std::string arborReport(const std::string& prefix) {
  return prefix +
         ": The Arbor backend is not present in the Open Source version of Monadex.\n" +
         CONTACT;
}

std::string arbor2Report(const std::string& prefix) {
  return prefix +
         ": The Arbor2 backend is not present in the Open Source version of Monadex.\n" +
         CONTACT;
}

// The name serves both as the trace label and as the class part of each expected prefix.
struct Backend {
  const char* name;
  std::unique_ptr<OmfDB> (*make)();
  std::string (*report)(const std::string& prefix);
};

std::unique_ptr<OmfDB> makeArbor() { return std::make_unique<ArborOmfDB>("spanish", "key"); }

std::unique_ptr<OmfDB> makeArbor2() { return std::make_unique<Arbor2OmfDB>("spanish", "key"); }

const Backend BACKENDS[] = {{"ArborOmfDB", makeArbor, arborReport},
                            {"Arbor2OmfDB", makeArbor2, arbor2Report}};

}  // namespace

TEST(AbsentBackends, TheConnectionCheckReportsTheAbsence) {
  for (const Backend& backend : BACKENDS) {
    SCOPED_TRACE(backend.name);
    std::unique_ptr<OmfDB> db = backend.make();
    EXPECT_FALSE(db->connectionOk());
    // The report left when construction fails to connect carries the bare class prefix.
    EXPECT_EQ(db->getLocalError(), backend.report(std::string(backend.name) + "::") + "\n");
    /* There is no connection to frame texts from. */
    EXPECT_EQ(db->errorMessage(), "");
  }
  EXPECT_EQ(makeArbor()->getBackendKind(), kArbor);
  EXPECT_EQ(makeArbor2()->getBackendKind(), kArbor2);
}

TEST(AbsentBackends, StorageOperationsReportUnderTheirPrefix) {
  for (const Backend& backend : BACKENDS) {
    SCOPED_TRACE(backend.name);
    std::unique_ptr<OmfDB> db = backend.make();
    const std::string plain = backend.report(std::string(backend.name) + "::");
    // databaseIsInitialized, and the first lookup after it, report under the useDatabase prefix
    // rather than the bare one.
    const std::string use = backend.report(std::string(backend.name) + "::useDatabase");

    EXPECT_FALSE(db->createDatabase("spanish", kCSUTF8, ""));
    EXPECT_EQ(db->getLocalError(), plain + "\n");
    // Clearing here keeps the next expectation limited to a single call's report.
    db->clearLocalError();

    bool initialized = true;
    EXPECT_FALSE(db->databaseIsInitialized(initialized));
    EXPECT_FALSE(initialized);
    EXPECT_EQ(db->getLocalError(), use + "\n");
    db->clearLocalError();

    id_d_t id = 0;
    bool exists = false;
    eObjectRangeType range_type;
    eMonadUniquenessType uniqueness;
    EXPECT_FALSE(db->objectTypeExists("word", exists, id, range_type, uniqueness));
    SetOfMonads monads;
    EXPECT_FALSE(db->monadSetExists("verse", exists, monads));
    monad_m m = 0;
    EXPECT_FALSE(db->getMin_m(m));
    std::string batch;
    db->createObjectsAppendSeparator(batch);
    EXPECT_EQ(db->featureValueToSQL("word", 65536, true,
                                    FeatureInfo("x", "", FEATURE_TYPE_INTEGER, "1")),
              "");
    // Five calls leave five reports in call order, the first under useDatabase, and the newline
    // comes only once at the end.
    EXPECT_EQ(db->getLocalError(), use + plain + plain + plain + plain + "\n");
  }
}

TEST(AbsentBackends, QuietAnswers) {
  for (const Backend& backend : BACKENDS) {
    SCOPED_TRACE(backend.name);
    std::unique_ptr<OmfDB> db = backend.make();
    // Drops the report from construction, so any text left at the end would have to come from
    // these calls.
    db->clearLocalError();

    EXPECT_TRUE(db->beginTransaction());
    EXPECT_TRUE(db->beginTransaction());
    EXPECT_TRUE(db->commitTransaction());
    EXPECT_TRUE(db->abortTransaction());
    EXPECT_TRUE(db->createSequenceTables());
    EXPECT_TRUE(db->vacuum(true));
    id_d_t id = 42;
    EXPECT_FALSE(db->getNextObjectID_D(id));
    EXPECT_FALSE(db->getNextTypeID(id));
    EXPECT_FALSE(db->getNextOtherID(id));
    // The three failing ID getters leave their output argument untouched.
    EXPECT_EQ(id, 42);
    bool valid = true;
    db->isValidDatabaseName("spanish", valid);
    EXPECT_FALSE(valid);
    EXPECT_TRUE(db->canUseCharset(kCSUTF8));
    EXPECT_FALSE(db->canUseCharset(kCSISO_8859_1));
    EXPECT_EQ(db->getDefaultCharset(), kCSISO_8859_1);
    EXPECT_EQ(db->escapeStringForSQL("don't"), "don't");
    EXPECT_EQ(db->getMaxStringSetJoins(), 0u);
    EXPECT_EQ(db->newOmfFFactor(nullptr), nullptr);
    EXPECT_EQ(db->newOmfFFeatures(nullptr, nullptr), nullptr);
    db->dropIndex("wordo_fm_i", "word_objects");
    // Only the newline remains, so none of these calls adds a report.
    EXPECT_EQ(db->getLocalError(), "\n");
  }
}

TEST(AbsentBackends, OnlyArborReportsCreatingAFeature) {
  // Built with an empty key; the expected report does not depend on the key.
  ArborOmfDB arbor("spanish", "");
  EXPECT_FALSE(
      arbor.createFeature("word", 65536, FeatureInfo("surface", "", FEATURE_TYPE_STRING, "")));
  EXPECT_EQ(arbor.getLocalError(), arborReport("ArborOmfDB::createFeature") + "\n");
}

TEST(AbsentBackends, TheirOwnOperationsReportOrGiveZero) {
  ArborOmfDB arbor("spanish", "");
  EXPECT_FALSE(arbor.absentOperation4());
  EXPECT_EQ(arbor.absentCount3(1, 2, 3, 4, 5, 6), 0);
  // After construction and both calls, a single bare-prefix report is expected.
  EXPECT_EQ(arbor.getLocalError(), arborReport("ArborOmfDB::") + "\n");

  Arbor2OmfDB arbor2("spanish", "");
  EXPECT_FALSE(arbor2.absentOperation6());
  EXPECT_EQ(arbor2.absentCount1(1, 2, 3, 4, 5), 0);
  EXPECT_EQ(arbor2.getLocalError(), arbor2Report("Arbor2OmfDB::") + "\n");
}
