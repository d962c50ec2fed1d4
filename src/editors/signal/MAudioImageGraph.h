#pragma once
// A graph that shows an audio buffer as a waveform picture. The samples are
// drawn once into an image of exactly the size of the editor's graph area
// and then only that image is stretched into the area on every paint; the
// image is drawn again when the area's size changes, at once when the
// editor's view changes (UpdateTransform), and after the owner released it
// because the audio changed (SetAudio, or ReleaseImage after an in-place
// change). It takes no input and stores nothing.
//
// The visible X window of the editor chooses the samples, the Y window the
// amplitude range; with kVertical time runs up the Y axis and the amplitude
// along X.
//
// Threads: GUI thread. Render holds the editor window's lock exclusively
// (the lock is re-entrant, so a paint that holds it shared may render). The
// buffer belongs to the owner's window, never to the audio thread.

#include "graphics/MBitmap.h"
#include "shapes/editor/MGraph.h"

#include <cstdint>

class MAudioData;

class MAudioImageGraph : public MGraph {
 public:
  // Time along Y, amplitude along X.
  static constexpr uint32_t kVertical = 16;

  // The amplitude scales of the picture (MAudioData::DrawWaveform).
  enum Scale : int32_t {
    Linear = 0,     // -1 to 1
    Magnitude = 1,  // absolute value
    Square = 2,
    Decibels90 = 3,
    Decibels120 = 4,
  };

  // No audio, an empty own image, opaque, linear.
  MAudioImageGraph() = default;
  ~MAudioImageGraph() override;

  // Shows `audio` (not owned; null: nothing) and draws it into `outside`
  // when given (not owned, marked outside), else into the own image. The
  // image in use is released, so the next paint draws the new audio.
  void SetAudio(MAudioData* audio, MBitmap* outside = nullptr);
  // After the owner changed the buffer in place: back to the own image,
  // released for the next paint.
  void ReleaseImage();

  MAudioData* GetAudio() const noexcept { return audio_; }
  MBitmap& GetImage() const noexcept { return *image_; }
  bool HasOutsideImage() const noexcept { return outsideImage_; }

  // --- MGraph ------------------------------------------------------------------------
  // Renders first when the image's size is not the graph area's, then
  // stretches the image into the area with the graph's alpha; nothing
  // without audio.
  void Draw(MGraphEditorInterface& editor, MDrawer& drawer) override;
  // Renders at once: the view or the area changed.
  void UpdateTransform(MGraphEditorInterface& editor) override;

  // Draws the picture of the visible window into the image at the graph
  // area's size; without audio or with an empty area the image is released.
  void Render(MGraphEditorInterface& editor);

  // --- record --------------------------------------------------------------------------
  uint8_t alpha = 255;
  int32_t scale = Linear;

 private:
  MAudioData* audio_ = nullptr;
  MBitmap ownImage_;
  MBitmap* image_ = &ownImage_;
  bool outsideImage_ = false;
};
