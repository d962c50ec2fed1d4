// Opening a folder of 2 000 sub-folders in the directory tree and the cost
// per row that painting adds (the sub-folder probe and the row content),
// with icons off and on, beside std::filesystem listing, sorting and
// probing the same folders (time per folder).

#include "dialogs/MDirectoryTreeControl.h"
#include "streams/MEncoding.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kFolders = 2000;

// One folder per process, each sub-folder holding one folder of its own.
const std::string& Folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "vellisant-bench-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    const std::string root = made ? made : "";
    for (int i = 0; i < kFolders && !root.empty(); ++i)
      std::filesystem::create_directories(root + "/folder" + std::to_string(i) + "/inner");
    std::atexit([] { std::filesystem::remove_all(Folder()); });
    return root;
  }();
  return folder;
}

void BM_DirectoryTreeOpenAndRows(benchmark::State& state) {
  const bool icons = state.range(0) != 0;
  const MString root = FromUTF8String(Folder());
  for (auto _ : state) {
    MDirectoryTreeControl tree(nullptr, MString("bench"), root, false, icons);
    tree.rootItem->EnsureChildren();
    int32_t withBox = 0;
    for (MDirectoryTreeDynamic* item : tree.rootItem->children) {
      withBox += item->HasNoSubfolders() ? 0 : 1;
      benchmark::DoNotOptimize(item->GetContent());
    }
    benchmark::DoNotOptimize(withBox);
  }
  state.SetItemsProcessed(state.iterations() * kFolders);
}
BENCHMARK(BM_DirectoryTreeOpenAndRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FilesystemListSortProbe(benchmark::State& state) {
  const std::filesystem::path root(Folder());
  for (auto _ : state) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root))
      if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    int32_t withBox = 0;
    for (const std::string& name : names) {
      std::filesystem::directory_iterator inner(root / name);
      withBox += inner != std::filesystem::directory_iterator() ? 1 : 0;
    }
    benchmark::DoNotOptimize(withBox);
  }
  state.SetItemsProcessed(state.iterations() * kFolders);
}
BENCHMARK(BM_FilesystemListSortProbe)->Unit(benchmark::kMillisecond);

}  // namespace
