/*
 * Dresses the dialog once at its start, then answers its colour messages. InitMainDialog sets up
 * the look and ends in CenterWindow. The two colour functions share g_dialogSkin: each makes its
 * brush when first needed and hands the same one out afterwards, until FreeDialogSkin deletes them
 * and clears the record.
 */
#include "ui/dialog_skin.h"

#include <shellapi.h>

#include "engine/platform.h"
#include "res/resource_ids.h"
#include "ui/module_instance.h"
#include "ui/placement.h"

DialogSkin g_dialogSkin = {nullptr, nullptr, nullptr};

namespace {

struct ButtonPicture {
  int controlId;
  int bitmapId;
};

// In the order the pictures are given.
constexpr ButtonPicture kButtonPictures[] = {
    {IDC_TO_OFFSET, IDB_TO_OFFSET}, {IDC_TO_ADDRESS, IDB_TO_ADDRESS}, {IDC_SELECT, IDB_SELECT},
    {IDC_CLOSE, IDB_CLOSE},         {IDC_MINIMIZE, IDB_MINIMIZE},     {IDC_HOME_PAGE, IDB_BANNER},
};

void DeleteIfPresent(HGDIOBJ object) {
  if (object != nullptr) {
    DeleteObject(object);
  }
}

}  // namespace

void InitMainDialog(HWND window) {
  HICON icon = LoadIconA(g_hInstance, MAKEINTRESOURCEA(IDI_MAIN));
  SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));

  SendDlgItemMessageA(window, IDC_RAW_OFFSET, EM_LIMITTEXT, kNumberFieldLength, 0);
  SendDlgItemMessageA(window, IDC_MEMORY_ADDRESS, EM_LIMITTEXT, kNumberFieldLength, 0);

  DragAcceptFiles(window, TRUE);

  for (const ButtonPicture& picture : kButtonPictures) {
    HBITMAP bitmap = LoadBitmapA(g_hInstance, MAKEINTRESOURCEA(picture.bitmapId));
    SendDlgItemMessageA(window, picture.controlId, BM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(bitmap));
  }

  RECT bounds;
  GetWindowRect(window, &bounds);
  // A window region is measured from the window's own corner, so the screen rectangle becomes a
  // width and height: left 100 and right 500 give 0 to 400.
  HRGN region = CreateRoundRectRgn(0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top,
                                   kCornerEllipse, kCornerEllipse);
  // Once set, the region belongs to the window; only a region the window refused is ours to delete.
  if (SetWindowRgn(window, region, TRUE) == 0) {
    DeleteIfPresent(region);
  }

  CenterWindow(window, 1);
}

void CenterWindow(HWND window, int topmost) {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  RECT bounds;
  GetWindowRect(window, &bounds);
  const int width = bounds.right - bounds.left;
  const int height = bounds.bottom - bounds.top;
  // On a screen 1920 wide, a window 401 wide goes to 1519 >> 1 = 759.
  const int x = CenteredOrigin(screenWidth, width);
  const int y = CenteredOrigin(screenHeight, height);
  if (topmost != 0) {
    // SWP_NOSIZE makes the two zero sizes ignored; MoveWindow has no such flag and needs the
    // current size.
    SetWindowPos(window, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE);
  } else {
    MoveWindow(window, x, y, width, height, TRUE);
  }
}

HBRUSH ColorEditField(HDC deviceContext) {
  // Bitmap and brush are tried separately: if only the brush fails, the next call reuses the
  // loaded bitmap. A null result leaves the dialog its default colouring.
  if (g_dialogSkin.editBrush == nullptr) {
    if (g_dialogSkin.patternBitmap == nullptr) {
      g_dialogSkin.patternBitmap = LoadBitmapA(g_hInstance, MAKEINTRESOURCEA(IDB_EDIT_PATTERN));
    }
    if (g_dialogSkin.patternBitmap != nullptr) {
      g_dialogSkin.editBrush = CreatePatternBrush(g_dialogSkin.patternBitmap);
    }
  }
  SetTextColor(deviceContext, kNumberTextColor);
  SetBkColor(deviceContext, kNumberTextBackground);
  return g_dialogSkin.editBrush;
}

HBRUSH ColorStaticItem(HDC deviceContext) {
  if (g_dialogSkin.staticBrush == nullptr) {
    g_dialogSkin.staticBrush = CreateSolidBrush(kStaticBrushColor);
  }
  SetTextColor(deviceContext, kStaticTextColor);
  // Otherwise the text would stand on boxes of the background colour instead of the brush.
  SetBkMode(deviceContext, TRANSPARENT);
  return g_dialogSkin.staticBrush;
}

void StartWindowDrag(HWND window) {
  SendMessageA(window, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void FreeDialogSkin() {
  // Deleting a pattern brush leaves its bitmap alone, so the bitmap needs its own call. The
  // cleared record makes a second call delete nothing.
  DeleteIfPresent(g_dialogSkin.editBrush);
  DeleteIfPresent(g_dialogSkin.staticBrush);
  DeleteIfPresent(g_dialogSkin.patternBitmap);
  g_dialogSkin = {nullptr, nullptr, nullptr};
}
