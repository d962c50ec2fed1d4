#pragma once
// The system's fonts as fontconfig knows them: the folders its fonts.conf
// names, read from its cache (no font file is opened), and the families its
// configuration binds to a name.
//
// Threads: any; fontconfig guards its own configuration.

#include <string>
#include <utility>
#include <vector>

class MSystemFontLookup {
 public:
  struct Face {
    std::string file;
    // Each family fontconfig gives the face with the style given beside it
    // (the typographic pair first, then the legacy one), in UTF-8.
    std::vector<std::pair<std::string, std::string>> names;
    bool bold = false;    // bold weight or heavier
    bool italic = false;  // italic or oblique
  };

  // Every face fontconfig lists that is the first face of its file;
  // nothing when fontconfig has no configuration.
  static std::vector<Face> ListFaces();
  // The families fontconfig's configuration puts in the place of `family`
  // with a strong binding (metric-compatible aliases, a user's own), in
  // its order, `family` itself left out. Its weak defaults (the generic
  // families every name falls back to) are not among them.
  static std::vector<std::string> StrongSubstitutes(const std::string& family);
};
