#pragma once
// A file-type filter of the file dialogs: a description and the file-name
// extensions it accepts (without dot, kept sorted). The listings use only
// the extensions; an empty list accepts every file.

#include "foundation/MList.h"
#include "foundation/MString.h"
#include "foundation/MStringList.h"

struct MFileFilter {
  MString description;
  MStringList extensions;
};

// The filters a listing applies: a file passes when any of them accepts it.
using MFileFilterList = MList<const MFileFilter*, 2>;
