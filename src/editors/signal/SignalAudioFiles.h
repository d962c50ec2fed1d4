#pragma once
// The audio files the signal generator's windows read: the one filter of
// their file dialogs and the checks every path passes before a reader
// opens it. A path reaches these windows from the user's choice and from
// stored settings (presets, plug-in state, imported preset files), so it
// is held to what the readers are for: an absolute path of a regular file
// (a symbolic link to one counts) with a reader's extension, under 1 GiB,
// decoding to at most 2^26 frames per channel.
//
// Threads: GUI thread.

#include "foundation/MString.h"
#include "streams/module/MFileFilter.h"

#include <cstdint>

class MAudioData;
class MControl;
class MException;

namespace signal_audio_files {

inline constexpr uint64_t kMaxFileBytes = uint64_t{1} << 30;
inline constexpr int32_t kMaxFrames = int32_t{1} << 26;
// The options every caller of the file dialog passes.
inline constexpr uint16_t kDialogOptions = 118;
// Both dialogs share it, and with it the remembered folder.
inline constexpr const char* kDialogId = "AudioFileAnalysis";
// The extensions the dialogs list, before sorting.
inline constexpr const char* kListedExtensions = "wav;mp3;flac";

// "Audio files" with "flac", "mp3", "wav".
MFileFilter BuildAudioFileFilter();

// Throws MException "Audio file too large." for a file of 1 GiB or more
// and "Not a readable audio file." for any other refusal.
void CheckAudioFilePath(const MString& path);

// CheckAudioFilePath, then LoadAudioFile into `audio`; more than
// kMaxFrames frames per channel empties it and throws "Audio file too
// large.". Also throws what the reader throws.
void LoadCheckedAudioFile(MAudioData& audio, const MString& path);

// The modal open dialog with the filter and the title, owned by `owner`:
// true with the chosen path after OK, false for anything else.
bool AskAudioFile(MControl& owner, const MString& title, MString& path);

// The modal error window ("Error") with the exception's message.
void ShowAudioFileError(MControl& owner, const MException& error);

}  // namespace signal_audio_files
