#include "monadex/omfdb/omf_connection.h"

OmfConnection::~OmfConnection() = default;

bool OmfConnection::defaultFalseHook(int32_t, int32_t) {
  return false;
}
