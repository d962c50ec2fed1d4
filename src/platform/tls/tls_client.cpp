/*
 * Runs a TLS session over a caller's socket, with OpenSSL reached through a table of pointers
 * filled at first use. start() builds a context, a session and a custom BIO, then repeats
 * SSL_connect until the handshake ends; send() and receive() repeat SSL_write and SSL_read in the
 * same way. When OpenSSL would block, wait_after() waits on the descriptor, and its 0 means call
 * again. The BIO callbacks work on link_, through which receive() learns that the connection has
 * ended. Once a context exists, a failure in start() goes through close(), which releases whatever
 * had been made.
 */
#include "platform/tls/tls_client.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <dlfcn.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/opensslv.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

namespace vellisant::platform {

namespace {

// OpenSSL is loaded by the first session, not with the library: most runs
// never open one, and loading libssl and libcrypto is a good part of what
// a host waits for when it loads the plug-in. Every call below goes through
// this table (the macros after it), OpenSSL's own macros included.
#define VELLISANT_OPENSSL_FUNCTIONS(X) \
  X(ERR_peek_last_error)               \
  X(ERR_error_string_n)                \
  X(ERR_clear_error)                   \
  X(SSL_get_error)                     \
  X(BIO_get_data)                      \
  X(BIO_clear_flags)                   \
  X(BIO_set_flags)                     \
  X(BIO_set_init)                      \
  X(BIO_meth_new)                      \
  X(BIO_get_new_index)                 \
  X(BIO_meth_set_write)                \
  X(BIO_meth_set_read)                 \
  X(BIO_meth_set_ctrl)                 \
  X(BIO_meth_set_create)               \
  X(SSL_CTX_new)                       \
  X(TLS_client_method)                 \
  X(SSL_CTX_ctrl)                      \
  X(SSL_CTX_set_verify)                \
  X(SSL_CTX_set_options)               \
  X(SSL_CTX_set_default_verify_paths)  \
  X(SSL_CTX_load_verify_locations)     \
  X(SSL_new)                           \
  X(BIO_new)                           \
  X(BIO_free)                          \
  X(BIO_set_data)                      \
  X(SSL_set_bio)                       \
  X(X509_VERIFY_PARAM_set1_ip_asc)     \
  X(SSL_get0_param)                    \
  X(SSL_set_hostflags)                 \
  X(SSL_set1_host)                     \
  X(SSL_ctrl)                          \
  X(SSL_connect)                       \
  X(SSL_get_verify_result)             \
  X(X509_verify_cert_error_string)     \
  X(SSL_get1_peer_certificate)         \
  X(X509_free)                         \
  X(SSL_write)                         \
  X(SSL_read)                          \
  X(SSL_is_init_finished)              \
  X(SSL_shutdown)                      \
  X(SSL_free)                          \
  X(SSL_CTX_free)

// Two steps, so that the version macro is replaced by its value before # makes text of it; with
// one step the macro's name would be quoted.
#define VELLISANT_STRING(x) #x
#define VELLISANT_SONAME(version) "libssl.so." VELLISANT_STRING(version)

struct openssl_api {
#define VELLISANT_MEMBER(name) decltype(&::name) name = nullptr;
  VELLISANT_OPENSSL_FUNCTIONS(VELLISANT_MEMBER)
#undef VELLISANT_MEMBER
  bool loaded = false;
};

// The BIO_, ERR_ and X509_ functions are found through the libssl handle too, because dlsym also
// searches the libraries that handle depends on. One name missing leaves loaded false, and start()
// then refuses to go on.
openssl_api load_openssl() {
  openssl_api api;
  // Kept for the life of the process, as a linked library would be.
  void* library = ::dlopen(VELLISANT_SONAME(OPENSSL_SHLIB_VERSION), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return api;
  bool complete = true;
#define VELLISANT_RESOLVE(name)                                            \
  api.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name)); \
  complete = complete && api.name != nullptr;
  VELLISANT_OPENSSL_FUNCTIONS(VELLISANT_RESOLVE)
#undef VELLISANT_RESOLVE
  api.loaded = complete;
  return api;
}

// Loaded on the first call and kept, a failure included; C++ lets one thread initialise the static
// while others wait.
const openssl_api& openssl() {
  static const openssl_api api = load_openssl();
  return api;
}

}  // namespace

