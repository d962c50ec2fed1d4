/*
 * Checks LoadPathIcon and ReadDirectorySettingsFont on real files under a temporary home folder.
 * The icon tests give their pictures different widths, so the width that comes back tells which
 * folder's .directoryicon was taken. Several unusable icons are placed below a folder with a good
 * one, which shows the search moving on to the parent. The settings tests tell a missing font, -1,
 * from an unknown font name, 0.
 */
#include "dialogs/MPathIcon.h"
#include "foundation/MException.h"
#include "graphics/MBitmap.h"
#include "streams/MEncoding.h"
#include "streams/MMemoryStream.h"
#include "support/TempHome.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

std::string PngBytes(int32_t width, int32_t height) {
  MBitmap bitmap;
  bitmap.Create({width, height}, false);
  MColor* pixels = bitmap.GetPixels();
  for (int32_t i = 0; i < width * height; ++i) pixels[i] = MColor{};
  MMemoryStream stream;
  MBitmap::SavePNG(bitmap, stream);
  std::string bytes(static_cast<size_t>(stream.GetSize()), '\0');
  stream.Seek(0, MStream::kFromBeginning);
  stream.Read(reinterpret_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
  return bytes;
}

class MPathIconTest : public vellisant::test::TempHome {
 protected:
  // The icon's width, or 0 when none was loaded.
  int32_t IconWidth(const std::string& relative, const std::string& root) const {
    MBitmap icon;
    LoadPathIcon(FromUTF8String(Home() + "/" + relative), icon, 16, FromUTF8String(root));
    return icon.GetWidth();
  }
  void MakeFolder(const std::string& relative) const { WriteFile(relative + "/.keep", ""); }
  void MakeFifo(const std::string& relative) const { ASSERT_EQ(::mkfifo((Home() + "/" + relative).c_str(), 0600), 0); }
};

TEST_F(MPathIconTest, NearestIconOnThePathWithinTheRootIsUsed) {
  WriteFile("Presets/.directoryicon", PngBytes(5, 3));
  MakeFolder("Presets/Sub/Deeper");
  WriteFile("Presets/Own/.directoryicon", PngBytes(7, 2));
  WriteFile("Presets/Broken/.directoryicon", "not a picture");
  // A PNG signature and header chunk take 8 + 25 = 33 bytes, so the cut at 40 falls inside the
  // next chunk: the size is readable but the picture data is missing.
  WriteFile("Presets/Truncated/.directoryicon", PngBytes(9, 9).substr(0, 40));
  WriteFile("Presets/song.wav", "RIFF");
  const std::string root = Home();
  EXPECT_EQ(IconWidth("Presets", root), 5);
  EXPECT_EQ(IconWidth("Presets/Sub", root), 5);
  EXPECT_EQ(IconWidth("Presets/Sub/Deeper", root), 5);
  EXPECT_EQ(IconWidth("Presets/Own", root), 7);
  EXPECT_EQ(IconWidth("Presets/Broken", root), 5);
  EXPECT_EQ(IconWidth("Presets/Truncated", root), 5);
  // A file and a missing path give nothing, although their parent has a usable icon: the climb
  // starts from an existing folder only.
  EXPECT_EQ(IconWidth("Presets/song.wav", root), 0);
  EXPECT_EQ(IconWidth("Presets/missing", root), 0);
}

TEST_F(MPathIconTest, NothingAboveTheBrowserRootIsRead) {
  WriteFile(".directoryicon", PngBytes(5, 3));
  MakeFolder("Presets/Sub");
  // The same icon is found two checks further down, once the root is Home itself, so the 0 comes
  // from the root and not from a bad picture.
  EXPECT_EQ(IconWidth("Presets/Sub", Home() + "/Presets"), 0);
  EXPECT_EQ(IconWidth("Presets", Home() + "/Presets"), 0);
  EXPECT_EQ(IconWidth("Presets", Home()), 5);
  // With the whole file system as root only the folder itself counts.
  EXPECT_EQ(IconWidth("Presets", "/"), 0);
  EXPECT_EQ(IconWidth("Presets", ""), 0);
}

TEST_F(MPathIconTest, OversizedAndSpecialFilesAreSkippedWithoutBlocking) {
  WriteFile("Presets/.directoryicon", PngBytes(5, 3));
  // The bytes begin with a valid 4 x 4 picture, so falling back to 5 is due to the length, just
  // over 1 MiB.
  WriteFile("Presets/Big/.directoryicon", PngBytes(4, 4) + std::string(1024 * 1024, '\0'));
  WriteFile("Presets/Wide/.directoryicon", PngBytes(1000, 1000));
  WriteFile("Presets/Edge/.directoryicon", PngBytes(256, 256));
  MakeFolder("Presets/Pipe");
  // Opening a FIFO for reading blocks while it has no writer, so a loader that opened it plainly
  // would hang the test.
  MakeFifo("Presets/Pipe/.directoryicon");
  MakeFolder("Presets/Folder/.directoryicon");
  const std::string root = Home();
  EXPECT_EQ(IconWidth("Presets/Big", root), 5);
  EXPECT_EQ(IconWidth("Presets/Wide", root), 5);
  EXPECT_EQ(IconWidth("Presets/Edge", root), 256);
  EXPECT_EQ(IconWidth("Presets/Pipe", root), 5);
  EXPECT_EQ(IconWidth("Presets/Folder", root), 5);
}

TEST_F(MPathIconTest, FailedSearchLeavesTheBitmapUnchanged) {
  WriteFile("Presets/.directoryicon", "broken");
  MBitmap icon;
  icon.Create({3, 2}, false);
  LoadPathIcon(FromUTF8String(Home() + "/Presets"), icon, 16, FromUTF8String(Home()));
  EXPECT_EQ(icon.GetWidth(), 3);
  EXPECT_EQ(icon.GetHeight(), 2);
}

class DirectorySettingsTest : public vellisant::test::TempHome {
 protected:
  int32_t FontOf(const std::string& relative) const {
    return ReadDirectorySettingsFont(FromUTF8String(Home() + "/" + relative));
  }
};

TEST_F(DirectorySettingsTest, FontAttributeNamesAStandardFont) {
  struct Case {
    const char* folder;
    const char* contents;
    int32_t font;
  };
  // Large shows that the attribute name is matched in either case and that the outer element wins
  // over bold, font 1, in its child.
  const Case cases[] = {
      {"Bold", "<settings font=\"BOLD\"/>", 1},     {"Large", "<x FONT=\"large3\"><y font=\"bold\"/></x>", 6},
      {"Unknown", "<settings font=\"fancy\"/>", 0}, {"NoAttribute", "<settings colour=\"red\"/>", -1},
      {"Malformed", "<settings font=\"bold\"", -1}, {"Empty", "", -1},
  };
  for (const Case& c : cases) {
    WriteFile(std::string(c.folder) + "/.dirsettings", c.contents);
    EXPECT_EQ(FontOf(c.folder), c.font) << c.folder;
  }
}

TEST_F(DirectorySettingsTest, MissingUnsafeOrOversizedFilesGiveNoFont) {
  WriteFile("Plain/.keep", "");
  // The element at the start is complete and alone would give 1, so -1 comes from the 70 KiB of
  // padding.
  WriteFile("Big/.dirsettings", "<settings font=\"bold\"/>" + std::string(70 * 1024, ' '));
  WriteFile("Pipe/.keep", "");
  ASSERT_EQ(::mkfifo((Home() + "/Pipe/.dirsettings").c_str(), 0600), 0);
  WriteFile("file.txt", "<settings font=\"bold\"/>");
  EXPECT_EQ(FontOf("Plain"), -1);
  EXPECT_EQ(FontOf("Big"), -1);
  EXPECT_EQ(FontOf("Pipe"), -1);
  EXPECT_EQ(FontOf("file.txt"), -1);
  EXPECT_EQ(FontOf("missing"), -1);
  EXPECT_EQ(ReadDirectorySettingsFont(MString()), -1);
}

}  // namespace
