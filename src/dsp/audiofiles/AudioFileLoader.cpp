/*
 * Maps a file to one of five readers and runs it on a freshly opened stream. A known extension
 * commits to its reader, whose error reaches the caller; any other extension goes through the
 * fallback table until a reader returns without an MException. Both ways end in the same check for
 * an empty result.
 */
#include "dsp/audiofiles/AudioFileLoader.h"

#include "dsp/audiofiles/AIFFReader.h"
#include "dsp/audiofiles/FLACReader.h"
#include "dsp/audiofiles/MAudioData.h"
#include "dsp/audiofiles/MPEGReader.h"
#include "dsp/audiofiles/QAFReader.h"
#include "dsp/audiofiles/WAVReader.h"
#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "streams/MStdFileStream.h"
#include "streams/module/MFile.h"

namespace {

using Reader = void (*)(MAudioData&, MStream&);

// The stream lives on this stack frame, so each attempt opens the file anew and starts at its
// beginning.
void LoadWith(Reader reader, MAudioData& audio, const MString& path) {
  MStdFileStream file(path, MStdFileStream::kRead);  // closed by its destructor
  reader(audio, file);
}

// Compares at most count characters, so a count of 3 makes "aif" match as a prefix.
bool Is(const MString& extension, const char* name, int32_t count = MString::kWholeLength) {
  return MString::CompareRange(extension, 0, MString(name), 0, count) == 0;
}

}  // namespace

void LoadQAFFile(MAudioData& audio, const MString& path) { LoadWith(ReadQAF, audio, path); }
void LoadWAVFile(MAudioData& audio, const MString& path) { LoadWith(ReadWAV, audio, path); }
void LoadAIFFFile(MAudioData& audio, const MString& path) { LoadWith(ReadAIFF, audio, path); }
void LoadFLACFile(MAudioData& audio, const MString& path) { LoadWith(ReadFLAC, audio, path); }
void LoadMPEGFile(MAudioData& audio, const MString& path) { LoadWith(ReadMPEG, audio, path); }

void LoadAudioFile(MAudioData& audio, const MString& path) {
  const MString extension = MFile::GetExtension(path);
  if (Is(extension, "mp3")) {
    LoadMPEGFile(audio, path);
  } else if (Is(extension, "flac")) {
    LoadFLACFile(audio, path);
  } else if (Is(extension, "wav")) {
    LoadWAVFile(audio, path);
  } else if (Is(extension, "aif", 3)) {  // aif, aiff and aifc
    LoadAIFFFile(audio, path);
  } else if (Is(extension, "qaf")) {
    LoadQAFFile(audio, path);
  } else {
    static constexpr void (*kFallback[])(MAudioData&, const MString&) = {LoadWAVFile, LoadAIFFFile, LoadQAFFile,
                                                                         LoadFLACFile, LoadMPEGFile};
    bool loaded = false;
    // Only MException moves on to the next reader; other exceptions leave the loop and the
    // function. A reader that returns without samples still counts as loaded and ends the search.
    for (auto load : kFallback) {
      try {
        load(audio, path);
        loaded = true;
        break;
      } catch (const MException&) {
        // the next reader may know the format
      }
    }
    if (!loaded) {
      throw MException(
          MStringFormatter::Create(TranslateText("Unknown audio format {0}.")).AddArgument(extension).GetResult());
    }
  }
  // Readers may return normally with no samples, as ReadAIFF does for an SSND chunk without data.
  if (audio.length < 1) throw MException(TranslateText("Empty audio file."));
}
