// MAudioPlugin: the object, its base answers, latency and the editor's life.

#include "plugin/MAudioPlugin.h"

#include "foundation/MException.h"
#include "foundation/Sorting.h"
#include "foundation/threads/MGuiWakeup.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MLockOrder.h"
#include "plugin/MPluginEditorServices.h"
#include "plugin/MPluginEditorView.h"
#include "plugin/MPluginWindowSystem.h"
#include "streams/module/MModuleInstance.h"
#include "streams/module/MResourcePack.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Relaxed order is enough: the flag announces no other data, so a reader only needs the old or the
// new value whole.
std::atomic<int8_t> gTabletMode{0};

}  // namespace

int8_t GetTabletMode() noexcept { return gTabletMode.load(std::memory_order_relaxed); }
void SetTabletMode(int8_t mode) noexcept { gTabletMode.store(mode, std::memory_order_relaxed); }

// --- sample buffers ------------------------------------------------------------

MAudioPluginSampleBuffer::~MAudioPluginSampleBuffer() { std::free(data_); }

// Returns true only when the block was reallocated, after which pointers taken from it earlier may
// dangle. Capacities are powers of two and never shrink: an empty buffer asked for 1000 samples
// gets 1024, and a later request for 1024 returns false.
bool MAudioPluginSampleBuffer::Grow(int32_t n) {
  if (n <= capacity_) return false;
  int32_t capacity = 1;
  while (capacity < n) capacity <<= 1;
  // The result stays in a local until it is checked, because a failed realloc leaves the old block
  // alive; data_ and capacity_ then still describe it when the exception leaves.
  void* block = std::realloc(data_, sizeof(float) * size_t(capacity));
  if (block == nullptr) ThrowOutOfMemory();
  data_ = static_cast<float*>(block);
  // Only the added part is cleared, so held samples survive: growing from 256 to 1024 zeroes 256
  // to 1023. This needs the old capacity_, so it comes before the update.
  std::memset(data_ + capacity_, 0, sizeof(float) * size_t(capacity - capacity_));
  capacity_ = capacity;
  return true;
}

// --- construction and destruction --------------------------------------------

MAudioPlugin::MAudioPlugin() {
  // Host and processing rate start out equal, which matches the initial up-sampling factor of 1.
  hostSampleRate = sampleRate;
  LoadDefaultPresets();
}

// Virtual calls made from here reach the base versions, so DestroyEditor runs the empty
// ReleaseEditorControls. A derived class that needs its own override to run has to destroy the
// editor in its own destructor; the call here then finds none and does nothing.
MAudioPlugin::~MAudioPlugin() {
  DestroyEditor();
  interpolationRecords.Clear();
  interpolatedParameters.Clear();
  exactNames_.Clear();
  tolerantNames_.Clear();
  // The thread is joined and the queued updates, which point at blocks, are dropped before the
  // loop below deletes those blocks.
  StopUpdateThread();
  DropPendingUpdates();
  for (int32_t i = automationAdapters_.GetCount() - 1; i >= 0; --i) {
    AutomationAdapter* block = automationAdapters_[i];
    // Blocks not marked as owned are only forgotten here; their memory belongs to someone else.
    if (block != nullptr && block->owned) delete block;
  }
  automationAdapters_.Clear();
}

// The list holds pointers to items of defaultPresetsDocument_, not copies, so it is emptied before
// the document is loaded again. Without a module or a readable document it stays empty.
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

// The count for the host, kept apart from totalParameterCount_, the bound for valid parameter
// indices.
int32_t MAudioPlugin::GetParameterCount() { return hostParameterCount_; }
void MAudioPlugin::UpdateEffectParameters() {}

int32_t MAudioPlugin::GetRampReader(AutomationAdapter&, int32_t) { return kRampWholeBlock; }

bool MAudioPlugin::ProcessReaderRamps(float**, float**, int32_t, int32_t) { return false; }

void MAudioPlugin::UpdateRampReader(int32_t) { UpdateEffectParameters(); }

// Counting a write makes the next InterpolationPrepare read the ramped values again instead of
// leaving early. The loaded values must be in place by then, so an override that loads values does
// so before it calls this.
void MAudioPlugin::Store(MXMLStoreContext& context) {
  // A load writes the records and objects directly.
  if (context.mode == 0) NoteParameterWrite();
  if (context.mode == 0 && GetEditor() != nullptr) editorRefresh_.Request();
}

void MAudioPlugin::RepeatStateLoad() {
  NoteParameterWrite();
  if (GetEditor() != nullptr) editorRefresh_.Request();
}

MAudioPlugin::EditorRefresh::EditorRefresh(MAudioPlugin& owner) : owner_(owner) {}

