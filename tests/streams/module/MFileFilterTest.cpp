/*
 * Checks how file filters are built from a semicolon-separated text, shown as captions in a list
 * and removed, and how MFile strips an extension from a name. Build yields a description with
 * sorted extensions; GetFileFilterItemText takes a list and an index and turns that filter into a
 * caption.
 */
#include "streams/MEncoding.h"
#include "streams/module/MFile.h"
#include "streams/module/MFileFilter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string Text(const MString& text) { return ToUTF8String(text); }

// Keeps the filter's own order, so comparing the result also checks the sorting.
std::vector<std::string> Extensions(const MFileFilter& filter) {
  std::vector<std::string> result;
  for (int32_t i = 0; i < filter.extensions.GetCount(); ++i) result.push_back(Text(filter.extensions[i]));
  return result;
}

TEST(MFileFilterTest, BuildSplitsAtSemicolonsSkipsEmptyPartsAndSorts) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"wav;;mp3;", {"mp3", "wav"}}, {"wav;mp3", {"mp3", "wav"}}, {";htm", {"htm"}}, {"", {}}, {";;", {}},
  };
  for (const Case& c : cases) {
    const MFileFilter filter = MFileFilter::Build("Audio files", c.text);
    EXPECT_EQ(Extensions(filter), c.expected) << c.text;
    EXPECT_EQ(Text(filter.description), "Audio files");
  }
}

TEST(MFileFilterTest, DefaultExtensionIsTheFirstSortedOneOrEmpty) {
  // "wav" is written first, but sorting puts "mp3" in front, so the default does not follow the
  // order in the text.
  EXPECT_EQ(Text(MFileFilter::Build("Audio files", "wav;mp3").GetDefaultExtension()), "mp3");
  EXPECT_EQ(Text(MFileFilter::Build("Any", "").GetDefaultExtension()), "");
}

TEST(MFileFilterTest, CaptionJoinsExtensionsOrShowsTheDescriptionAlone) {
  MFileFilter audio = MFileFilter::Build("Audio files", "wav;;mp3;");
  // These filters are filled by hand instead of by Build, which skips empty parts and so could not
  // give the single empty extension of oneEmpty. That one gets no parentheses, the same as a
  // filter without extensions.
  MFileFilter htm{"HTM files", {}};
  htm.extensions.Add("htm");
  MFileFilter none{"All files", {}};
  MFileFilter oneEmpty{"Odd files", {}};
  oneEmpty.extensions.Add("");
  MFileFilter abc{"Letters", {}};
  abc.extensions.Add("a");
  abc.extensions.Add("b");
  abc.extensions.Add("c");
  MFileFilterList list;
  // The list is given addresses, so the filters must live as long as it is used.
  for (const MFileFilter* filter : {&audio, &htm, &none, &oneEmpty, &abc}) list.Add(filter);

  const char* expected[] = {"Audio files (mp3;wav)", "HTM files (htm)", "All files", "Odd files", "Letters (a;b;c)"};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(Text(GetFileFilterItemText(&list, i)), expected[i]) << i;
}

TEST(MFileFilterTest, CaptionIsEmptyWithoutListOrOutsideIt) {
  MFileFilter a = MFileFilter::Build("A", "a");
  MFileFilter b = MFileFilter::Build("B", "b");
  MFileFilterList two;
  two.Add(&a);
  two.Add(&b);
  for (int32_t index : {0, 1, 5, -1}) EXPECT_EQ(Text(GetFileFilterItemText(nullptr, index)), "") << index;
  EXPECT_EQ(Text(GetFileFilterItemText(&two, 5)), "");
  EXPECT_EQ(Text(GetFileFilterItemText(&two, -1)), "");
  // With two entries, index 2 is the first one outside.
  EXPECT_EQ(Text(GetFileFilterItemText(&two, 2)), "");
}

TEST(MFileFilterTest, DeleteFileFiltersEmptiesTheList) {
  MFileFilterList list;
  list.Add(new MFileFilter(MFileFilter::Build("Audio files", "wav;mp3")));
  list.Add(new MFileFilter(MFileFilter::Build("Presets", "mpresets")));
  DeleteFileFilters(list);
  EXPECT_EQ(list.GetCount(), 0);
  // The capacity drops to zero as well, so the list gives up its storage. A second call on the
  // emptied list changes nothing.
  EXPECT_EQ(list.GetCapacity(), 0);
  DeleteFileFilters(list);
  EXPECT_EQ(list.GetCount(), 0);
}

// Just the last extension goes, so "a.b.txt" keeps ".b". A dot in a folder's name does not count:
// "/x.d/notes" has no extension and stays whole.
TEST(MFileFilterTest, RemoveExtensionDropsTheExtensionAndItsDot) {
  const std::pair<const char*, const char*> cases[] = {
      {"index.htm", "index"}, {"notes", "notes"}, {"a.b.txt", "a.b"}, {"/x.d/notes", "/x.d/notes"}};
  for (const auto& [name, expected] : cases) EXPECT_EQ(Text(MFile::RemoveExtension(name)), expected) << name;
}

}  // namespace
