#include "tests/dialog/gdi_counter.h"

#include <windows.h>

#include "tests/support/windows/import_redirect.h"

namespace {

GdiCounts g_counts = {0, 0};

using CreateSolidBrushFn = HBRUSH(WINAPI*)(COLORREF);
using CreatePatternBrushFn = HBRUSH(WINAPI*)(HBITMAP);
using LoadBitmapAFn = HBITMAP(WINAPI*)(HINSTANCE, LPCSTR);
using CreateRoundRectRgnFn = HRGN(WINAPI*)(int, int, int, int, int, int);
using DeleteObjectFn = BOOL(WINAPI*)(HGDIOBJ);

CreateSolidBrushFn g_createSolidBrush = nullptr;
CreatePatternBrushFn g_createPatternBrush = nullptr;
LoadBitmapAFn g_loadBitmapA = nullptr;
CreateRoundRectRgnFn g_createRoundRectRgn = nullptr;
DeleteObjectFn g_deleteObject = nullptr;

// A null handle means the real call made nothing, so it passes through uncounted.
template <typename Result>
Result Counted(Result object) {
  if (object != nullptr) {
    ++g_counts.created;
  }
  return object;
}

HBRUSH WINAPI CountingCreateSolidBrush(COLORREF color) {
  return Counted(g_createSolidBrush(color));
}
HBRUSH WINAPI CountingCreatePatternBrush(HBITMAP bitmap) {
  return Counted(g_createPatternBrush(bitmap));
}
HBITMAP WINAPI CountingLoadBitmapA(HINSTANCE instance, LPCSTR name) {
  return Counted(g_loadBitmapA(instance, name));
}
HRGN WINAPI CountingCreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
  return Counted(g_createRoundRectRgn(left, top, right, bottom, width, height));
}
BOOL WINAPI CountingDeleteObject(HGDIOBJ object) {
  const BOOL deleted = g_deleteObject(object);
  if (deleted) {
    ++g_counts.deleted;
  }
  return deleted;
}

}  // namespace

void InstallGdiCounters() {
  if (g_deleteObject != nullptr) {
    return;
  }
  const ImportRedirect redirects[] = {
      {"gdi32.dll", "CreateSolidBrush", reinterpret_cast<void**>(&g_createSolidBrush),
       reinterpret_cast<void*>(CountingCreateSolidBrush)},
      {"gdi32.dll", "CreatePatternBrush", reinterpret_cast<void**>(&g_createPatternBrush),
       reinterpret_cast<void*>(CountingCreatePatternBrush)},
      {"user32.dll", "LoadBitmapA", reinterpret_cast<void**>(&g_loadBitmapA),
       reinterpret_cast<void*>(CountingLoadBitmapA)},
      {"gdi32.dll", "CreateRoundRectRgn", reinterpret_cast<void**>(&g_createRoundRectRgn),
       reinterpret_cast<void*>(CountingCreateRoundRectRgn)},
      {"gdi32.dll", "DeleteObject", reinterpret_cast<void**>(&g_deleteObject),
       reinterpret_cast<void*>(CountingDeleteObject)},
  };
  RedirectImports(redirects, sizeof redirects / sizeof redirects[0]);
}

GdiCounts CurrentGdiCounts() {
  return g_counts;
}
