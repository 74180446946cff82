/*
 * The driver: the statement loop, parsing, the passes, the result document
 * and the error reports.
 */
#include "monadex/tql/tql_execute.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>

#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_gq_scanner.h"
#include "monadex/tql/tql_parser.h"
#include "monadex/tql/tql_result.h"
#include "monadex/tql/tql_scanner.h"
#include "monadex/tql/tql_statement.h"
#include "monadex_exception.h"
#include "omf_output.h"
#include "omfdb.h"
#include "table.h"
#include "tql_grammar.h"

const char SOURCE[] = "tql_execute";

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
    case kStageNone: return "none";
    case kStageParse: return "parse";
    case kStageWeed: return "weed";
    case kStageSymbol: return "symbol";
    case kStageType: return "type";
    case kStageMonads: return "monads";
    case kStageExec: return "exec";
  }
  MONADEX_THROW(MonadexException, SOURCE, "Unknown compiler stage");
}

std::string backendError(TQLExecEnv* pEE) {
  return pEE->getDB() ? pEE->getDB()->errorMessage() : std::string();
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

void elementWith(OmfOutput* out, const char* tag, const std::string& charData) {
  out->startTag(tag, true);
  out->outCharData(charData);
  out->endTag(tag, true);
}

}  // namespace

void printStatementStatus(TQLExecEnv* pEE, bool bDBResult, bool bCompilerResult) {
  OmfOutput* out = pEE->getOutput();
  const bool success = bDBResult && bCompilerResult;
  const std::string source = bDBResult ? "compiler" : "db";
  if (isXML(out)) {
    emptyTagWith(out, "status", "success", success ? "true" : "false");
    if (!success) {
      out->startTag("error", true);
      emptyTagWith(out, "error_source", "source", source);
      emptyTagWith(out, "error_stage", "stage", stageName(pEE->getCompilerStage()));
      elementWith(out, "error_message_db", backendError(pEE));
      elementWith(out, "error_message_compiler", pEE->getError().getError());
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
      out->jsonOutString(stageName(pEE->getCompilerStage()));
      out->jsonLabel("error_message_db");
      out->jsonOutString(backendError(pEE));
      out->jsonLabel("error_message_compiler");
      out->jsonOutString(pEE->getError().getError());
      out->endJSONObject();
    }
  }
}

namespace {

void printStatementResult(TQLExecEnv* pEE, TQLExecCallback* callback) {
  if (callback && !callback->mayPrintResult()) {
    return;
  }
  Statement* statement = pEE->getStatement();
  if (statement && statement->getResult()) {
    statement->getResult()->print(pEE->getOutput());
    pEE->getOutput()->flush();
  }
}

}  // namespace

void reportStatementError(TQLExecEnv* pEE, const std::string& text, bool bDBResult) {
  const std::string dashes(44, '-');
  std::ostream& err = std::cerr;
  err << (bDBResult ? "ERROR: Compile error while executing query:"
                    : "ERROR: Database error while executing query:")
      << std::endl;
  err << dashes << std::endl;
  err << maskKeys(text) << std::endl;
  err << dashes << std::endl;
  if (!bDBResult) {
    err << backendError(pEE) << std::endl;
  }
  err << pEE->getError().getError() << std::endl;
}

bool executeTQLText(TQLExecEnv* pEE, const std::string& text, bool& bCompilerResult,
                    bool bPrintResult, bool bReportError, TQLExecCallback* callback) {
  std::istringstream input(text);
  return executeTQLStream(pEE, input, bCompilerResult, bPrintResult, bReportError, callback);
}

bool executeTQLStream(TQLExecEnv* pEE, std::istream& input, bool& bCompilerResult,
                      bool bPrintResult, bool bReportError, TQLExecCallback* callback) {
  OmfOutput* out = pEE->getOutput();
  pEE->setCallback(callback);
  if (bPrintResult) {
    writeDocumentHead(out);
  }

  bool bDBOverall = true;
  bool bCompilerOverall = true;
  {
    TQLGQScanner splitter(input);
    do {
      std::string text = splitter.scan();
      if (isBlank(text)) {
        continue;
      }
      text += " GO";
      bool bDBResult = true;
      bool bCompilerOK = true;
      if (bPrintResult) {
        startStatementResult(out);
      }
      executeStatement(pEE, text, bDBResult, bCompilerOK, bPrintResult, bReportError);
      bDBOverall = bDBOverall && bDBResult;
      bCompilerOverall = bCompilerOverall && bCompilerOK;
      if (bPrintResult) {
        printStatementStatus(pEE, bDBResult, bCompilerOK);
        if (bDBResult && bCompilerOK) {
          printStatementResult(pEE, callback);
        }
        endStatementResult(out);
      }
    } while (!splitter.atEnd() && !pEE->getQuit());
  }

  if (bPrintResult) {
    writeDocumentTail(out);
  }
  bCompilerResult = bCompilerOverall;
  pEE->setCallback(nullptr);
  return bDBOverall;
}

