/*
 * The asking process puts a named block of shared memory in place, hooks the window's thread and
 * sends it a registered message. The hook procedure, running in the window's process, opens the
 * same block, reads the icon there and writes the pixels into it. Both sides depend on the same
 * message name, block name and ProbedIcon layout. The block has to exist before the message goes
 * out, since the hook procedure only opens it.
 */
#include "tests/program/window_icon_probe.h"

#include <algorithm>
#include <string>

#include "tests/support/windows/bitmap_pixels.h"
#include "tests/support/windows/owned_handle.h"

namespace {

constexpr char kReadMessageName[] = "PeOffset tests: read the big icon";
constexpr UINT kAnswerGuardMs = 10000;

using UniqueHook = Owned<HHOOK, UnhookWindowsHookEx>;
using UniqueView = Owned<void*, UnmapViewOfFile>;

// The shared memory of one asking process: the probe in the window's process opens it by this name.
std::string SharedName(DWORD askingProcessId) {
  return "peoffset-probed-icon-" + std::to_string(askingProcessId);
}

// Guards the fixed arrays of ProbedIcon: 64 by 64 pixels fill them, a larger image would be copied
// past their end. Both images must agree in size because only one width and height are handed
// back.
bool FitsTheProbe(const Dib24& colour, const Dib24& mask) {
  return !colour.pixels.empty() && colour.width == mask.width && colour.height == mask.height &&
         colour.width <= kProbedIconLargestSide && colour.height <= kProbedIconLargestSide;
}

// Runs in the window's process, on its thread.
void ReadInside(HWND window, ProbedIcon* icon) {
  HICON big = reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, ICON_BIG, 0));
  if (big == nullptr) {
    icon->answer = IconAnswer::NoIcon;
    return;
  }
  ICONINFO parts = {};
  if (!GetIconInfo(big, &parts)) {
    icon->answer = IconAnswer::Unreadable;
    return;
  }
  // GetIconInfo makes new bitmaps that the caller must delete; without these owners they would
  // leak in the window's process.
  const UniqueBitmap colourBitmap(parts.hbmColor);
  const UniqueBitmap maskBitmap(parts.hbmMask);
  const Dib24 colour = BitmapPixels(colourBitmap.Get());
  const Dib24 mask = BitmapPixels(maskBitmap.Get());
  if (!FitsTheProbe(colour, mask)) {
    icon->answer = IconAnswer::Unreadable;
    return;
  }
  icon->width = colour.width;
  icon->height = colour.height;
  std::copy(colour.pixels.begin(), colour.pixels.end(), icon->colour);
  std::copy(mask.pixels.begin(), mask.pixels.end(), icon->mask);
  // Set last, so that Read stands only beside a complete size and both images.
  icon->answer = IconAnswer::Read;
}

LRESULT CALLBACK ProbeHook(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  // Every message sent to the thread passes here while the hook stands. Registering the same name
  // gives the same number in both processes, and wParam carries the asker's process id, from which
  // the block's name is built.
  if (code == HC_ACTION && call->message == RegisterWindowMessageA(kReadMessageName)) {
    const UniqueHandle shared(
        OpenFileMappingA(FILE_MAP_WRITE, FALSE, SharedName(static_cast<DWORD>(call->wParam)).c_str()));
    const UniqueView view(shared.Valid() ? MapViewOfFile(shared.Get(), FILE_MAP_WRITE, 0, 0, 0) : nullptr);
    if (view.Valid()) {
      ReadInside(call->hwnd, static_cast<ProbedIcon*>(view.Get()));
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Finds the module by an address inside it, which gives the DLL rather than the program that
// loaded it. The reference count stays as it was, so nothing has to be freed.
HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ProbeHook), &module);
  return module;
}

}  // namespace

IconAnswer ReadBigIconOf(HWND window, ProbedIcon* icon) {
  icon->answer = IconAnswer::NoAnswer;
  const UniqueHandle shared(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                               sizeof(ProbedIcon),
                                               SharedName(GetCurrentProcessId()).c_str()));
  const UniqueView view(shared.Valid() ? MapViewOfFile(shared.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr);
  if (!view.Valid()) {
    return icon->answer;
  }
  auto* answer = static_cast<ProbedIcon*>(view.Get());
  // Stays in place if the hook cannot be set or the probe does not run.
  answer->answer = IconAnswer::NoAnswer;
  {
    // The system loads this DLL into the window's process when its thread first meets the hook.
    const UniqueHook hook(SetWindowsHookExA(WH_CALLWNDPROC, ProbeHook, ThisModule(),
                                            GetWindowThreadProcessId(window, nullptr)));
    DWORD_PTR ignored = 0;
    if (hook.Valid()) {
      // The send returns after the window's thread has handled the message, hook included, or when
      // the guard runs out.
      SendMessageTimeoutA(window, RegisterWindowMessageA(kReadMessageName), GetCurrentProcessId(), 0,
                          SMTO_ABORTIFHUNG, kAnswerGuardMs, &ignored);
    }
  }
  *icon = *answer;
  return icon->answer;
}
