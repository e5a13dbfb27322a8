// Counts the GDI objects that code in this exe makes and deletes. The exe's own imports of the creating
// functions are pointed at counting stand-ins, so every call made by the program's code is seen; the
// system's own count (GetGuiResources) is not kept by every platform the tests run on.
#pragma once

struct GdiCounts {
  int created;
  int deleted;
};

// Points this exe's imports at the counters; done once, before anything is counted.
void InstallGdiCounters();

GdiCounts CurrentGdiCounts();
