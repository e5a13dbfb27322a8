// Pictures read back as 24-bit pixels: a bitmap's own, and what the screen shows, from any process.
#pragma once

#include <windows.h>

#include "tests/support/dib.h"

// A bitmap's pixels, read back from the bitmap itself (GetDIBits); empty when it cannot be read.
Dib24 BitmapPixels(HBITMAP bitmap);

// The pixels the screen shows in area (screen coordinates), copied from the screen's device context: what a
// user sees there, whichever process drew it. Empty when they cannot be had.
Dib24 ScreenPixels(const RECT& area);
