#pragma once
// The plug-in's editor in a host's window, whichever the format: the
// plug-in makes its editor window, and this measures it for the host, puts
// it into the host's window, takes it out again, gives it the host's size
// and hands it the host's keys. A format adapter only translates its
// editor calls and their rectangles.
//
// Threads: the host's GUI thread.

#include "foundation/MVector2DT.h"

#include <cstdint>

class MAudioPlugin;
class MPluginEditorWindow;

class MHostEditorEmbedding {
 public:
  // The editor's window; null without an editor.
  static MPluginEditorWindow* WindowOf(MAudioPlugin& plugin);
  // Fitted for a host's window (MAudioPlugin::PrepareEditor), and still
  // there.
  static bool IsPrepared(MAudioPlugin& plugin);

  // The size the host's window takes for the editor. Where the editor's
  // size is known without one (hosts that ask every instance they make),
  // answered without making it: it is built when it opens. Otherwise makes
  // and prepares the editor when it is not prepared, and measures it.
  // False when there is no editor.
  static bool Measure(MAudioPlugin& plugin, MVector2DT<int32_t>& size);
  // parent: the host's window. Makes and prepares the editor when there is
  // none, puts it into parent and shows it; false when there is no prepared
  // editor.
  static bool Open(MAudioPlugin& plugin, std::uintptr_t parent);
  // Hides the editor and takes it out of the host's window; the editor
  // stays for the next open. False when no editor was prepared.
  static bool Close(MAudioPlugin& plugin);
  // The host's window has this size already: the editor takes it without
  // asking back. False without a prepared editor.
  static bool ApplyHostSize(MAudioPlugin& plugin, const MVector2DT<int32_t>& size);
  // The smallest size the editor can take; false without a prepared editor.
  static bool MinimalSize(MAudioPlugin& plugin, MVector2DT<int32_t>& size);
  // A host's key (MHostKeyTranslation); true when a control handled it.
  static bool SendKey(MAudioPlugin& plugin, int32_t character, int32_t hostKey, bool down);
};
