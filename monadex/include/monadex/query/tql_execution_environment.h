/*
 * The execution environment: the state shared by everything that compiles
 * and runs one TQL statement.
 *
 * It holds the backend and the output writer (neither owned), the error
 * text of the current statement, the statement the parser built last and
 * the scanner of its text (both owned), the compiler stage, a scratch
 * arena, the set of all monads of the database, the registry of numbered
 * query nodes and the map of object references, the copies of the query's
 * blocks until a result takes them, and an optional callback object
 * through which a host watches and steers a retrieval.
 *
 * The statement and the scanner belong to the query language front end,
 * which this layer does not see: each is handed over together with the
 * function that deletes it.  clean() readies the environment for the next
 * statement; the statement, its result, the stage and the error text stay
 * in place until then, so that the driver and the caller can read them.
 */
#ifndef MONADEX_QUERY_TQL_EXECUTION_ENVIRONMENT_H
#define MONADEX_QUERY_TQL_EXECUTION_ENVIRONMENT_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "monadex/foundation/arena.h"
#include "monadex/foundation/monads.h"
#include "monadex/query/tql_sheaf.h"

class ListOfStraws;
class OmfDB;
class OmfOutput;
class QueryNode;
class Statement;
class TQLScanner;

/* The stage a statement is in; result documents name the stage in which
 * it failed. */
enum eCompilerStage : int32_t {
  kStageNone = 0,
  kStageParse = 1,
  kStageWeed = 2,
  kStageSymbol = 3,
  kStageType = 4,
  kStageMonads = 5,
  kStageExec = 6
};

/* The user-facing messages of the current statement; each ends in a new
 * line. */
class TQLError {
public:
  void appendError(const std::string& text) { m_error += text; }
  void prependError(const std::string& text) { m_error.insert(0, text); }
  void clearError() { m_error.clear(); }
  std::string getError() const { return m_error; }

private:
  std::string m_error;
};

/* What a host may implement to watch and stop a retrieval.  The engine
 * never deletes it. */
class TQLExecCallback {
public:
  virtual ~TQLExecCallback();
  /* Before a search: whether to go on; keep_straws says whether the straws
   * found are kept. */
  virtual bool startRetrieval(bool& keep_straws) = 0;
  virtual void endRetrieval(bool result) = 0;
  /* The straws found at one start monad: whether to go on. */
  virtual bool addStraw(const ListOfStraws* straws) = 0;
  /* After each statement: whether its result is printed. */
  virtual bool mayPrintResult() = 0;
  virtual void reset() = 0;
};

/* An object of the front end that the environment owns, with its deleter. */
template <typename T>
using FrontEndPtr = std::unique_ptr<T, void (*)(T*)>;

class TQLExecEnv {
public:
  /* The scratch arena's chunk size. */
  static const int32_t kArenaChunkSize = 0x80000;

  TQLExecEnv(OmfDB* db, OmfOutput* out);
  TQLExecEnv(const TQLExecEnv&) = delete;
  TQLExecEnv& operator=(const TQLExecEnv&) = delete;
  ~TQLExecEnv();

  /* Readies the environment for the next statement: deletes the scanner
   * and the statement, resets the stage, the quit flag, the node registry,
   * the object references and the arena, and lets go of the sheaf arena.
   * The error text and the block copies are left alone. */
  void clean();

  OmfDB* getDB() const { return m_pDB; }
  OmfOutput* getOutput() const { return m_pOut; }
  TQLError& getError() { return m_error; }
  Arena& getArena() { return m_arena; }
  /* The arena of the statement's straws and matched objects, made when
   * first asked for; the sheaves made in it keep it (see tql_sheaf.h). */
  const std::shared_ptr<SheafArena>& getSheafArena();

  /* The go-on flag of a retrieval. */
  bool getContinueExecution() const { return m_bContinueExecution; }
  void setContinueExecution(bool go_on) { m_bContinueExecution = go_on; }
  TQLExecCallback* getCallback() const { return m_pCallback; }
  void setCallback(TQLExecCallback* callback) { m_pCallback = callback; }

  Statement* getStatement() const { return m_pStatement.get(); }
  /* Deletes the statement held before. */
  void setStatement(Statement* statement, void (*deleter)(Statement*));
  /* The statement, now the caller's; the environment forgets it. */
  Statement* takeStatement() { return m_pStatement.release(); }

  TQLScanner* getScanner() const { return m_pScanner.get(); }
  void setScanner(TQLScanner* scanner, void (*deleter)(TQLScanner*));

  eCompilerStage getCompilerStage() const { return m_stage; }
  void setCompilerStage(eCompilerStage stage) { m_stage = stage; }

  bool getQuit() const { return m_bQuit; }
  void setQuit(bool quit) { m_bQuit = quit; }
  bool getSyntaxError() const { return m_bSyntaxError; }
  void setSyntaxError(bool error) { m_bSyntaxError = error; }
  /* Set by the parser when its stack had no room for a token. */
  bool getParserStackOverflow() const { return m_bParserStackOverflow; }
  void setParserStackOverflow(bool overflow) { m_bParserStackOverflow = overflow; }

  /* The copies of the query's blocks, until a result takes them. */
  void setObjectBlockCopies(std::unique_ptr<ObjectBlockCopies> copies);
  std::unique_ptr<ObjectBlockCopies> takeObjectBlockCopies();

  /* The monads from the database's smallest to its largest; empty until
   * getAll_m_1 fills it. */
  const SetOfMonads& getAll_m_1_set() const { return m_all_m_1; }
  /* Fills all_m from the backend; without one it is empty and true. */
  bool getAll_m_1();

  /* Query nodes are numbered 0, 1, 2, ... in the order they register. */
  void registerNode(QueryNode* node);
  QueryNode* getNodeFromNodeNumber(int32_t node_number) const;
  int32_t getNodeCount() const { return static_cast<int32_t>(m_nodes.size()); }

  /* Object reference name to the node number of the block declaring it. */
  std::map<std::string, int32_t>& getObjectReferences() { return m_objectReferences; }

private:
  static const size_t kNodeRegistryCapacity = 256;

  bool m_bContinueExecution;
  TQLExecCallback* m_pCallback; /* not owned */
  Arena m_arena;
  std::shared_ptr<SheafArena> m_sheafArena;
  FrontEndPtr<Statement> m_pStatement;
  OmfDB* m_pDB;      /* not owned */
  OmfOutput* m_pOut; /* not owned */
  TQLError m_error;
  std::unique_ptr<ObjectBlockCopies> m_pOBBVec;
  eCompilerStage m_stage;
  FrontEndPtr<TQLScanner> m_pScanner;
  SetOfMonads m_all_m_1;
  bool m_bQuit;
  bool m_bSyntaxError;
  bool m_bParserStackOverflow;
  std::map<std::string, int32_t> m_objectReferences;
  std::vector<QueryNode*> m_nodes; /* not owned */
};

#endif
