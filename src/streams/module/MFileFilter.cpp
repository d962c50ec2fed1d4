/*
 * Converts between the extension text of a file type and a filter, builds the caption shown for
 * it, and frees the filters a list points at.
 */
#include "streams/module/MFileFilter.h"

#include "foundation/MStringFormatter.h"

MFileFilter MFileFilter::Build(const MString& description, const MString& extensionText) {
  MFileFilter filter;
  filter.description = description;
  MStringList parts;
  extensionText.Split(u';', parts);
  for (int32_t i = 0; i < parts.GetCount(); ++i) {
    if (!parts[i].IsEmpty()) filter.extensions.Add(parts[i]);
  }
  filter.extensions.Sort();
  return filter;
}

MString MFileFilter::GetDefaultExtension() const { return extensions.GetCount() > 0 ? extensions[0] : MString(); }

void DeleteFileFilters(MFileFilterList& filters) noexcept {
  // The list holds bare pointers, so clearing it alone would leak the filters. Deleting a null
  // entry does nothing.
  for (int32_t i = 0; i < filters.GetCount(); ++i) delete filters[i];
  filters.Clear();
}

MString GetFileFilterItemText(const MFileFilterList* filters, int32_t index) {
  // The order matters: the entry is read only once the list and index are known to be good. A null
  // entry also gives the empty text.
  if (filters == nullptr || index < 0 || index >= filters->GetCount() || (*filters)[index] == nullptr) {
    return MString();
  }
  const MFileFilter& filter = *(*filters)[index];
  const MString joined = filter.extensions.Join(";");
  if (joined.IsEmpty()) return filter.description;
  // Description "Sound" with extensions mp3 and wav gives "Sound (mp3;wav)".
  return MStringFormatter::Create("{0} ({1})").AddArgument(filter.description).AddArgument(joined).GetResult();
}
