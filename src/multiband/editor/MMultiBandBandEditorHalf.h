#pragma once
// The band editor half of the multiband layer: the band graph (crossovers as
// movable borders over the log-frequency axis, the bands between them as
// intervals with the input gain or panorama and the mute, solo and bypass
// buttons), the band selection that switches the band panels, and the band
// menu with the band-layout clipboard.
//
// The graph's value objects point straight at the band records: a drag
// changes the parameters. The buttons show copies of the band flags (which
// the audio thread reads as atomics), refreshed at every rebuild and
// repaint request. The items are rebuilt from scratch under the processing
// lock, so the audio side never sees a half-built list.
//
// The band editor control (an MGraphEditor showing `graph`) and the panel
// switch belong to the multiband editor, which attaches them; until then
// there is no editor and the band selection only follows the model.
//
// Threads: GUI thread, except InitBandGraph and OnBandChange. While an
// editor is attached the items are the GUI thread's alone: a rebuild asked
// for on another thread waits for its next idle call or timer.

#include "foundation/MVector2DT.h"
#include "foundation/threads/MEvent.h"
#include "foundation/threads/MGuiMailbox.h"
#include "foundation/threads/MGuiThread.h"
#include "graphics/MBitmap.h"
#include "multiband/MMultiBandBandEditor.h"
#include "shapes/editor/MGraphIntervals.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class MGraphEditor;
class MMenu;
class MMultiBandBands;
class MXMLItem;

class MMultiBandBandGraph : public MGraphIntervals {
 public:
  // The band editor's mouse help in place of the interval graph's.
  void GetHelp(MXMLItem& help) override;
};

class MMultiBandBandEditorHalf final : public MEventTarget, public MMultiBandBandEditor {
 public:
  // Item values of the band menu.
  enum MenuCommand : int32_t {
    kInsertBefore = 0,
    kInsertAfter = 1,
    kDelete = 2,
    kCopy = 5,
    kPaste = 6,
    kSolo = 10,
    kMute = 11,
    kBypass = 12,
    kEditPanorama = 19,
    kResetGain = 20,
    kResetAllGains = 21,
    kResetPanorama = 22,
    kResetAllPanoramas = 23,
    kDefaultBands = 30,  // .. 35: 1 .. 6 bands
    kExpand = 100,
  };

  explicit MMultiBandBandEditorHalf(MAudioEffectPluginToAudioPluginMultiBandAdapter& plugin);
  ~MMultiBandBandEditorHalf() override;

  // --- MMultiBandBandEditor -------------------------------------------------------
  // Fails quietly: an exception is dropped or reported, the lock released.
  // Without an editor the graph stays empty and the records untouched.
  // The processing lock is held for the items, not for the panel switch
  // and the repaint that follow.
  void InitBandGraph() override;
  void RebuildIfPending() override;
  void SelectBand(int32_t band) override;
  // Any thread: nothing (the graph reads the records when it paints).
  void OnBandChange(int32_t band, int32_t code) override;
  void InvalidateBandEditor() override;

  // The band editor control showing `graph`, what shows band b's panel and
  // what shows the meters of the first B bands after every rebuild; null
  // detaches (the editor closes).
  void AttachEditor(MGraphEditor* bandEditor, std::function<void(int32_t)> showBandPanel,
                    std::function<void(int32_t)> showBandMeters = nullptr);
  bool HasEditor() const noexcept { return bandEditor_ != nullptr; }
  // Any thread.
  bool IsAttached() const noexcept { return attached_.load(std::memory_order_acquire); }

  // --- band graph events ------------------------------------------------------------
  // The selection clamped to the bands, the selected band's panel shown.
  void OnBandSelected(MOnNotifyParams& params);
  // The band menu for the band under the point (band editor pixels); none
  // without an editor or a band there.
  void ShowBandMenu(MOnItemParams<MVector2DT<int32_t>>& params);
  // The command of a band menu item (the item is the source).
  void OnBandMenu(MOnNotifyParams& params);
  // Carries out band menu command `value` for the menu band.
  void RunBandMenuCommand(int64_t value);

  // The menu built last (owned), the band it was built for.
  MMenu* GetBandMenu() const noexcept { return bandMenu_.get(); }
  int32_t GetMenuBand() const noexcept { return menuBand_; }
  // The band whose panel was shown last (-1 before any).
  int32_t GetShownPanel() const noexcept { return shownPanel_; }

  // The six button images: mute, solo, bypass, each off and on.
  static const char* const kButtonImages[6];

  MMultiBandBandGraph graph;

 private:
  void OnCrossoverMoved(MOnItemParams<int32_t>& params);
  void OnValueChanged(MOnItemParams<int32_t>& params);
  void OnValueReset(MOnItemParams<int32_t>& params);
  void OnButtonClicked(MOnItemParams<MVector2DT<int32_t>>& params);
  void RebuildItems();
  // The selection within [-1, B - 1], the panel, the editor's repaint.
  void ShowSelection();
  void SyncButtons() noexcept;
  static void RunRebuild(void* half, uintptr_t);
  void LoadImages();
  // When confirmations are on, the question; false for No. Yes with the
  // never-again box ticked turns confirmations off.
  bool Confirm(const MString& question);

  MAudioEffectPluginToAudioPluginMultiBandAdapter& plugin_;
  MMultiBandBands& bands_;
  MGraphEditor* bandEditor_ = nullptr;
  // What other threads read of the attachment.
  std::atomic<bool> attached_{false};
  // The rebuild another thread left to the GUI thread (docs/threads.md).
  MGuiHandoff rebuild_{&RunRebuild, this};
  std::function<void(int32_t)> showBandPanel_;
  std::function<void(int32_t)> showBandMeters_;
  std::unique_ptr<MMenu> bandMenu_;
  int32_t menuBand_ = -1;
  MVector2DT<int32_t> menuPoint_;
  int32_t shownPanel_ = -1;
  bool imagesLoaded_ = false;
  MBitmap images_[6];
};

// Installs the band editor half for every multiband plug-in made afterwards.
void InstallMultiBandBandEditor();
