/*
 * Checks the base OmfDB layer: what it answers without a database connection, how it builds and
 * frames error texts, how it shortens long table names, how it names feature types, its schema and
 * min_m/max_m operations, and how transactions and the caches interact. BareOmfDB stands for the
 * layer with no connection, and OmfDBProbe<BaseOmfDB> runs it over an SQLite file in a fresh
 * temporary folder. Most tests drive a call and then compare getLocalError() or errorMessage()
 * with the exact text expected. Those texts hold the layer's own lines, then a newline, then the
 * connection's text.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/omfdb/omfdb.h"
#include "support_exception.h"
#include "support_omfdb.h"
#include "support_temp_folder.h"

namespace {

// The errorMessage() text when both local texts are empty. The blank "\n\n" is getLocalError()'s
// lone "\n" followed by the frame's own line end.
const char EMPTY_FRAME[] = "Remote error message:\n"
                           "---------------------\n"
                           "Local error message:\n"
                           "\n\n"
                           "---------------------\n";

// A prefix longer than the text compares unequal, so it gives false rather than reading past the
// end.
bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// An empty string counts as hex here, so callers check the length separately.
bool isLowerHex(const std::string& text) {
  return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

/* The layer with an enumeration lookup of its own: id 65536 is "colour",
 * 131072 makes the lookup fail, anything else does not exist. */
class EnumLookupDB : public BareOmfDB {
public:
  // Only the bits kept by the mask choose the answer, so flag bits in the low 16 make no
  // difference: 65536|FEATURE_TYPE_ENUM masks to 65536 and gives "colour", while 196608 gives
  // exists == false.
  bool enumExistsById(id_d_t enum_id, bool& exists, std::string& enum_name) override {
    // Records the argument before any branch, so a test can see whether the whole feature type
    // reached the lookup.
    askedWith = enum_id;
    if ((enum_id & 0x7fff0000) == 131072) {
      // A false return means the lookup itself failed; exists and enum_name are then left as the
      // caller set them.
      return false;
    }
    exists = (enum_id & 0x7fff0000) == 65536;
    if (exists) {
      enum_name = "colour";
    }
    return true;
  }
  id_d_t askedWith = 0;
};

/* The layer over SQLite with a fixed list of object types. */
class ListedTypesDB : public OmfDBProbe<BaseOmfDB> {
public:
  using OmfDBProbe<BaseOmfDB>::OmfDBProbe;
  // Appends to the caller's list instead of replacing it, and returns listWorks even though the
  // names have already been added.
  bool getObjectTypes(std::list<std::string>& names) override {
    names.insert(names.end(), types.begin(), types.end());
    return listWorks;
  }
  std::list<std::string> types;
  bool listWorks = true;
};

class BaseLayerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Each test gets its own database file, so tables created in one test never reach another.
    m_db = std::make_unique<OmfDBProbe<BaseOmfDB>>(m_folder.file("base.db"));
  }
  OmfDBProbe<BaseOmfDB>& db() { return *m_db; }

  TempFolder m_folder;
  std::unique_ptr<OmfDBProbe<BaseOmfDB>> m_db;
};

}  // namespace

/*
 * Without a connection.
 */

TEST(OmfDBWithoutConnection, OperationsFailAtOnceWithoutText) {
  BareOmfDB db;
  EXPECT_FALSE(db.beginTransaction());
  EXPECT_FALSE(db.commitTransaction());
  EXPECT_FALSE(db.abortTransaction());
  EXPECT_FALSE(db.connectionOk());
  id_d_t id = 77;
  EXPECT_FALSE(db.getNextObjectID_D(id));
  EXPECT_FALSE(db.getNextTypeID(id));
  EXPECT_FALSE(db.getNextOtherID(id));
  // A failed ID request leaves the output at the caller's value of 77.
  EXPECT_EQ(id, 77);
  bool flag = true;
  EXPECT_FALSE(db.databaseIsInitialized(flag));
  // Unlike the ID getters, a failed databaseIsInitialized still sets its output to false.
  EXPECT_FALSE(flag);
  EXPECT_FALSE(db.tableExists("object_types", flag));
  int32_t version = 0;
  EXPECT_FALSE(db.getSchemaVersion(version));
  EXPECT_FALSE(db.initializeDatabase("x", ""));
  EXPECT_FALSE(db.setMin_m(5, true));
  SetOfMonads all;
  EXPECT_FALSE(db.getAll_m_1(all));
  // With no errors recorded, the local text is just the separating newline between the layer's
  // part and the connection's part.
  EXPECT_EQ(db.getLocalError(), "\n");
  // Without a connection errorMessage() gives an empty string with no frame, and reading it twice
  // shows that reading does not clear anything.
  EXPECT_EQ(db.errorMessage(), "");
  EXPECT_EQ(db.errorMessage(), "");
}

