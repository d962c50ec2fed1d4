/*
 * Walks a control tree once and turns its help into HTML sections, with PNG pictures cut from one
 * image of the window. WriteControlDocumentation writes a control's own section, then its caption
 * buttons, then recurses into its children, so the page reads from the outside in. The picture
 * functions build a file name from the control's id path and hand the bitmap to WriteNewPicture,
 * which finds a free name and notes the file and its hash in MGeneratedImages. Catalogue sections
 * do not go to the stream: they gather in ControlTypeSections, which the caller prints after the
 * walk.
 */
#include "help/MControlDocumentation.h"

#include "controls/buttons/MCaptionButton.h"
#include "controls/core/MControl.h"
#include "foundation/MException.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "help/MSTMLToHTML.h"
#include "platform/tls/sha256_digest.h"
#include "streams/MEncoding.h"
#include "streams/MMemoryStream.h"
#include "streams/MStream.h"
#include "streams/module/MFile.h"
#include "streams/module/MModule.h"
#include "streams/module/MModuleInstance.h"
#include "streams/module/MPath.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/MWindows.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// kIdLimit is handed to GetIDPath. kPathLimit counts the characters of folder and base together;
// the separator, the number and ".png" come on top of it.
constexpr int32_t kIdLimit = 56;
constexpr int32_t kPathLimit = 250;
constexpr int32_t kLastSuffix = 999;
constexpr int32_t kMinimalFrameSide = 8;

// Each start is closed by one of the two ends below. The paths are relative to the page, so the
// page has to lie beside the "images" folder.
const char* const kImageStart = "<img src=\"images/";
const char* const kHeadingImageStart = "<h3><img src=\"images/";
const char* const kCatalogueImageStart = "<img src=\"images/controls/";
const char* const kImageEnd = "\" />";
const char* const kCentredImageEnd = "\" align=\"center\" />";

// Names built from these characters go into an img src as they stand, so a character that HTML or
// a URL would need escaped must not be admitted here.
bool IsSafeCharacter(char16_t c) noexcept {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' ||
         c == u'.';
}

// "/" removed, every other character outside the safe set becomes "_".
MString SanitizedBase(const MString& text) {
  // "a/b c" becomes "ab_c". Different ids can end up equal ("a/b" and "ab"); the numbering in
  // WriteNewPicture keeps their files apart.
  MString out;
  for (int32_t i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    if (c == u'/') continue;
    const char16_t kept = IsSafeCharacter(c) ? c : u'_';
    out.Append(&kept, 1);
  }
  return out;
}

// Has to run last, after any shortening, since cutting can leave an empty base. "" becomes "_" and
// ".x" becomes "_.x".
void GuardLeadingDot(MString& base) {
  if (base.IsEmpty() || base[0] == u'.') base.Insert(0, MString("_"));
}

// Gives 64 lower-case digits, high half of each byte first. The manifest compares hashes as text,
// so the case must stay the same as in the code that checks them.
std::string HexSHA256(const uint8_t* data, size_t size) {
  uint8_t digest[32];
  if (!vellisant::platform::sha256_digest(data, size, digest))
    throw MException(MString("The picture could not be hashed."));
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < sizeof digest; ++i) {
    hex.push_back(kDigits[digest[i] >> 4]);
    hex.push_back(kDigits[digest[i] & 15]);
  }
  return hex;
}

// One write may take fewer bytes than asked, so the loop moves on by what was taken. A call
// interrupted by a signal is repeated; any other error ends it with false and errno set.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

MString WithPath(const char* format, const MString& path) {
  MString message(format);
  message.Replace(MString("{0}"), path);
  return message;
}

