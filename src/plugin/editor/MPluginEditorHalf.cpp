#include "plugin/editor/MPluginEditorHalf.h"

#include "controls/core/MControl.h"
#include "controls/core/MControlDialogs.h"
#include "dialogs/MDialogCreators.h"
#include "dialogs/MEditTextDialog.h"
#include "dialogs/MMessageDialogWindow.h"
#include "editors/settings/MHostSyncPanel.h"
#include "editors/styles/MBaseStyleConfiguration.h"
#include "foundation/MException.h"
#include "foundation/threads/MERWLock.h"
#include "help/MHelpSeam.h"
#include "lists/MListCreators.h"
#include "lists/MMenuServices.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MLockOrder.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "plugin/editor/MPluginWindowServices.h"
#include "streams/module/MModuleInstance.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace {

std::atomic<MPluginEditorHalf::ContextMaker> gContextMaker{nullptr};

bool TabletModeOn() noexcept { return GetTabletMode() != 0; }

void RememberOpenedSize(MAudioPlugin& plugin, const MVector2DT<int32_t>& size) {
  MPluginEditorHalf::RememberEditorSize(plugin, MPluginEditorHalf::LayoutKey(plugin), size);
}

// The sizes editors were measured at, by layout key, for the process's
// later instances; the oldest goes first once it is full.
struct MeasuredSizes {
  static constexpr size_t kCapacity = 32;
  std::mutex lock;
  std::vector<std::pair<MString, MVector2DT<int32_t>>> entries;
};

MeasuredSizes& GetMeasuredSizes() {
  static MeasuredSizes sizes;
  return sizes;
}

bool FindMeasuredSize(const MString& key, MVector2DT<int32_t>& size) {
  MeasuredSizes& sizes = GetMeasuredSizes();
  std::lock_guard<std::mutex> guard(sizes.lock);
  for (const auto& entry : sizes.entries)
    if (entry.first == key) {
      size = entry.second;
      return true;
    }
  return false;
}

// A size the host would take for none (see the adapters' rectangle).
bool IsRealSize(const MVector2DT<int32_t>& size) noexcept { return size.x > 4 && size.y > 4; }

// The services the controls reach above them, once per process.
void InstallControlSeams() {
  // The controls ask their questions and show their errors through the
  // message dialogs and their text entries through the text-entry dialog.
  [[maybe_unused]] static const bool dialogsInstalled = [] {
    static MTextEntrySeam texts(GetControlDialogs());
    static MMessageDialogSeam messages(&texts);
    static MHelpSeam dialogs(&messages);
    SetControlDialogs(&dialogs);
    return true;
  }();
  // The menus reach the controls' pop-ups the same way, and the lists' and
  // dialogs' names join the control descriptions' registry.
  InstallMenuServices();
  MListCreators::Install();
  MDialogCreators::Install();
  // The styles open their configuration windows, which sit above them.
  MBaseStyleConfiguration::Install();
}

}  // namespace

void MPluginEditorHalf::SetContextMaker(ContextMaker maker) noexcept {
  gContextMaker.store(maker, std::memory_order_release);
}

bool MPluginEditorHalf::FoundNoDisplay(MString& why) {
  if (MWindows::GetInstance() != nullptr || gContextMaker.load(std::memory_order_acquire) != nullptr) return false;
  return MNativeWindowSystem::FoundNoDisplay(why);
}

bool MPluginEditorHalf::InitializeMWindows(MAudioPlugin&) {
  return CallGuarded("InitializeMWindows", false, [] {
    InstallControlSeams();
    if (MWindows::GetInstance() != nullptr) return true;
    // Sizes measured in an earlier context (another display, style) are
    // measured anew in this one.
    {
      MeasuredSizes& sizes = GetMeasuredSizes();
      std::lock_guard<std::mutex> guard(sizes.lock);
      sizes.entries.clear();
    }
    MModule* module = GetModuleInstance();
    if (ContextMaker maker = gContextMaker.load(std::memory_order_acquire)) {
      maker(module);
    } else {
      MWindows::CreateInstance(module, nullptr, nullptr);
    }
    return MWindows::GetInstance() != nullptr;
  });
}

