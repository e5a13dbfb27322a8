/*
 * Tells the system's dialogs apart by window class and control ids, and reads their parts. The
 * default caption comes from a real box shown under a hook on this thread: the hook reads the
 * caption into g_defaultCaption and dismisses the box, and later calls reuse that text.
 */
#include "tests/support/windows/system_dialogs.h"

#include <commctrl.h>
#include <dlgs.h>

#include <cstring>
#include <string>

namespace {

constexpr int kMessageBoxTextId = 0xFFFF;
// The text of the box that SystemDefaultCaption shows, by which its hook knows it.
constexpr wchar_t kCaptionProbeText[] = L"PeOffset tests: the system's default caption";

std::wstring g_defaultCaption;

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

bool IsDialog(HWND window) {
  return ClassOf(window) == "#32770";
}

BOOL CALLBACK FindIcon(HWND child, LPARAM result) {
  const LONG style = GetWindowLongA(child, GWL_STYLE);
  // The type bits of a static control hold a number, not flags, so they are masked and compared
  // whole: SS_ICON is 3, which shares bits with SS_CENTER (1) and SS_RIGHT (2).
  if (ClassOf(child) == "Static" && (style & SS_TYPEMASK) == SS_ICON && (style & WS_VISIBLE) != 0) {
    HICON icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    if (icon != nullptr) {
      *reinterpret_cast<HICON*>(result) = icon;
      return FALSE;
    }
  }
  return TRUE;
}

std::wstring WideTextOf(HWND window) {
  // One more than the length, for the terminating null. "Error" takes a buffer of 6, and the
  // resize then cuts it to the 5 characters copied.
  std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
  text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
  return text;
}

// Reads the caption of the probe box and dismisses it. The box is this hook's own: no other hook of the
// thread (a test's that catches the program's boxes) sees it.
LRESULT CALLBACK CatchCaptionProbe(int code, WPARAM wParam, LPARAM lParam) {
  HWND window = reinterpret_cast<HWND>(wParam);
  if (code == HCBT_ACTIVATE && IsMessageBox(window) &&
      WideTextOf(MessageBoxTextItem(window)) == kCaptionProbeText) {
    g_defaultCaption = WideTextOf(window);
    // Posted, not sent, so that the box handles it in its own message loop after this hook has
    // returned, not in the middle of its activation.
    PostMessageW(window, WM_COMMAND, IDOK, 0);
    return 0;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

bool IsMessageBox(HWND window) {
  return IsDialog(window) && MessageBoxTextItem(window) != nullptr && !IsOpenDialog(window);
}

HWND MessageBoxTextItem(HWND box) {
  return GetDlgItem(box, kMessageBoxTextId);
}

HICON MessageBoxIcon(HWND box) {
  HICON icon = nullptr;
  EnumChildWindows(box, FindIcon, reinterpret_cast<LPARAM>(&icon));
  return icon;
}

std::wstring SystemDefaultCaption() {
  // Empty also means not read yet, so a failed attempt is repeated on the next call.
  if (g_defaultCaption.empty()) {
    HHOOK hook = SetWindowsHookExW(WH_CBT, CatchCaptionProbe, nullptr, GetCurrentThreadId());
    if (hook != nullptr) {
      // This call returns only once the box is dismissed, so the hook has to be in place before it
      // and can go right after.
      MessageBoxW(nullptr, kCaptionProbeText, nullptr, MB_OK);
      UnhookWindowsHookEx(hook);
    }
  }
  return g_defaultCaption;
}

bool IsOpenDialog(HWND window) {
  return IsDialog(window) && (GetDlgItem(window, cmb13) != nullptr || GetDlgItem(window, edt1) != nullptr);
}

int OpenDialogNameBoxId(HWND openDialog) {
  return GetDlgItem(openDialog, cmb13) != nullptr ? cmb13 : edt1;
}

HWND OpenDialogNameEdit(HWND openDialog) {
  HWND box = GetDlgItem(openDialog, OpenDialogNameBoxId(openDialog));
  const std::string kind = ClassOf(box);
  // A ComboBoxEx is asked for its edit control by message, while a plain combo box has it as a
  // direct child. Any other box is taken to be the edit itself, and a missing one has an empty
  // class name and comes back as null.
  if (kind == WC_COMBOBOXEXA) {
    return reinterpret_cast<HWND>(SendMessageA(box, CBEM_GETEDITCONTROL, 0, 0));
  }
  if (kind == WC_COMBOBOXA) {
    return FindWindowExA(box, nullptr, WC_EDITA, nullptr);
  }
  return box;
}

std::wstring ChineseText(const char* gbk) {
  constexpr UINT kGbkCodePage = 936;  // the tests' own, not the program's
  std::wstring text(std::strlen(gbk), L'\0');
  // GBK takes one or two bytes a character, so the byte count is room enough: 4 bytes of Chinese
  // become 2 units. Invalid bytes make the call return 0, and the text comes back empty.
  text.resize(MultiByteToWideChar(kGbkCodePage, MB_ERR_INVALID_CHARS, gbk, static_cast<int>(text.size()),
                                  text.data(), static_cast<int>(text.size())));
  return text;
}
