/*
 * Edits one signal generator through two panels, one for the shape and one for the harmonics, and
 * shows the panel of the generator's current mode. The four main shape values are edited in
 * members of the editor: Refresh copies them in from the generator, ApplyValues writes them back
 * under LockTarget. Harmonics, envelope and steps are edited in the generator's own memory. After
 * an edit the handlers have the wave table rebuilt, repaint and notify listeners. Rebuild and
 * Refresh treat an outside generator differently from the editor's own, because other threads may
 * be using it.
 */
#include "editors/signal/MSignalGeneratorEditor.h"

#include "controls/buttons/MButton.h"
#include "controls/content/MControlContent.h"
#include "controls/core/MControlWindowBridge.h"
#include "controls/values/MControlValue.h"
#include "controls/values/MTracker.h"
#include "controls/values/MValueButton.h"
#include "editors/envelope/MEnvelopeEditor.h"
#include "editors/graph/MGraphEditor.h"
#include "editors/signal/MSignalGeneratorEditorAdvanced.h"
#include "editors/signal/MSignalGeneratorEditorHarmonicsGenerator.h"
#include "editors/signal/MSignalGeneratorReference.h"
#include "editors/signal/MSignalGeneratorViewer.h"
#include "foundation/MEnumNameHash.h"
#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MLock.h"
#include "foundation/threads/MRelaxedAtomic.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MTextLayout.h"
#include "presets/editor/MPresetBarT.h"
#include "streams/xml/MXMLItem.h"
#include "values/MValueNumber.h"
#include "values/ValueTexts.h"
#include "windowing/MWindowSystem.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutSide.h"
#include "windowing/layout/MLayoutSwitch.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr uint32_t kShapeColorRole = 1;
constexpr uint8_t kCtrlHeld = 16;
constexpr int32_t kModeTag = 0;
constexpr int32_t kGeneratorButtonWidth = 32;
constexpr int32_t kMaxHarmonics = MSignalGenerator::kHarmonicCount;
using CountValue = MValueNumber<int, int, 1, 0>;

MString T(const char* text) { return TranslateText(MString(text)); }
MContentRef Caption(const char* text) { return MContentRef::FromText(T(text), kTextFlags); }

// --- the mode icons ----------------------------------------------------------------------

// 32 rows of 32: '#' covered, '+' half, anything else uncovered.
constexpr const char* kShapePicture[32] = {
    "................................", "................................", "................................",
    "................................", "......++####++..................", ".....+##++++##+.................",
    "....+#+......+#+................", "....##........##................", "...+#+........+#+...............",
    "...##..........##...............", "..+#+..........+#+..............", "..##............##..............",
    "..#+............+#..............", ".+#..............#+.............", ".##..............##.............",
    "+#+..............+#+............", "##+##+##+##+##+##+##+##+##+##+##", "..................+#+..........+",
    "...................##..........#", "...................+#+........+#", "....................##........##",
    "....................+#+......+#+", ".....................##......##.", ".....................+#+....+#+.",
    "......................##....##..", "......................+#+..+#+..", ".......................+#++#+...",
    "........................####....", "................................", "................................",
    "................................", "................................"};
constexpr const char* kHarmonicsPicture[32] = {
    "................................", "................................", "..###...........................",
    "..###...........................", "..###...........................", "..###...........................",
    "..###...........................", "..###...........................", "..###...........................",
    "..###...........................", "..###...###.....................", "..###...###.....................",
    "..###...###.....................", "..###...###.....................", "..###...###.....................",
    "..###...###.....................", "..###...###...###...............", "..###...###...###...............",
    "..###...###...###...............", "..###...###...###...............", "..###...###...###...###.........",
    "..###...###...###...###.........", "..###...###...###...###.........", "..###...###...###...###...###...",
    "..###...###...###...###...###...", "..###...###...###...###...###...", "..###...###...###...###...###...",
    "..###...###...###...###...###...", "++++++++++++++++++++++++++++++++", "................................",
    "................................", "................................"};

// The half value lets the icon edges blend smoothly.
constexpr uint8_t Coverage(char c) { return c == '#' ? 255 : c == '+' ? 128 : 0; }

// The mask stream of a 32 x 32 picture: every one of its four sectors a
// block of 256 coverage bytes.
constexpr std::array<uint8_t, MSignalGeneratorEditor::kIconBytes> MaskStream(const char* const (&rows)[32]) {
  // The array starts zeroed and is filled front to back through one running index. Since the
  // result is a compile-time constant, writing past kIconBytes would stop the build rather than
  // corrupt memory.
  std::array<uint8_t, MSignalGeneratorEditor::kIconBytes> out{};
  size_t at = 0;
  auto u32 = [&](uint32_t v) {
    // The lowest byte goes first, whatever the byte order of the machine: 32 becomes 32, 0, 0, 0.
    for (int i = 0; i < 4; ++i) out[at++] = uint8_t(v >> (8 * i));
  };
  auto u16 = [&](uint16_t v) {
    out[at++] = uint8_t(v);
    out[at++] = uint8_t(v >> 8);
  };
  u32(32);
  u32(32);
  u16(2);
  u16(2);
  u32(0);
  u32(0);
  // The sectors go out as top left, top right, bottom left, bottom right. Row 3, column 5 of the
  // bottom left sector, for example, comes from row 19, column 5 of the picture.
  for (int sy = 0; sy < 2; ++sy)
    for (int sx = 0; sx < 2; ++sx) {
      u32(1);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) out[at++] = Coverage(rows[sy * 16 + y][sx * 16 + x]);
    }
  for (char c : {'M', 'A', 'S', 'K'}) out[at++] = uint8_t(c);
  return out;
}

