/*
 * Edits a live style through modal windows. The colour buttons write straight into the style's
 * main colours, while the style list and the size trackers are gathered into a configuration that
 * the style then loads; both ways end in a rebuild of the definition and an update of the windows
 * using the style. The base constructor stores the configuration before any edit, so that a close
 * without OK can load it back and rebuild once more. The textured window reuses the colour grid,
 * the OK and Cancel buttons, the rebuild and the restore of the plain one, and arranges its own
 * content.
 */
#include "editors/styles/MBaseStyleConfiguration.h"

#include "controls/buttons/MButton.h"
#include "controls/buttons/MColorButton.h"
#include "controls/content/MControlContent.h"
#include "controls/content/MPanel.h"
#include "controls/core/MControlDialogs.h"
#include "controls/values/MTracker.h"
#include "dialogs/MFileQuery.h"
#include "editors/misc/MColorPresets.h"
#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MStringList.h"
#include "foundation/MTranslationTable.h"
#include "foundation/Sorting.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MBitmap.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MStyle.h"
#include "streams/MMemoryStream.h"
#include "streams/module/MFile.h"
#include "streams/module/MFileFilter.h"
#include "streams/module/MPath.h"
#include "streams/module/MResourcePack.h"
#include "values/MColor.h"
#include "values/MContentRef.h"
#include "values/MUnitValues.h"
#include "values/MValue.h"
#include "windowing/MWindows.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutSide.h"
#include "windowing/styles/MBaseStyle.h"
#include "windowing/styles/MStyleDefinitionFile.h"
#include "windowing/styles/MTexturedStyle.h"

namespace {

// Exclusive for changing flags and layouts, shared for only reading a control's state.
constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint8_t kSingleLineCentred = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr int32_t kColorCount = 4;
constexpr int32_t kMinimalColorButtonHeight = 32;
constexpr int32_t kMinimalStyleListWidth = 300;
constexpr int32_t kMinimalStyleListRows = 8;
// Between the factors 0.8 and 2.0 this makes 120 steps.
constexpr double kFactorStep = 0.01;

const char* const kColorLabels[kColorCount] = {"General control background", "Control title background",
                                               "Background of editors", "Highlight of selectors"};

MString T(const char* text) { return TranslateText(MString(text)); }

// The same colour has two names: index 2 is "maincolor2" in the style definition and "value2" in a
// preset. Changing either name would cut off definitions or presets already stored.
MString MainColorKey(int32_t index) { return "maincolor" + MString::FromInteger(index); }
MString PresetColorKey(int32_t index) { return "value" + MString::FromInteger(index); }

// Where no dialogs are installed the message is dropped and the caller simply goes on.
void ShowFileError(MControl* owner, const MString& message) {
  if (MControlDialogs* dialogs = GetControlDialogs()) dialogs->ShowError(owner, MString(), message);
}

}  // namespace

// --- the plain style's window ----------------------------------------------------------

MBaseStyleConfiguration::MBaseStyleConfiguration(MControl* owner, MBaseStyle& style_, bool bare)
    : MControl(nullptr, MString("MBaseStyleConfiguration")), style(style_), snapshot(MString("StyleConfiguration")) {
  // Stays off for the textured window, which passes no owner here and gets one only when it is
  // shown.
  flags.parentedToOwner = owner != nullptr;
  InitAsWindow(owner, T("Style configuration"), true, {0, 0}, {1, 1});
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    flags.autosavestate = true;
    flags.savesubcontrolstate = false;
    // It waits for the user's answer, not for another window to come to the front.
    coreFlags.closeWhenDeactivated = false;
    // The first layout gives the window the size its contents need.
    coreFlags.sizesAdapted = false;
  }
  // Taken before any control exists, so no edit can slip into the configuration that a cancelled
  // window restores.
  style.StoreConfiguration(snapshot);
  presetManager.SetId(MString("mbasestyleconfiguration"));
  // The MPresetKind functions are static and find the window through this owner; they return false
  // when the manager has none.
  presetManager.SetOwner(this);
  presetManager.SetView(this);
  presetManager.GetChangeEvent().AddHandler(this, &MBaseStyleConfiguration::OnPresetChanged);
  // A bare window gets neither grid nor buttons here. The derived constructor adds the grid, OK
  // and Cancel itself, while loadButton and saveButton stay null, so code shared by both windows
  // must not rely on them.
  if (bare) return;

  AddColorGrid(*this);
  // Declared outside the guarded block because the buttons are created without the lock and
  // appended to the row in a later block.
  MLayoutHorizontal* row = nullptr;
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    row = new MLayoutHorizontal(this);
  }
  loadButton = new MButton(this, MString("loaddef"), MContentRef::FromText(T("Load definition"), kSingleLineCentred));
  loadButton->SetHelp(T("<name>Load definition button</name> loads style resource from a file."));
  loadButton->onClick.AddHandler(this, &MBaseStyleConfiguration::OnLoadDefinition);
  saveButton = new MButton(this, MString("savedef"), MContentRef::FromText(T("Save definition"), kSingleLineCentred));
  saveButton->SetHelp(T("<name>Save definition button</name> saves current style resource into a file."));
  saveButton->onClick.AddHandler(this, &MBaseStyleConfiguration::OnSaveDefinition);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    row->AppendControl(*loadButton);
    row->AppendControl(*saveButton);
  }
  AddOkCancel(*row);
}

