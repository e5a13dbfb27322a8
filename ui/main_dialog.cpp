#include "main_dialog.h"

#include <commdlg.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>

#include "conversion.h"
#include "dialog_skin.h"
#include "image_loading.h"
#include "resource_ids.h"
#include "texts.h"

#ifndef HOME_PAGE_URL
#error "HOME_PAGE_URL is a build setting (the CMake cache variable PEOFFSET_HOME_PAGE_URL)"
#endif

HINSTANCE g_hInstance = nullptr;
const char kHomePageUrl[] = HOME_PAGE_URL;

namespace {

constexpr DWORD kOpenFileNameSize = 88;  // the full record, its trailing reserved fields included
static_assert(sizeof(OPENFILENAMEA) == kOpenFileNameSize, "OPENFILENAMEA must be the full 88-byte record");

constexpr DWORD kPathBufferSize = MAX_PATH;

// Both intakes end alike: release, load, and on success show the path.
void ReplaceHeldImage(HWND window, const char* path) {
  ReleaseImage();
  if (LoadImageFile(path, window) == 1) {
    SetDlgItemTextA(window, IDC_FILE_PATH, path);
  }
}

}  // namespace

void SelectFileByDialog(HWND window) {
  char path[kPathBufferSize];
  OPENFILENAMEA dialog;
  std::memset(path, 0, sizeof path);
  std::memset(&dialog, 0, sizeof dialog);
  dialog.lStructSize = kOpenFileNameSize;
  dialog.hwndOwner = window;
  dialog.lpstrFilter = kOpenDialogFilter;
  dialog.lpstrFile = path;
  dialog.nMaxFile = kPathBufferSize;
  dialog.Flags = OFN_FILEMUSTEXIST;
  if (GetOpenFileNameA(&dialog) == 0) {
    return;
  }
  ReplaceHeldImage(window, path);
}

void AcceptDroppedFile(HWND window, HDROP drop) {
  const UINT length = DragQueryFileA(drop, 0, nullptr, 0);
  char* name = static_cast<char*>(std::calloc(length + size_t{1}, 1));
  if (name != nullptr) {
    DragQueryFileA(drop, 0, name, length + 1);
  }
  // The drop's data goes back before any load, whatever the load then does.
  DragFinish(drop);
  if (name == nullptr) {
    g_platform->ShowMessage(window, kTextOutOfMemory, nullptr, MessageLook::Error);
    return;
  }
  ReplaceHeldImage(window, name);
  std::free(name);
}

void HandleCommand(HWND window, int controlId, HWND, int) {
  switch (controlId) {
    case IDC_SELECT:
      SelectFileByDialog(window);
      break;
    case IDC_TO_ADDRESS:
      RunConversion(OffsetToAddress, window);
      break;
    case IDC_TO_OFFSET:
      RunConversion(AddressToOffset, window);
      break;
    case IDC_CLOSE:
      SendMessageA(window, WM_CLOSE, 0, 0);
      break;
    case IDC_MINIMIZE:
      ShowWindow(window, SW_MINIMIZE);
      break;
    case IDC_HOME_PAGE:
      ShellExecuteA(window, "open", kHomePageUrl, nullptr, nullptr, SW_SHOWNORMAL);
      break;
    default:  // the fields' notifications, IDOK from Enter, IDCANCEL from Esc
      break;
  }
}

INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitMainDialog(window);
      return 1;
    case WM_COMMAND:
      HandleCommand(window, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return 1;
    case WM_DROPFILES:
      AcceptDroppedFile(window, reinterpret_cast<HDROP>(wParam));
      return 1;
    case WM_CLOSE:
      ReleaseImage();
      EndDialog(window, 0);
      return 1;
    case WM_CTLCOLOREDIT:
      return reinterpret_cast<INT_PTR>(ColorEditField(reinterpret_cast<HDC>(wParam)));
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<INT_PTR>(ColorStaticItem(reinterpret_cast<HDC>(wParam)));
    case WM_LBUTTONDOWN:
      StartWindowDrag(window);
      return 1;
    case WM_DESTROY:
      FreeDialogSkin();
      return 0;  // the dialog manager's own handling must still run
    default:
      return 0;
  }
}
