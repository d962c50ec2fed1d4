#pragma once
// What a careless or hostile setup leaves where the product reads a file:
// a FIFO (its open waits for a writer), a link to /dev/zero (it never
// ends) and a sparse file far beyond any bound (400 MB, no disk used).

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace vellisant::test {

enum class HostileFile { kFifo, kZeroDevice, kOversize };
inline constexpr HostileFile kHostileFiles[] = {HostileFile::kFifo, HostileFile::kZeroDevice, HostileFile::kOversize};
inline constexpr std::uint64_t kOversizeBytes = std::uint64_t{400} << 20;

const char* NameOf(HostileFile kind);
// Replaces whatever is at path by the hostile file.
void MakeHostileFile(const std::string& path, HostileFile kind);

// Runs action on a thread of its own and fails the test when it has not
// ended within limit; a reader then blocked in a FIFO's open is released
// (a writer opens it and goes), so the test ends either way.
void ExpectEndsWithin(const std::string& path, const std::function<void()>& action,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

}  // namespace vellisant::test
