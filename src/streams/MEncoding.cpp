#include "streams/MEncoding.h"

#include "foundation/MStringFormatter.h"
#include "streams/MCodePage.h"
#include "streams/MStream.h"
#include "streams/MUTF8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace MEncoding {

namespace {

MSharedBuffer* NewBuffer(uint32_t size) {
  MSharedBuffer* buffer = MSharedBuffer::Create(size);
  if (buffer == nullptr) {
    ThrowStreamOutOfMemory();
  }
  return buffer;
}

// Calls f for every UTF-16 unit of a text, 8-bit text widened.
template <class F>
void ForEachUnit(const MString& text, F&& f) {
  int32_t length = text.GetLength();
  if (const char* bytes = text.GetStaticText()) {
    for (int32_t i = 0; i < length; ++i) {
      f(static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(bytes[i]))));
    }
  } else if (const char16_t* units = text.GetWideText()) {
    for (int32_t i = 0; i < length; ++i) {
      f(units[i]);
    }
  }
}

// Gathers decoded units and moves them into the line in batches.
MString FromUnits(const char16_t* units, int32_t count) { return MString(units, count); }

// Appends the run of bytes below 0x80 other than CR, LF and 0 that starts
// the bytes (at most count of them) as the units they are; returns its
// length. Such a run decodes to the same units whatever the codec's state.
int32_t AppendASCIIRun(std::u16string& units, const uint8_t* bytes, int32_t count) {
  static constexpr auto kEndsRun = [] {
    std::array<bool, 256> ends{};
    for (int b = 0x80; b < 256; ++b) ends[size_t(b)] = true;
    ends[0] = ends[10] = ends[13] = true;
    return ends;
  }();
  // Room is made a step at a time: lines of a few bytes each would
  // otherwise fill the room of the whole buffer for every run.
  constexpr size_t kRoomStep = 256;
  // A run that goes on past its first step is a long line: it takes larger
  // steps, each still filled by the few stores of a short fill.
  constexpr size_t kLongRoomStep = 960;
  if (count <= 0 || kEndsRun[bytes[0]]) return 0;
  const size_t start = units.size();
  int32_t n = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time, widened before they are known to belong to the
  // run: what lies past its end is cut off below.
  const __m128i lineFeed = _mm_set1_epi8(10);
  const __m128i carriageReturn = _mm_set1_epi8(13);
  const __m128i zero = _mm_setzero_si128();
  // Bytes below 14 or from 0x80 on (negative as signed bytes) may end the
  // run; only then are the three that do (0, LF, CR) told from the others.
  const __m128i fourteen = _mm_set1_epi8(14);
  // The room is counted here: the stores could be taken to change the
  // string's own size, which would then be read again at every step.
  char16_t* room = units.data() + start;
  int32_t roomUnits = 0;
  auto endsOf = [&](__m128i v) {
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lineFeed), _mm_cmpeq_epi8(v, carriageReturn)),
                                          _mm_or_si128(_mm_cmpeq_epi8(v, zero), v)));  // the sign bit: 0x80 and above
  };
  // Long lines go 32 bytes at a step, the rest 16.
  for (; n + 32 <= count; n += 32) {
    if (n + 32 > roomUnits) {
      units.resize(std::min(start + static_cast<size_t>(count),
                            start + static_cast<size_t>(n) + (n == 0 ? kRoomStep : kLongRoomStep)));
      room = units.data() + start;
      roomUnits = static_cast<int32_t>(units.size() - start);
    }
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n));
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(room + n), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(room + n + 8), _mm_unpackhi_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(room + n + 16), _mm_unpacklo_epi8(w, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(room + n + 24), _mm_unpackhi_epi8(w, zero));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(v, fourteen), _mm_cmplt_epi8(w, fourteen))) == 0) continue;
    const uint32_t mask = static_cast<uint32_t>(endsOf(v)) | static_cast<uint32_t>(endsOf(w)) << 16;
    if (mask != 0) {
      n += __builtin_ctz(mask);
      units.resize(start + static_cast<size_t>(n));
      return n;
    }
  }
  for (; n + 16 <= count; n += 16) {
    if (n + 16 > roomUnits) {
      units.resize(std::min(start + static_cast<size_t>(count), start + static_cast<size_t>(n) + kRoomStep));
      room = units.data() + start;
      roomUnits = static_cast<int32_t>(units.size() - start);
    }
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(room + n), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(room + n + 8), _mm_unpackhi_epi8(v, zero));
    if (_mm_movemask_epi8(_mm_cmplt_epi8(v, fourteen)) == 0) continue;
    const int mask = endsOf(v);
    if (mask != 0) {
      n += __builtin_ctz(static_cast<unsigned>(mask));
      units.resize(start + static_cast<size_t>(n));
      return n;
    }
  }
