/*
 * What may reach the browser: http and https addresses with a host and
 * nothing blank or controlling in them, double quotes as "%22"; and that
 * the launcher's answer is the caller's.
 */
#include <gtest/gtest.h>

#include <vector>

#include "browser_launcher.h"

namespace {

// Records each URL it is handed and answers m_starts. Tests can then see exactly what
// LaunchBrowser passed on and whether its result is the launcher's.
class RecordingLauncher : public BrowserLauncher {
public:
  explicit RecordingLauncher(bool starts) : m_starts(starts) {}
  bool Launch(const wxString& url) override {
    m_urls.push_back(url);
    return m_starts;
  }
  bool m_starts;
  std::vector<wxString> m_urls;
};

TEST(BrowserLauncher, OnlyWebAddressesWithAHost) {
  struct Case {
    const char* url;
    bool browsable;
  } const cases[] = {
      {"http://morphodrill.org/", true},
      {"https://morphodrill.org/download/setup.exe", true},
      {"HTTP://Example.org/a?b=c#d", true},
      {"http://127.0.0.1:8080/x", true},
      {"http://morphodrill.org/a%22b", true},
      {"ftp://morphodrill.org/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:someone@example.org", false},
      {"http:///path-without-host", false},
      {"http:", false},
      {"", false},
      {"morphodrill.org", false},
      {"-x http://morphodrill.org/", false},
      {"http://morphodrill.org/a b", false},
      {"http://morphodrill.org/\ta", false},
      {"http://morphodrill.org/\na", false},
      {"http://morphodrill.org/\x7f", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsBrowsableUrl(c.url), c.browsable) << c.url;
  // Multibyte UTF-8 characters in the path are checked as well as ASCII ones, and both are
  // expected to be refused.
  EXPECT_FALSE(IsBrowsableUrl(wxString::FromUTF8("http://morphodrill.org/\xc2\x85")));
  EXPECT_FALSE(IsBrowsableUrl(wxString::FromUTF8("http://morphodrill.org/\xe2\x80\xa8")));
}

TEST(BrowserLauncher, QuotesBecomePercent22AndTheRestStays) {
  EXPECT_EQ(QuoteForBrowser("http://x.org/a\"b\"c"), "http://x.org/a%22b%22c");
  // Percent signs and single quotes stay as they are, so an existing escape like %41 is not
  // encoded again; only double quotes change.
  EXPECT_EQ(QuoteForBrowser("http://x.org/%41?q='1'"), "http://x.org/%41?q='1'");
}

TEST(BrowserLauncher, HandsOnOnlyWhatItAccepts) {
  RecordingLauncher starts(true);
  // Accepted, and the launcher receives the quoted form. The next two URLs are refused before they
  // reach it, so exactly one URL is recorded.
  EXPECT_TRUE(LaunchBrowser(starts, "http://x.org/\"quoted\""));
  EXPECT_FALSE(LaunchBrowser(starts, "file:///etc/passwd"));
  EXPECT_FALSE(LaunchBrowser(starts, "http://x.org/a b"));
  ASSERT_EQ(starts.m_urls.size(), 1u);
  EXPECT_EQ(starts.m_urls[0], "http://x.org/%22quoted%22");

  RecordingLauncher fails(false);
  // An accepted URL is still handed over once, and LaunchBrowser returns the launcher's false.
  EXPECT_FALSE(LaunchBrowser(fails, "https://x.org/"));
  EXPECT_EQ(fails.m_urls.size(), 1u);
}

}  // namespace
