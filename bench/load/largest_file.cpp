// The largest file that LoadImageFile takes: sparse files (a PE header, then a hole) of sizes doubled from
// 256 MiB while they load, then bisected to 16 MiB. Run as a program of its own, it starts from the fresh
// address space the program has. It prints each try and the result, and exits 0, or 1 when a file cannot
// be made or nothing loads.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "bench/load/load_support.h"
#include "engine/image_loading.h"

namespace {

constexpr uint64_t kStart = 256 * kMiB;
constexpr uint64_t kStep = 16 * kMiB;
// The size a load takes is 32 bits: the largest multiple of the step below 4 GiB.
constexpr uint64_t kCeiling = 0x100000000ull - kStep;

BoxRecordingWindowsPlatform g_printingPlatform;

enum class Try { Loads, DoesNotLoad, NoFile };

Try TryLoad(const char* folder, uint64_t size) {
  char path[MAX_PATH];
  ScratchFilePath(folder, "sparse", size, path);
  std::printf("  %5.0f MiB: ", Mib(size));
  std::fflush(stdout);
  Try result = Try::NoFile;
  if (!WriteImageFile(path, size, FileBody::Hole)) {
    std::printf("cannot make the file\n");
  } else if (LoadImageFile(path, nullptr) == 1) {
    ReleaseImage();
    std::printf("loads\n");
    result = Try::Loads;
  } else {
    result = Try::DoesNotLoad;  // the box has said why
  }
  DeleteFileA(path);
  std::fflush(stdout);
  return result;
}

// The next size to try, from the largest size that loaded and the smallest that did not (0: none yet):
// doubled while every size loads, then halfway between the two in whole steps; 0 when the search is done.
uint64_t NextSize(uint64_t loads, uint64_t fails) {
  if (fails == 0) {
    return loads < kCeiling ? std::min(loads * 2, kCeiling) : 0;
  }
  if (loads == 0 || fails - loads <= kStep) {
    return 0;
  }
  return (loads + fails) / 2 / kStep * kStep;
}

// The largest size that loads, in steps of kStep; 0 when not even kStart does, or a file cannot be made.
uint64_t LargestLoading(const char* folder) {
  uint64_t loads = 0;
  uint64_t fails = 0;
  for (uint64_t size = kStart; size != 0; size = NextSize(loads, fails)) {
    const Try result = TryLoad(folder, size);
    if (result == Try::NoFile) {
      return 0;
    }
    if (result == Try::Loads) {
      loads = size;
    } else {
      fails = size;
    }
  }
  return loads;
}

}  // namespace

int main() {
  g_printingPlatform.whileBoxUp = PrintBox;
  g_platform = &g_printingPlatform;
  char folder[MAX_PATH];
  if (!MakeScratchFolder("peoffset-largest-file", folder)) {
    return 1;
  }
  std::printf("largest_file: sparse files in %s\n", folder);
  const uint64_t largest = LargestLoading(folder);
  RemoveDirectoryA(folder);
  if (largest == 0) {
    std::printf("largest_file: no result\n");
    return 1;
  }
  std::printf("largest_file: the largest file that loads is %.0f MiB (%.2f GiB), in %.0f MiB steps\n",
              Mib(largest), Mib(largest) / 1024, Mib(kStep));
  return 0;
}
