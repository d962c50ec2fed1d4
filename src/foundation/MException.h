#pragma once
// The framework's one exception class, thrown by value and caught by
// reference. No code branches on the code or the first text; handlers show
// the message.

#include "foundation/MString.h"

#include <cstdint>
#include <type_traits>
#include <utility>

class MException {
 public:
  // Kinds of failure.
  enum Code : int32_t {
    CodeGeneral = 0,             // everything without a kind of its own
    CodeNotImplemented = 1,      // "Service "{0}" is not implemented."
    CodeInvalidSeekOrigin = 2,   // "Invalid seek origin."
    CodeDataReadWrite = 256,     // data could not be read or written, malformed data
    CodeFileOpen = 257,          // file not opened or created; zlib stream not initialised
    CodeStreamNotSetUp = 258,    // a stream used before it was set up
    CodeNetworkTransport = 512,  // the network transport
    CodeWebReply = 513,          // the web client's reply
    CodeDrawingContext = 768,    // "GDI operation error."
  };

  MException(const MString& firstText, const MString& message, int32_t code = CodeGeneral) noexcept
      : firstText_(firstText), message_(message), code_(code) {}
  // The form every throw of the system uses: the first text empty.
  explicit MException(const MString& message, int32_t code = CodeGeneral) noexcept : message_(message), code_(code) {}
  MException(const MException&) noexcept = default;
  MException& operator=(const MException&) noexcept = default;
  virtual ~MException();

  const MString& GetFirstText() const noexcept { return firstText_; }
  const MString& GetMessage() const noexcept { return message_; }
  int32_t GetCode() const noexcept { return code_; }

 private:
  MString firstText_;
  MString message_;
  int32_t code_;
};

// The report sink of unexpected (non-MException) exceptions. It drops the
// text unless a sink was installed. Never throws; any thread.
void ReportSystemException(const MString& text) noexcept;

// Installs a sink that receives every report (null: reports are dropped);
// returns the previous one. For developers and tests; nothing in the system
// reads reports.
using MSystemExceptionSink = void (*)(const MString& text);
MSystemExceptionSink SetSystemExceptionSink(MSystemExceptionSink sink) noexcept;

// Formats "SYSTEM EXCEPTION! {0}" with `where` (class and method name) and
// hands it to ReportSystemException.
void ReportUnexpectedException(const MString& where) noexcept;

// The text of the calling thread's last operating-system error, or
// "No error description available." when the system has none. Call it
// right after the failing call: almost anything else may change the error.
MString GetLastErrorText() noexcept;
// The system's text of one error code, as GetLastErrorText gives it.
MString FormatSystemErrorText(int code) noexcept;

// Runs `body` the way every host-facing entry must: an MException is
// dropped, any other exception is reported as "SYSTEM EXCEPTION! <where>";
// in both cases the caller gets `neutral`. Nothing leaves it.
template <typename Body, typename Result>
Result CallGuarded(const char* where, Result neutral, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const MException&) {
    return neutral;
  } catch (...) {
    ReportUnexpectedException(where);
    return neutral;
  }
}

// The same for entries that answer nothing.
template <typename Body>
void CallGuarded(const char* where, Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (const MException&) {
  } catch (...) {
    ReportUnexpectedException(where);
  }
}
