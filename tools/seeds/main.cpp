// vellisant-state-seeds: writes the seed states of the two state fuzz
// targets, made by the built plug-in through each binary interface:
//
//   vellisant-state-seeds CORPUS
//
// puts into CORPUS/vst2_chunk and CORPUS/vst3_state (the folders of
// fuzz/corpus) the state each interface gives after its first block, and
// the state after a load of that one with six bands and every modulator
// switched on. Both targets get the states of both interfaces (a state is
// one document for both); a state both interfaces give alike is written
// once, as default.bin or six-bands-modulators.bin, else as vst2-NAME and
// vst3-NAME. The VST 3 target's inputs begin with the byte that picks the
// size of the pieces a state is read in. The plug-in runs with a temporary
// HOME, so no configuration of the user is read or written.
#include "host/Vst2Host.h"
#include "host/Vst3Host.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <zlib.h>

using namespace vellisant::tools;
namespace vst3 = vellisant::platform::vst3;

namespace {

using Bytes = std::vector<unsigned char>;

constexpr double kRate = 48000.0;
constexpr std::int32_t kBlock = 64;

std::string Inflate(const Bytes& packed) {
  std::string text;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return text;
  z.next_in = const_cast<Bytes::value_type*>(packed.data());
  z.avail_in = uInt(packed.size());
  int result = Z_OK;
  while (result == Z_OK) {
    unsigned char piece[16384];
    z.next_out = piece;
    z.avail_out = sizeof piece;
    result = inflate(&z, Z_NO_FLUSH);
    text.append(reinterpret_cast<char*>(piece), sizeof piece - z.avail_out);
  }
  inflateEnd(&z);
  return result == Z_STREAM_END ? text : std::string();
}

Bytes Deflate(const std::string& text) {
  uLongf size = compressBound(uLong(text.size()));
  Bytes packed(size);
  if (compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), 9) != Z_OK)
    return {};
  packed.resize(size);
  return packed;
}

// The document of a state with six bands and the four modulators on, each
// driving the rate of a band of its own: the live settings follow the
// stored slots, so the last of each element is theirs. Without the host
// parameters' values of the state it was made from, which would bring back
// that state's values.
std::string SixBandsWithModulators(std::string text) {
  const std::size_t values = text.find("\n<HostValuesOutside ");
  if (values != std::string::npos) text.erase(values, text.find("/>", values) + 2 - values);
  const std::size_t root = text.find("<settings ");
  const std::size_t bands = text.find(" BandCount=\"", root);
  if (root == std::string::npos || bands == std::string::npos || bands > text.find('>', root)) return {};
  text.replace(bands + 12, text.find('"', bands + 12) - bands - 12, "6");
  const std::size_t modulators = text.rfind("<LFOs/>");
  if (modulators == std::string::npos) return {};
  std::string lfos = "<LFOs>";
  for (int n = 0; n < 4; ++n)
    lfos += "<LFO" + std::to_string(n) + " Enabled=\"1\" Frequency=\"" + std::to_string(0.25 * (n + 1)) +
            "\"><Parameter ParameterName=\"Band " + std::to_string(n + 1) + " - Main parameters - Rate\"/></LFO" +
            std::to_string(n) + ">";
  text.replace(modulators, 7, lfos + "</LFOs>");
  return text;
}

void Silence(float* (&channels)[4], std::vector<float>& room) {
  room.assign(4 * kBlock, 0.0f);
  for (int c = 0; c < 4; ++c) channels[c] = room.data() + c * kBlock;
  channels[0][0] = channels[1][0] = 1.0f;
}

// The default state and the six-band one, from the VST 2.4 interface.
bool MakeVst2(std::vector<Bytes>& states) {
  Vst2Host host;
  if (!host.Load(VELLISANT_PLUGIN_FILE)) return false;
  host.Start(kRate, kBlock);
  float* in[4];
  float* out[4];
  std::vector<float> input, output;
  auto block = [&] {
    Silence(in, input);
    Silence(out, output);
    host.Process(in, out, kBlock);
  };
  block();
  states.push_back(host.GetChunk());
  const std::string six = SixBandsWithModulators(Inflate(states.back()));
  if (six.empty() || host.SetChunk(Deflate(six)) == 0) return false;
  block();
  states.push_back(host.GetChunk());
  return true;
}

// The same from the VST 3 interface.
bool MakeVst3(std::vector<Bytes>& states) {
  Vst3Host host;
  if (!host.Open(VELLISANT_VST3_BUNDLE) || !host.Create() || !host.Start(kRate, kBlock)) return false;
  float* in[4];
  float* out[4];
  std::vector<float> input, output;
  auto block = [&] {
    Silence(in, input);
    Silence(out, output);
    vst3::AudioBusBuffers inBus{2, 0, {}}, outBus{2, 0, {}};
    inBus.channelBuffers32 = in;
    outBus.channelBuffers32 = out;
    vst3::ProcessData data{};
    data.symbolicSampleSize = vst3::kSample32;
    data.numSamples = kBlock;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    host.Process(data);
  };
  block();
  states.push_back(host.GetState());
  const std::string six = SixBandsWithModulators(Inflate(states.back()));
  if (six.empty() || host.SetState(Deflate(six), 4096) != vst3::kResultOk) return false;
  block();
  states.push_back(host.GetState());
  host.Close();
  return true;
}

bool Write(const std::filesystem::path& path, const Bytes& bytes, bool pieceByte) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  // The VST 3 target reads a state in pieces of 1 + 16 x this byte.
  if (pieceByte) file.put(char(6));
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vellisant-state-seeds CORPUS\n");
    return 2;
  }
  char home[] = "/tmp/vellisant-seeds-XXXXXX";
  if (::mkdtemp(home) == nullptr) return 1;
  ::setenv("HOME", home, 1);
  ::setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (std::string(home) + "/.local/share").c_str(), 1);
  std::vector<Bytes> vst2, vst3;
  if (!MakeVst2(vst2) || !MakeVst3(vst3)) {
    std::fprintf(stderr, "vellisant-state-seeds: the plug-in gave no state\n");
    return 1;
  }
  const char* names[] = {"default.bin", "six-bands-modulators.bin"};
  const std::filesystem::path corpus(argv[1]);
  for (const char* target : {"vst2_chunk", "vst3_state"}) {
    std::filesystem::create_directories(corpus / target);
    const bool pieceByte = std::string(target) == "vst3_state";
    for (size_t i = 0; i < 2; ++i) {
      const bool written = vst2[i] == vst3[i]
                               ? Write(corpus / target / names[i], vst2[i], pieceByte)
                               : Write(corpus / target / (std::string("vst2-") + names[i]), vst2[i], pieceByte) &&
                                     Write(corpus / target / (std::string("vst3-") + names[i]), vst3[i], pieceByte);
      if (!written) return 1;
    }
  }
  std::filesystem::remove_all(home);
  return 0;
}
