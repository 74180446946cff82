/*
 * The update description and its evaluation: update against upgrade, the
 * message chosen, malformed entries, version matching, entries visited in
 * the reader's delivered order (the reverse of the text), downloads only
 * from the update host; the request's address and User-Agent.
 */
#include <gtest/gtest.h>

#include <wx/utils.h>

#include <string>

#include "update_checker.h"
#include "update_fetcher.h"

namespace {

const char kHost[] = "updates.morphodrill.test";

/* Never asked: these tests read descriptions given as text. */
class NoFetcher : public UpdateFetcher {
public:
  // Reports a test failure if it is ever called, so a test that reaches the fetcher instead of
  // reading the given text shows up; returning false means nothing was fetched.
  bool Fetch(const std::string&, const std::string&, std::string&) override {
    ADD_FAILURE() << "fetched";
    return false;
  }
};

// Builds an https address under /download/ on kHost; for example uri("u.exe") ends in
// /download/u.exe, and that last segment is what GetUpdateFileName is expected to return.
std::string uri(const std::string& file) {
  return std::string("https://") + kHost + "/download/" + file;
}

/* An entry of the "Win32" list. */
std::string entry(const std::string& file, const std::string& version,
                  const std::string& from_key, const std::string& from_list,
                  const std::string& messages = "{\"en\": \"M\"}") {
  // Pastes the pieces into raw JSON with no escaping, so the file name, version and messages must
  // not hold stray quotes; from_list goes in unquoted, so callers quote each version themselves
  // and can also slip in elements that are not strings.
  return "{\"uri\": \"" + uri(file) + "\", \"version\": \"" + version +
         "\", \"messages\": " + messages + ", \"" + from_key + "\": [" + from_list + "]}";
}

// Puts the entries in the "Win32" list next to an "Other" list, so any effect of a non-Win32 list
// on the result would show up as a wrong outcome.
std::string description(const std::string& entries) {
  return "{\"Other\": [1, 2], \"Win32\": [" + entries + "]}";
}

// Holds every getter's value after one Evaluate call, so the table-driven tests can check a whole
// result from one helper.
struct Outcome {
  bool result;
  bool update;
  bool upgrade;
  std::string updateVersion;
  std::string upgradeVersion;
  std::string updateMessage;
  std::string upgradeMessage;
  std::string updateURI;
};

// Uses a fresh checker for each call, so no state carries over between cases; a description that
// fails to read is a test failure here, not a false result.
Outcome evaluate(const std::string& text, const std::string& language = "en") {
  NoFetcher fetcher;
  UpdateChecker checker(kHost, false, fetcher);
  EXPECT_TRUE(checker.ReadDescription(text)) << text;
  Outcome outcome;
  outcome.result = checker.Evaluate(language);
  outcome.update = checker.GetUpdateFound();
  outcome.upgrade = checker.GetUpgradeFound();
  outcome.updateVersion = checker.GetUpdateVersion();
  outcome.upgradeVersion = checker.GetUpgradeVersion();
  outcome.updateMessage = checker.GetUpdateMessage();
  outcome.upgradeMessage = checker.GetUpgradeMessage();
  outcome.updateURI = checker.GetUpdateURI();
  return outcome;
}

TEST(UpdateChecker, AnUpdateEntryFillsTheUpdateFields) {
  NoFetcher fetcher;
  UpdateChecker checker(kHost, false, fetcher);
  // Two versions are listed and only one of them has to match the running version.
  ASSERT_TRUE(checker.ReadDescription(
      description(entry("setup.exe", "1.9.0", "updatefrom", "\"1.7.0\", \"1.8.0\""))));
  EXPECT_TRUE(checker.Evaluate("en"));
  EXPECT_TRUE(checker.GetUpdateFound());
  EXPECT_FALSE(checker.GetUpgradeFound());
  EXPECT_EQ(checker.GetUpdateVersion(), "1.9.0");
  EXPECT_EQ(checker.GetUpdateURI(), uri("setup.exe"));
  EXPECT_EQ(checker.GetUpdateMessage(), "M");
  EXPECT_EQ(checker.GetUpdateFileName(), "setup.exe");
  // When only an update is found, every upgrade getter stays empty.
  EXPECT_EQ(checker.GetUpgradeVersion(), "");
  EXPECT_EQ(checker.GetUpgradeURI(), "");
  EXPECT_EQ(checker.GetUpgradeFileName(), "");

  /* Clear forgets everything. */
  checker.Clear();
  EXPECT_FALSE(checker.GetUpdateFound());
  EXPECT_EQ(checker.GetUpdateURI(), "");
  // After Clear, Evaluate finds nothing until a description is read again.
  EXPECT_FALSE(checker.Evaluate("en"));
}

TEST(UpdateChecker, UpdateAgainstUpgrade) {
  struct Case {
    std::string entries;
    bool update;
    bool upgrade;
  } const cases[] = {
      {entry("u.exe", "1.9.0", "updatefrom", "\"1.8.0\""), true, false},
      {entry("g.exe", "2.0.0", "upgradefrom", "\"1.8.0\""), false, true},
      /* Both lists: only "updatefrom" counts. */
      {"{\"uri\": \"" + uri("b.exe") +
           "\", \"version\": \"1.9.0\", \"messages\": {\"en\": \"M\"}, \"updatefrom\": "
           "[\"1.8.0\"], \"upgradefrom\": [\"1.8.0\"]}",
       true, false},
      {"{\"uri\": \"" + uri("b.exe") +
           "\", \"version\": \"1.9.0\", \"messages\": {\"en\": \"M\"}, \"updatefrom\": "
           "[\"1.7.0\"], \"upgradefrom\": [\"1.8.0\"]}",
       false, false},
      {entry("u.exe", "1.9.0", "updatefrom", "\"1.8.0\"") + ", " +
           entry("g.exe", "2.0.0", "upgradefrom", "\"1.8.0\""),
       true, true},
      /* Neither list: the entry is passed over. */
      {"{\"uri\": \"" + uri("n.exe") +
           "\", \"version\": \"1.9.0\", \"messages\": {\"en\": "
           "\"M\"}}, " +
           entry("u.exe", "1.9.0", "updatefrom", "\"1.8.0\""),
       true, false},
  };
  for (const Case& c : cases) {
    const Outcome outcome = evaluate(description(c.entries));
    // A true result means an update or an upgrade was found, and a false result means neither was.
    EXPECT_EQ(outcome.result, c.update || c.upgrade) << c.entries;
    EXPECT_EQ(outcome.update, c.update) << c.entries;
    EXPECT_EQ(outcome.upgrade, c.upgrade) << c.entries;
  }
}

// The asked language wins, then "en", then the first key in sorted byte order rather than text
// order: "de" beats "fr" either way round, and "Z" beats "b" because upper case sorts first;
// message text, markup included, is returned unchanged.
TEST(UpdateChecker, TheMessageOfTheLanguageElseEnglishElseTheFirstKey) {
  struct Case {
    const char* messages;
    const char* language;
    const char* chosen;
  } const cases[] = {
      {"{\"de\": \"A\", \"fr\": \"B\"}", "en", "A"},
      {"{\"fr\": \"B\", \"de\": \"A\"}", "en", "A"},
      {"{\"de\": \"A\", \"en\": \"E\"}", "en", "E"},
      {"{\"de\": \"A\", \"en\": \"E\", \"es\": \"S\"}", "es", "S"},
      {"{\"de\": \"A\", \"en\": \"E\"}", "es", "E"},
      {"{\"b\": \"lower\", \"Z\": \"upper\"}", "en", "upper"},
      {"{\"en\": \"<p>New: <b>faster</b></p>\"}", "en", "<p>New: <b>faster</b></p>"},
  };
  for (const Case& c : cases) {
    const Outcome outcome =
        evaluate(description(entry("u.exe", "1.9.0", "updatefrom", "\"1.8.0\"", c.messages)),
                 c.language);
    EXPECT_TRUE(outcome.result) << c.messages;
    EXPECT_EQ(outcome.updateMessage, c.chosen) << c.messages;
  }
}

// Versions are compared as exact strings against 1.8.0, the version the User-Agent test also
// expects, so neither spaces, a shorter form nor an extra zero match, and an empty list never
// does.
TEST(UpdateChecker, OnlyThisVersionExactlyMatches) {
  struct Case {
    const char* list;
    bool result;
  } const cases[] = {
      {"\"1.8.0\"", true},
      {"\"1.7.0\", \"1.8.0\", \"1.9.0\"", true},
      {"\"1.8\"", false},
      {"\" 1.8.0\"", false},
      {"\"1.8.0 \"", false},
      {"\"1.8.00\"", false},
      {"", false},
      /* A version that is no string fails the whole evaluation... */
      {"180", false},
      {"\"1.8.0\", 180", false},
      /* ...unless the match comes first in delivered order, which is the
       * reverse of the text: the list stops at its match. */
      {"180, \"1.8.0\"", true},
  };
  for (const Case& c : cases) {
    const Outcome outcome =
        evaluate(description(entry("u.exe", "1.9.0", "updatefrom", c.list)));
    // In "180, \"1.8.0\"" the reversed delivery visits "1.8.0" first, so the bad element is never
    // reached.
    EXPECT_EQ(outcome.result, c.result) << c.list;
  }
}

TEST(UpdateChecker, AMalformedEntryFailsTheWholeEvaluation) {
  const std::string good = entry("u.exe", "1.9.0", "updatefrom", "\"1.8.0\"");
  // Each of these lacks uri, version or messages, or has an empty messages object, or has messages
  // as an array instead of an object.
  const char* const malformed[] = {
      "{\"version\": \"1.9.0\", \"messages\": {\"en\": \"M\"}, \"updatefrom\": [\"1.8.0\"]}",
      "{\"uri\": \"https://updates.morphodrill.test/x\", \"messages\": {\"en\": \"M\"}}",
      "{\"uri\": \"https://updates.morphodrill.test/x\", \"version\": \"2\"}",
      "{\"uri\": \"https://updates.morphodrill.test/x\", \"version\": \"2\", \"messages\": {}}",
      ("{\"uri\": \"https://updates.morphodrill.test/x\", \"version\": \"2\", \"messages\": "
       "[\"M\"]}"),
  };
  for (const char* bad : malformed) {
    /* Before or after the matching entry, in either order. */
    EXPECT_FALSE(evaluate(description(good + ", " + bad)).result) << bad;
    // Both orders are checked, so an entry counts as malformed whether it is visited before or
    // after the matching one.
    EXPECT_FALSE(evaluate(description(std::string(bad) + ", " + good)).result) << bad;
  }
  /* Elements that are no objects are passed over. */
  EXPECT_TRUE(evaluate(description("1, \"text\", [], null, " + good + ", true")).result);
}

TEST(UpdateChecker, WithoutAWin32ListNothingMatches) {
  const char* const texts[] = {"{}",
                               "[]",
                               "{\"Win32\": {}}",
                               "{\"Win32\": \"x\"}",
                               "{\"win32\": [{}]}",
                               "{\"Win32\": []}",
                               "7"};
  // A missing Win32 key, a differently cased one, a Win32 value that is not a list, an empty list
  // or a top-level value that is not an object all read without error but evaluate to false.
  for (const char* text : texts) EXPECT_FALSE(evaluate(text).result) << text;
  NoFetcher fetcher;
  UpdateChecker checker(kHost, false, fetcher);
  // Text that is not complete JSON makes ReadDescription return false, as empty text does, and
  // nothing is then there to evaluate.
  EXPECT_FALSE(checker.ReadDescription("{\"Win32\": ["));
  EXPECT_FALSE(checker.ReadDescription(""));
  EXPECT_FALSE(checker.Evaluate("en"));
}

// Both entries match 1.8.0, so each visit overwrites the update fields; because the list arrives
// reversed, the entry written first is visited last and its version, message and address are kept.
TEST(UpdateChecker, TheEntryWrittenFirstWins) {
  /* The reader delivers the list last entry first; the entry visited last
   * stays, which is the first in the text. */
  const Outcome outcome = evaluate(description(
      entry("first.exe", "1.9.1", "updatefrom", "\"1.8.0\"", "{\"en\": \"first\"}") + ", " +
      entry("second.exe", "1.9.2", "updatefrom", "\"1.8.0\"", "{\"en\": \"second\"}")));
  EXPECT_EQ(outcome.updateVersion, "1.9.1");
  EXPECT_EQ(outcome.updateMessage, "first");
  EXPECT_EQ(outcome.updateURI, uri("first.exe"));
}

// The scheme and host are compared without regard to case, but the scheme must be https, and the
// host must match exactly: a longer host ending elsewhere, user info, a port, file addresses,
// relative names and empty text are all refused.
TEST(UpdateChecker, DownloadsComeOnlyFromTheUpdateHostOverHttps) {
  struct Case {
    std::string uri;
    bool matches;
  } const cases[] = {
      {"https://updates.morphodrill.test/setup.exe", true},
      {"HTTPS://Updates.Morphodrill.Test/setup.exe", true},
      {"http://updates.morphodrill.test/setup.exe", false},
      {"https://elsewhere.test/setup.exe", false},
      {"https://updates.morphodrill.test.elsewhere.test/setup.exe", false},
      {"https://user@updates.morphodrill.test/setup.exe", false},
      {"https://updates.morphodrill.test:8443/setup.exe", false},
      {"file:///tmp/setup.exe", false},
      {"setup.exe", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const std::string text =
        description("{\"uri\": \"" + c.uri +
                    "\", \"version\": \"1.9.0\", \"messages\": {\"en\": \"M\"}, "
                    "\"updatefrom\": [\"1.8.0\"]}");
    const Outcome outcome = evaluate(text);
    EXPECT_EQ(outcome.result, c.matches) << c.uri;
    // A refused address leaves the update address empty and the result false.
    EXPECT_EQ(outcome.updateURI, c.matches ? c.uri : "") << c.uri;
  }
  /* A host with a port takes addresses on that port only. */
  NoFetcher fetcher;
  // When the configured host carries a port, addresses must name that same port to match.
  UpdateChecker checker("127.0.0.1:8443", false, fetcher);
  ASSERT_TRUE(checker.ReadDescription(description(
      "{\"uri\": \"https://127.0.0.1:8443/s.exe\", \"version\": \"1.9.0\", \"messages\": "
      "{\"en\": \"M\"}, \"updatefrom\": [\"1.8.0\"]}")));
  EXPECT_TRUE(checker.Evaluate("en"));
  EXPECT_EQ(checker.GetUpdateFileName(), "s.exe");
}

/* What an offer may name, and what a link in its message may open: an
 * https address on the update host that the browser launcher takes. */
TEST(UpdateChecker, UpdateHostAddressesAreOnesTheBrowserTakes) {
  // An address passes only if it is https on the host and every byte is printable ASCII other than
  // a space; a percent escape passes, while a space, a tab, a DEL byte, a non-ASCII byte or a NUL
  // fails.
  const std::string host = "updates.morphodrill.test";
  struct Case {
    std::string uri;
    bool own;
  } const cases[] = {
      {"https://updates.morphodrill.test/setup.exe", true},
      {"https://updates.morphodrill.test/a%20b.exe", true},
      {"https://updates.morphodrill.test/a\"b.exe", true}, /* quoted as %22 */
      {"https://updates.morphodrill.test/a b.exe", false},
      {"https://updates.morphodrill.test/a\tb.exe", false},
      {std::string("https://updates.morphodrill.test/a\0b.exe", 40), false},
      {std::string("https://updates.morphodrill.test/setup.exe\0", 43), false},
      {"https://updates.morphodrill.test/setup.exe\x7f", false},
      {"https://updates.morphodrill.test/setup.exe\xc2\xa0", false},
      {"http://updates.morphodrill.test/setup.exe", false},
      {"quiz://spanish/choose/", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsUpdateHostAddress(host, c.uri), c.own) << c.uri;
    // An empty host accepts no address at all.
    EXPECT_FALSE(IsUpdateHostAddress("", c.uri)) << c.uri;
  }
}

TEST(UpdateChecker, TheRequest) {
  NoFetcher fetcher;
  // The request address is a fixed path on the host; the test flag appends ".test", and an empty
  // host gives an empty request address.
  EXPECT_EQ(UpdateChecker(kHost, false, fetcher).GetUpdateUrl(),
            "https://updates.morphodrill.test/updates/version1x/mrdesp/remote_esp.json");
  EXPECT_EQ(UpdateChecker(kHost, true, fetcher).GetUpdateUrl(),
            "https://updates.morphodrill.test/updates/version1x/mrdesp/remote_esp.json.test");
  EXPECT_EQ(UpdateChecker("", false, fetcher).GetUpdateUrl(), "");

  EXPECT_EQ(toolkitVersionText("wxWidgets", 3, 2, 2), "wxWidgets 3.2.2");
  // A zero micro number is dropped, so 3.1.0 is written "3.1" while 3.2.2 keeps all three parts.
  EXPECT_EQ(toolkitVersionText("wxWidgets", 3, 1, 0), "wxWidgets 3.1");
  const wxVersionInfo toolkit = wxGetLibraryVersionInfo();
  // The User-Agent is the toolkit text for the library version found at run time, then the program
  // name and version, then the operating system description.
  EXPECT_EQ(GetUserAgent(), toolkitVersionText("wxWidgets", toolkit.GetMajor(),
                                               toolkit.GetMinor(), toolkit.GetMicro()) +
                                " for MRD 1.8.0 on " +
                                std::string(wxGetOsDescription().utf8_str()));
}

}  // namespace