void executeStatement(TQLExecEnv* pEE, const std::string& text, bool& bDBResult,
                      bool& bCompilerResult, bool /* bPrintResult */, bool bReportError) {
  pEE->clean();
  /* The scanner borrows the text; it is not used after this statement. */
  TQLScanner::handOver(pEE, new TQLScanner(text));
  pEE->getError().clearError();
  if (pEE->getDB()) {
    pEE->getDB()->clearLocalError();
  }

  bCompilerResult = true;
  pEE->setCompilerStage(kStageParse);
  switch (parseTQL(pEE)) {
    case kParseSuccess:
      break;
    case kParseSyntaxError:
      bCompilerResult = false;
      pEE->getError().prependError("Parsing failed\n");
      break;
    case kParseStackOverflow:
      bCompilerResult = false;
      pEE->getError().prependError(
          "Parsing stack overflow. Parsing failed. Try simplifying your TQL statement.\n");
      break;
  }
  bDBResult = bCompilerResult ? runPasses(pEE, bCompilerResult) : true;

  if (bReportError && pEE->getOutput()->getOutputKind() == kOKConsole &&
      !(bDBResult && bCompilerResult)) {
    reportStatementError(pEE, text, bDBResult);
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

bool runPasses(TQLExecEnv* pEE, bool& bCompilerResult) {
  bCompilerResult = true;
  pEE->setCompilerStage(kStageWeed);
  Statement* statement = pEE->getStatement();
  if (statement == nullptr) {
    MONADEX_THROW(MonadexException, SOURCE, "pStatement was 0");
  }
  TQLError& error = pEE->getError();

  statement->weed(bCompilerResult);
  if (!bCompilerResult) {
    error.prependError("Weeding failed with compiler error\n");
    return true;
  }
  for (const Pass& pass : kPasses) {
    pEE->setCompilerStage(pass.stage);
    bCompilerResult = true;
    if (!(statement->*pass.run)(bCompilerResult)) {
      error.prependError(pass.databaseError);
      return false;
    }
    if (!bCompilerResult) {
      error.prependError(pass.compilerError);
      return true;
    }
  }

  pEE->setCompilerStage(kStageExec);
  OmfOutput* out = pEE->getOutput();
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

namespace {

struct ParserRelease {
  void operator()(void* parser) const { tqlParseFree(parser, std::free); }
};

}  // namespace

eParseOutcome parseTQL(TQLExecEnv* pEE) {
  pEE->setSyntaxError(false);
  pEE->setParserStackOverflow(false);
  std::unique_ptr<void, ParserRelease> parser(tqlParseAlloc(std::malloc));
  if (!parser) {
    throw std::bad_alloc();
  }
  std::unique_ptr<Token> token(newToken());
  int code = tqlLex(token.get(), pEE);
  while (code != 0 && !pEE->getSyntaxError()) {
    Token* fed = token.release();
    tqlParse(parser.get(), code, fed, pEE);
    if (pEE->getParserStackOverflow()) {
      /* The parser emptied its stack and left the token that did not fit
       * to us; nothing more is fed. */
      delete fed;
      return kParseStackOverflow;
    }
    token.reset(newToken());
    code = tqlLex(token.get(), pEE);
  }
  tqlParse(parser.get(), 0, token.get(), pEE);
  if (pEE->getParserStackOverflow()) {
    return kParseStackOverflow;
  }
  if (pEE->getSyntaxError()) {
    /* A statement reduced before the error came to light (a token after
     * its GO) is not run. */
    Statement::handOver(pEE, nullptr);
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
      const bool isString = code == TQL_STRING_LITERAL || (code == 0 && token.stringValue);
      if (isString && before == TQL_WITH && last == TQL_KEY) {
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
