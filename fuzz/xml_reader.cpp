// Feeds arbitrary bytes to the settings-document reader the way the host's
// state arrives (zlib or plain XML), and to the tokenizer as one whole text.
// A document that loads must save and load again with the same elements.

#include "XmlShape.h"
#include "foundation/MException.h"
#include "streams/MEncoding.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MMLParser.h"
#include "streams/xml/MXMLItem.h"

#include <cstddef>
#include <cstdint>

namespace {

class NullParser : public MMLParser<> {
 public:
  bool Element(const MString&, MXMLAttributeList&, bool) override { return false; }
  bool Text(const MString&) override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  MMemoryStream input;
  input.AttachBuffer(const_cast<uint8_t*>(data), int32_t(size));

  MXMLItem tree(MString("state"));
  bool loaded = false;
  try {
    tree.LoadCompressed(input);
    loaded = true;
  } catch (const MException&) {
  }
  if (loaded) {
    for (bool compact : {true, false}) {
      MMemoryStream saved;
      try {
        tree.Save(saved, compact, MString("utf-8"));
      } catch (const MException&) {
        continue;  // names that are not XML names are refused
      }
      saved.Seek(0, MStream::kFromBeginning);
      MXMLItem again(MString(""));
      try {
        if (!again.Load(saved)) __builtin_trap();
      } catch (const MException&) {
        __builtin_trap();
      }
      if (!SameShape(tree, again)) __builtin_trap();
    }
  }

  try {
    NullParser parser;
    MMLParserInput whole(MEncoding::GetUTF8Codec().Decode(data, int32_t(size)));
    parser.Parse(whole);
  } catch (const MException&) {
  }
  return 0;
}
