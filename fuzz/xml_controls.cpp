// Feeds arbitrary bytes as an XML control description: the document is
// parsed and its top element loaded as a root control's own (layouts,
// controls, values, items), with the lists' names registered as the editor
// registers them. What was built must then save its state and take it back.

#include "GuiFuzz.h"
#include "controls/core/MControl.h"
#include "controls/core/MXmlLoader.h"
#include "foundation/MException.h"
#include "lists/MListCreators.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MXMLItem.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartOffscreenWindows();
  MControl::MXmlLoader::Initialize();
  MListCreators::Install();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  MMemoryStream input;
  input.AttachBuffer(const_cast<uint8_t*>(data), int32_t(size));
  MXMLItem description(MString("document"));
  try {
    if (!description.Load(input)) return 0;
  } catch (const MException&) {
    return 0;
  }
  MControl root(nullptr, MString("root"));
  try {
    root.LoadFromXML(description);
  } catch (const MException&) {
  }
  MXMLItem state(MString("ControlState"));
  try {
    root.SaveState(state);
    root.LoadState(state);
  } catch (const MException&) {
  }
  return 0;
}
