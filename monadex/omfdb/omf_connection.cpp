/*
 * This file gives a database connection its default behaviour. Bound queries and commands fall
 * back to the plain ones and ignore their parameters. Locking and the statement-write hooks report
 * success, while undo and version reads report that nothing was done. Local error text grows
 * sentence by sentence through joinSentences.
 */
#include "monadex/omfdb/omf_connection.h"

OmfConnection::~OmfConnection() = default;

bool OmfConnection::defaultFalseHook(int32_t, int32_t) { return false; }

bool OmfConnection::execSelectBound(const std::string& query, const std::string&,
                                    const std::vector<int32_t>&) {
  return execSelect(query);
}

void OmfConnection::beginReadGroup() {}

void OmfConnection::endReadGroup() {}

bool OmfConnection::readVersion(uint64_t&) { return false; }

bool OmfConnection::bindsParameters() const { return false; }

bool OmfConnection::externalVersion(uint64_t&) { return false; }

bool OmfConnection::lockReadGroup() { return true; }

bool OmfConnection::beginStatementWrite() { return true; }

bool OmfConnection::endStatementWrite() { return true; }

bool OmfConnection::undoStatementWrite() { return false; }

void OmfConnection::abandonStatementWrite() {}

eDatabaseFileLook OmfConnection::lookAtDatabaseFile() { return kFileIsTheDatabase; }

void OmfConnection::enterStatement() {}

void OmfConnection::leaveStatement() {}

void OmfConnection::refuseUnseenFile() {}

bool OmfConnection::transactionInProgress() { return true; }

bool OmfConnection::execCommandBound(const std::string& command, const std::string&,
                                     const std::vector<int32_t>&) {
  return execCommand(command);
}

void OmfConnection::appendLocalError(const std::string& text) {
  joinSentences(m_local_errormessage, text);
}

void joinSentences(std::string& text, const std::string& more) {
  // A space follows a sentence end and ". " follows other text. Nothing is added after a newline
  // or a space, or when either side is empty. For example, "Failed" and "Retry" give "Failed.
  // Retry".
  if (!text.empty() && !more.empty()) {
    const char last = text.back();
    if (last == '.' || last == '!' || last == '?') {
      text += ' ';
    } else if (last != '\n' && last != ' ') {
      text += ". ";
    }
  }
  text += more;
}

// The text points into the connection's own buffer and lasts only until that buffer is filled
// again.
bool OmfConnection::accessTupleText(int column, const char*& text, size_t& length) {
  if (!accessTuple(column, m_textBuffer)) {
    return false;
  }
  text = m_textBuffer.data();
  length = m_textBuffer.size();
  return true;
}
