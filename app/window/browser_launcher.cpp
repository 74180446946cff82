/*
 * Opening a web address in the user's browser (browser_launcher.h).
 */
#include "browser_launcher.h"

#include <wx/uri.h>
#include <wx/utils.h>

namespace {

class SystemBrowserLauncher : public BrowserLauncher {
public:
  bool Launch(const wxString& url) override {
    const wxString command = "xdg-open";
    // An argument vector, not a command line, so no shell reads the address; wxExecute with
    // wxEXEC_ASYNC answers the new process's id, or 0 when it could not start one.
    const wchar_t* argv[] = {command.wc_str(), url.wc_str(), nullptr};
    return wxExecute(argv, wxEXEC_ASYNC) > 0;
  }
};

bool isBlankOrControl(wxUniChar c) {
  // Space and the C0 controls (0x00-0x20), DEL, the C1 controls, the no-break space, and the line
  // and paragraph separators.
  const wxUint32 code = c.GetValue();
  return code <= 0x20 || code == 0x7f || (code >= 0x80 && code <= 0x9f) || code == 0xa0 ||
         code == 0x2028 || code == 0x2029;
}

}  // namespace

BrowserLauncher::~BrowserLauncher() = default;

std::unique_ptr<BrowserLauncher> makeSystemBrowserLauncher() {
  return std::unique_ptr<BrowserLauncher>(new SystemBrowserLauncher());
}

bool IsBrowsableUrl(const wxString& url) {
  // Every character is checked before the address is parsed as a URI.
  for (const wxUniChar c : url) {
    if (isBlankOrControl(c)) return false;
  }
  wxURI uri;
  if (!uri.Create(url) || !uri.HasScheme() || !uri.HasServer()) return false;
  const wxString scheme = uri.GetScheme().Lower();
  return (scheme == "http" || scheme == "https") && !uri.GetServer().empty();
}

wxString QuoteForBrowser(const wxString& url) {
  wxString quoted = url;
  quoted.Replace("\"", "%22");
  return quoted;
}

// The quoted form is checked because it is the very string that LaunchBrowser hands to the
// launcher.
bool IsLaunchableUrl(const wxString& url) { return IsBrowsableUrl(QuoteForBrowser(url)); }

bool LaunchBrowser(BrowserLauncher& launcher, const wxString& url) {
  return IsLaunchableUrl(url) && launcher.Launch(QuoteForBrowser(url));
}
