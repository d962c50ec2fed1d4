// vellisant-lv2-ttl: writes the LV2 bundle's manifest.ttl and Vellisant.ttl
// from a fresh plug-in instance, at build time:
//
//   vellisant-lv2-ttl BUNDLE_FOLDER
//
// The ports are those of MLV2PortTable, in its order; a host parameter's
// port takes its symbol, whole name, range, fresh value, steps and their
// names, unit and group from the host parameter table.
#include "entry/ProductInstall.h"
#include "foundation/MException.h"
#include "host/MHostInstance.h"
#include "host/MHostParameterTable.h"
#include "host/MHostParameterValues.h"
#include "host/lv2/MLV2PortTable.h"
#include "streams/MEncoding.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Both output files open with these declarations, because each is a Turtle document of its own and
// a prefix declared in one does not reach the other. The rdf prefix is missing here; WritePlugin
// adds it, as only the scale points use rdf:value.
const char* const kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix rsz: <http://lv2plug.in/ns/ext/resize-port#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// A Turtle string literal.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // A quote or backslash gets a backslash before it, so a"b is written as "a\"b" and cannot end
    // the literal early.
    if (c == '"' || c == '\\') out += '\\';
    // A line break is written as a backslash and the letter n, since a Turtle literal in single
    // double quotes may not run over a line end.
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// A float port value as the host reads it back, exactly.
std::string Number(double value) {
  char text[32];
  // The value is narrowed to float first, as a port carries a float, and nine significant digits
  // are enough to read any float back to the same bits: 0.1 gives 0.100000001.
  std::snprintf(text, sizeof text, "%.9g", double(float(value)));
  std::string out = text;
  // Whole numbers get a fraction, so 20 becomes 20.0 and is read as a decimal and not as an
  // integer. An exponent (1e+10) is left alone, and the n in the search set also keeps .0 off inf
  // and nan.
  if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
  return out;
}

