/*
 * Checks which style definition a textured style ends up with: chosen by name from a folder, read
 * straight from a file, taken from the module's pack, or installed into a folder for later use.
 * Most definitions carry a "marker" attribute on their root that is read back after loading, so a
 * load that fails shows up as the old marker still in place. The fixtures work below a temporary
 * home and share one module and one style; the fallback fixture also packs a definition into that
 * module and builds a whole window context on the off-screen backend. The last test stands apart
 * and checks which windows a context updates for a style, and under which lock.
 */
#include "display/offscreen/offscreen_backend.h"
#include "foundation/MException.h"
#include "foundation/threads/MERWLock.h"
#include "graphics/base/MControlBase.h"
#include "graphics/base/TestStyle.h"
#include "streams/MMemoryStream.h"
#include "streams/MStdFileStream.h"
#include "streams/module/MFile.h"
#include "streams/module/MModule.h"
#include "streams/module/MPath.h"
#include "streams/module/MResourcePack.h"
#include "streams/xml/MXMLItem.h"
#include "support/HostileFiles.h"
#include "support/MStringPrinting.h"
#include "support/TempHome.h"
#include "support/Unavailable.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"
#include "windowing/styles/MStyleDefinitionFile.h"
#include "windowing/styles/MTexturedStyle.h"
#include "windowing/styles/StyleDefinitionFixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

// The library's own pack, made by the build.
extern const uint8_t gBuiltInResourcePack[];
extern const uint32_t gBuiltInResourcePackSize;

namespace vellisant::test {
namespace {

// Turns an MException into its text, so that success and failure can be compared as plain strings.
// An exception of another type passes through and fails the test by itself.
std::string Message(const std::function<void()>& body) {
  try {
    body();
  } catch (const MException& e) {
    return ToUtf8(e.GetMessage());
  }
  return "no exception";
}

MString S(const std::string& text) { return MString::CreateCopy(text.c_str()); }

// GetAttribute() takes no name: it reads the attribute that HasAttribute() has just found, so the
// two calls must stay in this order. "(absent)" keeps a lacking attribute apart from one with an
// empty value.
std::string Attribute(MXMLItem& item, const char* name) {
  return item.HasAttribute(MString(name)) ? ToUtf8(item.GetAttribute()) : "(absent)";
}

// A style folder with definitions told apart by their "iconcolor".
class StyleFilesTest : public TempHome {
 protected:
  // The base class goes first because the styles folder is placed under Home().
  void SetUp() override {
    TempHome::SetUp();
    if (!std::filesystem::exists(kDejaVuSans)) VELLISANT_UNAVAILABLE("fonts-dejavu-core is not installed");
    folder = Home() + "/styles";
    std::filesystem::create_directories(folder);
    style.SetStylesFolder(S(folder));
  }
  // The marker becomes a root attribute of an otherwise unchanged StyleDefinition, so two files
  // written here differ in nothing else.
  void Write(const std::string& file, const std::string& marker) {
    StyleDefinition d;
    d.rootAttributes = "marker=\"" + marker + "\"";
    d.WriteTo(folder + "/" + file);
  }
  std::string LoadedMarker() { return Attribute(style.GetStyleResources(), "marker"); }
  // A null name leaves the "Style" attribute out altogether, so that the configuration names no
  // style.
  void Configure(const char* styleName) {
    MXMLItem configuration(MString("StyleConfiguration"));
    if (styleName != nullptr) configuration.SetAttribute(MString("Style"), MString(styleName));
    style.LoadConfiguration(configuration);
  }

