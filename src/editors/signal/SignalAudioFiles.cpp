/*
 * Puts a path through its checks before any reader sees it, and bounds the decoded result
 * afterwards. A refusal at either stage is a translated MException, whose message the error window
 * can show. The dialog only hands back the user's choice, so its caller still has to pass that
 * path to the checking functions.
 */
#include "editors/signal/SignalAudioFiles.h"

#include "dialogs/MFileDialog.h"
#include "dialogs/MMessageDialogWindow.h"
#include "dsp/audiofiles/AudioFileLoader.h"
#include "dsp/audiofiles/MAudioData.h"
#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "graphics/MTextLayout.h"
#include "platform/system/file_system.h"
#include "streams/MEncoding.h"
#include "streams/module/MFile.h"
#include "values/MContentRef.h"

#include <string>

namespace signal_audio_files {
namespace {

// What LoadAudioFile picks a reader by ("aif" covers "aiff" and "aifc").
constexpr const char* kReaderExtensions[] = {"wav", "mp3", "flac", "aif", "aiff", "aifc", "qaf"};
constexpr uint8_t kMessageTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

[[noreturn]] void Refuse(const char* message) { throw MException(TranslateText(MString(message))); }

bool HasReaderExtension(const MString& path) {
  const MString extension = MFile::GetExtension(path);
  // This list is wider than the dialog's: a stored path ending in "aif" or "qaf" passes here,
  // though the dialog's filter does not list it.
  for (const char* known : kReaderExtensions)
    if (MString::CompareRange(extension, 0, MString(known), 0, MString::kWholeLength) == 0) return true;
  return false;
}

}  // namespace

MFileFilter BuildAudioFileFilter() {
  return MFileFilter::Build(TranslateText(MString("Audio files")), MString(kListedExtensions));
}

void CheckAudioFilePath(const MString& path) {
  const std::string bytes = ToUTF8String(path);
  // A relative path would depend on the host's working folder.
  if (bytes.empty() || bytes[0] != '/') Refuse("Not a readable audio file.");
  // Followed through links: what the reader would open. A FIFO or a device
  // would block or never end.
  vellisant::platform::file_status status;
  // The result of stat_path comes first, since the fields of status count only after it succeeded.
  if (vellisant::platform::stat_path(bytes, status) != 0 || !status.is_regular_file || !HasReaderExtension(path))
    Refuse("Not a readable audio file.");
  if (status.size >= kMaxFileBytes) Refuse("Audio file too large.");
}

void LoadCheckedAudioFile(MAudioData& audio, const MString& path) {
  CheckAudioFilePath(path);
  LoadAudioFile(audio, path);
  // A small compressed file can decode to a great length, so the frame count is tested after
  // decoding; exactly 2^26 frames still pass.
  if (audio.length > kMaxFrames) {
    audio.Empty();
    Refuse("Audio file too large.");
  }
}

bool AskAudioFile(MControl& owner, const MString& title, MString& path) {
  const MFileFilter filter = BuildAudioFileFilter();
  MFileFilterList filters;
  // The list gets the address of the local filter, which therefore has to outlive the dialog.
  filters.Add(&filter);
  MFileDialog dialog(MString(kDialogId), false, title, MString(), &filters, kDialogOptions);
  if (dialog.ShowModal(&owner) != 1) return false;
  path = dialog.GetFilePath();
  return true;
}

void ShowAudioFileError(MControl& owner, const MException& error) {
  MMessageDialogWindow::ShowError(MContentRef::FromText(error.GetMessage(), kMessageTextFlags), &owner);
}

}  // namespace signal_audio_files
