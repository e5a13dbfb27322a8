// Drives the built PeOffset.exe from another process, as a user's actions reach it: starts it, finds the
// windows it shows, clicks and types into them, reads what they show, and ends it. Texts are read with
// WM_GETTEXT: GetWindowText does not ask another process's controls, it gives the text a window was made
// with. Every wait has a guard, and ends early when the program has ended (a crash ends it under Wine).
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "tests/support/windows/owned_handle.h"

class RunningProgram {
 public:
  // Starts the program and waits for its main window (the one with the offset field) to show.
  explicit RunningProgram(const std::string& path);
  // A program still running at the end of a test is ended, so that a failed test leaves nothing behind.
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // The main window; null when it did not show within the guard.
  HWND Window() const { return window_; }
  // A shown top-level window of the program, other than its main window, that pick accepts; null when there
  // is none.
  HWND ShownWindow(const std::function<bool(HWND)>& pick) const;
  // The same once one shows; null when none showed within the guard.
  HWND WaitForWindow(const std::function<bool(HWND)>& pick) const;
  // Polls until done() holds; false when the guard ran out or the program ended first.
  bool WaitUntil(const std::function<bool()>& done) const;
  // The exit code once the program has ended within the guard; nullopt while it still runs.
  std::optional<DWORD> WaitForExit() const;
  // How the program stands, for a failure's message: "running", or its exit code.
  std::string State() const;

 private:
  explicit RunningProgram(const PROCESS_INFORMATION& started);
  bool Ended() const;

  UniqueHandle process_;
  DWORD processId_ = 0;
  HWND window_ = nullptr;
};

// The text a control holds, as WM_GETTEXT gives it in UTF-16.
std::wstring TextOf(HWND control);
// A click on a button, as BM_CLICK gives it.
void Click(HWND button);
// A click into a control with the left button: the focus goes there.
void ClickInto(HWND control);
// Key presses that type text into a control: WM_CHAR for each UTF-16 unit.
void TypeText(HWND control, const std::wstring& text);
// The screen area a window covers, in screen coordinates.
RECT ScreenAreaOf(HWND window);