  // Not used by the folder tests; the fallback fixture below fills it with resources and hands it
  // to the context.
  MModule module;
  std::string folder;
  MTexturedStyle style;
};

TEST_F(StyleFilesTest, TheConfiguredDefaultOrFirstDefinitionIsLoaded) {
  Write("Default.qrf", "default");
  Write("Blue.qrf", "blue");
  Write("Amber.qrf", "amber");
  // "../styles/Blue" would lead to the existing Blue.qrf if it were simply joined to the folder,
  // so getting "default" shows that a name holding a path is turned down and not resolved.
  struct Case {
    const char* configured;
    const char* marker;
    const char* name;
  } cases[] = {
      {nullptr, "default", "Default"},
      {"", "default", "Default"},
      {"Blue", "blue", "Blue"},
      {"Missing", "default", "Default"},
      {"../styles/Blue", "default", "Default"},
      {"a/Blue", "default", "Default"},
      {"..", "default", "Default"},
      {"x\\Blue", "default", "Default"},
  };
  for (const Case& c : cases) {
    Configure(c.configured);
    EXPECT_EQ(LoadedMarker(), c.marker) << (c.configured ? c.configured : "(none)");
    EXPECT_EQ(ToUtf8(style.GetCurrentStyleName()), c.name);
  }
  // Neither the named nor the default file: the first file in order.
  std::filesystem::remove(folder + "/Default.qrf");
  // Amber.qrf was written after Blue.qrf and still wins, so the order is not that of writing.
  Configure("Missing");
  EXPECT_EQ(LoadedMarker(), "amber");
  EXPECT_EQ(ToUtf8(style.GetCurrentStyleName()), "Amber");
}

TEST_F(StyleFilesTest, FailuresLeaveThePreviousDefinition) {
  Write("Default.qrf", "default");
  Configure(nullptr);
  // A file that is no pack fails to parse; the loaded definition stays.
  WriteFile("styles/Broken.qrf", "not a resource pack");
  // Just the fact of an MException counts here; the wording of the parse error is left open.
  EXPECT_NE(Message([&] { Configure("Broken"); }), "no exception");
  EXPECT_EQ(LoadedMarker(), "default");

  // With both packs gone the folder still holds a file, but readme.txt does not count as a style.
  // The load throws, and the name and the definition from the first Configure() both survive.
  std::filesystem::remove(folder + "/Default.qrf");
  std::filesystem::remove(folder + "/Broken.qrf");
  WriteFile("styles/readme.txt", "no style");
  EXPECT_EQ(Message([&] { Configure(nullptr); }), "No styles are available. Please reinstall the software.");
  EXPECT_EQ(ToUtf8(style.GetCurrentStyleName()), "Default");
  EXPECT_EQ(LoadedMarker(), "default");
}

// Loads go through LoadStyleDefinitionFile() with a full path, so the choice by name plays no
// part. After each refused file the marker must still be "default", which shows that nothing of
// the old definition is given up before the new one is known to be usable.
TEST_F(StyleFilesTest, DefinitionsBeyondTheBoundOrCutShortLeaveThePreviousOne) {
  Write("Default.qrf", "default");
  Configure(nullptr);
  ASSERT_EQ(LoadedMarker(), "default");
  StyleDefinition whole;
  whole.rootAttributes = "marker=\"other\"";
  const std::string pack = whole.Pack();
  // A pack whose zlib index inflates far beyond any style's index.
  std::string index = "<style iconcolor=\"FFFFFFFF\" marker=\"bomb\">" + std::string(size_t(9) << 20, ' ') + "</style>";
  // compressBound() gives the worst-case size, which the buffer needs up front. compress2() then
  // overwrites size with the length really used, and the resize further down cuts the unused tail
  // that would otherwise count as index bytes.
  uLongf size = compressBound(uLong(index.size()));
  std::string deflated(size, '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(index.data()),
                      uLong(index.size()), 9),
            Z_OK);
  deflated.resize(size);
  std::string bomb;
  // The header is three 32-bit words, low byte first: 0, the size of the index and the size of the
  // data behind it, here none. A size of 0x1234 is written as 34 12 00 00.
  for (uint32_t word : {0u, uint32_t(deflated.size()), 0u})
    for (int i = 0; i < 4; ++i) bomb.push_back(static_cast<char>(word >> (8 * i)));
  bomb += deflated;
  const struct {
    const char* name;
    std::string bytes;
    uintmax_t size;  // the file is grown to this size when not 0
  } cases[] = {
      {"an index inflating beyond the bound", bomb, 0},
      {"larger than the bound", pack, uintmax_t(9) << 20},
      {"cut short", pack.substr(0, pack.size() / 2), 0},
  };
  for (const auto& c : cases) {
    const std::string path = WriteFile("other/Other.qrf", c.bytes);
    // Growing the file adds zero bytes behind a valid pack. The pack's own bytes stay intact, so
    // it is the file's size of 9 MiB that has to make the load fail.
    if (c.size != 0) std::filesystem::resize_file(path, c.size);
    EXPECT_NE(Message([&] { LoadStyleDefinitionFile(style, S(path)); }), "no exception") << c.name;
    EXPECT_EQ(LoadedMarker(), "default") << c.name;
  }
  // The same definition within the bound loads.
  LoadStyleDefinitionFile(style, S(WriteFile("other/Other.qrf", pack)));
  // Without this check the cases above could also pass because the pack itself was unusable.
  EXPECT_EQ(LoadedMarker(), "other");
}

TEST_F(StyleFilesTest, CompressedResourcesInflateOnlyToTheBound) {
  // 8 x 2^20 = 8388608, the number quoted in the expected message.
  constexpr int64_t kBound = int64_t{8} << 20;
  const auto deflate = [](const std::string& text) {
    uLongf size = compressBound(uLong(text.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
              uLong(text.size()), 9);
    out.resize(size);
    return out;
  };
  // A few kilobytes each; the second inflates beyond the bound of a whole
  // definition and is cut there, however much more it would give.
  const struct {
    const char* id;
    int64_t inflated;
    const char* message;
  } cases[] = {
      {"fits", int64_t{1} << 20, "no exception"},
      {"bomb", int64_t{9} << 20, "Decompressed data exceeds the limit of 8388608 bytes."},
  };
  StyleDefinition definition;
  for (const auto& c : cases) {
    definition.resources[c.id] = deflate(std::string(size_t(c.inflated), 'x'));
    // The attribute tells the pack that the stored bytes are deflated, so that the entry's stream
    // inflates them while it is read.
    definition.resourceAttributes[c.id] = "compressed=\"1\"";
  }
  // No exception is expected here, even with the oversized resource inside: the file itself is
  // small, and the bound is met later, when the entry is read.
  LoadStyleDefinitionFile(style, S(WriteFile("other/Packed.qrf", definition.Pack())));
  for (const auto& c : cases) {
    MResourcePack::Entry* entry = style.GetStyleResources().FindResource(MString(c.id));
    ASSERT_NE(entry, nullptr) << c.id;
    MStream& in = entry->OpenForReading();
    std::vector<uint8_t> piece(size_t(1) << 16);
    int64_t read = 0;
    EXPECT_EQ(Message([&] {
                // Reads pieces of 64 KiB until the stream ends or throws. The count lives outside
                // the lambda, so it still tells how much was handed out before an exception.
                for (int32_t n; (n = in.Read(piece.data(), int32_t(piece.size()))) > 0;) read += n;
              }),
              c.message)
        << c.id;
    if (c.inflated <= kBound) {
      EXPECT_EQ(read, c.inflated) << c.id;
    } else {
      // Only an upper limit can be checked, since bytes inflated by the call that throws are not
      // counted.
      EXPECT_LE(read, kBound) << c.id;
    }
  }
}

TEST_F(StyleFilesTest, TheStylesFolderFallsBackToTheCommonOne) {
  const char* saved = std::getenv("XDG_DATA_DIRS");
  // The text is copied before setenv() runs, because setenv() may invalidate what getenv()
  // returned. Afterwards the pointer itself is only tested for null.
  const std::string savedText = saved ? saved : "";
  ::setenv("XDG_DATA_DIRS", (Home() + "/common").c_str(), 1);
  // A fresh style, because SetUp() has already given the fixture's style a folder of its own.
  MTexturedStyle plain;
  const std::string common = ToUtf8(JoinPath(MFile::GetSystemPath(MFile::kData), MString("MTexturedStyles")));
  const std::string user = ToUtf8(JoinPath(MFile::GetSystemPath(MFile::kUserData), MString("MTexturedStyles")));
  // Neither exists: the common one all the same.
  EXPECT_EQ(ToUtf8(plain.GetStylesFolderName()), common);
  // The same object now answers differently, so the folder is looked for on each call and not
  // remembered from the first one.
  std::filesystem::create_directories(user);
  EXPECT_EQ(ToUtf8(plain.GetStylesFolderName()), user);
  // A folder set explicitly is returned as given, ahead of the user's folder that exists by now.
  plain.SetStylesFolder(MString("/elsewhere"));
  EXPECT_EQ(ToUtf8(plain.GetStylesFolderName()), "/elsewhere");
  // A variable that was not set is removed again and not left empty, so that later tests in this
  // process find the environment unchanged.
  if (saved)
    ::setenv("XDG_DATA_DIRS", savedText.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_DIRS");
}

// The loaded definition installed under a name: into the user's folder,
// unless a style of that name is there or the common folder, in use for
// want of a user's folder, holds styles of its own.
TEST_F(StyleFilesTest, TheDefinitionIsInstalledUnderANameOnlyWhereItHidesNothing) {
  const char* saved = std::getenv("XDG_DATA_DIRS");
  const std::string savedText = saved ? saved : "";
  ::setenv("XDG_DATA_DIRS", (Home() + "/common").c_str(), 1);
  const std::string common = ToUtf8(JoinPath(MFile::GetSystemPath(MFile::kData), MString("MTexturedStyles")));
  const std::string user = ToUtf8(JoinPath(MFile::GetSystemPath(MFile::kUserData), MString("MTexturedStyles")));
  StyleDefinition d;
  d.rootAttributes = "marker=\"mine\"";
  d.WriteTo(Home() + "/mine.qrf");
  // No styles folder is set on this one, so installing has to find its target from the system
  // paths prepared above.
  MTexturedStyle own;
  {
    MStdFileStream file(S(Home() + "/mine.qrf"), MStdFileStream::kRead);
    own.Load(file);
  }
  const MString name("Default (light)");
  std::filesystem::create_directories(common);
  d.WriteTo(common + "/Other.qrf");
  // There is no user's folder yet, so the common one is in use, and Other.qrf in it would be
  // hidden by a new user's folder. The refusal must also leave no empty user's folder behind, as
  // that alone would hide it.
  EXPECT_FALSE(own.InstallDefinitionAs(name));
  EXPECT_FALSE(std::filesystem::exists(user));

  std::filesystem::remove(common + "/Other.qrf");
  // The common folder exists but is empty now, so nothing can be hidden, and the user's folder is
  // created on the way.
  EXPECT_TRUE(own.InstallDefinitionAs(name));
  ASSERT_TRUE(std::filesystem::is_regular_file(user + "/Default (light).qrf"));
  // Nothing else is left there (no partial file).
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(user), std::filesystem::directory_iterator()), 1);
  MTexturedStyle reader;
  MStdFileStream file(S(user + "/Default (light).qrf"), MStdFileStream::kRead);
  reader.Load(file);
  EXPECT_EQ(Attribute(reader.GetStyleResources(), "marker"), "mine");

  // The first refusal is due to the file just installed. For the second name no file exists at the
  // place it points to, so it is the path in the name that is refused.
  EXPECT_FALSE(own.InstallDefinitionAs(name));
  EXPECT_FALSE(own.InstallDefinitionAs(MString("../Default (light)")));
  EXPECT_FALSE(own.InstallDefinitionAs(MString()));
  if (saved)
    ::setenv("XDG_DATA_DIRS", savedText.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_DIRS");
}

// Two instances opening their first editor at once: the first writer is
// held inside its write while the second installs the same style whole.
// Each writes through a file of its own, so both succeed and what stays is
// one whole definition, with nothing beside it.
TEST_F(StyleFilesTest, TwoWritersInstallingTheSameStyleAtOnceBothSucceed) {
  // Save() is the point at which the definition is written, so holding it there keeps an install
  // half done for as long as the test wants. Both promises can be set just once, so an object of
  // this class can be saved a single time.
  class HeldStyle : public MTexturedStyle {
   public:
    void Save(MStream& stream) override {
      entered.set_value();
      resume.get_future().wait();
      MTexturedStyle::Save(stream);
    }
    std::promise<void> entered;
    std::promise<void> resume;
  };
  StyleDefinition d;
  d.rootAttributes = "marker=\"mine\"";
  d.WriteTo(Home() + "/mine.qrf");
  HeldStyle first;
  MTexturedStyle second;
  // The cast gives both list elements the same pointer type, without which the braced list has no
  // common type to deduce.
  for (MTexturedStyle* writer : {static_cast<MTexturedStyle*>(&first), &second}) {
    MStdFileStream file(S(Home() + "/mine.qrf"), MStdFileStream::kRead);
    writer->Load(file);
    writer->SetStylesFolder(S(folder));
  }
  const MString name("Default (light)");
  std::string firstError = "no exception";
  bool firstWrote = false;
  // Message() has to sit inside the thread's function: an exception leaving a std::thread ends the
  // process. Both results are written by the thread and read only after join(), so they need no
  // lock.
  std::thread held([&] { firstError = Message([&] { firstWrote = first.InstallDefinitionAs(name); }); });
  // Waits until the first writer is inside Save(). Without it the second install could finish
  // before the first begins, and the first would then find the style already there.
  first.entered.get_future().wait();
  EXPECT_EQ(Message([&] { EXPECT_TRUE(second.InstallDefinitionAs(name)); }), "no exception");
  // Must come before join(), or both threads would wait for ever. The check above is an EXPECT for
  // the same reason: returning early from the test would destroy a thread that is still joinable,
  // which ends the process.
  first.resume.set_value();
  held.join();
  EXPECT_EQ(firstError, "no exception");
  EXPECT_TRUE(firstWrote);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path().filename());
  EXPECT_EQ(files, std::vector<std::string>{"Default (light).qrf"});
  MTexturedStyle reader;
  MStdFileStream file(S(folder + "/Default (light).qrf"), MStdFileStream::kRead);
  reader.Load(file);
  EXPECT_EQ(Attribute(reader.GetStyleResources(), "marker"), "mine");
}

TEST_F(StyleFilesTest, ConfigurationIsWrittenIntoTheDefinitionAndStoredBack) {
  Write("Default.qrf", "default");
  MXMLItem configuration(MString("StyleConfiguration"));
  configuration.SetAttribute(MString("maincolor2"), MString("11223344"));
  configuration.SetAttribute(MString("ResizeX"), MString("1.25"));
  configuration.SetAttribute(MString("ResizeY"), MString("1.1"));
  // This configuration names no style, so Default.qrf is loaded first and the attributes are then
  // written into its root.
  style.LoadConfiguration(configuration);
  MXMLItem& root = style.GetStyleResources();
  EXPECT_EQ(Attribute(root, "maincolor2"), "11223344");
  EXPECT_EQ(Attribute(root, "maincolor1"), "(absent)");
  // Turns the root's attributes into the style's fields. The eight hex digits are read as red,
  // green, blue and alpha, so "11223344" gives 0x11, 0x22, 0x33, 0x44; the absent maincolor1
  // becomes opaque white.
  style.LoadDefinition(nullptr);
  EXPECT_EQ(style.mainColors[2], MColor::FromRGBA(0x11, 0x22, 0x33, 0x44));
  EXPECT_EQ(style.mainColors[1], MColor::FromRGBA(255, 255, 255, 255));

  // Storing needs every main colour in the definition.
  MXMLItem partial(MString("StyleConfiguration"));
  EXPECT_EQ(Message([&] { style.StoreConfiguration(partial); }), "Could not find required attribute (maincolor0).");
  // Together with the maincolor2 from the configuration these complete the four colours that
  // storing asks for.
  for (const char* key : {"maincolor0", "maincolor1", "maincolor3"}) root.SetAttribute(MString(key), MString("FF0000"));
  MXMLItem stored(MString("StyleConfiguration"));
  // An attribute the style knows nothing about shows that storing adds to the item and does not
  // clear it first.
  stored.SetAttribute(MString("own"), MString("kept"));
  style.StoreConfiguration(stored);
  EXPECT_EQ(Attribute(stored, "ResizeX"), "1.25");
  EXPECT_EQ(Attribute(stored, "ResizeY"), "1.1");
  EXPECT_EQ(Attribute(stored, "maincolor2"), "11223344");
  EXPECT_EQ(Attribute(stored, "Style"), "Default");
  EXPECT_EQ(Attribute(stored, "own"), "kept");

  // An empty configuration keeps the colours and sets both factors to 1.
  MXMLItem empty(MString("StyleConfiguration"));
  // The qualified call runs MBaseStyle's version directly, without virtual dispatch. The checks
  // that follow need the definition with its edited colours to stay in place.
  style.MBaseStyle::LoadConfiguration(empty);
  EXPECT_EQ(Attribute(root, "maincolor2"), "11223344");
  EXPECT_EQ(Attribute(root, "ResizeX"), "1");
  EXPECT_EQ(Attribute(root, "ResizeY"), "1");
  // A factor that is no usable number is stored as 1, a huge one held.
  MXMLItem odd(MString("StyleConfiguration"));
  odd.SetAttribute(MString("ResizeX"), MString("-3"));
  odd.SetAttribute(MString("ResizeY"), MString("1e300"));
  style.MBaseStyle::LoadConfiguration(odd);
  EXPECT_EQ(Attribute(root, "ResizeX"), "1");
  EXPECT_EQ(Attribute(root, "ResizeY"), "4");

  MTexturedStyle unloaded;
  EXPECT_EQ(Message([&] { unloaded.StoreConfiguration(stored); }), "Style resources have not been loaded.");
}

// The fallback definition: the module's "mstyle" resource, else the file
// beside the module, else in the current folder.
class FallbackDefinitionTest : public StyleFilesTest {
 protected:
  // The working directory goes back before the base class tears down, because after EnterFolder()
  // it lies inside the temporary home. An empty savedDirectory means that it was not changed.
  void TearDown() override {
    if (!savedDirectory.empty()) (void)::chdir(savedDirectory.c_str());
    StyleFilesTest::TearDown();
  }
  // A module pack holding the definition as "mstyle", deflated or not.
  void PackIntoModule(const std::string& definition, bool compressed) {
    std::string bytes = definition;
    if (compressed) {
      uLongf size = compressBound(uLong(definition.size()));
      bytes.resize(size);
      ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(bytes.data()), &size,
                          reinterpret_cast<const Bytef*>(definition.data()), uLong(definition.size()), 9),
                Z_OK);
      bytes.resize(size);
    }
    // The index is plain XML here, while the index built in the bounds test is deflated under the
    // same kind of header. The id is spelled "MStyle" although it is looked up as "mstyle", so the
    // lookup must ignore case. The offset counts from the start of the data behind the index.
    const std::string index = "<solution><resources><resource id=\"MStyle\" offset=\"0\" size=\"" +
                              std::to_string(bytes.size()) + "\" compressed=\"" + (compressed ? "1" : "0") +
                              "\"/></resources></solution>";
    std::string pack;
    for (uint32_t word : {0u, uint32_t(index.size()), uint32_t(bytes.size())})
      for (int i = 0; i < 4; ++i) pack.push_back(static_cast<char>(word >> (8 * i)));
    pack += index + bytes;
    MMemoryStream stream;
    stream.Write(reinterpret_cast<const uint8_t*>(pack.data()), int32_t(pack.size()));
    // Writing leaves the position at the end, so the stream is rewound before the pack is read
    // from it.
    stream.Seek(0, MStream::kFromBeginning);
    module.GetResources().LoadFromStream(stream);
  }
  // A context on the off-screen backend with a textured style of its own
  // making; its style loads the fallback definition.
  std::string MakeContext(MStyle* contextStyle = nullptr) {
    // With a null contextStyle the context makes its own style. The marker is copied out because
    // the context is gone when the lambda ends; if the constructor throws, the marker keeps its
    // earlier value.
    return Message([&] {
      MWindows context(&module, contextStyle, new MNativeWindowSystem(std::make_unique<platform::offscreen_backend>()));
      auto* textured = dynamic_cast<MTexturedStyle*>(context.GetStyle());
      ASSERT_NE(textured, nullptr);
      marker = Attribute(textured->GetStyleResources(), "marker");
    });
  }
  // Call it once per test: a second call would save the folder entered first, and TearDown() would
  // not get back to the original one.
  void EnterFolder(const std::string& path) {
    savedDirectory = std::filesystem::current_path().string();
    std::filesystem::create_directories(path);
    ASSERT_EQ(::chdir(path.c_str()), 0);
  }

  std::string marker;
  std::string savedDirectory;
};

