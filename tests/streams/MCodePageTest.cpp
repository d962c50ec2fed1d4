/*
 * The code page tables behind the 8-bit encodings are checked for unique names, for the number of
 * unassigned bytes in each page and for selected characters. Find picks a page by its first name,
 * and the tests then read its table directly, without going through a codec. The expected numbers
 * are fixed here, so adding a page, a name or a mapping means changing them too.
 */
#include "streams/MCodePage.h"

#include <cctype>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// Compares the first name only, with case counting, and returns null when no page has it. Callers
// assert on that before they use the page.
const MEncoding::CodePage* Find(const char* name) {
  const MEncoding::CodePage* pages = MEncoding::GetCodePages();
  for (int i = 0; i < MEncoding::kCodePageCount; ++i) {
    if (std::string(pages[i].names[0]) == name) {
      return &pages[i];
    }
  }
  return nullptr;
}

int CountUnassigned(const MEncoding::CodePage& page) {
  int count = 0;
  for (char16_t c : page.table) {
    // U+FFFD stands for a byte with no character; the comparison adds 1 for each.
    count += c == 0xFFFD;
  }
  return count;
}

TEST(MCodePageTest, NamesAreUniqueIgnoringCaseAndNumberSeventyTwo) {
  std::set<std::string> seen;
  int total = 0;
  const MEncoding::CodePage* pages = MEncoding::GetCodePages();
  for (int i = 0; i < MEncoding::kCodePageCount; ++i) {
    for (const char* name : pages[i].names) {
      // A null entry ends the names of a page that has fewer than the array can hold.
      if (name == nullptr) {
        break;
      }
      std::string lower(name);
      // The cast to unsigned char matters because std::tolower is undefined for negative values
      // other than EOF.
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // insert reports false when the lower-case form is already present, so two names differing
      // only in case count as a clash, even across pages.
      EXPECT_TRUE(seen.insert(lower).second) << name;
      ++total;
    }
  }
  EXPECT_EQ(total, 72);
  EXPECT_STREQ(pages[0].names[0], "KOI8-R");
  // Index 27 is the last of the 28 pages; with the check on page 0 it pins both ends of the order.
  EXPECT_STREQ(pages[27].names[0], "roman8");
}

TEST(MCodePageTest, UnassignedBytesMatchTheEditionsInUse) {
  struct Row {
    const char* name;
    int unassigned;
  };
  // Counts of the published mappings, plus the older editions kept for
  // ISO 8859-7 (no euro, drachma, ypogegrammeni), ISO 8859-8 (no LRM/RLM)
  // and Roman-8 (no 0x80..0x9F, no 0xFF).
  const Row rows[] = {
      {"KOI8-R", 0},        {"KOI8-U", 0},       {"ISO-8859-2", 0},     {"ISO-8859-3", 7},      {"ISO-8859-4", 0},
      {"ISO-8859-5", 0},    {"ISO-8859-6", 45},  {"ISO-8859-7", 3 + 3}, {"ISO-8859-8", 36 + 2}, {"ISO-8859-9", 0},
      {"ISO-8859-10", 0},   {"ISO-8859-13", 0},  {"ISO-8859-14", 0},    {"ISO-8859-16", 0},     {"IBM850", 0},
      {"IBM874", 31},       {"IBM866", 0},       {"windows-1250", 5},   {"windows-1251", 1},    {"windows-1252", 5},
      {"windows-1253", 17}, {"windows-1254", 7}, {"windows-1255", 23},  {"windows-1256", 0},    {"windows-1257", 12},
      {"windows-1258", 9},  {"Apple Roman", 0},  {"roman8", 33},
  };
  // A page added without a row of its own fails here instead of going unchecked.
  ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), static_cast<size_t>(MEncoding::kCodePageCount));
  for (const Row& row : rows) {
    const MEncoding::CodePage* page = Find(row.name);
    ASSERT_NE(page, nullptr) << row.name;
    EXPECT_EQ(CountUnassigned(*page), row.unassigned) << row.name;
  }
}

TEST(MCodePageTest, KnownCharactersAndOverrides) {
  struct Row {
    const char* name;
    int byte;
    char16_t character;
  };
  const Row rows[] = {
      {"KOI8-R", 0xC0, 0x044E},      {"windows-1252", 0x80, 0x20AC}, {"windows-1252", 0xFC, 0x00FC},
      {"ISO-8859-3", 0xA5, 0xFFFD},  {"ISO-8859-8", 0xAF, 0x203E},   {"ISO-8859-8", 0xFD, 0xFFFD},
      {"ISO-8859-7", 0xA4, 0xFFFD},  {"ISO-8859-7", 0xA1, 0x2018},   {"windows-1251", 0x98, 0xFFFD},
      {"Apple Roman", 0xDB, 0x20AC}, {"Apple Roman", 0xF0, 0xF8FF},  {"roman8", 0x80, 0xFFFD},
      {"roman8", 0xFF, 0xFFFD},      {"roman8", 0xA1, 0x00C0},       {"IBM874", 0x80, 0x20AC},
      {"ISO-8859-2", 0xA1, 0x0104},
  };
  for (const Row& row : rows) {
    const MEncoding::CodePage* page = Find(row.name);
    ASSERT_NE(page, nullptr) << row.name;
    // The table starts at byte 0x80, so 0xC0 is entry 64. A row with a lower byte would index
    // before the table.
    EXPECT_EQ(page->table[row.byte - 0x80], row.character) << row.name << " " << row.byte;
  }
}

}  // namespace
