/*
 * Fetching the update description from the update server.
 *
 * The update check (update_checker.h) asks an UpdateFetcher for one
 * document.  The program's fetcher speaks HTTPS through libcurl and
 * nothing else: the certificate and the host name are checked, redirects
 * are followed only to https addresses, the connection must stand within
 * the connect time-out and the whole transfer end within the total one,
 * and a body larger than the limit fails the fetch.  Only a 200 answer
 * counts.  Failures are silent: the fetcher writes nothing anywhere; the
 * reason is kept for whoever wants to look.
 *
 * The application state may name a fetcher of its own (tests); otherwise
 * MRDApp::GetUpdateFetcher answers the HTTPS one with the default options.
 */
#ifndef UPDATE_FETCHER_H
#define UPDATE_FETCHER_H

#include <cstddef>
#include <memory>
#include <string>

struct HttpsFetchOptions {
  long connectTimeoutMs = 5000;
  long totalTimeoutMs = 20000;
  size_t maxBodyBytes = 1024 * 1024;
  /* A file of trusted certificates in place of the system's; empty: the
   * system's. */
  std::string caFile;
};

/* Why a fetch failed. */
enum eFetchFailure {
  kFetchOk = 0,
  kFetchRefusedUrl,  /* not an https address */
  kFetchTimedOut,    /* a time-out ran out */
  kFetchTooLarge,    /* the body passed the limit */
  kFetchBadStatus,   /* an answer other than 200 */
  kFetchTlsFailure,  /* the certificate or the host name did not check */
  kFetchOtherFailure /* refused connection, broken transfer, ... */
};

class UpdateFetcher {
public:
  virtual ~UpdateFetcher();

  /* The body at the address, with the header "User-Agent" set to the
   * text; false when anything failed (the body is then empty). */
  virtual bool Fetch(const std::string& url, const std::string& user_agent,
                     std::string& body) = 0;
};

class HttpsUpdateFetcher : public UpdateFetcher {
public:
  explicit HttpsUpdateFetcher(const HttpsFetchOptions& options = HttpsFetchOptions());

  bool Fetch(const std::string& url, const std::string& user_agent,
             std::string& body) override;

  /* The reason of the last fetch's failure; kFetchOk after a success. */
  eFetchFailure GetLastFailure() const { return m_lastFailure; }

private:
  HttpsFetchOptions m_options;
  eFetchFailure m_lastFailure;
};

/* An HttpsUpdateFetcher with the default options. */
std::unique_ptr<UpdateFetcher> makeHttpsUpdateFetcher();

#endif
