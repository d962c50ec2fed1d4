#pragma once
// The frame that every block of special parameters shares: a write under
// the block's write lock, or a randomisation under the shape lock, told only
// when something is to be told, then the rebuild the write asked for; the
// open editor's events connected; on the GUI thread the editor refreshed and
// the change posted. Derived, the typed block over B, makes
// this frame its friend and supplies the steps that differ:
//
//   bool WriteValue(int32_t local, double v): writes the object's value of
//     `local` and flags what has to be recalculated; false for a write that
//     is dropped untold.
//   void ConnectEditor(MWrapperEditorServices& services, MControl* editor):
//     connects the open editor's events the block listens to.
//   void RefreshEditor(): the open editor shows the object again.
//   RandomizeValues and NotifyStored, where the defaults below do not fit.
//
// B is ParameterSpecialBase or ParameterSpecialBaseCustom (or a layer over
// one of them): it gives GetShapeLock, GetWriteLock, GetEditor, NotifyWrite,
// PostChange and AfterWrite.
//
// Threads: SetValue and Randomize on the caller's thread, AttachEditor and
// NotifyValueChanged on the GUI thread.

#include "adapter/MShapeLockGuard.h"
#include "adapter/MWrapperEditorServices.h"

#include <cstdint>

class MControl;

// GUI thread: the open editor's Refresh, then the re-layout of its view;
// nothing while the editor is closed or there are no services.
void RefreshEditorView(MControl* editor, MWrapperEditorServices::View view);

template <class Derived, class B>
class MParameterSpecialBlockT : public B {
 public:
  void SetValue(int32_t local, double v, bool silent) override {
    {
      MShapeLockGuard guard(this->GetWriteLock());
      const bool written = Self().WriteValue(local, v);
      this->NoteWrite();
      if (written) Self().NotifyStored(silent);
    }
    // Outside the lock: a rebuild may take a while.
    this->AfterWrite();
  }
  bool IsInterpolated(int32_t) override { return true; }
  void AttachEditor() override {
    MWrapperEditorServices* services = MWrapperEditorServices::Installed();
    MControl* editor = this->GetEditor();
    if (services != nullptr && editor != nullptr) Self().ConnectEditor(*services, editor);
  }
  void NotifyValueChanged() override {
    Self().RefreshEditor();
    this->PostChange();
  }
  void Randomize(double amount) override {
    MShapeLockGuard guard(this->GetShapeLock());
    const bool changed = Self().RandomizeValues(amount);
    this->NoteWrite();
    if (changed) Self().NotifyStored(false);
  }

 protected:
  // Under the shape lock: the object's new values, recalculated; false when
  // nothing is to be told. By default the values are kept.
  bool RandomizeValues(double) { return false; }
  // Under the shape lock: tells of the change; a custom block's editor
  // refresh is queued even for a silent write.
  void NotifyStored(bool silent) { this->NotifyWrite(silent, false); }

 private:
  Derived& Self() noexcept { return static_cast<Derived&>(*this); }
};