constexpr auto kShapeIcon = MaskStream(kShapePicture);
constexpr auto kHarmonicsIcon = MaskStream(kHarmonicsPicture);

// --- the built-in shape names ------------------------------------------------------------

const MEnumNameHash& ShapeNames() {
  // The three static objects below refer to each other, so the names, the table and the storage
  // have to outlive the hash. They are built once, at the first call.
  static const std::array<const char*, MSignalGenerator::kShapeCount> names = [] {
    std::array<const char*, MSignalGenerator::kShapeCount> list{};
    for (int32_t i = 0; i < MSignalGenerator::kShapeCount; ++i)
      list[size_t(i)] = MSignalGenerator::GetBuiltInShapeName(i);
    return list;
  }();
  // Empty and unknown names both parse to -1, which LoadFromXML takes as "leave the shape alone".
  static const MEnumTable table = {.names = names.data(),
                                   .nameCount = MSignalGenerator::kShapeCount,
                                   .count = MSignalGenerator::kShapeCount,
                                   .emptyValue = -1,
                                   .missValue = -1,
                                   .missError = "Invalid caption type identifier to parse ({0})."};
  static uint32_t storage[2 * MSignalGenerator::kShapeCount];
  static const MEnumNameHash hash(table, storage);
  return hash;
}

// A record handed on: a delivered one is posted again through its
// processor, a fired one fired at once.
void PassOn(MSignalGeneratorEditor::NotifyEventType& event, MEventProcessor* processor, MObject* source) {
  MOnNotifyParams params{processor, source};
  event.Relay(params);
}

bool CtrlHeld() {
  uint8_t modifiers = 0;
  // Without a window system the modifiers stay 0 and the key counts as not held.
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->GetModifierState(modifiers);
  return (modifiers & kCtrlHeld) != 0;
}

}  // namespace

// --- MValueSignalShape ---------------------------------------------------------------------

MValueSignalShape::MValueSignalShape(double* shape)
    : MValueStepDouble(MValueLink<double>(shape), 0.0, double(MSignalGenerator::kShapeCount - 1), 0.01) {
  SetDefaultValue(MSignalGenerator::GetDefaultShapePosition());
}

MString MValueSignalShape::FormatValue() const { return FormatSignalGeneratorShape(GetValue()); }

// Formats the text for any position of the control without changing the stored value.
MContentRef MValueSignalShape::CreateContentAt(double position) const {
  return TextContent(FormatSignalGeneratorShape(PositionToValue(position)));
}

// Shape names contain letters, so a filter for numbers would keep them from being typed.
const MCharFilter::Interface& MValueSignalShape::GetCharFilter() const { return MCharFilter::AllFilter::Instance(); }

// Unreadable text ends the expression before StoreAndClamp, so the old value stays.
bool MValueSignalShape::ParseText(const MString& text) {
  double position = 0.0;
  return ReadSignalGeneratorShape(text, position) && StoreAndClamp(position);
}

std::vector<MString> MValueSignalShape::GetNames() const { return SignalGeneratorShapeNameList(); }

// Uses the same reader as ParseText but stores nothing, so a text can be tested without side
// effects.
bool MValueSignalShape::TakesText(const MString& text) const {
  double position = 0.0;
  return ReadSignalGeneratorShape(text, position);
}

// --- construction --------------------------------------------------------------------------

const uint8_t* MSignalGeneratorEditor::GetShapeIconData() noexcept { return kShapeIcon.data(); }
const uint8_t* MSignalGeneratorEditor::GetHarmonicsIconData() noexcept { return kHarmonicsIcon.data(); }