TEST(OmfDBWithoutConnection, BaseAnswersOfBackendOperations) {
  BareOmfDB db;
  int32_t value = 5;
  EXPECT_FALSE(db.getNextID(0, value));
  EXPECT_FALSE(db.setNextObjectID_DIfNotHigher(10));
  EXPECT_FALSE(db.createDatabase("x", kCSUTF8, ""));
  EXPECT_FALSE(db.createDatabaseWithDefaultCharset("x", ""));
  EXPECT_FALSE(db.vacuum(true));
  EXPECT_FALSE(db.createSequenceTables());
  // Locking and the monad index calls succeed even without a connection, unlike the ID and schema
  // calls above.
  EXPECT_TRUE(db.lockTablesForCreateObjects("word", {}));
  EXPECT_TRUE(db.unlockTablesForCreateObjects("word"));
  EXPECT_TRUE(db.createMonadIndexOnOTObjects("word", kORTSingleRange));
  EXPECT_TRUE(db.dropMonadIndexOnOTObjects("word"));
  EXPECT_EQ(db.getDefaultCharset(), kCSISO_8859_1);
  EXPECT_TRUE(db.canUseCharset(kCSASCII));
  EXPECT_TRUE(db.canUseCharset(kCSUTF8));
  EXPECT_EQ(db.getMaxStringSetJoins(), 6u);
  EXPECT_EQ(db.emptyStringHook("anything"), "");
  EXPECT_EQ(db.getBackendKind(), kSQLite3);
  EXPECT_EQ(db.getMaxTableNameLength(), 63);
  EXPECT_EQ(db.getLocalError(), "\n");
}

TEST(OmfDBWithoutConnection, DatabaseNamesMustBeIdentifiers) {
  BareOmfDB db;
  const std::pair<const char*, bool> cases[] = {
      {"spanish", true}, {"_db2", true},   {"Db_9", true}, {"", false},
      {"2db", false},    {"my db", false}, {"a/b", false}, {"a-b", false}};
  for (const auto& c : cases) {
    // The flag starts as the opposite of the expected answer, so a method that left it unchanged
    // would fail the check.
    bool valid = !c.second;
    db.isValidDatabaseName(c.first, valid);
    EXPECT_EQ(valid, c.second) << c.first;
  }
}

TEST(OmfDBWithoutConnection, EscapingBelongsToTheBackend) {
  BareOmfDB db;
  try {
    db.escapeStringForSQL("don't");
    // Reached only when escapeStringForSQL returns normally instead of throwing.
    FAIL() << "no exception";
  } catch (const MonadexException& e) {
    expectException(e, "omfdb",
                    "OmfDB::escapeStringForSQL() should be overridden in descendant class, "
                    "and not called directly!");
  }
}

/*
 * Error texts.
 */

TEST_F(BaseLayerTest, ErrorMessageFramesBothLocalTextsAndClearsNothing) {
  EXPECT_EQ(db().errorMessage(), EMPTY_FRAME);

  // Each layer text is kept exactly as appended and in order; the connection's text follows after
  // a blank line and gets a closing newline in the frame.
  db().appendLocalError("first\n");
  db().appendLocalError("second\n");
  db().conn().appendLocalError("library says no");
  const std::string framed = "Remote error message:\n"
                             "---------------------\n"
                             "Local error message:\n"
                             "first\nsecond\n\nlibrary says no\n"
                             "---------------------\n";
  EXPECT_EQ(db().errorMessage(), framed);
  // A second read gives the same text, so errorMessage() does not consume the errors.
  EXPECT_EQ(db().errorMessage(), framed);

  // Clearing empties the connection's text as well as the layer's own.
  db().clearLocalError();
  EXPECT_EQ(db().errorMessage(), EMPTY_FRAME);
  EXPECT_EQ(db().conn().getLocalError(), "");
}

