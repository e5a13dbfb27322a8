#include "ui/main_dialog.h"

#include <commdlg.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>

#include "engine/conversion.h"
#include "engine/image_loading.h"
#include "engine/texts.h"
#include "res/resource_ids.h"
#include "ui/dialog_skin.h"
#include "ui/module_instance.h"
#include "ui/open_dialog_texts.h"
#include "ui/windows_platform.h"
#include "win/wide_path.h"

#ifndef HOME_PAGE_URL
#error "HOME_PAGE_URL is a build setting (the CMake cache variable PEOFFSET_HOME_PAGE_URL)"
#endif

const char kHomePageUrl[] = HOME_PAGE_URL;

namespace {

constexpr DWORD kOpenFileNameSize = 88;  // the full record, its trailing reserved fields included
static_assert(sizeof(OPENFILENAMEW) == kOpenFileNameSize, "OPENFILENAMEW must be the full 88-byte record");

// The longest path the wide file functions take, 32767 characters, and its terminating zero.
constexpr DWORD kPathBufferChars = 32768;

void ShowOutOfMemory(HWND window) {
  g_platform->ShowMessage(window, kTextOutOfMemory, nullptr, MessageLook::Error);
}

// Both intakes end alike: release, load, and on success show the path exactly as it was given.
void ReplaceHeldImage(HWND window, const wchar_t* path) {
  char* utf8Path = Utf8FromWide(path);
  if (utf8Path == nullptr) {
    ShowOutOfMemory(window);
    return;
  }
  ReleaseImage();
  if (LoadImageFile(utf8Path, window) == 1) {
    SetDlgItemTextW(window, IDC_FILE_PATH, path);
  }
  std::free(utf8Path);
}

}  // namespace

INT_PTR ShowMainDialog() {
  return DialogBoxParamW(g_hInstance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, MainDialogProc, 0);
}

void SelectFileByDialog(HWND window) {
  // In UTF-16 with every zero, the two that end the list too.
  wchar_t* filter = WideFromGbk(kOpenDialogFilter, static_cast<int>(kOpenDialogFilterSize));
  auto* path = static_cast<wchar_t*>(std::calloc(kPathBufferChars, sizeof(wchar_t)));
  if (filter != nullptr && path != nullptr) {
    OPENFILENAMEW dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = kOpenFileNameSize;
    dialog.hwndOwner = window;
    dialog.lpstrFilter = filter;
    dialog.lpstrFile = path;
    dialog.nMaxFile = kPathBufferChars;
    dialog.Flags = OFN_FILEMUSTEXIST;
    if (GetOpenFileNameW(&dialog) != 0) {
      ReplaceHeldImage(window, path);
    } else if (CommDlgExtendedError() != 0) {
      // A cancel leaves no error; any other failure would otherwise look as if the button did nothing.
      g_platform->ShowMessage(window, kTextOpenDialogFailed, nullptr, MessageLook::Error);
    }
  } else {
    ShowOutOfMemory(window);
  }
  std::free(path);
  std::free(filter);
}

void AcceptDroppedFile(HWND window, HDROP drop) {
  const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
  auto* name = static_cast<wchar_t*>(std::calloc(length + size_t{1}, sizeof(wchar_t)));
  if (name != nullptr) {
    DragQueryFileW(drop, 0, name, length + 1);
  }
  // The drop's data goes back before any load, whatever the load then does.
  DragFinish(drop);
  if (name == nullptr) {
    ShowOutOfMemory(window);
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
