#include "foundation/MStringList.h"

#include "foundation/Sorting.h"

MString MStringList::Join(const MString& separator) const {
  if (IsEmpty()) return MString();
  MString result = GetAt(0);
  for (int32_t i = 1; i < GetCount(); ++i) {
    result.Append(separator);
    result.Append(GetAt(i));
  }
  return result;
}

void MStringList::Sort(int32_t first, int32_t last) {
  if (first >= last) return;
  CheckIndex(first);
  CheckIndex(last);
  QuickSortList(GetData(), first, last, CompareNames);
}

int32_t MStringList::BinarySearch(int32_t first, int32_t last, const MString& text) const {
  if (first > last) return -1;
  CheckIndex(first);
  CheckIndex(last);
  return BisectSearch(GetData(), first, last, text, CompareNames);
}

MString JoinWithDash(const MString& a, const MString& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  MString result = a;
  // One block for the whole: the copy shares a's, and each append would
  // grow it again.
  result.Reserve(a.GetLength() + 3 + b.GetLength() + 1);
  result.Append(" - ");
  result.Append(b);
  return result;
}

MString JoinWithDash(const MString& a, const MString& b, const MString& c) {
  if (a.IsEmpty()) return JoinWithDash(b, c);
  if (b.IsEmpty()) return JoinWithDash(a, c);
  if (c.IsEmpty()) return JoinWithDash(a, b);
  MString result = a;
  result.Reserve(a.GetLength() + 3 + b.GetLength() + 3 + c.GetLength() + 1);
  result.Append(" - ");
  result.Append(b);
  result.Append(" - ");
  result.Append(c);
  return result;
}

void MString::Split(char16_t separator, MStringList& list) const {
  const MString& text = *this;
  int32_t length = text.GetLength();
  int32_t start = 0;
  while (start < length && text.GetChar(start) == separator) ++start;
  while (start < length) {
    int32_t next = text.Find(separator, start);
    if (next < 0) {
      list.Add(text.Mid(start, length - start));
      return;
    }
    list.Add(next == start ? MString() : text.Mid(start, next - start));
    start = next + 1;
  }
}

void MString::SplitAtText(const MString& separator, MStringList& parts) const {
  const int32_t length = GetLength();
  int32_t position = 0;
  while (position < length) {
    const int32_t next = FindNoCase(separator, position);
    if (next < 0) {
      parts.Add(Mid(position, length - position));
      return;
    }
    parts.Add(Mid(position, next - position));
    // A separator at the very end leaves no empty last piece.
    position = next + separator.GetLength();
  }
}