TEST_F(BaseLayerTest, FailedQueriesLeaveOneTextEachInOrder) {
  int32_t version = 0;
  // Neither table exists in a fresh file, so each query fails and adds one text naming its method
  // and the full SQL.
  EXPECT_FALSE(db().getSchemaVersion(version));
  monad_m min_m = 0;
  EXPECT_FALSE(db().getMin_m(min_m));
  const std::string expected =
      "OmfDB::getSchemaVersion: Query '\n"
      "SELECT schema_version\nFROM schema_version\nWHERE dummy_id = 0\n"
      "' failed.\n"
      "OmfDB::getMin_m: Query '\n"
      "SELECT min_m\nFROM min_m\nWHERE dummy_id = 0\n"
      "' failed.\n";
  // The extra "\n" ends the layer's part; the SQLite connection may add its own text after it, so
  // only the prefix is compared.
  EXPECT_TRUE(startsWith(db().getLocalError(), expected + "\n")) << db().getLocalError();
}

TEST_F(BaseLayerTest, OnlyIdentifiersPassAsNames) {
  for (const char* name : {"word", "_x9", "Phrase_Type"}) {
    EXPECT_TRUE(db().checkIdentifier("OmfDB::createEnum", name)) << name;
  }
  // Accepted names add no text.
  EXPECT_EQ(db().getLocalError(), "\n");
  // Quotes, spaces and the empty name are rejected; each rejection adds one line naming the caller
  // passed as the first argument.
  EXPECT_FALSE(db().checkIdentifier("OmfDB::createEnum", "x'); DROP TABLE y; --"));
  EXPECT_FALSE(db().checkIdentifier("OmfDB::createEnum", ""));
  EXPECT_EQ(db().getLocalError(),
            "OmfDB::createEnum: The name 'x'); DROP TABLE y; --' is not an identifier.\n"
            "OmfDB::createEnum: The name '' is not an identifier.\n\n");
}

TEST_F(BaseLayerTest, NullValuesAndMissingRowsAreFailuresOfTheReader) {
  db().run("CREATE TABLE min_m (dummy_id INTEGER PRIMARY KEY, min_m INT)");
  db().run("CREATE TABLE max_m (dummy_id INTEGER PRIMARY KEY, max_m INT)");
  db().run("INSERT INTO max_m VALUES (0, NULL)");
  monad_m m = 0;
  // min_m has no row at all, so reading the tuple fails; max_m has a row whose value is NULL,
  // which gets its own message.
  EXPECT_FALSE(db().getMin_m(m));
  EXPECT_FALSE(db().getMax_m(m));
  EXPECT_EQ(db().getLocalError(), "OmfDB::getMin_m: accessTuple() failed.\n"
                                  "OmfDB::getMax_m: NULL VALUE EXCEPTION.\n\n");
  // The failed read leaves no unread rows behind on the connection.
  EXPECT_FALSE(db().conn().hasMoreTuples());
}

/*
 * Table names.
 */

TEST(OmfDBTableNames, NamesAboveTheLimitAreCutAndGivenTheirChecksum) {
  BareOmfDB db;
  // 63 bytes is the limit getMaxTableNameLength() reports, so a name of exactly that length comes
  // back unchanged.
  const std::string fits(63, 'w');
  EXPECT_EQ(db.normalizeTableName(fits, false), fits);
  EXPECT_EQ(db.shortenNameIfTooLong(fits), fits);

  const std::string name = "a_rather_long_object_type_name_for_the_base_layer_objects";
  const std::string long_name = name + "_123456";  // 64 bytes
  ASSERT_EQ(long_name.size(), 64u);
  // 64 bytes is one over the limit. The result is the first 54 bytes, an underscore, and 8
  // lowercase hex digits: 54 + 1 + 8 = 63.
  const std::string shortened = db.normalizeTableName(long_name, false);
  ASSERT_EQ(shortened.size(), 63u);
  EXPECT_EQ(shortened.substr(0, 54), long_name.substr(0, 54));
  EXPECT_EQ(shortened[54], '_');
  EXPECT_TRUE(isLowerHex(shortened.substr(55)));
  /* Stored names depend on this value: it must never change. */
  EXPECT_EQ(shortened.substr(55), "d2c4c418");
  // The same input always gives the same short name, whichever of the two methods is called.
  EXPECT_EQ(db.normalizeTableName(long_name, false), shortened);
  EXPECT_EQ(db.shortenNameIfTooLong(long_name), shortened);
  // Changing only the last byte changes the suffix, so the digits depend on the part that was cut
  // off.
  EXPECT_NE(db.normalizeTableName(name + "_123457", false), shortened);
}

