/*
 * The driver: the statement loop, parsing, the passes, the result document
 * and the error reports.
 */
#include "monadex/tql/tql_execute.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/omf_output.h"
#include "monadex/foundation/table.h"
#include "monadex/foundation/thread_end.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_gq_scanner.h"
#include "monadex/tql/tql_parser.h"
#include "monadex/tql/tql_result.h"
#include "monadex/tql/tql_scanner.h"
#include "monadex/tql/tql_statement.h"
#include "tql_grammar.h"

const char SOURCE[] = "tql_execute";

/* Said when an allocation of the engine's own failed in a statement. */
const char OUT_OF_MEMORY[] = "The statement failed: the engine ran out of memory.\n";

/* Said when an allocation failed between statements, by where it failed
 * (eBetween), and after any of them of a transaction of the caller's that
 * was open: rolled back, or when even that failed, still open. */
const char NOT_CUT[] =
    "The rest of the text was not run: the engine ran out of memory while cutting it into "
    "statements.\n";
const char NOT_STARTED[] =
    "The statement was not run, nor the rest of the text: the engine ran out of memory before "
    "it.\n";
const char NOT_ANSWERED[] =
    "The statement was run, but its answer could not be written in full: the engine ran out "
    "of memory.  The rest of the text was not run.\n";
const char ROLLED_BACK[] =
    "The transaction begun with BEGIN TRANSACTION was rolled back, as the text that was to end "
    "it was not run: nothing of it is stored.\n";
const char STILL_OPEN[] =
    "The transaction begun with BEGIN TRANSACTION is still open: COMMIT TRANSACTION or ABORT "
    "TRANSACTION ends it.\n";

namespace {

bool isXML(const OmfOutput* out) {
  return out->getOutputKind() == kOKXML || out->getOutputKind() == kOKCompactXML;
}

bool isJSON(const OmfOutput* out) {
  return out->getOutputKind() == kOKJSON || out->getOutputKind() == kOKCompactJSON;
}

bool isBlank(const std::string& text) {
  return text.find_first_not_of(" \t\n\r") == std::string::npos;
}

const char* stageName(eCompilerStage stage) {
  switch (stage) {
    case kStageNone:
      return "none";
    case kStageParse:
      return "parse";
    case kStageWeed:
      return "weed";
    case kStageSymbol:
      return "symbol";
    case kStageType:
      return "type";
    case kStageMonads:
      return "monads";
    case kStageExec:
      return "exec";
  }
  MONADEX_THROW(MonadexException, SOURCE, "Unknown compiler stage");
}

std::string backendError(TQLExecEnv* env) {
  return env->getDB() ? env->getDB()->errorMessage() : std::string();
}

void writeDocumentHead(OmfOutput* out) {
  if (isXML(out)) {
    out->writeXMLDeclaration();
    out->startDTD("tql_results");
    TQLResult::printDTD(out);
    Table::printDTD(*out);
    Sheaf::printDTD(out);
    FlatSheaf::printDTD(out);
    out->endDTD();
    out->startTag("tql_results", true);
    out->newline();
    out->flush();
  } else if (isJSON(out)) {
    out->startJSONObject();
    out->jsonLabel("tql_results");
    out->startJSONList();
  }
}

void writeDocumentTail(OmfOutput* out) {
  if (isXML(out)) {
    out->endTag("tql_results", true);
    out->newline();
    out->flush();
  } else if (isJSON(out)) {
    out->endJSONList();
    out->endJSONObject();
    out->newline();
  }
}

void startStatementResult(OmfOutput* out) {
  if (isXML(out)) {
    out->startTag("tql_result", true);
    out->flush();
  } else if (isJSON(out)) {
    out->startJSONObject();
  }
}

void endStatementResult(OmfOutput* out) {
  if (isXML(out)) {
    out->endTag("tql_result", true);
    out->newline();
    out->flush();
  } else if (isJSON(out)) {
    out->endJSONObject();
  }
}

void emptyTagWith(OmfOutput* out, const char* tag, const char* attribute,
                  const std::string& text) {
  XMLAttributeList attributes;
  std::string value = text;
  attributes.append(XMLAttribute(attribute, value));
  out->emptyTagAttrs(tag, attributes, true);
}

void elementWith(OmfOutput* out, const char* tag, const std::string& char_data) {
  out->startTag(tag, true);
  out->outCharData(char_data);
  out->endTag(tag, true);
}

}  // namespace

