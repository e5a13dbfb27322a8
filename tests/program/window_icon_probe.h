// Reads the big icon of a window that belongs to another process, from inside that process. Under Wine 8 a
// WM_GETICON sent from another process answers 0 whatever the window holds (so does InternalGetWindowIcon),
// so this DLL hooks itself into the window's thread (WH_CALLWNDPROC), asks there, and hands the icon's
// pixels back through shared memory. On Windows the same way works.
#pragma once

#include <windows.h>

#include <cstdint>

#include "tests/support/dib.h"

#ifdef PEOFFSET_WINDOW_ICON_PROBE
#define WINDOW_ICON_PROBE_API extern "C" __declspec(dllexport)
#else
#define WINDOW_ICON_PROBE_API extern "C" __declspec(dllimport)
#endif

// The largest icon the probe hands back, in pixels a side; the system's big icon is 32.
constexpr int kProbedIconLargestSide = 64;

enum class IconAnswer : uint32_t {
  NoAnswer,    // the window's thread never ran the probe
  NoIcon,      // WM_GETICON gave no icon
  Unreadable,  // an icon whose images could not be read, or larger than the probe hands back
  Read,
};

// Plain data of one size, so that it crosses the process and DLL boundaries as it is.
struct ProbedIcon {
  IconAnswer answer;
  int32_t width;
  int32_t height;
  Rgb colour[kProbedIconLargestSide * kProbedIconLargestSide];  // row by row from the top
  Rgb mask[kProbedIconLargestSide * kProbedIconLargestSide];    // the AND mask: white where the ground shows
};

// The icon that WM_GETICON (ICON_BIG) gives inside the window's own process, into *icon; returns its answer.
WINDOW_ICON_PROBE_API IconAnswer ReadBigIconOf(HWND window, ProbedIcon* icon);
