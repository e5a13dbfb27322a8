/*
 * Runs a program as a separate process and drives it from outside through window messages. The
 * constructor starts it and polls until its main window shows; later searches leave that window
 * out, so they find the program's other windows. Clicks and typing are posted and return at once,
 * so a test has to wait for their effect with WaitUntil or WaitForWindow. Waits on the process
 * have a time limit, and the destructor ends a program that is still running.
 */
#include "tests/program/program_driver.h"

#include <iomanip>
#include <sstream>
#include <vector>

#include "res/resource_ids.h"
#include "tests/support/windows/test_files.h"

namespace {

constexpr DWORD kGuardMs = 10000;
constexpr DWORD kPollMs = 20;
constexpr UINT kSendGuardMs = 5000;
// The longest text a test reads from a control: the longest path and its zero.
constexpr size_t kLongestText = 32768;

struct WindowSearch {
  DWORD processId;
  HWND except;
  const std::function<bool(HWND)>* pick;
  HWND found;
};

BOOL CALLBACK PickWindow(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // The pick comes last, so it is only asked about visible windows of this process.
  if (owner == search->processId && window != search->except && IsWindowVisible(window) &&
      (*search->pick)(window)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindShownWindow(DWORD processId, HWND except, const std::function<bool(HWND)>& pick) {
  WindowSearch search = {processId, except, &pick, nullptr};
  // EnumWindows also returns FALSE when the callback stops it on a match, so the answer is read
  // from found and not from the result.
  EnumWindows(PickWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool IsMainWindow(HWND window) {
  // No other window of the program has a control of this id.
  return GetDlgItem(window, IDC_RAW_OFFSET) != nullptr;
}

// The started process and its id; a null process when it could not be started.
PROCESS_INFORMATION Start(const std::string& path) {
  // The quotes keep a path with spaces in one piece. CreateProcessW may write to the command line,
  // so it needs this modifiable string.
  std::wstring commandLine = L"\"" + Widen(path) + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &started)) {
    CloseHandle(started.hThread);
  }
  return started;
}

}  // namespace

RunningProgram::RunningProgram(const std::string& path) : RunningProgram(Start(path)) {}

RunningProgram::RunningProgram(const PROCESS_INFORMATION& started)
    : process_(started.hProcess), processId_(started.dwProcessId) {
  WaitUntil([&] {
    window_ = FindShownWindow(processId_, nullptr, IsMainWindow);
    return window_ != nullptr;
  });
}

RunningProgram::~RunningProgram() {
  if (process_.Valid() && !Ended()) {
    TerminateProcess(process_.Get(), 1);
    // TerminateProcess can return before the process is gone, hence the wait.
    WaitForSingleObject(process_.Get(), kGuardMs);
  }
}

HWND RunningProgram::ShownWindow(const std::function<bool(HWND)>& pick) const {
  return FindShownWindow(processId_, window_, pick);
}

HWND RunningProgram::WaitForWindow(const std::function<bool(HWND)>& pick) const {
  HWND found = nullptr;
  WaitUntil([&] {
    found = ShownWindow(pick);
    return found != nullptr;
  });
  return found;
}

bool RunningProgram::WaitUntil(const std::function<bool()>& done) const {
  if (!process_.Valid()) {
    return false;
  }
  const ULONGLONG deadline = GetTickCount64() + kGuardMs;
  for (;;) {
    // Asked before the checks below, so a condition that already holds counts even if the program
    // has just ended or the time is up.
    if (done()) {
      return true;
    }
    if (Ended() || GetTickCount64() >= deadline) {
      return false;
    }
    Sleep(kPollMs);
  }
}

std::optional<DWORD> RunningProgram::WaitForExit() const {
  DWORD code = 0;
  // The exit code is read only after the process has ended, since a running one reports
  // STILL_ACTIVE.
  if (!process_.Valid() || WaitForSingleObject(process_.Get(), kGuardMs) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process_.Get(), &code)) {
    return std::nullopt;
  }
  return code;
}

std::string RunningProgram::State() const {
  DWORD code = 0;
  if (!process_.Valid()) {
    return "not started";
  }
  if (!Ended() || !GetExitCodeProcess(process_.Get(), &code)) {
    return "running";
  }
  std::ostringstream text;
  text << "ended with exit code 0x" << std::hex << std::setw(8) << std::setfill('0') << code;
  return text.str();
}

bool RunningProgram::Ended() const {
  return WaitForSingleObject(process_.Get(), 0) == WAIT_OBJECT_0;
}

std::wstring TextOf(HWND control) {
  std::vector<wchar_t> text(kLongestText, L'\0');
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, kSendGuardMs, &length)) {
    return L"";
  }
  // The length leaves out the closing zero, so the string is cut to the text itself. A timeout
  // gives the same empty string as an empty control.
  return std::wstring(text.data(), length);
}

void Click(HWND button) {
  // Posted, because a sent click would return only after the handler, which could be holding a
  // modal dialog open.
  PostMessageA(button, BM_CLICK, 0, 0);
}

void ClickInto(HWND control) {
  const LPARAM insideCorner = MAKELPARAM(2, 2);
  PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, insideCorner);
  PostMessageA(control, WM_LBUTTONUP, 0, insideCorner);
}

void TypeText(HWND control, const std::wstring& text) {
  for (wchar_t unit : text) {
    PostMessageW(control, WM_CHAR, unit, 1);
  }
}

RECT ScreenAreaOf(HWND window) {
  RECT area = {};
  GetWindowRect(window, &area);
  return area;
}
