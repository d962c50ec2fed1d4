#pragma once
// A file-type filter of the file dialogs: a description and the file-name
// extensions it accepts (without dot, kept sorted). The listings use only
// the extensions; an empty list accepts every file.

#include "foundation/MList.h"
#include "foundation/MString.h"
#include "foundation/MStringList.h"

#include <cstdint>

struct MFileFilter {
  MString description;
  MStringList extensions;

  // A filter from an extension text such as "wav;mp3": the parts between
  // ";" without the empty ones, sorted, so the first is the alphabetically
  // first one.
  static MFileFilter Build(const MString& description, const MString& extensionText);
  // A copy of the first extension; empty when there is none.
  MString GetDefaultExtension() const;
};

// The filters a listing applies: a file passes when any of them accepts it.
// It points at its filters; whoever built them deletes them.
using MFileFilterList = MList<const MFileFilter*, 2>;

// Deletes every filter of a list whose filters were made with new by its
// builder and empties the list (capacity and count 0).
void DeleteFileFilters(MFileFilterList& filters) noexcept;

// The caption of filter `index` on the filter button and menu: "{0} ({1})"
// with the description and the extensions joined by ";", the description
// alone when the joined text is empty. No list, or an index outside it,
// gives the empty text.
MString GetFileFilterItemText(const MFileFilterList* filters, int32_t index);
