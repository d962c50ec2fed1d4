#include "ExpectMException.h"
#include "foundation/MMemoryFunctions.h"
#include "foundation/MSharedBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace {

struct HostHeap {
  static inline int allocs = 0;
  static inline int frees = 0;
  static inline size_t lastSize = 0;
  static void* Alloc(size_t size) {
    ++allocs;
    lastSize = size;
    return std::malloc(size);
  }
  static void Free(void* block) {
    ++frees;
    std::free(block);
  }
};

class MemoryFunctions : public ::testing::Test {
 protected:
  void SetUp() override { HostHeap::allocs = HostHeap::frees = 0; }
  void TearDown() override { RestoreDefaultMemoryFunctions(); }
};

TEST_F(MemoryFunctions, DefaultsWrapTheRuntimeHeap) {
  EXPECT_EQ(gMemoryFunctions.allocate, &MMemoryFunctions::Alloc);
  EXPECT_EQ(gMemoryFunctions.release, &MMemoryFunctions::Free);
  EXPECT_EQ(gMemoryFunctions.reallocate, &MMemoryFunctions::Realloc);
  gMemoryFunctions.hook4();
  gMemoryFunctions.hook5();

  auto* block = static_cast<char*>(MMemoryFunctions::Realloc(nullptr, 16));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "0123456789abcdef", 16);
  block = static_cast<char*>(MMemoryFunctions::Realloc(block, 4096));
  EXPECT_EQ(std::memcmp(block, "0123456789abcdef", 16), 0);
  EXPECT_EQ(MMemoryFunctions::Realloc(block, 0), nullptr);
  EXPECT_EQ(MMemoryFunctions::Realloc(nullptr, 0), nullptr);

  void* empty = MMemoryFunctions::Alloc(0);  // a zero-sized block is no failure
  EXPECT_NE(empty, nullptr);
  MMemoryFunctions::Free(empty);
}

TEST_F(MemoryFunctions, FreeingNullThrows) {
  EXPECT_MEXCEPTION(MMemoryFunctions::Free(nullptr), "NULL cannot be released.");
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST_F(MemoryFunctions, ExhaustionThrowsOutOfMemoryAndKeepsTheBlock) {
  EXPECT_MEXCEPTION(MMemoryFunctions::Alloc(SIZE_MAX / 2), "Out of memory.");
  void* block = MMemoryFunctions::Alloc(8);
  EXPECT_MEXCEPTION(MMemoryFunctions::Realloc(block, SIZE_MAX / 2), "Out of memory.");
  MMemoryFunctions::Free(block);  // still valid after the failed resize
}
#endif

TEST_F(MemoryFunctions, ReallocServesAHostsFunctions) {
  MMemoryFunctions host = gMemoryFunctions;
  host.allocate = &HostHeap::Alloc;
  host.release = &HostHeap::Free;
  InstallMemoryFunctions(host);

  void* block = MMemoryFunctions::Realloc(nullptr, 24);
  EXPECT_EQ(HostHeap::allocs, 1);
  EXPECT_EQ(HostHeap::lastSize, 24u);
  EXPECT_EQ(MMemoryFunctions::Realloc(block, 0), nullptr);
  EXPECT_EQ(HostHeap::frees, 1);
  MMemoryFunctions::Realloc(nullptr, 0);
  EXPECT_EQ(HostHeap::allocs, 1);
  EXPECT_EQ(HostHeap::frees, 1);
}

TEST(MSharedBufferFreeData, LeavesBytesItDoesNotOwn) {
  char bytes[4] = {'a', 'b', 'c', 'd'};
  MSharedBuffer* borrowed = MSharedBuffer::CreateNotOwned(bytes, 4);
  MSharedBuffer::FreeData(borrowed);
  EXPECT_EQ(borrowed->GetData(), reinterpret_cast<uint8_t*>(bytes));
  borrowed->Release();

  MSharedBuffer* owned = MSharedBuffer::Create(8);
  MSharedBuffer::FreeData(owned);
  EXPECT_EQ(owned->GetData(), nullptr);
  owned->Release();
}

}  // namespace
