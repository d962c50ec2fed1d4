/*
 * Text goes in through LoadText and comes out through SaveText, each using a fresh memory stream,
 * so calls share no state. Fill and Bytes do the stream work beneath them, and Dump gives a form
 * of the tree that owes nothing to the code under test. MessageOf and CodeOf turn a thrown
 * MException into a value to compare.
 */
#pragma once
// Helpers of the XML tests: byte streams from and to std::string, and a
// plain dump of a tree to compare trees without going through the writer.

#include "foundation/MException.h"
#include "foundation/MString.h"
#include "streams/MEncoding.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>
#include <string>

namespace xmltest {

inline std::string U8(const MString& s) { return vellisant::test::ToUtf8(s); }
inline MString Text(const std::string& utf8) { return FromUTF8String(utf8); }

// Leaves the stream at its start, ready for Load. Empty input writes nothing.
inline void Fill(MMemoryStream& stream, const std::string& bytes) {
  if (!bytes.empty()) stream.Write(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
  stream.Seek(0, MStream::kFromBeginning);
}

// Reads the whole stream from the start and then puts the position back, so a caller can go on
// where it was.
inline std::string Bytes(MMemoryStream& stream) {
  const int64_t position = stream.GetPosition();
  std::string out(size_t(stream.GetSize()), '\0');
  stream.Seek(0, MStream::kFromBeginning);
  if (!out.empty()) stream.Read(reinterpret_cast<uint8_t*>(out.data()), int32_t(out.size()));
  stream.Seek(position, MStream::kFromBeginning);
  return out;
}

// name{attribute=value,...}"value"(subitems), recursively.
inline std::string Dump(const MXMLItem& item) {
  // For example, an item c holding an empty d gives c{}""(d{}""()).
  std::string out = U8(item.name) + "{";
  for (int32_t i = 0; i < item.GetAttributeCount(); ++i) {
    if (i) out += ",";
    out += U8(item.GetAttributeAt(i).name) + "=" + U8(item.GetAttributeAt(i).value);
  }
  out += "}\"" + U8(item.value) + "\"(";
  for (int32_t i = 0; i < item.GetSubItemCount(); ++i) {
    if (i) out += " ";
    out += Dump(*item.GetSubItemAt(i));
  }
  return out + ")";
}

inline std::string SaveText(const MXMLItem& item, bool compact) {
  MMemoryStream stream;
  item.Save(stream, compact, MString("utf-8"));
  return Bytes(stream);
}

inline bool LoadText(MXMLItem& item, const std::string& document) {
  MMemoryStream stream;
  Fill(stream, document);
  return item.Load(stream);
}

// The message of the MException that body throws ("" when none is thrown).
template <class Body>
std::string MessageOf(Body&& body) {
  try {
    body();
  } catch (const MException& e) {
    return U8(e.GetMessage());
  }
  return "";
}

// Gives -1 when nothing is thrown; exceptions other than MException pass through.
template <class Body>
int32_t CodeOf(Body&& body) {
  try {
    body();
  } catch (const MException& e) {
    return e.GetCode();
  }
  return -1;
}

}  // namespace xmltest
