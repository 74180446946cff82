/*
 * Runs TQL statements that make, change and drop object types on a new database, then reads back
 * what the database layer stored for them. Each test goes through the fixture: run answers "ok" or
 * the engine's error messages, features lists every stored feature as name, type code and default,
 * and layout gives the type's range and uniqueness codes. TypesWithEnumerations first makes two
 * enumerations through the database layer, so its declarations can name them. Table-driven tests
 * give each case a type name of its own, so a case that succeeds never makes the next one clash.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "support_tql_run.h"

namespace {

/* TQL on a new database, read back through the database layer. */
class ObjectTypeStatements : public ::testing::Test {
protected:
  ObjectTypeStatements() : m_engine(kOKConsole) {}

  OmfDB& db() { return m_engine.db(); }

  /* Runs one text; its messages, or "ok". */
  std::string run(const std::string& text) {
    const TQLRun result = m_engine.run(text, false, false);
    if (result.db_success && result.compiler_success) {
      return "ok";
    }
    // Only a database failure gets the "db: " prefix; a compiler failure shows just the
    // environment's error text. That is why the tests compare whole compiler messages but only the
    // opening of database ones.
    return (result.db_success ? "" : "db: ") +
           m_engine.env().getExecEnv()->getError().getError();
  }

  /* "name code 'default'; " of every stored feature, by name. */
  std::string features(const std::string& object_type_name) {
    const ObjectTypeFound type = m_engine.objectType(object_type_name);
    // Lets tests tell whether a statement made the type at all: a failed declaration must leave no
    // type behind.
    if (!type.exists) {
      return "no type";
    }
    std::list<FeatureInfo> infos;
    // A failed read is reported, but the test goes on with whatever list it got.
    EXPECT_TRUE(db().getFeaturesForObjectType(type.id, infos));
    std::vector<std::string> entries;
    for (const FeatureInfo& info : infos) {
      entries.push_back(info.getName() + " " + std::to_string(info.getType()) + " '" +
                        info.getDefaultValue() + "'; ");
    }
    // Sorting makes the text independent of the order in which the database returns features.
    // Because each entry starts with its name, "frequency 0 '-1'; " comes before "gloss ...".
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const std::string& entry : entries) {
      text += entry;
    }
    return text;
  }

  std::string layout(const std::string& object_type_name) {
    const ObjectTypeFound type = m_engine.objectType(object_type_name);
    // The two codes are shown as stored, separated by a blank; for example "0 3" is what a plain
    // CREATE TYPE leaves.
    return type.exists
               ? std::to_string(type.range_type) + " " + std::to_string(type.uniqueness)
               : "no type";
  }

  // The engine owns the new database that every statement and read-back of a test uses.
  EngineOnNewDatabase m_engine;
};

/* psp (noun = 1, the default; verb = 2) and colour (red = 7, no default). */
class TypesWithEnumerations : public ObjectTypeStatements {
protected:
  // Runs after the base constructor, so the engine's database already exists. The third argument
  // of EnumConstInfo marks noun as psp's default. colour gets no default constant, which is why a
  // bare "c : colour;" fails below.
  TypesWithEnumerations() {
    EXPECT_TRUE(db().createEnum("psp", m_psp));
    EXPECT_TRUE(db().createEnumConst(m_psp, "psp", EnumConstInfo("noun", 1, true)));
    EXPECT_TRUE(db().createEnumConst(m_psp, "psp", EnumConstInfo("verb", 2, false)));
    EXPECT_TRUE(db().createEnum("colour", m_colour));
    EXPECT_TRUE(db().createEnumConst(m_colour, "colour", EnumConstInfo("red", 7, false)));
  }

  // NIL until createEnum fills them in; the ids are then combined into the expected feature type
  // codes.
  id_d_t m_psp = NIL;
  id_d_t m_colour = NIL;
};

}  // namespace

