#include "plugin/MPluginWindowSystem.h"

#include "foundation/MException.h"
#include "graphics/base/MControlBase.h"
#include "plugin/MAudioPluginEditor.h"
#include "windowing/MWindowSystem.h"
#include "windowing/MWindows.h"

#include <atomic>
#include <map>
#include <memory>

namespace {

std::atomic<MPluginWindowSystem*> gWindowSystem{nullptr};

// The plug-in's window services over the GUI context, installed while a
// context lives. An editor's timer runs on a hidden control of its own that
// passes each tick on to the editor.
class PluginWindowServices final : public MPluginWindowSystem, public MWindowsService {
 public:
  void Install(MWindows& context) override {
    context_ = &context;
    SetPluginWindowSystem(this);
  }

  void Remove() noexcept override {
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

  Rect GetMonitorWorkArea() override {
    MRect area = MRect::Empty();
    if (context_ != nullptr) context_->GetWindowSystem()->GetMonitorWorkArea(area, nullptr);
    return {area.left, area.top, area.right, area.bottom};
  }

  void SetTimer(const void* editor, int32_t periodMs) override {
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

 private:
  class Ticker final : public MControlBase {
   public:
    explicit Ticker(void* editor) : MControlBase(nullptr, MString("PluginEditorTimer")), editor_(editor) {}
    void OnTimer() override { static_cast<MAudioPlugin::MEditor*>(editor_)->OnTimer(); }

   private:
    void* editor_;
  };

  MWindows* context_ = nullptr;
  std::map<const void*, std::unique_ptr<Ticker>> tickers_;
};

PluginWindowServices gServices;
[[maybe_unused]] const bool gRegistered = MWindows::RegisterService(&gServices);

}  // namespace

MPluginWindowSystem* GetPluginWindowSystem() noexcept { return gWindowSystem.load(std::memory_order_acquire); }
void SetPluginWindowSystem(MPluginWindowSystem* services) noexcept {
  gWindowSystem.store(services, std::memory_order_release);
}
