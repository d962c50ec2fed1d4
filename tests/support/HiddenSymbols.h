#pragma once
// Functions a loaded shared library keeps to itself, found by their
// mangled names in its file's static symbol table: tests of the built
// plug-in library reach its internal waits this way, where its exported
// interface has none.

#include <string>
#include <vector>

namespace vellisant::test {

// The address of the function `mangled` in every loaded object whose file
// is named `fileName` (no folder), one entry per object that holds it; an
// object whose file has no symbol table (stripped) gives none.
std::vector<void*> FindHiddenFunctions(const std::string& fileName, const std::string& mangled);

}  // namespace vellisant::test
