/*
 * Turns a mangled name into callable addresses in two steps: the dynamic loader lists the loaded
 * objects with their load addresses, then each matching object's file is read from disk for the
 * symbol's offset. The sum of the two is the address. The static symbol table is read because a
 * hidden function has no entry in the dynamic one that dlsym searches. A file that cannot be read,
 * is not 64-bit ELF or lacks the symbol adds nothing to the result.
 */
#include "support/HiddenSymbols.h"

#include <cstdint>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <link.h>

namespace vellisant::test {
namespace {

struct Loaded {
  std::string path;
  std::uintptr_t base = 0;
};

std::vector<Loaded> LoadedObjects(const std::string& fileName) {
  std::vector<Loaded> found;
  struct Search {
    const std::string* fileName;
    std::vector<Loaded>* found;
  } search{&fileName, &found};
  // The callback is a plain C function pointer, so the lambda captures nothing and reaches its
  // inputs through Search.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto& s = *static_cast<Search*>(data);
        const std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
        const size_t slash = path.rfind('/');
        if (path.substr(slash == std::string::npos ? 0 : slash + 1) == *s.fileName)
          s.found->push_back({path, std::uintptr_t(info->dlpi_addr)});
        // Zero keeps the walk going, so a library loaded from two folders is found twice.
        return 0;
      },
      &search);
  return found;
}

// The symbol's value (its offset from the load address), 0 when the file
// holds no such function.
std::uintptr_t SymbolValue(const std::string& path, const std::string& mangled) {
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < sizeof(Elf64_Ehdr) || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0) return 0;
  Elf64_Ehdr header;
  std::memcpy(&header, file.data(), sizeof header);
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) ||
      header.e_shoff + std::uint64_t(header.e_shnum) * sizeof(Elf64_Shdr) > file.size())
    return 0;
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  std::memcpy(sections.data(), file.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
  for (const Elf64_Shdr& table : sections) {
    if (table.sh_type != SHT_SYMTAB || table.sh_link >= sections.size()) continue;
    const Elf64_Shdr& names = sections[table.sh_link];
    if (table.sh_offset + table.sh_size > file.size() || names.sh_offset + names.sh_size > file.size()) continue;
    for (std::uint64_t at = 0; at + sizeof(Elf64_Sym) <= table.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      // Copied out, since an entry's place in the byte string need not be aligned for Elf64_Sym.
      std::memcpy(&symbol, file.data() + table.sh_offset + at, sizeof symbol);
      // A zero value is how an undefined (imported) function shows, and it is also the answer for
      // not found.
      if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_value == 0 || symbol.st_name >= names.sh_size)
        continue;
      const char* name = file.data() + names.sh_offset + symbol.st_name;
      // The bound stops the comparison at the end of the string table.
      if (std::strncmp(name, mangled.c_str(), names.sh_size - symbol.st_name) == 0) return symbol.st_value;
    }
  }
  return 0;
}

}  // namespace

std::vector<void*> FindHiddenFunctions(const std::string& fileName, const std::string& mangled) {
  std::vector<void*> functions;
  for (const Loaded& object : LoadedObjects(fileName)) {
    const std::uintptr_t value = SymbolValue(object.path, mangled);
    // A symbol at 0x1230 in an object loaded at 0x7f0000000000 yields 0x7f0000001230.
    if (value != 0) functions.push_back(reinterpret_cast<void*>(object.base + value));
  }
  return functions;
}

}  // namespace vellisant::test
