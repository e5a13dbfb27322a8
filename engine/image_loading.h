// The held image, the one file the window works on: loading a file into it, and giving it back.
#pragma once

#include "engine/platform.h"
#include "pe/pe_image.h"

// The one held image of the process, empty at start: a successful LoadImageFile fills it and
// ReleaseImage empties it; the conversion command only reads it.
extern PeImage g_heldImage;

// Opens the file read-only (others may only read it while it loads), maps it, tests it, and copies it
// whole into a fresh private block that becomes the held image. Returns 1 when the file is now held;
// 0 when it is not, the reason having been shown in a box owned by window. Entered with nothing held.
// The path is UTF-8; the engine hands it to the platform unchanged.
int LoadImageFile(const char* path, WindowRef window);

// Gives the held copy back and empties the slot; with nothing held it does nothing.
void ReleaseImage();
