/*
 * Opens the settings window and the channel-mode menu and carries their results back to the
 * plug-in and its header. Each opening deletes the previous object, hands the new one to an owning
 * pointer, attaches the closed handler and only then shows it. The refresh methods work the other
 * way, copying plug-in state into the header's controls, and do nothing while the header or
 * control is absent.
 */
#include "product/editor/MQuorvaneSettingsHalf.h"

#include "controls/buttons/MCaptionButton.h"
#include "controls/values/MSwitcher.h"
#include "graphics/MTextLayout.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "product/editor/MChannelModeMenu.h"
#include "product/editor/MQuorvaneEditorHeaderHalf.h"
#include "product/editor/MQuorvaneSettingsWindow.h"

#include <algorithm>

namespace {

using Product = MQuorvaneAudioEffectPlugin;

// As the header draws its other captions.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

// Null when the product has no header or has one of another type, so callers test the result.
MQuorvaneEditorHeaderHalf* HeaderOf(Product& plugin) {
  return dynamic_cast<MQuorvaneEditorHeaderHalf*>(plugin.GetEditorHeader());
}

}  // namespace

MQuorvaneSettingsHalf::MQuorvaneSettingsHalf(Product& plugin) : plugin_(plugin) {}

// Cleared by hand to fix the order; the members alone would be destroyed in reverse order of
// declaration, which is the same order today but would change if they were moved.
MQuorvaneSettingsHalf::~MQuorvaneSettingsHalf() {
  channelModeMenu_.Set(nullptr, true);
  settingsWindow_.Set(nullptr, true);
}

MQuorvaneSettingsWindow* MQuorvaneSettingsHalf::GetSettingsWindow() const noexcept {
  return dynamic_cast<MQuorvaneSettingsWindow*>(settingsWindow_.Get());
}

MChannelModeMenu* MQuorvaneSettingsHalf::GetChannelModeMenu() const noexcept {
  return dynamic_cast<MChannelModeMenu*>(channelModeMenu_.Get());
}

// --- the settings window ---------------------------------------------------------------------

void MQuorvaneSettingsHalf::OpenSettingsWindow() {
  // The old window is gone before the new one reads the plug-in's settings, so two windows never
  // show differing copies.
  settingsWindow_.Set(nullptr, true);
  auto* window = new MQuorvaneSettingsWindow(plugin_);
  settingsWindow_.Set(window, true);
  // Attached before the window is shown, so that no closing can be missed.
  window->closed.AddHandler(this, &MQuorvaneSettingsHalf::OnSettingsWindowClosed);
  window->ShowModeless(GetPluginEditor(plugin_));
}

void MQuorvaneSettingsHalf::OnSettingsWindowClosed(MOnNotifyParams&) { plugin_.UpdateChannelModeCaption(); }

// --- the channel-mode menu -------------------------------------------------------------------

void MQuorvaneSettingsHalf::ShowChannelModeMenu() {
  channelModeMenu_.Set(nullptr, true);
  MControl* editor = GetPluginEditor(plugin_);
  // The surround setting is read at each opening, so a menu already on screen does not follow a
  // later change.
  auto* menu = new MChannelModeMenu(editor, plugin_.GetSurroundEnabled());
  channelModeMenu_.Set(menu, true);
  menu->closed.AddHandler(this, &MQuorvaneSettingsHalf::OnChannelModeMenuSelect);
  menu->ShowModeless(editor);
}

void MQuorvaneSettingsHalf::OnChannelModeMenuSelect(MOnNotifyParams&) {
  MChannelModeMenu* menu = GetChannelModeMenu();
  // The closed menu is still held by channelModeMenu_, which is why its choice can be read here.
  if (menu == nullptr) return;
  const int32_t mode = menu->GetChosenMode();
  // Mode 0 is a real choice; only a negative number means that the menu was closed without one.
  if (mode >= 0) plugin_.SetChannelMode(mode);
}

// --- the header ------------------------------------------------------------------------------

void MQuorvaneSettingsHalf::UpdateChannelModeCaption() {
  MQuorvaneEditorHeaderHalf* header = HeaderOf(plugin_);
  MCaptionButton* button = header != nullptr ? header->channelModeButton : nullptr;
  if (button == nullptr) return;
  const MString caption = ChannelModeCaption(plugin_.requestedChannelMode);
  // An unchanged caption ends here and spares the editor an update.
  if (button->content.GetData().GetText() == caption) return;
  button->content = MContentRef::FromText(caption, kTextFlags);
  if (MControl* editor = GetPluginEditor(plugin_)) editor->Update();
}

void MQuorvaneSettingsHalf::RefreshUpsamplingControl() {
  MQuorvaneEditorHeaderHalf* header = HeaderOf(plugin_);
  if (header == nullptr || header->upsampling == nullptr) return;
  // The control is bound to this copy and not to the plug-in, so the copy must be renewed before
  // Refresh.
  header->shownUpsampling = plugin_.GetUpsamplingFactor();
  header->upsampling->Refresh();
}

void MQuorvaneSettingsHalf::InvalidateEditor() {
  if (MControl* editor = GetPluginEditor(plugin_)) editor->Invalidate();
}

// --- installation ----------------------------------------------------------------------------

void InstallQuorvaneSettings() {
  // The static keeps the installation to one run per process, whatever the number of calls.
  [[maybe_unused]] static const bool installed = [] {
    MQuorvaneEditorHeaderHalf::channelModeMenu = [](Product& plugin) { plugin.ShowChannelModeMenu(); };
    MQuorvaneSettings::Installed() = [](Product& plugin) -> std::unique_ptr<MQuorvaneSettings> {
      return std::make_unique<MQuorvaneSettingsHalf>(plugin);
    };
    return true;
  }();
}
