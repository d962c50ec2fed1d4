#pragma once
// The font code's FreeType library: a subsystem of the module (see
// MModuleSubsystem), opened when the first module starts and closed when the
// module that completed its start-up goes, after the system font list.
//
// Threads: opened and closed by the host thread that enters or leaves the
// library; read by any thread in between.

struct FT_LibraryRec_;

// The FreeType library the module opened; null before and after.
FT_LibraryRec_* GetFreeTypeLibrary() noexcept;