TEST_F(FallbackDefinitionTest, TheModuleResourceInflatedOrPlain) {
  StyleDefinition d;
  d.rootAttributes = "marker=\"deflated\"";
  PackIntoModule(d.Pack(), true);
  EXPECT_EQ(MakeContext(), "no exception");
  EXPECT_EQ(marker, "deflated");

  d.rootAttributes = "marker=\"plain\"";
  PackIntoModule(d.Pack(), false);
  // Read once already: the resource is read again from its start.
  module.GetResources().FindResource(MString("mstyle"))->GetMemoryStream().Seek(7, MStream::kFromBeginning);
  // The stream was left at byte 7, in the middle of the 12-byte header, so a load that went on
  // from the current position could not succeed.
  EXPECT_EQ(MakeContext(), "no exception");
  EXPECT_EQ(marker, "plain");
}

TEST_F(FallbackDefinitionTest, TheFileBesideTheModuleThenInTheCurrentFolder) {
  EnterFolder(Home() + "/work");
  // The library file itself is not created; its path serves to tell which folder counts as beside
  // the module.
  module.SetPath(S(Home() + "/lib/Vellisant.so"));
  EXPECT_EQ(MakeContext(), "No style definition has been found.");

  StyleDefinition d;
  d.rootAttributes = "marker=\"current\"";
  d.WriteTo(Home() + "/work/mstyle.qrf");
  EXPECT_EQ(MakeContext(), "no exception");
  EXPECT_EQ(marker, "current");
  // The file in the current folder is still there, so this result shows the order of the two
  // places.
  d.rootAttributes = "marker=\"beside\"";
  d.WriteTo(Home() + "/lib/mstyle.qrf");
  EXPECT_EQ(MakeContext(), "no exception");
  EXPECT_EQ(marker, "beside");
}