MBaseStyleConfiguration::~MBaseStyleConfiguration() = default;

void MBaseStyleConfiguration::AddColorGrid(MControl& parent) {
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    new MLayoutGrid(&parent, 4, 0);
  }
  for (int32_t i = 0; i < kColorCount; ++i) {
    // The link points into the style's own array, so a picked colour is already in mainColors when
    // the changed handler runs, and the handler needs nothing from its parameters. It also means
    // that the style has to outlive the window.
    auto* button = new MColorSelectButton(&parent, "maincoloreditor" + MString::FromInteger(i),
                                          MValueLink<MColor>(&style.mainColors[i]));
    button->SetCaption(MStringFormatter::Create(T("Main color {0}")).AddArgument(MString::FromInteger(i)).GetResult(),
                       MCaptionType::Normal);
    button->SetHelp(T("<name>Color button</name> shows a color editor to configure particular color."));
    {
      MSynchronizationGuard guard(GetWindowLock(), kExclusive);
      button->minimalClientSize.y = kMinimalColorButtonHeight;
      button->flags.enablesavestate = false;
    }
    AddLabeledControl(parent, MContentRef::FromText(T(kColorLabels[i]), kSingleLineCentred), *button);
    button->changed.AddHandler(this, &MBaseStyleConfiguration::OnMainColorChanged);
    colorButtons[i] = button;
  }
}

void MBaseStyleConfiguration::AddOkCancel(MLayout& row) {
  okButton = new MButton(this, MString("ok"), MContentRef::FromIcon(MStdIcon::Ok, 0));
  // OK has no click handler because the edits are already in the style; this value is what Run
  // compares the modal result with to keep them.
  okButton->modalValue = MModalValue::Ok;
  okButton->SetHelp(T("<name><img icon=ok> button</name> accepts the settings and closes the window."));
  cancelButton = new MButton(this, MString("cancel"), MContentRef::FromIcon(MStdIcon::Cancel, 0));
  cancelButton->SetHelp(T("<name><img icon=cancel> button</name> cancels any changes."));
  cancelButton->onClick.AddHandler(this, &MBaseStyleConfiguration::OnCancel);
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  okButton->layoutRatio.y = 0;
  cancelButton->layoutRatio.y = 0;
  row.AppendControl(*okButton);
  row.AppendControl(*cancelButton);
}

// Makes the style's present resources or configuration visible. Without a context the definition
// is still loaded, but there are no windows to update. The flag is set after LoadDefinition, so an
// exception from it leaves the flag as it was.
void MBaseStyleConfiguration::Rebuild() {
  MWindows* context = style.GetContext();
  style.LoadDefinition(context);
  styleChanged = true;
  if (context != nullptr) context->UpdateWindowsOfStyle(&style);
}

void MBaseStyleConfiguration::ApplyMainColors() {
  // The colours have to be in the resources before Rebuild, which loads the definition again; set
  // only in mainColors, they would not be part of it.
  MXMLItem& root = style.GetStyleResources();
  for (int32_t i = 0; i < kColorCount; ++i)
    root.SetAttribute(MainColorKey(i), MColor::ToHexString(style.mainColors[i]));
  Rebuild();
  Invalidate();
}

void MBaseStyleConfiguration::OnMainColorChanged(MOnNotifyParams&) { ApplyMainColors(); }

// --- style-colour presets --------------------------------------------------------------

