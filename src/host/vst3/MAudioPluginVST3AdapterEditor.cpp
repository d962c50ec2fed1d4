#include "host/vst3/MAudioPluginVST3AdapterEditor.h"

#include "foundation/MException.h"
#include "host/MHostEditorEmbedding.h"
#include "plugin/MPluginWindowSystem.h"

#include <algorithm>
#include <cstring>

namespace vst3 = vellisant::platform::vst3;
using vst3::kInvalidArgument;
using vst3::kNoInterface;
using vst3::kResultFalse;
using vst3::kResultOk;

namespace {

// A side of the view; a window of 4 pixels or less is none.
vst3::int32 ViewSide(int32_t length) { return length <= 4 ? 0 : length; }

}  // namespace

MAudioPluginVST3Adapter::MEditor::MEditor(MAudioPluginVST3Adapter& adapter) noexcept : adapter_(&adapter) {
  adapter_->addRef();
}

MAudioPluginVST3Adapter::MEditor::~MEditor() {
  CallGuarded("MAudioPluginVST3Adapter::MEditor::~MEditor", [&] { UnregisterFromRunLoop(); });
  // The adapter never reaches a view the host has released.
  if (adapter_->editorView_ == this) adapter_->editorView_ = nullptr;
  adapter_->release();
}

