#include "streams/net/FakeWebServer.h"

#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace net_test {

namespace {

int OpenListener(uint16_t& port, int backlog) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listener, backlog) != 0) {
    ::close(listener);
    throw std::runtime_error("bind/listen");
  }
  socklen_t size = sizeof(address);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  port = ntohs(address.sin_port);
  return listener;
}

size_t HeaderEnd(const std::string& data) {
  const size_t lf = data.find("\n\n");
  const size_t crlf = data.find("\r\n\r\n");
  if (lf != std::string::npos && (crlf == std::string::npos || lf < crlf)) return lf + 2;
  if (crlf != std::string::npos) return crlf + 4;
  return std::string::npos;
}

size_t ContentLength(const std::string& header) {
  std::string lower = header;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t at = lower.find("content-length:");
  if (at == std::string::npos) return 0;
  return static_cast<size_t>(std::strtoul(header.c_str() + at + 15, nullptr, 10));
}

}  // namespace

FakeWebServer::FakeWebServer(std::vector<Exchange> script, SSL_CTX* tls) : script_(std::move(script)), tls_(tls) {
  if (tls_ != nullptr) SSL_CTX_up_ref(tls_);
  listener_ = OpenListener(port_, 16);
  if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  thread_ = std::thread([this] { Run(); });
}

FakeWebServer::~FakeWebServer() {
  const char byte = 1;
  (void)!::write(wake_[1], &byte, 1);
  thread_.join();
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
  if (tls_ != nullptr) SSL_CTX_free(tls_);
}

std::vector<std::string> FakeWebServer::Requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<std::string> FakeWebServer::WaitForRequests(size_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  served_.wait_for(lock, std::chrono::seconds(5), [&] { return requests_.size() >= count; });
  return requests_;
}

int FakeWebServer::ConnectionCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

void FakeWebServer::Run() {
  // A client that hangs up early must not kill the test run.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  for (const Exchange& exchange : script_) {
    pollfd waits[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN) != 0) return;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return;
    timeval limit{5, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    if (exchange.closeAtOnce) {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.emplace_back();
      ++connections_;
      served_.notify_all();
    } else {
      Serve(connection, exchange);
    }
    ::close(connection);
  }
}

