#pragma once
// The user's choice of look, kept in "Style.cfg" in the module's own data
// folder: root "StyleConfiguration" with the style's name ("Style"), its
// four main colours ("maincolor0" .. "maincolor3", eight hexadecimal
// digits each) and its size factors ("ResizeX", "ResizeY"), written and
// read by the style itself. A file that is missing or does not parse gives
// the default configuration; the file is then left as it is.
//
// Threads: the editor's GUI thread.

#include "streams/module/MModule.h"
#include "streams/xml/MXMLItem.h"

#include <cstdint>

inline constexpr const char* kStyleConfigurationRoot = "StyleConfiguration";
inline constexpr const char* kStyleConfigurationFile = "Style.cfg";
// A handful of attributes: far more than any the style writes.
inline constexpr int64_t kMaxStyleConfigurationBytes = int64_t{1} << 20;

// The file in the module's own data folder (created when missing).
MString StyleConfigurationPath(const MModule& module);

// Replaces `configuration` by the default: "Style" "Default (light)" and
// the four default colours.
void SetDefaultStyleConfiguration(MXMLItem& configuration);

// Reads the file into `configuration`; false, with the default
// configuration in it, when the file is missing, cannot be read, is no
// regular file (a FIFO, a device), is longer than
// kMaxStyleConfigurationBytes, does not parse or has another root. Never
// throws.
bool LoadStyleConfiguration(const MString& path, MXMLItem& configuration);

// Writes the configuration as the file (UTF-8, the declaration line first)
// through a temporary file that then replaces it. Throws MException when it
// cannot be written; the old file is then unchanged.
void SaveStyleConfiguration(const MString& path, const MXMLItem& configuration);

// What the product needs of the GUI half for its look, installed by the
// product's editor half (product/editor); while none is installed the
// window system keeps the look it was made with.
class MQuorvaneStyleServices {
 public:
  // Whether the process has its window system already.
  virtual bool HasWindowSystem() = 0;
  // After none could be made: whether for want of an X display to show an
  // editor on (with the reason), not for a fault of the installation.
  virtual bool FoundNoDisplay(MString& why) = 0;
  // Gives the just-made window system's default style the configuration
  // and builds its look again. Throws MException when no look can be built.
  virtual void ApplyConfiguration(MXMLItem& configuration) = 0;
  // The installation error ("Could not load required resources. ..."),
  // shown once per process; later calls show nothing.
  virtual void ShowResourcesMissing() = 0;
  // That there is no editor for want of a display, with the reason; shown
  // once per process.
  virtual void ShowNoDisplay(const MString& why) = 0;

  static MQuorvaneStyleServices*& Installed() {
    static MQuorvaneStyleServices* services = nullptr;
    return services;
  }

 protected:
  ~MQuorvaneStyleServices() = default;
};
