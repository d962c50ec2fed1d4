#pragma once
// Style definition files chosen by the user: a whole style definition (a
// resource pack with the style's variables on its root) read from or
// written to a file, and the seam through which a style opens its
// configuration window, which lives above the styles.
//
// Threads: GUI thread; installing the configurators: any thread.

#include "foundation/MString.h"

class MBaseStyle;
class MControlBase;

// Replaces the style's definition by the pack in the file. The pack reader
// checks the file as untrusted input; on any failure the previous
// definition stays and the error passes on. Nothing is rebuilt.
void LoadStyleDefinitionFile(MBaseStyle& style, const MString& path);
// Writes the style's definition to the file: into a new file beside it,
// renamed over it once written whole, so a failed save leaves any old file
// as it was; a symbolic link at the path is replaced, never followed.
// Throws "Error saving specified style definition." on failure.
void SaveStyleDefinitionFile(MBaseStyle& style, const MString& path);

// Opens the style's configuration window over the owner; true when the
// style was rebuilt.
using MStyleConfigurator = bool (*)(MBaseStyle& style, MControlBase* owner);
// Null while none is installed: Configure then answers false.
MStyleConfigurator GetBaseStyleConfigurator() noexcept;
MStyleConfigurator GetTexturedStyleConfigurator() noexcept;
void SetStyleConfigurators(MStyleConfigurator base, MStyleConfigurator textured) noexcept;
