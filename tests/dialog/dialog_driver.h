// Drives the real main dialog in-process, as a user's actions would: runs it modally and carries out a
// test's steps from inside its modal loop, catches every message box that opens (recording its text,
// caption and icon) and dismisses it, and catches the Open dialog.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/windows/bitmap_pixels.h"
#include "tests/support/windows/system_dialogs.h"

enum class BoxIcon { None, Error, Warning, Other };

struct CaughtBox {
  std::wstring text;     // UTF-16, exactly as the box shows it
  std::wstring caption;  // likewise
  BoxIcon icon;
  bool ownedByDialog;
  bool ownedByOpenDialog;  // the Open dialog's own answer, not the program's
};

// Runs the main dialog as the program does (ShowMainDialog); once the dialog is up, calls steps(dialog)
// from inside its modal loop. Returns what ShowMainDialog returned.
INT_PTR RunMainDialog(const std::function<void(HWND)>& steps);

// Every message box caught since the last call, in order; each was dismissed with OK.
std::vector<CaughtBox> TakeCaughtBoxes();

// When set, the next Open dialog gets this text (in the ANSI code page) typed into its file-name box and is
// confirmed with OK; when empty, it is cancelled.
void AnswerOpenDialogWith(const std::string& path);
// The same with a name in UTF-16, for names outside the ANSI code page.
void AnswerOpenDialogWithWide(const std::wstring& path);
// How many Open dialogs were seen.
int OpenDialogsSeen();
// The descriptions of the Open dialog's file types, as it listed them (UTF-16).
std::vector<std::wstring> LastOpenDialogFileTypes();

// The next Open dialog runs these steps inside its own loop instead of being answered; what they leave
// open is cancelled.
void WhileOpenDialogShows(const std::function<void(HWND openDialog)>& steps);
// Types a name into the Open dialog's file-name box and presses OK; a folder's name browses into it.
void EnterFileName(HWND openDialog, const std::string& name);
// Picks the file type at index, as a choice from the drop-down list does.
void ChooseFileType(HWND openDialog, int index);
// The names the Open dialog's file list shows, sorted.
std::vector<std::string> ListedFileNames(HWND openDialog);

// Drops files on the dialog as the shell does: a DROPFILES block of ANSI names in WM_DROPFILES.
void DropFiles(HWND dialog, const std::vector<std::string>& names);
// The same with a block of UTF-16 names (fWide set), as the shell gives names outside the code page.
void DropWideFiles(HWND dialog, const std::vector<std::wstring>& names);
// The block the shell hands a drop target, which the target frees when it finishes the drop.
HGLOBAL MakeDrop(const std::vector<std::string>& names);

// Handles everything queued for the thread as the dialog's modal loop would.
void PumpMessages(HWND dialog);

// Sends a press and release of a push button, as a click does.
void ClickButton(HWND dialog, int controlId);

// The text of a dialog item, in the ANSI code page.
std::string ItemText(HWND dialog, int controlId);
// The text of a dialog item, in UTF-16, exactly as the control holds it.
std::wstring ItemTextWide(HWND dialog, int controlId);

// Types text into a control as key presses would: WM_CHAR for each byte, through the dialog's loop.
void TypeInto(HWND dialog, int controlId, const std::string& text);

// Posts a key press to the focused control and lets the dialog manager handle it.
void PressKey(HWND dialog, UINT virtualKey, bool shift = false);

// True under Wine, whose prefix is the tests' own; false natively on Windows, where the system is the user's.
bool RunsUnderWine();

// System commands that the dialog asked for (SC_MOVE and others) since the last call; the hook that
// records them also keeps them from running, so that no move loop waits for the mouse.
std::vector<WPARAM> TakeSystemCommands();