TEST_F(ObjectTypeStatements, DeclarationsAsTheDatabaseStoresThem) {
  ASSERT_EQ(run("CREATE OBJECT TYPE WITH SINGLE RANGE OBJECTS HAVING UNIQUE FIRST MONADS\n"
                "[Word surface : STRING(20) FROM SET WITH INDEX;\n"
                "      lemma : LIST OF INTEGER;\n"
                "      Frequency : INTEGER DEFAULT -1;\n"
                "      parent : ID_D WITH INDEX;\n"
                "      gloss : ASCII DEFAULT \"it's \\\"so\\\"\";\n"
                "      span : SINGLE RANGE SET OF MONADS;\n"
                "      place : SET OF MONADS DEFAULT { 7-, 3-4, 1 };\n"
                "      heads : LIST OF ID_D;\n"
                "      weight : INTEGER WITHOUT INDEX DEFAULT NIL COMPUTED;\n"
                "] GO"),
            "ok");
  // Stored names are lower case, and the implicit self feature is listed. Defaults come back
  // normalised: the escaped gloss is unescaped, the monad set is sorted with its open range "7-"
  // closed at a fixed upper bound, and an empty set shows as " {  } ". ID_D and COMPUTED NIL
  // defaults are stored as '0'.
  EXPECT_EQ(
      features("word"),
      "frequency 0 '-1'; gloss 2 'it's \"so\"'; heads 11 ''; lemma 8 ''; parent 259 '0'; "
      "place 5 ' { 1, 3-4, 7-2100000000 } '; self 3 '0'; span 5 ' {  } '; "
      "surface 769 ''; weight 0 '0'; ");
  // Looking the type up by its declared mixed-case name finds the same type that features found in
  // lower case.
  EXPECT_EQ(layout("Word"), "1 0");

  ASSERT_EQ(run("CREATE TYPE [Phrase] GO"), "ok");
  EXPECT_EQ(features("phrase"), "self 3 '0'; ");
  EXPECT_EQ(layout("phrase"), "0 3");
  ASSERT_EQ(run("CREATE OBJECT TYPE WITH SINGLE MONAD OBJECTS HAVING UNIQUE FIRST AND LAST "
                "MONADS [Token] GO"),
            "ok");
  // Only checks that this combination of range and uniqueness clauses is accepted; its codes are
  // not compared.
  EXPECT_NE(layout("token"), "no type");
}

TEST_F(ObjectTypeStatements, IfNotExistsChangesNothing) {
  ASSERT_EQ(run("CREATE OBJECT TYPE [Word surface : STRING;] GO"), "ok");
  const std::string before = features("word");
  // The new feature lemma is neither added nor checked against the existing type. Only the
  // declaration's own checks run, as the self case below shows.
  EXPECT_EQ(run("CREATE OBJECT TYPE IF NOT EXISTS [word lemma : INTEGER;] GO"), "ok");
  EXPECT_EQ(features("word"), before);
  // A type named in another case counts as the same type.
  EXPECT_EQ(run("CREATE OBJECT TYPE [WORD] GO"), "Symbolchecking failed with compiler error\n"
                                                 "Object type WORD exists already.\n");
  /* IF NOT EXISTS still checks what it was given. */
  EXPECT_EQ(run("CREATE OBJECT TYPE IF NOT EXISTS [word self : INTEGER;] GO"),
            "Weeding failed with compiler error\n"
            "Feature 'self' is implicitly declared and cannot be declared explicitly.\n");
}

