#pragma once
// The web client: one HTTP/1.0 request (GET with a query, or a form POST)
// over a TCP connection, plain or TLS, then the reply body through Read
// until the server closes the connection. Request lines end with a single
// LF. Redirects are followed only to the same host and scheme.
//
// Threads: one thread uses a stream from preparation to destruction; every
// network wait blocks it, bounded by the time-outs of MWebSettings, the
// whole exchange (redirects too) by its exchange time-out; a wait check set
// before the Begin call keeps a GUI thread's window alive meanwhile and
// may cancel.

#include "foundation/MList.h"
#include "foundation/MString.h"
#include "streams/MMemoryStream.h"
#include "streams/net/MSocketStream.h"
#include "streams/xml/MAttribute.h"

#include <cstdint>

class MHTTPStream : public MTCPClient {
 public:
  using VariableList = MList<MAttribute, 2>;

  static constexpr uint32_t kMethodGet = 0;
  static constexpr uint32_t kMethodPost = 1;

  MHTTPStream();
  ~MHTTPStream() override;

  // Connects (TLS when secure) and prepares a GET whose query is the
  // variables, each value escaped. Variables may be null.
  void BeginGetRequest(const MString& host, const MString& path, const VariableList* variables, uint16_t port,
                       bool secure);
  // Connects (TLS when secure) and prepares a form POST whose body is the
  // variables, names and values form-encoded. Variables may be null.
  void BeginRequest(const MString& host, const MString& path, const VariableList* variables, uint16_t port,
                    bool secure);
  // Sends the request, reads the reply header and follows up to
  // `redirects` redirects. True when the final status is 2xx. Reply header
  // faults throw code 513, transport faults code 512.
  bool SendRequest(int32_t redirects);

  // The value of a header of the last reply (name without regard to case);
  // throws code 513 "Requested HTTP header not found." when it has none.
  MString GetReplyHeader(const MString& name) const;
  // Appends a reply header; called for every header line read.
  virtual void AddReplyHeader(const MString& name, const MString& value);

  // The reply body; throws code 513 once it passes MWebSettings's limit.
  // Over TLS, a connection that ends without the closing alert ends the
  // body only once the Content-Length has come; before, or without one,
  // it throws code 512 "The secure connection failed.".
  int32_t Read(uint8_t* buffer, int32_t count) override;
  // The Content-Length of the last reply; 0 when it had none.
  int64_t GetSize() override;

  int32_t GetStatus() const { return status_; }
  const MString& GetReason() const { return reason_; }
  const MString& GetHost() const { return host_; }
  const MString& GetPath() const { return path_; }
  const MString& GetQuery() const { return query_; }
  bool IsSecureRequest() const { return secure_; }
  int32_t GetReplyHeaderCount() const { return replyHeaders_.GetCount(); }
  const MAttribute& GetReplyHeaderAt(int32_t index) const { return replyHeaders_[index]; }

 private:
  void Prepare(const MString& host, const MString& path, uint16_t port, bool secure, uint32_t method);
  void Open();
  // One reply header line (CR dropped, UTF-8); false when the connection
  // ended before the line began.
  bool ReadHeaderLine(MString& line, bool first);
  // Throws code 512 "The secure connection failed." when the connection
  // ended without its closing alert.
  void ThrowIfCutShort() const;

  MList<MAttribute, 2> replyHeaders_;
  MString host_;
  MString path_;
  MString query_;
  uint16_t requestPort_ = 0;
  MMemoryStream body_;
  int64_t contentLength_ = 0;
  bool hasContentLength_ = false;
  int32_t status_ = -1;
  MString reason_;
  uint32_t method_ = kMethodGet;
  bool secure_ = false;
  MString caFile_;
  int32_t maxHeaderLineBytes_ = 0;
  int32_t maxHeaderLines_ = 0;
  int64_t maxBodyBytes_ = 0;
  int64_t bodyRead_ = 0;
};

// Splits a URL into host, path (from the first "/", else "/") and port.
// "https://" (no case) sets secure and the default port 443; any other
// scheme or none gives plain and port 80. A port of 0 becomes the default.
void ParseURL(const MString& url, MString& host, MString& path, uint16_t& port, bool& secure);

// Characters of code 32 or less and 128 to 255 as "%" and two upper-case
// digits; the rest unchanged. (Characters above U+00FF: their UTF-8 bytes.)
MString EscapeURLPath(const MString& text);
// Every character but A-Z, a-z and 0-9 as "%" and two upper-case digits of
// its code (a space is %20). (Characters above U+00FF: their UTF-8 bytes.)
MString EscapeURLValue(const MString& text);
// The form encoding of a POST body field: every byte of the text's UTF-8
// form but A-Z, a-z and 0-9 as "%" and two upper-case digits.
MString EscapeFormValue(const MString& text);
