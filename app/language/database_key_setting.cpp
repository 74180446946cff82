/*
 * Reading the database key from the settings store (database_key.h).
 */
#include "database_key.h"

#include "monadex/storage/page_codec.h"
#include "settings_store.h"

namespace {

const size_t kKeyTextLength = 21;

/* A key the engine reads in its 21-character form.  Only its form is
 * checked: the engine derives the table once, when it opens the file. */
bool isKeyText(const std::string& text) {
  return text.size() == kKeyTextLength &&
         codecKeyReadable(text.data(), static_cast<int>(text.size()));
}

}  // namespace

std::string readDatabaseKey() {
  wxString stored;
  if (!ReadSetting(wxString(kDatabaseKeyGroup) + kDatabaseKeyEntry, stored)) {
    return kDefaultDatabaseKey;
  }
  const std::string key(stored.utf8_str());
  return isKeyText(key) ? key : std::string(kDefaultDatabaseKey);
}
