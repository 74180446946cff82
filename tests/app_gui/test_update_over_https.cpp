/*
 * The update check against an update server on 127.0.0.1 that speaks
 * HTTPS with a certificate of the test's own: what an offer's message and
 * its download address may open.  The browser goes only to https
 * addresses on the update host, and an address it would refuse is never
 * offered.
 */
#include <gtest/gtest.h>

#include <wx/dialog.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gui_test.h"
#include "mrd_app.h"
#include "my_html_window.h"
#include "settings_store.h"
#include "support_main_window.h"
#include "support_tls_server.h"
#include "update_fetcher.h"
#include "veskhtml/layout/cell.h"

namespace {

typedef std::vector<wxString> Titles;

std::string entry(const std::string& uri, const std::string& message) {
  return "{\"uri\": \"" + uri + "\", \"version\": \"1.9.0\", \"messages\": {\"en\": \"" +
         message + "\"}, \"updatefrom\": [\"1.8.0\"]}";
}

/* The first page view among the window's descendants. */
MyHtmlWindow* findPageView(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (MyHtmlWindow* page = dynamic_cast<MyHtmlWindow*>(child)) return page;
    if (MyHtmlWindow* page = findPageView(child)) return page;
  }
  return nullptr;
}

/* The user at the offer: clicks the link of every word in turn, then
 * declines. */
class LinkClicker : public DialogHook {
public:
  explicit LinkClicker(const std::vector<std::string>& words) : m_words(words) {}

  int Enter(wxDialog* dialog) override {
    MyHtmlWindow* page = findPageView(dialog);
    if (page != nullptr) {
      for (const std::string& word : m_words) {
        const VeskHtmlCell* cell = findWordCell(*page, word);
        if (cell == nullptr || cell->GetLink() == nullptr) {
          missing.push_back(word);
          continue;
        }
        page->NotifyLinkClicked(*cell->GetLink());
      }
    }
    DialogHook::Enter(dialog);
    return wxID_CANCEL;
  }

  std::vector<std::string> missing;

private:
  std::vector<std::string> m_words;
};

class UpdateOverHttps : public MainWindowFixture {
protected:
  UpdateOverHttps()
      : m_certificate("IP:127.0.0.1"), m_server(&m_certificate, [this](const std::string&) {
          return httpResponse(200, m_description);
        }) {
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
      unsetenv(name);
    }
    HttpsFetchOptions options;
    options.caFile = m_certificate.certificateFile();
    m_state.m_updateFetcher.reset(new HttpsUpdateFetcher(options));
    m_fetcher = nullptr; /* gone with the scripted one */
    m_host = m_server.host();
    WriteSetting("/Update/Host", wxString::FromUTF8(m_host));
  }

  void SetUp() override { ASSERT_TRUE(m_certificate.ok()) << "openssl made no certificate"; }

  std::string own(const std::string& path) const { return "https://" + m_host + path; }

  TestCertificate m_certificate;
  std::string m_description;
  LoopbackServer m_server;
  std::string m_host;
};

/* A link in the message opens the browser only on an https address of the
 * update host; any other address, and any page of the program's own, does
 * nothing: the main window stays where it is. */
TEST_F(UpdateOverHttps, LinksInAnOfferOpenOnlyTheUpdateHost) {
  const std::string message =
      "<p><a href='" + own("/notes.html") + "'>notes</a> <a href='http://" + m_host +
      "/plain.html'>plain</a> <a href='https://elsewhere.test/x.html'>elsewhere</a> "
      "<a href='http://elsewhere.test/y.html'>away</a> <a href='quiz://spanish/choose/'>"
      "quiz</a> <a href='statistics://'>statistics</a> <a href='home:'>home</a> "
      "<a href='https://user@" +
      m_host + "/z.html'>user</a> <a href='" + own("/a b.html") + "'>blank</a></p>";
  m_description = "{\"Win32\": [" + entry(own("/u/update-1.9.0.exe"), message) + "]}";
  const std::vector<std::string> history_before = history();
  const std::string text_before = shownText();

  LinkClicker user(
      {"notes", "plain", "elsewhere", "away", "quiz", "statistics", "home", "user", "blank"});
  command(ID_CHECK_FOR_UPDATE);
  PumpEvents();

  EXPECT_EQ(user.titles(), (Titles{"Update available"}));
  EXPECT_TRUE(user.missing.empty());
  EXPECT_EQ(m_launcher->urls, (std::vector<wxString>{wxString::FromUTF8(own("/notes.html"))}));
  EXPECT_EQ(history(), history_before);
  EXPECT_EQ(shownText(), text_before);
  EXPECT_EQ(m_server.connections(), 1);
}

/* An entry whose download address the browser would refuse (a blank, a
 * NUL, a tab in it) is not offered; the same address without them is. */
TEST_F(UpdateOverHttps, AnAddressTheBrowserRefusesIsNotOffered) {
  const struct {
    std::string uri;
    bool offered;
  } cases[] = {
      {own("/u/update-1.9.0.exe"), true},         {own("/u/update 1.9.0.exe"), false},
      {own("/u/update-1.9.0.exe\\u0000"), false}, {own("/u/update\\u0000.exe"), false},
      {own("/u/update\\t1.9.0.exe"), false},      {own("/u/update-1.9.0.exe "), false},
  };
  for (const auto& c : cases) {
    m_description = "{\"Win32\": [" + entry(c.uri, "<p>An update</p>") + "]}";
    DialogHook user;
    user.answer(wxID_CANCEL);
    command(ID_CHECK_FOR_UPDATE);
    EXPECT_EQ(user.titles(),
              c.offered ? Titles{"Update available"} : Titles{"No Update Available"})
        << c.uri;
    EXPECT_TRUE(m_launcher->urls.empty()) << c.uri;
  }
  EXPECT_EQ(m_server.connections(), 6);
}

}  // namespace
