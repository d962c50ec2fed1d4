/*
 * Holds the process-wide report sink and the text helpers behind the exception class. Reports flow
 * from ReportUnexpectedException through ReportSystemException to the installed sink, which is
 * swapped atomically so that threads may report meanwhile.
 */
#include "foundation/MException.h"

#include "foundation/MStringFormatter.h"
#include "platform/system_error.h"

#include <atomic>

namespace {
std::atomic<MSystemExceptionSink> gSink{nullptr};
}  // namespace

MException::~MException() = default;

void ReportSystemException(const MString& text) noexcept {
  if (MSystemExceptionSink sink = gSink.load(std::memory_order_acquire)) {
    try {
      // The sink is foreign code called from a noexcept function. An exception leaving here would
      // end the program through std::terminate, so it is swallowed.
      sink(text);
    } catch (...) {
    }
  }
}

MSystemExceptionSink SetSystemExceptionSink(MSystemExceptionSink sink) noexcept {
  return gSink.exchange(sink, std::memory_order_acq_rel);
}

void ReportUnexpectedException(const MString& where) noexcept {
  try {
    ReportSystemException(MStringFormatter::Create("SYSTEM EXCEPTION! {0}").AddArgument(where).GetResult());
  } catch (...) {
    // The format is constant and valid; nothing here can throw.
  }
}

MString FormatSystemErrorText(int code) noexcept {
  const char* text = vellisant::platform::error_description(code);
  if (!text) return MString("No error description available.");
  return MString::CreateCopy(text);
}

MString GetLastErrorText() noexcept { return FormatSystemErrorText(vellisant::platform::last_error_code()); }
