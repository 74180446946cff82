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

bool OmfConnection::databaseFileMoved() { return false; }

bool OmfConnection::accessTupleText(int column, const char*& text, size_t& length) {
  if (!accessTuple(column, m_textBuffer)) {
    return false;
  }
  text = m_textBuffer.data();
  length = m_textBuffer.size();
  return true;
}
