// MAudioPlugin: the two configuration files. MPluginConfiguration.xml in
// the maker's folder is shared by every plug-in of the maker;
// GlobalConfiguration.xml in the module's data folder belongs to this
// module. No document is kept: every getter reads its file anew, every
// setter reads it, changes one entry and writes the whole file back.

#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "foundation/Sorting.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginEditorView.h"
#include "plugin/MPluginWindowSystem.h"
#include "presets/MPresetStore.h"
#include "streams/MMemoryStream.h"
#include "streams/module/MFile.h"
#include "streams/module/MModuleInstance.h"
#include "streams/module/MPath.h"
#include "streams/xml/MXMLBoundedLoad.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>

namespace {

const char kRootName[] = "Configuration";

// An optional '-', then decimal digits up to the first other character;
// no blanks are skipped, and a text without digits reads as 0.
int64_t ParseConfigurationInteger(const MString& text) {
  int32_t i = 0;
  int64_t sign = 1;
  if (text.GetChar(0) == u'-') {
    sign = -1;
    i = 1;
  }
  uint64_t value = 0;
  for (; i < text.GetLength(); ++i) {
    const char16_t c = text.GetChar(i);
    if (c < u'0' || c > u'9') break;
    value = value * 10u + uint64_t(c - u'0');
  }
  return sign * int64_t(value);
}

bool ReadFlag(MXMLItem& document, const char* key, const char* defaultText) {
  return ParseConfigurationInteger(document.GetAttributeOrDefault(key, defaultText)) != 0;
}

// Decodes an element's hexadecimal, compressed value and parses it as a
// document into target.
void LoadItemFromValue(const MXMLItem& source, MXMLItem& target, bool compressed) {
  MMemoryStream bytes;
  source.ReadHexValue(bytes, compressed);
  if (!target.Load(bytes)) throw MException(MString("The XML does not contain any elements."));
}

}  // namespace

MString MAudioPlugin::GetPluginConfigurationPath() {
  return JoinPath(MFile::GetSystemPath(MFile::kUserData), "MPluginConfiguration.xml");
}

MString MAudioPlugin::GetGlobalConfigurationPath() {
  MModule* module = GetModuleInstance();
  if (module == nullptr) throw MException(TranslateText("Could not retrieve system path."));
  return JoinPath(module->GetOwnDataPath(), "GlobalConfiguration.xml");
}

void MAudioPlugin::LoadConfiguration(const MString& path, MXMLItem& document) {
  try {
    LoadFileWithin(document, path, MPresetStore::kMaxFileBytes);
  } catch (const MException&) {
    MPresetStore::Reset(document, kRootName);
  }
}

void MAudioPlugin::SaveConfiguration(const MString& path, MXMLItem& document) {
  document.name = kRootName;
  // A file there that does not parse holds what the user had: it is kept
  // under another name rather than replaced by this document.
  if (MFile::Exists(path)) {
    MXMLItem probe{MString(kRootName)};
    if (MPresetStore::Read(path, probe) == MPresetStore::ReadResult::kUnreadable) MPresetStore::SetAside(path);
  }
  MPresetStore::Write(document, path);
}

void MAudioPlugin::LoadPluginConfiguration(MXMLItem& document) {
  try {
    LoadConfiguration(GetPluginConfigurationPath(), document);
  } catch (const MException&) {
    MPresetStore::Reset(document, kRootName);
  }
}

void MAudioPlugin::LoadGlobalConfiguration(MXMLItem& document) {
  try {
    LoadConfiguration(GetGlobalConfigurationPath(), document);
  } catch (const MException&) {
    MPresetStore::Reset(document, kRootName);
  }
}

void MAudioPlugin::SavePluginConfiguration(MXMLItem& document) {
  SaveConfiguration(GetPluginConfigurationPath(), document);
}

void MAudioPlugin::SaveGlobalConfiguration(MXMLItem& document) {
  SaveConfiguration(GetGlobalConfigurationPath(), document);
}

bool MAudioPlugin::GetSurroundEnabled() {
  MXMLItem document{MString(kRootName)};
  LoadPluginConfiguration(document);
  return ReadFlag(document, "Surround", "0");
}

void MAudioPlugin::SetSurroundEnabled(bool enabled) {
  MXMLItem document{MString(kRootName)};
  LoadPluginConfiguration(document);
  document.SetAttribute("Surround", enabled ? "1" : "0");
  SavePluginConfiguration(document);
}

bool MAudioPlugin::GetConfirmationEnabled() {
  MXMLItem document{MString(kRootName)};
  LoadPluginConfiguration(document);
  return ReadFlag(document, "ConfirmationEnabled", "1");
}

void MAudioPlugin::SetConfirmationEnabled(bool enabled) {
  MXMLItem document{MString(kRootName)};
  LoadPluginConfiguration(document);
  document.SetAttribute("ConfirmationEnabled", enabled ? "1" : "0");
  SavePluginConfiguration(document);
}

