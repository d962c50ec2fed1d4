/*
 * Sends a GET or POST over a plain or secure socket connection and reads the reply.
 * BeginGetRequest or BeginRequest stores the target, connects and prepares the query or body;
 * SendRequest then writes the request, parses the status line and headers and follows redirects by
 * calling itself. After that, Read delivers the body from the same connection, counting it against
 * the configured limit and the announced length. Each reply resets the headers, length and count,
 * so what can be asked afterwards belongs to the last reply.
 */
#include "streams/net/MHTTPStream.h"

#include "foundation/MException.h"
#include "foundation/MSharedBuffer.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "foundation/Sorting.h"
#include "streams/MEncoding.h"
#include "streams/module/MPath.h"
#include "streams/net/MWebSettings.h"

#include <string>

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

[[noreturn]] void ThrowReply(const char* message) {
  throw MException(TranslateText(MString(message)), MException::CodeWebReply);
}

bool IsAlphanumeric(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

void AppendEscapedByte(std::u16string& out, uint8_t byte) {
  out.push_back(u'%');
  out.push_back(static_cast<char16_t>(kHexDigits[byte >> 4]));
  out.push_back(static_cast<char16_t>(kHexDigits[byte & 15]));
}

// The UTF-8 bytes of the character at index (a surrogate pair as one), each
// escaped; returns the index of the last unit taken.
int32_t AppendEscapedUTF8(std::u16string& out, const MString& text, int32_t index) {
  // A surrogate pair must be encoded as a whole: D83D DE00 gives the four bytes F0 9F 98 80, hence
  // "%F0%9F%98%80".
  int32_t units = 1;
  const char16_t c = text.GetChar(index);
  if (c >= 0xD800 && c < 0xDC00 && index + 1 < text.GetLength()) {
    const char16_t next = text.GetChar(index + 1);
    if (next >= 0xDC00 && next < 0xE000) units = 2;
  }
  MSharedBuffer* bytes = EncodeStringUTF8(text.Mid(index, units), false);
  if (bytes != nullptr) {
    for (uint32_t i = 0; i < bytes->GetSize(); ++i) AppendEscapedByte(out, bytes->GetData()[i]);
    bytes->Release();
  }
  // The last unit is returned, not the next one, because the loop in Escape still adds one.
  return index + units - 1;
}

template <class KeepsCharacter>
MString Escape(const MString& text, KeepsCharacter&& keeps) {
  std::u16string out;
  for (int32_t i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text.GetChar(i);
    if (keeps(c)) {
      out.push_back(c);
    } else if (c <= 0xFF) {
      // A unit up to 0xFF is written as the one byte of its own value: 0xE9 gives "%E9".
      // EscapeFormValue turns the same character into its UTF-8 bytes, "%C3%A9".
      AppendEscapedByte(out, static_cast<uint8_t>(c));
    } else {
      i = AppendEscapedUTF8(out, text, i);
    }
  }
  return MString(out.data(), static_cast<int32_t>(out.size()));
}

// Text of a form or query: name=value pairs joined by "&".
MString JoinVariables(const MHTTPStream::VariableList& variables, MString (*escapeName)(const MString&),
                      MString (*escapeValue)(const MString&)) {
  MString text;
  for (int32_t i = 0; i < variables.GetCount(); ++i) {
    if (i > 0) text.Append("&");
    text.Append(escapeName(variables[i].name));
    text.Append("=");
    text.Append(escapeValue(variables[i].value));
  }
  return text;
}

bool StartsWithNoCase(const MString& text, const char* prefix) {
  const MString head(prefix);
  return text.GetLength() >= head.GetLength() && MString::CompareRange(text, 0, head, 0, head.GetLength()) == 0;
}

}  // namespace

// --- URL texts -----------------------------------------------------------------

