#pragma once
// The shared body of the settings-document fuzz targets: the bytes as an
// XML document loaded into the object's settings, then saved. What was
// saved must load again, and save to the same document.

#include "foundation/MException.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MXMLItem.h"

#include <cstddef>
#include <cstdint>
#include <string>

template <typename Object>
std::string SaveSettings(Object& object) {
  MXMLItem root(MString("settings"));
  MXMLStoreContext context(1, &root);
  object.Store(context);
  MMemoryStream stream;
  root.Save(stream, true, MString("utf-8"));
  std::string text(size_t(stream.GetSize()), '\0');
  stream.Seek(0, MStream::kFromBeginning);
  stream.Read(reinterpret_cast<uint8_t*>(text.data()), int32_t(text.size()));
  return text;
}

template <typename Object>
void LoadSettings(Object& object, const uint8_t* data, size_t size) {
  MMemoryStream input;
  input.AttachBuffer(const_cast<uint8_t*>(data), int32_t(size));
  MXMLItem root(MString("settings"));
  if (!root.Load(input)) return;
  MXMLStoreContext context(0, &root);
  object.Store(context);
}

template <typename Object>
int FuzzSettings(Object& object, const uint8_t* data, size_t size) {
  if (size > (1 << 18)) return 0;
  try {
    LoadSettings(object, data, size);
  } catch (const MException&) {
    return 0;  // the reader's refusal
  }
  const std::string saved = SaveSettings(object);
  LoadSettings(object, reinterpret_cast<const uint8_t*>(saved.data()), saved.size());
  if (SaveSettings(object) != saved) __builtin_trap();
  return 0;
}
