#pragma once
// The sections of the written documentation: a depth-first walk over a
// window's controls writing, per documented control, a heading with its
// title and its picture cut out of the window image, then its help as HTML;
// named caption buttons get sections of their own, and a main window's walk
// collects one catalogue entry per control kind.
//
// Pictures are named after the id path, made safe for a file name, and
// always take a free name: a file already in the folder is never replaced.
// Every picture written is recorded with its SHA-256, so that the next run
// deletes only what this generator made.
//
// Threads: GUI thread.

#include "foundation/MString.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class MBitmap;
class MCaptionButton;
class MControl;
class MStream;

// Catalogue sections by control kind: 32 buckets by the no-case hash of the
// kind's name, each sorted by name (no case).
class ControlTypeSections {
 public:
  static constexpr int32_t kBucketCount = 32;
  using Entry = std::pair<MString, MString>;  // name, HTML section

  // Null when the name is not in the map.
  const MString* Find(const MString& name) const;
  // Before the first entry whose name compares equal or greater.
  void Insert(const MString& name, const MString& section);
  const std::vector<Entry>& GetBucket(int32_t index) const { return buckets_[index]; }

 private:
  static int32_t BucketOf(const MString& name) noexcept;
  std::vector<Entry> buckets_[kBucketCount];
};

// The pictures one run wrote: paths relative to the images folder ("/"
// between folder and name) with the lower-case hex SHA-256 of their bytes.
struct MGeneratedImages {
  MString imagesFolder;  // the pictures lie in it or in its "controls"
  std::vector<std::pair<std::string, std::string>> files;
};

// Writes the sections of the control and of its shown children.
void WriteControlDocumentation(MControl& control, MStream& stream, const MBitmap& windowImage,
                               const MString& imagesFolder, ControlTypeSections& sections,
                               MGeneratedImages* written = nullptr);

// A new PNG in the folder showing the control cut out of the window image;
// answers its file name. Empty, and nothing written, for an empty window
// image, a control without area or when every free name is taken.
MString SaveDocumentationImage(MControl& control, const MBitmap& windowImage, const MString& folder,
                               MGeneratedImages* written = nullptr);
// The same for one of the control's caption buttons: the style's control for
// it when there is one, else its content drawn alone.
MString SaveCaptionButtonImage(MControl& control, MCaptionButton& button, const MBitmap& windowImage,
                               const MString& folder, MGeneratedImages* written = nullptr);

// The id-path text made into a file-name base: letters, digits, "_", "-"
// and "." kept, anything else "_", and a leading "_" before a name that
// would begin with "." or be empty.
MString SafePictureName(const MString& text);
