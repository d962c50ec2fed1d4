/*
 * Builds a complete HTML documentation page for a control and saves it with its pictures in an
 * "images" folder beside it. RunDocumentationCommand asks for the path and GenerateDocumentation
 * does the run: open the page, delete the pictures of the previous run, write page and pictures,
 * then list the new pictures in a manifest. That manifest is what connects two runs, since it
 * names each file with its hash and lets the next run recognise its own output. WritePage frames
 * the control walk with texts from the module and with optional files from the module's
 * documentation folder.
 */
#include "help/MDocumentationPage.h"

#include "controls/core/MControl.h"
#include "controls/core/MControlDialogs.h"
#include "dialogs/MFileQuery.h"
#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "graphics/MBitmap.h"
#include "help/MControlDocumentation.h"
#include "platform/system/special_folders.h"
#include "platform/tls/sha256_digest.h"
#include "streams/MEncoding.h"
#include "streams/MStdFileStream.h"
#include "streams/module/MFile.h"
#include "streams/module/MModule.h"
#include "streams/module/MModuleInstance.h"
#include "streams/module/MPath.h"
#include "windowing/MWindowSystem.h"
#include "windowing/MWindows.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// kMaxIncludedFile bounds each text file copied into the page, kMaxManifest the manifest. Pictures
// are checked against 64 times the latter, 64 MiB.
constexpr off_t kMaxIncludedFile = 4 * 1024 * 1024;
constexpr off_t kMaxManifest = 1024 * 1024;
constexpr int32_t kBlock = 4096;

// The looks of the help window's marks: names bold and red, keys, controls,
// values and ranges green, references red and italic.
const char* const kStyleSheet =
    "body { font-family: sans-serif; line-height: 1.4; max-width: 60em; margin: 1em auto; padding: 0 1em; }\n"
    "h1, h2, h3 { font-weight: bold; }\n"
    "img { max-width: 100%; }\n"
    ".name { font-weight: bold; color: #c0392b; }\n"
    ".shortcut, .shortcutnop, .control, .value, .symbol, .range, .cgreen { color: #1e8449; }\n"
    ".shortcut { display: block; }\n"
    ".reference { color: #c0392b; font-style: italic; }\n"
    ".example { font-style: italic; }\n"
    ".cred { color: #c0392b; }\n"
    ".cblue { color: #2471a3; }\n"
    ".controltypeinfo { margin-left: 1em; }\n";

// Both are bare names, looked up in the module's documentation folder; a page is written without
// them when they do not exist.
const char* const kIntroPath = "GENDOC_INTRO.txt";
const char* const kOutroPath = "GENDOC_OUTRO.txt";
const char* const kHint =
    "<p>Here we will discuss the general properties of all application controls. Any question mark button, or the F1 "
    "key while the mouse is over a control, gives detailed information about the control. When F1 does not work "
    "because another application uses it, hold Ctrl, Alt, Shift or a combination of them while pressing it.</p>";

// May answer null when there is neither a context with a module nor a module instance, so each
// caller tests the result.
MModule* Module() {
  if (MWindows* context = MWindows::GetInstance())
    if (MModule* module = context->GetModule()) return module;
  return GetModuleInstance();
}

MString ModuleName() {
  MModule* module = Module();
  return module != nullptr ? module->GetName() : MString();
}

// Without a module the text is empty, and WriteLine then puts just a line feed into the page.
MString DocumentationText(const char* key) {
  MModule* module = Module();
  return module != nullptr ? module->LoadDocumentation(MString(key)) : MString();
}

// The absolute documentation folder of the module (empty without one).
MString DocumentationFolder() {
  MModule* module = Module();
  if (module == nullptr) return MString();
  try {
    // A relative result is treated like a missing folder, so the included files are never sought
    // from the current directory. An MException while the path is put together has the same
    // effect: a page without those files.
    const MString folder = JoinPath(MModule::GetGlobalDataPath(), module->GetDocumentationFolder());
    return !folder.IsEmpty() && folder[0] == u'/' ? folder : MString();
  } catch (const MException&) {
    return MString();
  }
}

// "intro.txt" passes; "..", "a/b" and "a\b" do not. NUL is refused because the path later becomes
// a C string, which would end there and name another file.
bool IsPlainName(const MString& name) {
  if (name.IsEmpty() || name == MString(".") || name == MString("..")) return false;
  return name.Find(u'/') < 0 && name.Find(u'\\') < 0 && name.Find(u'\0') < 0;
}