void MAudioPlugin::LoadTabletMode() {
  MXMLItem document{MString(kRootName)};
  LoadPluginConfiguration(document);
  if (document.HasAttribute("TabletMode")) SetTabletMode(int8_t(ParseConfigurationInteger(document.GetAttribute())));
}

void MAudioPlugin::SaveTabletMode() {
  MXMLItem document{MString(kRootName)};
  LoadPluginConfiguration(document);
  document.SetAttribute("TabletMode", IntegerToString(GetTabletMode()));
  SavePluginConfiguration(document);
}

MString MAudioPlugin::GetNameWithoutSpaces() const {
  MString result;
  for (int32_t i = 0; i < pluginName.GetLength(); ++i) {
    const char16_t c = pluginName.GetChar(i);
    if (c > 32) result.Append(&c, 1);
  }
  return result;
}

MString MAudioPlugin::GetDefaultSizeKey() const { return MString("DefaultSize") + GetNameWithoutSpaces(); }

MVector2DT<int32_t> MAudioPlugin::GetDefaultSize() {
  MXMLItem document{MString(kRootName)};
  LoadGlobalConfiguration(document);
  if (!document.HasAttribute(GetDefaultSizeKey())) return {};
  bool complete = false;
  MVector2DT<int32_t> size = MVector2DT<int32_t>::FromString(document.GetAttribute(), complete);
  // Half a pair ("800x600" reads only the width) is no size.
  if (!complete) return {};
  if (MPluginWindowSystem* windows = GetPluginWindowSystem()) {
    // An editor that opens larger than the screen cannot be moved back.
    const MPluginWindowSystem::Rect area = windows->GetMonitorWorkArea();
    size.x = std::min(size.x, area.right - area.left - 31);
    size.y = std::min(size.y, area.bottom - area.top - 31);
  }
  return size;
}

void MAudioPlugin::SetDefaultSize(const MVector2DT<int32_t>& size) {
  MXMLItem document{MString(kRootName)};
  LoadGlobalConfiguration(document);
  document.SetAttribute(GetDefaultSizeKey(), size.ToString());
  SaveGlobalConfiguration(document);
}

void MAudioPlugin::SetCurrentSizeAsDefault() {
  MPluginEditorView* editor = GetEditor();
  if (editor == nullptr) return;
  MVector2DT<int32_t> size = editor->GetEditorSize();
  if (editor->IsEditorCollapsed()) {
    const MVector2DT<int32_t> collapsed = editor->GetEditorCollapsedSize();
    if (collapsed.x != 0) size.x = collapsed.x;
    if (collapsed.y != 0) size.y = collapsed.y;
  }
  SetDefaultSize(size);
}

void MAudioPlugin::ResetDefaultSize() {
  MXMLItem document{MString(kRootName)};
  LoadGlobalConfiguration(document);
  document.RemoveAttribute(GetDefaultSizeKey());
  SaveGlobalConfiguration(document);
}

int32_t MAudioPlugin::GetEditorMode() {
  const int32_t fallback = defaultEditorMode;
  return CallGuarded("MAudioPlugin::GetEditorMode", fallback, [&] {
    MXMLItem document{MString(kRootName)};
    LoadGlobalConfiguration(document);
    if (!document.HasAttribute("EditorMode")) return fallback;
    return int32_t(MEnumNames<MEditorMode>::ParseName(document.GetAttribute()));
  });
}

void MAudioPlugin::SetEditorMode(int32_t mode) {
  MXMLItem document{MString(kRootName)};
  LoadGlobalConfiguration(document);
  document.SetAttribute("EditorMode", MEnumNames<MEditorMode>::GetName(MEditorMode(mode)));
  SaveGlobalConfiguration(document);
}

bool MAudioPlugin::SetDefaultSettingsToCurrent() {
  // A save that fails (a read-only or missing folder) must not pass for a
  // success: its MException goes to the caller, who shows it.
  try {
    MXMLItem document{MString(kRootName)};
    LoadGlobalConfiguration(document);
    MXMLItem settings{MString("Settings")};
    MXMLStoreContext context(1, &settings);
    Store(context);
    document.GetOrAddSubItem("DefaultSettings")->StoreDocumentAsHex(settings, true);
    SaveGlobalConfiguration(document);
    return true;
  } catch (const MException&) {
    throw;
  } catch (...) {
    ReportUnexpectedException(MString("MAudioPlugin::SetDefaultSettingsToCurrent"));
    return false;
  }
}

bool MAudioPlugin::LoadDefaultSettings() {
  return CallGuarded("MAudioPlugin::LoadDefaultSettings", false, [&] {
    MXMLItem document{MString(kRootName)};
    LoadGlobalConfiguration(document);
    MXMLItem* stored = nullptr;
    for (int32_t i = 0; i < document.GetSubItemCount() && stored == nullptr; ++i) {
      MXMLItem* item = document.GetSubItemAt(i);
      if (CompareNames(item->name, "DefaultSettings") == 0) stored = item;
    }
    if (stored == nullptr) return false;
    MXMLItem decoded{MString("Settings")};
    LoadItemFromValue(*stored, decoded, true);
    MXMLStoreContext context(0, &decoded);
    Store(context);
    return true;
  });
}
