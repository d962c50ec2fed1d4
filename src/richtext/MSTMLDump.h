#pragma once
// A text picture of a document's blocks and runs, one item a line, indented
// by depth: for tests and for looking at what a text parsed into.

#include "richtext/MSTMLItem.h"

#include <string>

std::string DumpSTML(const MSTMLContainer& document);
