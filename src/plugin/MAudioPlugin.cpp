// MAudioPlugin: the object, its base answers, latency and the editor's life.

#include "plugin/MAudioPlugin.h"

#include "foundation/MException.h"
#include "foundation/Sorting.h"
#include "foundation/threads/MGuiWakeup.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MAudioPluginEditor.h"
#include "plugin/MLockOrder.h"
#include "plugin/MPluginEditorServices.h"
#include "streams/module/MModuleInstance.h"
#include "streams/module/MResourcePack.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<int8_t> gTabletMode{0};

}  // namespace

int8_t GetTabletMode() noexcept { return gTabletMode.load(std::memory_order_relaxed); }
void SetTabletMode(int8_t mode) noexcept { gTabletMode.store(mode, std::memory_order_relaxed); }

// --- sample buffers ------------------------------------------------------------

MAudioPlugin::SampleBuffer::~SampleBuffer() { std::free(data_); }

bool MAudioPlugin::SampleBuffer::Grow(int32_t n) {
  if (n <= capacity_) return false;
  int32_t capacity = 1;
  while (capacity < n) capacity <<= 1;
  void* block = std::realloc(data_, sizeof(float) * size_t(capacity));
  if (block == nullptr) ThrowOutOfMemory();
  data_ = static_cast<float*>(block);
  std::memset(data_ + capacity_, 0, sizeof(float) * size_t(capacity - capacity_));
  capacity_ = capacity;
  return true;
}

// --- construction and destruction --------------------------------------------

MAudioPlugin::MAudioPlugin() {
  hostSampleRate = sampleRate;
  LoadDefaultPresets();
}

MAudioPlugin::~MAudioPlugin() {
  DestroyEditor();
  interpolationRecords.Clear();
  interpolatedParameters.Clear();
  exactNames_.Clear();
  tolerantNames_.Clear();
  StopUpdateThread();
  DropPendingUpdates();
  for (int32_t i = automationAdapters_.GetCount() - 1; i >= 0; --i) {
    AutomationAdapter* block = automationAdapters_[i];
    if (block != nullptr && block->owned) delete block;
  }
  automationAdapters_.Clear();
}

void MAudioPlugin::LoadDefaultPresets() {
  defaultPresets.Clear();
  try {
    MModule* module = GetModuleInstance();
    if (module == nullptr) return;
    MResourcePack::Entry* resource = module->GetResources().FindResource("mpresets");
    if (!defaultPresetsDocument_.Load(resource->OpenForReading())) return;
    for (int32_t i = 0; i < defaultPresetsDocument_.GetSubItemCount(); ++i) {
      MXMLItem* item = defaultPresetsDocument_.GetSubItemAt(i);
      if (CompareNames(item->name, "preset") == 0) defaultPresets.Add(item);
    }
  } catch (const MException&) {
    // A plug-in without default presets still works.
  }
}

// --- forwarding slots ----------------------------------------------------------

void MAudioPlugin::GenerateMIDIEvent(int32_t offset, const uint8_t (&message)[4]) {
  if (hostAdapter != nullptr) hostAdapter->GenerateMIDIEvent(offset, message);
}

int32_t MAudioPlugin::GetParameterCount() { return hostParameterCount_; }
void MAudioPlugin::UpdateEffectParameters() {}

void MAudioPlugin::Store(MXMLStoreContext& context) {
  if (context.mode == 0 && editor_ != nullptr) editor_->Update();
}

void MAudioPlugin::ShowNotice(MString) {}
void MAudioPlugin::UpdateEditorLayout() {}

int32_t MAudioPlugin::GetLatency() { return 0; }
int32_t MAudioPlugin::GetTailSize() { return -1; }

void MAudioPlugin::UpdateLatency() {
  const int32_t latency = GetTotalLatency();
  if (latency == reportedLatency) return;
  reportedLatency = latency;
  if (hostAdapter != nullptr) hostAdapter->ReportLatency();
}

double MAudioPlugin::GetOutputClipLevel() { return -1.0; }

void MAudioPlugin::ProcessBypassed(float*, int32_t, int32_t) {}
void MAudioPlugin::Process(float**, float**, int32_t) {}
void MAudioPlugin::ProcessUpdate() {}

void MAudioPlugin::ServiceDeferredWork() {}
void MAudioPlugin::UpdateProcessingBlockSize(float**, float**, int32_t, bool) {}
void MAudioPlugin::ResetMeters(float**, float**, int32_t, bool) {}
void MAudioPlugin::PrepareForProcessingOnce(float**, float**, int32_t) {}
bool MAudioPlugin::ApplyOutputGainCorrection(double) { return false; }

void MAudioPlugin::SendAutomation(int32_t index, double value01) {
  if (hostAdapter != nullptr) hostAdapter->SendAutomation(index, value01);
}

bool MAudioPlugin::IsParameterUsed(int32_t) { return true; }

// --- the editor's life -----------------------------------------------------------

bool MAudioPlugin::InitializeMWindows() {
  MPluginEditorServices* editor = MPluginEditorServices::Installed();
  return editor != nullptr && editor->InitializeMWindows(*this);
}

MAudioPlugin::MEditor* MAudioPlugin::CreateEditorWindow(MEditor* parent, const MString& name) {
  return new MEditor(parent, name, this);
}

void MAudioPlugin::CreateEditorContents() {}
void MAudioPlugin::ReleaseEditorControls() {}

bool MAudioPlugin::CreateEditor() {
  return CallGuarded("MAudioPlugin::CreateEditor", false, [&] {
    LoadTabletMode();
    MOrderedLockGuard lock(pluginLock, MLockLevel::Plugin);
    if (editor_ != nullptr) return false;
    if (!InitializeMWindows()) return false;
    MModule* module = GetModuleInstance();
    editor_ = CreateEditorWindow(nullptr, module != nullptr ? module->GetName() : MString());
    CreateEditorContents();
    StartUpdateThread();
    return true;
  });
}

bool MAudioPlugin::ChangeEditorSize(const MVector2DT<int32_t>& size) {
  if (hostAdapter == nullptr || !hostAdapter->ChangeEditorSize(size)) return false;
  if (editor_ != nullptr) editor_->SetSize(size);
  return true;
}

void MAudioPlugin::SetEditorOpened(bool opened) { editorOpened = opened; }

void MAudioPlugin::DestroyEditor() {
  CallGuarded("MAudioPlugin::DestroyEditor", [&] {
    MOrderedLockGuard lock(editorLock, MLockLevel::Editor);
    if (editor_ == nullptr) return;
    ReleaseEditorControls();
    delete editor_;
    editor_ = nullptr;
  });
}

void MAudioPlugin::SendAllParametersToHost() {
  if (hostAdapter == nullptr) return;
  const int32_t count = GetParameterCount();
  for (int32_t i = 0; i < count; ++i) hostAdapter->SendAutomation(i, GetParameter(i));
}

namespace {

const char* const kMEditorModeNames[] = {
    "Sliders",
    "Knobs",
    "Buttons",
};

constexpr MEnumTable kMEditorModeTable = {
    .names = kMEditorModeNames, .nameCount = 3, .count = 3, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMEditorModeStorage[2 * 3];
constinit MEnumNameHash gMEditorModeNames(kMEditorModeTable, gMEditorModeStorage);

}  // namespace

const MEnumNameHash& MEnumDeclaration<MEditorMode>::Names() noexcept { return gMEditorModeNames; }
