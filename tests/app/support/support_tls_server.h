/*
 * A web server on 127.0.0.1 for the update fetcher's tests, speaking TLS
 * with a certificate made for the test, or plain HTTP.
 *
 * TestCertificate makes a key and a self-signed certificate with openssl
 * for the given subject names ("IP:127.0.0.1", "DNS:localhost") in a
 * folder of its own; its certificate file is what a client trusts.
 *
 * LoopbackServer listens on a free port of 127.0.0.1 on a thread of its
 * own and serves one connection at a time: it reads the request up to its
 * empty line, records it, and writes what the responder answers for it,
 * then closes.  kStallReply keeps the connection open without a word
 * until the server goes; stallHandshake() has it accept connections and
 * never start TLS.  Destroying the server closes everything and joins.
 */
#ifndef SUPPORT_TLS_SERVER_H
#define SUPPORT_TLS_SERVER_H

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support_temp_folder.h"

class TestCertificate {
public:
  explicit TestCertificate(const std::string& subject_names);
  const std::string& certificateFile() const { return m_certificate; }
  const std::string& keyFile() const { return m_key; }
  bool ok() const { return m_ok; }

private:
  TempFolder m_folder;
  std::string m_certificate;
  std::string m_key;
  bool m_ok;
};

/* The responder's answer that holds the connection silently. */
extern const char kStallReply[];

/* A whole HTTP response with a body. */
std::string httpResponse(int status, const std::string& body,
                         const std::string& extra_headers = "", bool with_length = true);

class LoopbackServer {
public:
  typedef std::function<std::string(const std::string& request)> Responder;

  /* TLS with the certificate; null for plain HTTP. */
  LoopbackServer(const TestCertificate* certificate, Responder responder);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  /* Accept connections but never answer, not even the TLS handshake. */
  void stallHandshake() { m_stallHandshake = true; }

  int port() const { return m_port; }
  /* "127.0.0.1:" port. */
  std::string host() const;
  std::vector<std::string> requests() const;
  int connections() const { return m_connections; }

private:
  void run();
  void serve(int socket);

  Responder m_responder;
  void* m_context; /* SSL_CTX */
  int m_listener;
  int m_port;
  std::atomic<bool> m_stop;
  std::atomic<bool> m_stallHandshake;
  std::atomic<int> m_connections;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_requests;
  std::vector<int> m_held;
  std::thread m_thread;
};

#endif
