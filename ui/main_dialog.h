// The main dialog: its message dispatch, command table and the two ways a file comes in.
#pragma once

#include <windows.h>

// The home page that the banner opens; a build setting.
extern const char kHomePageUrl[];

// Runs the main dialog from its template until it ends, and gives what the dialog box call gave. A Unicode
// dialog, so that the template's texts reach its controls as they are, whatever the system's code page.
INT_PTR ShowMainDialog();

INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Chooses the action by the control id alone.
void HandleCommand(HWND window, int controlId, HWND control, int notificationCode);
// The Open dialog; on a choice, the held image is replaced by the chosen file. A dialog that fails, as
// opposed to one the user cancels, says so in a box.
void SelectFileByDialog(HWND window);
// The first name of a drop replaces the held image; other names are ignored.
void AcceptDroppedFile(HWND window, HDROP drop);