MSignalGeneratorEditor::MSignalGeneratorEditor(MControl* parent, const MString& id,
                                               const MSignalGeneratorReference& reference, uint32_t kind,
                                               int32_t variant)
    : MControl(parent, id), valueControlKind(kind) {
  // This has to come first: the preset bar, both panels and the update calls below use generator_
  // without testing it for null.
  generator_ = &reference.Resolve(own_);
  bound = reference.bound;
  // Variant 0 is wide for kind 2 and narrow for the other kinds. BuildShapePanel uses the result
  // to choose the number of columns and the order of the sections.
  wide_ = kind == 2 ? variant >= 0 : variant > 0;
  SetControlType(MControlType::Control);

  // The buttons below receive pointers to these two bitmaps, so the bitmaps are members and are
  // loaded before the buttons are made.
  shapeIcon.LoadFromMemory(GetShapeIconData(), kIconBytes);
  harmonicsIcon.LoadFromMemory(GetHarmonicsIconData(), kIconBytes);

  // The buttons come with the generator's preset bar; without it none.
  InstallPresetBar<MSignalGenerator>();
  MPresetManagerT<MSignalGenerator>& presets = generator_->GetPresetManager();
  presets.CreateRandomButton(this);
  presets.CreatePresetButtons(this, true, false);
  presets.GetChangeEvent().AddHandler(this, &MSignalGeneratorEditor::OnPresetLoaded);

  // The three buttons share one id, so the id cannot tell them apart. OnMode goes by the tag
  // attached below, and the conversion button has a handler of its own.
  modeButtons[0] =
      new MButton(this, MString("ModeNormal"), MContentRef::FromBitmapObject(&shapeIcon, kShapeColorRole, 0),
                  MButton::Handler::Make(this, &MSignalGeneratorEditor::OnMode));
  modeButtons[0]->SetHelp(
      T("<name>Shape button</name> lets you edit shape of the oscillator. This is especially advantageous for "
        "low-frequency oscillators, where the shape matters despite it doesn't have any physical meaning."));
  convertButton = new MButton(this, MString("ModeNormal"), MContentRef::FromIcon(MStdIcon::Down, 0),
                              MButton::Handler::Make(this, &MSignalGeneratorEditor::OnConvert));
  convertButton->SetHelp(
      T("<name><img icon=down> button</name> converts current shape into harmonic-based representation. Note that "
        "since the number of harmonics is limited, the result will not perfectly resemble the original shape."));
  modeButtons[1] =
      new MButton(this, MString("ModeNormal"), MContentRef::FromBitmapObject(&harmonicsIcon, kShapeColorRole, 0),
                  MButton::Handler::Make(this, &MSignalGeneratorEditor::OnMode));
  modeButtons[1]->SetHelp(
      T("<name>Harmonics button</name> lets you edit levels and phases of individual harmonics. This is especially "
        "advantageous for high-frequency oscillators, hence sound generators."));
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    // Tag 0 stands for the shape panel and 1 for the harmonics panel; the same index selects the
    // button and the panel in UpdateModeControls.
    for (int32_t i = 0; i < 2; ++i) modeButtons[size_t(i)]->attachedData.Set(kModeTag, MTaggedValue::FromValue(i));
    convertButton->layoutRatio.y = 0;
    // The column is laid out at the buttons' width, so its minimal width
    // counts that width, not the buttons' least one.
    for (MButton* button : {modeButtons[0], convertButton, modeButtons[1]}) button->layoutRatio.x = 0;
    auto* side = new MLayoutLeft(this);
    side->AppendControl(*modeButtons[0]);
    side->AppendControl(*convertButton);
    side->AppendControl(*modeButtons[1]);
    modePanels[0] = new MControl(this, MString("ModeNormal"));
    modePanels[1] = new MControl(this, MString("ModeHarmonics"));
    // The switch holds both panels in one place; UpdateModeControls decides which of them is
    // visible.
    auto* modes = new MLayoutSwitch(this);
    for (MControl* panel : modePanels) {
      panel->SetControlType(MControlType::Empty);
      modes->AppendControl(*panel);
    }
  }

  // The order matters: UpdateStepAxis uses the two graph editors that BuildHarmonicsPanel creates,
  // and UpdateModeControls needs the buttons and panels to exist.
  BuildShapePanel();
  BuildHarmonicsPanel();
  UpdateStepAxis();
  UpdateModeControls();
}

MControlValue* MSignalGeneratorEditor::AddSection(const char* caption, const char* id, MValue& value, bool spanning) {
  MControlValue* control =
      CreateTrackerOrValueButton(*trackers, int32_t(valueControlKind), Caption(caption), MString(id), &value, false);
  // The factory may return no control. The slot in sectionControls then stays null, which is why
  // its users test it.
  if (control == nullptr) return nullptr;
  // The columns share the row by what their fields need: the main shape's
  // texts name two shapes.
  control->flags.minimalSizeAsLayoutRatio = true;
  // The first handler brings the edit into the generator, the second passes the event on to
  // listeners of notify[0].
  control->changed.AddHandler(this, &MSignalGeneratorEditor::OnValueChanged);
  control->changed.AddHandler(&notify[0], &NotifyEventType::Relay);
  if (spanning) {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    // A section without an Edit button also covers the column that the button would use. The
    // skipped cell is the covered one; without the skip the next section would start one cell too
    // early.
    grid->SetSpan(*control, 2, false);
    grid->SkipCells(1);
  }
  return control;
}

MButton* MSignalGeneratorEditor::AddEditButton(void (MSignalGeneratorEditor::*handler)(MOnClickParams&)) {
  auto* button = new MButton(trackers, MString("edit"), Caption("Edit"), MButton::Handler::Make(this, handler));
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  button->layoutRatio.x = 0;
  // The button goes into the next free cell, so this has to be called straight after the
  // AddSection it belongs to.
  grid->AppendControl(*button);
  return button;
}