// A bare file name inside the documentation folder; empty for anything
// else, so nothing is looked up relative to the current folder.
MString IncludedFilePath(const MString& folder, const MString& name) {
  if (folder.IsEmpty() || !IsPlainName(name)) return MString();
  return JoinPath(folder, name);
}

void WriteLine(MStream& stream, const MString& text) {
  stream.WriteString(text);
  const uint8_t lf = 10;
  stream.Write(&lf, 1);
}

// The whole regular file (no link followed), at most `limit` bytes; false
// for anything else.
bool ReadSmallFile(const std::string& path, off_t limit, std::string& bytes) {
  // O_NOFOLLOW concerns the last part of the path only; links among the folders above are
  // followed, which is why the callers test those folders with IsRealFolder.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat info;
  // The checks use the open descriptor, so they speak of the very file that is read, even if the
  // path is changed meanwhile.
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= limit;
  bytes.clear();
  char block[kBlock];
  while (ok) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    bytes.append(block, static_cast<size_t>(n));
    // The file can grow after fstat, so the limit is applied again to what was really read. After
    // a false result the string may hold part of the content and must not be used.
    if (static_cast<off_t>(bytes.size()) > limit) ok = false;
  }
  ::close(fd);
  return ok;
}

// The digits must match those that MGeneratedImages records, lower case and high half first, since
// the two are compared as text.
std::string HexSHA256(const std::string& bytes) {
  std::uint8_t digest[32];
  if (!vellisant::platform::sha256_digest(bytes.data(), bytes.size(), digest)) return std::string();
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < sizeof digest; ++i) {
    hex.push_back(kDigits[digest[i] >> 4]);
    hex.push_back(kDigits[digest[i] & 15]);
  }
  return hex;
}