// Threads and the GUI thread's mailbox: docs/threads.md.
void MAudioPlugin::EditorRefresh::Request() {
  MGuiWakeup* wakeup = GetGuiWakeup();
  // Several loads before the GUI thread gets round to delivery share one refresh, as a pending
  // hand-off is not posted twice.
  if (wakeup == nullptr || handoff_.IsPending()) return;
  handoff_.Post();
  wakeup->RequestEventPump();
}

// GUI thread, where the editor is made and deleted. A load during the
// refresh asks again.
void MAudioPlugin::EditorRefresh::OnDelivered(void* refresh, uintptr_t) {
  MAudioPlugin& owner = static_cast<EditorRefresh*>(refresh)->owner_;
  // The editor is looked up at delivery, not at the request, since it may have been deleted in
  // between.
  CallGuarded("MAudioPlugin::Store", [&] {
    if (MPluginEditorView* editor = owner.GetEditor()) editor->Update();
  });
}

void MAudioPlugin::ShowNotice(MString) {}
void MAudioPlugin::UpdateEditorLayout() {}

int32_t MAudioPlugin::GetLatency() { return 0; }
int32_t MAudioPlugin::GetTailSize() { return -1; }

void MAudioPlugin::UpdateLatency() {
  const int32_t latency = GetTotalLatency();
  if (latency == reportedLatency) return;
  // Stored before the host is told, so a nested call during ReportLatency finds the same latency
  // and stops.
  reportedLatency = latency;
  if (hostAdapter != nullptr) hostAdapter->ReportLatency();
}

double MAudioPlugin::GetOutputClipLevel() { return -1.0; }

void MAudioPlugin::ProcessBypassed(float*, int32_t, int32_t) {}
void MAudioPlugin::Process(float**, float**, int32_t) {}
void MAudioPlugin::ProcessUpdate() {}

void MAudioPlugin::ServiceDeferredWork() {}

bool MAudioPlugin::HasWorkForNextBlock() const noexcept { return false; }

void MAudioPlugin::ServiceWorkForNextBlock() {}
void MAudioPlugin::UpdateProcessingBlockSize(float**, float**, int32_t, bool) {}
void MAudioPlugin::ResetMeters(float**, float**, int32_t, bool) {}
void MAudioPlugin::PrepareForProcessingOnce(float**, float**, int32_t) {}
bool MAudioPlugin::ApplyOutputGainCorrection(double) { return false; }

namespace {

// The mouse-button bits of GetPluginMouseKeyFlags.
constexpr uint8_t kMouseButtons = 0x07;

}  // namespace

// Example: a drag on parameter 5 sends BeginEdit(5) and the value; further values while the button
// is held send the value alone, and EndEdit(5) follows after the release. Without an editor
// IsEditorThread is false, so calls from the GUI thread also take the direct path.
void MAudioPlugin::SendAutomation(int32_t index, double value01) {
  MAudioPluginAdapter* host = hostAdapter;
  if (host == nullptr) return;
  // Hosts need a gesture to record touch automation: the editor's changes
  // come in gestures; every other thread's (the audio thread's above all)
  // go as they are.
  if (!IsEditorThread()) {
    host->SendAutomation(index, value01);
    return;
  }
  const bool held = (GetPluginMouseKeyFlags() & kMouseButtons) != 0;
  // The button may have gone up before the editor's timer noticed. Closing the old gestures here
  // keeps this value from joining a finished drag.
  if (!held) EndEditGestures();
  bool open = false;
  for (int32_t i = 0; i < editGestureCount_ && !open; ++i) open = editGestures_[i] == index;
  // With 16 gestures already open, a further parameter gets none and its value goes out through
  // SendChange.
  if (!open && held && editGestureCount_ < kMaxEditGestures) {
    editGestures_[editGestureCount_++] = index;
    host->BeginEdit(index);
    open = true;
  }
  if (open) {
    host->SendAutomation(index, value01);
    return;
  }
  host->SendChange(index, value01);
}

void MAudioPlugin::EndReleasedEditGestures() {
  if (editGestureCount_ > 0 && (GetPluginMouseKeyFlags() & kMouseButtons) == 0) EndEditGestures();
}

void MAudioPlugin::EndProcessedChanges(bool all) {
  if (MAudioPluginAdapter* host = hostAdapter) host->EndProcessedChanges(all);
}

void MAudioPlugin::EndEditGestures() {
  const int32_t count = editGestureCount_;
  // Emptied before the host is called, so a nested call finds nothing left to end. Without an
  // adapter the list is still cleared.
  editGestureCount_ = 0;
  MAudioPluginAdapter* host = hostAdapter;
  if (host == nullptr) return;
  for (int32_t i = 0; i < count; ++i) host->EndEdit(editGestures_[i]);
}

