/*
 * Holds the shared steps behind the browser's create, rename and delete buttons, keeping no state
 * between calls. AskName and Confirm put the question; AskName only trims the answer, so the
 * caller has to pass it to IsUsableName or IsUsableFolderPath and call RefuseName when that says
 * no. IsProtectedFolder and IsLink likewise only answer, and DeleteTree consults neither, so both
 * have to be asked before it runs.
 */
#include "dialogs/MFileOperations.h"

#include "controls/buttons/MButton.h"
#include "controls/core/MControl.h"
#include "dialogs/MEditTextDialog.h"
#include "dialogs/MMessageDialogWindow.h"
#include "foundation/MCharFilter.h"
#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MStringList.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MTextLayout.h"
#include "platform/system/file_system.h"
#include "platform/system/special_folders.h"
#include "streams/MEncoding.h"
#include "streams/module/MFile.h"
#include "values/MContentRef.h"
#include "windowing/layout/MLayout.h"

#include <string>

// Single line, centred vertically.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

namespace {

MContentRef Formatted(const char* format, const MString& shown) {
  // The format is translated while it still holds "{0}", so the lookup uses the fixed text and not
  // one that varies with the name.
  const MString text = MStringFormatter::Create(TranslateText(MString(format))).AddArgument(shown).GetResult();
  return MContentRef::FromText(text, kTextFlags);
}

}  // namespace

MString MFileOperations::Trim(const MString& name) {
  // For three spaces `first` reaches 3 while `last` stays 2, so Mid(3, 0) is asked for nothing; an
  // empty name starts with `last` at -1 and skips both loops.
  int32_t first = 0, last = name.GetLength() - 1;
  while (first <= last && name.GetChar(first) <= u' ') ++first;
  while (last >= first && name.GetChar(last) <= u' ') --last;
  return name.Mid(first, last - first + 1);
}

bool MFileOperations::AskName(MControl* owner, const char* format, const MString& shown, MString& name) {
  if (!MEditTextDialog::AskText(Formatted(format, shown), name, true, owner, MString(),
                                &MCharFilter::AllFilter::Instance(), false))
    return false;
  name = Trim(name);
  return true;
}

bool MFileOperations::Confirm(MControl* owner, const char* format, const MString& shown) {
  return MMessageDialogWindow::ShowQuestion(Formatted(format, shown), owner, false);
}

bool MFileOperations::IsUsableName(const MString& name) {
  if (name.IsEmpty() || name == MString(".") || name == MString("..")) return false;
  for (int32_t i = 0; i < name.GetLength(); ++i) {
    const char16_t c = name.GetChar(i);
    if (c < u' ' || c == u'/' || c == u'\\') return false;
  }
  // The limit counts encoded bytes, not characters: 200 letters of two bytes each make 400 and are
  // refused.
  return ToUTF8String(name).size() <= 255;
}

bool MFileOperations::IsUsableFolderPath(const MString& path) {
  // Has to come first: the next test reads the first and the last character, which an empty path
  // does not have.
  if (path.IsEmpty()) return true;
  if (path.GetChar(0) == u'/' || path.GetChar(path.GetLength() - 1) == u'/') return false;
  MStringList parts;
  path.Split(u'/', parts);
  // With no empty part, n separators give n + 1 parts: "a/b" has 1 and 2 and passes, "a//b" has 2
  // separators but also 2 parts and is refused.
  int32_t separators = 0;
  for (int32_t i = 0; i < path.GetLength(); ++i) separators += path.GetChar(i) == u'/' ? 1 : 0;
  // "a//b" holds an empty part, which the split drops.
  if (parts.GetCount() != separators + 1) return false;
  // Checking each part also refuses "a/../b", because ".." is not a usable name.
  for (int32_t i = 0; i < parts.GetCount(); ++i)
    if (!IsUsableName(parts[i])) return false;
  return true;
}

void MFileOperations::RefuseName(MControl* owner, const MString& name) {
  MMessageDialogWindow::ShowError(Formatted("Sorry, the name \"{0}\" cannot be used.", name), owner);
}

bool MFileOperations::IsProtectedFolder(const MString& path) {
  if (path.IsEmpty()) return true;
  const std::string folder = ToUTF8String(MFile::NormalizePath(path));
  if (folder == "/") return true;
  // The home path loses its trailing slashes, then is compared as text. With "/home/user", the
  // folder "/home" matches and is followed by "/", so it is protected; "/home/us" matches too, but
  // the next character is "e", so it is not.
  std::string home;
  if (vellisant::platform::special_folder_path(vellisant::platform::special_folder::home, home) != 0) return false;
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  // The home folder, or a folder above it.
  return home == folder ||
         (home.size() > folder.size() && home.compare(0, folder.size(), folder) == 0 && home[folder.size()] == '/');
}

void MFileOperations::RefuseDelete(MControl* owner) {
  MMessageDialogWindow::ShowError(
      MContentRef::FromText(TranslateText(MString("Sorry, this folder cannot be deleted.")), kTextFlags), owner);
}

// Nothing is caught here, so an exception from the walk reaches the caller, which can pass it to
// ShowFailure.
void MFileOperations::DeleteTree(const MString& path) { MFile::ForEachFile(path, &MFile::DeleteEntry, nullptr, false); }

bool MFileOperations::IsLink(const MString& path) {
  vellisant::platform::file_status status;
  return vellisant::platform::link_stat_path(ToUTF8String(path), status) == 0 && status.is_symbolic_link;
}

void MFileOperations::ShowFailure(MControl* owner, const MException& failure) {
  MMessageDialogWindow::ShowError(MContentRef::FromText(failure.GetMessage(), kTextFlags), owner);
}

MButton* MakeBrowserButton(MControl* owner, MLayout& row, const char* text, const char* id, bool noBackground) {
  auto* button = new MButton(owner, MString(id), MContentRef::FromText(TranslateText(MString(text)), kTextFlags));
  button->SetButtonLook(!noBackground);
  button->flags.tabstop = false;
  // The lock covers only the append; the button is built and set up before it is taken.
  MSynchronizationGuard guard(owner->GetWindowLock(), MERWLock::kExclusive);
  row.AppendControl(*button);
  return button;
}