#endif
  units.resize(start + static_cast<size_t>(count));
  char16_t* out = units.data() + start;
  for (; n < count && !kEndsRun[bytes[n]]; ++n) out[n] = bytes[n];
  units.resize(start + static_cast<size_t>(n));
  return n;
}

// Units gather in a growing buffer and become the line once: a compact
// document's line holds a whole element, and appending to the string a
// few units at a time would copy it over and over.
class LineBuilder {
 public:
  explicit LineBuilder(MString& line) : line_(line) { line_.Clear(); }
  void Add(char16_t unit) { units_.push_back(unit); }
  size_t Size() const { return units_.size(); }
  bool Finish() {
    if (units_.empty()) return false;
    line_ = FromUnits(units_.data(), static_cast<int32_t>(units_.size()));
    return true;
  }

 private:
  MString& line_;
  std::u16string units_;
};

// The units a line read may still take before the channel's limit.
size_t LineRoom(const CodecBuffer& input, size_t held) {
  if (input.lineLimit <= 0) return std::numeric_limits<size_t>::max();
  const size_t limit = static_cast<size_t>(input.lineLimit);
  return held < limit ? limit - held : 0;
}

// The common rules of line reading: CR skipped; LF or a 0 unit ends the line;
// the end of the data ends it too. step(byte, out) decodes one byte into 0..2
// units.
template <class Step>
bool ReadLineOfBytes(CodecBuffer& input, MString& line, Step&& step) {
  LineBuilder builder(line);
  input.lineCut = false;
  uint8_t byte;
  while (input.NextByte(byte)) {
    char16_t out[2];
    int n = step(byte, out);
    for (int i = 0; i < n; ++i) {
      if (out[i] == 13) {
        continue;
      }
      if (out[i] == 10 || out[i] == 0) {
        builder.Finish();
        return true;
      }
      builder.Add(out[i]);
    }
    if (n > 0 && LineRoom(input, builder.Size()) == 0) {
      input.lineCut = true;
      return builder.Finish();
    }
  }
  return builder.Finish();
}

MSharedBuffer* TrimTo(MSharedBuffer* buffer, uint32_t size) {
  if (buffer->GetSize() != size && !buffer->Reallocate(size)) {
    buffer->Release();
    ThrowStreamOutOfMemory();
  }
  return buffer;
}

const ASCIICodec kASCII;
const UTF8Codec kUTF8;
const UTF16Codec kUTF16;

}  // namespace

// Codec

void Codec::ReadHeader(MStream&) const {}

void Codec::WriteHeader(MStream&) const {}

void Codec::WriteTextLine(CodecBuffer& output, const MString& text) const {
  MString line(text);
  line.AppendNewLine();
  WriteText(output, line);
}

bool Codec::ReadUnits(CodecBuffer& input, std::u16string& units) const {
  MString line;
  units.clear();
  if (!ReadText(input, line)) return false;
  const int32_t length = line.GetLength();
  if (const char16_t* wide = line.GetWideText()) {
    units.assign(wide, static_cast<size_t>(length));
  } else {
    ForEachUnit(line, [&](char16_t unit) { units.push_back(unit); });
  }
  return true;
}

void Codec::WriteUnits(CodecBuffer& output, const char16_t* units, size_t count) const {
  if (count == 0) return;
  WriteText(output, MString(units, static_cast<int32_t>(count)));
}

MString Codec::Decode(const uint8_t* bytes, int32_t size) const {
  MSharedBuffer* view = MSharedBuffer::CreateNotOwned(const_cast<uint8_t*>(bytes), size < 0 ? 0 : size);
  if (view == nullptr) {
    ThrowStreamOutOfMemory();
  }
  MString text;
  try {
    text = Decode(*view);
  } catch (...) {
    view->Release();
    throw;
  }
  view->Release();
  return text;
}

// ASCII: bytes widened by sign extension, and the 8-bit form back.

MString ASCIICodec::GetName() const { return "ascii"; }

MString ASCIICodec::Decode(const MSharedBuffer& bytes) const {
  const uint8_t* data = bytes.GetData();
  uint32_t size = bytes.GetSize();
  std::u16string units;
  units.reserve(size);
  for (uint32_t i = 0; i < size && data[i] != 0; ++i) {
    units.push_back(static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(data[i]))));
  }
  return FromUnits(units.data(), static_cast<int32_t>(units.size()));
}