// Writes the bitmap as PNG under the first free name of base, base0 ...
// base999 (+ ".png"); never opens an existing file or follows a link.
// Empty when every name is taken.
MString WriteNewPicture(const MBitmap& bitmap, const MString& folder, const MString& base, MGeneratedImages* written) {
  // The picture is encoded once, before the search for a name, because the same bytes go to
  // whichever name turns out to be free.
  MMemoryStream png;
  MBitmap::SavePNG(bitmap, png);
  png.Compact();
  // From here on the buffer must be given back on every way out: the catch block does it for
  // exceptions, the line before the return for the normal end.
  MSharedBuffer* buffer = png.GetSharedBuffer();
  const uint8_t* data = buffer->GetData();
  const size_t size = static_cast<size_t>(png.GetSize());
  MString result;
  try {
    // Suffix -1 stands for no number, so the order is base.png, base0.png, base1.png and so on to
    // base999.png, 1001 tries in all. A non-empty result ends the loop.
    for (int32_t suffix = -1; suffix <= kLastSuffix && result.IsEmpty(); ++suffix) {
      MString name(base);
      if (suffix >= 0) name.Append(MString::FromInteger(suffix));
      name.Append(".png");
      const MString path = JoinPath(folder, name);
      const std::string file = ToUTF8String(path);
      // O_CREAT with O_EXCL tests for the name and creates the file in one step, so nothing can
      // slip in between a check and the creation.
      const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
      if (fd < 0) {
        // A taken name is the one failure that another suffix can cure. A missing folder or a lack
        // of rights would fail for each name, so it is reported at once.
        if (errno == EEXIST) continue;
        throw MException(WithPath("Could not create the file \"{0}\".", path), MException::CodeFileOpen);
      }
      const bool ok = WriteAll(fd, data, size);
      // close comes first in the condition so that the descriptor is released even after a failed
      // write. It can also report a write error itself; in both cases the partial file is removed.
      if (::close(fd) != 0 || !ok) {
        ::unlink(file.c_str());
        throw MException(WithPath("Could not write the file \"{0}\".", path), MException::CodeDataReadWrite);
      }
      if (written != nullptr) {
        // With the images folder "/d/images", the file "/d/images/controls/a.png" is recorded as
        // "controls/a.png". That is the form the manifest reader accepts.
        const std::string root = ToUTF8String(written->imagesFolder) + "/";
        const std::string relative = file.compare(0, root.size(), root) == 0 ? file.substr(root.size()) : file;
        written->files.emplace_back(relative, HexSHA256(data, size));
      }
      result = name;
    }
  } catch (...) {
    MMemoryStream::ReleaseSharedBuffer(buffer);
    throw;
  }
  MMemoryStream::ReleaseSharedBuffer(buffer);
  return result;
}

// The module of the window context has precedence over the module instance; without either the
// name is empty.
MString ModuleName() {
  if (MWindows* context = MWindows::GetInstance())
    if (MModule* module = context->GetModule()) return module->GetName();
  if (MModule* module = GetModuleInstance()) return module->GetName();
  return MString();
}

// Controls of these kinds can get a section without any "info" text, as long as a title is found
// for them.
bool IsFrameKind(MControlType type) noexcept {
  return type == MControlType::Window || type == MControlType::Panel || type == MControlType::Control;
}

// The text between the first "<name>" and the following "</name>" (to the
// end without one); found: whether there is a "<name>" at all.
MString NamePart(const MString& text, bool& found) {
  // In "<name>Gain</name> sets" the tag is at 0, the text starts at 6 and ends at 10, which gives
  // "Gain". An empty result alone does not tell an empty name from a missing one; that is what
  // found is for.
  const MString open("<name>");
  const int32_t at = text.FindNoCase(open);
  found = at >= 0;
  if (!found) return MString();
  const int32_t start = at + open.GetLength();
  int32_t end = text.FindNoCase(MString("</name>"), start);
  if (end < 0) end = text.GetLength();
  return text.Mid(start, end - start);
}

// Replaces each "<img icon" tag up to its ">" (to the end without one) by
// what make() answers, one after the other from the front; whether any tag
// was found.
template <class Make>
bool ReplaceIconTags(MString& text, Make make) {
  // In "A <img icon> B" the tag starts at 2 and its ">" is at 11, so 10 characters go. With "the"
  // put in their place the search resumes at 5. Resuming behind the replacement keeps the loop
  // finite even if make() answers text containing the tag.
  const MString tag("<img icon");
  bool any = false;
  for (int32_t from = 0;;) {
    const int32_t at = text.FindNoCase(tag, from);
    if (at < 0) return any;
    any = true;
    const int32_t close = text.Find(u'>', at);
    const int32_t end = close < 0 ? text.GetLength() : close + 1;
    text.Delete(at, end - at);
    const MString replacement = make();
    text.Insert(at, replacement);
    from = at + replacement.GetLength();
  }
}