void printStatementStatus(TQLExecEnv* env, bool db_success, bool compiler_success) {
  OmfOutput* out = env->getOutput();
  const bool success = db_success && compiler_success;
  const std::string source = db_success ? "compiler" : "db";
  if (isXML(out)) {
    emptyTagWith(out, "status", "success", success ? "true" : "false");
    if (!success) {
      out->startTag("error", true);
      emptyTagWith(out, "error_source", "source", source);
      emptyTagWith(out, "error_stage", "stage", stageName(env->getCompilerStage()));
      elementWith(out, "error_message_db", backendError(env));
      elementWith(out, "error_message_compiler", env->getError().getError());
      out->endTag("error", true);
    }
  } else if (isJSON(out)) {
    out->jsonLabel("status_success");
    out->jsonOutBool(success);
    if (!success) {
      out->jsonLabel("error");
      out->startJSONObject();
      out->jsonLabel("error_source");
      out->jsonOutString(source);
      out->jsonLabel("error_stage");
      out->jsonOutString(stageName(env->getCompilerStage()));
      out->jsonLabel("error_message_db");
      out->jsonOutString(backendError(env));
      out->jsonLabel("error_message_compiler");
      out->jsonOutString(env->getError().getError());
      out->endJSONObject();
    }
  }
}

namespace {

void printStatementResult(TQLExecEnv* env, TQLExecCallback* callback) {
  if (callback && !callback->mayPrintResult()) {
    return;
  }
  Statement* statement = env->getStatement();
  if (statement && statement->getResult()) {
    statement->getResult()->print(env->getOutput());
    env->getOutput()->flush();
  }
}

}  // namespace

void reportStatementError(TQLExecEnv* env, const std::string& text, bool db_success) {
  const std::string dashes(44, '-');
  std::ostream& err = std::cerr;
  err << (db_success ? "ERROR: Compile error while executing query:"
                     : "ERROR: Database error while executing query:")
      << std::endl;
  err << dashes << std::endl;
  err << maskKeys(text) << std::endl;
  err << dashes << std::endl;
  if (!db_success) {
    err << backendError(env) << std::endl;
  }
  err << env->getError().getError() << std::endl;
}

