#include "graphics/MSystemFontLookup.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <strings.h>

namespace {

// Fontconfig stays loaded for the life of the process, as a host's own
// would: the configuration and caches it makes once are never freed, so a
// plug-in library unloaded and loaded again must find them still there
// rather than make them anew each time.
void KeepFontconfigLoaded() {
  static void* const kept = ::dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  (void)kept;
}

// The current configuration with a reference of its own, so that a host
// replacing it meanwhile does not pull it away.
struct Configuration {
  Configuration() : config((KeepFontconfigLoaded(), FcConfigReference(nullptr))) {}
  ~Configuration() {
    if (config != nullptr) FcConfigDestroy(config);
  }
  Configuration(const Configuration&) = delete;
  Configuration& operator=(const Configuration&) = delete;
  FcConfig* config;
};

const char* StringAt(FcPattern* pattern, const char* object, int index) {
  FcChar8* value = nullptr;
  return FcPatternGetString(pattern, object, index, &value) == FcResultMatch ? reinterpret_cast<const char*>(value)
                                                                             : nullptr;
}

}  // namespace

std::vector<MSystemFontLookup::Face> MSystemFontLookup::ListFaces() {
  std::vector<Face> faces;
  const Configuration current;
  if (current.config == nullptr) return faces;
  const std::unique_ptr<FcPattern, void (*)(FcPattern*)> all(FcPatternCreate(), &FcPatternDestroy);
  const std::unique_ptr<FcObjectSet, void (*)(FcObjectSet*)> objects(
      FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr), &FcObjectSetDestroy);
  if (all == nullptr || objects == nullptr) return faces;
  const std::unique_ptr<FcFontSet, void (*)(FcFontSet*)> set(FcFontList(current.config, all.get(), objects.get()),
                                                             &FcFontSetDestroy);
  if (set == nullptr) return faces;
  faces.reserve(static_cast<std::size_t>(set->nfont));
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* pattern = set->fonts[i];
    const char* file = StringAt(pattern, FC_FILE, 0);
    int index = 0;
    // Faces beyond a collection's first and the named instances of a
    // variable font are not what a file's face 0 opens.
    if (file == nullptr || (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) == FcResultMatch && index != 0)) {
      continue;
    }
    Face face;
    face.file = file;
    for (int k = 0;; ++k) {
      const char* family = StringAt(pattern, FC_FAMILY, k);
      if (family == nullptr) break;
      const char* style = StringAt(pattern, FC_STYLE, k);
      // A family without a style of its own beside it has only the first.
      if (style == nullptr && k > 0) break;
      face.names.emplace_back(family, style != nullptr ? style : "");
    }
    if (face.names.empty()) continue;
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
    face.bold = weight >= FC_WEIGHT_BOLD;
    face.italic = slant != FC_SLANT_ROMAN;
    faces.push_back(std::move(face));
  }
  return faces;
}

std::vector<std::string> MSystemFontLookup::StrongSubstitutes(const std::string& family) {
  std::vector<std::string> families;
  const Configuration current;
  if (current.config == nullptr || family.empty()) return families;
  const std::unique_ptr<FcPattern, void (*)(FcPattern*)> pattern(FcPatternCreate(), &FcPatternDestroy);
  if (pattern == nullptr ||
      !FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str())) ||
      !FcConfigSubstitute(current.config, pattern.get(), FcMatchPattern)) {
    return families;
  }
  FcValue value;
  FcValueBinding binding = FcValueBindingWeak;
  for (int k = 0; FcPatternGetWithBinding(pattern.get(), FC_FAMILY, k, &value, &binding) == FcResultMatch; ++k) {
    if (binding == FcValueBindingWeak || value.type != FcTypeString) continue;
    const char* name = reinterpret_cast<const char*>(value.u.s);
    if (::strcasecmp(name, family.c_str()) == 0) continue;
    bool seen = false;
    for (const std::string& earlier : families) seen = seen || ::strcasecmp(earlier.c_str(), name) == 0;
    if (!seen) families.emplace_back(name);
  }
  return families;
}
