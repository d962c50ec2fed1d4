// The product behind the plug-in library's host entries: installs the
// factory of its plug-in object through the creation hook while the
// library's static objects are made, before a host can enter. Compiled
// only into the product's library.

#include "host/MPluginCreation.h"
#include "host/shell/MQuorvaneAudioEffectPlugin.h"

namespace {

const bool gProductInstalled = (SetPluginObjectFactory(&MQuorvaneAudioEffectPlugin::CreateProductPluginObject), true);

}  // namespace
