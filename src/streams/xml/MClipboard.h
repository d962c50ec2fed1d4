#pragma once
// The system clipboard as the XML storage forms reach it. The window system
// installs the provider that talks to the desktop; without one (no window
// system) the clipboard cannot be opened. MMemoryClipboard keeps the blocks
// in the process, for tests and headless use.
// All operations: GUI thread.

#include "foundation/MSharedBuffer.h"
#include "foundation/MString.h"

#include <cstdint>
#include <map>
#include <vector>

class MClipboard {
 public:
  class Provider {
   public:
    virtual ~Provider() = default;
    // Replaces the clipboard's content by a copy of the bytes under format.
    virtual void SetData(uint32_t format, const uint8_t* data, int32_t size) = 0;
    // The block stored under format; throws "No data present in clipboard. "
    // when there is none.
    virtual std::vector<uint8_t> GetData(uint32_t format) = 0;
  };

  // The provider is not owned; null removes it.
  static void SetProvider(Provider* provider);
  static Provider* GetProvider();

  static void SetData(uint32_t format, MSharedBuffer* data);
  // The buffer receives a copy of the block (its size becomes the block's).
  static void GetData(uint32_t format, MSharedBuffer* data);
};

class MMemoryClipboard : public MClipboard::Provider {
 public:
  void SetData(uint32_t format, const uint8_t* data, int32_t size) override;
  std::vector<uint8_t> GetData(uint32_t format) override;

 private:
  std::map<uint32_t, std::vector<uint8_t>> blocks_;
};
