/*
 * Keeps the extra buttons and the replacement face of a window caption. A description starts with
 * default flags, then enters a control's owned list under the exclusive window lock, the same lock
 * that guards the caption face.
 */
#include "controls/buttons/MCaptionButton.h"

#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"

#include <algorithm>

MCaptionButton::MCaptionButton(const MString& buttonName, const MContentRef& face, bool switchable,
                               const MValueLink<bool>& link)
    : content(face), switchedLink(link), name(buttonName) {
  // The default flags are 1 | 4 | 32 = 37; a switchable button gets 39.
  if (switchable) flags |= kSwitchable;
  switchedContent.GetWritableData();
}

MCaptionButton::~MCaptionButton() = default;

void InsertCaptionButton(MControl& control, int32_t position, MCaptionButton* button) {
  MSynchronizationGuard guard(control.GetWindowLock(), MERWLock::kExclusive);
  MList<MObject*>& list = control.ownedObjects;
  // With three entries, position 9 appends at 3 and -1 inserts at 0.
  list.InsertAt(std::clamp(position, 0, list.GetCount()), button);
}

void SetCaptionContent(MControl& control, const MContentRef& content) {
  MSynchronizationGuard guard(control.GetWindowLock(), MERWLock::kExclusive);
  control.captionContent.Release();
  control.captionContent = content;
}
