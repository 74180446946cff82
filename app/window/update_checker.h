/*
 * UpdateChecker: one check whether a newer version of the program is
 * offered, and the download step of an accepted offer.
 *
 * The check fetches the update description, a JSON document, from
 * "https://" + the update host + "/updates/version1x/mrdesp/remote_esp.json"
 * (+ ".test" in test mode), with the header "User-Agent" of GetUserAgent.
 * The description's "Win32" list holds entries with "uri", "version",
 * "messages" (language code to page text) and "updatefrom" or
 * "upgradefrom" (the versions it updates or upgrades).  Evaluate visits
 * the entries in the order the engine's reader delivers them, the reverse
 * of the text, so of two matching entries of one kind the one written
 * first wins; an entry that lacks "uri", "version" or a non-empty
 * "messages" object, or lists a version that is no string, fails the
 * whole evaluation.  An entry whose "uri" is not an https address on the
 * update host that the browser launcher takes (IsUpdateHostAddress)
 * matches nothing: the program only ever sends the browser to its own
 * server, and offers nothing it cannot open.
 *
 * With no update host nothing is fetched and nothing connects: every
 * check answers false.  Failures of the fetch are silent.
 *
 * MRDApp makes a new checker for every check (mrd_app.h) and keeps the
 * last one.  Fetch, Check and Run show dialogs (the progress dialog, the
 * offers and their instructions) and live with the program's windows; the
 * rest needs no display.
 */
#ifndef UPDATE_CHECKER_H
#define UPDATE_CHECKER_H

#include <memory>
#include <string>

#include <wx/string.h>

#include "monadex/foundation/json.h"
#include "monadex/foundation/json_reader.h"

class UpdateFetcher;

/* The description's path on the update server. */
extern const char kUpdateDescriptionPath[];

/* "%s for MRD %s on %s" with the toolkit's name and version ("wxWidgets
 * 3.2.2": major.minor, and ".micro" when that is not 0), the program's
 * version and the toolkit's description of the system. */
std::string GetUserAgent();

/* Whether the address may go to the browser on the update host's
 * behalf: an https address whose authority is the host (letter case
 * ignored, with the host's port if it has one), without user information,
 * and one that LaunchBrowser hands on (IsLaunchableUrl).  Never with an
 * empty host.  The download address of an offer and every link in an
 * offer's message must pass. */
bool IsUpdateHostAddress(const std::string& host, const std::string& uri);

/* The toolkit's name and version as GetUserAgent writes them. */
std::string toolkitVersionText(const std::string& name, int major, int minor, int micro);

class UpdateChecker {
public:
  /* A check against the host ("" for none) through the fetcher, which
   * must outlive the checker. */
  UpdateChecker(const std::string& host, bool test_mode, UpdateFetcher& fetcher);
  ~UpdateChecker();

  UpdateChecker(const UpdateChecker&) = delete;
  UpdateChecker& operator=(const UpdateChecker&) = delete;

  /* Forgets the description and every result. */
  void Clear();

  /* The description's address; "" without a host. */
  std::string GetUpdateUrl() const;

  /* Fetches the description and evaluates it for the language; true when
   * an update or an upgrade matched.  Unless silent, a progress dialog
   * shows while the server is asked. */
  bool Fetch(const std::string& language, bool silent);

  /* Reads the text as the description; false (and nothing kept) when it
   * does not parse. */
  bool ReadDescription(const std::string& text);

  /* Evaluates the kept description; see the file's comment. */
  bool Evaluate(const std::string& language);

  /* Fetch, not silent, and the six results copied out on true. */
  bool Check(const std::string& language, bool& update_found, bool& upgrade_found,
             std::string& update_version, std::string& upgrade_version,
             std::string& update_message, std::string& upgrade_message);

  /* The six results: found flags, versions and messages. */
  void CopyResults(bool& update_found, bool& upgrade_found, std::string& update_version,
                   std::string& upgrade_version, std::string& update_message,
                   std::string& upgrade_message) const;

  /* Checks again, asks the user and starts the browser on the download
   * address of the offered kind; true when the browser started. */
  bool Run(const std::string& language, bool upgrade);

  bool GetUpdateFound() const { return m_updateFound; }
  bool GetUpgradeFound() const { return m_upgradeFound; }
  const std::string& GetUpdateVersion() const { return m_updateVersion; }
  const std::string& GetUpgradeVersion() const { return m_upgradeVersion; }
  const std::string& GetUpdateURI() const { return m_updateURI; }
  const std::string& GetUpgradeURI() const { return m_upgradeURI; }
  const wxString& GetUpdateFileName() const { return m_updateFileName; }
  const wxString& GetUpgradeFileName() const { return m_upgradeFileName; }
  const std::string& GetUpdateMessage() const { return m_updateMessage; }
  const std::string& GetUpgradeMessage() const { return m_upgradeMessage; }

private:
  /* Keeps the match of the entry under its kind. */
  void StoreMatch(const JSONValue& entry, bool upgrade, const std::string& language);

  std::string m_host;
  bool m_testMode;
  UpdateFetcher& m_fetcher;

  std::string m_updateVersion;
  std::string m_upgradeVersion;
  std::string m_updateURI;
  std::string m_upgradeURI;
  wxString m_updateFileName;
  wxString m_upgradeFileName;
  std::unique_ptr<JSONValue> m_description;
  std::unique_ptr<JSONReader> m_reader;
  bool m_updateFound;
  bool m_upgradeFound;
  std::string m_updateMessage;
  std::string m_upgradeMessage;
};

#endif
