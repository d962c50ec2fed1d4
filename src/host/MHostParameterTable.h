#pragma once
// The host parameters as every plug-in format announces them, made once per
// instance from the plug-in. Per parameter: its index (the host's id), the
// whole name, a short name, the group path, the steps (and their names when
// asked for), the value a fresh instance has, flags, and a symbol for the
// formats that name parameters in text.
//
// Short names: at most kShortNameLimit bytes and all distinct, since hosts
// keep settings by them and a plain cut of the whole names leaves hundreds
// alike ("Band 1 - Main parameters" six times). Each is a short form of the
// whole name: the group parts shortened ("Band 1" to "B1", "Main
// parameters" to "Main"), the last part kept as far as it fits ("B1 Main
// Depth"); a name without groups is cut. Names that still read alike are
// told apart by a number.
//
// Symbols: ASCII letters, digits and underscores, never starting with a
// digit, made from the whole name alone ("Band 1 - Main parameters -
// Depth" is band_1_main_parameters_depth), so that a parameter keeps its
// symbol from version to version whatever parameters come before it. A
// name whose symbol an earlier parameter holds takes the hash of its whole
// name as a suffix; only the same whole name twice is told apart by a
// number.
//
// Threads: built on the host thread (the adapter's construction or
// initialisation); read from any thread after.

#include "foundation/MString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class MAudioPlugin;

class MHostParameterTable {
 public:
  static constexpr std::size_t kShortNameLimit = 24;

  enum Flag : uint32_t {
    kCanAutomate = 1u << 0,
    kIsSwitch = 1u << 1,  // an on/off parameter
  };
  // What Build adds to the id, name, steps, fresh value and flags, each
  // only for the formats that need it (the names cost most of a build).
  enum Contents : uint32_t {
    kShortNames = 1u << 0,
    kGroups = 1u << 1,
    kSymbols = 1u << 2,
    kStepNames = 1u << 3,
    kAll = kShortNames | kGroups | kSymbols | kStepNames,
  };

  struct Entry {
    int32_t id = 0;
    MString name;                     // the whole name (MAudioPlugin::GetParameterID)
    std::string shortName;            // UTF-8; with kShortNames
    std::vector<std::string> groups;  // UTF-8, the outermost first; with kGroups
    int32_t steps = 0;                // 0 for a continuous parameter
    std::vector<MString> stepNames;   // with kStepNames: the name at step / steps
    double freshValue = 0.0;          // normalised
    uint32_t flags = kCanAutomate;
    std::string symbol;  // with kSymbols
  };

  MHostParameterTable() = default;
  // fresh: by index, the values a new instance has; without them (null, or
  // not one per parameter) the plug-in's current values.
  void Build(MAudioPlugin& plugin, const std::vector<double>* fresh, uint32_t contents = 0);
  // The short names, groups and symbols of these whole names (UTF-8) alone.
  void BuildFromNames(const std::vector<std::string>& wholeNames);

  int32_t GetCount() const noexcept { return int32_t(entries_.size()); }
  // Null outside the table.
  const Entry* Get(int32_t index) const noexcept;
  // Empty outside the table.
  const std::string& GetShortName(int32_t index) const noexcept;

  // The short form of one whole name, at most kShortNameLimit bytes, never
  // cut inside a character.
  static std::string ShortForm(const std::string& whole);
  // The symbol of one whole name before it is told apart from others.
  static std::string SymbolOf(const std::string& whole);

 private:
  // Short names, groups and symbols of the entries' whole names, as
  // `contents` asks.
  void Name(const std::vector<std::string>& wholeNames, uint32_t contents);

  std::vector<Entry> entries_;
};