MSharedBuffer* ASCIICodec::Encode(const MString& text, bool terminator) const {
  MSharedBuffer* buffer = text.ToCharBuffer(terminator);
  if (buffer == nullptr) {
    ThrowStreamOutOfMemory();
  }
  return buffer;
}

bool ASCIICodec::ReadText(CodecBuffer& input, MString& line) const {
  return ReadLineOfBytes(input, line, [](uint8_t byte, char16_t out[2]) {
    out[0] = static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(byte)));
    return 1;
  });
}

void ASCIICodec::WriteText(CodecBuffer& output, const MString& text) const {
  ForEachUnit(text, [&](char16_t unit) { output.PutByte(static_cast<uint8_t>(unit & 0xFF)); });
}

// UTF-8

MString UTF8Codec::GetName() const { return "utf8"; }

MString UTF8Codec::Decode(const MSharedBuffer& bytes) const {
  const uint8_t* data = bytes.GetData();
  uint32_t size = bytes.GetSize();
  std::u16string units;
  units.reserve(size);
  MUTF8Decoder decoder;
  for (uint32_t i = 0; i < size; ++i) {
    char16_t out[2];
    int n = decoder.Feed(data[i], out);
    for (int k = 0; k < n; ++k) {
      if (out[k] == 0) {
        return FromUnits(units.data(), static_cast<int32_t>(units.size()));
      }
      units.push_back(out[k]);
    }
  }
  return FromUnits(units.data(), static_cast<int32_t>(units.size()));
}

MSharedBuffer* UTF8Codec::Encode(const MString& text, bool terminator) const {
  uint32_t room = 3u * static_cast<uint32_t>(text.GetLength()) + (terminator ? 1u : 0u);
  MSharedBuffer* buffer = NewBuffer(room);
  uint8_t* out = buffer->GetData();
  uint32_t written = 0;
  MUTF8Encoder encoder;
  ForEachUnit(text, [&](char16_t unit) { written += static_cast<uint32_t>(encoder.Feed(unit, out + written)); });
  if (terminator) {
    out[written++] = 0;
  }
  return TrimTo(buffer, written);
}

bool UTF8Codec::ReadText(CodecBuffer& input, MString& line) const {
  std::u16string units;
  const bool read = ReadUnits(input, units);
  line = units.empty() ? MString() : FromUnits(units.data(), static_cast<int32_t>(units.size()));
  return read;
}

bool UTF8Codec::ReadUnits(CodecBuffer& input, std::u16string& units) const {
  units.clear();
  input.lineCut = false;
  MUTF8Decoder decoder;
  for (;;) {
    if (!decoder.InSequence()) {
      size_t room = LineRoom(input, units.size());
      // Outside a sequence, ASCII runs are taken from the buffer in one piece.
      if (room > 0 && input.readPosition < input.fill) {
        const int32_t count =
            static_cast<int32_t>(std::min(room, static_cast<size_t>(input.fill - input.readPosition)));
        input.readPosition += AppendASCIIRun(units, input.data + input.readPosition, count);
        room = LineRoom(input, units.size());
      }
      if (room == 0) {
        input.lineCut = true;
        return true;
      }
    }
    uint8_t byte;
    if (!input.NextByte(byte)) return !units.empty();
    char16_t out[2];
    const int n = decoder.Feed(byte, out);
    for (int i = 0; i < n; ++i) {
      if (out[i] == 13) continue;
      if (out[i] == 10 || out[i] == 0) return true;
      units.push_back(out[i]);
    }
  }
}

void UTF8Codec::WriteText(CodecBuffer& output, const MString& text) const {
  MUTF8Encoder encoder;
  ForEachUnit(text, [&](char16_t unit) {
    uint8_t bytes[4];
    int n = encoder.Feed(unit, bytes);
    for (int i = 0; i < n; ++i) {
      output.PutByte(bytes[i]);
    }
  });
}

void UTF8Codec::WriteUnits(CodecBuffer& output, const char16_t* units, size_t count) const {
  // Encoded in pieces and put a piece at a time: byte by byte, the calls
  // cost more than the encoding.
  constexpr size_t kPiece = 256;
  uint8_t bytes[kPiece * 3 + 4];
  MUTF8Encoder encoder;
  for (size_t start = 0; start < count; start += kPiece) {
    const size_t end = std::min(count, start + kPiece);
    int32_t written = 0;
    for (size_t i = start; i < end;) {
#if defined(__SSE2__)
      // Documents are nearly all ASCII: eight units at a time become their
      // eight bytes, outside a surrogate pair.
      if (!encoder.Pending()) {
        const __m128i high = _mm_set1_epi16(int16_t(0xFF80));
        const __m128i zero = _mm_setzero_si128();
        for (; i + 8 <= end; i += 8, written += 8) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
          if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero)) != 0xFFFF) break;
          _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + written), _mm_packus_epi16(v, v));
        }
        if (i == end) break;
      }
