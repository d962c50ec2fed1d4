#pragma once
// The byte-stream interface every reader and writer of a format takes, with
// the base behaviour of each operation a stream class does not provide.

#include "foundation/MException.h"
#include "foundation/MObject.h"
#include "foundation/MString.h"

#include <cstdint>

class MStream : public MObject {
 public:
  // Seek origins.
  static constexpr int32_t kFromBeginning = 0;
  static constexpr int32_t kFromCurrent = 1;
  static constexpr int32_t kFromEnd = 2;

  // ReadLine results.
  static constexpr int32_t kLineComplete = 0;
  static constexpr int32_t kLineCut = 1;
  static constexpr int32_t kLineAtEnd = 2;

  // The fifteen operations, in slot order; subclasses append theirs after.
  ~MStream() override;
  virtual MStream* GetSubStream();
  virtual void Write(const uint8_t* data, int32_t count);
  virtual void WriteZeros(int32_t count);
  // Returns fewer than count (0 included) only at the end of the data.
  virtual int32_t Read(uint8_t* buffer, int32_t count);
  // Reads one line into buffer (always 0-terminated); returns kLineComplete,
  // kLineCut (buffer full before the line end) or kLineAtEnd.
  virtual int32_t ReadLine(char* buffer, int32_t size);
  virtual void WriteString(const MString& text);  // UTF-8, no terminator
  virtual void WriteLine(const MString& text);    // UTF-8 and one LF
  virtual void Seek(int64_t offset, int32_t origin);
  virtual int64_t GetPosition();
  virtual void Flush();
  virtual bool IsEnd();
  virtual void Truncate();
  virtual int64_t GetSize();
  virtual bool IsOpen();

  // One text line, bytes widened as 8-bit text; false only when the data had
  // ended before the line began.
  bool TryReadLineText(MString& line);
  // The same, throwing where TryReadLineText answers false.
  void ReadLineText(MString& line);
  // The rest of the stream (all of it with rewind) with control characters
  // other than LF and TAB removed; 0 bytes count as line ends.
  MString ReadAllText(bool rewind);
  // The rest of a stream (all of it with rewind) as upper-case digit pairs.
  static MString ReadHexText(MStream& stream, bool rewind);
};

// Throws code 256 "Could not read required data from stream.".
[[noreturn]] void ThrowStreamReadError();
// Throws an MException with an empty first text.
[[noreturn]] void ThrowStreamError(const MString& message, int32_t code);
// "Out of memory." (translated), code 0, as the memory functions throw it.
[[noreturn]] void ThrowStreamOutOfMemory();
// The failure of an operation a stream class does not provide.
[[noreturn]] void ThrowNotImplemented(const char* operation);

// Copies the rest of source to target in pieces of 4096 bytes.
void CopyStream(MStream& source, MStream& target);
