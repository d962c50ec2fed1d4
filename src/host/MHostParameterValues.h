#pragma once
// The host parameters' values in the state a host keeps that the settings
// document cannot hold. A host's document holds every band (used or not)
// and the current configuration; a generator's other mode, steps beyond the
// step count, the modulators, controllers and multiparameters the document
// leaves out and the preset triggers are not in it. Which parameters the
// document holds the plug-in tells (MAudioPlugin::GetParametersHeldByDocument).
//
// A state carries, as one child of its root, the exact value of each host
// parameter its document does not hold, and nothing of those it holds, so
// that a document edited by a tool or by hand loads with its edits. Those
// the document holds with fewer digits (a controller's records, the records
// of a driver's further targets) are listed too, and loaded only where the
// document's value agrees with them to its digits:
//
//   <HostValuesOutside Count="2334" Values="9:0.1" Floats="12:AAAAPwAAgD8="
//                      Doubles="40:Q5G7OD5j2j8=" Steps="133/37:BAj"/>
//
// Runs of consecutive indices, "first:" and their values, each in its
// shortest exact form: in Steps, "first/n:" and the values k / n on a grid
// of n (1 to 63) as the one base64 digit of each k; in Floats, the values
// that are floats (as most hosts keep them) as the base64 of their
// little-endian bytes; in Doubles, other values of a long text likewise as
// 8 bytes; in Values, the rest as the shortest text that reads back as the
// same double. Count is the number of host parameters of the instance that
// wrote it; a reader with another count does not apply the values.
//
// States of the release before carry "HostValues" instead (every host
// parameter that differed from the writer's fresh instance): they load as
// saved, the document still winning where it holds another value than the
// element. States without either load as before. Readers that do not know
// an element pass it over.
//
// Threads: the host's GUI or main thread, as the state calls.

#include "host/MHostLastState.h"
#include "plugin/MAudioPlugin.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class MXMLItem;
class MXMLWrittenElement;

class MHostParameterValues {
 public:
  static constexpr const char* kElementName = "HostValuesOutside";
  // The element of the release before.
  static constexpr const char* kEarlierElementName = "HostValues";

  // Keeps the plug-in's current values as its fresh values: call before
  // the host changed any. A state of the release before lists its values
  // against them.
  void TakeFresh(MAudioPlugin& plugin);
  // By host parameter index; empty before TakeFresh.
  const std::vector<double>& GetFresh() const noexcept { return fresh_; }

  // After the settings document was saved into `root`: appends the
  // element with the values the document does not hold. A save of the
  // same values as the last one writes the same text without composing it.
  void Save(MAudioPlugin& plugin, MXMLItem& root) const;

  // After the settings document was loaded from `root` (its load left the
  // reinitialisation to the caller): sets the values of the element, of
  // either form, that the document does not hold, quietly
  // (MAudioPlugin::ApplyStateValues). A root without an element, or one of
  // another parameter count, changes nothing. Answers how many values were
  // given to the plug-in.
  int32_t Load(MAudioPlugin& plugin, MXMLItem& root) const;

  // Before a load parses a document against the tree of a save (`before`,
  // its root): appends the element the last save wrote, as it was written,
  // so that a document that repeats it has it unparsed and Load knows it.
  // The item appended, for the caller to delete after the parse; null
  // when there is none.
  MXMLItem* AppendLastWritten(MXMLItem& before) const;

  // The whole state last saved, for the state calls to repeat.
  MHostLastState& LastState() const noexcept { return last_; }

 private:
  mutable MHostLastState last_;
  std::vector<double> fresh_;
  // The last save's values, the document's part in them and the element's
  // attributes; the last load's attributes and the values read from them.
  // Hosts save and load the same state again and again.
  struct Cache {
    std::mutex lock;
    std::vector<double> savedValues;
    std::vector<uint8_t> savedHeld;
    uint32_t savedLayout = ~0u;
    // Kept as the element holds them: a save that repeats the last one
    // shares their text, a load compares it as it was read.
    std::vector<std::pair<MString, MString>> savedAttributes;
    // The element of the last save as a document holds it, once it was
    // saved twice alike: saves that repeat it copy its bytes, and a
    // document that repeats them is neither parsed nor read again.
    std::shared_ptr<const MXMLWrittenElement> savedForm;
    std::vector<MString> loadedAttributes;
    // The written element the loaded values were read from, if any.
    std::shared_ptr<const MXMLWrittenElement> loadedForm;
    std::vector<std::pair<int32_t, double>> loadedValues;
  };
  mutable Cache cache_;
};
