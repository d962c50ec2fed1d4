// The product as its library installs it, but without the editor's
// header: the multiband body alone, no caption text, no caption buttons of
// the product and no slot column. The editor tests compare the product's
// editor with this one's picture.

#include "entry/ProductInstall.h"
#include "product/MQuorvaneEditorHeader.h"

namespace {

const bool gInstalled = [] {
  InstallProduct();
  MQuorvaneEditorHeader::Installed() = nullptr;
  return true;
}();

}  // namespace
