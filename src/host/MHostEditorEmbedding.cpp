/*
 * Moves a plug-in's editor window into and out of a window the host owns. It keeps no state: the
 * calls look the window up from the plug-in again. Measure and Open build the editor on demand,
 * while closing and sizing work on a prepared one and answer false otherwise. Close leaves the
 * editor built, so a later Open can use it again.
 */
#include "host/MHostEditorEmbedding.h"

#include "foundation/threads/MERWLock.h"
#include "host/MHostKeyTranslation.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginEditorView.h"
#include "plugin/MPluginEditorWindow.h"

MPluginEditorWindow* MHostEditorEmbedding::WindowOf(MAudioPlugin& plugin) {
  MPluginEditorView* editor = plugin.GetEditor();
  return editor != nullptr ? editor->GetWindow() : nullptr;
}

bool MHostEditorEmbedding::IsPrepared(MAudioPlugin& plugin) {
  return plugin.editorAttached && WindowOf(plugin) != nullptr;
}

bool MHostEditorEmbedding::Measure(MAudioPlugin& plugin, MVector2DT<int32_t>& size) {
  MVector2DT<int32_t> known;
  // The known size counts only while no editor exists; once there is one, its window is measured.
  // `known` keeps `size` untouched when the plug-in has no answer.
  if (plugin.GetEditor() == nullptr && plugin.AnswerEditorSize(known)) {
    size = known;
    return true;
  }
  if (!IsPrepared(plugin)) {
    if (!plugin.CreateEditor()) return false;
    plugin.PrepareEditor();
  }
  MPluginEditorWindow* window = WindowOf(plugin);
  if (window == nullptr) return false;
  MSynchronizationGuard guard(window->GetEditorWindowLock(), MERWLock::kExclusive);
  size = window->MeasureEditorForHost();
  return true;
}

bool MHostEditorEmbedding::Open(MAudioPlugin& plugin, std::uintptr_t parent) {
  // CreateEditor's answer does not decide the outcome, IsPrepared does: an editor that Measure
  // prepared earlier still opens when nothing new is made.
  if (plugin.CreateEditor()) plugin.PrepareEditor();
  if (!IsPrepared(plugin)) return false;
  MPluginEditorWindow* window = WindowOf(plugin);
  // The parent is set before the window opens; Close goes the opposite way, closing first and then
  // passing 0 as parent.
  window->AttachEditorToHost(parent);
  plugin.SetEditorOpened(true);
  window->OpenEditorWindow();
  return true;
}

bool MHostEditorEmbedding::Close(MAudioPlugin& plugin) {
  if (!IsPrepared(plugin)) return false;
  // The editor's timer, which ends its gestures, stops with it.
  plugin.EndEditGestures();
  plugin.EndProcessedChanges(true);
  plugin.SetEditorOpened(false);
  MPluginEditorWindow* window = WindowOf(plugin);
  // Taken only after the gestures and changes have ended, so those calls run without the window
  // lock; held to the return, it covers closing and detaching together.
  MSynchronizationGuard guard(window->GetEditorWindowLock(), MERWLock::kExclusive);
  window->CloseEditorWindow();
  window->AttachEditorToHost(0);
  return true;
}

bool MHostEditorEmbedding::ApplyHostSize(MAudioPlugin& plugin, const MVector2DT<int32_t>& size) {
  if (!IsPrepared(plugin)) return false;
  plugin.GetEditor()->ApplyHostSize(size);
  WindowOf(plugin)->RepaintEditor();
  return true;
}

bool MHostEditorEmbedding::MinimalSize(MAudioPlugin& plugin, MVector2DT<int32_t>& size) {
  if (!IsPrepared(plugin)) return false;
  size = WindowOf(plugin)->DetectEditorMinimalSize();
  return true;
}

bool MHostEditorEmbedding::SendKey(MAudioPlugin& plugin, int32_t character, int32_t hostKey, bool down) {
  return SendHostKeyToEditor(character, hostKey, WindowOf(plugin), down) != 0;
}
