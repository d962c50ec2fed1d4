// Feeds arbitrary bytes as the preset exchange server's answer to a receive
// request, past the HTTP framing: the hexadecimal text of a zlib stream of
// a presets tree, which the exchange decodes, filters and merges into the
// presets file before it sends the own presets (the server says "OK"). The
// first byte picks how deep the bytes go: as the reply text itself, as the
// zlib stream (hexadecimal made here) or as the document (compressed and
// made hexadecimal here). Whatever the reply, the presets file must read
// afterwards.

#include "FuzzHome.h"
#include "foundation/MException.h"
#include "presets/MPresetManagerBase.h"
#include "presets/MPresetStore.h"
#include "streams/MEncoding.h"
#include "streams/xml/MXMLItem.h"

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace {

const char kHeader[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";
// A presets file with a folder, an exchanged preset and one never sent.
const char kLocalFile[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Vellisantpresets ExchangeIndex=\"3\">\n"
    "\t<preset name=\"Mine\" Depth=\"0.5\"/>\n\t<preset name=\"Old\" ExchangeIndex=\"2\"/>\n"
    "\t<Directory Name=\"Folder\">\n\t\t<preset name=\"Inner\"/>\n\t</Directory>\n</Vellisantpresets>\n";

std::mutex replyLock;
std::string receiveReply;
int answered = 0;
int listener = -1;
uint16_t port = 0;
MPresetManagerBase* manager = nullptr;
std::string filePath;

// Reads one request whole: its header lines, then as many body bytes as
// its Content-Length gives, so the connection never closes on unread data.
void ReadRequest(int connection) {
  std::string request;
  char buffer[4096];
  size_t end = std::string::npos, blank = 0;
  for (;;) {
    if ((end = request.find("\r\n\r\n")) != std::string::npos) {
      blank = 4;
      break;
    }
    if ((end = request.find("\n\n")) != std::string::npos) {
      blank = 2;
      break;
    }
    const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
    if (got <= 0) return;
    request.append(buffer, size_t(got));
  }
  size_t length = 0;
  const size_t at = request.find("Content-Length: ");
  if (at != std::string::npos && at < end) length = std::strtoul(request.c_str() + at + 16, nullptr, 10);
  while (request.size() < end + blank + length) {
    const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
    if (got <= 0) return;
    request.append(buffer, size_t(got));
  }
}

// The first request of an exchange gets the reply under test, every later
// one the server's "OK".
void Serve() {
  for (;;) {
    const int connection = ::accept(listener, nullptr, nullptr);
    if (connection < 0) continue;
    ReadRequest(connection);
    std::string answer;
    {
      std::lock_guard<std::mutex> guard(replyLock);
      answer = answered++ == 0 ? receiveReply : std::string(kHeader) + "OK\n";
    }
    for (size_t sent = 0; sent < answer.size();) {
      const ssize_t put = ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
      if (put <= 0) break;
      sent += size_t(put);
    }
    ::shutdown(connection, SHUT_RDWR);
    ::close(connection);
  }
}

std::string Hex(const uint8_t* data, size_t size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) {
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 15]);
  }
  return out;
}

std::string Deflated(const uint8_t* data, size_t size) {
  uLongf length = compressBound(uLong(size));
  std::string out(length, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, data, uLong(size), 9) != Z_OK) std::abort();
  out.resize(length);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseTemporaryHome();
  const std::string folder = std::string(std::getenv("HOME")) + "/presets";
  MPresetStore::SetFolder(MString::CreateCopy(folder.c_str()));
  manager = new MPresetManagerBase;
  manager->SetId(MString("Vellisant"));
  filePath = ToUTF8String(manager->GetPresetsFilePath());
  listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener, 64) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    std::abort();
  port = ntohs(address.sin_port);
  std::thread(Serve).detach();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1 << 16)) return 0;
  std::string body;
  switch (data[0] % 3) {
    case 0:
      body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
      break;
    case 1:
      body = Hex(data + 1, size - 1);
      break;
    default: {
      const std::string deflated = Deflated(data + 1, size - 1);
      body = Hex(reinterpret_cast<const uint8_t*>(deflated.data()), deflated.size());
    }
  }
  {
    std::lock_guard<std::mutex> guard(replyLock);
    receiveReply = kHeader + body;
    answered = 0;
  }
  std::ofstream(filePath, std::ios::binary | std::ios::trunc) << kLocalFile;
  const MString address = MString::CreateCopy(("http://127.0.0.1:" + std::to_string(port) + "/exchange").c_str());
  try {
    MPresetManagerBase::ExchangePresetsOnline(*manager, address, nullptr);
  } catch (const MException&) {
  }
  MXMLItem after(MString("Vellisantpresets"));
  if (MPresetStore::Read(manager->GetPresetsFilePath(), after) != MPresetStore::ReadResult::kLoaded) __builtin_trap();
  return 0;
}