// An empty name means that no file was written, so no img tag is made that would point at nothing.
MString Picture(const char* start, const MString& name, const char* end) {
  if (name.IsEmpty()) return MString();
  MString out(start);
  out.Append(name);
  out.Append(end);
  return out;
}

// Shared by controls and by caption buttons that the style shows as controls. The written record
// may be null; the picture is then made without being noted.
MString SaveImageAs(MControl& control, const MBitmap& windowImage, const MString& folder, MGeneratedImages* written) {
  if (windowImage.IsEmpty()) return MString();
  // A collapsed control keeps its size before collapsing in `size`.
  const int32_t width = control.size.x, height = control.size.y;
  if (width <= 0 || height <= 0) return MString();
  MBitmap picture({width, height}, false);
  if (picture.IsEmpty()) return MString();
  // Fills the bitmap first, so pixels the copy does not reach, as when the control sticks out of
  // the window image, have a defined value.
  std::fill_n(picture.GetPixels(), size_t(width) * size_t(height), MColor{});
  // Right and bottom are the last pixel, not one past it: a width of 100 gives 0 to 99.
  MRect destination{0, 0, width - 1, height - 1};
  picture.CopyRectFrom(destination, windowImage, {control.windowPosition.x, control.windowPosition.y});
  MString base = SanitizedBase(MControl::GetIDPath(&control, kIdLimit));
  // A folder path of 240 characters leaves 10 for the base. A longer one than the limit leaves 0,
  // and the guard below then turns the empty base into "_".
  const int32_t room = std::max<int32_t>(0, kPathLimit - folder.GetLength());
  if (base.GetLength() > room) base = base.Mid(0, room);
  GuardLeadingDot(base);
  return WriteNewPicture(picture, folder, base, written);
}

void Write(MStream& stream, const MString& text) { stream.WriteString(text); }

}  // namespace

// The cast to unsigned and the mask map negative hashes into range too: 37 goes to bucket 5 and -1
// to bucket 31. The mask works only while kBucketCount is a power of two.
int32_t ControlTypeSections::BucketOf(const MString& name) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(name.HashNoCase()) & (kBucketCount - 1));
}

namespace {
// Passes the longer of the two lengths, 5 for "Knob" and "Knob2", so the comparison is not cut to
// the prefix they share.
int32_t CompareNames(const MString& a, const MString& b) noexcept {
  return MString::CompareRange(a, 0, b, 0, std::max(a.GetLength(), b.GetLength()));
}
}  // namespace

// The binary search relies on Insert keeping the bucket in CompareNames order. It stops at the
// first entry not less than the name, hence the test for equality. The pointer leads into the
// bucket's vector, so a later Insert may invalidate it.
const MString* ControlTypeSections::Find(const MString& name) const {
  const std::vector<Entry>& bucket = buckets_[BucketOf(name)];
  auto it = std::lower_bound(bucket.begin(), bucket.end(), name,
                             [](const Entry& entry, const MString& key) { return CompareNames(entry.first, key) < 0; });
  if (it != bucket.end() && CompareNames(it->first, name) == 0) return &it->second;
  return nullptr;
}

// Does not refuse duplicates: a second entry of the same name lands before the first and is the
// one Find then answers. WriteControlDocumentation asks Find beforehand to avoid that.
void ControlTypeSections::Insert(const MString& name, const MString& section) {
  std::vector<Entry>& bucket = buckets_[BucketOf(name)];
  auto it = std::lower_bound(bucket.begin(), bucket.end(), name,
                             [](const Entry& entry, const MString& key) { return CompareNames(entry.first, key) < 0; });
  bucket.insert(it, Entry(name, section));
}

// Uses the same steps as the pictures' own names, but without a limit on the length.
MString SafePictureName(const MString& text) {
  MString base = SanitizedBase(text);
  GuardLeadingDot(base);
  return base;
}

MString SaveDocumentationImage(MControl& control, const MBitmap& windowImage, const MString& folder,
                               MGeneratedImages* written) {
  return SaveImageAs(control, windowImage, folder, written);
}

