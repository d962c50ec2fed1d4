#pragma once
// The records of MAudioPlugin's processing state (plugin/MAudioPlugin.h):
// the sample buffers blocks run through, the parameter ramps' records and
// the block tables' last repair. InitProcessing sizes them and block
// processing works in them (MAudioPluginProcessing.cpp). MAudioPlugin names
// them as its own types (MAudioPlugin::SampleBuffer, InterpolationRecord,
// InterpolationGroup, RepairedTables).

#include <atomic>
#include <cstdint>

// The plug-in's channel slots: 16 buses of 8 slots.
inline constexpr int32_t kAudioPluginChannelSlots = 128;

// A float buffer that grows to the next power of two and keeps its
// contents; it never shrinks.
class MAudioPluginSampleBuffer {
 public:
  MAudioPluginSampleBuffer() noexcept = default;
  ~MAudioPluginSampleBuffer();
  MAudioPluginSampleBuffer(const MAudioPluginSampleBuffer&) = delete;
  MAudioPluginSampleBuffer& operator=(const MAudioPluginSampleBuffer&) = delete;

  // Room for at least n floats; new room reads as 0. Returns whether the
  // buffer grew. Throws "Out of memory." (the buffer then stays).
  bool Grow(int32_t n);
  float* GetData() noexcept { return data_; }
  int32_t GetCapacity() const noexcept { return capacity_; }

 private:
  float* data_ = nullptr;
  int32_t capacity_ = 0;
};

// One entry per parameter of every block while any parameter is
// interpolated (the processing core ramps those).
struct MAudioPluginInterpolationRecord {
  int32_t block = 0;
  int32_t local = 0;
  double previous = 0.0;   // the value at the end of the last ramped or skipped block
  double target = 0.0;     // the value read at the start of this block
  double current = 0.0;    // the ramped value last written
  double seen = 0.0;       // what the block read back after the ramp's last step
  double increment = 0.0;  // per sample
  // The part of the processing that alone reads the value (GetRampReader);
  // kRampWholeBlock: the whole process call.
  int32_t reader = -1;
  bool interpolated = false;
  bool ramping = false;  // in this block
};

// The interpolated parameters of one block (a range of
// interpolatedParameters) and the write count its values follow: the
// count its blocks share, or null for blockWrites_.
struct MAudioPluginInterpolationGroup {
  std::atomic<uint32_t>* writes = nullptr;
  int32_t first = 0;
  int32_t end = 0;
  uint32_t seen = 0;  // the count at the last look
  bool again = true;  // looked at in the next block whatever the count
};

// The repaired tables of the last block and what they were made from:
// hosts mostly hand the same buffers block after block, and the same
// host tables repair to the same tables. InitProcessing drops them.
struct MAudioPluginRepairedTables {
  bool valid = false;
  bool hadInputs = false;
  bool readsSilence = false;
  int32_t offset = 0;
  int32_t inputBuses = 0;
  int32_t outputBuses = 0;
  int32_t width = 0;
  int32_t hostInputCount = 0;
  int32_t hostOutputCount = 0;
  int32_t channelsPerBus = 0;
  int32_t slots = 0;
  // The longest block the fill and mono copy buffers the tables point
  // into hold; only a repair grows them.
  int32_t room = 0;
  // Buses whose mono input is copied into its second channel each block.
  uint32_t monoCopies = 0;
  // The arrays the repair was made from and their number (hostTablesVersion).
  float** inputTable = nullptr;
  float** outputTable = nullptr;
  uint64_t version = 0;
  float* hostInputs[kAudioPluginChannelSlots] = {};
  float* hostOutputs[kAudioPluginChannelSlots] = {};
  float* inputs[kAudioPluginChannelSlots] = {};
  float* outputs[kAudioPluginChannelSlots] = {};
  // The input tables with the copies in place of what they copy.
  float* copiedInputs[kAudioPluginChannelSlots] = {};
  // The copies with the denormal offset these tables take, in order: what
  // each reads and the copy that replaces it.
  int32_t copyCount = 0;
  float* copyFrom[kAudioPluginChannelSlots] = {};
  float* copyTo[kAudioPluginChannelSlots] = {};
};