// lstat looks at the entry itself, so a link that leads to a folder is refused.
bool IsRealFolder(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The counterpart of IsPlainName for names read from the manifest, which are raw bytes. A
// backslash is allowed here, being an ordinary character in a POSIX file name.
bool IsPlainNameBytes(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Deletes the pictures an earlier run listed in the manifest, where they
// still are what it wrote; every failure leaves the file alone.
void DeletePreviousPictures(const std::string& images) {
  if (!IsRealFolder(images)) return;
  const std::string manifest = images + "/" + DocumentationManifestName();
  std::string text;
  // Without a readable manifest nothing is deleted, and the new pictures take free names beside
  // the old ones.
  if (!ReadSmallFile(manifest, kMaxManifest, text)) return;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line feed is still read.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // Splits at the first blank, so blanks in the file name survive. "ab12 controls/knob.png"
    // gives the hash "ab12" and the name "knob.png" in the "controls" folder.
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    const std::string hash = line.substr(0, blank);
    const std::string relative = line.substr(blank + 1);
    std::string folder = images, name = relative;
    const size_t slash = relative.find('/');
    if (slash != std::string::npos) {
      // "controls" is the one subfolder the generator writes to; a line naming any other is passed
      // over.
      if (relative.compare(0, slash, "controls") != 0) continue;
      folder = images + "/controls";
      name = relative.substr(slash + 1);
      if (!IsRealFolder(folder)) continue;
    }
    // The name is tested after the folder was split off, so "controls/x/y.png" fails here because
    // of its second slash.
    if (!IsPlainNameBytes(name) || name == DocumentationManifestName()) continue;
    const std::string path = folder + "/" + name;
    std::string bytes;
    // A picture that was edited or replaced since has another hash and stays.
    if (!ReadSmallFile(path, kMaxManifest * 64, bytes) || HexSHA256(bytes) != hash) continue;
    ::unlink(path.c_str());
  }
}

// Lists what this run wrote; the old manifest goes first, a link in its
// place is removed without being followed.
void WriteManifest(const std::string& images, const MGeneratedImages& written) {
  // Failures in here are silent: the page is still good, but pictures missing from the list stay
  // in the folder at the next run.
  if (!IsRealFolder(images)) return;
  const std::string manifest = images + "/" + DocumentationManifestName();
  struct stat info;
  // The old entry has to go first because the file is created with O_EXCL below. A folder of that
  // name is left alone, and no manifest is written then.
  if (::lstat(manifest.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return;
    ::unlink(manifest.c_str());
  }
  std::string text;
  // One line per picture, hash, blank, relative path, as DeletePreviousPictures splits it.
  for (const auto& [relative, hash] : written.files) text += hash + " " + relative + "\n";
  const int fd = ::open(manifest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return;
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data += n;
    left -= static_cast<size_t>(n);
  }
  ::close(fd);
}

void ShowError(MControl& owner, const MString& message) {
  // Without a dialog service the message is dropped.
  if (MControlDialogs* dialogs = GetControlDialogs()) dialogs->ShowError(&owner, MString(), message);
}

MString DocumentsFolder() {
  std::string folder;
  // Any result other than 0 counts as failure and gives an empty folder.
  if (vellisant::platform::special_folder_path(vellisant::platform::special_folder::documents, folder) != 0)
    return MString();
  return FromUTF8String(folder);
}

void WritePage(MControl& control, MStream& stream, const MString& imagesFolder, MGeneratedImages& written) {
  MBitmap image;
  // The window is copied once and each control's picture is cut from that copy. If copying fails
  // the bitmap is emptied, which makes SaveDocumentationImage answer no name, so the page is
  // written without those pictures.
  if (MWindows* context = MWindows::GetInstance())
    if (MWindowSystem* system = context->GetWindowSystem())
      if (!system->CopyWindowImage(*control.GetRootControl(), image)) image.Destroy();

  WriteLine(stream, MString("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"));
  WriteLine(stream, MString("<html xmlns=\"http://www.w3.org/1999/xhtml\">"));
  WriteLine(stream, MString("<head>"));
  WriteLine(stream, MString("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />"));
  WriteLine(stream, MString("<title>") + ModuleName() + MString("</title>"));
  WriteLine(stream, DocumentationText("DTAGS"));
  // Linked by its bare name, so the style sheet has to lie in the same folder as the page.
  WriteLine(stream, MString("<link rel=\"stylesheet\" href=\"styles.css\" type=\"text/css\" />"));
  WriteLine(stream, MString("</head>"));
  WriteLine(stream, MString("<body>"));

  const MString folder = DocumentationFolder();
  AppendFileIfPresent(IncludedFilePath(folder, MString(kIntroPath)), stream);
  WriteLine(stream, DocumentationText("DBEGIN"));
  if (control.flags.mainEditorWindow) WriteLine(stream, DocumentationText("DBEGINMAIN"));

  // Filled during the walk and read further down, so the control reference cannot be written
  // before WriteControlDocumentation returns.
  ControlTypeSections sections;
  WriteControlDocumentation(control, stream, image, imagesFolder, sections, &written);

  // The registered files come first, in list order, then GENDOC_1.txt to GENDOC_9.txt. A gap in
  // the numbers does no harm, as each is tried on its own.
  const MStringList& extra = DocumentationSectionFiles();
  for (int32_t i = 0; i < extra.GetCount(); ++i) AppendFileIfPresent(IncludedFilePath(folder, extra[i]), stream);
  for (int32_t n = 1; n <= 9; ++n) {
    MString name("GENDOC_");
    name.Append(MString::FromInteger(n));
    name.Append(".txt");
    AppendFileIfPresent(IncludedFilePath(folder, name), stream);
  }

  const MControl* root = control.GetRootControl();
  // The same condition under which the walk fills the catalogue. If the two differed, the page
  // would show an empty reference or lose the collected entries.
  if (root == nullptr || root->owner == nullptr) {
    for (int i = 0; i < 4; ++i) WriteLine(stream, MString());
    WriteLine(stream, MString("<br /><h1>Control reference</h1><br />"));
    WriteLine(stream, MString());
    WriteLine(stream, TranslateText(MString(kHint)));
    // The order follows the buckets, thus the hash of the kind's name; it is alphabetical only
    // within one bucket.
    for (int32_t b = 0; b < ControlTypeSections::kBucketCount; ++b) {
      for (const auto& entry : sections.GetBucket(b)) {
        WriteLine(stream, entry.second);
        WriteLine(stream, MString());
        WriteLine(stream, MString());
      }
    }
  }
  WriteLine(stream, DocumentationText("DEND"));
  AppendFileIfPresent(IncludedFilePath(folder, MString(kOutroPath)), stream);
  WriteLine(stream, MString("</body>"));
  WriteLine(stream, MString("</html>"));
}

}  // namespace

// One list for the whole process, handed out by reference so that others can add to it. Entries
// must be bare names, as IncludedFilePath turns anything else into an empty path.
MStringList& DocumentationSectionFiles() {
  static MStringList files;
  return files;
}

// The folder must be the page's own, since the page refers to styles.css without a path.
void WriteDocumentationStyleSheet(const MString& folder) {
  MStdFileStream stream(JoinPath(folder, MString("styles.css")), MStdFileStream::kCreateNew);
  stream.Write(reinterpret_cast<const uint8_t*>(kStyleSheet), int32_t(std::strlen(kStyleSheet)));
  stream.Close();
}

void AppendFileIfPresent(const MString& path, MStream& stream) {
  if (path.IsEmpty() || path[0] != u'/') return;
  const std::string file = ToUTF8String(path);
  struct stat info;
  // Testing before the open keeps it from being tried on a pipe or device, where it could block.
  // Unlike ReadSmallFile this follows links, so an included file may be one.
  if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxIncludedFile) return;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  // Checked again on the open file: it may have changed since.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxIncludedFile) {
    ::close(fd);
    return;
  }
  uint8_t block[kBlock];
  off_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += n;
    // A block that would pass the limit is not written, but the blocks before it are already in
    // the page.
    if (total > kMaxIncludedFile) break;
    // The stream may throw; the descriptor has no owner object, so it is closed here before the
    // exception goes on.
    try {
      stream.Write(block, static_cast<int32_t>(n));
    } catch (...) {
      ::close(fd);
      throw;
    }
  }
  ::close(fd);
}