void MSignalGeneratorEditor::BuildShapePanel() {
  MControl& panel = *modePanels[0];
  // Created with the grid but kept for later, as the Advanced button is added to it only after the
  // sections exist.
  MLayoutRight* right = nullptr;
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    trackers = new MControl(&panel, MString("Trackers"));
    (new MLayoutTop(&panel))->AppendControl(*trackers);
    right = new MLayoutRight(trackers);
    grid = new MLayoutGrid(trackers, wide_ ? 5 : 3, 0);
  }

  // Host automation writes these four whole, on its own thread.
  shape = LoadWhole(generator_->ShapePosition);
  envelopeDepth = LoadWhole(generator_->EnvelopeDepth);
  stepDepth = LoadWhole(generator_->StepDepth);
  smoothness = LoadWhole(generator_->Smoothness);

  // The slots are fixed by meaning, not by place: 0 main shape, 1 custom shape, 2 step sequencer,
  // 3 smoothness. The two layouts create the last two in a different order, while other methods
  // rely on slot 0 being the main shape.
  MControlValue*& main = sectionControls[0];
  MControlValue*& custom = sectionControls[1];
  MControlValue*& steps = sectionControls[2];
  MControlValue*& smooth = sectionControls[3];
  main = AddSection("Main shape", "Shape", shapeValue, !wide_);
  // The main shape has too many choices for a value menu.
  if (main != nullptr) main->valueFlags.menuEnabled = false;
  custom = AddSection("Custom shape", "EnvelopeDepth", envelopeDepthValue, false);
  editButtons[0] = AddEditButton(&MSignalGeneratorEditor::OnCustomShape);
  if (wide_) {
    // In the wide layout smoothness comes before the step sequencer, so that each row ends with an
    // Edit button. The narrow layout puts it last and lets it span.
    smooth = AddSection("Smoothness", "Smoothness", smoothnessValue, false);
    steps = AddSection("Step sequencer", "StepDepth", stepDepthValue, false);
    editButtons[1] = AddEditButton(&MSignalGeneratorEditor::OnStepSequencer);
  } else {
    steps = AddSection("Step sequencer", "StepDepth", stepDepthValue, false);
    editButtons[1] = AddEditButton(&MSignalGeneratorEditor::OnStepSequencer);
    smooth = AddSection("Smoothness", "Smoothness", smoothnessValue, true);
  }

  advancedButton = new MButton(trackers, MString("Advanced"), Caption("Advanced"),
                               MButton::Handler::Make(this, &MSignalGeneratorEditor::OnAdvanced));
  // The viewer gets a reference to the generator edited here, so both work on the same one.
  MSignalGeneratorReference shown(*generator_);
  viewer = new MSignalGeneratorViewer(&panel, MString("Viewer"), shown);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    // Laid out at its width, which the row's minimal width counts so.
    advancedButton->layoutRatio.x = 0;
    right->AppendControl(*advancedButton);
  }
  panel.SetClientControl(viewer);
  // This hands over the address and not the current phase, so the generator has to live as long as
  // the viewer uses it.
  viewer->SetPhasePointer(&generator_->Operations.Phase);
  viewer->changed.AddHandler(this, &MSignalGeneratorEditor::OnValueChanged);
  viewer->rightClicked.AddHandler(this, &MSignalGeneratorEditor::ShowSignalTypeMenu);
  viewer->phaseChanged.AddHandler(&notify[1], &NotifyEventType::Relay);
}

void MSignalGeneratorEditor::BuildHarmonicsPanel() {
  MControl& panel = *modePanels[1];
  // A reference into the live generator: the count control and the graphs below edit this memory
  // directly, without holders like those of the shape panel.
  MSignalGenerator::CustomSample& h = generator_->Harmonics;

  // The lower limit of 1 also matters for the step axis, whose label positions are divided by the
  // count.
  auto* count = new CountValue(MValueLink<int>(&h.Count), 1, kMaxHarmonics);
  count->SetDefaultValue(32);
  count->SetSmallStep(1);
  count->SetLargeStep(10);
  countControl = new MTracker(&panel, MString("Count"), count, true);
  countControl->SetControlType(MControlType::Tracker);
  countControl->layoutRatio.y = 0;
  AddLabeledControl(panel, Caption("Count"), *countControl);
  countControl->changed.AddHandler(this, &MSignalGeneratorEditor::OnCountChanged);

  generatorButton = new MButton(&panel, MString("Generator"), MContentRef::FromIcon(MStdIcon::Process, 0),
                                MButton::Handler::Make(this, &MSignalGeneratorEditor::OnHarmonicsGenerator));
  generatorButton->SetHelp(
      T("<name><img icon=process> button</name> shows a powerful harmonics generator, which can create unlimited "
        "number of various timbres and even analyze a sample and extract harmonics from it."));
  randomizeButton = new MButton(&panel, MString("Random"), Caption("Randomize"),
                                MButton::Handler::Make(this, &MSignalGeneratorEditor::OnRandomize));
  randomizeButton->SetHelp(
      T("<name>Randomize button</name> selects random parameters for the harmonics generator, so you can use it to "
        "instantly get a random sound character. Hold <control>Ctrl</ctrl> to slightly modify existing generator "
        "settings instead of completely changing them."));

  magnitudesEditor = new MGraphEditor(&panel, MString("Magnitudes"));
  magnitudesEditor->SetHelp(T("<name>Magnitudes graph</name> contains levels of the individual harmonics."));
  phasesEditor = new MGraphEditor(&panel, MString("Phases"));
  phasesEditor->SetHelp(T("<name>Phases graph</name> contains phases of the individual harmonics."));

  // Ties together what belongs to one graph, so that both are wired by the same loop and cannot
  // drift apart.
  struct Graph {
    HarmonicsGraph& graph;
    float* values;
    MGraphEditor* editor;
    ItemEventType& relay;
  };
  // Edits of single harmonics are relayed through item[4] for magnitudes and item[5] for phases.
  for (const Graph& g : {Graph{magnitudesGraph, h.Magnitudes, magnitudesEditor, item[4]},
                         Graph{phasesGraph, h.Phases, phasesEditor, item[5]}}) {
    g.graph.values = g.values;
    // Both graphs point at the same count, so a change made in the count control reaches them
    // without any rewiring.
    g.graph.count = &h.Count;
    // Magnitudes and phases share the range 0 to 1.
    g.graph.minimum = 0.0;
    g.graph.maximum = 1.0;
    g.graph.onValueChanged.AddHandler(this, &MSignalGeneratorEditor::OnGraphChanged);
    g.graph.onValueChanged.AddHandler(&g.relay, &ItemEventType::Relay);
    g.editor->SetControlType(MControlType::NoBackground);
    g.editor->AddGraph(&g.graph, true);
  }

  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  generatorButton->minimalClientSize.x = kGeneratorButtonWidth;
  auto* side = new MLayoutLeft(&panel);
  side->AppendControl(*generatorButton);
  side->AppendControl(*randomizeButton);
  auto* graphs = new MLayoutVertical(&panel);
  graphs->AppendControl(*magnitudesEditor);
  graphs->AppendControl(*phasesEditor);
}