TEST_F(BaseLayerTest, TheCheckKeepsANameWhoseCutFormIsAnExistingTable) {
  const std::string prefix(63, 't');
  const std::string name = prefix + "_objects";  // 71 bytes
  // With the check on and no matching table, the 71-byte name is still cut to 63.
  EXPECT_EQ(db().normalizeTableName(name, true).size(), 63u);

  // A table named by the first 63 bytes of the long name exists, so the checking call returns the
  // full 71-byte name, while the unchecked call still shortens it.
  db().run("CREATE TABLE " + prefix + " (a INT)");
  EXPECT_EQ(db().normalizeTableName(name, true), name);
  EXPECT_EQ(db().normalizeTableName(name, false).size(), 63u);
}

TEST(OmfDBTableNames, TheCheckKeepsTheNameWhenTheLookupFails) {
  BareOmfDB db;
  const std::string name(70, 'n');
  // Without a connection the lookup cannot run, and the checking call then returns the 70-byte
  // name uncut.
  EXPECT_EQ(db.normalizeTableName(name, true), name);
}

TEST(OmfDBTableNames, TextColumnType) { EXPECT_EQ(OmfDB::getTextColumnType(), "TEXT"); }

/*
 * Feature types.
 */

TEST(OmfDBFeatureTypes, BaseTypesAreNamedWhateverTheirFlags) {
  BareOmfDB db;
  struct Case {
    FEATURE_TYPE type;
    const char* name;
    TableColumnType column;
  };
  const Case cases[] = {
      {FEATURE_TYPE_INTEGER, "integer", kTCInteger},
      {FEATURE_TYPE_STRING, "string", kTCString},
      {FEATURE_TYPE_ASCII, "ascii", kTCString},
      {FEATURE_TYPE_ID_D, "id_d", kTCID_D},
      {FEATURE_TYPE_SET_OF_MONADS, "set of monads", kTCSetOfMonads},
      {FEATURE_TYPE_LIST_OF_INTEGER, "list of integer", kTCListOfInteger},
      {FEATURE_TYPE_LIST_OF_ID_D, "list of id_d", kTCListOfID_D},
      {FEATURE_TYPE_INTEGER | FEATURE_TYPE_WITH_INDEX, "integer", kTCInteger},
      {FEATURE_TYPE_STRING | FEATURE_TYPE_WITH_INDEX | FEATURE_TYPE_FROM_SET, "string",
       kTCString},
      {FEATURE_TYPE_ASCII | FEATURE_TYPE_FROM_SET, "ascii", kTCString}};
  for (const Case& c : cases) {
    std::string name;
    // Index and set flags on top of a base type change neither its name nor its column type.
    EXPECT_TRUE(db.featureTypeToString(c.type, name));
    EXPECT_EQ(name, c.name) << c.type;
    TableColumnType column = kTCBool;
    std::string enum_name = "untouched";
    EXPECT_TRUE(db.featureTypeToTableColumnType(c.type, column, enum_name));
    EXPECT_EQ(column, c.column) << c.type;
    // enum_name is written only for enumeration types.
    EXPECT_EQ(enum_name, "untouched");
  }
}

TEST(OmfDBFeatureTypes, UnknownBaseTypesThrow) {
  BareOmfDB db;
  // Each of these must throw from both methods rather than return false.
  for (FEATURE_TYPE type : {6, 7, 9, 10, 13, 0xff, 0x10006}) {
    std::string name;
    TableColumnType column;
    try {
      db.featureTypeToString(type, name);
      // ADD_FAILURE instead of FAIL, so the loop goes on to the second call and the other values.
      ADD_FAILURE() << type;
    } catch (const MonadexException& e) {
      expectException(e, "omfdb", "Unknown FEATURE_TYPE");
    }
    try {
      db.featureTypeToTableColumnType(type, column, name);
      ADD_FAILURE() << type;
    } catch (const MonadexException& e) {
      expectException(e, "omfdb", "Unknown FEATURE_TYPE");
    }
  }
}