bool MBaseStyleConfiguration::DrawPresetPreview(MBaseStyleConfiguration& window, const MXMLItem& preset,
                                                MContentRef& content, MControl*) {
  // The swatches are scaled by the style this window is drawn with, which need not be the one
  // being edited. Without a style they keep their unscaled size.
  MStyle* shown = window.GetStyle();
  const int32_t w = shown != nullptr ? shown->ScaleX(MColorPresets::kStyleSwatchSize) : MColorPresets::kStyleSwatchSize;
  const int32_t h = shown != nullptr ? shown->ScaleY(MColorPresets::kStyleSwatchSize) : MColorPresets::kStyleSwatchSize;
  MBitmap* bitmap = MColorPresets::CreateBitmap(kColorCount * w, h);
  for (int32_t i = 0; i < kColorCount; ++i) {
    MColor color = MColorPresets::ReadColor(preset, PresetColorKey(i));
    // Scales alpha by a full opacity of 255 in 8-bit fixed point. The added 1 makes up for the
    // shift rounding down: 255 gives 65280 >> 8 = 255, 128 gives 32895 >> 8 = 128 and 0 gives 255
    // >> 8 = 0.
    color.alpha = uint8_t(((int32_t(color.alpha) + 1) * 255) >> 8);
    // The right and bottom edges are inclusive, hence the - 1: with w = 24, swatch 1 covers
    // columns 24 to 47 of a bitmap 96 wide, and neighbours do not overlap.
    MColorPresets::FillPixels(*bitmap, {i * w, 0, i * w + w - 1, h - 1}, color);
  }
  // The content takes over the bitmap, so it is not deleted here.
  MColorPresets::SetOwnedImage(content, bitmap);
  return true;
}

bool MBaseStyleConfiguration::LoadPreset(MBaseStyleConfiguration& window, MXMLItem& preset, MControl*) {
  for (int32_t i = 0; i < kColorCount; ++i) {
    MColor& color = window.style.mainColors[i];
    color = MColorPresets::ReadColor(preset, PresetColorKey(i), MColor::ToHexString(color));
  }
  // Called once after all four colours are set, so a preset costs one rebuild and not four.
  window.ApplyMainColors();
  return true;
}

// Stores the colours as they are now, including edits that Cancel would still take back.
void MBaseStyleConfiguration::StorePreset(MBaseStyleConfiguration& window, MXMLItem& preset) {
  for (int32_t i = 0; i < kColorCount; ++i)
    preset.SetAttribute(PresetColorKey(i), MColor::ToHexString(window.style.mainColors[i]));
}

// A requester that is null or no control becomes a null anchor, which is harmless because
// LoadPreset does not use it.
bool MPresetKind<MBaseStyleConfiguration>::Load(MPresetManagerT<MBaseStyleConfiguration>& manager, MXMLItem& plain,
                                                MObject* requester) {
  MBaseStyleConfiguration* window = manager.GetOwner();
  return window != nullptr && MBaseStyleConfiguration::LoadPreset(*window, plain, dynamic_cast<MControl*>(requester));
}

bool MPresetKind<MBaseStyleConfiguration>::DrawPresetPreview(MPresetManagerT<MBaseStyleConfiguration>& manager,
                                                             const MXMLItem& preset, MContentRef& content,
                                                             MObject* window) {
  MBaseStyleConfiguration* owner = manager.GetOwner();
  return owner != nullptr &&
         MBaseStyleConfiguration::DrawPresetPreview(*owner, preset, content, dynamic_cast<MControl*>(window));
}

bool MPresetKind<MBaseStyleConfiguration>::Save(MPresetManagerT<MBaseStyleConfiguration>& manager, MXMLItem& preset,
                                                uint32_t, MObject*, bool) {
  MBaseStyleConfiguration* owner = manager.GetOwner();
  if (owner == nullptr) return false;
  MBaseStyleConfiguration::StorePreset(*owner, preset);
  return true;
}

// A click on Cancel gets here twice: from the click handler, and from Run, which then sees a
// result other than Ok. The flag turns the second call into nothing. It is set before the loading,
// so a restore that throws is not tried again.
void MBaseStyleConfiguration::RestoreOpening() {
  if (restored_) return;
  restored_ = true;
  style.LoadConfiguration(snapshot);
  // This also sets styleChanged, so a cancelled window reports a change to its caller even if
  // nothing was edited.
  Rebuild();
}

void MBaseStyleConfiguration::OnCancel(MOnClickParams&) {
  RestoreOpening();
  CloseWithResult(uint32_t(MModalValue::Cancel));
}

// Passes the manager's event on, so listeners can watch the window's own changed event without
// knowing the manager.
void MBaseStyleConfiguration::OnPresetChanged(MOnNotifyParams& params) { changed.Fire(params); }