MSignalGeneratorEditor::~MSignalGeneratorEditor() {
  // The child controls refer to the value holders and the graphs, members
  // that go before the control part would delete its children. A parent
  // that deletes this editor has deleted them already (children first).
  if (!children.IsEmpty()) {
    // The two graphs are members of this object and not children of the editors, so the editors
    // let go of them before they are deleted.
    if (magnitudesEditor != nullptr) magnitudesEditor->graphs.Clear();
    if (phasesEditor != nullptr) phasesEditor->graphs.Clear();
    DeleteChildren(0);
  }
  // Deletes a window only while its flag says that this editor owns it. The flags, not the
  // pointers, decide about ownership.
  if (stepWindowOwned) delete stepWindow;
  if (advancedWindowOwned) delete advancedWindow;
  if (harmonicsWindowOwned) delete harmonicsWindow;
}

// --- the generator ---------------------------------------------------------------------------

void MSignalGeneratorEditor::Rebuild() {
  // The callers in this class release LockTarget before they come here. Only the branch for an
  // outside generator repaints, so handlers that need a repaint in both cases ask for it
  // themselves.
  if (HasOutsideGenerator()) {
    // Built here and published, so that the picture follows the edit at
    // once whether or not audio runs; the audio thread takes the table at
    // its next block. Busy (a rebuild holds the lock): the worker builds it.
    generator_->RecalculatePending = true;
    if (!generator_->RebuildPending(false)) generator_->RequestRebuild();
    Invalidate();
  } else {
    generator_->Recalculate();
  }
}

void MSignalGeneratorEditor::ApplyValues() {
  {
    // One hold of the lock covers all four stores, so whoever takes LockTarget sees them change
    // together. StoreWhole matches the LoadWhole calls that read these fields without the lock.
    MLockGuard guard(generator_->LockTarget);
    // All four are written even when only one was edited. A holder that lags behind the generator
    // would put its old value back, so outside changes have to come in through Refresh first.
    StoreWhole(generator_->ShapePosition, shape);
    StoreWhole(generator_->EnvelopeDepth, envelopeDepth);
    StoreWhole(generator_->StepDepth, stepDepth);
    StoreWhole(generator_->Smoothness, smoothness);
  }
  Rebuild();
}

// --- handlers --------------------------------------------------------------------------------

void MSignalGeneratorEditor::OnMode(MOnClickParams& params) {
  // As in the other handlers, an MException ends here and does not reach the event code. The steps
  // after the throwing call are skipped, the notification among them.
  try {
    MTaggedValue* tag = params.source != nullptr ? params.source->attachedData.Get(kModeTag) : nullptr;
    // Only tag value 1 selects the harmonics; a missing source or tag means normal mode.
    const int32_t mode =
        tag != nullptr && tag->GetValue() == 1 ? MSignalGenerator::kModeHarmonics : MSignalGenerator::kModeNormal;
    {
      // The lock covers just the assignment and is released before the rebuild.
      MLockGuard guard(generator_->LockTarget);
      generator_->Mode = mode;
    }
    Rebuild();
    UpdateModeControls();
    Update();
    PostNotify();
  } catch (const MException&) {
  }
}

