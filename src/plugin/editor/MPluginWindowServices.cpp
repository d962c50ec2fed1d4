#include "plugin/editor/MPluginWindowServices.h"

#include "foundation/MException.h"
#include "graphics/base/MControlBase.h"
#include "plugin/MAudioPluginEditor.h"
#include "windowing/MWindowSystem.h"

class MPluginWindowServices::Ticker final : public MControlBase {
 public:
  explicit Ticker(void* editor) : MControlBase(nullptr, MString("PluginEditorTimer")), editor_(editor) {}
  void OnTimer() override { static_cast<MAudioPlugin::MEditor*>(editor_)->OnTimer(); }

 private:
  void* editor_;
};

MPluginWindowServices::MPluginWindowServices() = default;
MPluginWindowServices::~MPluginWindowServices() = default;

MPluginWindowServices& MPluginWindowServices::Register() {
  static MPluginWindowServices services;
  [[maybe_unused]] static const bool registered = MWindows::RegisterService(&services);
  return services;
}

void MPluginWindowServices::Install(MWindows& context) {
  context_ = &context;
  SetPluginWindowSystem(this);
}

void MPluginWindowServices::Remove() noexcept {
  if (GetPluginWindowSystem() == this) SetPluginWindowSystem(nullptr);
  if (context_ != nullptr) {
    // Not a structured binding: clang before 16 cannot capture one.
    for (auto& entry : tickers_) {
      auto& ticker = entry.second;
      CallGuarded("PluginWindowServices::Remove", [&] { context_->GetWindowSystem()->SetTimer(*ticker, 0); });
    }
  }
  tickers_.clear();
  context_ = nullptr;
}

MPluginWindowSystem::Rect MPluginWindowServices::GetMonitorWorkArea() {
  MRect area = MRect::Empty();
  if (context_ != nullptr) context_->GetWindowSystem()->GetMonitorWorkArea(area, nullptr);
  return {area.left, area.top, area.right, area.bottom};
}

void MPluginWindowServices::SetTimer(const void* editor, int32_t periodMs) {
  if (context_ == nullptr || editor == nullptr) return;
  auto found = tickers_.find(editor);
  if (periodMs < 1) {
    if (found == tickers_.end()) return;
    context_->GetWindowSystem()->SetTimer(*found->second, 0);
    tickers_.erase(found);
    return;
  }
  if (found == tickers_.end())
    found = tickers_.emplace(editor, std::make_unique<Ticker>(const_cast<void*>(editor))).first;
  context_->GetWindowSystem()->SetTimer(*found->second, periodMs);
}

uint8_t MPluginWindowServices::GetMouseKeyFlags() {
  uint8_t keys = 0;
  return ::GetMouseKeyFlags(keys);
}

void MPluginWindowServices::RequestUpdate() {
  if (MWindows* windows = MWindows::GetInstance()) windows->SetUpdateRequested();
}
