#include "monadex/omfdb/omf_connection.h"

OmfConnection::~OmfConnection() = default;

bool OmfConnection::defaultFalseHook(int32_t, int32_t) {
  return false;
}

bool OmfConnection::execSelectBound(const std::string& query, const std::string&,
                                    const std::vector<int32_t>&) {
  return execSelect(query);
}

void OmfConnection::beginReadGroup() {}

void OmfConnection::endReadGroup() {}
