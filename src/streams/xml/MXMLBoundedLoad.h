#pragma once
// The loading forms of MXMLItem for input from outside (a host's state,
// presets files and payloads, a server's reply, a style's index) with a
// bound on what a load may read or inflate to. A source with more bytes
// than the bound left is refused before any of it is read, and inflation
// stops at the bound: such input is never the system's own, and reading
// it whole is all its cost. Both throw "Document exceeds the limit of {0}
// bytes." (code 256) or the zlib stream's limit error; maxBytes 0 or less
// is no bound (for the compressed form: the zlib stream's own).

#include <cstdint>

class MString;
class MStream;
class MXMLItem;

// MXMLItem::LoadCompressed within maxBytes; writtenBefore as for
// MXMLItem::Load.
void LoadCompressedWithin(MXMLItem& item, MStream& stream, int64_t maxBytes, const MXMLItem* writtenBefore = nullptr);
// The first bytes, up to count, of the text that the compressed bytes left
// in the stream hold (within maxBytes as above), for a look at a document
// before it is read; the stream is left where it stood. Throws what
// inflating throws.
int32_t PeekInflated(MStream& stream, uint8_t* head, int32_t count, int64_t maxBytes);
// MXMLItem::LoadFromFile within maxBytes; a larger file is refused with
// "File "{0}" exceeds the limit of {1} bytes." (code 256), naming it.
void LoadFileWithin(MXMLItem& item, const MString& path, int64_t maxBytes);