vst3::tresult MAudioPluginVST3Adapter::MEditor::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (vst3::SameID(iid, vst3::FUnknown::iid) || vst3::SameID(iid, vst3::IPlugView::iid)) {
    *obj = static_cast<vst3::IPlugView*>(this);
    addRef();
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

vst3::uint32 MAudioPluginVST3Adapter::MEditor::addRef() {
  return references_.fetch_add(1, std::memory_order_acq_rel) + 1;
}

vst3::uint32 MAudioPluginVST3Adapter::MEditor::release() {
  const uint32 left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

vst3::tresult MAudioPluginVST3Adapter::MEditor::isPlatformTypeSupported(FIDString type) {
  return CallGuarded("MAudioPluginVST3Adapter::MEditor::isPlatformTypeSupported", kResultFalse, [&] {
    return type != nullptr && std::strcmp(type, vst3::kPlatformTypeX11EmbedWindowID) == 0 ? kResultOk : kResultFalse;
  });
}

vst3::tresult MAudioPluginVST3Adapter::MEditor::attached(void* parent, FIDString type) {
  return CallGuarded("MAudioPluginVST3Adapter::MEditor::attached", kResultFalse, [&] {
    if (type == nullptr || std::strcmp(type, vst3::kPlatformTypeX11EmbedWindowID) != 0) return kResultFalse;
    // Without the host's run loop nothing would pump the window system.
    vst3::IRunLoop* loop = nullptr;
    vst3::IPlugFrame* frame = adapter_->plugFrame_;
    if (frame == nullptr ||
        frame->queryInterface(vst3::IRunLoop::iid.bytes, reinterpret_cast<void**>(&loop)) != kResultOk ||
        loop == nullptr)
      return kResultFalse;
    struct Reference {
      ~Reference() {
        if (loop != nullptr) loop->release();
      }
      vst3::IRunLoop* loop;
    } reference{loop};
    if (!MHostEditorEmbedding::Open(adapter_->GetPlugin(), reinterpret_cast<std::uintptr_t>(parent)))
      return kResultFalse;
    reference.loop = nullptr;  // the view keeps it while registered
    RegisterWithRunLoop(loop);
    return kResultOk;
  });
}

void MAudioPluginVST3Adapter::MEditor::RegisterWithRunLoop(vst3::IRunLoop* loop) {
  UnregisterFromRunLoop();
  runLoop_ = loop;
  if (MPluginWindowSystem* windows = GetPluginWindowSystem()) {
    for (const int fd : {windows->GetConnectionDescriptor(), windows->GetWakeDescriptor()})
      if (fd >= 0) loop->registerEventHandler(&client_, fd);
  }
  loop->registerTimer(&client_, kPumpPeriodMs);
}

void MAudioPluginVST3Adapter::MEditor::UnregisterFromRunLoop() {
  vst3::IRunLoop* loop = runLoop_;
  if (loop == nullptr) return;
  runLoop_ = nullptr;
  loop->unregisterTimer(&client_);
  loop->unregisterEventHandler(&client_);
  loop->release();
}

vst3::tresult MAudioPluginVST3Adapter::MEditor::removed() {
  return CallGuarded("MAudioPluginVST3Adapter::MEditor::removed", kResultFalse, [&] {
    UnregisterFromRunLoop();
    return MHostEditorEmbedding::Close(adapter_->GetPlugin()) ? kResultOk : kResultFalse;
  });
}

vst3::tresult MAudioPluginVST3Adapter::MEditor::onWheel(float) { return kResultFalse; }

vst3::tresult MAudioPluginVST3Adapter::MEditor::onKeyDown(vst3::char16 key, int16 keyCode, int16) {
  return CallGuarded("MAudioPluginVST3Adapter::MEditor::onKeyDown", kResultFalse, [&] {
    return MHostEditorEmbedding::SendKey(adapter_->GetPlugin(), int32_t(key), keyCode, true) ? kResultOk : kResultFalse;
  });
}

vst3::tresult MAudioPluginVST3Adapter::MEditor::onKeyUp(vst3::char16 key, int16 keyCode, int16) {
  return CallGuarded("MAudioPluginVST3Adapter::MEditor::onKeyUp", kResultFalse, [&] {
    return MHostEditorEmbedding::SendKey(adapter_->GetPlugin(), int32_t(key), keyCode, false) ? kResultOk
                                                                                              : kResultFalse;
  });
}

vst3::tresult MAudioPluginVST3Adapter::MEditor::getSize(ViewRect* size) {
  return CallGuarded("MAudioPluginVST3Adapter::MEditor::getSize", kResultFalse, [&] {
    if (size == nullptr) return kResultFalse;
    MVector2DT<int32_t> measured;
    if (!MHostEditorEmbedding::Measure(adapter_->GetPlugin(), measured)) return kResultFalse;
    *size = ViewRect{0, 0, ViewSide(measured.x), ViewSide(measured.y)};
    return kResultOk;
  });
}

vst3::tresult MAudioPluginVST3Adapter::MEditor::onSize(ViewRect* newSize) {
  return CallGuarded("MAudioPluginVST3Adapter::MEditor::onSize", kResultFalse, [&] {
    if (newSize == nullptr) return kResultFalse;
    const MVector2DT<int32_t> size{newSize->right - newSize->left, newSize->bottom - newSize->top};
    return MHostEditorEmbedding::ApplyHostSize(adapter_->GetPlugin(), size) ? kResultOk : kResultFalse;
  });
}

vst3::tresult MAudioPluginVST3Adapter::MEditor::onFocus(TBool) { return kResultFalse; }

vst3::tresult MAudioPluginVST3Adapter::MEditor::setFrame(vst3::IPlugFrame* frame) {
  adapter_->plugFrame_ = frame;
  return kResultFalse;
}

vst3::tresult MAudioPluginVST3Adapter::MEditor::canResize() { return kResultOk; }

vst3::tresult MAudioPluginVST3Adapter::MEditor::checkSizeConstraint(ViewRect* rect) {
  return CallGuarded("MAudioPluginVST3Adapter::MEditor::checkSizeConstraint", kResultFalse, [&] {
    MVector2DT<int32_t> minimal;
    if (rect == nullptr || !MHostEditorEmbedding::MinimalSize(adapter_->GetPlugin(), minimal)) return kResultFalse;
    rect->right = std::max(rect->right, rect->left + minimal.x);
    rect->bottom = std::max(rect->bottom, rect->top + minimal.y);
    return kResultOk;
  });
}

vst3::tresult MAudioPluginVST3Adapter::MEditor::RunLoopClient::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (vst3::SameID(iid, vst3::FUnknown::iid) || vst3::SameID(iid, vst3::IEventHandler::iid)) {
    *obj = static_cast<vst3::IEventHandler*>(this);
  } else if (vst3::SameID(iid, vst3::ITimerHandler::iid)) {
    *obj = static_cast<vst3::ITimerHandler*>(this);
  } else {
    *obj = nullptr;
    return kNoInterface;
  }
  addRef();
  return kResultOk;
}

void MAudioPluginVST3Adapter::MEditor::RunLoopClient::onFDIsSet(vst3::FileDescriptor) {
  CallGuarded("MAudioPluginVST3Adapter::MEditor::onFDIsSet", [&] {
    if (MPluginWindowSystem* windows = GetPluginWindowSystem()) windows->PumpMessages();
  });
}

void MAudioPluginVST3Adapter::MEditor::RunLoopClient::onTimer() {
  CallGuarded("MAudioPluginVST3Adapter::MEditor::onTimer", [&] {
    if (MPluginWindowSystem* windows = GetPluginWindowSystem()) windows->PumpMessages();
  });
}