MAudioPlugin::MEditor* MPluginEditorHalf::CreateEditorWindow(MAudioPlugin& plugin, MOpaquePointer parent,
                                                             const MString& id) {
  MControl* control = parent.Get<MControl>();
  if (control == nullptr && !parent.IsNull()) return nullptr;
  return new MAudioPluginEditor(control, id, &plugin);
}

bool MPluginEditorHalf::CreateEditor(MAudioPlugin& plugin) {
  return CallGuarded("MAudioPlugin::CreateEditor", false, [&] {
    plugin.LoadTabletMode();
    MOrderedLockGuard lock(plugin.pluginLock, MLockLevel::Plugin);
    if (plugin.GetEditor() != nullptr) return false;
    // Also when another library made the context: the controls need them.
    InstallControlSeams();
    if (MWindows::GetInstance() == nullptr && !plugin.InitializeMWindows()) return false;
    MModule* module = GetModuleInstance();
    MAudioPluginEditor* editor = plugin.CreateEditorWindow(nullptr, module != nullptr ? module->GetName() : MString());
    if (editor == nullptr) return false;
    SetEditor(plugin, editor);
    try {
      // The host asks for the size once the editor stands.
      MAudioPluginEditor::SizeHold hold(*editor, false);
      // 1 x 1 until the contents and PrepareEditor give it its size.
      editor->InitAsWindow(nullptr, MString(), false, {0, 0}, {1, 1}, 1);
      plugin.CreateEditorContents();
      if (!plugin.measuringEditor) plugin.StartUpdateThread();
    } catch (...) {
      // A half-built editor would make every later call answer false: it
      // goes as DestroyEditor does (the plug-in forgets its controls
      // first), and the next call tries again.
      plugin.DestroyEditor();
      throw;
    }
    return true;
  });
}

void MPluginEditorHalf::PrepareEditor(MAudioPlugin& plugin) {
  CallGuarded("MAudioPlugin::PrepareEditor", [&] {
    MOrderedLockGuard lock(plugin.pluginLock, MLockLevel::Plugin);
    MAudioPluginEditor* editor = GetPluginEditor(plugin);
    if (editor == nullptr) return;
    MAudioPluginEditor::SizeHold hold(*editor, true);
    plugin.editorAttached = true;
    {
      // The window's lock inside the plug-in's, never the other way round.
      MSynchronizationGuard guard(editor->GetWindowLock(), MERWLock::kExclusive);
      // The host's window places, keeps and closes it.
      editor->flags.movetoscreencenter = false;
      editor->flags.autosavestate = false;
      editor->flags.closeonescape = false;
      // Of the caption's buttons only help.
      editor->SetShowHelp(MControl::kHelpButton);
      editor->minimalClientSize = plugin.minimumEditorSize;
    }
    const MVector2DT<int32_t> stored = plugin.GetDefaultSize();
    if (stored.x > 0) {
      // Measured as a window's first layout measures it: at its style's
      // default sizes and with its captions, not at the sizes its controls
      // were built with, which would make a larger minimal size than a
      // fresh editor's or a rebuilt one's.
      MSynchronizationGuard guard(editor->GetWindowLock(), MERWLock::kExclusive);
      editor->ApplyStyleDefaultSizes();
      editor->PrepareCaptions();
      editor->DetectMinimalSize();
      editor->coreFlags.minimalSizeDetected = true;
      editor->SetSize({std::max(stored.x, editor->minimalSize.x), std::max(stored.y, editor->minimalSize.y)});
    }
    editor->RebuildTraversalList();
    editor->Update();
  });
}

