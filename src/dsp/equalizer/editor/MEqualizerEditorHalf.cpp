/*
 * Implements the part of the equalizer that needs controls and graphs, behind an interface that
 * passes them as opaque objects. The equalizer calls the installed object to create, set up and
 * destroy its graphs, to dress a band window's type buttons, and to handle an edit. Arguments are
 * cast back to their real types, and an object of another type is ignored. The type pictures are
 * loaded once and shared by all windows.
 */
#include "dsp/equalizer/editor/MEqualizerEditorHalf.h"

#include "controls/buttons/MButton.h"
#include "controls/core/MControl.h"
#include "dsp/equalizer/editor/MEqualizerBandGraph.h"
#include "dsp/equalizer/editor/MEqualizerBandWindow.h"
#include "dsp/equalizer/editor/MEqualizerBandWindowControls.h"
#include "dsp/equalizer/editor/MEqualizerEditorGraphs.h"
#include "editors/graph/MGraphEditor.h"
#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "graphics/base/MStyle.h"
#include "richtext/MSTML.h"
#include "streams/module/MModule.h"
#include "streams/module/MModuleInstance.h"
#include "values/MContentRef.h"
#include "values/ValueTexts.h"

#include <memory>
#include <mutex>

namespace {

constexpr int32_t kTypeButtonCount = MEqualizerBase::kLastBandType + 1;

// The band's argument k of an edit event, or -1 when it is not there.
int64_t Argument(MAttachedDataTable<16>& arguments, uint32_t k) {
  // A missing key and an empty value both give -1, which fails the range checks in OnBandEdited
  // and so means "not specified".
  MTaggedValue* value = arguments.Get(k);
  return value != nullptr && !value->IsEmpty() ? value->GetValue() : -1;
}

class EditorHalf final : public MEqualizerBase::EditorHalf {
 public:
  MObject* CreateEditorGraphs(MEqualizerBase& equalizer) override { return new MEqualizerEditorGraphs(equalizer); }
  // Deleting the graphs also closes the equalizer's band windows, so the bands must still exist at
  // this point.
  void DestroyEditorGraphs(MObject* graphs) noexcept override { delete graphs; }
  void SetUpGraphEditor(MObject& graphs, MObject& editor) override {
    auto* own = dynamic_cast<MEqualizerEditorGraphs*>(&graphs);
    auto* target = dynamic_cast<MGraphEditor*>(&editor);
    if (own != nullptr && target != nullptr) own->SetUp(*target);
  }
  void BuildBandInfoText(MEqualizerBase& equalizer, MObject& controls) override;
  void OnBandEdited(MEqualizerBase& equalizer, MObject* graphs, MAttachedDataTable<16>& arguments) override;
};

void EditorHalf::BuildBandInfoText(MEqualizerBase& equalizer, MObject& controls) {
  auto* found = dynamic_cast<MEqualizerBandWindowControls*>(&controls);
  if (found == nullptr || found->band == nullptr) return;
  MEqualizerBandWindowControls& window = *found;
  int32_t type = 0;
  int32_t order = 0;
  {
    // Copies both fields under one lock, so that type and order belong together; building the
    // button documents needs no further access to the band.
    auto lock = equalizer.LockBands();
    type = window.band->type;
    order = window.band->order;
  }
  MBitmap* images = EqualizerBandTypeImages();
  for (int32_t i = 0; i < kTypeButtonCount; ++i) {
    MButton* button = window.typeButtons[i];
    if (button == nullptr) continue;
    MString text("<tr><td autosize=1><img number=0><td><b>");
    // The stored order starts at 0 and the caption takes the count from 1, so a stored 1 is passed
    // as 2.
    text.Append(FormatBandTypeCaption(i, order + 1, MString("<p><i>")));
    auto document = std::make_unique<MSTML>();
    // The text refers to its picture as number 0, the number given here. The document gets the
    // address of a shared image that lives as long as the process. If loading failed, the image is
    // empty and the caption appears without it.
    if (!images[i].IsEmpty()) document->AddImage(0, MSTMLImageEntry::kObject, &images[i]);
    document->SetText(text);
    MContentRef face;
    // The unique_ptr frees the document if an earlier step throws; from here the content holds it.
    face.GetWritableData().SetSTMLObject(document.release());
    button->SetContent(face);
    button->Invalidate();
    // 1 marks the band's own type, 6 the others.
    button->SetControlType(i == type ? MControlType::NoBackground : MControlType::Button);
    button->Update();
  }
  const bool hasOrder = MEqualizerBase::TypeHasOrder(type);
  if (window.orderSelector != nullptr) {
    // Focus moves on before the selector is disabled, so the keyboard is not left on a control
    // that no longer responds.
    if (!hasOrder && window.orderSelector->HasFocus()) window.orderSelector->FocusNextControl();
    window.orderSelector->SetEnabled(hasOrder);
  }
  if (window.orderLabel != nullptr) window.orderLabel->SetEnabled(hasOrder);
  if (window.gain != nullptr) window.gain->SetEnabled(MEqualizerBase::TypeHasGain(type));
  if (window.q != nullptr) window.q->SetEnabled(MEqualizerBase::TypeHasWidth(type));
}

// Reports what changed, then recalculates and repaints. A frequency control on band 2 carries band
// 2 and kind 1, so parameters 1 to 1 are reported. A harmonics check box has no kind, so the full
// range from 0 is. Without a valid band nothing is reported, but the recalculation still runs.
void EditorHalf::OnBandEdited(MEqualizerBase& equalizer, MObject* graphs, MAttachedDataTable<16>& arguments) {
  const int64_t band = Argument(arguments, 0);
  if (band >= 0 && band < MEqualizerBase::kBandCount) {
    const int64_t kind = Argument(arguments, 2);
    if (kind >= 0 && kind < MEqualizerBase::kParametersPerBand) {
      equalizer.ReportBandParameterChanges(int32_t(band), int32_t(kind), int32_t(kind));
    } else {
      equalizer.ReportBandParameterChanges(int32_t(band), 0, MEqualizerBase::kParametersPerBand - 1);
    }
  }
  equalizer.Recalculate();
  if (auto* own = dynamic_cast<MEqualizerEditorGraphs*>(graphs)) own->Repaint();
}

}  // namespace

