#include "plugin/MAudioPluginEditor.h"

#include "plugin/MPluginWindowSystem.h"

MAudioPlugin::MEditor::MEditor(MEditor*, const MString& id, MAudioPlugin* plugin) : plugin_(plugin), id_(id) {}

MAudioPlugin::MEditor::~MEditor() {
  if (!timerOwned_) return;
  timerOwned_ = false;
  if (MPluginWindowSystem* windows = GetPluginWindowSystem()) windows->SetTimer(this, 0);
}

void MAudioPlugin::MEditor::UpdateStyle() {
  MPluginWindowSystem* windows = GetPluginWindowSystem();
  if (windows == nullptr) return;
  timerOwned_ = true;
  windows->SetTimer(this, kTimerPeriodMs);
}

bool MAudioPlugin::MEditor::ExternalHook(const MVector2DT<int32_t>& size) {
  if (plugin_ == nullptr || plugin_->hostAdapter == nullptr) return false;
  return plugin_->hostAdapter->ChangeEditorSize(size);
}

void MAudioPlugin::MEditor::OnTimer() {
  if (plugin_ != nullptr && plugin_->editorOpened) plugin_->ProcessUpdate();
}

void MAudioPlugin::MEditor::Update() {}