MString SaveCaptionButtonImage(MControl& control, MCaptionButton& button, const MBitmap& windowImage,
                               const MString& folder, MGeneratedImages* written) {
  // If the style represents the button by a control, that control has its own place in the window
  // image and is cut out like any other.
  MStyle* style = control.GetStyle();
  if (style != nullptr)
    if (auto* shown = dynamic_cast<MControl*>(style->GetCaptionButtonControl(control, &button)))
      return SaveImageAs(*shown, windowImage, folder, written);
  if (button.content.IsNull()) return MString();
  const MContentData& content = button.content.GetData();
  int32_t width = 0, height = 0;
  {
    // Measuring uses a drawer without a bitmap, because the bitmap can be made only once the size
    // is known.
    MDrawerUsingStyle<MDrawerToMBitmap> measure(&control, nullptr);
    content.ComputeSize(button.content, measure, width, height);
  }
  if (width <= 0 || height <= 0) return MString();
  MBitmap picture({width, height}, false);
  if (picture.IsEmpty()) return MString();
  std::fill_n(picture.GetPixels(), size_t(width) * size_t(height), MColor{});
  {
    // The drawer's scope ends before the bitmap is encoded below.
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(&control, &picture);
    content.Draw(button.content, drawer, MRect{0, 0, width - 1, height - 1});
  }
  // The button's name follows the id path of its control, so "help" on "main" gives "main_help".
  MString base = SanitizedBase(MControl::GetIDPath(&control, kIdLimit));
  base.Append("_");
  base.Append(SanitizedBase(button.name));
  GuardLeadingDot(base);
  return WriteNewPicture(picture, folder, base, written);
}

