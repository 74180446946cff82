/*
 * The update description over HTTPS, against a server on 127.0.0.1 with a
 * certificate made for the test and trusted through the fetcher's CA
 * option: a good description is read; an untrusted certificate, a
 * certificate for another name, plain http, a redirect to http, a body
 * over the limit, an error status and stalled servers each fail, saying
 * nothing, with their time-outs short for the test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support_tls_server.h"
#include "update_fetcher.h"

namespace {

// Sent as the User-Agent header and looked for verbatim in the recorded request.
const char kUserAgent[] = "wxWidgets 3.2.2 for MRD 1.8.0 on Test OS";
const char kPath[] = "/updates/version1x/mrdesp/remote_esp.json";
const char kDescription[] = "{\"Win32\": []}";

/* The path of the request line. */
std::string requestedPath(const std::string& request) {
  const size_t start = request.find(' ');
  const size_t end = request.find(' ', start + 1);
  // Takes the text between the first and second space of "GET /path HTTP/1.1". Text with no space
  // gives "".
  return start == std::string::npos ? "" : request.substr(start + 1, end - start - 1);
}

class HttpsFetcher : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
      unsetenv(name);
    }
    s_trusted = new TestCertificate("IP:127.0.0.1");
    s_other = new TestCertificate("IP:127.0.0.1");
    s_otherName = new TestCertificate("DNS:localhost");
  }
  static void TearDownTestSuite() {
    delete s_trusted;
    delete s_other;
    delete s_otherName;
  }

  void SetUp() override {
    // Stops each test early when openssl was missing or failed, rather than blaming the fetcher.
    ASSERT_TRUE(s_trusted->ok() && s_other->ok() && s_otherName->ok())
        << "openssl could not make the test certificates";
  }

  /* The trusted certificate and the default body limit.  Waits long
   * enough for a megabyte through TLS on a loaded machine under the
   * sanitizers, or, for a peer that stalls on purpose, short ones. */
  static HttpsFetchOptions options(const TestCertificate& trusted = *s_trusted,
                                   bool peer_stalls = false) {
    HttpsFetchOptions options;
    // A stalling peer gets 400 ms to connect and 1.2 s in all, so the timed-out cases end quickly.
    options.connectTimeoutMs = peer_stalls ? 400 : 5000;
    options.totalTimeoutMs = peer_stalls ? 1200 : 20000;
    options.caFile = trusted.certificateFile();
    return options;
  }

  /* Fetches without a word on the standard streams. */
  static bool fetchQuietly(HttpsUpdateFetcher& fetcher, const std::string& url,
                           std::string& body) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool fetched = fetcher.Fetch(url, kUserAgent, body);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    return fetched;
  }

  static TestCertificate* s_trusted;
  static TestCertificate* s_other;
  static TestCertificate* s_otherName;
};

TestCertificate* HttpsFetcher::s_trusted = nullptr;
TestCertificate* HttpsFetcher::s_other = nullptr;
TestCertificate* HttpsFetcher::s_otherName = nullptr;

// The usual responder: a 200 with the description and its Content-Length, whatever was requested.
std::string describe(const std::string&) { return httpResponse(200, kDescription); }

