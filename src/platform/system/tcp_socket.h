#pragma once
// IPv4 TCP client sockets, in place of the Windows Sockets calls: name
// lookup, a connect with a time-out, and sends and receives that wait at
// most a given time. The descriptor is non-blocking underneath and every
// wait is a poll, so no call blocks longer than its time-out; to the caller
// the socket still behaves as a blocking one. Sends never raise SIGPIPE.
//
// Time-outs are milliseconds; a negative one waits without limit.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vellisant::platform {

// The outcome of one send or receive: count > 0 bytes moved; count 0 the
// peer closed the connection (receive only); count -1 a failure, with
// `error` its errno value (ETIMEDOUT when the time-out passed).
struct io_result {
  long count = -1;
  int error = 0;
};

struct wait_bounds;

// Looks a host name up for IPv4 (getaddrinfo). 0, with the first address
// (network byte order) and the canonical name (the name itself when the
// resolver gives none), or the resolver's EAI_ code. With bounds the lookup
// runs in the C library's own threads while this one waits as a socket
// would; when the bounds stop it, EAI_SYSTEM with errno ETIME or the
// check's answer.
int resolve_ipv4(const std::string& name, std::uint32_t& address, std::string& canonical_name,
                 const wait_bounds* bounds = nullptr);
// The resolver's text of an EAI_ code.
const char* resolver_error_description(int code);

// A strict dotted-decimal address "a.b.c.d" (network byte order); false for
// anything else.
bool parse_ipv4(const std::string& text, std::uint32_t& address);

// This computer's host name as the kernel keeps it (no lookup); false when
// the system gives none.
bool local_host_name(std::string& name);

// What bounds the waits of one whole exchange beyond each wait's own
// time-out: its end (monotonic_ms; negative: none), after which a wait
// ends with ETIME, and a check run at least every kWaitSliceMs while
// waiting (the caller's window pumps there); a nonzero answer, an errno
// (ECANCELED), ends the wait with it.
struct wait_bounds {
  std::int64_t deadline_ms = -1;
  int (*check)(void* context) = nullptr;
  void* context = nullptr;
  // When the check last ran: a reply that trickles in never waits long,
  // and is checked all the same.
  mutable std::int64_t checked_ms = 0;
};
inline constexpr std::int32_t kWaitSliceMs = 50;

// Milliseconds of the monotonic clock.
std::int64_t monotonic_ms();

// Waits up to timeout_ms until the descriptor can be written (`write`) or
// read. 0 when it can, ETIMEDOUT, ETIME or the check's answer (bounds may
// be null), or the errno of the failure.
int wait_for_descriptor(int descriptor, bool write, std::int32_t timeout_ms, const wait_bounds* bounds = nullptr);

class tcp_socket {
 public:
  tcp_socket() noexcept = default;
  ~tcp_socket() { close(); }
  tcp_socket(const tcp_socket&) = delete;
  tcp_socket& operator=(const tcp_socket&) = delete;

  // A new IPv4 stream socket, closing the one held before. 0 or errno.
  int open();
  void close() noexcept;
  bool is_open() const noexcept { return descriptor_ >= 0; }
  // Bounds every later wait (null: none); kept by the caller.
  void set_bounds(const wait_bounds* bounds) noexcept { bounds_ = bounds; }
  int descriptor() const noexcept { return descriptor_; }

  // Connects to address (network byte order) and port (host byte order).
  // 0, ETIMEDOUT, or the errno of the failure (ECONNREFUSED, ...).
  int connect(std::uint32_t address, std::uint16_t port, std::int32_t timeout_ms);

  // One send of up to count bytes (possibly fewer) once the socket takes
  // data, with MSG_NOSIGNAL.
  io_result send(const void* data, std::size_t count, std::int32_t timeout_ms);
  // One receive of up to count bytes once data or the close arrives.
  io_result receive(void* buffer, std::size_t count, std::int32_t timeout_ms);

  // The local address of a connected socket (network byte order); 0 when
  // the system gives none.
  std::uint32_t local_address() const noexcept;

 private:
  int descriptor_ = -1;
  const wait_bounds* bounds_ = nullptr;
};

}  // namespace vellisant::platform
