/*
 * Loads and saves a small XML settings tree so that a caller ends up with a usable one. A load
 * parses into a local document and copies it out once the root name has matched; a failed load
 * fills in the default attributes instead. Saving adds no guard of its own, so an exception from
 * the writer reaches the caller.
 */
#include "product/MStyleConfiguration.h"

#include "foundation/MException.h"
#include "presets/MPresetStore.h"
#include "streams/xml/MXMLBoundedLoad.h"

MString StyleConfigurationPath(const MModule& module) {
  return module.GetOwnDataPath() + MString("/") + MString(kStyleConfigurationFile);
}

void SetDefaultStyleConfiguration(MXMLItem& configuration) {
  configuration.Assign(MXMLItem(MString(kStyleConfigurationRoot)));
  configuration.SetAttribute(MString("Style"), MString("Default (light)"));
  configuration.SetAttribute(MString("maincolor0"), MString("506B87FF"));
  configuration.SetAttribute(MString("maincolor1"), MString("0A09E8FF"));
  configuration.SetAttribute(MString("maincolor2"), MString("EDA50BDC"));
  configuration.SetAttribute(MString("maincolor3"), MString("1277E3A6"));
}

bool LoadStyleConfiguration(const MString& path, MXMLItem& configuration) {
  const bool loaded = CallGuarded("MQuorvaneAudioEffectPlugin::InitializeMWindows", false, [&] {
    if (path.IsEmpty()) return false;
    MXMLItem document{MString(kStyleConfigurationRoot)};
    try {
      LoadFileWithin(document, path, kMaxStyleConfigurationBytes);
    } catch (const MException&) {
      return false;
    }
    // Another root is not a style configuration.
    const MString root(kStyleConfigurationRoot);
    // The lengths are compared first because CompareRange looks at the root's length alone:
    // "StyleConfigurationX" would match over that range.
    if (document.name.GetLength() != root.GetLength() ||
        MString::CompareRange(document.name, 0, root, 0, root.GetLength()) != 0)
      return false;
    configuration.Assign(document);
    return true;
  });
  // The defaults replace the whole tree, so nothing the caller had in it survives a failed load.
  if (!loaded) SetDefaultStyleConfiguration(configuration);
  return loaded;
}

void SaveStyleConfiguration(const MString& path, const MXMLItem& configuration) {
  // Through a temporary file, as the other settings files: a write that
  // stops half-way leaves the old file.
  MPresetStore::Write(configuration, path);
}
