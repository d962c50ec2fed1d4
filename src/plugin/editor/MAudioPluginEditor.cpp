#include "plugin/editor/MAudioPluginEditor.h"

#include "foundation/MException.h"
#include "foundation/threads/MERWLock.h"
#include "plugin/editor/MPluginParameters.h"
#include "windowing/MWindowSystem.h"
#include "windowing/MWindows.h"

std::atomic<MAudioPluginEditor::OpenedSizeHook> MAudioPluginEditor::openedSizeHook{nullptr};

MAudioPluginEditor::SizeHold::SizeHold(MAudioPluginEditor& editor, bool report) noexcept
    : editor_(editor),
      report_(report),
      outermost_(editor.sizeHolds_ == 0),
      start_{editor.GetCurrentWidth(), editor.GetCurrentHeight()} {
  ++editor_.sizeHolds_;
}

MAudioPluginEditor::SizeHold::SizeHold(MAudioPluginEditor& editor, bool report, Point hostSize) noexcept
    : SizeHold(editor, report) {
  start_ = hostSize;
}

MAudioPluginEditor::SizeHold::~SizeHold() {
  --editor_.sizeHolds_;
  if (!outermost_ || !report_ || !editor_.flags.attachedToHost) return;
  const Point now{editor_.GetCurrentWidth(), editor_.GetCurrentHeight()};
  if (now == start_) return;
  CallGuarded("MAudioPlugin::MEditor::ExternalHook", [&] { editor_.ExternalHook(start_, now); });
}

MAudioPluginEditor::MAudioPluginEditor(MControl* parent, const MString& id, MAudioPlugin* plugin)
    : MControl(parent, id), plugin_(plugin) {
  flags.mainEditorWindow = true;
  // No adaptive sizing pass at the first layout, as for a rebuilt editor:
  // it opens at the size its contents need or at the stored size, not at
  // the sizes its controls were built with (a hidden page's among them),
  // which also became a minimal size the user could not shrink below.
  coreFlags.sizesAdapted = true;
}

// The control's destructor stops the timer.
MAudioPluginEditor::~MAudioPluginEditor() = default;

void MAudioPluginEditor::UpdateStyle() {
  MControl::UpdateStyle();
  MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
  // Only a shown editor ticks: one that was only measured for the host
  // costs nothing until it opens.
  if (!flags.open) return;
  flags.timerRunning = true;
  if (MWindows* context = MWindows::GetInstance())
    if (MWindowSystem* system = context->GetWindowSystem()) system->SetTimer(*this, kTimerPeriodMs);
}

void MAudioPluginEditor::CloseEditorWindow() {
  CloseWindow();
  MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
  flags.open = false;
  flags.timerRunning = false;
  if (MWindows* context = MWindows::GetInstance())
    if (MWindowSystem* system = context->GetWindowSystem()) system->SetTimer(*this, 0);
}

void MAudioPluginEditor::ExternalHook(Point, Point newSize) {
  // A size the host gave the editor's window is the host's already: asked
  // for again, a host that fits its window to the editor's would grow it.
  if (sizeHolds_ > 0 || flags.sizeFromSystemWindow || plugin_ == nullptr || plugin_->hostAdapter == nullptr) return;
  plugin_->hostAdapter->ChangeEditorSize(newSize);
}

void MAudioPluginEditor::OnTimer() {
  // What the plug-ins reported from other threads, the audio thread's
  // reports among them, reaches their panels here.
  MPluginParameters::DeliverAllHostReports();
  if (plugin_ == nullptr) return;
  // A drag's gesture ends at the release, wherever the button went up.
  plugin_->EndReleasedEditGestures();
  plugin_->EndProcessedChanges(false);
  if (plugin_->editorOpened) plugin_->ProcessUpdate();
}

void MAudioPluginEditor::Update() { MControl::Update(); }

void MAudioPluginEditor::ApplyHostSize(const MVector2DT<int32_t>& newSize) {
  SizeHold hold(*this, false);
  SetSize(newSize);
}

MVector2DT<int32_t> MAudioPluginEditor::MeasureEditorForHost() {
  MSynchronizationGuard guard(GetWindowLock(), MERWLock::kExclusive);
  // The host asked: the size is the answer, not a request.
  SizeHold hold(*this, false);
  // A window of no real width, or one only sized (a stored default size),
  // has not been laid out yet: its layout may still need more room, which
  // the host is to hear of now rather than as a resize once it opens.
  if (GetCurrentWidth() < 4 || !flags.laidOut) UpdateWindowLayout();
  return {GetCurrentWidth(), GetCurrentHeight()};
}

void MAudioPluginEditor::OpenEditorWindow() {
  // A host told the size before this editor stood hears once of another
  // size it opens at.
  const bool answered = plugin_ != nullptr && plugin_->editorSizeAnswered;
  {
    SizeHold hold(*this, true, answered ? plugin_->keptEditorSize : Point{GetCurrentWidth(), GetCurrentHeight()});
    OpenWindow();
  }
  if (plugin_ == nullptr) return;
  plugin_->editorSizeAnswered = false;
  // The size its layout gave it, which the product's next editors of
  // this layout are answered with before they stand.
  const OpenedSizeHook remember = openedSizeHook.load(std::memory_order_acquire);
  if (!openedBefore_ && remember != nullptr) remember(*plugin_, {GetCurrentWidth(), GetCurrentHeight()});
  openedBefore_ = true;
}

MVector2DT<int32_t> MAudioPluginEditor::DetectEditorMinimalSize() {
  MSynchronizationGuard guard(GetWindowLock(), MERWLock::kExclusive);
  DetectMinimalSize();
  return minimalSize;
}

MVector2DT<int32_t> MAudioPluginEditor::GetEditorCursorPosition() {
  Point point;
  return GetCursorPosition(point);
}

bool MAudioPluginEditor::SendEditorKey(const KeyEvent& key) {
  MInputEvent event;
  event.type = key.type;
  event.x = key.x;
  event.y = key.y;
  event.modifiers = key.modifiers;
  event.key = key.key;
  event.character = key.character;
  return SendEvent(event);
}

MAudioPluginEditor* GetPluginEditor(const MAudioPlugin& plugin) noexcept {
  return dynamic_cast<MAudioPluginEditor*>(plugin.GetEditor());
}
