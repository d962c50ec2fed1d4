#pragma once
// The id of every preset type: its presets file is the id followed by
// "presets.xml", the file's root element the id followed by "presets".

namespace MPresetIds {

inline constexpr char kPlugin[] = "Vellisant";                     // the whole plug-in
inline constexpr char kModulator[] = "MModulator";                 // one modulator
inline constexpr char kModulators[] = "MModulators";               // all four modulators
inline constexpr char kControllers[] = "VellisantControllers";     // MIDI controller settings
inline constexpr char kBandSettings[] = "Ondrel";                  // one band or the master
inline constexpr char kSignalGenerator[] = "MSignalGenerator";     // a modulator or flanger shape
inline constexpr char kColor[] = "mcolor";                         // one colour
inline constexpr char kEnvelope[] = "menvelope";                   // an envelope
inline constexpr char kStepSequence[] = "MStepSequence";           // a step sequence
inline constexpr char kStyleColors[] = "mbasestyleconfiguration";  // the four main style colours

}  // namespace MPresetIds
