#pragma once
// The mark of the plug-in library's entry points, wherever they are
// defined: a C name, visible outside the library. The link keeps exactly
// the names of src/entry/exports.txt and nothing else, so a new entry point
// needs this mark on its declaration and definition and one line in that
// list.

#define VELLISANT_EXPORT extern "C" __attribute__((visibility("default")))