namespace {

/* The statement's failure for want of memory, in its error text, when
 * there is memory for that: the report says it in any case. */
void sayOutOfMemory(TQLExecEnv* env) {
  try {
    env->getError().appendError(OUT_OF_MEMORY);
    OmfDB* db = env->getDB();
    if (db != nullptr && db->transactionInProgress()) {
      env->getError().appendError(STILL_OPEN);
    }
  } catch (const std::bad_alloc&) {
  }
}

/* The report, or when there is no memory to make it, the cause alone in a
 * text that needs none: the caller hears why, never a std::bad_alloc. */
void reportStatementErrorOrCause(TQLExecEnv* env, const std::string& text, bool db_success) {
  try {
    reportStatementError(env, text, db_success);
  } catch (const std::bad_alloc&) {
    std::cerr << OUT_OF_MEMORY << std::flush;
    OmfDB* db = env->getDB();
    if (db != nullptr && db->transactionInProgress()) {
      std::cerr << STILL_OPEN << std::flush;
    }
  }
}

/* A statement that answered its step refused (a transaction step's
 * "false") keeps that answer; the cause the database gave, if any, is
 * said as a failed statement's is, so that the answer is never the only
 * word of a failure.  Without memory to look, the answer stands alone:
 * the statement ran, and must not be said to have failed. */
bool refusedWithCause(TQLExecEnv* env) {
  Statement* statement = env->getStatement();
  OmfDB* db = env->getDB();
  if (statement == nullptr || !statement->refusedByTheDatabase() || db == nullptr) {
    return false;
  }
  try {
    return !isBlank(db->getLocalError());
  } catch (const std::bad_alloc&) {
    return false;
  }
}

/* Where the loop stands between statements: taking the next one from the
 * text, writing the start of its answer (it has not run), or writing its
 * status and result (it has run). */
enum eBetween { kCutting, kStarting, kAnswering };

/* A transaction of the caller's left open when the text stops short of
 * its end is rolled back: its COMMIT may be among what was not run, and
 * left open it would hold its lock against every other process for as
 * long as the environment is kept, and be committed at its end.  What
 * became of it (null: there was none). */
const char* endTransactionLeftOpen(TQLExecEnv* env) {
  OmfDB* db = env->getDB();
  if (db == nullptr || !db->transactionInProgress()) {
    return nullptr;
  }
  try {
    if (db->abortTransaction()) {
      return ROLLED_BACK;
    }
  } catch (const std::bad_alloc&) {
  }
  return db->transactionInProgress() ? STILL_OPEN : ROLLED_BACK;
}

/* An allocation that failed between statements stops the text there:
 * what ran stands, what did not run is said, and so is what became of a
 * transaction of the caller's.  Said in texts that need no memory, on the
 * console when errors are reported, and into the error text when there is
 * memory for it. */
void sayStoppedBetween(TQLExecEnv* env, eBetween where, bool report_error) {
  const char* said = where == kCutting    ? NOT_CUT
                     : where == kStarting ? NOT_STARTED
                                          : NOT_ANSWERED;
  const char* transaction = endTransactionLeftOpen(env);
  if (report_error && env->getOutput()->getOutputKind() == kOKConsole) {
    std::cerr << said;
    if (transaction != nullptr) {
      std::cerr << transaction;
    }
    std::cerr << std::flush;
  }
  try {
    env->getError().appendError(said);
    if (transaction != nullptr) {
      env->getError().appendError(transaction);
    }
  } catch (const std::bad_alloc&) {
  }
}

/* The statements the splitter cuts, one after the other. */
bool executeStatements(TQLExecEnv* env, TQLGQScanner& splitter, bool& compiler_success,
                       bool print_result, bool report_error, TQLExecCallback* callback) {
  OmfOutput* out = env->getOutput();
  env->setCallback(callback);
  bool db_overall = true;
  bool compiler_overall = true;
  std::string text;
  eBetween where = kStarting;
  try {
    if (print_result) {
      writeDocumentHead(out);
    }
    /* Room for a statement of the usual size and its " GO". */
    text.reserve(256);
    do {
      where = kCutting;
      splitter.scan(text);
      if (isBlank(text)) {
        continue;
      }
      text += " GO";
      bool db_success = true;
      bool compiler_ok = true;
      where = kStarting;
      if (print_result) {
        startStatementResult(out);
      }
      executeStatement(env, text, db_success, compiler_ok, print_result, report_error);
      where = kAnswering;
      db_overall = db_overall && db_success;
      compiler_overall = compiler_overall && compiler_ok;
      if (print_result) {
        printStatementStatus(env, db_success, compiler_ok);
        if (db_success && compiler_ok) {
          printStatementResult(env, callback);
        }
        endStatementResult(out);
      }
    } while (!splitter.atEnd() && !env->getQuit());
  } catch (const std::bad_alloc&) {
    db_overall = false;
    sayStoppedBetween(env, where, report_error);
  }
  /* The document is closed after a failure too, so that what was written
   * of it reads as a whole. */
  if (print_result) {
    try {
      writeDocumentTail(out);
    } catch (const std::bad_alloc&) {
      if (db_overall) {
        db_overall = false;
        sayStoppedBetween(env, kAnswering, report_error);
      }
    }
  }

  compiler_success = compiler_overall;
  env->setCallback(nullptr);
  return db_overall;
}

}  // namespace

/* A text in memory is cut where it lies. */
bool executeTQLText(TQLExecEnv* env, const std::string& text, bool& compiler_success,
                    bool print_result, bool report_error, TQLExecCallback* callback) {
  TQLGQScanner splitter(text);
  return executeStatements(env, splitter, compiler_success, print_result, report_error,
                           callback);
}

bool executeTQLStream(TQLExecEnv* env, std::istream& input, bool& compiler_success,
                      bool print_result, bool report_error, TQLExecCallback* callback) {
  std::unique_ptr<TQLGQScanner> splitter;
  try {
    splitter.reset(new TQLGQScanner(input));
  } catch (const std::bad_alloc&) {
    compiler_success = true;
    sayStoppedBetween(env, kCutting, report_error);
    return false;
  }
  return executeStatements(env, *splitter, compiler_success, print_result, report_error,
                           callback);
}

