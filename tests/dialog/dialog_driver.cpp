/*
 * Runs the main dialog on the calling thread and plays the user inside its modal loop. A timer
 * started before the dialog opens finds the visible window, runs the test's steps on it and then
 * closes it, while a CBT hook on the same thread records message boxes, system commands and Open
 * dialogs as they occur. The hook only posts its replies, so that the loop of the window concerned
 * carries them out. Hook, timers and helpers share the globals below, so runs must neither nest
 * nor overlap, and an answer for an Open dialog must be set before that dialog opens.
 */
#include "tests/dialog/dialog_driver.h"

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "res/resource_ids.h"
#include "tests/support/windows/system_dialogs.h"
#include "ui/main_dialog.h"
#include "ui/module_instance.h"

namespace {

constexpr UINT_PTR kStepsTimerMs = 10;

HHOOK g_cbtHook = nullptr;
// Null until RunStepsOnce finds the window. It keeps the old handle after a run, until the next
// RunMainDialog resets it.
HWND g_mainDialog = nullptr;
std::vector<CaughtBox> g_boxes;
// Not cleared by use: later Open dialogs get the same answer until a test sets another.
std::wstring g_openDialogAnswer;  // UTF-16, so that any name can be typed into the dialog
// Runs do not reset this, so a test compares the counts before and after its own action.
int g_openDialogsSeen = 0;
std::vector<std::wstring> g_openDialogFileTypes;
std::vector<WPARAM> g_systemCommands;
// Points at the caller's function, so it is set just for the time RunMainDialog blocks.
const std::function<void(HWND)>* g_steps = nullptr;
std::function<void(HWND)> g_openDialogSteps;
HWND g_openDialogInSteps = nullptr;  // a box it shows activates it again; that is no new Open dialog
UINT_PTR g_stepsTimer = 0;

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string TextOf(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// The buffer has one unit more than the text for the closing zero, and the copied length then cuts
// it off: "abc" gets 4 units and is resized to 3.
std::wstring WideTextOf(HWND window) {
  std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
  text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
  return text;
}

// The system's icons are shared, so loading one again gives the same handle and comparing handles
// is enough.
BoxIcon IconOf(HWND box) {
  HICON icon = MessageBoxIcon(box);
  if (icon == nullptr) {
    return BoxIcon::None;
  }
  if (icon == LoadIconA(nullptr, MAKEINTRESOURCEA(32513))) {  // IDI_HAND, the error icon
    return BoxIcon::Error;
  }
  if (icon == LoadIconA(nullptr, MAKEINTRESOURCEA(32515))) {  // IDI_EXCLAMATION, the warning icon
    return BoxIcon::Warning;
  }
  return BoxIcon::Other;
}

// Counts the dialog and lists its file types first, so both are recorded however it is answered.
// Waiting steps take precedence over a set answer, and with neither the dialog is cancelled.
void RecordOpenDialog(HWND dialog) {
  ++g_openDialogsSeen;
  g_openDialogFileTypes.clear();
  HWND types = GetDlgItem(dialog, cmb1);
  const LRESULT count = types != nullptr ? SendMessageW(types, CB_GETCOUNT, 0, 0) : 0;
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    g_openDialogFileTypes.push_back(text);
  }
  if (g_openDialogSteps) {
    // Taken out of the global before they run, so that they serve one dialog and a further Open
    // dialog does not start them again.
    const std::function<void(HWND)> steps = std::move(g_openDialogSteps);
    g_openDialogSteps = nullptr;
    g_openDialogInSteps = dialog;
    steps(dialog);
    g_openDialogInSteps = nullptr;
    // An Open dialog that has ended is hidden at once; one still shown was left open by the steps.
    if (IsWindowVisible(dialog)) {
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    return;
  }
  if (g_openDialogAnswer.empty()) {
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  // The name has to be in its box before the posted OK is handled, as the dialog reads it then.
  SetDlgItemTextW(dialog, OpenDialogNameBoxId(dialog), g_openDialogAnswer.c_str());
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

// Hidden windows are passed over, since an Open dialog that has ended may still exist. The result
// stays null when none matches.
BOOL CALLBACK FindOpenDialog(HWND window, LPARAM found) {
  if (window != g_mainDialog && IsWindowVisible(window) && IsOpenDialog(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

// The Open dialog's file list, inside the shell view it holds.
BOOL CALLBACK FindFileList(HWND child, LPARAM found) {
  if (ClassOf(child) == WC_LISTVIEWA) {
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
  }
  return TRUE;
}

// Knows the main dialog by its raw offset field, as no handle to it is at hand while
// ShowMainDialog blocks.
BOOL CALLBACK FindMainDialog(HWND window, LPARAM found) {
  if (GetDlgItem(window, IDC_RAW_OFFSET) != nullptr) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

// The Open dialog fills its controls after it is activated; it is answered once its loop runs.
void CALLBACK AnswerOpenDialogLater(HWND, UINT, UINT_PTR timer, DWORD) {
  // A timer repeats until it is killed. This comes first because the steps may pump messages,
  // which would let the same timer fire again in the middle of them.
  KillTimer(nullptr, timer);
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindOpenDialog, reinterpret_cast<LPARAM>(&dialog));
  if (dialog != nullptr && dialog != g_openDialogInSteps) {
    RecordOpenDialog(dialog);
  }
}

LRESULT CALLBACK CatchWindows(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_SYSCOMMAND) {
    // The low four bits of a system command belong to the system and are masked off: 0xF012, a
    // move begun by the mouse, becomes 0xF010, which is SC_MOVE.
    g_systemCommands.push_back(wParam & 0xFFF0);
    if ((wParam & 0xFFF0) == SC_MOVE) {
      return 1;  // recorded and kept from running
    }
  }
  if (code == HCBT_ACTIVATE) {
    HWND window = reinterpret_cast<HWND>(wParam);
    if (window != g_mainDialog) {
      if (IsOpenDialog(window)) {
        SetTimer(nullptr, 0, kStepsTimerMs, AnswerOpenDialogLater);
      } else if (IsMessageBox(window)) {
        CaughtBox box;
        box.text = WideTextOf(MessageBoxTextItem(window));
        box.caption = WideTextOf(window);
        box.icon = IconOf(window);
        HWND owner = GetWindow(window, GW_OWNER);
        box.ownedByDialog = owner == g_mainDialog;
        box.ownedByOpenDialog = owner != nullptr && IsOpenDialog(owner);
        g_boxes.push_back(box);
        // Posted, since the box is still being activated here; its own loop takes the OK
        // afterwards.
        PostMessageA(window, WM_COMMAND, IDOK, 0);
      }
    }
  }
  return CallNextHookEx(g_cbtHook, code, wParam, lParam);
}

void CALLBACK RunStepsOnce(HWND, UINT, UINT_PTR timer, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), FindMainDialog, reinterpret_cast<LPARAM>(&g_mainDialog));
  // The dialog box shows its window once its loop first runs idle; the steps start after that.
  if (g_mainDialog == nullptr || !IsWindowVisible(g_mainDialog)) {
    return;
  }
  // Killed before the steps, which pump messages and would otherwise be entered a second time by
  // this timer.
  KillTimer(nullptr, timer);
  if (g_mainDialog != nullptr && g_steps != nullptr) {
    (*g_steps)(g_mainDialog);
  }
  // Whatever the steps left open, the dialog ends here, so that a failing test cannot hang the run.
  if (g_mainDialog != nullptr && IsWindow(g_mainDialog)) {
    // Steps that closed the dialog themselves may have destroyed the window already, hence the
    // check above.
    SendMessageA(g_mainDialog, WM_CLOSE, 0, 0);
  }
}

}  // namespace

// Clears what the last run caught but leaves the Open dialog's answer and steps alone, so these
// can be set before the call. Hook and timer must be in place before ShowMainDialog, which returns
// when the dialog has ended.
INT_PTR RunMainDialog(const std::function<void(HWND)>& steps) {
  g_hInstance = GetModuleHandleA(nullptr);
  g_mainDialog = nullptr;
  g_boxes.clear();
  g_systemCommands.clear();
  g_cbtHook = SetWindowsHookExA(WH_CBT, CatchWindows, nullptr, GetCurrentThreadId());
  g_steps = &steps;
  g_stepsTimer = SetTimer(nullptr, 0, kStepsTimerMs, RunStepsOnce);
  const INT_PTR result = ShowMainDialog();
  g_steps = nullptr;
  UnhookWindowsHookEx(g_cbtHook);
  g_cbtHook = nullptr;
  return result;
}

std::vector<CaughtBox> TakeCaughtBoxes() {
  std::vector<CaughtBox> boxes;
  boxes.swap(g_boxes);
  return boxes;
}

void AnswerOpenDialogWith(const std::string& path) {
  std::wstring wide(path.size(), L'\0');
  // UTF-16 needs no more units than the text has bytes, so the buffer is large enough. An empty
  // path converts to nothing and so means cancel.
  wide.resize(MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(),
                                  static_cast<int>(wide.size())));
  g_openDialogAnswer = wide;
}

void AnswerOpenDialogWithWide(const std::wstring& path) {
  g_openDialogAnswer = path;
}

int OpenDialogsSeen() {
  return g_openDialogsSeen;
}

std::vector<std::wstring> LastOpenDialogFileTypes() {
  return g_openDialogFileTypes;
}

void WhileOpenDialogShows(const std::function<void(HWND)>& steps) {
  g_openDialogSteps = steps;
}

void EnterFileName(HWND openDialog, const std::string& name) {
  SetDlgItemTextA(openDialog, OpenDialogNameBoxId(openDialog), name.c_str());
  PostMessageA(openDialog, WM_COMMAND, IDOK, 0);
  PumpMessages(openDialog);
}

void ChooseFileType(HWND openDialog, int index) {
  HWND types = GetDlgItem(openDialog, cmb1);
  // Setting the selection from code sends no notification, so the dialog would not learn of it
  // without the messages below.
  SendMessageA(types, CB_SETCURSEL, index, 0);
  // What the combo box tells its dialog when the user picks an entry from its list.
  SendMessageA(openDialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
  SendMessageA(openDialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), reinterpret_cast<LPARAM>(types));
  PumpMessages(openDialog);
}

// Sorted because the order in the list is the view's own. Without a file list the result is empty.
std::vector<std::string> ListedFileNames(HWND openDialog) {
  HWND list = nullptr;
  EnumChildWindows(openDialog, FindFileList, reinterpret_cast<LPARAM>(&list));
  std::vector<std::string> names;
  const LRESULT count = list != nullptr ? SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) : 0;
  for (LRESULT i = 0; i < count; ++i) {
    char text[MAX_PATH] = {};
    LVITEMA item = {};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(&item));
    names.push_back(text);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Returns when the queue is empty. IsDialogMessageA gets each message first, as it is what turns
// Tab, Enter and Esc into dialog actions.
void PumpMessages(HWND dialog) {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (!IsDialogMessageA(dialog, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

// Sent and not posted, so the button's handler, with any modal box it opens, has finished on
// return.
void ClickButton(HWND dialog, int controlId) {
  SendDlgItemMessageA(dialog, controlId, BM_CLICK, 0, 0);
}

std::string ItemText(HWND dialog, int controlId) {
  return TextOf(GetDlgItem(dialog, controlId));
}

std::wstring ItemTextWide(HWND dialog, int controlId) {
  return WideTextOf(GetDlgItem(dialog, controlId));
}

void TypeInto(HWND dialog, int controlId, const std::string& text) {
  HWND control = GetDlgItem(dialog, controlId);
  SetFocus(control);
  // Unsigned, so that a byte such as 0xC4 is not sign-extended in the message parameter.
  for (unsigned char c : text) {
    PostMessageA(control, WM_CHAR, c, 1);
  }
  PumpMessages(dialog);
}

void PressKey(HWND dialog, UINT virtualKey, bool shift) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  const BYTE previousShift = keys[VK_SHIFT];
  if (shift) {
    // The high bit means the key is down. The state must last until PumpMessages has run, because
    // Shift is looked up when the Tab is handled.
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
  }
  HWND target = GetFocus() != nullptr ? GetFocus() : dialog;
  PostMessageA(target, WM_KEYDOWN, virtualKey, 1);
  // The two top bits say that the key was down and is now being released.
  PostMessageA(target, WM_KEYUP, virtualKey, 0xC0000001);
  PumpMessages(dialog);
  if (shift) {
    keys[VK_SHIFT] = previousShift;
    SetKeyboardState(keys);
  }
}

bool RunsUnderWine() {
  // Wine's own ntdll exports its version; that of Windows does not.
  return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

std::vector<WPARAM> TakeSystemCommands() {
  std::vector<WPARAM> commands;
  commands.swap(g_systemCommands);
  return commands;
}

namespace {

// A DROPFILES block as the shell makes it: the header, then each name with its zero, then one more zero.
template <typename Char>
HGLOBAL MakeDropOf(const std::vector<std::basic_string<Char>>& names) {
  // Two wide names "ab" and "c" take the 20 bytes of the header, 2 for the last zero, then 6 and
  // 4: 32 in all.
  size_t size = sizeof(DROPFILES) + sizeof(Char);
  for (const std::basic_string<Char>& name : names) {
    size += (name.size() + 1) * sizeof(Char);
  }
  // GHND fills the block with zeros, so the last zero of the list is there without being written.
  HGLOBAL memory = GlobalAlloc(GHND, size);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  // The list is found by its distance from the start of the block, here right behind the header.
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = sizeof(Char) == sizeof(wchar_t);
  auto* list = reinterpret_cast<Char*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
  for (const std::basic_string<Char>& name : names) {
    std::memcpy(list, name.c_str(), (name.size() + 1) * sizeof(Char));
    list += name.size() + 1;
  }
  GlobalUnlock(memory);
  return memory;
}

// The dialog finishes the drop, which frees the block.
void SendDrop(HWND dialog, HGLOBAL drop) {
  SendMessageA(dialog, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
}

}  // namespace

HGLOBAL MakeDrop(const std::vector<std::string>& names) {
  return MakeDropOf(names);
}

void DropFiles(HWND dialog, const std::vector<std::string>& names) {
  SendDrop(dialog, MakeDropOf(names));
}

void DropWideFiles(HWND dialog, const std::vector<std::wstring>& names) {
  SendDrop(dialog, MakeDropOf(names));
}