void ParseURL(const MString& url, MString& host, MString& path, uint16_t& port, bool& secure) {
  MString rest = url;
  secure = false;
  const int32_t scheme = url.FindNoCase(MString("://"));
  if (scheme >= 0) {
    // Position 5 makes "https" the whole scheme and not just its beginning. Any other scheme, or
    // none, counts as not secure.
    secure = scheme == 5 && StartsWithNoCase(url, "https");
    rest = url.Mid(scheme + 3, url.GetLength());
  }
  const int32_t slash = rest.Find(u'/');
  if (slash >= 0) {
    host = rest.Mid(0, slash);
    path = rest.Mid(slash, rest.GetLength());
  } else {
    host = rest;
    path = MString("/");
  }
  const uint16_t defaultPort = secure ? 443 : 80;
  port = defaultPort;
  const int32_t colon = host.Find(u':');
  if (colon >= 0) {
    const int64_t value = MString::ToInteger(host.Mid(colon + 1, host.GetLength()), 10);
    // A number outside 1 to 65535 falls back to the scheme's port, so "h:70000" means 80 without
    // https.
    port = value > 0 && value <= 65535 ? static_cast<uint16_t>(value) : defaultPort;
    host = host.Mid(0, colon);
  }
}

MString EscapeURLPath(const MString& text) {
  // Blanks and control characters are escaped, so a line feed in the path cannot end the request
  // line. '/', '?' and '%' pass unchanged, so a path may carry its own query and text that is
  // already escaped is not escaped again.
  return Escape(text, [](char16_t c) { return c > 32 && c < 128; });
}

MString EscapeURLValue(const MString& text) { return Escape(text, IsAlphanumeric); }

MString EscapeFormValue(const MString& text) {
  std::u16string out;
  MSharedBuffer* bytes = EncodeStringUTF8(text, false);
  if (bytes != nullptr) {
    for (uint32_t i = 0; i < bytes->GetSize(); ++i) {
      // The test works on UTF-8 bytes, and none of a multi-byte character's bytes is alphanumeric,
      // so each of them is escaped. A blank becomes "%20", not "+".
      const uint8_t byte = bytes->GetData()[i];
      if (IsAlphanumeric(byte)) {
        out.push_back(byte);
      } else {
        AppendEscapedByte(out, byte);
      }
    }
    bytes->Release();
  }
  return MString(out.data(), static_cast<int32_t>(out.size()));
}

// --- MHTTPStream -----------------------------------------------------------------

MHTTPStream::MHTTPStream() = default;

MHTTPStream::~MHTTPStream() = default;

void MHTTPStream::Prepare(const MString& host, const MString& path, uint16_t port, bool secure, uint32_t method) {
  // The settings are copied once per request; a later change takes effect with the next Begin
  // call, not during redirects.
  const MWebSettings settings = GetWebSettings();
  SetTimeouts(settings.connectTimeoutMs, settings.readTimeoutMs);
  SetExchangeDeadline(settings.exchangeTimeoutMs);
  caFile_ = settings.caFile;
  maxHeaderLineBytes_ = settings.maxHeaderLineBytes;
  maxHeaderLines_ = settings.maxHeaderLines;
  maxBodyBytes_ = settings.maxBodyBytes;

  // Stays -1 until a valid status line has been read.
  status_ = -1;
  method_ = method;
  host_ = host;
  path_ = path;
  requestPort_ = port;
  secure_ = secure;
  // Open uses the host, port, secure flag and certificate file, so they have to be set before it.
  Open();
  // SendRequest sends the body whatever the method is, so a GET after a POST relies on this being
  // emptied.
  body_.Clear();
}

void MHTTPStream::Open() {
  ConnectTo(requestPort_, host_);
  // The secure session runs over the connection just made, so the order is fixed. Redirects come
  // through here too and get the same treatment.
  if (secure_) {
    StartSecureSession(host_, caFile_);
  }
}

void MHTTPStream::BeginGetRequest(const MString& host, const MString& path, const VariableList* variables,
                                  uint16_t port, bool secure) {
  Prepare(host, path, port, secure, kMethodGet);
  // Names are escaped too, so no variable can reach outside the query.
  query_ = variables != nullptr ? JoinVariables(*variables, EscapeURLValue, EscapeURLValue) : MString();
}

void MHTTPStream::BeginRequest(const MString& host, const MString& path, const VariableList* variables, uint16_t port,
                               bool secure) {
  Prepare(host, path, port, secure, kMethodPost);
  if (variables != nullptr) {
    // Every name and value is encoded, so a value holding "&" or "=" cannot
    // add or replace a field.
    body_.WriteString(JoinVariables(*variables, EscapeFormValue, EscapeFormValue));
  }
}

