// The program's module, from which the window's template, icon and bitmaps are loaded.
#pragma once

#include <windows.h>

// The module instance handle, written once by WinMain (or a test's driver) before the dialog exists.
inline HINSTANCE g_hInstance = nullptr;