TEST_F(FallbackDefinitionTest, AFileBesideTheModuleWinsOverItsResourceUnlessItDoesNotLoad) {
  StyleDefinition d;
  d.rootAttributes = "marker=\"resource\"";
  PackIntoModule(d.Pack(), true);
  module.SetPath(S(Home() + "/lib/Vellisant.so"));
  std::filesystem::create_directories(Home() + "/lib");
  d.rootAttributes = "marker=\"beside\"";
  d.WriteTo(Home() + "/lib/mstyle.qrf");
  // Both sources are in place and valid here, so the marker shows which one is tried first.
  EXPECT_EQ(MakeContext(), "no exception");
  EXPECT_EQ(marker, "beside");
  WriteFile("lib/mstyle.qrf", "not a resource pack");
  EXPECT_EQ(MakeContext(), "no exception");
  EXPECT_EQ(marker, "resource");
  // Nor does a FIFO (whose open would wait for a writer), a device or a
  // file beyond the bound: the resource, at once.
  for (vellisant::test::HostileFile kind : vellisant::test::kHostileFiles) {
    SCOPED_TRACE(vellisant::test::NameOf(kind));
    const std::string beside = Home() + "/lib/mstyle.qrf";
    vellisant::test::MakeHostileFile(beside, kind);
    // The marker already reads "resource" from the check before. Uncleared, it would let a context
    // that failed to load anything pass.
    marker.clear();
    vellisant::test::ExpectEndsWithin(beside, [&] { EXPECT_EQ(MakeContext(), "no exception"); });
    EXPECT_EQ(marker, "resource");
  }
}