bool MPluginEditorHalf::RecreateEditor(MAudioPlugin& plugin) {
  return CallGuarded("MAudioPlugin::CreateEditor", false, [&] {
    MOrderedLockGuard lock(plugin.pluginLock, MLockLevel::Plugin);
    MAudioPluginEditor* editor = GetPluginEditor(plugin);
    if (editor == nullptr) return plugin.CreateEditor();
    // The host hears of the rebuilt editor's size once, at the end.
    MAudioPluginEditor::SizeHold hold(*editor, true);
    plugin.ReleaseEditorControls();
    editor->DeleteChildren(0);
    editor->DeleteLayouts();
    // The old contents' caption buttons go with them.
    editor->DeleteCaptionButtons();
    editor->RebuildTraversalList();
    plugin.CreateEditorContents();
    editor->minimalSize = {0, 0};
    editor->SetSize({0, 0});
    // The new contents are laid out as a fresh editor's are: their styles'
    // default sizes, captions and size limits first, then the minimal size.
    editor->coreFlags.sizesAdapted = false;
    editor->coreFlags.minimalSizeDetected = false;
    // Prepared first, as a fresh editor is before the host asks its size:
    // the contents' window attributes (state file, centring) are cleared.
    plugin.PrepareEditor();
    editor->UpdateWindowLayout();
    // The size a fresh editor opens at: the stored default size, else its
    // contents' (the default sizes above may have grown it).
    const MVector2DT<int32_t> stored = plugin.GetDefaultSize();
    editor->SetSize({std::max(stored.x, editor->minimalSize.x), std::max(stored.y, editor->minimalSize.y)});
    return true;
  });
}

MString MPluginEditorHalf::LayoutKey(MAudioPlugin& plugin) {
  return plugin.GetEditorLayoutKey() + MString::FromFormat("|s%u", unsigned(MWindows::GetStyleGeneration()));
}

void MPluginEditorHalf::RememberEditorSize(MAudioPlugin& plugin, const MString& key, const MVector2DT<int32_t>& size) {
  if (!IsRealSize(size)) return;
  plugin.keptEditorKey = key;
  plugin.keptEditorSize = size;
  MeasuredSizes& sizes = GetMeasuredSizes();
  std::lock_guard<std::mutex> guard(sizes.lock);
  auto& entries = sizes.entries;
  entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == key; }),
                entries.end());
  if (entries.size() >= MeasuredSizes::kCapacity) entries.erase(entries.begin());
  entries.emplace_back(key, size);
}

bool MPluginEditorHalf::AnswerEditorSize(MAudioPlugin& plugin, MVector2DT<int32_t>& size) {
  return CallGuarded("MAudioPlugin::AnswerEditorSize", false, [&] {
    if (plugin.GetEditor() != nullptr) return false;
    const MString key = LayoutKey(plugin);
    MVector2DT<int32_t> known;
    // Without a context the next one measures anew (InitializeMWindows).
    // A stored default size alone is no answer: the editor may need more.
    if (plugin.keptEditorKey == key && IsRealSize(plugin.keptEditorSize)) {
      known = plugin.keptEditorSize;
    } else if (MWindows::GetInstance() != nullptr && FindMeasuredSize(key, known)) {
      plugin.keptEditorKey = key;
      plugin.keptEditorSize = known;
    } else {
      // Nothing known: measured once on an editor that goes again, as the
      // host may never open it.
      struct Measuring {
        explicit Measuring(MAudioPlugin& p) : plugin(p) { plugin.measuringEditor = true; }
        ~Measuring() { plugin.measuringEditor = false; }
        MAudioPlugin& plugin;
      } measuring(plugin);
      if (!plugin.CreateEditor()) return false;
      plugin.PrepareEditor();
      if (MAudioPluginEditor* editor = GetPluginEditor(plugin)) known = editor->MeasureEditorForHost();
      // One the host would take for none stays, as the host's own.
      if (!IsRealSize(known)) {
        plugin.StartUpdateThread();
        return false;
      }
      plugin.DestroyEditor();
      plugin.editorAttached = false;
      RememberEditorSize(plugin, key, known);
    }
    plugin.editorSizeAnswered = true;
    size = known;
    return true;
  });
}

void InstallPluginEditor() {
  [[maybe_unused]] static const bool installed = [] {
    static MPluginEditorHalf half;
    MPluginEditorServices::Installed() = &half;
    MPluginWindowServices::Register();
    // The controls sit below the plug-in, so they ask through the query.
    MControl::tabletModeQuery.store(&TabletModeOn, std::memory_order_release);
    MAudioPluginEditor::openedSizeHook.store(&RememberOpenedSize, std::memory_order_release);
    InstallHostSyncPanel();
    return true;
  }();
}
