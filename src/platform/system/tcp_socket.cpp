/*
 * Runs IPv4 lookups and a non-blocking TCP socket so that their waits can be cut short. The socket
 * calls try the operation first and enter wait_for_descriptor only when the kernel reports that it
 * would block; a bounded lookup polls its request in short pauses instead. Both kinds of wait
 * honour the same wait_bounds and share its checked_ms, so the interval between checks carries
 * over from one wait to the next. A socket must be opened before it connects, and then sends or
 * receives.
 */
#include "platform/system/tcp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vellisant::platform {

std::int64_t monotonic_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

namespace {

// One lookup handed to the C library; it must outlive the lookup, so one
// that could not be cancelled is left to it.
struct pending_lookup {
  std::string name;
  addrinfo hints{};
  gaicb request{};
  // Points into its own object, as the request later points to name and hints, so a pending_lookup
  // must stay at one address: it is made with new and never copied.
  gaicb* list[1] = {&request};
};

// Sleeps up to 10 ms within the bounds: 0, ETIME or the check's answer.
int pause_within(const wait_bounds& bounds) {
  const std::int64_t now = monotonic_ms();
  if (bounds.deadline_ms >= 0 && now >= bounds.deadline_ms) return ETIME;
  // The time is noted before the check runs, so the interval counts from the start of the check
  // and not from its end.
  if (bounds.check != nullptr && now - bounds.checked_ms >= kWaitSliceMs) {
    bounds.checked_ms = now;
    if (const int stop = bounds.check(bounds.context)) return stop;
  }
  ::poll(nullptr, 0, 10);
  return 0;
}

}  // namespace

int resolve_ipv4(const std::string& name, std::uint32_t& address, std::string& canonical_name,
                 const wait_bounds* bounds) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* answer = nullptr;
  int result = 0;
  if (bounds == nullptr) {
    result = ::getaddrinfo(name.c_str(), nullptr, &hints, &answer);
  } else {
    auto* lookup = new pending_lookup;
    lookup->name = name;
    lookup->hints = hints;
    lookup->request.ar_name = lookup->name.c_str();
    lookup->request.ar_request = &lookup->hints;
    result = ::getaddrinfo_a(GAI_NOWAIT, lookup->list, 1, nullptr);
    if (result == 0) result = ::gai_error(&lookup->request);
    // gai_error answers EAI_INPROGRESS until the lookup is decided; any other value is the final
    // result and ends the loop.
    for (; result == EAI_INPROGRESS; result = ::gai_error(&lookup->request)) {
      const int stop = pause_within(*bounds);
      if (stop == 0) continue;
      // The lookup may finish just before the cancel. EAI_ALLDONE means that it did, so a result
      // list may exist and is freed here; EAI_CANCELED means that it was withdrawn before it ran,
      // so only the request is released.
      const int cancelled = ::gai_cancel(&lookup->request);
      if (cancelled == EAI_ALLDONE) {
        if (lookup->request.ar_result != nullptr) ::freeaddrinfo(lookup->request.ar_result);
        delete lookup;
      } else if (cancelled == EAI_CANCELED) {
        delete lookup;
      }  // else the library still writes to it
      errno = stop;
      return EAI_SYSTEM;
    }
    answer = lookup->request.ar_result;
    // The result list is allocated apart from the request, so answer stays valid after this and is
    // released with freeaddrinfo below.
    delete lookup;
  }
  if (result != 0) {
    if (answer != nullptr) ::freeaddrinfo(answer);
    return result;
  }
  if (answer == nullptr || answer->ai_addr == nullptr || answer->ai_family != AF_INET) {
    if (answer != nullptr) ::freeaddrinfo(answer);
    return EAI_NONAME;
  }
  sockaddr_in found{};
  std::memcpy(&found, answer->ai_addr, sizeof(found));
  address = found.sin_addr.s_addr;
  canonical_name = answer->ai_canonname != nullptr ? answer->ai_canonname : name;
  ::freeaddrinfo(answer);
  return 0;
}

const char* resolver_error_description(int code) { return ::gai_strerror(code); }

