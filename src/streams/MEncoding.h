#pragma once
// Text codecs between the framework's UTF-16 strings and bytes: whole blocks,
// byte-order headers, and line-by-line text through a buffered byte channel
// over a stream. Built in: ASCII (8-bit pass-through), UTF-8, UTF-16LE; the
// single-byte code pages are in MCodePage.h.

#include "foundation/MSharedBuffer.h"
#include "foundation/MString.h"

#include <cstddef>
#include <cstdint>
#include <string>

class MStream;

namespace MEncoding {

class CodecBuffer;

// A codec is a static object without state; any thread may use it.
class Codec {
 public:
  virtual MString GetName() const = 0;
  // Decodes up to the first 0 byte (0 unit for UTF-16) or the end.
  virtual MString Decode(const MSharedBuffer& bytes) const = 0;
  // A new buffer reference owned by the caller; with terminator a 0 byte (two
  // for UTF-16) follows the text and is counted in the size.
  virtual MSharedBuffer* Encode(const MString& text, bool terminator) const = 0;
  // Reads and checks the byte-order header at the start of a stream.
  virtual void ReadHeader(MStream& stream) const;
  virtual void WriteHeader(MStream& stream) const;
  // Reads one line (CR skipped, LF or a 0 character ends it). False only when
  // the data had ended before the line began; stream errors count as the end.
  // With the channel's lineLimit set, a longer line comes in pieces of that
  // many units, each but the last with the channel's lineCut set.
  virtual bool ReadText(CodecBuffer& input, MString& line) const = 0;
  // ReadText into units (replacing them), for readers that scan the line
  // and need no string of it.
  virtual bool ReadUnits(CodecBuffer& input, std::u16string& units) const;
  virtual void WriteText(CodecBuffer& output, const MString& text) const = 0;
  // WriteText of the text followed by one LF; no codec writes CR.
  virtual void WriteTextLine(CodecBuffer& output, const MString& text) const;
  // WriteText of `count` UTF-16 units, for writers that build their text
  // as units and need no string of it.
  virtual void WriteUnits(CodecBuffer& output, const char16_t* units, size_t count) const;

  // Decode of bytes the caller holds.
  MString Decode(const uint8_t* bytes, int32_t size) const;

 protected:
  Codec() = default;
  ~Codec() = default;
};

class ASCIICodec final : public Codec {
 public:
  MString GetName() const override;
  MString Decode(const MSharedBuffer& bytes) const override;
  MSharedBuffer* Encode(const MString& text, bool terminator) const override;
  bool ReadText(CodecBuffer& input, MString& line) const override;
  void WriteText(CodecBuffer& output, const MString& text) const override;
  using Codec::Decode;
};

class UTF8Codec final : public Codec {
 public:
  MString GetName() const override;
  MString Decode(const MSharedBuffer& bytes) const override;
  MSharedBuffer* Encode(const MString& text, bool terminator) const override;
  bool ReadText(CodecBuffer& input, MString& line) const override;
  bool ReadUnits(CodecBuffer& input, std::u16string& units) const override;
  void WriteText(CodecBuffer& output, const MString& text) const override;
  void WriteUnits(CodecBuffer& output, const char16_t* units, size_t count) const override;
  using Codec::Decode;
};

// Little-endian, with the header FF FE.
class UTF16Codec final : public Codec {
 public:
  MString GetName() const override;
  MString Decode(const MSharedBuffer& bytes) const override;
  MSharedBuffer* Encode(const MString& text, bool terminator) const override;
  void ReadHeader(MStream& stream) const override;
  void WriteHeader(MStream& stream) const override;
  bool ReadText(CodecBuffer& input, MString& line) const override;
  void WriteText(CodecBuffer& output, const MString& text) const override;
  using Codec::Decode;
};

// The buffered byte channel between a stream and a codec; used for reading
// or for writing, not both, by one thread. Written bytes wait in the buffer
// until it is full or the channel is closed. Bytes that were read are never
// written back, so closing (or destroying) a reading channel leaves its
// stream untouched.
class CodecBuffer {
 public:
  CodecBuffer() = default;
  // Sets the channel up with an owned buffer of capacity bytes (1024 for
  // documents; 1 where reading must not take bytes beyond a line).
  CodecBuffer(const Codec* codec, MStream* stream, int32_t capacity);
  // Sets the channel up over capacity bytes the caller keeps alive (a
  // writer's buffer on its stack); they are never freed here.
  CodecBuffer(const Codec* codec, MStream* stream, uint8_t* buffer, int32_t capacity);
  // Closes (a writer's waiting bytes are written; errors are dropped here, so
  // writers call Close themselves to see them) and frees the buffer unless
  // not owned.
  ~CodecBuffer();
  CodecBuffer(const CodecBuffer&) = delete;
  CodecBuffer& operator=(const CodecBuffer&) = delete;

  // Replaces the buffer by an owned one of capacity bytes; fill and read
  // position become 0.
  void SetBuffer(int32_t capacity);
  // Writes the bytes waiting from PutByte/PutUnit16 (a reading channel
  // writes nothing); fill 0; stream and codec become null.
  void Close();
  // Stream and codec become null without writing; Discard also frees the
  // buffer. For failure paths.
  void Reset();
  void Discard();

  // Low-level access used by the codecs.
  void PutByte(uint8_t byte);
  // PutByte of each byte in turn, the buffer filled and written the same way.
  void PutBytes(const uint8_t* bytes, int32_t count);
  void PutUnit16(char16_t unit);
  // Next byte of the stream; false at the end of the data (or a stream error).
  bool NextByte(uint8_t& byte);

  MStream* stream = nullptr;
  uint8_t* data = nullptr;
  int32_t capacity = 0;
  bool notOwned = false;
  int32_t fill = 0;          // writing: bytes waiting; reading: bytes of the last read
  int32_t readPosition = 0;  // reading: next unread byte
  const Codec* codec = nullptr;
  // Reading lines: the most units a read returns (0: no limit), and whether
  // the last read stopped there inside its line.
  int32_t lineLimit = 0;
  bool lineCut = false;

 private:
  void FreeBuffer();
  void WriteWaiting();

  // True once bytes were put since the buffer was set up or the channel
  // closed; only then does fill count output.
  bool writing_ = false;
};

// Empty name: ASCII; "utf8"/"utf-8": UTF-8; "utf16"/"utf-16": UTF-16 (case
// ignored); else a code page by any of its names. Throws code 0 "No codec
// found for encoding {0}." for an unknown name.
const Codec* GetCodec(const MString& name);

const Codec& GetASCIICodec();
const Codec& GetUTF8Codec();
const Codec& GetUTF16Codec();

}  // namespace MEncoding

// The UTF-8 form of a text, as a new buffer reference the caller releases.
MSharedBuffer* EncodeStringUTF8(const MString& text, bool terminator);

// UTF-8 text as std::string, for the system calls that take file names.
std::string ToUTF8String(const MString& text);
// The UTF-8 of the text appended to `bytes`, as ToUTF8String gives it: for
// callers that convert many texts through one buffer.
void AppendUTF8String(const MString& text, std::string& bytes);
// A string from UTF-8 bytes (for names the system hands back).
MString FromUTF8String(const char* bytes, int32_t size);
inline MString FromUTF8String(const std::string& bytes) {
  return FromUTF8String(bytes.data(), static_cast<int32_t>(bytes.size()));
}
