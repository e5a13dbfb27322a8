// PeOffset: converts between raw file offsets and memory addresses of a 32-bit PE image.
#include <windows.h>

#include "ui/main_dialog.h"
#include "ui/module_instance.h"
#include "ui/windows_platform.h"

namespace {
WindowsPlatform g_windowsPlatform;
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  g_hInstance = instance;
  g_platform = &g_windowsPlatform;
  ShowMainDialog();
  return 0;
}
