// Names between UTF-8, in which both programs carry them, and UTF-16, in which Windows takes them: one
// helper of each kind for the window and the companion.
#pragma once

#include <windows.h>

// A name crosses the programs' own code in UTF-8, which carries every well-formed UTF-16 name exactly
// (an unpaired surrogate becomes U+FFFD). Gives a zero-terminated block from calloc that the caller
// frees, or nullptr when no memory can be had.
char* Utf8FromWide(const wchar_t* text);

// The path as CreateFileW (and _wfopen) takes it: UTF-16, in the extended form ("\\?\") where it is too
// long for the plain one (long_path.h). A block from calloc that the caller frees; nullptr when the path
// is no valid UTF-8 or no memory can be had.
wchar_t* CreateFilePathOf(const char* utf8Path);
