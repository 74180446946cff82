/*
 * What the parser builds is freed on every way out of a parse.  Every
 * statement of the grammar's database, index, object type, segment,
 * enumeration, feature and monad-set rules is parsed whole, cut after each of its tokens, and
 * with a wrong token in each place: each cut and each wrong token is a syntax error, after
 * which the parser deletes what its stack holds.  The test program runs under LeakSanitizer,
 * which fails it for anything left behind.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_execute.h"
#include "monadex/tql/tql_scanner.h"
#include "support_tql_run.h"

namespace {

/* Every token stands between blanks. */
const char* const kStatements[] = {
    "CREATE DATABASE 'x' WITH KEY 'k' USING ENCODING 'utf-8' GO",
    "CREATE DATABASE x GO",
    "INITIALIZE DATABASE x WITH KEY \"k\" GO",
    "USE DATABASE x WITH KEY 'k' GO",
    "USE 'x' GO",
    "DROP DATABASE 'x' GO",
    "VACUUM DATABASE ANALYZE GO",
    "VACUUM GO",
    "CREATE INDEXES ON OBJECT TYPES [ ALL ] GO",
    "DROP INDEXES ON OBJECT TYPE [ word ] GO",
    "CREATE OBJECT TYPE IF NOT EXISTS WITH SINGLE RANGE OBJECTS HAVING UNIQUE FIRST AND LAST "
    "MONADS [ word surface : STRING ( 20 ) FROM SET WITH INDEX DEFAULT \"x\" COMPUTED ; "
    "lemma : LIST OF psp ; pos : psp WITHOUT INDEX DEFAULT noun ; n : INTEGER DEFAULT - 3 ; "
    "s : SINGLE MONAD SET OF MONADS DEFAULT { 1 , 3 - 4 , 7 - } ; l : LIST OF INTEGER ; "
    "k : LIST OF ID_D ; i : ID_D WITH INDEX DEFAULT NIL ; a : ASCII ( 3 ) DEFAULT ( 1 , 2 ) ; "
    "b : ASCII DEFAULT ( p , q ) ; c : INTEGER DEFAULT ( ) ; m : MULTIPLE RANGE SET OF MONADS ; "
    "r : SINGLE RANGE SET OF MONADS ; t : SET OF MONADS ; MONADS : INTEGER ; ] GO",
    "CREATE TYPE WITH SINGLE MONAD OBJECTS WITHOUT UNIQUE MONADS [ word ] GO",
    "CREATE TYPE WITH MULTIPLE RANGE OBJECTS HAVING UNIQUE FIRST MONADS [ word ] GO",
    "UPDATE OBJECT TYPE [ word ADD x : INTEGER DEFAULT 4 ; REMOVE y ; z : LIST OF e ; ] GO",
    "DROP TYPE [ word ] GO",
    "CREATE SEGMENT s RANGE = 1 - 10 GO",
    "INSERT MONADS = { 1 , 3 - 4 , 7 - } GO",
    "DELETE MONADS = { 2 } GO",
    "GET MONADS FROM OBJECTS WITH ID_DS = 1 , NIL , 3 [ word ] GO",
    "MONAD SET CALCULATION { 1 - 3 } UNION { 5 } DIFFERENCE { 2 } INTERSECT { 1 - } GO",
    "SELECT MONAD SETS GO",
    "GET MONAD SETS a , b GO",
    "GET MONAD SET ALL GO",
    "CREATE MONAD SET s WITH MONADS = { 1 , 3 - 4 } GO",
    "UPDATE MONAD SET s UNION t GO",
    "UPDATE MONAD SET s REPLACE t GO",
    "UPDATE MONAD SET s INTERSECT { 1 } GO",
    "UPDATE MONAD SET s REPLACE { 1 - 2 , 4 } GO",
    "DROP MONAD SET s GO",
    "SELECT MIN_M GO",
    "SELECT MAX_M GO",
    "CREATE ENUMERATION e = { a , DEFAULT b = 5 , c = - 1 , d = NIL } GO",
    "UPDATE ENUM e = { ADD d = 3 , UPDATE DEFAULT b = 4 , REMOVE a , DEFAULT f = - 2 } GO",
    "DROP ENUM e GO",
    "SELECT ENUM CONSTANTS FROM ENUMERATION e GO",
    "SELECT ENUMERATION CONSTANTS FROM e GO",
    "SELECT OBJECT TYPES USING ENUMERATION e GO",
    "SELECT TYPES USING ENUM e GO",
    "SELECT FEATURES FROM OBJECT TYPE [ word ] GO",
    "SELECT FEATURES FROM [ word ] GO",
    "GET SET FROM FEATURE surface [ word ] GO",
    "GET FEATURES a , b ( x ) , c ( MONADS ) , MONADS FROM OBJECT WITH ID_D = 7 [ word ] GO",
    "QUIT GO",
};

std::vector<std::string> tokensOf(const std::string& text) {
  std::istringstream words(text);
  std::vector<std::string> tokens;
  for (std::string word; words >> word;) {
    tokens.push_back(word);
  }
  return tokens;
}

std::string joined(const std::vector<std::string>& tokens, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += tokens[i] + " ";
  }
  return text;
}

}  // namespace

TEST(GrammarOwnership, EveryCutAndEveryWrongTokenFreesWhatWasBuilt) {
  TQLExecEnv env(nullptr, nullptr);
  for (const char* statement : kStatements) {
    const std::vector<std::string> tokens = tokensOf(statement);
    ASSERT_EQ(parseOnly(env, statement), kParseSuccess) << statement << env.getError().getError();
    for (size_t cut = 0; cut < tokens.size(); ++cut) {
      EXPECT_EQ(parseOnly(env, joined(tokens, cut)), kParseSyntaxError) << joined(tokens, cut);
      std::vector<std::string> wrong = tokens;
      wrong[cut] = "#";
      EXPECT_EQ(parseOnly(env, joined(wrong, wrong.size())), kParseSyntaxError)
          << joined(wrong, wrong.size());
    }
  }
}