// A library copied alone: nothing beside it, nothing in the current folder,
// and its own pack gives the definition the build made.
TEST_F(FallbackDefinitionTest, TheLibrarysOwnPackCarriesTheBuildsDefinition) {
  EnterFolder(Home() + "/work");
  module.SetPath(S(Home() + "/lib/Vellisant.so"));
  MMemoryStream builtIn;
  // The cast only satisfies the parameter type. The array is const, so nothing may be written
  // through this stream.
  builtIn.AttachBuffer(const_cast<uint8_t*>(gBuiltInResourcePack), static_cast<int32_t>(gBuiltInResourcePackSize));
  module.GetResources().LoadFromMemory(builtIn);

  MTexturedStyle fromFile;
  MStdFileStream file(MString(VELLISANT_STYLE_FILE), MStdFileStream::kRead);
  fromFile.Load(file);
  MWindows context(&module, nullptr, new MNativeWindowSystem(std::make_unique<platform::offscreen_backend>()));
  auto* style = dynamic_cast<MTexturedStyle*>(context.GetStyle());
  ASSERT_NE(style, nullptr);
  MResourcePack& loaded = style->GetStyleResources();
  MResourcePack& built = fromFile.GetStyleResources();
  EXPECT_EQ(loaded.GetEntryCount(), built.GetEntryCount());
  ASSERT_EQ(loaded.GetBlobSize(), built.GetBlobSize());
  // The size check above has to be an ASSERT: std::equal() takes its length from the first blob
  // alone and would read past the end of a shorter second one.
  EXPECT_TRUE(std::equal(loaded.GetBlob(), loaded.GetBlob() + loaded.GetBlobSize(), built.GetBlob()));
  EXPECT_EQ(Attribute(loaded, "iconcolor"), Attribute(built, "iconcolor"));
}