TEST_F(ObjectTypeStatements, DefaultsAndComputedNames) {
  const struct {
    const char* declaration;
    const char* messages;
  } cases[] = {
      {"f : INTEGER DEFAULT -1;", "ok"},
      {"f : ID_D DEFAULT -1;", "Typechecking failed with compiler error\n"
                               "You cannot assign a number below 0 to an id_d.\n"
                               "Feature f is not type-compatible with its default value.\n"},
      {"f : INTEGER DEFAULT \"7\";",
       "Typechecking failed with compiler error\n"
       "Feature f is not type-compatible with its default value.\n"},
      {"f : SET OF MONADS DEFAULT 7;",
       "Typechecking failed with compiler error\n"
       "Feature f is not type-compatible with its default value.\n"},
      {"f : STRING DEFAULT { 1 };",
       "Typechecking failed with compiler error\n"
       "Feature f is not type-compatible with its default value.\n"},
      {"f : SET OF MONADS DEFAULT { 0-5 };",
       "Weeding failed with compiler error\n"
       "All monads in a monad set must be positive (i.e., greater than or equal to 1).\n"
       "The offending mse was 0-5.\n"},
      {"first_monad : INTEGER;",
       "Weeding failed with compiler error\n"
       "Feature 'first_monad' is implicitly declared and cannot be declared explicitly.\n"},
      {"Monad_Count : INTEGER;",
       "Weeding failed with compiler error\n"
       "Feature 'Monad_Count' is implicitly declared and cannot be declared explicitly.\n"},
      /* the first failing declaration as written ends the pass */
      {"a : INTEGER DEFAULT \"x\"; b : ID_D DEFAULT -2;",
       "Typechecking failed with compiler error\n"
       "Feature a is not type-compatible with its default value.\n"},
  };
  // Gives each case its own type name, t0, t1 and so on.
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "t" + std::to_string(n++);
    EXPECT_EQ(run("CREATE OBJECT TYPE [" + name + " " + c.declaration + "] GO"), c.messages)
        << c.declaration;
    // A type exists exactly when the statement answered "ok"; every failing declaration leaves
    // nothing stored.
    EXPECT_EQ(features(name) != "no type", std::string(c.messages) == "ok") << c.declaration;
  }
}

TEST_F(TypesWithEnumerations, EnumerationFeatures) {
  ASSERT_EQ(run("CREATE OBJECT TYPE [word pos : psp WITH INDEX; tags : LIST OF psp; "
                "alt : psp DEFAULT verb;] GO"),
            "ok");
  // The expected codes combine the enumeration id with the bits the database adds. A plain
  // enumeration feature gets 4, an indexed one 0x104 and a list 12, so the text depends on the id
  // createEnum returned. pos takes 'noun' as its default because noun was marked as psp's default.
  const std::string psp = std::to_string(m_psp | 4);
  EXPECT_EQ(features("word"), "alt " + psp + " 'verb'; pos " + std::to_string(m_psp | 0x104) +
                                  " 'noun'; self 3 '0'; tags " + std::to_string(m_psp | 12) +
                                  " ''; ");

  const struct {
    const char* declaration;
    const char* messages;
  } cases[] = {
      {"c : colour;",
       "Typechecking failed with compiler error\n"
       "The specified default enumeraiton constant does not exist for the enumeration of "
       "feature c.\n"},
      {"c : colour DEFAULT red;", "ok"},
      {"c : mood;", "Symbolchecking failed with compiler error\n"
                    "Enumeration mood used as the type of feature c does not exist.\n"},
      {"c : LIST OF mood;",
       "Symbolchecking failed with compiler error\n"
       "Enumeration mood used as the type of feature c does not exist.\n"},
      {"c : psp DEFAULT adverb;",
       "Symbolchecking failed with compiler error\n"
       "Enumeration constant adverb does not exist in the enumeration psp used as the type of "
       "feature c.\n"},
      {"c : psp DEFAULT 2;", "Typechecking failed with compiler error\n"
                             "Feature c is not type-compatible with its default value.\n"},
      {"c : psp DEFAULT red;",
       "Symbolchecking failed with compiler error\n"
       "Enumeration constant red does not exist in the enumeration psp used as the type of "
       "feature c.\n"},
  };
  // Names the types e0, e1 and so on, so the one successful case cannot collide with later ones.
  int n = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(
        run("CREATE OBJECT TYPE [e" + std::to_string(n++) + " " + c.declaration + "] GO"),
        c.messages)
        << c.declaration;
  }
}