TEST(OmfDBFeatureTypes, EnumerationTypesNameTheirEnumeration) {
  EnumLookupDB db;
  std::string name;
  EXPECT_TRUE(db.featureTypeToString(65536 | FEATURE_TYPE_ENUM, name));
  EXPECT_EQ(name, "colour");
  // The full feature type, flag bits included, is passed to enumExistsById, not just the masked
  // id.
  EXPECT_EQ(db.askedWith, 65536 | FEATURE_TYPE_ENUM);
  EXPECT_TRUE(db.featureTypeToString(65536 | FEATURE_TYPE_LIST_OF_ENUM, name));
  // A list of an enumeration is named "list of " followed by the enumeration's name.
  EXPECT_EQ(name, "list of colour");
  EXPECT_EQ(db.askedWith, 65536 | FEATURE_TYPE_LIST_OF_ENUM);

  TableColumnType column = kTCBool;
  std::string enum_name;
  EXPECT_TRUE(db.featureTypeToTableColumnType(65536 | FEATURE_TYPE_ENUM, column, enum_name));
  EXPECT_EQ(column, kTCEnum);
  EXPECT_EQ(enum_name, "colour");
  EXPECT_TRUE(
      db.featureTypeToTableColumnType(65536 | FEATURE_TYPE_LIST_OF_ENUM, column, enum_name));
  EXPECT_EQ(column, kTCListOfEnum);
  EXPECT_EQ(enum_name, "colour");

  /* Missing, and failed lookups. */
  for (FEATURE_TYPE type : {196608 | FEATURE_TYPE_ENUM, 196608 | FEATURE_TYPE_LIST_OF_ENUM,
                            131072 | FEATURE_TYPE_ENUM, 131072 | FEATURE_TYPE_LIST_OF_ENUM}) {
    name = "untouched";
    EXPECT_FALSE(db.featureTypeToString(type, name)) << type;
    EXPECT_EQ(name, "untouched");
    EXPECT_FALSE(db.featureTypeToTableColumnType(type, column, enum_name)) << type;
  }
}

/*
 * Schema operations of the layer itself.
 */

TEST_F(BaseLayerTest, TableExistsTellsMissingFromEmptyAndFull) {
  bool exists = true;
  // A missing table is a successful lookup with exists false; a table counts as existing whether
  // or not it holds rows.
  EXPECT_TRUE(db().tableExists("nothing", exists));
  EXPECT_FALSE(exists);
  db().run("CREATE TABLE empty (a INT)");
  EXPECT_TRUE(db().tableExists("empty", exists));
  EXPECT_TRUE(exists);
  db().run(
      "CREATE TABLE full (a INT); INSERT INTO full VALUES (1); INSERT INTO full VALUES (2)");
  exists = false;
  EXPECT_TRUE(db().tableExists("full", exists));
  EXPECT_TRUE(exists);
  // Ordinary tables alone do not make the database count as initialized.
  EXPECT_TRUE(db().databaseIsInitialized(exists));
  EXPECT_FALSE(exists);
  // Only the first character is checked, so the layer itself added no text; the connection's part
  // may still hold something.
  EXPECT_EQ(db().getLocalError().substr(0, 1), "\n");
}

TEST_F(BaseLayerTest, InitializingWithoutSequenceTablesFailsAndRollsBack) {
  // The base createSequenceTables always fails, so initializing stops there.
  EXPECT_FALSE(db().initializeDatabase("base", ""));
  EXPECT_TRUE(startsWith(db().getLocalError(),
                         "OmfDB::initializeDatabase: createSequenceTables failed.\n\n"));
  bool exists = true;
  // The schema_version table created earlier in the same call is gone after the failure.
  EXPECT_TRUE(db().tableExists("schema_version", exists));
  EXPECT_FALSE(exists);
  // Beginning succeeds, so the failed call left no transaction open.
  EXPECT_TRUE(db().beginTransaction());
}

TEST_F(BaseLayerTest, InitializingInsideAnOpenTransactionLeavesItOpen) {
  ASSERT_TRUE(db().beginTransaction());
  // When the caller already holds a transaction, the failed initialization neither commits nor
  // rolls back.
  EXPECT_FALSE(db().initializeDatabase("base", ""));
  bool exists = false;
  EXPECT_TRUE(db().tableExists("schema_version", exists));
  EXPECT_TRUE(exists);
  // Beginning fails because the caller's transaction is still open; aborting it then removes
  // schema_version.
  EXPECT_FALSE(db().beginTransaction());
  EXPECT_TRUE(db().abortTransaction());
  EXPECT_TRUE(db().tableExists("schema_version", exists));
  EXPECT_FALSE(exists);
}

TEST_F(BaseLayerTest, DefaultDatabaseIsSelectedWithoutReading) {
  db().fillCaches();
  // The default name sets the schema version field to 12 without any query and empties all five
  // caches.
  EXPECT_TRUE(db().useDatabase("OMF", "", false));
  EXPECT_EQ(db().schemaVersionField(), 12);
  EXPECT_EQ(db().cachesInUse(), 0);
  EXPECT_EQ(db().getLocalError(), "\n");

  db().fillCaches();
  // Even this failing call empties the caches.
  EXPECT_FALSE(db().useDatabaseNoCreate("base", ""));
  EXPECT_EQ(db().cachesInUse(), 0);
  // With the last argument true the call succeeds though no schema_version table exists yet; with
  // false it reads the stored version, here 9.
  EXPECT_TRUE(db().useDatabase("base", "", true));

  db().run("CREATE TABLE schema_version (dummy_id INTEGER PRIMARY KEY, schema_version INT)");
  db().run("INSERT INTO schema_version VALUES (0, 9)");
  EXPECT_TRUE(db().useDatabase("base", "", false));
  EXPECT_EQ(db().schemaVersionField(), 9);
}