void MSignalGeneratorEditor::OnConvert(MOnClickParams&) {
  try {
    if (HasOutsideGenerator()) {
      // The conversion works in the rebuild's tables: it runs on a copy of
      // the played table, and only the spectrum and the mode go over.
      std::unique_ptr<MSignalGenerator> copy;
      {
        // The lock is held for the copying only. The conversion then runs on the private copy, so
        // it does not keep other users of LockTarget waiting.
        MLockGuard guard(generator_->LockTarget);
        copy = std::make_unique<MSignalGenerator>(*generator_);
      }
      copy->ConvertToHarmonics(copy->GetWaveTable());
      {
        MLockGuard guard(generator_->LockTarget);
        // Copies the full arrays, whatever the current Count is. Count itself is not carried over.
        std::copy_n(copy->Harmonics.Magnitudes, kMaxHarmonics, generator_->Harmonics.Magnitudes);
        std::copy_n(copy->Harmonics.Phases, kMaxHarmonics, generator_->Harmonics.Phases);
        generator_->Mode = copy->Mode;
      }
      Rebuild();
    } else {
      // The editor's own generator needs no copy and is converted in its own tables.
      generator_->ConvertToHarmonics(generator_->GetWaveTable());
    }
    UpdateModeControls();
    Update();
    PostNotify();
  } catch (const MException&) {
  }
}

// Serves the section controls, the viewer and the envelope, step sequencer and advanced windows.
// The windows that edit the generator directly have changed no holder; for them ApplyValues
// matters because it ends in Rebuild.
void MSignalGeneratorEditor::OnValueChanged(MOnNotifyParams&) {
  try {
    ApplyValues();
    Invalidate();
    PostNotify();
  } catch (const MException&) {
  }
}

// The graph has already written the new value into the generator's array, so only the table has to
// follow. The index of the harmonic is not needed here; listeners get it through the relay added
// in BuildHarmonicsPanel.
void MSignalGeneratorEditor::OnGraphChanged(MOnItemParams<int32_t>&) {
  try {
    Rebuild();
    Invalidate();
    PostNotify();
  } catch (const MException&) {
  }
}

void MSignalGeneratorEditor::OnCountChanged(MOnNotifyParams&) {
  try {
    Rebuild();
    // The axis has one label per harmonic and therefore has to be built anew for each new count.
    UpdateStepAxis();
    Invalidate();
    PostNotify();
  } catch (const MException&) {
  }
}

void MSignalGeneratorEditor::OnPresetLoaded(MOnNotifyParams&) {
  try {
    Update();
    PostNotify();
  } catch (const MException&) {
  }
}

void MSignalGeneratorEditor::OnRandomize(MOnClickParams& params) {
  try {
    // With Ctrl held the smaller change is requested; otherwise 1.0 asks for a completely new set
    // of parameters.
    const double amount = CtrlHeld() ? kNudgeAmount : 1.0;
    {
      // Both calls share one hold of the lock, so nobody who takes it can see the new parameters
      // before the analysis has run.
      MLockGuard guard(generator_->LockTarget);
      MSignalGenerator::RandomizeHarmonicsGenerator(*generator_, amount);
      generator_->AnalyzeCustomSample();
    }
    Rebuild();
    Invalidate();
    PostNotify();
    // Listeners of notify[4] get this editor as the source, not the button that was clicked.
    PassOn(notify[4], params.processor, this);
  } catch (const MException&) {
  }
}

void MSignalGeneratorEditor::OnCustomShape(MOnClickParams&) {
  try {
    // The window works on the generator's envelope itself, and its changes arrive in
    // OnValueChanged while the modal loop runs. The smart pointer also deletes the window when
    // showing it throws.
    auto window = std::make_unique<MEnvelopeEditor>(MString("signalenvelopeeditor"), T("Edit signal shape"),
                                                    &generator_->Envelope);
    window->changed.AddHandler(this, &MSignalGeneratorEditor::OnValueChanged);
    window->changed.AddHandler(&notify[3], &NotifyEventType::Relay);
    window->ShowModal(this);
    // Also after Cancel: the live edits reached the table, and the restored
    // envelope's announcement goes with the window.
    window.reset();
    Rebuild();
    Invalidate();
  } catch (const MException&) {
  }
}

void MSignalGeneratorEditor::OnStepSequencer(MOnClickParams&) {
  try {
    MSignalGenerator& g = *generator_;
    // The window gets pointers to the live step data, so it must not outlive the generator; the
    // destructor deletes it while the owned flag is set.
    auto* window = new MStepSequencerEditor(MString("StepSequencerEditor"), T("Step sequencer"), &g.StepItemCount,
                                            g.Item, &g, this);
    window->changed.AddHandler(this, &MSignalGeneratorEditor::OnValueChanged);
    // The old window goes only after the new one is complete, so a failing constructor leaves the
    // old one usable. Another click on Edit thus replaces the window.
    if (stepWindowOwned) delete stepWindow;
    stepWindow = window;
    stepWindowOwned = true;
    // Pointer and flag are set before this call, so the destructor still finds the window if
    // showing it throws.
    window->ShowModeless(this);
  } catch (const MException&) {
  }
}

