// The window's designed size under Wine, in a prefix where its font is mapped as scripts/run.sh maps it:
// 9-point 宋体 has SimSun's 12-pixel cell with 6-pixel half-width characters, so the dialog template's
// 198 x 114 dialog units make 297 x 171 pixels.
#include <windows.h>

#include <gtest/gtest.h>

#include "res/resource_ids.h"

namespace {

// The template's font, as the dialog manager asks for it: 9 points at the screen's resolution, weight 0,
// character set 1 (DEFAULT_CHARSET).
const wchar_t kDialogFace[] = L"\x5B8B\x4F53";  // 宋体
constexpr int kDialogPoints = 9;
constexpr int kDesignedWidth = 297;
constexpr int kDesignedHeight = 171;

HFONT CreateDialogFont() {
  HDC screen = GetDC(nullptr);
  LOGFONTW font = {};
  font.lfHeight = -MulDiv(kDialogPoints, GetDeviceCaps(screen, LOGPIXELSY), 72);
  font.lfCharSet = DEFAULT_CHARSET;
  lstrcpyW(font.lfFaceName, kDialogFace);
  ReleaseDC(nullptr, screen);
  return CreateFontIndirectW(&font);
}

int CALLBACK CountFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  return 1;
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG;
}

TEST(SongFont, IsAFontOfThatName) {
  // Without the mapping Wine has no family called 宋体 and falls back on whatever CJK font it likes.
  HDC screen = GetDC(nullptr);
  LOGFONTW wanted = {};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpyW(wanted.lfFaceName, kDialogFace);
  int families = 0;
  EnumFontFamiliesExW(screen, &wanted, CountFamily, reinterpret_cast<LPARAM>(&families), 0);
  ReleaseDC(nullptr, screen);
  EXPECT_GT(families, 0) << "no font is called 宋体 in this prefix";
}

TEST(SongFont, HasSimSunsCellAtNinePoints) {
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  HFONT font = CreateDialogFont();
  ASSERT_NE(font, nullptr);
  HGDIOBJ previous = SelectObject(screen, font);
  TEXTMETRICW metrics = {};
  ASSERT_TRUE(GetTextMetricsW(screen, &metrics));
  // The dialog manager's average width: the extent of the Latin alphabet, per letter, rounded.
  SIZE alphabet = {};
  ASSERT_TRUE(
      GetTextExtentPoint32W(screen, L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", 52, &alphabet));
  SIZE han = {};
  ASSERT_TRUE(GetTextExtentPoint32W(screen, kDialogFace, 1, &han));
  SelectObject(screen, previous);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);

  EXPECT_EQ(metrics.tmHeight, 12);
  EXPECT_EQ(metrics.tmAveCharWidth, 6);
  EXPECT_EQ((alphabet.cx / 26 + 1) / 2, 6) << "alphabet " << alphabet.cx << " pixels";
  EXPECT_EQ(han.cx, 12) << "a full-width character is two half-width cells";
}

TEST(MainDialog, HasItsDesignedSize) {
  HWND dialog =
      CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_MAIN), nullptr, PlainDialogProc, 0);
  ASSERT_NE(dialog, nullptr) << "error " << GetLastError();
  RECT bounds = {};
  GetWindowRect(dialog, &bounds);
  DestroyWindow(dialog);
  EXPECT_EQ(bounds.right - bounds.left, kDesignedWidth);
  EXPECT_EQ(bounds.bottom - bounds.top, kDesignedHeight);
}

}  // namespace
