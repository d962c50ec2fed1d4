// The product behind the plug-in library's host entries, installed while the
// library's static objects are made. Compiled only into the product's
// library.

#include "entry/ProductInstall.h"

namespace {

const bool gProductInstalled = (InstallProduct(), true);

}  // namespace
