// Settings trees the size of a large plug-in state: save and load through
// one zlib stream, and a packed block kept as hex text. Items are bytes of
// the plain document or of the block.
#include "streams/xml/MXMLItem.h"

#include "foundation/MException.h"
#include "streams/MMemoryStream.h"
#include "streams/MZLibStream.h"
#include "streams/xml/MXMLBoundedLoad.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

namespace {

void BuildState(MXMLItem& root, int bands) {
  for (int b = 0; b < bands; ++b) {
    MXMLItem* band = new MXMLItem(&root, MString("Band"));
    band->SetIntAttribute(MString("Index"), b);
    for (int p = 0; p < 20; ++p) {
      MXMLItem* parameter = new MXMLItem(band, MString("Parameter"));
      parameter->SetIntAttribute(MString("Id"), p);
      parameter->SetDoubleAttribute(MString("Value"), 0.125 * p + b);
      parameter->SetAttribute(MString("Name"), MString("Feedback & \"jet\" <amount>"));
    }
  }
}

void BM_SaveCompressed(benchmark::State& state) {
  MXMLItem root(MString("settings"));
  BuildState(root, int(state.range(0)));
  MMemoryStream plain;
  root.Save(plain, true, MString("utf-8"));
  for (auto _ : state) {
    MMemoryStream out;
    root.SaveCompressed(out, MString("utf-8"));
    benchmark::DoNotOptimize(out.GetSize());
  }
  state.SetBytesProcessed(state.iterations() * plain.GetSize());
}
BENCHMARK(BM_SaveCompressed)->Arg(8)->Arg(256);

// A state of eight slots, saved again and again as hosts do: the live one
// built each time, the seven stored ones copied into every document (0)
// or held as elements written once (1).
void BM_SaveStoredSlots(benchmark::State& state) {
  MXMLItem slot(MString("settings"));
  BuildState(slot, 3);
  std::vector<MString> names;
  std::vector<std::shared_ptr<const MXMLWrittenElement>> forms;
  for (int i = 1; i < 8; ++i) {
    names.push_back(MString("Preset") + MString::FromInteger(i));
    forms.push_back(std::make_shared<MXMLWrittenElement>(slot, names.back(), MString("utf-8")));
  }
  const bool written = state.range(0) != 0;
  for (auto _ : state) {
    MXMLItem root(MString("settings"));
    BuildState(root, 3);
    for (size_t i = 0; i < names.size(); ++i) {
      MXMLItem* child = new MXMLItem(&root, names[i]);
      if (written) {
        child->SetWrittenForm(forms[i]);
      } else {
        child->Assign(slot);
        child->name = names[i];
      }
    }
    MMemoryStream out;
    root.SaveCompressed(out, MString("utf-8"));
    benchmark::DoNotOptimize(out.GetSize());
  }
}
BENCHMARK(BM_SaveStoredSlots)->Arg(0)->Arg(1);

void BM_LoadCompressed(benchmark::State& state) {
  MXMLItem root(MString("settings"));
  BuildState(root, int(state.range(0)));
  MMemoryStream plain, packed;
  root.Save(plain, true, MString("utf-8"));
  root.SaveCompressed(packed, MString("utf-8"));
  for (auto _ : state) {
    packed.Seek(0, MStream::kFromBeginning);
    MXMLItem back(MString(""));
    back.LoadCompressed(packed);
    benchmark::DoNotOptimize(back.GetSubItemCount());
  }
  state.SetBytesProcessed(state.iterations() * plain.GetSize());
}
BENCHMARK(BM_LoadCompressed)->Arg(8)->Arg(256);

// A document shaped like the plug-in's state (about 30 kB in the compact
// layout): fourteen presets of three bands, each element with a row of short
// attributes whose names and values repeat, and a few leaves.
void BuildStateDocument(MXMLItem& root) {
  auto addRow = [](MXMLItem* item, const char* prefix, int count) {
    for (int i = 0; i < count; ++i)
      item->SetAttribute(MString(prefix) + MString::FromInteger(i), MString::FromInteger((i * 7) % 3));
  };
  addRow(&root, "Setting", 36);
  for (int p = 0; p < 14; ++p) {
    MXMLItem* preset = new MXMLItem(&root, MString("Preset") + MString::FromInteger(p));
    addRow(preset, "Setting", 28);
    for (int b = 0; b < 3; ++b) {
      MXMLItem* band = new MXMLItem(preset, MString("band") + MString::FromInteger(b));
      addRow(band, "parameter", 16);
      band->SetAttribute(MString("parameterModeEnum"), MString("Default"));
      new MXMLItem(band, MString("MIDIReset"));
      MXMLItem* shape = new MXMLItem(band, MString("shape"));
      addRow(shape, "Envelope", 10);
      for (int k = 0; k < 4; ++k) addRow(new MXMLItem(shape, MString("point")), "x", 2);
    }
  }
}

void BM_LoadStateDocument(benchmark::State& state) {
  MXMLItem root(MString("settings"));
  BuildStateDocument(root);
  MMemoryStream plain;
  root.Save(plain, true, MString("utf-8"));
  for (auto _ : state) {
    plain.Seek(0, MStream::kFromBeginning);
    MXMLItem back(MString(""));
    back.Load(plain);
    benchmark::DoNotOptimize(back.GetSubItemCount());
  }
  state.counters["document_bytes"] = double(plain.GetSize());
  state.SetBytesProcessed(state.iterations() * plain.GetSize());
}
BENCHMARK(BM_LoadStateDocument);

// The same document saved plain: the writer's names and its encoding.
void BM_SaveStateDocument(benchmark::State& state) {
  MXMLItem root(MString("settings"));
  BuildStateDocument(root);
  for (auto _ : state) {
    MMemoryStream plain;
    root.Save(plain, true, MString("utf-8"));
    benchmark::DoNotOptimize(plain.GetSize());
  }
}
BENCHMARK(BM_SaveStateDocument);

// The same document compressed elsewhere (a state a host kept from an
// earlier session): inflated through the zlib stream as it is read.
void BM_LoadInflatedStateDocument(benchmark::State& state) {
  MXMLItem root(MString("settings"));
  BuildStateDocument(root);
  MMemoryStream plain, packed;
  root.Save(plain, true, MString("utf-8"));
  {
    std::vector<uint8_t> bytes(size_t(plain.GetSize()));
    plain.Seek(0, MStream::kFromBeginning);
    plain.Read(bytes.data(), int32_t(bytes.size()));
    MZLibStream zlib;
    zlib.Open(&packed, true, 50);
    zlib.Write(bytes.data(), int32_t(bytes.size()));
    zlib.Terminate();
    zlib.Close();
  }
  for (auto _ : state) {
    packed.Seek(0, MStream::kFromBeginning);
    MXMLItem back(MString(""));
    back.LoadCompressed(packed);
    benchmark::DoNotOptimize(back.GetSubItemCount());
  }
  state.SetBytesProcessed(state.iterations() * plain.GetSize());
}
BENCHMARK(BM_LoadInflatedStateDocument);

// A compressed state whose one attribute value is 10 MB of digits (10 kB
// compressed): a load up to its refusal, with the bound the plug-in sets
// on states. Items are bytes of the document.
void BM_RefuseOverLongValue(benchmark::State& state) {
  const std::string document = "<settings a=\"" + std::string(size_t(10) << 20, '7') + "\"/>";
  MMemoryStream packed;
  {
    MZLibStream zlib;
    zlib.Open(&packed, true, 100);
    zlib.Write(reinterpret_cast<const uint8_t*>(document.data()), int32_t(document.size()));
    zlib.Terminate();
    zlib.Close();
  }
  for (auto _ : state) {
    packed.Seek(0, MStream::kFromBeginning);
    MXMLItem back(MString(""));
    try {
      LoadCompressedWithin(back, packed, int64_t{8} << 20);
    } catch (const MException&) {
    }
    benchmark::DoNotOptimize(back.GetSubItemCount());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(document.size()));
}
BENCHMARK(BM_RefuseOverLongValue)->Unit(benchmark::kMillisecond);

void BM_HexValue(benchmark::State& state) {
  std::vector<uint8_t> block(size_t(state.range(0)));
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 31 + (i >> 9));
  MXMLItem item(MString("Packed"));
  for (auto _ : state) {
    item.WriteHexValue(block.data(), int32_t(block.size()), false);
    item.ReadHexValueToBuffer(block.data(), int32_t(block.size()), false);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(block.size()));
}
BENCHMARK(BM_HexValue)->Arg(4096)->Arg(4 << 20);

}  // namespace