void MBaseStyleConfiguration::OnLoadDefinition(MOnClickParams&) {
  MOpenFileQuery* query = GetOpenFileQuery();
  if (query == nullptr) {
    ShowFileError(this, NoOpenFileDialogMessage());
    return;
  }
  MFileRequest request;
  request.dialogID = MString(kFileDialogID);
  request.title = T("Load style definition");
  request.filterDescription = T("Style definition files");
  request.extensions = MString(MBaseStyle::kStyleFileExtensions);
  request.options = kFileDialogOptions;
  MString path;
  if (!query->AskOpenPath(this, request, path)) return;
  // The definition in use, so that a file that parses but cannot be built
  // leaves the look as it was.
  MMemoryStream previous;
  // Has to come before the file is loaded into the same style object.
  style.Save(previous);
  try {
    LoadStyleDefinitionFile(style, path);
    // Only the building has the inner handler: a file that fails to load goes straight to the
    // outer one and its message.
    try {
      style.LoadDefinition(style.GetContext());
    } catch (const MException&) {
      // Writing left the stream at its end, so it has to be rewound before it can be read back.
      previous.Seek(0, MStream::kFromBeginning);
      style.Load(previous);
      style.LoadDefinition(style.GetContext());
      // Thrown on so that the outer handler shows the message. It also skips the flag and the
      // update of the windows, which have nothing new to show once the earlier definition is back.
      throw;
    }
    // The steps of Rebuild written out, because the way back has to sit between loading the
    // definition and announcing it.
    styleChanged = true;
    if (MWindows* context = style.GetContext()) context->UpdateWindowsOfStyle(&style);
  } catch (const MException&) {
    ShowFileError(this, T("Error loading specified style definition."));
  }
}

void MBaseStyleConfiguration::OnSaveDefinition(MOnClickParams&) {
  MSaveFileQuery* query = GetSaveFileQuery();
  if (query == nullptr) {
    ShowFileError(this, NoFileDialogMessage());
    return;
  }
  MFileRequest request;
  request.dialogID = MString(kFileDialogID);
  request.title = T("Save style definition");
  request.filterDescription = T("Style definition files");
  request.extensions = MString(MBaseStyle::kStyleFileExtensions);
  request.options = kFileDialogOptions;
  MString path;
  if (!query->AskSavePath(this, request, path)) return;
  try {
    // Saving leaves the style untouched, so there is no rebuild and styleChanged stays as it is.
    SaveStyleDefinitionFile(style, path);
  } catch (const MException&) {
    ShowFileError(this, T("Error saving specified style definition."));
  }
}

void MBaseStyleConfiguration::Run(MBaseStyleConfiguration& window, MControl* owner) {
  // The close button and Escape end the window as Cancel does, without
  // its click: the live changes go back here.
  if (window.ShowModal(owner) != uint32_t(MModalValue::Ok)) window.RestoreOpening();
}

bool MBaseStyleConfiguration::Configure(MBaseStyle& style, MControlBase* owner) {
  MBaseStyleConfiguration window(dynamic_cast<MControl*>(owner), style, false);
  // The owner was already given to the constructor, so ShowModal is told to keep it; the textured
  // window gets its owner at this point instead.
  Run(window, MControl::KeepOwner());
  return window.styleChanged;
}

bool MBaseStyleConfiguration::ConfigureTextured(MBaseStyle& style, MControlBase* owner) {
  auto* textured = dynamic_cast<MTexturedStyle*>(&style);
  // A style that is not textured gets the plain window, so this entry accepts both kinds.
  if (textured == nullptr) return Configure(style, owner);
  MTexturedStyleConfiguration window(nullptr, *textured);
  Run(window, dynamic_cast<MControl*>(owner));
  return window.styleChanged;
}

// The styles receive pointers to static functions, so nothing has to be taken back when a window
// is destroyed.
void MBaseStyleConfiguration::Install() noexcept {
  SetStyleConfigurators(&MBaseStyleConfiguration::Configure, &MBaseStyleConfiguration::ConfigureTextured);
}

// --- the textured style's window -------------------------------------------------------

