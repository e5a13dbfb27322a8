// PeOffset: converts between raw file offsets and memory addresses of a 32-bit PE image.
#include <windows.h>

#include "main_dialog.h"
#include "resource_ids.h"
#include "windows_platform.h"

namespace {
WindowsPlatform g_windowsPlatform;
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  g_hInstance = instance;
  g_platform = &g_windowsPlatform;
  DialogBoxParamA(g_hInstance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDialogProc, 0);
  return 0;
}