bool MAudioPlugin::IsParameterUsed(int32_t) { return true; }

// --- the editor's life -----------------------------------------------------------

// The bodies are the editor half's, which knows the window system.

bool MAudioPlugin::InitializeMWindows() {
  MPluginEditorServices* editor = MPluginEditorServices::Installed();
  return editor != nullptr && editor->InitializeMWindows(*this);
}

MAudioPlugin::MEditor* MAudioPlugin::CreateEditorWindow(MControl* parent, const MString& name) {
  MPluginEditorServices* editor = MPluginEditorServices::Installed();
  return editor != nullptr ? editor->CreateEditorWindow(*this, parent, name) : nullptr;
}

void MAudioPlugin::CreateEditorContents() {}
void MAudioPlugin::ReleaseEditorControls() {}

bool MAudioPlugin::CreateEditor() {
  MPluginEditorServices* editor = MPluginEditorServices::Installed();
  return editor != nullptr && editor->CreateEditor(*this);
}

// For example, mode Knobs, tablet mode 0 and a stored size of 800 by 600 give the name followed by
// "|1|0|800x600".
MString MAudioPlugin::GetEditorLayoutKey() {
  // As the next editor would be made: the tablet mode read anew.
  LoadTabletMode();
  const MVector2DT<int32_t> stored = GetDefaultSize();
  return GetNameWithoutSpaces() +
         MString::FromFormat("|%d|%d|%dx%d", int(GetEditorMode()), int(GetTabletMode()), int(stored.x), int(stored.y));
}

bool MAudioPlugin::AnswerEditorSize(MVector2DT<int32_t>& size) {
  MPluginEditorServices* editor = MPluginEditorServices::Installed();
  return editor != nullptr && editor->AnswerEditorSize(*this, size);
}

void MAudioPlugin::PrepareEditor() {
  if (MPluginEditorServices* editor = MPluginEditorServices::Installed()) editor->PrepareEditor(*this);
}

bool MAudioPlugin::RecreateEditor() {
  MPluginEditorServices* editor = MPluginEditorServices::Installed();
  return editor != nullptr && editor->RecreateEditor(*this);
}

void MPluginEditorServices::SetEditor(MAudioPlugin& plugin, MPluginEditorView* editor) noexcept {
  // The release store pairs with the acquire load in GetEditor: a thread that sees the pointer
  // also sees the editor's construction. An editor replaced here is not deleted.
  plugin.editor_.store(editor, std::memory_order_release);
}

bool MAudioPlugin::ChangeEditorSize(const MVector2DT<int32_t>& size) {
  // The host decides first; when it refuses, the editor keeps its size.
  if (hostAdapter == nullptr || !hostAdapter->ChangeEditorSize(size)) return false;
  if (MPluginEditorView* editor = GetEditor()) editor->ApplyHostSize(size);
  return true;
}

void MAudioPlugin::SetEditorOpened(bool opened) { editorOpened = opened; }

void MAudioPlugin::DestroyEditor() {
  CallGuarded("MAudioPlugin::DestroyEditor", [&] {
    // Taken before the check, so that of two callers only one finds the editor and deletes it.
    MOrderedLockGuard lock(editorLock, MLockLevel::Editor);
    if (GetEditor() == nullptr) return;
    ReleaseEditorControls();
    // Must come before the exchange below, as IsEditorThread answers false once the pointer is
    // null.
    if (IsEditorThread()) EndEditGestures();
    // Cleared first: nothing the editor's controls call while they go
    // finds it half destroyed.
    delete editor_.exchange(nullptr, std::memory_order_acq_rel);
  });
}

void MAudioPlugin::SendAllParametersToHost() {
  if (hostAdapter == nullptr) return;
  const int32_t count = GetParameterCount();
  // Goes straight to the adapter, so these values open no edit gestures.
  for (int32_t i = 0; i < count; ++i) hostAdapter->SendAutomation(i, GetParameter(i));
}

namespace {

// The position is the enumerator's value, so the order must follow MEditorMode: "Knobs" is 1.
const char* const kMEditorModeNames[] = {
    "Sliders",
    "Knobs",
    "Buttons",
};

// Both counts, and the 3 in the storage size below, must grow together with the names.
constexpr MEnumTable kMEditorModeTable = {
    .names = kMEditorModeNames, .nameCount = 3, .count = 3, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMEditorModeStorage[2 * 3];
// Initialised statically, so Names() can be used from static initialisers in other source files.
constinit MEnumNameHash gMEditorModeNames(kMEditorModeTable, gMEditorModeStorage);

}  // namespace

const MEnumNameHash& MEnumDeclaration<MEditorMode>::Names() noexcept { return gMEditorModeNames; }
