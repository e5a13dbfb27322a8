// The system's own dialogs as a test finds their parts, whether they belong to its own process or to another:
// a message box's text and icon, the caption of a box that has none, the Open dialog and the box a file name
// is typed into.
#pragma once

#include <windows.h>

#include <string>

// A message box: a dialog whose text is the static item 0xFFFF. Any other dialog with a static item of id
// -1 passes too, the program's own main window among them: callers tell it apart.
bool IsMessageBox(HWND window);
HWND MessageBoxTextItem(HWND box);
// The icon a message box shows: the one its visible icon item holds; null when it shows none. The style bit
// tells, before the box is shown too, whether the item will show.
HICON MessageBoxIcon(HWND box);
// The caption the system gives a box that has none, which depends on its language ("错误" under code page
// 936, "Error" under 1252 in Wine 8): read from a box of the test's own, shown and dismissed once; empty
// when it could not be read.
std::wstring SystemDefaultCaption();

// The Open dialog: the dialog with a file-name box (the Explorer-style cmb13, or the old-style edt1).
bool IsOpenDialog(HWND window);
// The id of that file-name box.
int OpenDialogNameBoxId(HWND openDialog);
// The edit control inside it that takes the keys a user types; null when there is none.
HWND OpenDialogNameEdit(HWND openDialog);

// The program's GBK text as the UTF-16 that a box or a control shows, converted with the tests' own code
// page 936, whatever the system's.
std::wstring ChineseText(const char* gbk);