void executeStatement(TQLExecEnv* env, const std::string& text, bool& db_success,
                      bool& compiler_success, bool /* print_result */, bool report_error) {
  env->clean();
  /* The scanner borrows the text; it is not used after this statement. */
  TQLScanner::handOver(env, new TQLScanner(text));
  env->getError().clearError();
  if (env->getDB()) {
    env->getDB()->clearLocalError();
  }

  compiler_success = true;
  env->setCompilerStage(kStageParse);
  try {
    switch (parseTQL(env)) {
      case kParseSuccess:
        break;
      case kParseSyntaxError:
        compiler_success = false;
        env->getError().prependError("Parsing failed\n");
        break;
      case kParseStackOverflow:
        compiler_success = false;
        env->getError().prependError(
            "Parsing stack overflow. Parsing failed. Try simplifying your TQL statement.\n");
        break;
    }
    db_success = compiler_success ? runPasses(env, compiler_success) : true;
  } catch (const std::bad_alloc&) {
    /* Whatever the statement holds was let go on the way out (its
     * writes rolled back with its transaction); the next one starts anew.
     * A transaction of the caller's stays open, which is said: the
     * statement that failed may have been the one to end it. */
    db_success = false;
    sayOutOfMemory(env);
  }

  const bool failed = !(db_success && compiler_success);
  if (report_error && env->getOutput()->getOutputKind() == kOKConsole &&
      (failed || refusedWithCause(env))) {
    reportStatementErrorOrCause(env, text, failed && db_success);
  }
}

namespace {

/* One checking pass: false on a database failure, with the verdict line
 * of the pass in front of the error text. */
struct Pass {
  eCompilerStage stage;
  bool (Statement::*run)(bool&);
  const char* databaseError;
  const char* compilerError;
};

const Pass kPasses[] = {
    {kStageSymbol, &Statement::symbol, "Symbolchecking failed with database error\n",
     "Symbolchecking failed with compiler error\n"},
    {kStageType, &Statement::type, "Typechecking failed with database error\n",
     "Typechecking failed with compiler error\n"},
    {kStageMonads, &Statement::monads, "Monads-checking failed with database error\n",
     "Monads-checking failed with compiler error\n"},
};

}  // namespace

namespace {

/* Symbol, type, monads and exec, once weeding passed. */
bool runCheckedPasses(TQLExecEnv* env, Statement* statement, bool& compiler_success) {
  TQLError& error = env->getError();
  for (const Pass& pass : kPasses) {
    env->setCompilerStage(pass.stage);
    compiler_success = true;
    if (!(statement->*pass.run)(compiler_success)) {
      error.prependError(pass.databaseError);
      return false;
    }
    if (!compiler_success) {
      error.prependError(pass.compilerError);
      return true;
    }
  }

  env->setCompilerStage(kStageExec);
  OmfOutput* out = env->getOutput();
  if (isXML(out)) {
    out->startTag("tql_progress", true);
    out->newline();
    out->flush();
    out->endTag("tql_progress", false);
    out->flush();
  }
  if (!statement->exec()) {
    error.prependError("Executing failed with database error\n");
    return false;
  }
  return true;
}

}  // namespace

bool runPasses(TQLExecEnv* env, bool& compiler_success) {
  compiler_success = true;
  env->setCompilerStage(kStageWeed);
  Statement* statement = env->getStatement();
  if (statement == nullptr) {
    MONADEX_THROW(MonadexException, SOURCE, "pStatement was 0");
  }
  TQLError& error = env->getError();
  statement->weed(compiler_success);
  if (!compiler_success) {
    error.prependError("Weeding failed with compiler error\n");
    return true;
  }

  /* Weeding reads nothing.  From the symbol pass on, the statement holds
   * its lock, under which it has compared the version, to its end. */
  std::optional<StatementLock> lock;
  if (env->getDB()) {
    lock.emplace(*env->getDB(), statement->access());
    if (!lock->held()) {
      env->setCompilerStage(kPasses[0].stage);
      error.prependError(kPasses[0].databaseError);
      return false;
    }
  }
  const bool db_success = runCheckedPasses(env, statement, compiler_success);
  const bool failed = !(db_success && compiler_success);
  if (lock && !lock->end(failed) && !failed) {
    error.prependError("Executing failed with database error\n");
    return false;
  }
  return db_success;
}

