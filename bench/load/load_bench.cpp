// The load benchmark: LoadImageFile + ReleaseImage on large files, timed in one run and on the same files
// against ReadFile of the whole file into a fresh block and against the floor of this design, a copy of
// the mapped file into a fresh, untouched block; and the working set at the load's peak and after it.
// It prints figures and exits 0, or 1 when something it needs fails.
#include <windows.h>
// psapi.h needs the types of windows.h.
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/load/load_support.h"
#include "engine/image_loading.h"
#include "pe/pe_image.h"

namespace {

constexpr uint32_t kSizes[] = {64 * kMiB, 256 * kMiB};
constexpr int kRepetitions = 7;  // timed runs of each figure, after one untimed run
constexpr uint64_t kDiskMargin = 64 * kMiB;

double g_ticksPerMs = 0;
volatile uint32_t g_sink = 0;  // a byte of each copy, so that no copy can be left out

double NowMs() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / g_ticksPerMs;
}

double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const size_t middle = samples.size() / 2;
  return samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

double GigabytesPerSecond(uint32_t bytes, double ms) {
  return ms > 0 ? static_cast<double>(bytes) / 1e9 / (ms / 1e3) : 0;
}

// Under Wine, WorkingSetSize is the one memory counter that follows what was done (see bench/README.md).
uint64_t WorkingSet() {
  PROCESS_MEMORY_COUNTERS counters;
  std::memset(&counters, 0, sizeof(counters));
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  return counters.WorkingSetSize;
}

// The platform that prints its boxes, and also samples the working set just before the view goes: the
// load's peak, when the view and the whole copy are both there.
class PeakSamplingPlatform : public BoxRecordingWindowsPlatform {
 public:
  void UnmapView(const uint8_t* view) override {
    peakWorkingSet = WorkingSet();
    BoxRecordingWindowsPlatform::UnmapView(view);
  }

  uint64_t peakWorkingSet = 0;
};

PeakSamplingPlatform g_benchPlatform;

HANDLE OpenForReading(const char* path) {
  return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

uint8_t* AllocateFreshBlock(uint32_t size) {
  return static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE));
}

// Each timed operation returns its time in ms, or a negative value when it failed.

double TimeLoad(const char* path, uint32_t size) {
  const double start = NowMs();
  const bool whole = LoadImageFile(path, nullptr) == 1 && g_heldImage.size == size;
  ReleaseImage();
  const double end = NowMs();
  return whole ? end - start : -1;
}

// Open, a fresh block, ReadFile of the whole file into it, close, and the block given back.
double TimeReadFile(const char* path, uint32_t size) {
  const double start = NowMs();
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) {
    return -1;
  }
  uint8_t* block = AllocateFreshBlock(size);
  bool read = block != nullptr;
  for (uint32_t done = 0; read && done < size;) {
    DWORD got = 0;
    read = ReadFile(file, block + done, size - done, &got, nullptr) && got != 0;
    done += got;
  }
  CloseHandle(file);
  if (block != nullptr) {
    g_sink = g_sink + block[size - 1];
    VirtualFree(block, 0, MEM_RELEASE);
  }
  const double end = NowMs();
  return read ? end - start : -1;
}

// The floor: what the load does without the engine's checks. Open, map, view, a fresh block, one memcpy
// of the view into it, everything given back.
double TimeMappedCopy(const char* path, uint32_t size) {
  const double start = NowMs();
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) {
    return -1;
  }
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  const void* view = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
  uint8_t* block = view != nullptr ? AllocateFreshBlock(size) : nullptr;
  if (block != nullptr) {
    std::memcpy(block, view, size);
    g_sink = g_sink + block[size - 1];
    VirtualFree(block, 0, MEM_RELEASE);
  }
  if (view != nullptr) {
    UnmapViewOfFile(view);
  }
  if (mapping != nullptr) {
    CloseHandle(mapping);
  }
  CloseHandle(file);
  const double end = NowMs();
  return block != nullptr ? end - start : -1;
}

void PrintFigure(const char* what, double ms, uint32_t size) {
  std::printf("    %-50s %8.2f ms %6.2f GB/s", what, ms, GigabytesPerSecond(size, ms));
}