bool parse_ipv4(const std::string& text, std::uint32_t& address) {
  in_addr parsed{};
  if (::inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
  address = parsed.s_addr;
  return true;
}

bool local_host_name(std::string& name) {
  char buffer[256];
  if (::gethostname(buffer, sizeof(buffer)) != 0) return false;
  // A name cut off to fit the buffer may come back without a terminator.
  buffer[sizeof(buffer) - 1] = 0;
  name = buffer;
  return true;
}

int wait_for_descriptor(int descriptor, bool write, std::int32_t timeout_ms, const wait_bounds* bounds) {
  // The 0 for a negative time-out is a filler; the loop reads deadline only when timeout_ms is not
  // negative.
  const std::int64_t deadline = timeout_ms < 0 ? 0 : monotonic_ms() + timeout_ms;
  const bool sliced = bounds != nullptr && bounds->check != nullptr;
  const std::int64_t end = bounds != nullptr ? bounds->deadline_ms : -1;
  // Each pass polls for the shortest of the time-out, the exchange's end and one slice. With a
  // time-out of 200 ms, an end 120 ms away and a check set, the polls last about 50, 50 and 20 ms;
  // the last is no slice and has last set, so the answer is ETIME. With a time-out of 30 ms it is
  // a single poll and ETIMEDOUT.
  for (;;) {
    const std::int64_t now = monotonic_ms();
    if (end >= 0 && now >= end) return ETIME;
    if (sliced && now - bounds->checked_ms >= kWaitSliceMs) {
      bounds->checked_ms = now;
      if (const int stop = bounds->check(bounds->context)) return stop;
    }
    std::int64_t wait = -1;
    if (timeout_ms >= 0) wait = deadline - now <= 0 ? 0 : deadline - now;
    bool last = false;  // the exchange's end comes first
    if (end >= 0 && (wait < 0 || end - now < wait)) {
      wait = end - now <= 0 ? 0 : end - now;
      last = true;
    }
    const bool slice = sliced && (wait < 0 || wait > kWaitSliceMs);
    if (slice) wait = kWaitSliceMs;
    pollfd entry{};
    entry.fd = descriptor;
    entry.events = write ? POLLOUT : POLLIN;
    const int ready = ::poll(&entry, 1, wait > INT_MAX ? INT_MAX : static_cast<int>(wait));
    if (ready > 0) return 0;  // also on POLLERR / POLLHUP: the next call reports it
    if (ready < 0 && errno != EINTR) return errno;
    // A slice that runs out only means that the check is due, so the loop goes round again.
    if (ready == 0 && !slice) return last ? ETIME : ETIMEDOUT;
  }
}

int tcp_socket::open() {
  // Releases the descriptor held before, which would otherwise be lost when descriptor_ is
  // overwritten.
  close();
  const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (descriptor < 0) return errno;
  descriptor_ = descriptor;
  return 0;
}

void tcp_socket::close() noexcept {
  if (descriptor_ >= 0) {
    ::close(descriptor_);
    // Marks the socket as closed, so that the destructor or a second close does not close a number
    // the system may have given to another file since.
    descriptor_ = -1;
  }
}

int tcp_socket::connect(std::uint32_t address, std::uint16_t port, std::int32_t timeout_ms) {
  if (descriptor_ < 0) return EBADF;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr.s_addr = address;
  if (::connect(descriptor_, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == 0) return 0;
  // An interrupted connect is not called again: the kernel carries on with it, so it is awaited
  // like one in progress.
  if (errno != EINPROGRESS && errno != EINTR) return errno;
  // The connection completes in the background; writable means decided.
  const int waited = wait_for_descriptor(descriptor_, true, timeout_ms, bounds_);
  if (waited != 0) return waited;
  int error = 0;
  socklen_t size = sizeof(error);
  // Writable tells only that the attempt has ended. SO_ERROR holds its outcome: 0 when connected,
  // else the reason, such as ECONNREFUSED.
  if (::getsockopt(descriptor_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
  return error;
}

io_result tcp_socket::send(const void* data, std::size_t count, std::int32_t timeout_ms) {
  io_result result;
  if (descriptor_ < 0) {
    result.error = EBADF;
    return result;
  }
  for (;;) {
    // Sending comes before any wait, so even a time-out of 0 moves data when the socket has room.
    // After a successful wait the loop returns here, since poll moves nothing itself and may also
    // have woken for an error, which this call then reports.
    const ssize_t sent = ::send(descriptor_, data, count, MSG_NOSIGNAL);
    if (sent >= 0) {
      result.count = static_cast<long>(sent);
      return result;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      result.error = errno;
      return result;
    }
    const int waited = wait_for_descriptor(descriptor_, true, timeout_ms, bounds_);
    if (waited != 0) {
      result.error = waited;
      return result;
    }
  }
}

io_result tcp_socket::receive(void* buffer, std::size_t count, std::int32_t timeout_ms) {
  io_result result;
  if (descriptor_ < 0) {
    result.error = EBADF;
    return result;
  }
  for (;;) {
    const ssize_t received = ::recv(descriptor_, buffer, count, 0);
    // Zero counts as success here: for a nonzero count it means that the peer has closed its side,
    // and error stays 0.
    if (received >= 0) {
      result.count = static_cast<long>(received);
      return result;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      result.error = errno;
      return result;
    }
    const int waited = wait_for_descriptor(descriptor_, false, timeout_ms, bounds_);
    if (waited != 0) {
      result.error = waited;
      return result;
    }
  }
}

std::uint32_t tcp_socket::local_address() const noexcept {
  if (descriptor_ < 0) return 0;
  sockaddr_in local{};
  socklen_t size = sizeof(local);
  if (::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&local), &size) != 0) return 0;
  return local.sin_addr.s_addr;
}

}  // namespace vellisant::platform
