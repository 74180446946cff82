/*
 * The update check's settings (update_settings.h).
 */
#include "update_settings.h"

#include "calendar_date.h"
#include "settings_store.h"

const char kUpdateGroup[] = "/Update/";
const char kUpdateHostEntry[] = "Host";
const char kWebSiteEntry[] = "WebSite";
const char kDateOfLastCheckEntry[] = "DateOfLastCheck";
/* A reserved name: the program ships with no web site of its own, and the
 * default must never send a user to a host we do not own.  Set the
 * WebSite setting to the real address. */
const char kDefaultWebSite[] = "http://morphodrill.example/";

namespace {

wxString readUpdateSetting(const char* entry, const wxString& fallback) {
  wxString value = fallback;
  ReadSetting(wxString(kUpdateGroup) + entry, value);
  return value;
}

}  // namespace

std::string GetUpdateHost() {
  return std::string(readUpdateSetting(kUpdateHostEntry, wxString()).utf8_str());
}

wxString GetWebSiteAddress() { return readUpdateSetting(kWebSiteEntry, kDefaultWebSite); }

SettingWrite WriteDateOfLastCheck(int32_t day) {
  return StoreSettingSoon(wxString(kUpdateGroup) + kDateOfLastCheckEntry,
                          wxString(dateText(day)));
}
