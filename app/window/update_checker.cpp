/*
 * The update description and its evaluation (update_checker.h).  The
 * dialogs of the check are in update_check_dialogs.cpp.
 */
#include "update_checker.h"

#include <wx/uri.h>
#include <wx/utils.h>

#include <list>

#include "browser_launcher.h"
#include "monadex/foundation/string_func.h"
#include "mrd_app.h"
#include "update_fetcher.h"

// Appended right after the host, with the test suffix after it in test mode.
const char kUpdateDescriptionPath[] = "/updates/version1x/mrdesp/remote_esp.json";

namespace {

const char kTestSuffix[] = ".test";

/* The member's text when it is a string; "" otherwise. */
std::string memberString(const JSONValue& object, const char* key) {
  const JSONValue* value = object.getObjectValue(key);
  return value == nullptr ? std::string() : value->getString();
}

/* The key of the message to show: the language's, else "en", else the
 * first key.  The messages object has at least one member. */
std::string messageKey(const JSONValue& messages, const std::string& language) {
  if (messages.hasObjectKey(language)) return language;
  if (messages.hasObjectKey("en")) return "en";
  // isWellFormedEntry has already made sure the object has a key, so front() has an element.
  return messages.getObjectKeys().front();
}

/* The last "/"-separated piece of the address. */
wxString lastPathPiece(const std::string& uri) {
  std::list<std::string> pieces;
  splitString(uri, "/", pieces);
  return pieces.empty() ? wxString() : wxString::FromUTF8(pieces.back());
}

bool isWellFormedEntry(const JSONValue& entry) {
  const JSONValue* messages = entry.getObjectValue("messages");
  // For "uri" and "version" only presence is required, not string type; memberString turns any
  // other kind into "".
  return entry.hasObjectKey("uri") && entry.hasObjectKey("version") && messages != nullptr &&
         messages->getKind() == kJSONObject && !messages->getObjectKeys().empty();
}

}  // namespace

std::string toolkitVersionText(const std::string& name, int major, int minor, int micro) {
  std::string text = name + " " + std::to_string(major) + "." + std::to_string(minor);
  // For example, 3.2.0 gives "name 3.2", while 3.2.2 gives "name 3.2.2".
  if (micro != 0) text += "." + std::to_string(micro);
  return text;
}

std::string GetUserAgent() {
  const wxVersionInfo toolkit = wxGetLibraryVersionInfo();
  return toolkitVersionText(std::string(toolkit.GetName().utf8_str()), toolkit.GetMajor(),
                            toolkit.GetMinor(), toolkit.GetMicro()) +
         " for MRD " + kProgramVersion + " on " + std::string(wxGetOsDescription().utf8_str());
}

UpdateChecker::UpdateChecker(const std::string& host, bool test_mode, UpdateFetcher& fetcher)
    : m_host(host),
      m_testMode(test_mode),
      m_fetcher(fetcher),
      m_updateFound(false),
      m_upgradeFound(false) {}

UpdateChecker::~UpdateChecker() { Clear(); }

void UpdateChecker::Clear() {
  m_updateVersion.clear();
  m_upgradeVersion.clear();
  m_updateURI.clear();
  m_upgradeURI.clear();
  m_updateFileName.clear();
  m_upgradeFileName.clear();
  m_updateMessage.clear();
  m_upgradeMessage.clear();
  m_description.reset();
  m_reader.reset();
  m_updateFound = false;
  m_upgradeFound = false;
}

std::string UpdateChecker::GetUpdateUrl() const {
  if (m_host.empty()) return "";
  return "https://" + m_host + kUpdateDescriptionPath + (m_testMode ? kTestSuffix : "");
}

bool UpdateChecker::ReadDescription(const std::string& text) {
  // ReadDescription can be called without Fetch, which is what otherwise creates the reader.
  if (!m_reader) m_reader.reset(new JSONReader());
  bool parsed = false;
  std::unique_ptr<JSONValue> description(m_reader->parse(text, parsed));
  // On failure the kept description is left as it was.
  if (!parsed || !description) return false;
  m_description = std::move(description);
  return true;
}

bool IsUpdateHostAddress(const std::string& host, const std::string& uri) {
  if (host.empty()) return false;
  const wxString address = wxString::FromUTF8(uri);
  if (!IsLaunchableUrl(address)) return false;
  wxURI parsed;
  if (!parsed.Create(address) || parsed.HasUserInfo()) return false;
  wxString authority = parsed.GetServer();
  if (parsed.HasPort()) authority += ":" + parsed.GetPort();
  return parsed.GetScheme().Lower() == "https" &&
         authority.Lower() == wxString::FromUTF8(host).Lower();
}

void UpdateChecker::StoreMatch(const JSONValue& entry, bool upgrade,
                               const std::string& language) {
  // Dereferencing here is safe only because Evaluate checks isWellFormedEntry before calling
  // StoreMatch.
  const JSONValue& messages = *entry.getObjectValue("messages");
  const std::string uri = memberString(entry, "uri");
  // The c_str pointer of the temporary key stays valid until the end of this full expression.
  const std::string message = memberString(messages, messageKey(messages, language).c_str());
  if (upgrade) {
    m_upgradeURI = uri;
    m_upgradeVersion = memberString(entry, "version");
    m_upgradeMessage = message;
    m_upgradeFileName = lastPathPiece(uri);
    m_upgradeFound = true;
  } else {
    m_updateURI = uri;
    m_updateVersion = memberString(entry, "version");
    m_updateMessage = message;
    m_updateFileName = lastPathPiece(uri);
    m_updateFound = true;
  }
}

void UpdateChecker::CopyResults(bool& update_found, bool& upgrade_found,
                                std::string& update_version, std::string& upgrade_version,
                                std::string& update_message,
                                std::string& upgrade_message) const {
  update_found = m_updateFound;
  upgrade_found = m_upgradeFound;
  update_version = m_updateVersion;
  upgrade_version = m_upgradeVersion;
  update_message = m_updateMessage;
  upgrade_message = m_upgradeMessage;
}

bool UpdateChecker::Evaluate(const std::string& language) {
  if (!m_description) return false;
  // Only the "Win32" list is read; any other platform key is ignored.
  const JSONValue* entries = m_description->getObjectValue("Win32");
  if (entries == nullptr || entries->getKind() != kJSONList) return false;
  for (const std::unique_ptr<JSONValue>& entry : entries->getList()) {
    // Entries that are not objects are skipped, while a malformed object entry ends the whole
    // evaluation.
    if (entry->getKind() != kJSONObject) continue;
    if (!isWellFormedEntry(*entry)) return false;
    // The presence of "updatefrom" decides the kind, so an entry that has both keys counts as an
    // update and its "upgradefrom" is ignored.
    const bool upgrade = !entry->hasObjectKey("updatefrom");
    const JSONValue* versions = entry->getObjectValue(upgrade ? "upgradefrom" : "updatefrom");
    if (versions == nullptr) continue;
    bool matched = false;
    for (const std::unique_ptr<JSONValue>& version : versions->getList()) {
      // Returning false here leaves any matches already stored in the members and their found
      // flags set.
      if (version->getKind() != kJSONString) return false;
      if (version->getString() == kProgramVersion) {
        matched = true;
        break;
      }
    }
    // StoreMatch overwrites, so of several matching entries of one kind, the last one visited is
    // kept.
    if (matched && IsUpdateHostAddress(m_host, memberString(*entry, "uri"))) {
      StoreMatch(*entry, upgrade, language);
    }
  }
  return m_updateFound || m_upgradeFound;
}