TEST_F(ObjectTypeStatements, UpdatesAddAndRemoveInTheirOrder) {
  ASSERT_EQ(run("CREATE OBJECT TYPE [Word lemma : INTEGER; surface : STRING;] GO"), "ok");
  EXPECT_EQ(run("UPDATE OBJECT TYPE [Word REMOVE lemma; ADD gloss : STRING DEFAULT \"-\"; "
                "frequency : INTEGER;] GO"),
            "ok");
  // REMOVE and ADD ran in the order written. frequency, declared without a default, is stored with
  // '0'.
  EXPECT_EQ(features("word"), "frequency 0 '0'; gloss 1 '-'; self 3 '0'; surface 1 ''; ");

  const struct {
    const char* updates;
    const char* messages;
  } cases[] = {
      {"ADD gloss : STRING;", "Symbolchecking failed with compiler error\n"
                              "Feature gloss exists already.  Cannot add again.\n"},
      {"REMOVE lemma;", "Symbolchecking failed with compiler error\n"
                        "Feature lemma does not exist for removal.\n"},
      {"REMOVE self;", "Weeding failed with compiler error\nCannot remove feature 'self'.\n"},
      {"ADD last_monad : INTEGER;",
       "Weeding failed with compiler error\n"
       "Feature 'last_monad' is implicitly declared and cannot be declared explicitly.\n"},
      {"ADD x : ID_D DEFAULT -3;",
       "Typechecking failed with compiler error\n"
       "You cannot assign a number below 0 to an id_d.\n"
       "Feature x is not type-compatible with its default value.\n"},
      {"ADD x : psp;", "Symbolchecking failed with compiler error\n"
                       "Enumeration psp used as the type of feature x does not exist.\n"},
  };
  // Every case must fail. "ADD x : psp" fails because this fixture, unlike TypesWithEnumerations,
  // makes no enumerations.
  for (const auto& c : cases) {
    EXPECT_EQ(run(std::string("UPDATE OBJECT TYPE [word ") + c.updates + "] GO"), c.messages)
        << c.updates;
  }
  // After all the failed updates, the feature list is exactly as before them.
  EXPECT_EQ(features("word"), "frequency 0 '0'; gloss 1 '-'; self 3 '0'; surface 1 ''; ");
  EXPECT_EQ(run("UPDATE TYPE [Phrase ADD x : INTEGER;] GO"),
            "Symbolchecking failed with compiler error\nObject type Phrase does not exist.\n");
}

TEST_F(ObjectTypeStatements, AFailedUpdateRollsBackItsOwnWritesOnly) {
  ASSERT_EQ(run("CREATE OBJECT TYPE [word] GO"), "ok");
  /* Both additions pass the checks; the second fails when it runs. */
  const std::string twice = "UPDATE OBJECT TYPE [word ADD a : INTEGER; ADD a : INTEGER;] GO";
  // The first 40 characters are the "db: " prefix plus "Executing failed with database error". The
  // features read afterwards show that the first ADD a was rolled back together with the failing
  // one.
  EXPECT_EQ(run(twice).compare(0, 40, "db: Executing failed with database error"), 0);
  EXPECT_EQ(features("word"), "self 3 '0'; ");

  /* Inside the user's transaction the failed statement goes alone, and
   * the user decides on the rest. */
  ASSERT_EQ(run("BEGIN TRANSACTION GO"), "ok");
  // Inside BEGIN, only the failed statement is undone; the next statement still runs in the open
  // transaction, and COMMIT stores its feature c.
  EXPECT_EQ(run(twice).compare(0, 40, "db: Executing failed with database error"), 0);
  EXPECT_EQ(run("UPDATE OBJECT TYPE [word ADD c : INTEGER;] GO"), "ok");
  ASSERT_EQ(run("COMMIT TRANSACTION GO"), "ok");
  EXPECT_EQ(features("word"), "c 0 '0'; self 3 '0'; ");

  ASSERT_EQ(run("BEGIN TRANSACTION GO"), "ok");
  EXPECT_EQ(run("UPDATE OBJECT TYPE [word ADD b : INTEGER;] GO"), "ok");
  // ABORT discards b, and the c committed earlier stays.
  ASSERT_EQ(run("ABORT TRANSACTION GO"), "ok");
  EXPECT_EQ(features("word"), "c 0 '0'; self 3 '0'; ");
}

