/*
 * The loopback web server of the fetcher's tests (support_tls_server.h).
 */
#include "support_tls_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

const char kStallReply[] = "\x01stall";

TestCertificate::TestCertificate(const std::string& subject_names)
    : m_certificate(m_folder.file("certificate.pem")), m_key(m_folder.file("key.pem")) {
  // Runs the openssl tool to make an unencrypted P-256 key and a self-signed certificate valid for
  // two days, with the subject names placed directly in subjectAltName. The paths are
  // single-quoted for the shell, and the tool's error output is discarded.
  const std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
      " -subj /CN=morphodrill-test -addext subjectAltName=" +
      subject_names + " -keyout '" + m_key + "' -out '" + m_certificate + "' 2>/dev/null";
  // ok() only reports whether the command exited with status 0; the files it wrote are not
  // checked.
  m_ok = std::system(command.c_str()) == 0;
}

// The reason phrase is always "Status". Without with_length, no Content-Length is sent, so the
// client finds the end of the body only when the server closes. For 200 and "ab", the result is
// "HTTP/1.1 200 Status\r\nContent-Length: 2\r\nConnection: close\r\n\r\nab".
std::string httpResponse(int status, const std::string& body, const std::string& extra_headers,
                         bool with_length) {
  std::string response = "HTTP/1.1 " + std::to_string(status) + " Status\r\n" + extra_headers;
  if (with_length) response += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return response + "Connection: close\r\n\r\n" + body;
}

namespace {

/* Reads until the request's empty line (or the peer stops). */
template <typename ReadFunction>
std::string readRequest(ReadFunction read_some) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    const int got = read_some(buffer, sizeof buffer);
    // Zero or a negative value ends reading with what has arrived so far. That happens when the
    // peer closes, on an error, or when the five-second receive limit set in serve expires.
    if (got <= 0) break;
    request.append(buffer, static_cast<size_t>(got));
  }
  return request;
}

}  // namespace

LoopbackServer::LoopbackServer(const TestCertificate* certificate, Responder responder)
    : m_responder(std::move(responder)),
      m_context(nullptr),
      m_listener(-1),
      m_port(0),
      m_stop(false),
      m_stallHandshake(false),
      m_connections(0) {
  /* A client that gives up mid-answer must not end the test program. */
  std::signal(SIGPIPE, SIG_IGN);
  if (certificate != nullptr) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_file(context, certificate->certificateFile().c_str(),
                                 SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(context, certificate->keyFile().c_str(), SSL_FILETYPE_PEM);
    m_context = context;
  }
  m_listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port. getsockname reads it back, so port() and host() are
  // valid before the thread starts.
  address.sin_port = 0;
  bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(m_listener, 8);
  socklen_t length = sizeof address;
  getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
  m_port = ntohs(address.sin_port);
  m_thread = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer() {
  // m_stop ends the 20 ms poll loop and a stalled reply's wait, so join returns promptly.
  m_stop = true;
  m_thread.join();
  // Connections held by stallHandshake are closed only here, so their clients hear nothing until
  // the server is destroyed.
  for (int socket : m_held) close(socket);
  close(m_listener);
  if (m_context != nullptr) SSL_CTX_free(static_cast<SSL_CTX*>(m_context));
}

std::string LoopbackServer::host() const { return "127.0.0.1:" + std::to_string(m_port); }

std::vector<std::string> LoopbackServer::requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

void LoopbackServer::run() {
  while (!m_stop) {
    pollfd waiting = {m_listener, POLLIN, 0};
    if (poll(&waiting, 1, 20) <= 0) continue;
    const int connection = accept(m_listener, nullptr, nullptr);
    if (connection < 0) continue;
    ++m_connections;
    // The socket is kept open but never read from and never handshaken.
    if (m_stallHandshake) {
      m_held.push_back(connection);
      continue;
    }
    serve(connection);
  }
}

void LoopbackServer::serve(int connection) {
  timeval limit = {5, 0};
  setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  SSL* tls = nullptr;
  if (m_context != nullptr) {
    tls = SSL_new(static_cast<SSL_CTX*>(m_context));
    SSL_set_fd(tls, connection);
    if (SSL_accept(tls) != 1) {
      SSL_free(tls);
      ERR_clear_error();
      close(connection);
      return;
    }
  }
  const std::string request = readRequest([&](char* buffer, int size) {
    return tls != nullptr ? SSL_read(tls, buffer, size)
                          : static_cast<int>(recv(connection, buffer, size, 0));
  });
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(request);
  }
  const std::string response = m_responder(request);
  // Compared as a C string, so only a reply exactly equal to the marker stalls. While it stalls,
  // this thread accepts no other connection.
  if (response == kStallReply) {
    while (!m_stop) usleep(10000);
  } else {
    size_t sent = 0;
    while (sent < response.size()) {
      // At most 64 KiB goes into each call. A zero or failed write, such as from a client that has
      // gone away, abandons the rest; SIGPIPE is ignored, so this does not kill the program.
      const int size = static_cast<int>(std::min<size_t>(response.size() - sent, 65536));
      const int wrote =
          tls != nullptr
              ? SSL_write(tls, response.data() + sent, size)
              : static_cast<int>(send(connection, response.data() + sent, size, MSG_NOSIGNAL));
      if (wrote <= 0) break;
      sent += static_cast<size_t>(wrote);
    }
  }
  if (tls != nullptr) {
    SSL_shutdown(tls);
    SSL_free(tls);
    ERR_clear_error();
  }
  close(connection);
}