// The definition the build makes, at the factors users pick.
TEST_F(FallbackDefinitionTest, TheDefaultDefinitionLoads) {
  for (const char* factor : {"1", "1.5"}) {
    MTexturedStyle defaultStyle;
    MStdFileStream file(MString(VELLISANT_STYLE_FILE), MStdFileStream::kRead);
    defaultStyle.Load(file);
    MXMLItem configuration(MString("StyleConfiguration"));
    configuration.SetAttribute(MString("ResizeX"), MString(factor));
    configuration.SetAttribute(MString("ResizeY"), MString(factor));
    // Puts the factors into the definition's root, from where LoadDefinition() takes them, so the
    // order of the two calls matters.
    defaultStyle.MBaseStyle::LoadConfiguration(configuration);
    EXPECT_EQ(Message([&] { defaultStyle.LoadDefinition(nullptr); }), "no exception") << factor;
    // One sample of each kind of resource: a font, a cursor, a text height, an icon and the
    // bitmaps of a knob. They show that the definition was really turned into usable objects and
    // did not merely parse.
    EXPECT_NE(defaultStyle.GetFont(MStdFont::Normal, nullptr, 0)->GetFace(), nullptr);
    EXPECT_NE(defaultStyle.GetCursor(MStdCursor::Arrow)->image, nullptr);
    EXPECT_GT(defaultStyle.GetCaptionHeight(MControlType::Window, MCaptionType::Normal, true), 0);
    EXPECT_GT(defaultStyle.GetIcon(MStdIcon::Close, nullptr, 0)->GetWidth(), 1);
    EXPECT_GT(defaultStyle.knob.valueButton.images[0].bitmaps.size(), 0u);
  }
}