void FakeWebServer::Serve(int connection, const Exchange& exchange) {
  SSL* ssl = nullptr;
  if (tls_ != nullptr) {
    ssl = SSL_new(tls_);
    SSL_set_fd(ssl, connection);
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.emplace_back();
      ++connections_;
      served_.notify_all();
      return;
    }
  }
  auto receive = [&](char* buffer, int size) {
    return ssl != nullptr ? SSL_read(ssl, buffer, size) : static_cast<int>(::recv(connection, buffer, size, 0));
  };
  auto sendAll = [&](const char* data, size_t size) {
    while (size > 0) {
      const int piece = size > 16384 ? 16384 : static_cast<int>(size);
      const int sent = ssl != nullptr ? SSL_write(ssl, data, piece)
                                      : static_cast<int>(::send(connection, data, piece, MSG_NOSIGNAL));
      if (sent <= 0) return;
      data += sent;
      size -= static_cast<size_t>(sent);
    }
  };
  auto reply = [&] {
    if (exchange.byteIntervalMs > 0) {
      // A byte, then a pause the server's stop cuts short.
      for (char byte : exchange.reply) {
        if ((ssl != nullptr ? SSL_write(ssl, &byte, 1) : int(::send(connection, &byte, 1, MSG_NOSIGNAL))) != 1) return;
        pollfd wake{wake_[0], POLLIN, 0};
        if (::poll(&wake, 1, exchange.byteIntervalMs) != 0) return;
      }
      return;
    }
    sendAll(exchange.reply.data(), exchange.reply.size());
    const std::string filler(65536, 'x');
    for (size_t left = exchange.fillerBytes; left > 0;) {
      const size_t piece = left < filler.size() ? left : filler.size();
      sendAll(filler.data(), piece);
      left -= piece;
    }
  };

  std::string request;
  char buffer[4096];
  if (exchange.replyAtOnce) {
    reply();
    // Whatever the client still sends, until it goes.
    for (int n; (n = receive(buffer, sizeof(buffer))) > 0;) request.append(buffer, static_cast<size_t>(n));
  } else {
    size_t end = std::string::npos;
    while (end == std::string::npos || request.size() < end + ContentLength(request.substr(0, end))) {
      const int n = receive(buffer, sizeof(buffer));
      if (n <= 0) break;
      request.append(buffer, static_cast<size_t>(n));
      if (end == std::string::npos) end = HeaderEnd(request);
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
    ++connections_;
    served_.notify_all();
  }
  if (exchange.stall) {
    // Until the client hangs up or the server is stopped.
    pollfd waits[2] = {{connection, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    ::poll(waits, 2, -1);
  } else if (!exchange.replyAtOnce) {
    reply();
  }
  if (ssl != nullptr) {
    if (!exchange.noCloseNotify) SSL_shutdown(ssl);
    SSL_free(ssl);
  }
}

// --- certificates ------------------------------------------------------------------

namespace {

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr) throw std::runtime_error("extension");
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

X509* MakeCertificate(EVP_PKEY* key, const char* commonName, long serial) {
  X509* certificate = X509_new();
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
  X509_set_pubkey(certificate, key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  return certificate;
}

}  // namespace

TestAuthority::TestAuthority() {
  key_ = EVP_EC_gen("P-256");
  certificate_ = MakeCertificate(key_, "Vellisant Test Authority", 1);
  X509_set_issuer_name(certificate_, X509_get_subject_name(certificate_));
  AddExtension(certificate_, certificate_, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(certificate_, certificate_, NID_key_usage, "critical,keyCertSign,cRLSign");
  AddExtension(certificate_, certificate_, NID_subject_key_identifier, "hash");
  X509_sign(certificate_, key_, EVP_sha256());
}

TestAuthority::~TestAuthority() {
  X509_free(certificate_);
  EVP_PKEY_free(key_);
}

std::string TestAuthority::WritePem(const std::string& path) const {
  BIO* file = BIO_new_file(path.c_str(), "w");
  if (file == nullptr) throw std::runtime_error("pem file");
  PEM_write_bio_X509(file, certificate_);
  BIO_free(file);
  return path;
}

SSL_CTX* TestAuthority::MakeServerContext(const char* subjectAltName) const {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = MakeCertificate(key, "test server", 2);
  X509_set_issuer_name(certificate, X509_get_subject_name(certificate_));
  AddExtension(certificate, certificate_, NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(certificate, certificate_, NID_subject_alt_name, subjectAltName);
  AddExtension(certificate, certificate_, NID_ext_key_usage, "serverAuth");
  X509_sign(certificate, key_, EVP_sha256());
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(context, certificate);
  SSL_CTX_use_PrivateKey(context, key);
  X509_free(certificate);
  EVP_PKEY_free(key);
  return context;
}

// --- helpers --------------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> DecodeForm(const std::string& body) {
  auto decode = [](const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '%' && i + 2 < text.size()) {
        out.push_back(static_cast<char>(std::strtoul(text.substr(i + 1, 2).c_str(), nullptr, 16)));
        i += 2;
      } else if (text[i] == '+') {
        out.push_back(' ');
      } else {
        out.push_back(text[i]);
      }
    }
    return out;
  };
  std::vector<std::pair<std::string, std::string>> fields;
  size_t start = 0;
  while (start <= body.size() && !body.empty()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(start, end - start);
    const size_t equals = pair.find('=');
    fields.emplace_back(decode(pair.substr(0, equals)),
                        equals == std::string::npos ? std::string() : decode(pair.substr(equals + 1)));
    start = end + 1;
  }
  return fields;
}

std::string BodyOf(const std::string& request) {
  const size_t end = HeaderEnd(request);
  return end == std::string::npos ? std::string() : request.substr(end);
}

uint16_t ClosedPort() {
  uint16_t port = 0;
  const int listener = OpenListener(port, 1);
  ::close(listener);
  return port;
}

}  // namespace net_test