void PrintComparedFigure(const char* what, double ms, uint32_t size, double loadMs) {
  PrintFigure(what, ms, size);
  std::printf("   the load takes %.2f x this\n", loadMs / ms);
}

// One load with the working set before it, at its peak, while the copy is held and after the release.
bool ReportWorkingSet(const char* path, uint32_t size) {
  const uint64_t before = WorkingSet();
  g_benchPlatform.peakWorkingSet = 0;
  const bool whole = LoadImageFile(path, nullptr) == 1 && g_heldImage.size == size;
  const uint64_t held = WorkingSet();
  ReleaseImage();
  const uint64_t after = WorkingSet();
  if (!whole) {
    std::printf("  the load failed\n");
    return false;
  }
  std::printf(
      "  working set: %.1f MiB before the load; at its peak (view and copy) %+.1f MiB, with the copy"
      " held %+.1f MiB, after ReleaseImage %+.1f MiB\n",
      Mib(before), Mib(g_benchPlatform.peakWorkingSet) - Mib(before), Mib(held) - Mib(before),
      Mib(after) - Mib(before));
  return true;
}

bool BenchSize(const char* folder, uint32_t size) {
  char path[MAX_PATH];
  ScratchFilePath(folder, "filled", size, path);
  std::printf("\n== %u MiB file (a PE header, then non-zero pseudo-random bytes; in the page cache) ==\n",
              static_cast<unsigned>(size / kMiB));
  bool ok = WriteImageFile(path, size, FileBody::PseudoRandom);
  if (!ok) {
    std::printf("  cannot write %s\n", path);
  }
  ok = ok && ReportWorkingSet(path, size);
  std::vector<double> load, readFile, mappedCopy;
  // The three alternate, so that a change in the machine's load falls on each alike.
  for (int run = 0; ok && run <= kRepetitions; ++run) {
    const double loadMs = TimeLoad(path, size);
    const double readFileMs = TimeReadFile(path, size);
    const double mappedCopyMs = TimeMappedCopy(path, size);
    ok = loadMs >= 0 && readFileMs >= 0 && mappedCopyMs >= 0;
    if (ok && run > 0) {  // the first run only warms up
      load.push_back(loadMs);
      readFile.push_back(readFileMs);
      mappedCopy.push_back(mappedCopyMs);
    }
  }
  DeleteFileA(path);
  if (!ok) {
    std::printf("  a timed run failed\n");
    return false;
  }
  const double loadMs = Median(load);
  std::printf("  medians of %d runs:\n", kRepetitions);
  PrintFigure("LoadImageFile + ReleaseImage", loadMs, size);
  std::printf("\n");
  PrintComparedFigure("ReadFile into a fresh block", Median(readFile), size, loadMs);
  PrintComparedFigure("the mapped file copied into a fresh block (floor)", Median(mappedCopy), size, loadMs);
  return true;
}

uint64_t FreeDiskBytes(const char* folder) {
  ULARGE_INTEGER available;
  return GetDiskFreeSpaceExA(folder, &available, nullptr, nullptr) ? available.QuadPart : 0;
}

}  // namespace

int main() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  g_ticksPerMs = static_cast<double>(frequency.QuadPart) / 1e3;
  g_benchPlatform.whileBoxUp = PrintBox;
  g_platform = &g_benchPlatform;
  char folder[MAX_PATH];
  if (!MakeScratchFolder("peoffset-load-bench", folder)) {
    return 1;
  }
  std::printf("load_bench: files in %s\n", folder);
  bool ok = true;
  for (const uint32_t size : kSizes) {
    if (FreeDiskBytes(folder) < size + kDiskMargin) {
      std::printf("\n== %u MiB: skipped, not enough free disk ==\n", static_cast<unsigned>(size / kMiB));
      ok = false;
      continue;
    }
    ok = BenchSize(folder, size) && ok;
    std::fflush(stdout);
  }
  RemoveDirectoryA(folder);
  std::printf("\nload_bench: %s\n", ok ? "done" : "some figures are missing");
  return ok ? 0 : 1;
}