// The symbol, name and designation go out unescaped, so they must be plain literals as WritePlugin
// passes them. The designation is a prefixed name such as pg:left and therefore stands without
// quotes.
void WriteAudioPort(std::ostream& out, uint32_t index, bool input, const char* symbol, const char* name,
                    const char* designation, bool sideChain) {
  out << "  lv2:port [\n    a lv2:" << (input ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n"
      << "    lv2:index " << index << " ;\n    lv2:symbol \"" << symbol << "\" ;\n    lv2:name \"" << name << "\" ;\n"
      << "    lv2:designation " << designation << " ;\n";
  if (sideChain) out << "    lv2:portProperty lv2:isSideChain ;\n";
  // The group is a reference to one of the three subjects that WriteGroups declares, so the
  // fragments here and there must stay the same. The side-chain flag is tested first; only without
  // it does the direction choose between input and output.
  out << "    pg:group <" << lv2uris::kPlugin << "#"
      << (sideChain ? "sidechain"
          : input   ? "input"
                    : "output")
      << "> ;\n  ] ;\n";
}

// Writes one host parameter as a control input. The block ends in "] ;", which leaves the
// plug-in's statement open for the next port, so this may only be called between WritePlugin's
// opening and its closing latency port.
void WriteParameterPort(std::ostream& out, uint32_t index, const MLV2PortTable::ControlPort& port,
                        const MLV2PortTable& table) {
  out << "  lv2:port [\n    a lv2:InputPort , lv2:ControlPort ;\n    lv2:index " << index << " ;\n"
      << "    lv2:symbol \"" << port.symbol << "\" ;\n    lv2:name " << Quoted(port.name) << " ;\n"
      << "    lv2:default " << Number(port.value) << " ;\n    lv2:minimum " << Number(port.minimum) << " ;\n"
      << "    lv2:maximum " << Number(port.maximum) << " ;\n";
  // A toggled port is declared as just that, even when it also has steps; integer and enumeration
  // are for the other stepped ports, and a continuous one gets no property.
  if (port.toggled)
    out << "    lv2:portProperty lv2:toggled ;\n";
  else if (port.steps > 0)
    out << "    lv2:portProperty lv2:integer" << (port.enumeration ? " , lv2:enumeration" : "") << " ;\n";
  // The value of a scale point is its place in the list, so the third name is written with 2.0.
  // The names must therefore stand in the order of the parameter's steps.
  for (size_t k = 0; k < port.scalePoints.size(); ++k)
    out << "    lv2:scalePoint [ rdfs:label " << Quoted(port.scalePoints[k]) << " ; rdf:value " << Number(double(k))
        << " ] ;\n";
  // The unit is described in place, with the same text as its label and its symbol, so any unit
  // string works without a match in the units vocabulary.
  if (!port.unit.empty())
    out << "    units:unit [ a units:Unit ; rdfs:label " << Quoted(port.unit) << " ; units:symbol " << Quoted(port.unit)
        << " ] ;\n";
  // A negative group means the parameter belongs to none; any other value is an index into the
  // table's groups and must be within them.
  if (port.group >= 0)
    out << "    pg:group <" << lv2uris::kPlugin << "#" << table.GetGroups()[size_t(port.group)].symbol << "> ;\n";
  out << "  ] ;\n";
}

// Each group is a subject of its own, closed with a full stop, so this has to run before the
// plug-in's statement is opened or after it is closed.
void WriteGroups(std::ostream& out, const MLV2PortTable& table) {
  const std::string plugin = lv2uris::kPlugin;
  out << "<" << plugin << "#input> a pg:StereoGroup , pg:InputGroup ; lv2:symbol \"input\" ; "
      << "rdfs:label \"Input\" .\n";
  out << "<" << plugin << "#sidechain> a pg:StereoGroup , pg:InputGroup ; lv2:symbol \"sidechain\" ; "
      << "rdfs:label \"Side-chain\" ; pg:sideChainOf <" << plugin << "#input> .\n";
  out << "<" << plugin << "#output> a pg:StereoGroup , pg:OutputGroup ; lv2:symbol \"output\" ; "
      << "rdfs:label \"Output\" ; pg:source <" << plugin << "#input> .\n";
  // The group's symbol becomes part of an IRI and stays unescaped, while its name is free text and
  // goes through Quoted.
  for (const MLV2PortTable::Group& group : table.GetGroups())
    out << "<" << plugin << "#" << group.symbol << "> a pg:Group ; lv2:symbol \"" << group.symbol << "\" ; rdfs:label "
        << Quoted(group.name) << " .\n";
  out << "\n";
}

// Writes the whole description in one pass. Statement order matters: from the plug-in's subject
// on, each piece ends in a semicolon, and the latency port alone ends the statement with a full
// stop.
void WritePlugin(std::ostream& out, MAudioPlugin& plugin, const MLV2PortTable& table) {
  out << kPrefixes << "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n\n";
  WriteGroups(out, table);
  out << "<" << lv2uris::kPlugin << ">\n  a lv2:Plugin , lv2:FlangerPlugin ;\n"
      << "  doap:name " << Quoted(ToUTF8String(plugin.pluginName)) << " ;\n"
      << "  doap:license <https://quorvane.com/plugins/vellisant/license> ;\n"
      << "  doap:maintainer [\n    foaf:name " << Quoted(ToUTF8String(plugin.makerName)) << " ;\n"
      << "    foaf:mbox <mailto:plugins@quorvane.com> ;\n    foaf:homepage <https://quorvane.com/> ;\n  ] ;\n"
      << "  lv2:minorVersion 0 ;\n  lv2:microVersion 2 ;\n"
      << "  lv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , bufsz:boundedBlockLength ;\n"
      << "  opts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n"
      << "  lv2:extensionData state:interface ;\n  ui:ui <" << lv2uris::kUI << "> ;\n";
  WriteAudioPort(out, MLV2PortTable::kInputLeft, true, "in_l", "Input L", "pg:left", false);
  WriteAudioPort(out, MLV2PortTable::kInputRight, true, "in_r", "Input R", "pg:right", false);
  WriteAudioPort(out, MLV2PortTable::kSideChainLeft, true, "sidechain_l", "Side-chain L", "pg:left", true);
  WriteAudioPort(out, MLV2PortTable::kSideChainRight, true, "sidechain_r", "Side-chain R", "pg:right", true);
  WriteAudioPort(out, MLV2PortTable::kOutputLeft, false, "out_l", "Output L", "pg:left", false);
  WriteAudioPort(out, MLV2PortTable::kOutputRight, false, "out_r", "Output R", "pg:right", false);
  out << "  lv2:port [\n    a lv2:InputPort , atom:AtomPort ;\n    lv2:index " << MLV2PortTable::kEventsIn << " ;\n"
      << "    lv2:symbol \"events_in\" ;\n    lv2:name \"Events in\" ;\n    atom:bufferType atom:Sequence ;\n"
      << "    atom:supports midi:MidiEvent , time:Position ;\n    lv2:designation lv2:control ;\n"
      << "    lv2:portProperty lv2:connectionOptional ;\n  ] ;\n";
  // The minimum size asks the host for an output buffer of at least 65536 bytes, so that a block
  // with many events has room.
  out << "  lv2:port [\n    a lv2:OutputPort , atom:AtomPort ;\n    lv2:index " << MLV2PortTable::kEventsOut
      << " ;\n    lv2:symbol \"events_out\" ;\n    lv2:name \"Events out\" ;\n    atom:bufferType atom:Sequence ;\n"
      << "    atom:supports midi:MidiEvent ;\n    rsz:minimumSize 65536 ;\n"
      << "    lv2:portProperty lv2:connectionOptional ;\n  ] ;\n";
  out << "  lv2:port [\n    a lv2:InputPort , atom:AtomPort ;\n    lv2:index " << MLV2PortTable::kTimeIn << " ;\n"
      << "    lv2:symbol \"time_in\" ;\n    lv2:name \"Time in\" ;\n    atom:bufferType atom:Sequence ;\n"
      << "    atom:supports time:Position ;\n    lv2:portProperty lv2:connectionOptional ;\n  ] ;\n";
  // Parameter i gets the index kFirstParameter + i, so the table's order is the port order the
  // host will use to connect them.
  for (int32_t i = 0; i < table.GetParameterCount(); ++i)
    WriteParameterPort(out, MLV2PortTable::kFirstParameter + uint32_t(i), table.GetParameter(i), table);
  out << "  lv2:port [\n    a lv2:InputPort , lv2:ControlPort ;\n    lv2:index " << table.GetEnabledPort() << " ;\n"
      << "    lv2:symbol \"enabled\" ;\n    lv2:name \"Enabled\" ;\n    lv2:designation lv2:enabled ;\n"
      << "    lv2:portProperty lv2:toggled ;\n    lv2:default 1 ;\n    lv2:minimum 0 ;\n    lv2:maximum 1 ;\n  ] ;\n";
  // This has to remain the last port written, because its "] ." closes the plug-in's statement. A
  // port added after it would no longer belong to any subject.
  out << "  lv2:port [\n    a lv2:OutputPort , lv2:ControlPort ;\n    lv2:index " << table.GetLatencyPort() << " ;\n"
      << "    lv2:symbol \"latency\" ;\n    lv2:name \"Latency\" ;\n    lv2:designation lv2:latency ;\n"
      << "    lv2:portProperty lv2:reportsLatency , lv2:integer ;\n    units:unit units:frame ;\n"
      << "    lv2:minimum 0 ;\n    lv2:maximum 192000 ;\n  ] .\n\n";
  // The UI requires instance access, which hands it the running plug-in's handle, so it can only
  // be opened in the process that holds the instance.
  out << "<" << lv2uris::kUI << ">\n  a ui:X11UI ;\n"
      << "  lv2:requiredFeature <http://lv2plug.in/ns/ext/instance-access> , ui:idleInterface ;\n"
      << "  lv2:optionalFeature ui:parent , ui:resize , ui:touch ;\n"
      << "  lv2:extensionData ui:idleInterface , ui:resize .\n";
}

// The manifest is what a host reads first: it names the two binaries and points to the full
// description by seeAlso. Both subjects must carry the same IRIs as in WritePlugin.
void WriteManifest(std::ostream& out) {
  out << kPrefixes << "<" << lv2uris::kPlugin << ">\n  a lv2:Plugin ;\n  lv2:binary <Vellisant.so> ;\n"
      << "  rdfs:seeAlso <Vellisant.ttl> .\n\n"
      << "<" << lv2uris::kUI << ">\n  a ui:X11UI ;\n  ui:binary <VellisantUI.so> ;\n  rdfs:seeAlso <Vellisant.ttl> .\n";
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  // The file is closed before it is tested, because buffered text may fail to reach the disk only
  // at that moment. A failed open leaves the stream in the same failed state, so one test covers
  // opening, writing and closing.
  file.close();
  if (!file) std::fprintf(stderr, "vellisant-lv2-ttl: cannot write %s\n", path.c_str());
  return bool(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vellisant-lv2-ttl BUNDLE_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  InstallProduct();
  try {
    // The callback releases the new object from its pointer and hands it on raw, and this
    // unique_ptr takes the ownership back. A null result is reported below.
    std::unique_ptr<MAudioPlugin> plugin(
        CreateHostInstance([](std::unique_ptr<MAudioPlugin> made) { return made.release(); }));
    if (plugin == nullptr) {
      std::fprintf(stderr, "vellisant-lv2-ttl: no plug-in object\n");
      return 1;
    }
    // Each step feeds the next: the fresh values are taken from the untouched instance, the
    // parameter table is built with them, and the port table is built from that one.
    MHostParameterValues fresh;
    fresh.TakeFresh(*plugin);
    MHostParameterTable parameters;
    parameters.Build(*plugin, &fresh.GetFresh(), MHostParameterTable::kAll);
    MLV2PortTable table;
    table.Build(*plugin, parameters);
    // Both texts are finished in memory before a file is opened, so an exception while they are
    // made leaves the bundle folder as it was.
    std::ostringstream manifest, description;
    WriteManifest(manifest);
    WritePlugin(description, *plugin, table);
    // The second file is not attempted when the first fails, and either failure ends the program
    // with status 1.
    const bool written =
        WriteFile(folder + "/manifest.ttl", manifest.str()) && WriteFile(folder + "/Vellisant.ttl", description.str());
    // Destroys the plug-in ahead of the tables; left to the end of the scope it would go after
    // them, being declared first.
    plugin.reset();
    return written ? 0 : 1;
  } catch (const MException& e) {
    std::fprintf(stderr, "vellisant-lv2-ttl: %s\n", ToUTF8String(e.GetMessage()).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vellisant-lv2-ttl: %s\n", e.what());
  }
  // Reached only after an exception was reported, so the build step sees a failure.
  return 1;
}