// A window lock that knows which locks this test holds exclusively.
std::vector<MSynchronizationObject*> gHeld;

// Adds itself to the list once the base class has recorded an exclusive acquisition, and leaves it
// before the base class releases, so the list does not name a lock already given up. Each
// exclusive release needs its recorded acquisition, since erasing a lock that is not found is
// undefined. The list has no protection of its own, so these locks belong on one thread.
class RecordingLock : public MERWLock {
 protected:
  void RecordAcquired(uint32_t mode) override {
    MERWLock::RecordAcquired(mode);
    if (mode == kExclusive) gHeld.push_back(this);
  }
  bool Release(uint32_t mode) override {
    if (mode == kExclusive) gHeld.erase(std::find(gHeld.begin(), gHeld.end(), this));
    return MERWLock::Release(mode);
  }
};

class Window : public MControlBase {
 public:
  // A null style means that the window follows the context's default style.
  Window(MStyle* own, std::vector<Window*>& log) : MControlBase(nullptr, MString()), log_(log) {
    style = own;
    windowLock = new RecordingLock;
  }
  // Replaces the real work by a note in the shared log. The held locks are copied at this moment,
  // because the list has changed again by the time the test looks at it.
  void InvalidateMinimalSize() override {
    log_.push_back(this);
    heldOnUpdate = gHeld;
  }
  std::vector<MSynchronizationObject*> heldOnUpdate;