namespace {

/*
 * The parser's record holds its whole stack, some tens of kilobytes, and
 * one is needed for every statement.  A request that large makes the heap
 * sort all its small free blocks first, which in a script of many large
 * statements (CREATE OBJECTS) costs more than the parse itself; so each
 * thread keeps the record of its last parse for the next one.
 */
struct KeptParser {
  void* block;
  size_t size;
  bool inUse;
  ThreadEndHook hook;
};

static_assert(std::is_trivially_destructible<KeptParser>::value,
              "a thread-local object's first use records no destructor");

void freeKeptParser();

/* Plain data, freed when the thread ends (thread_end.h): no destructor is
 * recorded at its first use.  A thread whose end cannot be watched keeps
 * no record. */
thread_local KeptParser t_keptParser = {
    nullptr, 0, false, {freeKeptParser, nullptr, false, false}};

void freeKeptParser() {
  std::free(t_keptParser.block);
  t_keptParser.block = nullptr;
}

void* allocateParser(size_t size) {
  KeptParser& kept = t_keptParser;
  if (kept.block != nullptr && !kept.inUse && kept.size == size) {
    kept.inUse = true;
    return kept.block;
  }
  void* block = std::malloc(size);
  if (block != nullptr && kept.block == nullptr && runAtThreadEnd(kept.hook)) {
    kept.block = block;
    kept.size = size;
    kept.inUse = true;
  }
  return block;
}

void releaseParser(void* block) {
  KeptParser& kept = t_keptParser;
  if (block != nullptr && block == kept.block) {
    kept.inUse = false;
    return;
  }
  std::free(block);
}

struct ParserRelease {
  void operator()(void* parser) const { tqlParseFree(parser, releaseParser); }
};

/* Feeds one token.  When an action throws, the parser is left so that
 * freeing it deletes only whole values; a token the parser took is its
 * own, and one it did not take (every token, when an action threw) is
 * deleted here when owned is set. */
void feed(void* parser, int code, Token* token, TQLExecEnv* env, bool owned) {
  try {
    tqlParse(parser, code, token, env);
  } catch (...) {
    tqlParseAbandonReduction(parser, code);
    if (owned) {
      deleteToken(token);
    }
    throw;
  }
}

}  // namespace

eParseOutcome parseTQL(TQLExecEnv* env) {
  env->setSyntaxError(false);
  env->setParserStackOverflow(false);
  std::unique_ptr<void, ParserRelease> parser(tqlParseAlloc(allocateParser));
  if (!parser) {
    throw std::bad_alloc();
  }
  std::unique_ptr<Token> token(newToken());
  int code = tqlLex(token.get(), env);
  while (code != 0 && !env->getSyntaxError()) {
    /* A keyword or a punctuation mark goes in as the scanner's shared
     * record; the token filled then carries nothing and is filled again. */
    Token* fed = env->getScanner()->sharedToken();
    if (fed == nullptr) {
      fed = token.release();
    } else {
      token->clear();
    }
    feed(parser.get(), code, fed, env, true);
    if (env->getParserStackOverflow()) {
      /* The parser emptied its stack and left the token that did not fit
       * to us; nothing more is fed. */
      deleteToken(fed);
      return kParseStackOverflow;
    }
    if (!token) {
      token.reset(newToken());
    }
    code = tqlLex(token.get(), env);
  }
  feed(parser.get(), 0, token.get(), env, false);
  if (env->getParserStackOverflow()) {
    return kParseStackOverflow;
  }
  if (env->getSyntaxError()) {
    /* A statement reduced before the error came to light (a token after
     * its GO) is not run. */
    Statement::handOver(env, nullptr);
    return kParseSyntaxError;
  }
  return kParseSuccess;
}

std::string maskKeys(const std::string& text) {
  std::string masked;
  size_t copied = 0;
  int before = 0;
  int last = 0;
  const char* begin = text.c_str();
  const char* limit = begin + text.size();
  while (begin < limit) {
    TQLScanner scanner(begin, limit);
    const size_t base = static_cast<size_t>(begin - text.c_str());
    for (;;) {
      Token token;
      const int code = scanner.scan(&token);
      const bool is_string = code == TQL_STRING_LITERAL || (code == 0 && token.stringValue);
      if (is_string && before == TQL_WITH && last == TQL_KEY) {
        masked.append(text, copied, base + scanner.getTokenStart() - copied);
        masked += "'***'";
        copied = base + scanner.getTokenEnd();
      }
      if (code == 0) {
        /* A stray NUL byte ends the scanner's text; the rest is scanned
         * anew behind it. */
        begin += scanner.getTokenEnd() + 1;
        break;
      }
      before = last;
      last = code;
    }
  }
  masked.append(text, copied, std::string::npos);
  return masked;
}