// Reads up to a line feed or zero byte and drops carriage returns wherever they stand. False means
// that the connection ended before any byte; a blank line answers true with an empty text, which
// is how the end of the headers is recognised.
bool MHTTPStream::ReadHeaderLine(MString& line, bool first) {
  std::string bytes;
  bool any = false;
  for (;;) {
    uint8_t byte = 0;
    // One byte per receive, so the body stays in the connection.
    if (MSocketStream::Read(&byte, 1) < 1) {
      // An end of data may be a secure connection that was cut off, which must not pass for the
      // end of a line.
      ThrowIfCutShort();
      if (!any) return false;
      break;
    }
    any = true;
    if (byte == 10 || byte == 0) break;
    if (byte == 13) continue;
    // Tested before the byte is added, so a line of exactly the limit is still accepted.
    if (static_cast<int64_t>(bytes.size()) >= maxHeaderLineBytes_) {
      ThrowReply("MHTTPStream reply header line too long.");
    }
    bytes.push_back(static_cast<char>(byte));
  }
  if (first && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  line = FromUTF8String(bytes);
  return true;
}

// Sends the prepared request and answers whether the final status is 2xx. At most the given number
// of redirects is followed; with none left, a 3xx reply gives false and its headers can be
// queried. An unknown method gives false before anything is sent.
bool MHTTPStream::SendRequest(int32_t redirects) {
  MString request;
  switch (method_) {
    case kMethodGet:
      request.Append("GET ").Append(EscapeURLPath(path_));
      if (!query_.IsEmpty()) request.Append("?").Append(query_);
      // HTTP/1.0 has no chunked transfer, which Read would not decode.
      request.Append(" HTTP/1.0\n");
      break;
    case kMethodPost:
      request.Append("POST ").Append(EscapeURLPath(path_)).Append(" HTTP/1.0\n");
      request.Append("Content-Type: application/x-www-form-urlencoded\n");
      // The length is taken from the stored body, so the body must be complete before SendRequest
      // is called.
      request.Append(MStringFormatter::Create("Content-Length: {0}\n").AddArgument(body_.GetSize()).GetResult());
      break;
    default:
      return false;
  }
  request.Append(MStringFormatter::Create("Host: {0}:{1}\n")
                     .AddArgument(host_)
                     .AddArgument(static_cast<uint32_t>(requestPort_))
                     .GetResult());
  request.Append("Connection: Close\n");
  request.Append("\n");
  {
    MEncoding::CodecBuffer writer(&MEncoding::GetUTF8Codec(), this, 1024);
    MEncoding::GetUTF8Codec().WriteText(writer, request);
    // The header text has to leave the writer before the body is copied to the connection.
    writer.Close();
  }
  if (body_.GetSize() > 0) {
    // Writing left the position at the end. After a redirect the same body is sent once more,
    // again from its start.
    body_.Seek(0, kFromBeginning);
    CopyStream(body_, *this);
  }

  MString line;
  if (!ReadHeaderLine(line, true)) {
    ThrowReply("Invalid HTTP reply header.");
  }
  const int32_t space = line.Find(u' ');
  if (space < 0) {
    ThrowReply("Invalid HTTP reply header line.");
  }
  // Exactly three digits, 100 to 599, then the end or a blank: "2000000"
  // is no 200.
  const int32_t end = space + 4;
  // In "HTTP/1.1 200 OK" the blank is at 8 and end is 12, where the next blank stands; the status
  // is 200 and the reason "OK". A failed test leaves the status 0, which is refused below.
  bool digits = line.GetLength() >= end && (line.GetLength() == end || line.GetChar(end) == u' ');
  for (int32_t i = space + 1; digits && i < end; ++i) digits = line.GetChar(i) >= u'0' && line.GetChar(i) <= u'9';
  const int64_t status = digits ? MString::ToInteger(line.Mid(space + 1, 3), 10) : 0;
  if (status < 100 || status > 599) {
    ThrowReply("Invalid HTTP reply header line.");
  }
  status_ = static_cast<int32_t>(status);
  reason_ = line.Mid(end, line.GetLength());
  TrimBlanks(reason_);
  contentLength_ = 0;
  hasContentLength_ = false;
  // The headers are those of this reply alone: a redirect must never act on
  // a Location of an earlier one.
  replyHeaders_.Clear();

  for (int32_t lines = 0;; ++lines) {
    if (!ReadHeaderLine(line, false)) {
      ThrowReply("MHTTPStream reading HTTP reply header.");
    }
    // The blank line is looked for before the limit, so exactly maxHeaderLines_ headers are
    // allowed.
    if (line.IsEmpty()) break;
    if (lines >= maxHeaderLines_) {
      ThrowReply("MHTTPStream reply has too many header lines.");
    }
    const int32_t colon = line.Find(u':');
    if (colon < 0) {
      ThrowReply("MHTTPStream invalid HTTP reply header line.");
    }
    // Only the first colon separates, so a value such as a URL keeps its own.
    MString name = line.Mid(0, colon);
    MString value = line.Mid(colon + 1, line.GetLength());
    TrimBlanks(name);
    TrimBlanks(value);
    AddReplyHeader(name, value);
    if (CompareNames(name, MString("Content-length")) == 0) {
      contentLength_ = MString::ToInteger(value, 10);
      hasContentLength_ = true;
      // A body announced beyond the limit is refused before any of it.
      if (contentLength_ > maxBodyBytes_) ThrowReply("MHTTPStream reply body too long.");
    }
  }
  // GetReplyHeader searches by bisection with the same comparison, so the list must be sorted
  // before the first lookup below.
  QuickSortList(replyHeaders_, [](const MAttribute& a, const MAttribute& b) { return CompareNames(a.name, b.name); });
  bodyRead_ = 0;

  if (redirects >= 1 && status_ / 100 == 3) {
    // A 3xx reply without this header ends in the exception from GetReplyHeader.
    const MString location = GetReplyHeader(MString("Location"));
    if (location.FindNoCase(MString("://")) >= 0) {
      MString host;
      MString path;
      uint16_t port = 0;
      bool secure = false;
      ParseURL(location, host, path, port, secure);
      // Only the same server may be asked again: a body meant for it never
      // goes elsewhere, and a secure request never continues in clear.
      if (CompareNames(host, host_) != 0 || secure != secure_) {
        ThrowReply("MHTTPStream will not follow a redirect to another server.");
      }
      path_ = path;
      requestPort_ = port;
    } else if (location.GetLength() > 0 && location.GetChar(0) == u'/') {
      path_ = location;
    } else {
      MString folder = GetFolderOfPath(path_);
      // The folder of "/" is empty, and the new path must still begin with '/'. From "/a/b", a
      // Location of "c" leads to "/a/c".
      if (folder.IsEmpty()) folder = MString("/");
      path_ = JoinPath(folder, location);
    }
    // The old query belonged to the old path; a new one arrives inside Location and stays part of
    // path_.
    query_.Clear();
    Open();
    // One redirect fewer each time, so a circle of redirects comes to an end.
    return SendRequest(redirects - 1);
  }
  return status_ / 100 == 2;
}

MString MHTTPStream::GetReplyHeader(const MString& name) const {
  const int32_t found = BisectSearch(replyHeaders_, 0, replyHeaders_.GetCount() - 1, name,
                                     [](const MAttribute& a, const MString& key) { return CompareNames(a.name, key); });
  if (found < 0) {
    ThrowReply("Requested HTTP header not found.");
  }
  return replyHeaders_[found].value;
}

void MHTTPStream::AddReplyHeader(const MString& name, const MString& value) {
  replyHeaders_.Add(MAttribute(name, value));
}

int32_t MHTTPStream::Read(uint8_t* buffer, int32_t count) {
  const int32_t got = MSocketStream::Read(buffer, count);
  if (got > 0) {
    bodyRead_ += got;
    // Counting what arrives also limits a reply that announced no length or sent more than it
    // announced.
    if (bodyRead_ > maxBodyBytes_) {
      ThrowReply("MHTTPStream reply body too long.");
    }
  }
  // A short read is accepted at once when the announced length has been reached exactly; otherwise
  // the way the connection ended decides.
  if (got < count && !(hasContentLength_ && bodyRead_ == contentLength_)) ThrowIfCutShort();
  return got;
}

void MHTTPStream::ThrowIfCutShort() const {
  // Without the closing alert only a body of the announced length shows
  // that nothing was cut off.
  if (EndedWithoutClosingAlert()) {
    throw MException(TranslateText(MString("The secure connection failed.")), MException::CodeNetworkTransport);
  }
}

// The announced length, not the bytes received; 0 when the reply named none.
int64_t MHTTPStream::GetSize() { return contentLength_; }
