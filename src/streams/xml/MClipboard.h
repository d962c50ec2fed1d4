#pragma once
// The system clipboard as the XML storage forms reach it. The window system
// installs the provider that talks to the desktop; without one (no window
// system) the clipboard cannot be opened. MMemoryClipboard keeps the blocks
// in the process, for tests and headless use.
//
// Text formats: 13 holds UTF-8 text, 1 holds 8-bit text. Every failure is an
// MException whose message ends with the reason (GetLastErrorText).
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
    // The same name gives the same id.
    virtual uint32_t RegisterFormat(const MString& name) = 0;
    // Replaces the clipboard's content by a copy of the bytes under format.
    virtual void SetData(uint32_t format, const uint8_t* data, int32_t size) = 0;
    // The block stored under format, of its exact length; throws "No data
    // present in clipboard. " and the reason when there is none. Failures
    // record their reason with SetLastErrorText before they throw.
    virtual std::vector<uint8_t> GetData(uint32_t format) = 0;
  };

  // The provider is not owned; null removes it.
  static void SetProvider(Provider* provider);
  static Provider* GetProvider();

  // Throws "Error opening system clipboard. " without a provider.
  static uint32_t RegisterFormat(const MString& name);
  // An empty block changes nothing.
  static void SetData(uint32_t format, MSharedBuffer* data);
  // The buffer receives a copy of the block (its size becomes the block's).
  static void GetData(uint32_t format, MSharedBuffer* data);
  // The text of format 13 (UTF-8), else of format 1 (8-bit), up to the first
  // zero; the error of the second reading reaches the caller.
  static MString GetText();
  // The reason of the calling thread's last clipboard failure, or "No error
  // description available.".
  static MString GetLastErrorText();
  static void SetLastErrorText(const MString& text);
};

class MMemoryClipboard : public MClipboard::Provider {
 public:
  uint32_t RegisterFormat(const MString& name) override;
  void SetData(uint32_t format, const uint8_t* data, int32_t size) override;
  std::vector<uint8_t> GetData(uint32_t format) override;

 private:
  std::map<uint32_t, std::vector<uint8_t>> blocks_;
  std::vector<MString> formats_;  // id 0xC000 + index
};