// These must stay below the table: defined earlier, they would rewrite the names in the list that
// declares and resolves it. A macro is not expanded again inside its own expansion, so the member
// name after the dot stays as written. OpenSSL's function-like macros are redirected as well,
// since they expand to listed names: SSL_CTX_set_min_proto_version becomes SSL_CTX_ctrl.
#define ERR_peek_last_error (openssl().ERR_peek_last_error)
#define ERR_error_string_n (openssl().ERR_error_string_n)
#define ERR_clear_error (openssl().ERR_clear_error)
#define SSL_get_error (openssl().SSL_get_error)
#define BIO_get_data (openssl().BIO_get_data)
#define BIO_clear_flags (openssl().BIO_clear_flags)
#define BIO_set_flags (openssl().BIO_set_flags)
#define BIO_set_init (openssl().BIO_set_init)
#define BIO_meth_new (openssl().BIO_meth_new)
#define BIO_get_new_index (openssl().BIO_get_new_index)
#define BIO_meth_set_write (openssl().BIO_meth_set_write)
#define BIO_meth_set_read (openssl().BIO_meth_set_read)
#define BIO_meth_set_ctrl (openssl().BIO_meth_set_ctrl)
#define BIO_meth_set_create (openssl().BIO_meth_set_create)
#define SSL_CTX_new (openssl().SSL_CTX_new)
#define TLS_client_method (openssl().TLS_client_method)
#define SSL_CTX_ctrl (openssl().SSL_CTX_ctrl)
#define SSL_CTX_set_verify (openssl().SSL_CTX_set_verify)
#define SSL_CTX_set_options (openssl().SSL_CTX_set_options)
#define SSL_CTX_set_default_verify_paths (openssl().SSL_CTX_set_default_verify_paths)
#define SSL_CTX_load_verify_locations (openssl().SSL_CTX_load_verify_locations)
#define SSL_new (openssl().SSL_new)
#define BIO_new (openssl().BIO_new)
#define BIO_free (openssl().BIO_free)
#define BIO_set_data (openssl().BIO_set_data)
#define SSL_set_bio (openssl().SSL_set_bio)
#define X509_VERIFY_PARAM_set1_ip_asc (openssl().X509_VERIFY_PARAM_set1_ip_asc)
#define SSL_get0_param (openssl().SSL_get0_param)
#define SSL_set_hostflags (openssl().SSL_set_hostflags)
#define SSL_set1_host (openssl().SSL_set1_host)
#define SSL_ctrl (openssl().SSL_ctrl)
#define SSL_connect (openssl().SSL_connect)
#define SSL_get_verify_result (openssl().SSL_get_verify_result)
#define X509_verify_cert_error_string (openssl().X509_verify_cert_error_string)
#define SSL_get1_peer_certificate (openssl().SSL_get1_peer_certificate)
#define X509_free (openssl().X509_free)
#define SSL_write (openssl().SSL_write)
#define SSL_read (openssl().SSL_read)
#define SSL_is_init_finished (openssl().SSL_is_init_finished)
#define SSL_shutdown (openssl().SSL_shutdown)
#define SSL_free (openssl().SSL_free)
#define SSL_CTX_free (openssl().SSL_CTX_free)

