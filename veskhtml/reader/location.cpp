// The picture location check (location.h).
#include "veskhtml/reader/location.h"

bool VeskIsAllowedImageLocation(const wxString& location) {
  if (location.Find('#') != wxNOT_FOUND) return false;
  return location.StartsWith("memory:") || location.StartsWith("imgfs:");
}
