/*
 * The execution environment.
 */
#include "monadex/query/tql_execution_environment.h"

#include <utility>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_query.h"

const char SOURCE[] = "tql_execution_environment";

TQLExecCallback::~TQLExecCallback() {}

/* Stands in for a deleter until something is handed over. */
template <typename T>
static void deleteNothing(T*) {}

// Both front-end pointers start empty with a no-op deleter, so resetting them before setStatement
// or setScanner is called frees nothing.
TQLExecEnv::TQLExecEnv(OmfDB* db, OmfOutput* out)
    : m_bContinueExecution(true),
      m_pCallback(nullptr),
      m_arena(kArenaChunkSize),
      m_pStatement(nullptr, deleteNothing<Statement>),
      m_pDB(db),
      m_pOut(out),
      m_stage(kStageNone),
      m_pScanner(nullptr, deleteNothing<TQLScanner>),
      m_bQuit(false),
      m_bSyntaxError(false),
      m_bParserStackOverflow(false) {
  m_nodes.reserve(kNodeRegistryCapacity);
}

/* The statement goes before the block copies: a result it still owns may
 * point into them. */
TQLExecEnv::~TQLExecEnv() {
  clean();
  m_pOBBVec.reset();
}

// Readies the environment for another statement: the callback is reset, the scanner and statement
// are freed through their own deleters, and nodes, object references and both arenas start afresh;
// the object block copies, m_bSyntaxError and m_bParserStackOverflow are left as they are.
void TQLExecEnv::clean() {
  m_bContinueExecution = true;
  if (m_pCallback) {
    m_pCallback->reset();
  }
  m_pScanner.reset();
  m_pStatement.reset();
  m_stage = kStageNone;
  m_bQuit = false;
  // Node numbers restart at zero, since registerNode numbers each node by the registry's size.
  m_nodes.clear();
  m_nodes.reserve(kNodeRegistryCapacity);
  m_objectReferences.clear();
  m_arena.clear();
  m_sheafArena.reset();
}

// Made on first request and shared; clean drops only the environment's reference, so the next call
// yields a new arena while holders of the old one keep it alive.
const std::shared_ptr<SheafArena>& TQLExecEnv::getSheafArena() {
  if (!m_sheafArena) {
    m_sheafArena = std::make_shared<SheafArena>();
  }
  return m_sheafArena;
}

void TQLExecEnv::setStatement(Statement* statement, void (*deleter)(Statement*)) {
  m_pStatement = FrontEndPtr<Statement>(statement, deleter);
}

void TQLExecEnv::setScanner(TQLScanner* scanner, void (*deleter)(TQLScanner*)) {
  m_pScanner = FrontEndPtr<TQLScanner>(scanner, deleter);
}

void TQLExecEnv::setObjectBlockCopies(std::unique_ptr<ObjectBlockCopies> copies) {
  m_pOBBVec = std::move(copies);
}

std::unique_ptr<ObjectBlockCopies> TQLExecEnv::takeObjectBlockCopies() {
  return std::move(m_pOBBVec);
}

// Without a database m_all_m_1 is emptied and the call counts as a success; otherwise the database
// fills it and its result is passed on.
bool TQLExecEnv::getAll_m_1() {
  if (m_pDB == nullptr) {
    m_all_m_1.clear();
    return true;
  }
  return m_pDB->getAll_m_1(m_all_m_1);
}

// A node's number is its index in the registry: the third node registered since the last clean
// gets 2.
void TQLExecEnv::registerNode(QueryNode* node) {
  node->setNodeNumber(static_cast<int32_t>(m_nodes.size()));
  m_nodes.push_back(node);
}

// Negative numbers, and numbers at or past the count of registered nodes, throw instead of reading
// out of range.
QueryNode* TQLExecEnv::getNodeFromNodeNumber(int32_t node_number) const {
  if (node_number < 0 || static_cast<size_t>(node_number) >= m_nodes.size()) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "TQLExecEnv::getNodeFromNodeNumber() called with node_number out of "
                  "range.");
  }
  return m_nodes[node_number];
}