TEST_F(BaseLayerTest, SchemaVersionTableIsCreatedAndUpdated) {
  EXPECT_TRUE(db().createSchemaVersionTable(12));
  EXPECT_EQ(db().createTextOf("schema_version"), "CREATE TABLE schema_version (\n"
                                                 "    dummy_id INTEGER PRIMARY KEY NOT NULL,\n"
                                                 "    schema_version INT NOT NULL\n"
                                                 ")");
  int32_t version = 0;
  EXPECT_TRUE(db().getSchemaVersion(version));
  EXPECT_EQ(version, 12);
  EXPECT_TRUE(db().setSchemaVersion(13));
  EXPECT_TRUE(db().getSchemaVersion(version));
  EXPECT_EQ(version, 13);

  // A second create fails because the table already exists; the error quotes the whole CREATE
  // statement.
  EXPECT_FALSE(db().createSchemaVersionTable(12));
  EXPECT_TRUE(startsWith(db().getLocalError(), "OmfDB::createSchemaVersionTable: Query '\n"
                                               "CREATE TABLE schema_version (\n"))
      << db().getLocalError();
}

TEST_F(BaseLayerTest, MinAndMaxMoveOnlyOutwardsUnlessForced) {
  ASSERT_TRUE(db().createMin_max_m_table());
  SetOfMonads all;
  EXPECT_TRUE(db().getAll_m_1(all));
  EXPECT_TRUE(all.isEmpty());
  // An empty set reports MAX_MONAD as first and 0 as last.
  EXPECT_EQ(all.first(), MAX_MONAD);
  EXPECT_EQ(all.last(), 0);

  EXPECT_TRUE(db().setMin_m(5, false));
  EXPECT_TRUE(db().setMax_m(9, false));
  // Without force, min_m only moves down and max_m only moves up: 20 is ignored because 5 is
  // lower, and 30 replaces 9, giving 5..30.
  EXPECT_TRUE(db().setMin_m(20, false));
  EXPECT_TRUE(db().setMax_m(30, false));
  EXPECT_TRUE(db().getAll_m_1(all));
  EXPECT_EQ(all, SetOfMonads(5, 30));

  EXPECT_TRUE(db().setMin_m(7, false));
  monad_m m = 0;
  EXPECT_TRUE(db().getMin_m(m));
  EXPECT_EQ(m, 5);
  // Forcing stores the value even when it narrows the range.
  EXPECT_TRUE(db().setMin_m(7, true));
  EXPECT_TRUE(db().getMin_m(m));
  EXPECT_EQ(m, 7);
  EXPECT_TRUE(db().setMax_m(10, true));
  EXPECT_TRUE(db().getMax_m(m));
  EXPECT_EQ(m, 10);

  // Forcing min_m to 11 above max_m 10 is allowed, but reading the bounds as a set then throws.
  EXPECT_TRUE(db().setMin_m(11, true));
  EXPECT_THROW(db().getAll_m_1(all), BadMonadsException);
}

TEST_F(BaseLayerTest, SettingBoundsWithoutTheirTablesNamesTheStep) {
  EXPECT_FALSE(db().setMin_m(1, true));
  EXPECT_FALSE(db().setMax_m(1, true));
  SetOfMonads all;
  EXPECT_FALSE(db().getAll_m_1(all));
  const std::string local = db().getLocalError();
  // Each message is searched for right after a newline, so it must start its own line.
  EXPECT_NE(local.find("\nOmfDB::setMin_m: Getting current min_m failed.\n"),
            std::string::npos);
  EXPECT_NE(local.find("\nOmfDB::setMax_m: Getting current max_m failed.\n"),
            std::string::npos);
  EXPECT_NE(local.find("\nOmfDB::getAll_m_1: Getting min_m failed.\n"), std::string::npos);
}

