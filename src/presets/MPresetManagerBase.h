#pragma once
// The part of every preset manager that does not depend on the preset
// type: the id, the presets file's name and path (with the one-time move
// from the previous location), reading the file's preset list, and the
// online exchange of presets with the maker's server.

#include "foundation/MString.h"
#include "foundation/threads/MEvent.h"
#include "presets/MPresetPacking.h"

#include <cstdint>

class MObject;
class MXMLItem;
struct MDateTime;

class MPresetManagerBase : public MEventTarget {
 public:
  MPresetManagerBase() = default;
  ~MPresetManagerBase() override;

  const MString& GetId() const { return id_; }
  void SetId(const MString& id) { id_ = id; }

  // id + "presets.xml".
  MString GetPresetsFileName() const;
  // id + "presets": the root element of a new presets file.
  MString GetRootName() const;
  // The presets file in the maker's user data folder (MPresetStore). Every
  // call first moves a file of the same name found directly in the folder
  // above: merged into the new file (exchange index 0), then deleted. A
  // failed move is dropped silently and tried again on the next call.
  MString GetPresetsFilePath() const;

  // Reads the presets file into root (named GetRootName() first) and lists
  // its presets in preset order; false when the file cannot be read.
  bool ReadPresetList(MXMLItem& root, MPresetItemList& list) const;

  // The preset reached from the current index by a signed step among count
  // presets (count > 0): wraps at both ends; an index far below 0 gives 0.
  static int32_t StepIndex(int32_t current, int32_t step, int32_t count);

  // --- online exchange ---------------------------------------------------------
  // GUI thread: blocks it for both requests, with a progress window
  // (MPresetUserInterface) as the only feedback.

  // One exchange of the manager's presets with the server at address (its
  // exchange script; https is spoken with the server's certificate checked):
  // receives the presets the server offers and merges those not seen before
  // into the presets file, then sends the own presets never exchanged.
  // Returns how many presets were added; 0 also when the server sent a
  // preset without a name (nothing is written then). Throws "Could not
  // access the preset exchange server." when the server cannot be reached,
  // its reply is empty or does not decode (the attempt's time is still
  // stored, nothing else changes) or it refuses the presets (nothing
  // written); "Processing has been cancelled." for Cancel; and the reader's
  // MException for a presets file that is there but cannot be read, which is
  // left as it is.
  static int32_t ExchangePresetsOnline(MPresetManagerBase& manager, const MString& address, MObject* parent);

  // Whether the automatic exchange is due for a presets file's root: when it
  // has no readable "LastOnlineExchange", or when that lies more than
  // intervalDays days before now (local times, counted in whole seconds).
  static bool IsOnlineExchangeDue(const MXMLItem& root, int32_t intervalDays, const MDateTime& now);

  // The address of the maker's exchange script (MWebSettings's server).
  static MString GetExchangeServerAddress();

  // The local time the exchange stamps and the interval is measured from.
  // Tests fix it; null goes back to the system clock.
  using Clock = MDateTime (*)();
  static void SetClock(Clock clock);
  static MDateTime GetLocalTime();

 protected:
  MString id_;
};
