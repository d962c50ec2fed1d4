#include "streams/net/MSocketStream.h"

#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "platform/system/tcp_socket.h"
#include "platform/tls/tls_client.h"
#include "streams/MEncoding.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <string>

namespace {

[[noreturn]] void ThrowNetwork(const char* message) {
  throw MException(TranslateText(MString(message)), MException::CodeNetworkTransport);
}

[[noreturn]] void ThrowNetwork(const MStringFormatter& message) {
  throw MException(message.GetResult(), MException::CodeNetworkTransport);
}

MStringFormatter Translated(const char* pattern) { return MStringFormatter::Create(TranslateText(MString(pattern))); }

bool HoldsZero(const MString& text) { return text.Find(0) >= 0; }

// A name the resolver may be asked about: letters, digits, '-' and '_' in
// dot-separated labels of 1 to 63 characters, at most 253 in all. Anything
// else (blanks, controls, text taken from a hostile reply) never leaves the
// process.
bool IsHostName(const MString& name) {
  const int32_t length = name.GetLength();
  if (length == 0 || length > 254 || (length == 254 && name.GetChar(253) != u'.')) return false;
  int32_t label = 0;
  for (int32_t i = 0; i < length; ++i) {
    const char16_t c = name.GetChar(i);
    if (c == u'.') {
      if (label == 0) return false;
      label = 0;
      continue;
    }
    const bool allowed =
        (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
    if (!allowed || ++label > 63) return false;
  }
  return true;
}

}  // namespace

// --- MNetEntity --------------------------------------------------------------

void MNetEntity::Resolve(const MString& hostName, const vellisant::platform::wait_bounds* bounds) {
  uint32_t found = 0;
  std::string canonical;
  const int result =
      IsHostName(hostName) ? vellisant::platform::resolve_ipv4(ToUTF8String(hostName), found, canonical, bounds) : -1;
  if (result == EAI_SYSTEM && (errno == ETIME || errno == ECANCELED)) MSocketStream::ThrowIfStopped(errno);
  if (result != 0) {
    ThrowNetwork(Translated("Could not resolve network name \"{0}\".").AddArgument(hostName));
  }
  address = found;
  name = FromUTF8String(canonical);
  valid = 1;
}

void MNetEntity::SetAddress(uint32_t numeric) {
  address = numeric;
  name.Clear();
  valid = 1;
}

void MNetEntity::ResolveLocalHost() {
  std::string local;
  if (!vellisant::platform::local_host_name(local)) {
    ThrowNetwork("Could not resolve host network name.");
  }
  Resolve(FromUTF8String(local));
}

MString MNetEntity::GetAddressText() const {
  uint8_t octets[4];
  std::memcpy(octets, &address, sizeof(octets));  // network byte order: first octet first
  return MStringFormatter::Create("{0}.{1}.{2}.{3}")
      .AddArgument(static_cast<uint32_t>(octets[0]))
      .AddArgument(static_cast<uint32_t>(octets[1]))
      .AddArgument(static_cast<uint32_t>(octets[2]))
      .AddArgument(static_cast<uint32_t>(octets[3]))
      .GetResult();
}

// --- MSocketStream -----------------------------------------------------------

MSocketStream::MSocketStream()
    : bounds_(std::make_unique<vellisant::platform::wait_bounds>()),
      socket_(std::make_unique<vellisant::platform::tcp_socket>()) {
  socket_->set_bounds(bounds_.get());
}

void MSocketStream::SetExchangeDeadline(int32_t totalMs) {
  bounds_->deadline_ms = totalMs < 0 ? -1 : vellisant::platform::monotonic_ms() + totalMs;
}

void MSocketStream::SetWaitCheck(std::function<bool()> check) {
  waitCheck_ = std::move(check);
  bounds_->check = waitCheck_ ? &MSocketStream::RunWaitCheck : nullptr;
  bounds_->context = this;
}

int MSocketStream::RunWaitCheck(void* stream) {
  try {
    return static_cast<MSocketStream*>(stream)->waitCheck_() ? 0 : ECANCELED;
  } catch (...) {
    return ECANCELED;
  }
}

void MSocketStream::ThrowIfStopped(int error) {
  if (error == ETIME) ThrowNetwork("The exchange with the network peer took too long.");
  if (error == ECANCELED) throw MException(TranslateText(MString("Processing has been cancelled.")));
}

MSocketStream::~MSocketStream() { CloseSocket(); }

void MSocketStream::InitSocket() {
  CloseSocket();
  endedWithoutAlert_ = false;
  if (socket_->open() != 0) {
    ThrowNetwork("Could not create TCP socket.");
  }
}

void MSocketStream::CloseSocket() {
  if (tls_) {
    tls_->close();
    tls_.reset();
  }
  socket_->close();
}

bool MSocketStream::HasSocket() const { return socket_->is_open(); }

void MSocketStream::CheckOpen() const {
  if (!HasSocket()) {
    ThrowNetwork("The network socket stream has not been initialized.");
  }
}

void MSocketStream::SetTimeouts(int32_t connectTimeoutMs, int32_t readTimeoutMs) {
  connectTimeoutMs_ = connectTimeoutMs;
  readTimeoutMs_ = readTimeoutMs;
}

bool MSocketStream::IsSecure() const { return tls_ != nullptr; }

void MSocketStream::StartSecureSession(const MString& host, const MString& caFile) {
  CheckOpen();
  auto session = std::make_unique<vellisant::platform::tls_client>();
  session->set_bounds(bounds_.get());
  std::string reason;
  const int result =
      HoldsZero(host) || HoldsZero(caFile)
          ? EINVAL
          : session->start(socket_->descriptor(), ToUTF8String(host), ToUTF8String(caFile), readTimeoutMs_, reason);
  if (result != 0) {
    CloseSocket();
    ThrowIfStopped(result);
    ThrowNetwork(Translated("Could not set up a secure connection to {0} ({1}).")
                     .AddArgument(host)
                     .AddArgument(FromUTF8String(reason)));
  }
  tls_ = std::move(session);
}

void MSocketStream::TakeLocalEndPoint() {
  address = socket_->local_address();
  std::string local;
  name = vellisant::platform::local_host_name(local) ? FromUTF8String(local) : MString();
  valid = 1;
}

int32_t MSocketStream::Read(uint8_t* buffer, int32_t count) {
  CheckOpen();
  if (count <= 0) {
    return 0;
  }
  int32_t total = 0;
  while (count > 0) {
    const vellisant::platform::io_result received =
        tls_ ? tls_->receive(buffer, static_cast<size_t>(count), readTimeoutMs_)
             : socket_->receive(buffer, static_cast<size_t>(count), readTimeoutMs_);
    if (received.count > 0) {
      const int32_t got = static_cast<int32_t>(received.count);
      buffer += got;
      count -= got;
      total += got;
      continue;
    }
    if (received.count < 0) ThrowIfStopped(received.error);
    if (received.count < 0 && received.error == ETIMEDOUT) {
      ThrowNetwork("The network peer did not answer in time.");
    }
    // A damaged secure session must not pass for the end of the data.
    if (received.count < 0 && tls_ && received.error == EPROTO) {
      ThrowNetwork("The secure connection failed.");
    }
    if (received.count == 0 && received.error == ECONNABORTED) endedWithoutAlert_ = true;
    return total != 0 ? total : -1;
  }
  return total;
}

void MSocketStream::Write(const uint8_t* data, int32_t count) {
  if (!HasSocket()) {
    ThrowNetwork("Could not write to socket stream.");
  }
  if (count <= 0) {
    return;
  }
  bool sentAny = false;
  while (count > 0) {
    const vellisant::platform::io_result sent = tls_ ? tls_->send(data, static_cast<size_t>(count), readTimeoutMs_)
                                                     : socket_->send(data, static_cast<size_t>(count), readTimeoutMs_);
    if (sent.count > 0) {
      const int32_t put = static_cast<int32_t>(sent.count);
      data += put;
      count -= put;
      sentAny = true;
      continue;
    }
    ThrowIfStopped(sent.error);
    if (sent.error == ETIMEDOUT) {
      ThrowNetwork("The network peer did not take the data in time.");
    }
    if (!sentAny) {
      ThrowNetwork("All data were not sent before target disconnected.");
    }
    ThrowNetwork("Not all data have been sent.");
  }
}

// --- MTCPClient --------------------------------------------------------------

MTCPClient::~MTCPClient() = default;

void MTCPClient::Connect(uint16_t port) {
  CheckOpen();
  if (port != 0) {
    port_ = port;
  }
  const int result = remote_.valid != 0 ? Socket().connect(remote_.address, port_, GetConnectTimeout()) : EDESTADDRREQ;
  ThrowIfStopped(result);
  if (result == ETIMEDOUT) {
    ThrowNetwork(Translated("Could not connect to a TCP server in time (host {0}, port {1}).")
                     .AddArgument(remote_.GetAddressText())
                     .AddArgument(static_cast<uint32_t>(port_)));
  }
  if (result != 0) {
    ThrowNetwork(Translated("Could not connect to a TCP server (host {0}, port {1}, code {2}).")
                     .AddArgument(remote_.GetAddressText())
                     .AddArgument(static_cast<uint32_t>(port_))
                     .AddArgument(-1));
  }
  TakeLocalEndPoint();
}

void MTCPClient::ConnectTo(uint16_t port, const MString& host) {
  InitSocket();
  uint32_t numeric = 0;
  if (!HoldsZero(host) && vellisant::platform::parse_ipv4(ToUTF8String(host), numeric)) {
    remote_.SetAddress(numeric);
  } else {
    remote_.Resolve(host, Bounds());
  }
  Connect(port);
}
