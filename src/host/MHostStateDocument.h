#pragma once
// The plug-in state as hosts keep it with their projects: one zlib stream
// (level 9) of a compact UTF-8 XML document with root "settings", whose
// content the plug-in's Store writes and reads. Shared by the host
// interfaces' chunk and state calls.
//
// Threads: the host's GUI or main thread; Store takes the plug-in's locks
// itself where it touches what processing uses.

#include <cstdint>

class MAudioPlugin;
class MHostParameterValues;
class MMemoryStream;

// The most a state may hold, compressed as it comes and inflated: far
// above the largest state the product writes (every slot with six bands
// and every modulator on), small enough to be refused at once.
constexpr int64_t kMaxStateDocumentBytes = int64_t{8} << 20;

// Appends the compressed document of the plug-in's current settings to
// `out`. Throws on failure. With hostValues, the state is a host's: the
// document holds every band, and beside it the host parameters' values it
// cannot hold (MHostParameterValues).
void SaveStateDocument(MAudioPlugin& plugin, MMemoryStream& out, const MHostParameterValues* hostValues = nullptr);

// Reads a compressed document from `in` (from its position) and loads it.
// False when the bytes are not a well-formed document, hold or inflate to
// more than kMaxStateDocumentBytes, have a root other than "settings" (no
// case) or more than a byte-order mark and the XML declaration before it
// (those two refused from the first bytes), or loading fails (Store throws,
// or one of its guarded steps drops an exception); the plug-in then keeps
// the settings it had. Only an exception that is not an MException leaves
// it, after the settings of before are back. With hostValues, a host's
// state: the values beside the document are set after it, and the
// processing is prepared once, after both.
bool LoadStateDocument(MAudioPlugin& plugin, MMemoryStream& in, const MHostParameterValues* hostValues = nullptr);
