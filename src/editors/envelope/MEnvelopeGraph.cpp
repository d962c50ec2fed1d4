#include "editors/envelope/MEnvelopeGraph.h"

#include "controls/core/MControl.h"
#include "editors/graph/MGraphEditor.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "graphics/base/MStyle.h"
#include "graphics/raster/RectangleKernel.h"
#include "streams/xml/MXMLItem.h"
#include "values/MContentRef.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

constexpr int32_t kPreviewSize = 48;
constexpr double kRangeTolerance = 1e-50;

const char* const kRangeKeys[4] = {"minx", "maxx", "miny", "maxy"};

// The override renderer for a count of grid units, or none.
MAxisRendererList* GridAxisFor(MAxisRendererIntegers& axis, int32_t units) {
  if (units < 3 || units > 100) return nullptr;
  axis.SetRange(1, units, 1);
  return &axis;
}

}  // namespace

MEnvelopeGraph::MEnvelopeGraph() {
  flags = kInitialFlags;
  xGridAxis.SetRange(0, 10, 1);
  yGridAxis.SetRange(0, 10, 1);
  CreateEnvelope();
  if (MEnvelope* envelope = GetEnvelope()) envelopeComputer.SetEnvelope(*envelope);
}

MEnvelopeGraph::~MEnvelopeGraph() {
  // The members then go in reverse order: UserValue, both events, the grid
  // axes, the own lock, the computer.
  FreeOwnedEnvelope();
}

void MEnvelopeGraph::FreeOwnedEnvelope() noexcept {
  if (HasFlags(kOwnsEnvelope)) {
    delete MEnvelopeGraphBase::GetEnvelope();
    MEnvelopeGraphBase::SetEnvelope(nullptr);
  }
}

void MEnvelopeGraph::CreateEnvelope() {
  FreeOwnedEnvelope();
  // A new MEnvelope is empty over 0..1 x 0..1 with every setting 0.
  MEnvelopeGraphBase::SetEnvelope(new (std::nothrow) MEnvelope);
  SetFlags(kOwnsEnvelope, true);
}

void MEnvelopeGraph::SetEnvelope(MEnvelope* envelope, bool owned) {
  FreeOwnedEnvelope();
  MEnvelopeGraphBase::SetEnvelope(envelope);
  SetFlags(kOwnsEnvelope, owned);
  SetFlags(kGesture, false);
}

void MEnvelopeGraph::PostChange() {
  const MOnNotifyParams params{nullptr, this};
  OnChange.Post(params);
  OnChangeSecondary.Post(params);
}

void MEnvelopeGraph::SignalChange(bool pending) {
  if (HasFlags(kLiveNotification))
    PostChange();
  else
    SetFlags(kChangePending, pending);
}

void MEnvelopeGraph::NotifyChanged() { PostChange(); }

void MEnvelopeGraph::GetRange(double& minX, double& maxX, double& minY, double& maxY) {
  const MEnvelope& envelope = *GetEnvelope();
  minX = envelope.MinX;
  maxX = envelope.MaxX;
  minY = envelope.MinY;
  maxY = envelope.MaxY;
}

void MEnvelopeGraph::UpdateTransform(MGraphEditorInterface& editor) {
  const MRect rect = editor.GetGraphRect();
  const MGraphEditorInterface::VisibleFractions view = editor.GetVisibleFractions();
  ComputeTransform(MGraphView{rect.left, rect.top, rect.right, rect.bottom, view.x0, view.x1, view.y0, view.y1});

  if (auto* graphEditor = dynamic_cast<MGraphEditor*>(&editor)) UpdateGridRenderers(*graphEditor);
}

void MEnvelopeGraph::UpdateGridRenderers(MGraphEditor& graphEditor) {
  if (graphEditor.modelLock == nullptr) graphEditor.modelLock = &ownLock;
  MLockGuard guard(*graphEditor.modelLock);
  const MEnvelope* envelope = GetEnvelope();
  graphEditor.xOverrideRenderer = GridAxisFor(xGridAxis, envelope != nullptr ? envelope->OverrideUnitsX : 0);
  graphEditor.yOverrideRenderer = GridAxisFor(yGridAxis, envelope != nullptr ? envelope->OverrideUnitsY : 0);
}