TEST_F(ObjectTypeStatements, ATypeOfAnAbortedTransactionIsGone) {
  ASSERT_EQ(run("BEGIN TRANSACTION GO"), "ok");
  ASSERT_EQ(run("CREATE OBJECT TYPE [word lemma : INTEGER;] GO"), "ok");
  ASSERT_EQ(run("ABORT TRANSACTION GO"), "ok");
  // The aborted CREATE leaves no type, so the same name can be declared again with other features.
  EXPECT_EQ(layout("word"), "no type");
  EXPECT_EQ(run("CREATE OBJECT TYPE [word surface : STRING;] GO"), "ok");
  EXPECT_EQ(features("word"), "self 3 '0'; surface 1 ''; ");

  ASSERT_EQ(run("BEGIN TRANSACTION GO"), "ok");
  ASSERT_EQ(run("DROP OBJECT TYPE [word] GO"), "ok");
  ASSERT_EQ(run("ABORT TRANSACTION GO"), "ok");
  // The aborted DROP kept the type, so making it again clashes.
  EXPECT_EQ(run("CREATE OBJECT TYPE [word] GO"),
            "Symbolchecking failed with compiler error\nObject type word exists already.\n");
}

TEST_F(ObjectTypeStatements, DropFindsTheTypeInAnyCase) {
  ASSERT_EQ(run("CREATE OBJECT TYPE [word] GO"), "ok");
  // Finds the lower-case type under a mixed-case name; the second DROP then fails because the type
  // is gone.
  EXPECT_EQ(run("DROP TYPE [Word] GO"), "ok");
  EXPECT_EQ(layout("word"), "no type");
  EXPECT_EQ(run("DROP OBJECT TYPE [Word] GO"),
            "Symbolchecking failed with compiler error\nObject type Word does not exist.\n");
}

namespace {

bool indexExists(const std::string& path, const std::string& table, const std::string& index) {
  // A separate connection on the same file, so the check sees what was committed, not what the
  // engine holds. The answer is true only when the query ran and returned a row.
  SQLite3OmfConnection reader(path, "");
  return reader.execSelect("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = '" +
                           index + "' AND tbl_name = '" + table + "'") &&
         reader.hasMoreTuples();
}

}  // namespace

/* The index of a WITH INDEX feature that cannot be made (here its name is
 * taken) leaves the type made without it, as the statement answers, and
 * says so; the indexes made again make it once it can be. */
TEST_F(ObjectTypeStatements, AFeatureIndexThatCannotBeMadeIsSaid) {
  SQLite3OmfConnection other(m_engine.path(), "");
  // SQLite index names are shared across a whole database. An index with the name the feature
  // index would take, on another table, makes creating the feature's index fail.
  ASSERT_TRUE(other.execCommand("CREATE TABLE clash (x); CREATE INDEX word_ftr_surface_i ON "
                                "clash (x)"));
  const TQLRun made =
      m_engine.run("CREATE OBJECT TYPE [word surface : STRING WITH INDEX;] GO", false, true);
  // The statement still succeeds; the failure appears only as text in err, checked by the next two
  // expectations.
  EXPECT_TRUE(made.db_success && made.compiler_success) << made.err;
  EXPECT_NE(made.err.find("The index word_ftr_surface_i could not be made"), std::string::npos)
      << made.err;
  EXPECT_NE(made.err.find("index word_ftr_surface_i already exists"), std::string::npos)
      << made.err;
  // 257 is the code of an indexed string feature, so the WITH INDEX flag is stored even though the
  // index itself was not made.
  EXPECT_EQ(features("word"), "self 3 '0'; surface 257 ''; ");
  EXPECT_FALSE(indexExists(m_engine.path(), "word_objects", "word_ftr_surface_i"));

  // Dropping the table also drops its index, which frees the name.
  ASSERT_TRUE(other.execCommand("DROP TABLE clash"));
  // Recreating the type's indexes now makes the feature index that was missing.
  const TQLRun indexed = m_engine.run(
      "DROP INDEXES ON OBJECT TYPE [word] GO CREATE INDEXES ON OBJECT TYPE [word] GO", false,
      true);
  EXPECT_TRUE(indexed.db_success && indexed.compiler_success) << indexed.err;
  EXPECT_TRUE(indexExists(m_engine.path(), "word_objects", "word_ftr_surface_i"));
}