void MSignalGeneratorEditor::OnAdvanced(MOnClickParams&) {
  try {
    auto* window = new MSignalGeneratorEditorAdvanced(generator_, this);
    window->changed.AddHandler(this, &MSignalGeneratorEditor::OnValueChanged);
    // Changes of single harmonics come through this separate event, because their index has to be
    // read from the control that caused them.
    window->OnHarmonicChange.AddHandler(this, &MSignalGeneratorEditor::OnAdvancedHarmonic);
    if (advancedWindowOwned) delete advancedWindow;
    advancedWindow = window;
    advancedWindowOwned = true;
    window->ShowModeless(this);
  } catch (const MException&) {
  }
}

// Replaces an earlier window in the same order as OnStepSequencer: create, delete the old one,
// store, show.
void MSignalGeneratorEditor::OnHarmonicsGenerator(MOnClickParams&) {
  try {
    auto* window = new MSignalGeneratorEditorHarmonicsGenerator(generator_, this, valueControlKind);
    if (harmonicsWindowOwned) delete harmonicsWindow;
    harmonicsWindow = window;
    harmonicsWindowOwned = true;
    window->ShowModeless(KeepOwner());
  } catch (const MException&) {
  }
}

void MSignalGeneratorEditor::OnAdvancedHarmonic(MOnNotifyParams& params) {
  try {
    // The cast gives null for a null source as well as for one that is not a control; either way
    // the tag stays null and the event is ignored.
    auto* source = dynamic_cast<MControl*>(params.source);
    MTaggedValue* tag =
        source != nullptr ? source->attachedData.Get(MSignalGeneratorEditorAdvanced::kHarmonicTag) : nullptr;
    if (tag == nullptr) return;
    Rebuild();
    Invalidate();
    // The source control and the processor are kept, so listeners receive the event as it came in,
    // with the index added.
    MOnItemParams<int32_t> relayed{params.processor, source, int32_t(tag->GetValue())};
    OnAdvancedItem(relayed);
  } catch (const MException&) {
  }
}

void MSignalGeneratorEditor::OnAdvancedItem(MOnItemParams<int32_t>& params) {
  // The incoming number holds two things: its parity selects the event, and half of it is the
  // index passed on. So 6 goes to item[2] with index 3, and 7 goes to item[3] with index 3.
  MOnItemParams<int32_t> relayed{params.processor, params.source, params.item / 2};
  item[params.item % 2 == 0 ? 2 : 3].Relay(relayed);
}

// --- the signal type menu ----------------------------------------------------------------------

void MSignalGeneratorEditor::ShowSignalTypeMenu(MOnClickParams&) {
  try {
    typeMenu_.Show(*this, this, &MSignalGeneratorEditor::OnSignalTypeMenu);
  } catch (const MException&) {
  }
}

void MSignalGeneratorEditor::OnSignalTypeMenu(MOnNotifyParams&) {
  try {
    const int64_t value = typeMenu_.GetChosenValue();
    // A negative value means that no entry was chosen.
    if (value < 0) return;
    // Values below kPresetsValue are shape numbers themselves: entry 3 sets the shape position to
    // 3.0, with no blend towards a neighbour.
    if (value < MSignalTypeMenu::kPresetsValue) {
      const double chosen = double(value);
      if (shape != chosen) shape = chosen;
      // The holder was changed behind the control's back, so the control is told to show it before
      // ApplyValues takes it to the generator.
      if (sectionControls[0] != nullptr) sectionControls[0]->Refresh();
      ApplyValues();
      Invalidate();
      PostNotify();
      return;
    }
    // The remaining entries are handled by the menu class, which gets the holder and its control
    // along with the generator.
    MSignalTypeMenu::Choose(value, *this, *generator_, &shape, sectionControls[0]);
  } catch (const MException&) {
  }
}

// --- display -------------------------------------------------------------------------------------

void MSignalGeneratorEditor::UpdateModeControls() {
  // The loop compares the mode with the index, so it relies on the normal mode being 0 and the
  // harmonics mode being 1.
  const int32_t mode = generator_->Mode;
  for (int32_t i = 0; i < 2; ++i) {
    modeButtons[size_t(i)]->SetSwitched(mode == i);
    MControl* panel = modePanels[size_t(i)];
    // Visibility and, below, the enabled state are set only when they differ, which spares
    // needless updates as this runs at each Refresh.
    if (panel->flags.visible != (mode == i)) panel->SetVisible(mode == i);
  }
  // A conversion makes sense only from the shape, so the button is off while the harmonics are
  // shown.
  const bool shapeMode = mode == MSignalGenerator::kModeNormal;
  if (convertButton->flags.enabled != shapeMode) convertButton->SetEnabled(shapeMode);
}

void MSignalGeneratorEditor::UpdateStepAxis() {
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    // Both editors are detached from the axis while it is emptied and refilled, all under one
    // exclusive hold of the window lock, so a paint cannot meet a half-built axis.
    magnitudesEditor->xRenderer = nullptr;
    phasesEditor->xRenderer = nullptr;
    harmonicAxis.Clear();
    harmonicAxis.zeroYields = true;
    // The limit keeps the divisor below from being 0 and the number of labels within the arrays'
    // size.
    const int32_t n = std::clamp(generator_->Harmonics.Count, 1, kMaxHarmonics);
    // There is one label more than harmonics, as both ends are marked: a count of 4 gives labels 0
    // to 4 at 0, 0.25, 0.5, 0.75 and 1.
    for (int32_t i = 0; i <= n; ++i)
      harmonicAxis.AddLabel(MContentRef::FromText(MString::FromInteger(i), kTextFlags), double(i) / n);
    magnitudesEditor->xRenderer = &harmonicAxis;
    phasesEditor->xRenderer = &harmonicAxis;
  }
  Invalidate();
}