#endif
      written += encoder.Feed(units[i++], bytes + written);
    }
    output.PutBytes(bytes, written);
  }
}

// UTF-16LE

MString UTF16Codec::GetName() const { return "utf16"; }

MString UTF16Codec::Decode(const MSharedBuffer& bytes) const {
  const uint8_t* data = bytes.GetData();
  uint32_t units = bytes.GetSize() / 2;
  std::u16string text;
  text.reserve(units);
  for (uint32_t i = 0; i < units; ++i) {
    char16_t unit = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    if (unit == 0) {
      break;
    }
    text.push_back(unit);
  }
  return FromUnits(text.data(), static_cast<int32_t>(text.size()));
}

MSharedBuffer* UTF16Codec::Encode(const MString& text, bool terminator) const {
  // An owned copy: a view of the string's block would not outlive the text.
  uint32_t units = static_cast<uint32_t>(text.GetLength()) + (terminator ? 1u : 0u);
  MSharedBuffer* buffer = NewBuffer(2 * units);
  uint8_t* out = buffer->GetData();
  uint32_t at = 0;
  ForEachUnit(text, [&](char16_t unit) {
    out[at++] = static_cast<uint8_t>(unit & 0xFF);
    out[at++] = static_cast<uint8_t>(unit >> 8);
  });
  if (terminator) {
    out[at++] = 0;
    out[at++] = 0;
  }
  return buffer;
}

void UTF16Codec::ReadHeader(MStream& stream) const {
  uint8_t first = 0;
  uint8_t second = 0;
  if (stream.Read(&first, 1) < 1 || stream.Read(&second, 1) < 1) {
    ThrowStreamReadError();
  }
  if (first != 0xFF || second != 0xFE) {
    ThrowStreamError("Invalid UTF8 header.", MException::CodeGeneral);
  }
}

void UTF16Codec::WriteHeader(MStream& stream) const {
  const uint8_t header[2] = {0xFF, 0xFE};
  stream.Write(header, 2);
}

bool UTF16Codec::ReadText(CodecBuffer& input, MString& line) const {
  bool haveLow = false;
  uint8_t low = 0;
  return ReadLineOfBytes(input, line, [&](uint8_t byte, char16_t out[2]) {
    if (!haveLow) {
      low = byte;
      haveLow = true;
      return 0;
    }
    haveLow = false;
    out[0] = static_cast<char16_t>(low | (byte << 8));
    return 1;
  });
}

void UTF16Codec::WriteText(CodecBuffer& output, const MString& text) const {
  ForEachUnit(text, [&](char16_t unit) { output.PutUnit16(unit); });
}

// Channel

CodecBuffer::CodecBuffer(const Codec* codec_, MStream* stream_, int32_t capacity_) : stream(stream_), codec(codec_) {
  SetBuffer(capacity_);
}

CodecBuffer::CodecBuffer(const Codec* codec_, MStream* stream_, uint8_t* buffer, int32_t capacity_)
    : stream(stream_),
      data(buffer),
      capacity(buffer != nullptr ? std::max(capacity_, 0) : 0),
      notOwned(true),
      codec(codec_) {}

CodecBuffer::~CodecBuffer() {
  try {
    Close();
  } catch (...) {
    // A destructor must not throw; a writer that cares closes first.
  }
  FreeBuffer();
}

void CodecBuffer::FreeBuffer() {
  if (data != nullptr && !notOwned) {
    delete[] data;
  }
  data = nullptr;
  capacity = 0;
  notOwned = false;
}

void CodecBuffer::SetBuffer(int32_t capacity_) {
  FreeBuffer();
  if (capacity_ > 0) {
    data = new uint8_t[static_cast<size_t>(capacity_)];
    capacity = capacity_;
  }
  fill = 0;
  readPosition = 0;
  writing_ = false;
}

void CodecBuffer::WriteWaiting() {
  if (stream != nullptr && fill > 0) {
    int32_t waiting = fill;
    fill = 0;
    stream->Write(data, waiting);
  }
  fill = 0;
}

