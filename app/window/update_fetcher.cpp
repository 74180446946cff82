/*
 * The update description over HTTPS through libcurl (update_fetcher.h).
 */
#include "update_fetcher.h"

#include <curl/curl.h>

#include <mutex>

namespace {

const char kHttpsPrefix[] = "https://";

void initialiseCurlOnce() {
  // call_once runs curl_global_init exactly once per process, even with concurrent callers, and
  // before the first easy handle is made.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

/* What the write callback works on. */
struct Download {
  std::string* body;
  size_t limit;
  bool tooLarge;
};

// libcurl delivers size times count bytes per call; returning fewer than that makes it abort with
// a write error. For example, with the limit at 1048576 and 1048000 bytes already stored, a
// 1000-byte chunk fails.
size_t appendBody(char* data, size_t size, size_t count, void* user) {
  Download* download = static_cast<Download*>(user);
  const size_t bytes = size * count;
  if (download->body->size() + bytes > download->limit) {
    download->tooLarge = true;
    return 0; /* ends the transfer with a write error */
  }
  download->body->append(data, bytes);
  return bytes;
}

eFetchFailure failureOf(CURLcode code, bool too_large) {
  // This is checked before the code because a body cut off by appendBody reaches here as a write
  // error.
  if (too_large) return kFetchTooLarge;
  switch (code) {
    case CURLE_OK:
      return kFetchOk;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return kFetchRefusedUrl;
    case CURLE_OPERATION_TIMEDOUT:
      return kFetchTimedOut;
    // libcurl reports this one when the server announces a length above CURLOPT_MAXFILESIZE_LARGE,
    // before any body arrives.
    case CURLE_FILESIZE_EXCEEDED:
      return kFetchTooLarge;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
      return kFetchTlsFailure;
    default:
      return kFetchOtherFailure;
  }
}

/* Starts with "https://", letter case ignored. */
bool isHttpsUrl(const std::string& url) {
  // sizeof counts the terminator, so the prefix is 8 characters long.
  if (url.size() < sizeof kHttpsPrefix - 1) return false;
  for (size_t i = 0; i + 1 < sizeof kHttpsPrefix; ++i) {
    const char c = url[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != kHttpsPrefix[i]) return false;
  }
  return true;
}

}  // namespace

UpdateFetcher::~UpdateFetcher() = default;

HttpsUpdateFetcher::HttpsUpdateFetcher(const HttpsFetchOptions& options)
    : m_options(options), m_lastFailure(kFetchOk) {}

bool HttpsUpdateFetcher::Fetch(const std::string& url, const std::string& user_agent,
                               std::string& body) {
  // Cleared first so that every failure path, including the early ones, leaves the body empty.
  body.clear();
  // Refused before libcurl is touched, so a wrong scheme never opens a connection.
  if (!isHttpsUrl(url)) {
    m_lastFailure = kFetchRefusedUrl;
    return false;
  }
  initialiseCurlOnce();
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    m_lastFailure = kFetchOtherFailure;
    return false;
  }
  Download download = {&body, m_options.maxBodyBytes, false};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // The protocol lists keep both the first request and every redirect on https, and
  // CURLOPT_MAXREDIRS stops the chain after 5 hops.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  // A value of 2 makes libcurl check that the certificate names the host.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!m_options.caFile.empty())
    curl_easy_setopt(curl, CURLOPT_CAINFO, m_options.caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, m_options.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, m_options.totalTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(m_options.maxBodyBytes));
  // This stops libcurl from using signals for its time-outs, which matters when a process is
  // multi-threaded.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, user_agent.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);

  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  // The status is read before cleanup frees the handle; with redirects followed, it is the final
  // answer's status.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);

  m_lastFailure = failureOf(code, download.tooLarge);
  // A transfer that succeeded but answered, for example, 404 still fails, and its body is dropped.
  if (m_lastFailure == kFetchOk && status != 200) m_lastFailure = kFetchBadStatus;
  if (m_lastFailure != kFetchOk) body.clear();
  return m_lastFailure == kFetchOk;
}

std::unique_ptr<UpdateFetcher> makeHttpsUpdateFetcher() {
  return std::unique_ptr<UpdateFetcher>(new HttpsUpdateFetcher());
}