void MSignalGeneratorEditor::UpdateStyle() {
  MControl::UpdateStyle();
  Refresh();
}

// The counterpart of ApplyValues: takes the generator's values into the holders, then brings the
// controls and the mode display in line. It sends no notification, so a refresh caused by an
// outside change does not announce that change again.
void MSignalGeneratorEditor::Refresh() {
  Invalidate();
  const MSignalGenerator& g = *generator_;
  // Each field is read once into the list, so the comparison and the assignment use the same value
  // even if another thread writes in between.
  for (auto [field, holder] :
       {std::pair{LoadWhole(g.ShapePosition), &shape}, std::pair{LoadWhole(g.EnvelopeDepth), &envelopeDepth},
        std::pair{LoadWhole(g.StepDepth), &stepDepth}, std::pair{LoadWhole(g.Smoothness), &smoothness}})
    if (*holder != field) *holder = field;
  // The controls do not notice a changed holder by themselves, so they are refreshed after the
  // copy and not before.
  for (MControlValue* control : sectionControls)
    if (control != nullptr) control->Refresh();
  // A change from outside leaves its table to its writer's rebuild (the
  // worker, or the audio thread's next block): building it here for every
  // refresh kept the GUI thread busy under dense automation.
  if (HasOutsideGenerator()) {
    // This only marks the table as outdated; unlike Rebuild it neither builds nor requests
    // anything.
    generator_->RecalculatePending = true;
  } else {
    generator_->Recalculate();
  }
  Invalidate();
  UpdateModeControls();
}

void MSignalGeneratorEditor::UpdateAdvancedWindow() {
  // The pointer is null until the window is first opened, and then there is nothing to update. The
  // same holds for the two methods below.
  if (advancedWindow != nullptr) advancedWindow->Update();
}

void MSignalGeneratorEditor::UpdateStepSequencerWindow() {
  if (stepWindow != nullptr) stepWindow->Update();
}

void MSignalGeneratorEditor::UpdateHarmonicsGeneratorWindow() {
  if (harmonicsWindow != nullptr) harmonicsWindow->Update();
}

// --- description, help and state -------------------------------------------------------------------

void MSignalGeneratorEditor::LoadFromXML(MXMLItem& item) {
  MControl::LoadFromXML(item);
  if (!item.HasAttribute(MString("type"))) return;
  // The attribute is read without a name, so this depends on the lookup of "type" just before it;
  // another lookup in between could change what is read.
  const int32_t type = ShapeNames().Parse(item.GetAttribute());
  if (type < 0) return;
  // A parsed name is a whole position, while the holder can also lie between two shapes.
  shape = double(type);
  if (sectionControls[0] != nullptr) sectionControls[0]->Refresh();
  ApplyValues();
}

void MSignalGeneratorEditor::CollectHelpItems(MXMLItem& help) {
  // Shared access is enough, since the control itself is only read here.
  MSynchronizationGuard guard(GetWindowLock(), kShared);
  // The parameter hides the member of the same name, so the control's own help text needs the
  // explicit this.
  if (!this->help.IsEmpty()) help.SetAttribute(MString("info"), this->help);
  help.SetAttribute(MString("controlname"), T("Signal-generator editor"));
  help.SetAttribute(
      MString("control"),
      T("Signal-generator is an incredible way to select a custom shape. It has several predefined signal shapes you "
        "can select directly by clicking on it and selecting requested shape in menu displayed afterwards. Or you can "
        "use the main shape tracker to select a combination of adjacent signals what provides you inexhaustible "
        "number of resulting shapes. Then you can use the custom shapes to combine selected signal with anything you "
        "can draw using envelopes. You can also combine the results with a fully featured step sequencer. Smoothing "
        "may diminish abrupt edges generate from the step sequencer for example. Finally you can use advanced "
        "features to perform more complicated transformations, add harmonics and much more."));
}

bool MSignalGeneratorEditor::SaveState(MXMLItem& item) {
  MControl::SaveState(item);
  // LoadState looks for the same sub-item name, so the two have to change together.
  generator_->Save(*item.GetOrAddSubItem(MString("value")));
  return true;
}

void MSignalGeneratorEditor::LoadState(MXMLItem& item) {
  MControl::LoadState(item);
  // If the state has no such sub-item, an empty one is added and loaded, so the reference is valid
  // either way.
  MXMLItem& value = *item.GetOrAddSubItem(MString("value"));
  {
    // The generator is loaded as a whole under the lock; the block ends before Rebuild, which runs
    // without it.
    MLockGuard guard(generator_->LockTarget);
    generator_->Load(value);
  }
  Rebuild();
}