namespace {

// Peeks at the newest queued error and leaves the queue as it was; fallback serves when the queue
// is empty. Call it before close(), which clears the queue.
std::string last_openssl_error(const char* fallback) {
  const unsigned long code = ERR_peek_last_error();
  if (code == 0) return fallback;
  char text[256];
  ERR_error_string_n(code, text, sizeof(text));
  return text;
}

// OpenSSL takes int lengths: a larger count is cut to INT_MAX, and the caller learns from the
// returned count how much was handled.
int to_int(std::size_t count) { return count > INT_MAX ? INT_MAX : static_cast<int>(count); }

// What a failed SSL_ call is waiting for: 0 a retry may follow the wait,
// otherwise the errno the call ends with.
int wait_after(SSL* ssl, int returned, int descriptor, std::int32_t timeout_ms, const wait_bounds* bounds) {
  // The direction comes from OpenSSL, not from the caller's operation, because TLS may have to
  // read before it can write, and the reverse.
  switch (SSL_get_error(ssl, returned)) {
    case SSL_ERROR_WANT_READ:
      return wait_for_descriptor(descriptor, false, timeout_ms, bounds);
    case SSL_ERROR_WANT_WRITE:
      return wait_for_descriptor(descriptor, true, timeout_ms, bounds);
    case SSL_ERROR_SYSCALL:
      // An errno of 0 becomes EPROTO, because 0 would tell the loops to try again.
      return errno != 0 ? errno : EPROTO;
    default:
      return EPROTO;
  }
}

// The socket BIO of OpenSSL writes with write(2), which raises SIGPIPE on a
// closed connection; this one sends with MSG_NOSIGNAL.
int bio_write(BIO* bio, const char* data, int count) {
  const int descriptor = static_cast<const tls_client::socket_link*>(BIO_get_data(bio))->descriptor;
  // Clears the flags of the previous call, so that a hard error now is not taken for a wait.
  BIO_clear_retry_flags(bio);
  const ssize_t sent = ::send(descriptor, data, static_cast<std::size_t>(count), MSG_NOSIGNAL);
  if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_write(bio);
  return static_cast<int>(sent);
}

// Besides passing the bytes on, this records a recv of 0 in the link, for bio_control and
// receive() to consult later.
int bio_read(BIO* bio, char* buffer, int count) {
  auto* link = static_cast<tls_client::socket_link*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  const ssize_t received = ::recv(link->descriptor, buffer, static_cast<std::size_t>(count), 0);
  if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_read(bio);
  if (received == 0) link->end_of_file = true;
  return static_cast<int>(received);
}

// OpenSSL asks BIO_CTRL_EOF to tell the connection's end from a failure.
long bio_control(BIO* bio, int command, long, void*) {
  // Nothing is buffered here, so a flush succeeds at once; the handshake flushes its BIO and could
  // not finish on 0.
  if (command == BIO_CTRL_FLUSH) return 1;
  if (command == BIO_CTRL_EOF) return static_cast<tls_client::socket_link*>(BIO_get_data(bio))->end_of_file ? 1 : 0;
  return 0;
}

int bio_create(BIO* bio) {
  // OpenSSL refuses to read or write a BIO that is not marked as initialised.
  BIO_set_init(bio, 1);
  return 1;
}

// Made once and kept for the life of the process.
BIO_METHOD* socket_method() {
  static BIO_METHOD* const method = [] {
    BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "vellisant socket");
    if (made != nullptr) {
      BIO_meth_set_write(made, bio_write);
      BIO_meth_set_read(made, bio_read);
      BIO_meth_set_ctrl(made, bio_control);
      BIO_meth_set_create(made, bio_create);
    }
    return made;
  }();
  return method;
}

}  // namespace

int tls_client::start(int descriptor, const std::string& host, const std::string& ca_file, std::int32_t timeout_ms,
                      std::string& error_text) {
  close();
  if (!openssl().loaded) {
    error_text = "the TLS library " VELLISANT_SONAME(OPENSSL_SHLIB_VERSION) " could not be loaded";
    return EPROTO;
  }
  ERR_clear_error();
  context_ = SSL_CTX_new(TLS_client_method());
  if (context_ == nullptr) {
    error_text = last_openssl_error("no TLS context");
    return EPROTO;
  }
  SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
  SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
  const int loaded = ca_file.empty() ? SSL_CTX_set_default_verify_paths(context_)
                                     : SSL_CTX_load_verify_locations(context_, ca_file.c_str(), nullptr);
  if (loaded != 1) {
    error_text = "the trusted certificates could not be loaded";
    close();
    return EPROTO;
  }
  ssl_ = SSL_new(context_);
  BIO* bio = socket_method() != nullptr ? BIO_new(socket_method()) : nullptr;
  if (ssl_ == nullptr || bio == nullptr) {
    // Until SSL_set_bio the session does not own the BIO, so it is freed here; BIO_free accepts
    // null. The text is taken before close() empties the error queue.
    BIO_free(bio);
    error_text = last_openssl_error("no TLS session");
    close();
    return EPROTO;
  }
  // The BIO keeps a pointer to this member, so it must outlive the session; the assignment also
  // resets end_of_file left from an earlier one.
  link_ = socket_link{descriptor, false};
  BIO_set_data(bio, &link_);
  SSL_set_bio(ssl_, bio, bio);  // the session owns the BIO
  descriptor_ = descriptor;
  std::uint32_t numeric = 0;
  // An address is compared with the certificate's address entries and no server name is sent,
  // since SNI carries only names.
  if (parse_ipv4(host, numeric)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host.c_str());
  } else {
    SSL_set_hostflags(ssl_, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (SSL_set1_host(ssl_, host.c_str()) != 1 || SSL_set_tlsext_host_name(ssl_, host.c_str()) != 1) {
      error_text = "the host name cannot be checked";
      close();
      return EPROTO;
    }
  }
  // timeout_ms is handed to each wait afresh, so it limits a single wait, not the handshake as a
  // whole.
  for (;;) {
    ERR_clear_error();
    const int returned = SSL_connect(ssl_);
    if (returned == 1) break;
    const int failure = wait_after(ssl_, returned, descriptor_, timeout_ms, bounds_);
    if (failure == 0) continue;
    // Read before close() frees the session. A stopped wait is named first, then a certificate
    // problem, and only then the general error; ETIMEDOUT, ETIME and ECANCELED reach the caller,
    // while other failures become EPROTO.
    const long verified = SSL_get_verify_result(ssl_);
    const bool stopped = failure == ETIMEDOUT || failure == ETIME || failure == ECANCELED;
    if (stopped) {
      error_text = "the handshake timed out";
    } else if (verified != X509_V_OK) {
      error_text = X509_verify_cert_error_string(verified);
    } else {
      error_text = last_openssl_error("the handshake failed");
    }
    close();
    return stopped ? failure : EPROTO;
  }
  // The verify result is X509_V_OK also when no certificate was sent, so the certificate's
  // presence is tested as well. The get1 call hands over a reference, which X509_free gives back;
  // it accepts null.
  X509* peer = SSL_get1_peer_certificate(ssl_);
  const bool verified = peer != nullptr && SSL_get_verify_result(ssl_) == X509_V_OK;
  X509_free(peer);
  if (!verified) {
    error_text = "the server's certificate was not verified";
    close();
    return EPROTO;
  }
  return 0;
}

