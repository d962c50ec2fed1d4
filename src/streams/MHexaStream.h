#pragma once
// Streams that work over another stream, and the hexadecimal text stream:
// one byte of it is two digit characters of the inner stream.

#include "streams/MStream.h"

#include <cstdint>

// Base of streams that work on an inner stream they do not own.
class MDispatchStream : public MStream {
 public:
  explicit MDispatchStream(MStream* inner = nullptr) : inner_(inner) {}

  MStream* GetInner() const { return inner_; }
  void SetInner(MStream* inner) { inner_ = inner; }

 protected:
  MStream* inner_;
};

// Writes bytes as upper-case digit pairs ("00AB7F"); reads pairs of either
// case back. Used for one direction at a time.
class MHexaStream : public MDispatchStream {
 public:
  explicit MHexaStream(MStream* inner = nullptr) : MDispatchStream(inner) {}

  void Write(const uint8_t* data, int32_t count) override;
  int32_t Read(uint8_t* buffer, int32_t count) override;
  void Seek(int64_t offset, int32_t origin) override;  // twice the offset inside
  int64_t GetPosition() override;                      // inner position / 2
  void Flush() override;
  bool IsEnd() override;
  int64_t GetSize() override;  // inner size / 2
  bool IsOpen() override;
};

// Value 0..15 of a hexadecimal digit; any other character throws code 0
// "Invalid character to be converted to a number.".
int32_t HexDigitValue(char16_t character);
