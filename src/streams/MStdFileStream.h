#pragma once
// The stream over a disk file (buffered C run-time file), and its subclass
// over the process's standard input and output.

#include "streams/MStream.h"

#include <cstdint>
#include <cstdio>

class MStdFileStream : public MStream {
 public:
  // Open flags.
  static constexpr uint32_t kRead = 1;       // an existing file, "rb"
  static constexpr uint32_t kReadWrite = 2;  // an existing file, "r+b"
  static constexpr uint32_t kCreate = 4;     // with kReadWrite: new, empty file
  static constexpr uint32_t kCreateNew = kReadWrite | kCreate;

  MStdFileStream();
  // Opens at once; a failed open leaves by the open's exception.
  MStdFileStream(const MString& name, uint32_t flags);
  ~MStdFileStream() override;
  MStdFileStream(const MStdFileStream&) = delete;
  MStdFileStream& operator=(const MStdFileStream&) = delete;

  void Write(const uint8_t* data, int32_t count) override;
  int32_t Read(uint8_t* buffer, int32_t count) override;
  void Seek(int64_t offset, int32_t origin) override;  // either direction
  int64_t GetPosition() override;
  void Flush() override;
  // Position at least the size measured at the open (writes do not move it).
  bool IsEnd() override;
  void Truncate() override;  // cuts the file at the position
  int64_t GetSize() override;
  bool IsOpen() override;
  // Closes the file; never throws, may be called again.
  virtual void Close();

  // An empty name opens the previous file again.
  void Open(const MString& name, uint32_t flags);
  const MString& GetFileName() const { return fileName_; }

 protected:
  void CheckInitialized() const;
  // The C run time needs a seek or flush between reading and writing.
  void PrepareRead();
  void PrepareWrite();

  MString fileName_;
  FILE* readHandle_ = nullptr;
  FILE* writeHandle_ = nullptr;
  int64_t sizeAtOpen_ = 0;

 private:
  enum class LastAccess { kNone, kRead, kWrite };
  LastAccess lastAccess_ = LastAccess::kNone;
};

// Standard input and output; open from construction to destruction and never
// closes the standard handles. Its name is empty.
class MConsoleStream : public MStdFileStream {
 public:
  MConsoleStream();
  MConsoleStream(FILE* input, FILE* output);
  ~MConsoleStream() override;

  void Write(const uint8_t* data, int32_t count) override;
  int32_t Read(uint8_t* buffer, int32_t count) override;
  // One input line of at most size - 1 characters, cut at its first CR and
  // then at its first LF; a longer line comes in several calls, each complete.
  int32_t ReadLine(char* buffer, int32_t size) override;
  // Text goes out as UTF-8 through Write, the console encoding here.
  void Close() override;
};