MTexturedStyleConfiguration::MTexturedStyleConfiguration(MControl*, MTexturedStyle& style_)
    : MBaseStyleConfiguration(nullptr, style_, true),
      texturedStyle(style_),
      widthFactor(style_.ResizeX),
      heightFactor(style_.ResizeY) {
  MLayoutBottom* bottom = nullptr;
  MLayoutVertical* column = nullptr;
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    bottom = new MLayoutBottom(this);
    column = new MLayoutVertical(this);
  }

  stylesFolder = texturedStyle.GetStylesFolderName();
  const MFileFilter filter = MFileFilter::Build(MString(), MString(MBaseStyle::kStyleFileExtensions));
  MFileFilterList filters;
  filters.Add(&filter);
  MStringList files;
  MFile::FindFiles(false, true, stylesFolder, stylesFolder, false, files, &filters, nullptr);

  warning = new MStaticMultiLine(this, MString("warning"),
                                 T("When you select different style, size of most control will change. However some "
                                   "of the properties cannot be adjusted correctly, so the style will be fully "
                                   "updated after you restart the application."),
                                 kSingleLineCentred);

  styles = new MStringListBox(this, MString("styles"));
  styles->SetCaption(T("Available styles"), MCaptionType::Normal);
  int32_t current = -1;
  for (int32_t i = 0; i < files.GetCount(); ++i) {
    // The base name serves as the item's text and later as the "Style" attribute, so it has to
    // have the form in which the style reports its current name.
    const MString name = GetBaseNameOfPath(files[i]);
    // The first match wins: for files named Dark, Light and Dark with Dark in use, current is 0.
    // Using i as the list index relies on one item being added for each file, in the same order.
    if (current < 0 && CompareNames(name, texturedStyle.GetCurrentStyleName()) == 0) current = i;
    styles->AddItem(new MStringListBoxItem(name));
  }
  // No item of the current style: the list keeps its own current item.
  if (current >= 0) styles->SetSelected(current, false);

  sizePanel = new MPanel(this, MString("size"), true);
  sizePanel->SetCaption(T("Size"), MCaptionType::Normal);
  widthTracker =
      new MTracker(sizePanel, MString("resizex"),
                   new MValueStepPercents(MValueLink<double>(&widthFactor), kMinFactor, kMaxFactor, kFactorStep), true);
  heightTracker = new MTracker(
      sizePanel, MString("resizey"),
      new MValueStepPercents(MValueLink<double>(&heightFactor), kMinFactor, kMaxFactor, kFactorStep), true);
  AddLabeledControl(*sizePanel, MContentRef::FromText(T("X"), kSingleLineCentred), *widthTracker);
  AddLabeledControl(*sizePanel, MContentRef::FromText(T("Y"), kSingleLineCentred), *heightTracker);

  colorPanel = new MPanel(this, MString("colors"), true);
  colorPanel->SetCaption(T("Color settings"), MCaptionType::Normal);
  // Edits in this grid go through the base class's colour handler and ApplyMainColors, not through
  // OnSettingsChanged.
  AddColorGrid(*colorPanel);

  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    // All but the list get a vertical ratio of zero, which leaves the spare height to the list.
    warning->layoutRatio.y = 0;
    styles->minVisibleRows = kMinimalStyleListRows;
    styles->minimalClientSize.x = kMinimalStyleListWidth;
    sizePanel->layoutRatio.y = 0;
    widthTracker->layoutRatio.y = 0;
    heightTracker->layoutRatio.y = 0;
    colorPanel->layoutRatio.y = 0;
    column->AppendControl(*warning);
    column->AppendControl(*styles);
    column->AppendControl(*sizePanel);
    column->AppendControl(*colorPanel);
  }

  // Connected after the selection and the trackers are set up, so building the window cannot set
  // off a change of the style.
  styles->onSelectionChange.AddHandler(this, &MTexturedStyleConfiguration::OnSettingsChanged);
  widthTracker->changed.AddHandler(this, &MTexturedStyleConfiguration::OnSettingsChanged);
  heightTracker->changed.AddHandler(this, &MTexturedStyleConfiguration::OnSettingsChanged);
  AddOkCancel(*bottom);
}

// The trackers own their values; the control part deletes them with the
// children.
MTexturedStyleConfiguration::~MTexturedStyleConfiguration() = default;

void MTexturedStyleConfiguration::OnSettingsChanged(MOnNotifyParams&) {
  MXMLItem item(MString("StyleConfiguration"));
  // Starts from the style's whole configuration, so settings without a control here go back
  // unchanged; the attributes set below replace their stored values.
  texturedStyle.StoreConfiguration(item);
  bool selected = false;
  {
    // The index and the text are read under one lock, so the name belongs to the index that was
    // just checked. With no valid selection the text is not asked for.
    MSynchronizationGuard guard(styles->GetWindowLock(), kShared);
    selected = styles->IsValidIndex(styles->selectedIndex);
    if (selected) item.SetAttribute(MString("Style"), styles->GetCurrentItemText());
  }
  item.SetDoubleAttribute(MString("ResizeX"), widthFactor);
  item.SetDoubleAttribute(MString("ResizeY"), heightFactor);
  // With a selection the textured style loads the configuration, including the chosen name.
  // Without one the qualified call bypasses the override and loads the base part alone.
  if (selected)
    texturedStyle.LoadConfiguration(item);
  else
    texturedStyle.MBaseStyle::LoadConfiguration(item);
  // As after a restore, the loaded configuration takes effect through the rebuild.
  Rebuild();
}