TEST_F(BaseLayerTest, DroppingADatabaseIsPlainSQL) {
  // The 39-letter name is lowercased and cut to its first 31 characters before the statement is
  // built. SQLite has no DROP DATABASE, so the query fails and its text is kept.
  EXPECT_FALSE(db().dropDatabase("A_Very_Long_Database_Name_Of_40_Letters"));
  EXPECT_TRUE(startsWith(db().getLocalError(),
                         "OmfDB::dropDatabase: Query '\n"
                         "DROP DATABASE a_very_long_database_name_of_40\n"
                         "' failed.\n\n"))
      << db().getLocalError();
}

/*
 * Transactions.
 */

TEST_F(BaseLayerTest, TransactionsDoNotNest) {
  // Committing with no open transaction fails; its text is cleared so it does not mix with later
  // checks.
  EXPECT_TRUE(db().commitTransaction() == false);
  db().clearLocalError();
  ASSERT_TRUE(db().beginTransaction());
  {
    // The guard sees the transaction already open, so it does not own it, and its commit reports
    // success without committing.
    OwnTransaction inner(db());
    EXPECT_FALSE(inner.isOwn());
    db().run("CREATE TABLE t (a INT)");
    EXPECT_TRUE(inner.commit());
  }
  /* The inner guard neither committed nor rolled back. */
  EXPECT_FALSE(db().beginTransaction());
  EXPECT_TRUE(db().abortTransaction());
  bool exists = true;
  EXPECT_TRUE(db().tableExists("t", exists));
  EXPECT_FALSE(exists);
}

TEST_F(BaseLayerTest, OwnTransactionCommitsOrRollsBackAtScopeEnd) {
  {
    OwnTransaction transaction(db());
    EXPECT_TRUE(transaction.isOwn());
    db().run("CREATE TABLE kept (a INT)");
    EXPECT_TRUE(transaction.commit());
  }
  {
    // Leaving the scope without commit() rolls back the guard's own transaction.
    OwnTransaction transaction(db());
    db().run("CREATE TABLE failed (a INT)");
  }
  bool exists = false;
  EXPECT_TRUE(db().tableExists("kept", exists));
  EXPECT_TRUE(exists);
  EXPECT_TRUE(db().tableExists("failed", exists));
  EXPECT_FALSE(exists);
}

TEST_F(BaseLayerTest, AnExceptionRollsBackTheOwnTransactionAndEmptiesTheCaches) {
  db().fillCaches();
  try {
    OwnTransaction transaction(db());
    db().run("CREATE TABLE thrown (a INT)");
    // Unwinding runs the guard's destructor, which rolls back and empties the caches.
    throw MonadexException("thrown");
  } catch (const MonadexException&) {
  }
  bool exists = true;
  EXPECT_TRUE(db().tableExists("thrown", exists));
  EXPECT_FALSE(exists);
  EXPECT_EQ(db().cachesInUse(), 0);
  EXPECT_TRUE(db().beginTransaction());
}

TEST_F(BaseLayerTest, EveryRollbackEmptiesTheCaches) {
  ASSERT_TRUE(db().beginTransaction());
  db().fillCaches();
  // fillCaches fills five caches in all.
  EXPECT_EQ(db().cachesInUse(), 5);
  EXPECT_TRUE(db().abortTransaction());
  EXPECT_EQ(db().cachesInUse(), 0);

  ASSERT_TRUE(db().beginTransaction());
  db().fillCaches();
  // Committing keeps the caches; only a rollback empties them.
  EXPECT_TRUE(db().commitTransaction());
  EXPECT_EQ(db().cachesInUse(), 5);
}

/* Each statement begins by asking whether another connection has
 * committed since the caches were filled: they are kept after the layer's
 * own writes, in a transaction and out of one, and emptied after another
 * connection's commit, or when there is no connection to tell. */
