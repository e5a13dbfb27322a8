// The main window's look and place: icon, picture buttons, rounded shape, colours, centring, dragging.
#pragma once

#include <windows.h>

// The colour resources of the main window, made at the first colour message and freed with the window.
struct DialogSkin {
  HBITMAP patternBitmap;  // IDB_EDIT_PATTERN, the pattern of editBrush
  HBRUSH editBrush;       // the number fields' ground
  HBRUSH staticBrush;     // labels, group box, icon control and the read-only path field
};

extern DialogSkin g_dialogSkin;

constexpr COLORREF kNumberTextColor = RGB(255, 255, 0);
constexpr COLORREF kNumberTextBackground = RGB(20, 20, 23);
constexpr COLORREF kStaticBrushColor = RGB(236, 233, 216);
constexpr COLORREF kStaticTextColor = RGB(0, 0, 255);
constexpr int kCornerEllipse = 15;

// WM_INITDIALOG: icon, field limits, drop target, button pictures, rounded shape, then centred and topmost.
void InitMainDialog(HWND window);
// Centres the window on the primary screen; a nonzero topmost also puts it above all normal windows.
void CenterWindow(HWND window, int topmost);
// WM_CTLCOLOREDIT: yellow on near black over the dark pattern.
HBRUSH ColorEditField(HDC deviceContext);
// WM_CTLCOLORSTATIC: blue on light beige-grey.
HBRUSH ColorStaticItem(HDC deviceContext);
// WM_LBUTTONDOWN on a free spot: the system's move loop, as for a press on a caption.
void StartWindowDrag(HWND window);
// WM_DESTROY: deletes what the colour handlers made.
void FreeDialogSkin();