MBitmap* EqualizerBandTypeImages() noexcept {
  static MBitmap images[kTypeButtonCount];
  static std::once_flag loaded;
  // Loads the images on the first call; later callers get the same array. Errors are caught
  // inside, so the load counts as done even when it failed and is not tried again.
  std::call_once(loaded, [] {
    MModule* module = GetModuleInstance();
    MResourcePack* pack = module != nullptr ? &module->GetResources() : nullptr;
    bool reported = false;
    for (int32_t i = 0; i < kTypeButtonCount; ++i) {
      // Each image has its own handler, so one missing resource leaves only that picture empty.
      // Just the first failure is reported; without a module all of them fail, and the user still
      // gets a single report.
      try {
        MString id("eq");
        id.Append(MString(MAudioFilters::FilterTypeShortNames[i]));
        MResourcePack::Entry* entry = pack != nullptr ? pack->FindResource(id) : nullptr;
        if (entry == nullptr) throw MException(MString("Resource not found."));
        MBitmap::LoadTGAResource(images[i], *entry, true);
      } catch (...) {
        images[i].Destroy();
        if (!reported) ReportUnexpectedException(MString("Load band type image"));
        reported = true;
      }
    }
  });
  return images;
}

void InstallEqualizerEditor() {
  static EditorHalf half;
  InstallEqualizerBandGraph();
  InstallEqualizerBandWindows();
  // Set last, so that the band graph and the window host are in place before the equalizer can
  // reach this half. The object is static because only its address is stored.
  MEqualizerBase::EditorHalf::Installed() = &half;
}