void WriteControlDocumentation(MControl& control, MStream& stream, const MBitmap& windowImage,
                               const MString& imagesFolder, ControlTypeSections& sections, MGeneratedImages* written) {
  // An unlisted control ends the walk here, which leaves out its caption buttons and its whole
  // subtree as well.
  if (!control.flags.listedInHelp) return;
  MXMLItem help(MString("help"));
  // The one source for what follows: "info" feeds the control's own section, "controlname",
  // "control" and the "controlitem" entries feed the catalogue.
  control.CollectHelpItems(help);
  MString info = help.GetAttributeOrDefault(MString("info"), MString());
  const bool frame = IsFrameKind(control.controlType);
  const MString lf("\n");

  if (!info.IsEmpty() || frame) {
    MString title;
    // The main editor window is headed by the module's name, even if its help has a "<name>". Any
    // other window without a name falls back to its id.
    if (control.flags.mainEditorWindow) {
      title = ModuleName();
    } else {
      bool found = false;
      title = NamePart(info, found);
      if (title.IsEmpty() && control.controlType == MControlType::Window) title = control.GetID();
    }
    // A frame with neither help nor title writes no section, but its caption buttons and children
    // are still visited.
    if (!info.IsEmpty() || !title.IsEmpty()) {
      ConvertSTMLToHTML(info);
      bool titleHasImage = false;
      // A picture inside the title makes the one in front of the heading needless. If saving gives
      // no name, the flag stays false and the plain heading below tries again.
      ReplaceIconTags(title, [&] {
        const MString picture =
            Picture(kImageStart, SaveDocumentationImage(control, windowImage, imagesFolder, written), kImageEnd);
        titleHasImage = titleHasImage || !picture.IsEmpty();
        return picture;
      });
      // In running text the icon is replaced by a word: "Turn <img icon> knob" reads "Turn the
      // knob".
      ReplaceIconTags(info, [] { return MString("the"); });

      MString heading;
      // The longer side decides: a 200 by 4 strip still counts as a frame, while a 6 by 6 panel
      // falls through to the h3 forms.
      const int32_t longer = std::max(control.size.x, control.size.y);
      if ((frame || control.flags.helpGroup) && longer >= kMinimalFrameSide) {
        const bool window = control.controlType == MControlType::Window;
        heading.Append("\n\n");
        heading.Append(window ? "<h1>" : "<h2>");
        heading.Append(title);
        heading.Append(window ? "</h1>" : "</h2>");
        heading.Append(lf);
        // This picture is saved even if the title already holds one; the second file then takes
        // the next free name.
        heading.Append(Picture(kImageStart, SaveDocumentationImage(control, windowImage, imagesFolder, written),
                               kCentredImageEnd));
        heading.Append(lf);
      } else if (!titleHasImage) {
        heading.Append("\n\n");
        const MString picture =
            Picture(kHeadingImageStart, SaveDocumentationImage(control, windowImage, imagesFolder, written), kImageEnd);
        // kHeadingImageStart already opens the h3, so without a picture the tag must be supplied
        // here. Either way the "</h3>" below finds its partner.
        heading.Append(picture.IsEmpty() ? MString("<h3>") : picture);
        heading.Append(lf);
        heading.Append(title);
        heading.Append("</h3>");
      } else {
        heading.Append("\n\n<h3>");
        heading.Append(title);
        heading.Append("</h3>");
      }
      if (!info.IsEmpty()) {
        heading.Append("\n<p>\n");
        heading.Append(info);
        heading.Append("\n</p>");
      }
      Write(stream, heading);
    }
  }

  if (control.captionType != MCaptionType::None) {
    for (int32_t i = 0; i < control.ownedObjects.GetCount(); ++i) {
      // ownedObjects may hold objects of other kinds; the cast answers null for those and they are
      // passed over.
      auto* button = dynamic_cast<MCaptionButton*>(control.ownedObjects[i]);
      if (button == nullptr || (button->flags & MCaptionButton::kVisible) == 0) continue;
      MString text = button->GetHelp();
      if (text.IsEmpty()) continue;
      bool found = false;
      MString title = NamePart(text, found);
      // A button whose help has no "<name>" gets no section, since there would be nothing to head
      // it with.
      if (!found || title.IsEmpty()) continue;
      ConvertSTMLToHTML(text);
      bool titleHasImage = false;
      ReplaceIconTags(title, [&] {
        const MString picture = Picture(
            kImageStart, SaveCaptionButtonImage(control, *button, windowImage, imagesFolder, written), kImageEnd);
        titleHasImage = titleHasImage || !picture.IsEmpty();
        return picture;
      });
      ReplaceIconTags(text, [] { return MString("the"); });
      MString section;
      if (titleHasImage) {
        section.Append("\n<h3>");
        section.Append(title);
        section.Append("</h3>\n");
      } else {
        section.Append("\n\n");
        const MString picture =
            Picture(kHeadingImageStart, SaveCaptionButtonImage(control, *button, windowImage, imagesFolder, written),
                    kImageEnd);
        section.Append(picture.IsEmpty() ? MString("<h3>") : picture);
        section.Append(lf);
        section.Append(title);
        section.Append("</h3>");
      }
      ConvertSTMLToHTML(text);
      section.Append("\n<p>\n");
      section.Append(text);
      section.Append("\n</p>");
      Write(stream, section);
    }
  }

  const MControl* root = control.GetRootControl();
  const MString kind = help.GetAttributeOrDefault(MString("controlname"), MString());
  // Only a window without an owner feeds the catalogue. The first control met of a kind supplies
  // picture and text for it; asking Find before saving spares a picture for each later one.
  if ((root == nullptr || root->owner == nullptr) && !kind.IsEmpty() && sections.Find(kind) == nullptr) {
    const MString controlsFolder = JoinPath(imagesFolder, MString("controls"));
    // Made on demand, when the first catalogue picture is due.
    MFile::CreatePath(controlsFolder);
    MString section("<h2>");
    section.Append(kind);
    section.Append("</h2>\n\n");
    section.Append(Picture(kCatalogueImageStart, SaveDocumentationImage(control, windowImage, controlsFolder, written),
                           kCentredImageEnd));
    section.Append("\n\n<div class=\"controltypeinfo\">");
    section.Append(help.GetAttributeOrDefault(MString("control"), MString()));
    section.Append("</div>\n\n<ul>");
    for (int32_t i = 0; i < help.GetSubItemCount(); ++i) {
      MXMLItem* item = help.GetSubItemAt(i);
      if (!(item->GetName() == MString("controlitem"))) continue;
      section.Append("<li>");
      section.Append(item->GetValue());
      section.Append("</li>\n");
    }
    section.Append("</ul>");
    // The section is converted as a whole, after kind, description and list items have been put
    // together.
    ConvertSTMLToHTML(section);
    sections.Insert(kind, section);
  }

  for (int32_t i = 0; i < control.children.GetCount(); ++i) {
    MControl* child = control.GetChild(i);
    // A child that is hidden or a caption panel is left out with all it contains. The same stream,
    // window image and catalogue go down the whole tree.
    if (child->flags.visible && !child->flags.captionPanel)
      WriteControlDocumentation(*child, stream, windowImage, imagesFolder, sections, written);
  }
}
