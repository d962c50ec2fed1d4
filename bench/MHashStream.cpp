// Digest and cipher throughput: the hashes over a preset-sized message, the
// Blowfish stream, and one RSA block of a 1024-bit key.
#include "streams/MHashStream.h"

#include "streams/MCryptoStream.h"
#include "streams/MMemoryStream.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

std::vector<uint8_t> Message(size_t size) {
  std::vector<uint8_t> data(size);
  // Repeatable filler cut to a byte: index 2 gives 279, stored as 23. As 131 is odd, any 256 bytes
  // in a row are all different.
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 131 + 17);
  return data;
}

template <class Hash>
void BM_Digest(benchmark::State& state) {
  const std::vector<uint8_t> data = Message(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // A fresh hash per iteration, because Finalize closes the message; its construction is part of
    // the time.
    Hash hash;
    hash.Write(data.data(), static_cast<int32_t>(data.size()));
    // Has to come before WriteDigest, as the digest is complete only once the padding and length
    // have been hashed.
    hash.Finalize();
    MMemoryStream digest;
    hash.WriteDigest(digest);
    benchmark::DoNotOptimize(digest.GetSize());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Digest<MMD5Stream>)->Arg(64 << 10);
BENCHMARK(BM_Digest<MRIPEMDStream>)->Arg(64 << 10);

void BM_BlowfishStream(benchmark::State& state) {
  const std::vector<uint8_t> data = Message(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // A new target each time keeps the output from growing over the run. Setting the key is timed
    // along with the data.
    MMemoryStream target;
    MBlowfishStream blowfish(&target);
    blowfish.SetKeyText(MString("benchmark key"));
    blowfish.Write(data.data(), static_cast<int32_t>(data.size()));
    // Ends the stream before the size is read, so the whole output counts.
    blowfish.Finish();
    benchmark::DoNotOptimize(target.GetSize());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_BlowfishStream)->Arg(64 << 10);

void BM_RSABlock(benchmark::State& state) {
  MMemoryStream target;
  MRSAStream rsa(&target);
  rsa.SetKeyLength(1024);
  // Done before the loop, so that the search for primes stays out of the figure.
  rsa.GenerateKey(false);
  // The block sizes are asked for once the key exists, and separately, because the padded encoded
  // block is larger than the plain one.
  const std::vector<uint8_t> plain = Message(static_cast<size_t>(rsa.GetPlainSize()));
  std::vector<uint8_t> encoded(static_cast<size_t>(rsa.GetEncodedSize()));
  std::vector<uint8_t> decoded(plain.size());
  for (auto _ : state) {
    // One iteration is an encode and a decode together, so the time is for the pair.
    rsa.EncodeBlock(plain.data(), encoded.data());
    rsa.DecodeBlock(encoded.data(), decoded.data());
    benchmark::DoNotOptimize(decoded.data());
  }
}
BENCHMARK(BM_RSABlock);

}  // namespace
