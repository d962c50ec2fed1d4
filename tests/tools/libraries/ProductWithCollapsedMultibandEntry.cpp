// The product as its library installs it, with the editor's multiband area
// collapsed as soon as the editor is built, as the caption's collapse
// button leaves it: the band editor and meters hidden, the band panels
// kept. The editor tests compare the product's editor with this one's
// picture.

#include "entry/ProductInstall.h"
#include "multiband/MAudioEffectPluginToAudioPluginMultiBandAdapter.h"
#include "multiband/MMultiBandEditorContents.h"
#include "multiband/editor/MMultiBandEditorContentsHalf.h"

#include <memory>

namespace {

using MultiBandAdapter = MAudioEffectPluginToAudioPluginMultiBandAdapter;

class CollapsedBody final : public MMultiBandEditorContents {
 public:
  explicit CollapsedBody(MultiBandAdapter& plugin) : body_(plugin) {}
  void Build() override {
    body_.Build();
    body_.SetCollapsed(true);
  }
  void Release() override { body_.Release(); }
  int32_t MixBandPresets(int32_t band) override { return body_.MixBandPresets(band); }

 private:
  MMultiBandEditorContentsHalf body_;
};

const bool gInstalled = [] {
  InstallProduct();
  MMultiBandEditorContents::Installed() = [](MultiBandAdapter& plugin) -> std::unique_ptr<MMultiBandEditorContents> {
    return std::make_unique<CollapsedBody>(plugin);
  };
  return true;
}();

}  // namespace