bool MEnvelopeGraph::Store(MXMLItem& item) {
  // The lock, when the owner set one, keeps the points still while they
  // are written and while a load replaces them.
  MLockGuard guard(GetLock());
  MXMLStoreContext context(1, &item);
  GetEnvelope()->Store(context);
  return true;
}

void MEnvelopeGraph::Load(MXMLItem& item) {
  MLockGuard guard(GetLock());
  MXMLStoreContext context(0, &item);
  GetEnvelope()->Store(context);
}

bool MEnvelopeGraph::StorePreset(MXMLItem& element) {
  MLockGuard guard(GetLock());
  MEnvelope* envelope = GetEnvelope();
  if (envelope == nullptr) return false;
  MXMLStoreContext context(1, &element);
  envelope->Store(context);
  // After the envelope: with StoreRanges set it writes "MinX" and the
  // others, which are the same attributes, and removes those at their
  // defaults.
  const double ranges[4] = {envelope->MinX, envelope->MaxX, envelope->MinY, envelope->MaxY};
  for (int i = 0; i < 4; ++i) element.SetAttribute(MString(kRangeKeys[i]), DoubleToString(ranges[i], 12));
  return true;
}

bool MEnvelopeGraph::DrawPresetPreview(const MXMLItem& element, MContentRef& content, MObject* requester) {
  MControl* control = dynamic_cast<MControl*>(requester);
  MLockGuard guard(GetLock());
  const MEnvelope* envelope = GetEnvelope();
  if (envelope == nullptr) return false;

  const double ranges[4] = {envelope->MinX, envelope->MaxX, envelope->MinY, envelope->MaxY};
  for (int i = 0; i < 4; ++i) {
    const MString text = element.GetAttributeOrDefault(MString(kRangeKeys[i]), DoubleToString(ranges[i], 6));
    // Written so that a value that reads as no number never matches.
    if (!(std::fabs(MString::ToDouble(text) - ranges[i]) < kRangeTolerance)) return false;
  }

  // Every setting 0, so that the load takes no ranges from the element.
  MEnvelope preview;
  preview.MinX = envelope->MinX;
  preview.MaxX = envelope->MaxX;
  preview.MinY = envelope->MinY;
  preview.MaxY = envelope->MaxY;
  // Loading reads the element; only its cached attribute lookup changes.
  MXMLStoreContext context(0, const_cast<MXMLItem*>(&element));
  preview.Store(context);

  MStyle* style = control != nullptr ? control->GetStyle() : GetDefaultStyle();
  const int32_t width = style != nullptr ? style->ScaleX(kPreviewSize) : kPreviewSize;
  const int32_t height = style != nullptr ? style->ScaleY(kPreviewSize) : kPreviewSize;
  auto bitmap = std::make_unique<MBitmap>(MVector2DT<int32_t>{width, height}, true);

  {
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(control, bitmap.get());
    MColor blue{};
    if (control != nullptr)
      control->GetColor(blue, MStdColor::Blue);
    else
      blue = drawer.GetColor(MStdColor::Blue);
    if (MColor* pixels = bitmap->GetPixels())
      std::fill_n(pixels, size_t(width) * size_t(height), MColor{blue.blue, blue.green, blue.red, 0});
    MColor frame = blue;
    frame.alpha = static_cast<uint8_t>(((blue.alpha + 1) * 32) >> 8);
    RectangleKernel<MColorOp::Copy>(*bitmap, MRect{0, 0, width - 1, height - 1}, frame);
    preview.DrawPreviewCurve(drawer, MColorOp::Overlay);
  }

  // A shared content is copied first; the old owned image goes.
  MContentData& data = content.GetWritableData();
  MBitmap* image = bitmap.release();
  data.SetUserObject(image, true);
  data.SetBitmap(image);
  return true;
}