TEST_F(HttpsFetcher, ReadsAGoodDescription) {
  LoopbackServer server(s_trusted, describe);
  HttpsUpdateFetcher fetcher(options());
  std::string body;
  EXPECT_TRUE(fetchQuietly(fetcher, "https://" + server.host() + kPath, body));
  EXPECT_EQ(fetcher.GetLastFailure(), kFetchOk);
  EXPECT_EQ(body, kDescription);
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string request = server.requests()[0];
  // rfind at position 0 can only match at the start, so this checks a prefix.
  EXPECT_EQ(request.rfind(std::string("GET ") + kPath + " HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find(std::string("\r\nUser-Agent: ") + kUserAgent + "\r\n"),
            std::string::npos)
      << request;
  EXPECT_NE(request.find("\r\nHost: " + server.host() + "\r\n"), std::string::npos);
}

TEST_F(HttpsFetcher, FollowsRedirectsOverHttps) {
  LoopbackServer server(s_trusted, [](const std::string& request) {
    if (requestedPath(request) == "/moved") return httpResponse(200, kDescription);
    // Any other path gets a relative redirect to /moved on the same server, so the server records
    // two requests.
    return httpResponse(302, "", "Location: /moved\r\n");
  });
  HttpsUpdateFetcher fetcher(options());
  std::string body;
  EXPECT_TRUE(fetchQuietly(fetcher, "https://" + server.host() + kPath, body));
  EXPECT_EQ(body, kDescription);
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(HttpsFetcher, TakesABodyUpToTheLimit) {
  // Exactly the default maxBodyBytes, sent without Content-Length, so the fetcher has to count
  // bytes while reading up to the close.
  const std::string largest(1024 * 1024, 'x');
  LoopbackServer server(
      s_trusted, [&](const std::string&) { return httpResponse(200, largest, "", false); });
  HttpsUpdateFetcher fetcher(options());
  std::string body;
  EXPECT_TRUE(fetchQuietly(fetcher, "https://" + server.host() + kPath, body));
  EXPECT_EQ(body.size(), largest.size());
}

TEST_F(HttpsFetcher, FailuresAreSilentAndLeaveNoBody) {
  // One byte over the limit. It is sent both with and without Content-Length, to cover a refusal
  // based on the header and one based on counting.
  const std::string too_large(1024 * 1024 + 1, 'x');
  // Lives through the whole loop so the redirect case can point at it, and connections() at the
  // end shows that no case reached it.
  LoopbackServer plain(nullptr, describe);
  struct Case {
    const char* what;
    const TestCertificate* served; /* null: plain HTTP */
    const TestCertificate* trusted;
    LoopbackServer::Responder responder;
    bool stallHandshake;
    std::string scheme;
    eFetchFailure failure;
  };
  const Case cases[] = {
      {"untrusted certificate", s_trusted, s_other, describe, false, "https://",
       kFetchTlsFailure},
      {"certificate for another name", s_otherName, s_otherName, describe, false, "https://",
       kFetchTlsFailure},
      {"plain http", nullptr, s_trusted, describe, false, "http://", kFetchRefusedUrl},
      {"redirect to http", s_trusted, s_trusted,
       [&](const std::string&) {
         return httpResponse(302, "", "Location: http://" + plain.host() + kPath + "\r\n");
       },
       false, "https://", kFetchRefusedUrl},
      {"body over the limit, announced", s_trusted, s_trusted,
       [&](const std::string&) { return httpResponse(200, too_large); }, false, "https://",
       kFetchTooLarge},
      {"body over the limit, unannounced", s_trusted, s_trusted,
       [&](const std::string&) { return httpResponse(200, too_large, "", false); }, false,
       "https://", kFetchTooLarge},
      {"not found", s_trusted, s_trusted,
       [](const std::string&) { return httpResponse(404, kDescription); }, false, "https://",
       kFetchBadStatus},
      {"stalled handshake", s_trusted, s_trusted, describe, true, "https://", kFetchTimedOut},
      {"stalled answer", s_trusted, s_trusted, [](const std::string&) { return kStallReply; },
       false, "https://", kFetchTimedOut},
  };
  for (const Case& c : cases) {
    // A fresh server for each case. Destroying it at the end of the iteration also releases
    // stalled connections and ends stalled replies.
    LoopbackServer server(c.served, c.responder);
    if (c.stallHandshake) server.stallHandshake();
    // Only the cases that expect kFetchTimedOut get the short waits.
    HttpsUpdateFetcher fetcher(options(*c.trusted, c.failure == kFetchTimedOut));
    // Preset so that each failing case shows the fetcher empties the body, not merely leaves it
    // alone.
    std::string body = "left over";
    EXPECT_FALSE(fetchQuietly(fetcher, c.scheme + server.host() + kPath, body)) << c.what;
    EXPECT_EQ(fetcher.GetLastFailure(), c.failure) << c.what;
    EXPECT_EQ(body, "") << c.what;
  }
  /* Neither plain http nor the redirect to it ever reached the plain
   * server, which would have answered. */
  EXPECT_EQ(plain.connections(), 0);
}

TEST_F(HttpsFetcher, NoServerNoBody) {
  int port = 0;
  {
    // Destroyed before the fetch, so nothing in this test still listens on the port it had.
    LoopbackServer gone(s_trusted, describe);
    port = gone.port();
  }
  HttpsUpdateFetcher fetcher(options());
  std::string body;
  EXPECT_FALSE(
      fetchQuietly(fetcher, "https://127.0.0.1:" + std::to_string(port) + kPath, body));
  EXPECT_EQ(fetcher.GetLastFailure(), kFetchOtherFailure);
  // Empty, scheme-less, ftp and file URLs are refused as kFetchRefusedUrl, and the same fetcher
  // and body are reused across them.
  for (const char* url : {"", "127.0.0.1/x", "ftp://127.0.0.1/x", "file:///etc/passwd"}) {
    EXPECT_FALSE(fetchQuietly(fetcher, url, body)) << url;
    EXPECT_EQ(fetcher.GetLastFailure(), kFetchRefusedUrl) << url;
  }
}

TEST(HttpsFetchOptions, TheProgramsDefaults) {
  // These are the values options() keeps for peers that do not stall; it changes only caFile.
  const HttpsFetchOptions defaults;
  EXPECT_EQ(defaults.connectTimeoutMs, 5000);
  EXPECT_EQ(defaults.totalTimeoutMs, 20000);
  EXPECT_EQ(defaults.maxBodyBytes, 1024u * 1024u);
  EXPECT_EQ(defaults.caFile, "");
}

}  // namespace
