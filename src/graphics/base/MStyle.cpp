#include "graphics/base/MStyle.h"

#include "graphics/base/MRenderer.h"
#include "streams/module/MFile.h"
#include "streams/module/MPath.h"

#include <atomic>

namespace {

std::atomic<MStyle*> gDefaultStyle{nullptr};

}  // namespace

MStyle* GetDefaultStyle() noexcept { return gDefaultStyle.load(std::memory_order_acquire); }

void SetDefaultStyle(MStyle* style) noexcept { gDefaultStyle.store(style, std::memory_order_release); }

MStyle::~MStyle() {
  delete renderer_;
  renderer_ = nullptr;
}

MString MStyle::GetStylesFolderName() {
  if (!stylesFolder_.IsEmpty()) return stylesFolder_;
  return JoinPath(MFile::GetSystemPath(MFile::kData), MString("MStyles"));
}

void MStyle::LoadConfiguration(MXMLItem&) {}

void MStyle::StoreConfiguration(MXMLItem&) {}

void MStyle::LoadDefinition(MWindows* context) { context_ = context; }

bool MStyle::Configure(MControlBase*) { return false; }

uint8_t MStyle::GetTextShadowAlpha(const MControlBase&) { return 255; }

int32_t MStyle::ScaleX(int32_t length) { return length; }

int32_t MStyle::ScaleY(int32_t length) { return length; }

MRenderer* MStyle::GetRenderer(const MControlBase&) { return renderer_; }

void MStyle::UpdateWindowShape(MControlBase&) {}