void CodecBuffer::Close() {
  MStream* target = stream;
  // In a reading channel fill counts bytes that came from the stream.
  int32_t waiting = writing_ ? fill : 0;
  fill = 0;
  readPosition = 0;
  writing_ = false;
  stream = nullptr;
  codec = nullptr;
  if (target != nullptr && waiting > 0) {
    target->Write(data, waiting);
  }
}

void CodecBuffer::Reset() {
  stream = nullptr;
  codec = nullptr;
  fill = 0;
  readPosition = 0;
  writing_ = false;
}

void CodecBuffer::Discard() {
  Reset();
  FreeBuffer();
}

void CodecBuffer::PutByte(uint8_t byte) {
  writing_ = true;
  if (capacity <= 0) {
    if (stream != nullptr) {
      stream->Write(&byte, 1);
    }
    return;
  }
  if (fill >= capacity) {
    WriteWaiting();
  }
  data[fill++] = byte;
}

void CodecBuffer::PutBytes(const uint8_t* bytes, int32_t count) {
  if (count <= 0) return;
  writing_ = true;
  if (capacity <= 0) {
    if (stream != nullptr) stream->Write(bytes, count);
    return;
  }
  while (count > 0) {
    if (fill >= capacity) WriteWaiting();
    const int32_t n = std::min(count, capacity - fill);
    std::memcpy(data + fill, bytes, static_cast<size_t>(n));
    fill += n;
    bytes += n;
    count -= n;
  }
}

void CodecBuffer::PutUnit16(char16_t unit) {
  writing_ = true;
  if (capacity < 2) {
    PutByte(static_cast<uint8_t>(unit & 0xFF));
    PutByte(static_cast<uint8_t>(unit >> 8));
    return;
  }
  if (capacity - fill < 2) {
    WriteWaiting();
  }
  data[fill++] = static_cast<uint8_t>(unit & 0xFF);
  data[fill++] = static_cast<uint8_t>(unit >> 8);
}

bool CodecBuffer::NextByte(uint8_t& byte) {
  if (readPosition >= fill) {
    if (stream == nullptr || capacity <= 0) {
      return false;
    }
    int32_t n = 0;
    try {
      n = stream->Read(data, capacity);
    } catch (const MException&) {
      n = 0;
    }
    fill = n > 0 ? n : 0;
    readPosition = 0;
    if (fill == 0) {
      return false;
    }
  }
  byte = data[readPosition++];
  return true;
}

// Lookup

const Codec& GetASCIICodec() { return kASCII; }
const Codec& GetUTF8Codec() { return kUTF8; }
const Codec& GetUTF16Codec() { return kUTF16; }

const Codec* GetCodec(const MString& name) {
  if (name.IsEmpty()) {
    return &kASCII;
  }
  auto is = [&](const char* known) {
    return MString::CompareRange(name, 0, MString(known), 0, MString::kWholeLength) == 0;
  };
  if (is("utf8") || is("utf-8")) {
    return &kUTF8;
  }
  if (is("utf16") || is("utf-16")) {
    return &kUTF16;
  }
  if (const Codec* codec = FindCodePageCodec(name)) {
    return codec;
  }
  ThrowStreamError(MStringFormatter::Create("No codec found for encoding {0}.").AddArgument(name).GetResult(),
                   MException::CodeGeneral);
}

}  // namespace MEncoding

MSharedBuffer* EncodeStringUTF8(const MString& text, bool terminator) {
  return MEncoding::GetUTF8Codec().Encode(text, terminator);
}

std::string ToUTF8String(const MString& text) {
  std::string result;
  AppendUTF8String(text, result);
  return result;
}

void AppendUTF8String(const MString& text, std::string& bytes) {
  // Room for three bytes a unit, as the codec makes; a surrogate pair's
  // four bytes fit in its two units' room.
  const std::size_t start = bytes.size();
  bytes.resize(start + 3 * static_cast<std::size_t>(text.GetLength()));
  auto* out = reinterpret_cast<uint8_t*>(bytes.data() + start);
  std::size_t written = 0;
  MUTF8Encoder encoder;
  MEncoding::ForEachUnit(text, [&](char16_t unit) {
    // ASCII (most names and paths) as itself, unless it follows a lone
    // high surrogate, which the encoder drops.
    if (unit < 0x80 && !encoder.Pending())
      out[written++] = static_cast<uint8_t>(unit);
    else
      written += static_cast<std::size_t>(encoder.Feed(unit, out + written));
  });
  bytes.resize(start + written);
}

MString FromUTF8String(const char* bytes, int32_t size) {
  return MEncoding::GetUTF8Codec().Decode(reinterpret_cast<const uint8_t*>(bytes), size);
}