TEST_F(BaseLayerTest, OnlyAnotherConnectionsCommitEmptiesTheCachesAtAStatement) {
  db().run("CREATE TABLE t (a INT)");
  db().emptyCachesChangedElsewhere();
  db().fillCaches();
  db().run("INSERT INTO t VALUES (1)");
  db().run("CREATE TABLE u (b INT)");
  db().emptyCachesChangedElsewhere();
  EXPECT_EQ(db().cachesInUse(), 5) << "after writes of its own";

  ASSERT_TRUE(db().beginTransaction());
  db().run("INSERT INTO t VALUES (2)");
  db().emptyCachesChangedElsewhere();
  EXPECT_EQ(db().cachesInUse(), 5) << "in a transaction of its own";
  ASSERT_TRUE(db().commitTransaction());
  db().emptyCachesChangedElsewhere();
  EXPECT_EQ(db().cachesInUse(), 5) << "after its transaction";

  {
    // The other connection's scope closes it before the check; its write is committed at once
    // because it opens no transaction.
    SQLite3OmfConnection other(m_folder.file("base.db"), "");
    ASSERT_TRUE(other.execCommand("INSERT INTO t VALUES (3)"));
  }
  EXPECT_EQ(db().cachesInUse(), 5) << "until a statement begins";
  db().emptyCachesChangedElsewhere();
  EXPECT_EQ(db().cachesInUse(), 0) << "after another connection's commit";
  db().fillCaches();
  db().emptyCachesChangedElsewhere();
  EXPECT_EQ(db().cachesInUse(), 5) << "filled again after that commit";

  // Without a connection the check cannot tell, so every call empties the caches.
  OmfDBProbe<BareOmfDB> bare;
  bare.fillCaches();
  bare.emptyCachesChangedElsewhere();
  EXPECT_EQ(bare.cachesInUse(), 0) << "without a connection";
}

/* A deferred foreign key lets COMMIT fail with the transaction still open. */
TEST_F(BaseLayerTest, AFailedCommitIsRolledBackByTheGuard) {
  // Foreign keys are switched on per connection in SQLite, and a deferred key is only checked at
  // COMMIT.
  db().run("PRAGMA foreign_keys = ON");
  db().run("CREATE TABLE parent (id INTEGER PRIMARY KEY)");
  db().run("CREATE TABLE child (parent_id INT REFERENCES parent(id) "
           "DEFERRABLE INITIALLY DEFERRED)");
  db().fillCaches();
  {
    OwnTransaction transaction(db());
    // No parent row with id 42 exists, so the commit must fail.
    db().run("INSERT INTO child VALUES (42)");
    EXPECT_FALSE(transaction.commit());
    // A failed commit empties the caches at once, before the guard's destructor runs.
    EXPECT_EQ(db().cachesInUse(), 0);
  }
  // The guard's destructor rolled the insert back, and the begin and commit that follow show no
  // transaction was left open.
  EXPECT_EQ(db().selectText("SELECT count(*) FROM child"), "0");
  EXPECT_TRUE(db().beginTransaction());
  EXPECT_TRUE(db().commitTransaction());
}

/*
 * Recomputing min_m and max_m.
 */

TEST(OmfDBBounds, RecomputingWithoutObjectTypesEmptiesTheBounds) {
  TempFolder folder;
  // No object types are listed, so the recomputation has nothing to take bounds from.
  ListedTypesDB db(folder.file("base.db"));
  ASSERT_TRUE(db.createMin_max_m_table());
  ASSERT_TRUE(db.setMin_m(5, false));
  ASSERT_TRUE(db.setMax_m(30, false));

  testing::internal::CaptureStderr();
  // With true, progress lines go to the error stream; the bounds 5..30 are replaced by an empty
  // set.
  EXPECT_TRUE(db.setMin_max_m_fromObjectTypes(true));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nSetting min_m/max_m from object types...\n... Done!\n");
  // The set starts non-empty, so its emptiness afterwards comes from the call.
  SetOfMonads all(1, 1);
  EXPECT_TRUE(db.getAll_m_1(all));
  EXPECT_TRUE(all.isEmpty());

  testing::internal::CaptureStderr();
  EXPECT_TRUE(db.setMin_max_m_fromObjectTypes(false));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(OmfDBBounds, RecomputingTellsEachFailureOnTheErrorStream) {
  TempFolder folder;
  ListedTypesDB db(folder.file("base.db"));
  testing::internal::CaptureStderr();
  // Neither bounds table exists, so setting min_m fails first and stops the run.
  EXPECT_FALSE(db.setMin_max_m_fromObjectTypes(false));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "FAILURE: Could not set min_m unconditionally!\n");

  db.run("CREATE TABLE min_m (dummy_id INTEGER PRIMARY KEY, min_m INT)");
  db.run("INSERT INTO min_m VALUES (0, 3)");
  testing::internal::CaptureStderr();
  // With min_m present, the run gets as far as max_m, whose table is still missing.
  EXPECT_FALSE(db.setMin_max_m_fromObjectTypes(false));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "FAILURE: Could not set max_m unconditionally!\n");

  db.listWorks = false;
  testing::internal::CaptureStderr();
  // A failing list is reported instead of the max_m failure, so the list is fetched before max_m
  // is set.
  EXPECT_FALSE(db.setMin_max_m_fromObjectTypes(false));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "FAILURE: Could not get list of object types in database!\n");
}
