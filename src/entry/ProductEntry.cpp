// The product behind the plug-in library's host entries: installs the
// factories of its module and its plug-in object while the library's static
// objects are made, before a host can enter. Compiled only into the
// product's library.

#include "host/MPluginCreation.h"
#include "host/shell/MQuorvaneAudioEffectPlugin.h"
#include "host/shell/MQuorvaneModule.h"
#include "streams/module/MModuleInstance.h"

namespace {

const bool gProductInstalled = (SetPluginObjectFactory(&MQuorvaneAudioEffectPlugin::CreateProductPluginObject), true);

}  // namespace