void GenerateDocumentation(MControl& control, const MString& path) {
  // Refused before anything is touched on disk, as the images folder is derived from this path.
  if (path.IsEmpty() || path[0] != u'/') {
    MString message("The documentation needs an absolute file path, not \"{0}\".");
    message.Replace(MString("{0}"), path);
    ShowError(control, message);
    return;
  }
  // "/d/page.htm" puts the pictures into "/d/images", which is what the relative img paths in the
  // page expect.
  const MString imagesFolder = JoinPath(GetFolderOfPath(path), MString("images"));
  const std::string images = ToUTF8String(imagesFolder);
  MGeneratedImages written;
  written.imagesFolder = imagesFolder;
  try {
    // Opened before the old pictures are deleted: if the page cannot be created, the exception
    // leaves them in place.
    MStdFileStream stream(path, MStdFileStream::kCreateNew);
    DeletePreviousPictures(images);
    // A failure to make the folder does not end the run by itself. A page without pictures can
    // still be written; the first picture that cannot be created raises the error to show.
    try {
      MFile::CreatePath(imagesFolder);
    } catch (const MException&) {
    }
    try {
      WritePage(control, stream, imagesFolder, written);
    } catch (...) {
      // Pictures written before the failure are listed too, so that the next run can remove them.
      WriteManifest(images, written);
      throw;
    }
    WriteManifest(images, written);
    // Closed explicitly inside the try, so that an MException raised on closing reaches the user
    // as well.
    stream.Close();
  } catch (const MException& error) {
    ShowError(control, error.GetMessage());
  }
}

void RunDocumentationCommand(MControl& control) {
  MSaveFileQuery* query = GetSaveFileQuery();
  if (query == nullptr) {
    ShowError(control, NoFileDialogMessage());
    return;
  }
  MFileRequest request;
  request.dialogID = MString("generatedocumentation");
  request.title = MString("Generate documentation");
  request.filterDescription = MString("HTM files");
  MStringList extensions;
  MString("htm").Split(u';', extensions);
  extensions.Sort();
  // The list is handed over sorted and joined by ";". With the single entry it is just "htm"; more
  // can be added to the text that is split above.
  request.extensions = extensions.Join(MString(";"));
  request.options = 118;
  // Empty when the documents folder cannot be determined.
  request.startFolder = DocumentsFolder();
  MString path;
  // When the query answers false nothing is generated and no message appears.
  if (query->AskSavePath(&control, request, path)) GenerateDocumentation(control, path);
}