 private:
  std::vector<Window*>& log_;
};

TEST(UpdateWindowsOfStyleTest, OnlyTheWindowsOfTheStyleEachUnderItsOwnLock) {
  auto* contextStyle = new TestStyle;
  TestStyle other;
  MWindows context(nullptr, contextStyle, new MNativeWindowSystem(std::make_unique<platform::offscreen_backend>()));
  std::vector<Window*> log;
  Window byDefault(nullptr, log), ofOther(&other, log), ofContext(contextStyle, log);
  // The order of adding is the order expected in the log.
  for (Window* w : {&byDefault, &ofOther, &ofContext}) context.AddWindow(w);

  context.UpdateWindowsOfStyle(contextStyle);
  EXPECT_EQ(log, (std::vector<Window*>{&byDefault, &ofContext}));
  // Exactly one lock in each list shows two things: the window's own lock is held during its
  // update, and the lock of the window before has been released by then.
  EXPECT_EQ(byDefault.heldOnUpdate, (std::vector<MSynchronizationObject*>{byDefault.windowLock}));
  EXPECT_EQ(ofContext.heldOnUpdate, (std::vector<MSynchronizationObject*>{ofContext.windowLock}));
  EXPECT_TRUE(gHeld.empty());
  log.clear();
  context.UpdateWindowsOfStyle(nullptr);  // the default style
  EXPECT_EQ(log, (std::vector<Window*>{&byDefault, &ofContext}));
  log.clear();
  context.UpdateWindowsOfStyle(&other);
  EXPECT_EQ(log, (std::vector<Window*>{&ofOther}));
  // The windows are locals declared after the context and are destroyed before it, so they are
  // taken out while they still exist.
  for (Window* w : {&byDefault, &ofOther, &ofContext}) context.RemoveWindow(w);
}

}  // namespace
}  // namespace vellisant::test
