#pragma once
// Effect parameters by storage key: one attribute per record on the
// caller's XML item, named "parameter" + key ("Enum" appended for an
// enumeration, which is stored by value name). Floats are written with 12
// significant digits, integers, booleans and group switches in decimal,
// texts as they are; none and action records are not stored. A missing
// attribute loads the record's default; text that is no number reads as 0
// and is then limited to the range.
//
// In group mode the trailing digits and blanks of the name are dropped, so
// a group preset saved from one numbered group loads into another with the
// same key stem.
//
// Threads: the caller's (GUI thread); the XML item is the caller's.

#include "foundation/MString.h"

#include <cstdint>
#include <mutex>
#include <vector>

class MAudioPluginHostSync;
class MPluginParameter;
class MXMLItem;

// "parameter" + key, trimmed in group mode.
MString GetParameterAttributeName(const MPluginParameter& record, bool groupMode);

void SaveParameter(MXMLItem& item, const MPluginParameter& record, bool groupMode);
void LoadParameter(MXMLItem& item, MPluginParameter& record, bool groupMode);
// The same, with the attribute name built in `nameBuffer`: a loop over the
// records passes one, whose block the loads reuse.
void SaveParameter(MXMLItem& item, const MPluginParameter& record, bool groupMode, MString& nameBuffer);
void LoadParameter(MXMLItem& item, MPluginParameter& record, bool groupMode, MString& nameBuffer);

// The stored texts of numbers: decimal, and 12 significant digits (as
// DoubleToString(value, 12)); the whole numbers -9 to 9 as literals.
MString StoredIntegerText(int64_t value);
MString StoredFloatText(double value);

// The old synchronisation length: "parametersynclength" + 4, or
// "parametersynclength_" + 3 (which wins), limited to the 15 note lengths,
// into the sync object's length record. True when either was present.
bool LoadLegacySyncLength(MAudioPluginHostSync& sync, MXMLItem& item);

// A plug-in's stored names ("parameter" + key, "Enum" appended for an
// enumeration) built once and kept while each record's key and type stay,
// with the records' order by name. Saves and loads as the functions above
// do record by record (group mode off), without building a name: a save
// into an item without attributes writes the records in that order, each
// appended after the last where it sorts there (names that sort alike keep
// their records' order, so the item ends as the record by record save
// leaves it). A load finds the names by one walk over the item's
// attributes, which are in name order too.
//
// Threads: any but the audio thread; a lock of its own, held for one save
// or load, which calls nothing outside this file but the records' and the
// item's plain operations.
class MParameterStorageNames {
 public:
  void Save(MXMLItem& item, const MPluginParameter* records, int32_t count);
  void Load(MXMLItem& item, MPluginParameter* records, int32_t count);

  // A float record's last stored text and the value's bits it was made
  // for: saves of an unchanged value share it instead of formatting again.
  struct FloatText {
    uint64_t bits = 0;
    MString text;
  };

 private:
  struct Entry {
    MString key;  // a copy: the same text block means the same key
    int32_t type = -1;
    MString name;         // empty for records that store nothing
    FloatText floatText;  // the last value's text, shared by saves of it
    // The first record in the order whose name is the same, or -1.
    int32_t sameAs = -1;
    // Where a load found the name among the item's attributes.
    int32_t found = -1;
  };
  void Refresh(const MPluginParameter* records, int32_t count);

  std::mutex lock_;
  std::vector<Entry> entries_;
  std::vector<int32_t> order_;  // the records with names, by name
};