io_result tls_client::send(const void* data, std::size_t count, std::int32_t timeout_ms) {
  io_result result;
  if (ssl_ == nullptr) {
    result.error = EBADF;
    return result;
  }
  for (;;) {
    // SSL_get_error also looks at the thread's error queue, so an old entry could make a plain
    // wait look like a failure.
    ERR_clear_error();
    // A repeated SSL_write must get the same data and length, as this loop gives it.
    const int returned = SSL_write(ssl_, data, to_int(count));
    if (returned > 0) {
      result.count = returned;
      return result;
    }
    const int failure = wait_after(ssl_, returned, descriptor_, timeout_ms, bounds_);
    if (failure != 0) {
      result.error = failure;
      return result;
    }
  }
}

io_result tls_client::receive(void* buffer, std::size_t count, std::int32_t timeout_ms) {
  io_result result;
  if (ssl_ == nullptr) {
    result.error = EBADF;
    return result;
  }
  for (;;) {
    ERR_clear_error();
    const int returned = SSL_read(ssl_, buffer, to_int(count));
    if (returned > 0) {
      result.count = returned;
      return result;
    }
    const int kind = SSL_get_error(ssl_, returned);
    if (kind == SSL_ERROR_ZERO_RETURN) {
      result.count = 0;
      return result;
    }
    // Many servers close without the alert; whether the data were whole is
    // for the caller, who may know their length, to say.
    if ((kind == SSL_ERROR_SSL || kind == SSL_ERROR_SYSCALL) && link_.end_of_file &&
        (kind == SSL_ERROR_SYSCALL || ERR_GET_REASON(ERR_peek_last_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING)) {
      // The error beside count 0 tells this end from the orderly one above.
      result.count = 0;
      result.error = ECONNABORTED;
      return result;
    }
    const int failure = wait_after(ssl_, returned, descriptor_, timeout_ms, bounds_);
    if (failure != 0) {
      result.error = failure;
      return result;
    }
  }
}

void tls_client::close() noexcept {
  // Nothing was made without the library: a session never started loads
  // nothing here.
  if (ssl_ == nullptr && context_ == nullptr) {
    descriptor_ = -1;
    return;
  }
  if (ssl_ != nullptr) {
    // SSL_shutdown is an error before the handshake is done, so a session that failed in it is
    // freed without an alert.
    if (SSL_is_init_finished(ssl_)) {
      ERR_clear_error();
      SSL_shutdown(ssl_);  // one try: the alert goes out, no answer is awaited
    }
    // Frees the BIO too, but not the socket, which the custom BIO never closes.
    SSL_free(ssl_);
    ssl_ = nullptr;
  }
  if (context_ != nullptr) {
    SSL_CTX_free(context_);
    context_ = nullptr;
  }
  descriptor_ = -1;
  ERR_clear_error();
}

}  // namespace vellisant::platform
