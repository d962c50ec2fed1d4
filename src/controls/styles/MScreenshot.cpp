/*
 * Copies the window image of the root control, encodes it as PNG in memory and writes the bytes to
 * a newly created file. OnHelpButtonRightClick checks the modifier keys and calls
 * MControl::SaveScreenshot, which gets the folder and the base name from the helpers and leaves
 * numbering and writing to WriteNewPicture. A failure in these steps travels as an MException to
 * SaveScreenshot, which shows it in an error dialog.
 */
#include "controls/styles/MScreenshot.h"

#include "controls/core/MControl.h"
#include "controls/core/MControlDialogs.h"
#include "foundation/MException.h"
#include "graphics/MBitmap.h"
#include "platform/system/special_folders.h"
#include "streams/MEncoding.h"
#include "streams/MMemoryStream.h"
#include "streams/module/MModule.h"
#include "streams/module/MModuleInstance.h"
#include "streams/module/MPath.h"
#include "windowing/MWindowSystem.h"
#include "windowing/MWindows.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace screenshot {

namespace {

constexpr int32_t kWaitCursor = 1;
constexpr int32_t kNoForcedCursor = -1;

MString PathFor(const MString& folder, const MString& baseName, int32_t number) {
  MString name(baseName);
  // The number is padded with zeros to two digits, so 7 becomes "07" and the names sort in the
  // order they were taken.
  name.Append(MString::FromInteger(number, 10, 2, u'0'));
  name.Append(MString(".png"));
  return JoinPath(folder, name);
}

// One write may take just part of the bytes: with 10 left and 4 written, the loop moves on by 4
// and asks again for 6. A size of zero succeeds without a write.
bool WriteAll(int fd, const uint8_t* data, int32_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
    if (written < 0) {
      // A signal came before anything was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<int32_t>(written);
  }
  return true;
}

MWindowSystem* WindowSystem() {
  MWindows* context = MWindows::GetInstance();
  return context ? context->GetWindowSystem() : nullptr;
}

void UpdateForegroundCursor() {
  MWindowSystem* system = WindowSystem();
  if (system == nullptr) return;
  if (auto* foreground = dynamic_cast<MControl*>(system->GetForegroundControl())) foreground->UpdateCursorFromMouse();
}

// The wait cursor while the picture is made, reset on every way out.
class WaitCursor {
 public:
  WaitCursor() {
    if (MWindows* context = MWindows::GetInstance()) context->SetForcedCursor(kWaitCursor);
    UpdateForegroundCursor();
  }
  ~WaitCursor() {
    if (MWindows* context = MWindows::GetInstance()) context->SetForcedCursor(kNoForcedCursor);
    // The cursor update may throw, and an exception that leaves a destructor ends the program.
    try {
      UpdateForegroundCursor();
    } catch (...) {
    }
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

MString BaseName(const MString& moduleName) {
  static const std::string kMakerWord = "Quorvane ";
  std::string name = ToUTF8String(moduleName);
  // The search goes on from the place of the removal, so two maker words in a row are both taken
  // out.
  for (size_t at = name.find(kMakerWord); at != std::string::npos; at = name.find(kMakerWord, at))
    name.erase(at, kMakerWord.size());
  return FromUTF8String(name);
}

MString PicturesFolder() {
  const char* pictures = std::getenv("XDG_PICTURES_DIR");
  // The test of the first character turns down an empty variable as well as a relative path.
  if (pictures != nullptr && pictures[0] == '/') return FromUTF8String(std::string(pictures));
  std::string home;
  if (vellisant::platform::special_folder_path(vellisant::platform::special_folder::home, home) != 0)
    throw MException(MString("No folder for pictures was found."), MException::CodeFileOpen);
  return FromUTF8String(home);
}

MString WriteNewPicture(const MString& folder, const MString& baseName, const uint8_t* data, int32_t size) {
  for (int32_t number = 0; number < kMaxPictures; ++number) {
    const MString path = PathFor(folder, baseName, number);
    const std::string file = ToUTF8String(path);
    // O_EXCL makes the test for an existing file and its creation one step, so two programs saving
    // at once cannot both get the same name.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      // Just a taken name leads to the next number; another error, such as a missing folder, would
      // come back for each number and is reported at once.
      if (errno == EEXIST) continue;
      MString message("Could not create the file \"{0}\".");
      message.Replace(MString("{0}"), path);
      throw MException(message, MException::CodeFileOpen);
    }
    const bool written = WriteAll(fd, data, size);
    // The result of close counts too, since some file systems report a failed write no earlier
    // than here.
    const bool closed = ::close(fd) == 0;
    // The half-written file is removed, so that its number is free again and no broken picture
    // stays behind.
    if (!written || !closed) {
      ::unlink(file.c_str());
      MString message("Could not write the file \"{0}\".");
      message.Replace(MString("{0}"), path);
      throw MException(message, MException::CodeDataReadWrite);
    }
    return path;
  }
  MString message("All screenshot names from 00 to 99 are taken in \"{0}\"; no picture was replaced.");
  message.Replace(MString("{0}"), folder);
  throw MException(message, MException::CodeFileOpen);
}

}  // namespace screenshot

void MControl::SaveScreenshot() {
  screenshot::WaitCursor wait;
  try {
    MBitmap image;
    MWindowSystem* system = screenshot::WindowSystem();
    if (system == nullptr || !system->CopyWindowImage(*GetRootControl(), image))
      throw MException(MString("The window image could not be copied."));
    MMemoryStream png;
    MBitmap::SavePNG(image, png);
    png.Compact();
    MSharedBuffer* buffer = png.GetSharedBuffer();
    MString moduleName;
    if (MModule* module = GetModuleInstance()) moduleName = module->GetName();
    try {
      screenshot::WriteNewPicture(screenshot::PicturesFolder(), screenshot::BaseName(moduleName), buffer->GetData(),
                                  static_cast<int32_t>(png.GetSize()));
    } catch (...) {
      // The shared buffer has to be released on this way out as well; the exception then goes on
      // to the outer handler.
      MMemoryStream::ReleaseSharedBuffer(buffer);
      throw;
    }
    MMemoryStream::ReleaseSharedBuffer(buffer);
  } catch (const MException& error) {
    if (MControlDialogs* dialogs = GetControlDialogs()) dialogs->ShowError(this, MString(), error.GetMessage());
  }
}

void OnHelpButtonRightClick(MControl& window) {
  MWindowSystem* system = screenshot::WindowSystem();
  if (system == nullptr) return;
  uint8_t state = 0;
  system->GetModifierState(state);
  constexpr uint8_t kAll = screenshot::kCtrl | screenshot::kAlt | screenshot::kShift;
  // The three bits together are 112. Ctrl with Alt gives 48 and is not enough, while further bits
  // in the state do no harm.
  if ((state & kAll) == kAll) window.SaveScreenshot();
}
