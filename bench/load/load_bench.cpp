// The load benchmark: how fast LoadImageFile + ReleaseImage brings a large file in, against ReadFile of
// the whole file into a fresh block and memcpy between two touched blocks; what the process holds at the
// load's peak and afterwards; where the load's time goes (first touches of the view and of the fresh
// block, the copy); and the largest file that loads. Two other ways of copying the file are timed beside
// the load, as candidates for it: through a sliding window of small views, and split across threads.
// The largest-file searches run in a child process of their own, so that they start from a fresh address
// space. It prints figures and exits 0, or 1 when something it needs fails.
#include <windows.h>
// psapi.h needs the types of windows.h.
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "image_loading.h"
#include "pe_builder.h"
#include "pe_image.h"
#include "texts.h"
#include "windows_platform.h"

namespace {

constexpr uint32_t kMiB = 1024 * 1024;
constexpr double kMiBDouble = 1024.0 * 1024.0;
constexpr uint32_t kTimedSizes[] = {64 * kMiB, 256 * kMiB};
constexpr int kRepetitions = 7;  // timed runs of each figure, after one untimed run
constexpr uint32_t kFillChunk = 4 * kMiB;
constexpr uint32_t kCompareChunk = 4 * kMiB;
constexpr uint32_t kWindowSize = 64 * kMiB;  // a multiple of the 64 KiB allocation granularity
constexpr int kCopyThreads = 4;
constexpr uint32_t kSearchStart = 256 * kMiB;
constexpr uint32_t kSearchStep = 16 * kMiB;
// The size a load asks for is 32 bits: the largest multiple of the step below 4 GiB.
constexpr uint64_t kSearchCeiling = 0x100000000ull - kSearchStep;
constexpr uint32_t kReserveStep = kMiB;
constexpr int kReservableRangesShown = 4;
constexpr uint32_t kCounterCheckSize = 64 * kMiB;
constexpr uint64_t kDiskMargin = 64 * kMiB;
constexpr double kAimAgainstReadFile = 1.0;
constexpr double kAimAgainstMemcpy = 1.5;
constexpr char kSearchArgument[] = "--search-largest";  // runs the searches alone

// ---------------------------------------------------------------------------------------------------
// Clock and statistics.

double g_ticksPerMs = 0;
uint32_t g_pageSize = 4096;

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

double Mib(uint64_t bytes) {
  return static_cast<double>(bytes) / kMiBDouble;
}

// ---------------------------------------------------------------------------------------------------
// Memory counters.

struct MemorySample {
  uint64_t privateUsage;
  uint64_t peakPagefileUsage;
  uint64_t workingSet;
  uint64_t peakWorkingSet;
  uint32_t pageFaults;
};

MemorySample SampleMemory() {
  PROCESS_MEMORY_COUNTERS_EX counters;
  std::memset(&counters, 0, sizeof(counters));
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                       sizeof(counters));
  return {counters.PrivateUsage, counters.PeakPagefileUsage, counters.WorkingSetSize,
          counters.PeakWorkingSetSize, counters.PageFaultCount};
}

void PrintMemoryHeader() {
  std::printf("    %-36s %12s %12s %12s %12s\n", "MiB", "PrivateUsage", "PeakPagefile", "WorkingSet",
              "PeakWorkSet");
}

void PrintMemoryRow(const char* label, const MemorySample& sample, const MemorySample& before) {
  std::printf("    %-36s %12.1f %12.1f %12.1f %12.1f   (working set %+.1f)\n", label,
              Mib(sample.privateUsage), Mib(sample.peakPagefileUsage), Mib(sample.workingSet),
              Mib(sample.peakWorkingSet), Mib(sample.workingSet) - Mib(before.workingSet));
}

// ---------------------------------------------------------------------------------------------------
// The platform: the real Windows one, with boxes printed, and a memory sample taken just before the view
// goes, when the view and the whole copy are both there.

const char* TextName(const char* text) {
  struct Named {
    const char* text;
    const char* name;
  };
  const Named names[] = {
      {kTextOpenFailed, "kTextOpenFailed"},       {kTextSizeQueryFailed, "kTextSizeQueryFailed"},
      {kTextMappingFailed, "kTextMappingFailed"}, {kTextViewFailed, "kTextViewFailed"},
      {kTextNotPeFile, "kTextNotPeFile"},         {kTextPe32PlusUnsupported, "kTextPe32PlusUnsupported"},
      {kTextOutOfMemory, "kTextOutOfMemory"},
  };
  for (const Named& named : names) {
    if (named.text == text) {
      return named.name;
    }
  }
  return "another text";
}

// The program's texts are ANSI (GBK under the runner's code page); the console here reads UTF-8.
void PrintAnsiAsUtf8(const char* text) {
  wchar_t wide[512];
  char utf8[1024];
  const int wideLength = MultiByteToWideChar(CP_ACP, 0, text, -1, wide, static_cast<int>(std::size(wide)));
  if (wideLength == 0 || WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, static_cast<int>(sizeof(utf8)),
                                             nullptr, nullptr) == 0) {
    std::printf("%s", text);
    return;
  }
  std::printf("%s", utf8);
}

struct LoadProbe {
  bool sampleBeforeUnmap;
  MemorySample beforeUnmap;
  int messagesShown;
};

LoadProbe g_probe = {false, {0, 0, 0, 0, 0}, 0};

class BenchPlatform : public WindowsPlatform {
 public:
  void ShowMessage(WindowRef, const char* text, const char* caption, MessageLook) override {
    ++g_probe.messagesShown;
    std::printf("box %s: ", TextName(text));
    PrintAnsiAsUtf8(text);
    if (caption != nullptr) {
      std::printf(" [");
      PrintAnsiAsUtf8(caption);
      std::printf("]");
    }
    std::printf("\n");
  }

  void UnmapView(const uint8_t* view) override {
    if (g_probe.sampleBeforeUnmap) {
      g_probe.beforeUnmap = SampleMemory();
    }
    WindowsPlatform::UnmapView(view);
  }
};

BenchPlatform g_benchPlatform;

// ---------------------------------------------------------------------------------------------------
// Files.

char g_folder[MAX_PATH];

void FilePath(uint64_t size, const char* kind, char* path) {
  std::snprintf(path, MAX_PATH, "%s\\%s-%uMiB.bin", g_folder, kind, static_cast<unsigned>(size / kMiB));
}

HANDLE OpenForReading(const char* path) {
  return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

bool WriteAll(HANDLE file, const uint8_t* bytes, uint32_t size) {
  DWORD written = 0;
  return WriteFile(file, bytes, size, &written, nullptr) && written == size;
}

bool ReadAll(HANDLE file, uint8_t* bytes, uint32_t size) {
  uint32_t done = 0;
  while (done < size) {
    DWORD got = 0;
    if (!ReadFile(file, bytes + done, size - done, &got, nullptr) || got == 0) {
      return false;
    }
    done += got;
  }
  return true;
}

uint32_t NextRandom(uint32_t* state) {
  uint32_t x = *state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *state = x;
  return x;
}

// A valid PE header from BuildPe, then pseudo-random bytes, none of them zero, so that no page is sparse.
bool WriteFilledFile(const char* path, uint32_t size) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  const std::vector<uint8_t> header = BuildPe(SampleLayout());
  std::vector<uint8_t> chunk(kFillChunk);
  uint32_t state = 0x2545F491u;
  bool written = true;
  for (uint32_t done = 0; written && done < size; done += kFillChunk) {
    for (uint32_t i = 0; i < kFillChunk; i += 4) {
      const uint32_t word = NextRandom(&state) | 0x01010101u;
      std::memcpy(&chunk[i], &word, sizeof(word));
    }
    if (done == 0) {
      std::memcpy(chunk.data(), header.data(), header.size());
    }
    written = WriteAll(file, chunk.data(), std::min(kFillChunk, size - done));
  }
  CloseHandle(file);
  return written;
}

// The header, then nothing written up to size: a sparse file.
bool WriteSparseFile(const char* path, uint64_t size) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  const std::vector<uint8_t> header = BuildPe(SampleLayout());
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  const bool made = WriteAll(file, header.data(), static_cast<uint32_t>(header.size())) &&
                    SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  CloseHandle(file);
  return made;
}

uint64_t FreeDiskBytes() {
  ULARGE_INTEGER available;
  return GetDiskFreeSpaceExA(g_folder, &available, nullptr, nullptr) ? available.QuadPart : 0;
}

// True when bytes hold exactly the file, read through ReadFile in chunks.
bool SameAsFile(const char* path, const uint8_t* bytes, uint32_t size) {
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  std::vector<uint8_t> chunk(kCompareChunk);
  bool same = true;
  for (uint32_t done = 0; same && done < size; done += kCompareChunk) {
    const uint32_t length = std::min(kCompareChunk, size - done);
    same = ReadAll(file, chunk.data(), length) && std::memcmp(chunk.data(), bytes + done, length) == 0;
  }
  CloseHandle(file);
  return same;
}

// ---------------------------------------------------------------------------------------------------
// Address space. VirtualQuery shows what Wine keeps for itself as reserved even where VirtualAlloc can
// still place a block, so the ranges a block can take are found by reserving: the largest that can be
// reserved, kept while the next largest is sought, and so on.

bool IsLargeAddressAware() {
  const auto* module = reinterpret_cast<const uint8_t*>(GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(module + dos->e_lfanew);
  return (nt->FileHeader.Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE) != 0;
}

uint32_t LargestReservable() {
  uint32_t fits = 0;
  uint32_t failsAt = 0xFFFFFFFFu & ~(kReserveStep - 1);
  while (failsAt - fits > kReserveStep) {
    const uint32_t middle = (fits + (failsAt - fits) / 2) & ~(kReserveStep - 1);
    void* range = VirtualAlloc(nullptr, middle, MEM_RESERVE, PAGE_NOACCESS);
    if (range != nullptr) {
      VirtualFree(range, 0, MEM_RELEASE);
      fits = middle;
    } else {
      failsAt = middle;
    }
  }
  return fits;
}

void PrintAddressSpace(const char* when) {
  MEMORYSTATUSEX status;
  status.dwLength = sizeof(status);
  GlobalMemoryStatusEx(&status);
  std::printf("  address space %s: %.0f MiB in all; largest ranges a block can take:", when,
              Mib(status.ullTotalVirtual));
  void* held[kReservableRangesShown] = {};
  for (int i = 0; i < kReservableRangesShown; ++i) {
    const uint32_t size = LargestReservable();
    held[i] = size != 0 ? VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS) : nullptr;
    if (held[i] == nullptr) {
      break;
    }
    std::printf(" %.0f MiB at %p%s", Mib(size), held[i], i + 1 < kReservableRangesShown ? "," : "");
  }
  std::printf("\n");
  for (void* range : held) {
    if (range != nullptr) {
      VirtualFree(range, 0, MEM_RELEASE);
    }
  }
}

// ---------------------------------------------------------------------------------------------------
// The timed operations. Each returns its time in ms, or a negative value when it failed.

volatile uint32_t g_sink = 0;

double TimeLoad(const char* path, uint32_t size) {
  const double start = NowMs();
  const int loaded = LoadImageFile(path, nullptr);
  const bool whole = loaded == 1 && g_heldImage.size == size;
  ReleaseImage();
  const double end = NowMs();
  return whole ? end - start : -1;
}

// Open, a fresh committed block, ReadFile of the whole file into it, close, and the block given back.
double TimeReadFile(const char* path, uint32_t size) {
  const double start = NowMs();
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) {
    return -1;
  }
  auto* block = static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE));
  const bool read = block != nullptr && ReadAll(file, block, size);
  CloseHandle(file);
  if (block != nullptr) {
    g_sink = g_sink + block[size - 1];
    VirtualFree(block, 0, MEM_RELEASE);
  }
  const double end = NowMs();
  return read ? end - start : -1;
}

// ReadFile of the whole file into a block every page of which has been written before: the read alone.
double TimeReadIntoTouched(const char* path, uint32_t size, uint8_t* block) {
  const double start = NowMs();
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) {
    return -1;
  }
  const bool read = ReadAll(file, block, size);
  CloseHandle(file);
  const double end = NowMs();
  g_sink = g_sink + block[size / 2];
  return read ? end - start : -1;
}

double TimeCopy(uint8_t* target, const uint8_t* source, uint32_t size) {
  const double start = NowMs();
  std::memcpy(target, source, size);
  const double end = NowMs();
  g_sink = g_sink + target[size / 2];
  return end - start;
}

uint8_t* AllocateTouched(uint32_t size, uint8_t fill) {
  auto* block = static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE));
  if (block != nullptr) {
    std::memset(block, fill, size);
  }
  return block;
}

// A fresh block, its first touch (one byte in every page), and its release, timed apart.
enum class FirstTouch {
  Write,            // a store: one fault per page, as a copy into the block takes
  ReadModifyWrite,  // a load, then a store: as Wine probes a buffer before it reads a file into it
};

struct FreshBlockTimes {
  double allocate;
  double touch;
  double release;
};

bool TimeFreshBlock(uint32_t size, FirstTouch how, FreshBlockTimes* times) {
  const double start = NowMs();
  auto* block = static_cast<volatile uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE));
  const double allocated = NowMs();
  if (block == nullptr) {
    return false;
  }
  for (uint32_t offset = 0; offset < size; offset += g_pageSize) {
    if (how == FirstTouch::Write) {
      block[offset] = 1;
    } else {
      block[offset] = block[offset] | 0;
    }
  }
  const double touched = NowMs();
  VirtualFree(const_cast<uint8_t*>(block), 0, MEM_RELEASE);
  const double released = NowMs();
  *times = {allocated - start, touched - allocated, released - touched};
  return true;
}

// One byte read from every page of a fresh read view of the file, mapped as the load maps it; then, with
// the view read once, a copy of it into a touched block.
struct FreshViewTimes {
  double open;  // the file and its mapping object
  double map;
  double touch;
  double copyOut;
  double unmapClose;
};

bool TimeFreshView(const char* path, uint32_t size, uint8_t* touchedBlock, FreshViewTimes* times) {
  const double start = NowMs();
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  const double opened = NowMs();
  const auto* view = mapping != nullptr
                         ? static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0))
                         : nullptr;
  const double mapped = NowMs();
  if (view == nullptr) {
    if (mapping != nullptr) {
      CloseHandle(mapping);
    }
    CloseHandle(file);
    return false;
  }
  uint32_t sum = 0;
  for (uint32_t offset = 0; offset < size; offset += g_pageSize) {
    sum += view[offset];
  }
  g_sink = g_sink + sum;
  const double touched = NowMs();
  std::memcpy(touchedBlock, view, size);
  const double copied = NowMs();
  g_sink = g_sink + touchedBlock[size / 2];
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  CloseHandle(file);
  const double closed = NowMs();
  *times = {opened - start, mapped - opened, touched - mapped, copied - touched, closed - copied};
  return true;
}

// The load's copy, done as the candidates would do it: the file opened and mapped, a fresh block, the
// bytes copied, everything given back. peak is sampled once the whole copy is there, before the last view
// goes.
enum class CopyWay {
  WindowedViews,  // views of kWindowSize bytes, one after the other, each unmapped once copied
  Threads,        // one view of the whole file, its copy split across kCopyThreads threads
};

struct CopySlice {
  uint8_t* target;
  const uint8_t* source;
  uint32_t length;
};

DWORD WINAPI CopySliceThread(void* parameter) {
  const auto* slice = static_cast<const CopySlice*>(parameter);
  std::memcpy(slice->target, slice->source, slice->length);
  return 0;
}

bool CopyWithThreads(uint8_t* target, const uint8_t* source, uint32_t size) {
  const uint32_t pages = (size + g_pageSize - 1) / g_pageSize;
  CopySlice slices[kCopyThreads];
  HANDLE threads[kCopyThreads] = {};
  uint32_t offset = 0;
  for (int i = 0; i < kCopyThreads; ++i) {
    const uint32_t end = std::min(
        size, static_cast<uint32_t>(static_cast<uint64_t>(pages) * (i + 1) / kCopyThreads * g_pageSize));
    slices[i] = {target + offset, source + offset, end - offset};
    offset = end;
  }
  bool started = true;
  for (int i = 1; i < kCopyThreads; ++i) {
    threads[i] = CreateThread(nullptr, 0, CopySliceThread, &slices[i], 0, nullptr);
    if (threads[i] == nullptr) {
      CopySliceThread(&slices[i]);
      started = false;
    }
  }
  CopySliceThread(&slices[0]);
  for (int i = 1; i < kCopyThreads; ++i) {
    if (threads[i] != nullptr) {
      WaitForSingleObject(threads[i], INFINITE);
      CloseHandle(threads[i]);
    }
  }
  return started;
}

bool CopyFileInto(HANDLE mapping, uint8_t* block, uint32_t size, CopyWay way, MemorySample* peak) {
  if (way == CopyWay::Threads) {
    const auto* view = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    if (view == nullptr) {
      return false;
    }
    const bool copied = CopyWithThreads(block, view, size);
    *peak = SampleMemory();
    UnmapViewOfFile(view);
    return copied;
  }
  for (uint32_t offset = 0; offset < size; offset += kWindowSize) {
    const uint32_t length = std::min(kWindowSize, size - offset);
    const auto* view = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, offset, length));
    if (view == nullptr) {
      return false;
    }
    std::memcpy(block + offset, view, length);
    if (offset + length == size) {
      *peak = SampleMemory();
    }
    UnmapViewOfFile(view);
  }
  return true;
}

double TimeCandidateLoad(const char* path, uint32_t size, CopyWay way, MemorySample* peak) {
  const double start = NowMs();
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) {
    return -1;
  }
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  auto* block = static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE));
  const bool copied = mapping != nullptr && block != nullptr && CopyFileInto(mapping, block, size, way, peak);
  if (mapping != nullptr) {
    CloseHandle(mapping);
  }
  CloseHandle(file);
  if (block != nullptr) {
    g_sink = g_sink + block[size - 1];
    VirtualFree(block, 0, MEM_RELEASE);
  }
  const double end = NowMs();
  return copied ? end - start : -1;
}

// ---------------------------------------------------------------------------------------------------
// The report for one size.

struct Medians {
  double load, readFile, copy;
  double readAlone;
  double blockAllocate, blockWrite, blockReadModifyWrite, blockRelease;
  double viewOpen, viewMap, viewTouch, viewCopy, viewClose;
  double windowed, threaded;
};

void PrintFigure(const char* what, double ms, uint32_t size, const Medians& m) {
  std::printf("    %-52s %8.2f ms %6.2f GB/s %7.2fx %7.2fx\n", what, ms, GigabytesPerSecond(size, ms),
              ms / m.readFile, ms / m.copy);
}

void PrintPart(const char* what, double ms, uint32_t pages) {
  if (pages != 0) {
    std::printf("    %-52s %8.2f ms  %5.2f us/page\n", what, ms, ms * 1e3 / pages);
  } else {
    std::printf("    %-52s %8.2f ms\n", what, ms);
  }
}

// A load with memory samples before it, at its peak (just before the view goes), while the copy is held
// and after the release; the held copy is compared with the file.
bool ReportLoadMemory(const char* path, uint32_t size) {
  const MemorySample before = SampleMemory();
  g_probe.sampleBeforeUnmap = true;
  const int loaded = LoadImageFile(path, nullptr);
  g_probe.sampleBeforeUnmap = false;
  if (loaded != 1) {
    std::printf("    the load failed\n");
    return false;
  }
  const MemorySample held = SampleMemory();
  const bool same = g_heldImage.size == size && SameAsFile(path, g_heldImage.bytes, size);
  ReleaseImage();
  const MemorySample released = SampleMemory();
  std::printf("  memory around one load (view = copy = %.0f MiB):\n", Mib(size));
  PrintMemoryHeader();
  PrintMemoryRow("before the load", before, before);
  PrintMemoryRow("at the peak (view and copy mapped)", g_probe.beforeUnmap, before);
  PrintMemoryRow("after the load (the copy held)", held, before);
  PrintMemoryRow("after ReleaseImage", released, before);
  std::printf("    held copy equals the file: %s\n", same ? "yes" : "NO");
  return same;
}

void PrintSizeReport(uint32_t size, const Medians& m, const MemorySample& windowedPeak,
                     const MemorySample& threadedPeak, const MemorySample& baseline) {
  const uint32_t pages = size / g_pageSize;
  std::printf("  medians of %d runs%54s %9s %8s\n", kRepetitions, "", "/ReadFile", "/memcpy");
  PrintFigure("LoadImageFile + ReleaseImage", m.load, size, m);
  PrintFigure("baseline A: ReadFile into a fresh block", m.readFile, size, m);
  PrintFigure("baseline B: memcpy between touched blocks", m.copy, size, m);
  std::printf("    aims: load <= %.1fx ReadFile: %s; load <= %.1fx memcpy: %s\n", kAimAgainstReadFile,
              m.load <= kAimAgainstReadFile * m.readFile ? "met" : "NOT met", kAimAgainstMemcpy,
              m.load <= kAimAgainstMemcpy * m.copy ? "met" : "NOT met");

  std::printf("  where the load's time goes (%u pages of %u bytes):\n", static_cast<unsigned>(pages),
              static_cast<unsigned>(g_pageSize));
  PrintPart("open the file + CreateFileMapping", m.viewOpen, 0);
  PrintPart("MapViewOfFile", m.viewMap, 0);
  PrintPart("first read of every page of a fresh view", m.viewTouch, pages);
  PrintPart("VirtualAlloc MEM_COMMIT", m.blockAllocate, 0);
  PrintPart("first write of every page of a fresh block", m.blockWrite, pages);
  std::printf("    %-52s %8.2f ms %6.2f GB/s\n", "memcpy from a read view into a touched block", m.viewCopy,
              GigabytesPerSecond(size, m.viewCopy));
  PrintPart("UnmapViewOfFile + CloseHandle x2", m.viewClose, 0);
  PrintPart("VirtualFree of a touched block", m.blockRelease, 0);
  const double parts = m.viewOpen + m.viewMap + m.viewTouch + m.blockAllocate + m.blockWrite + m.viewCopy +
                       m.viewClose + m.blockRelease;
  std::printf("    %-52s %8.2f ms  (the load: %.2f ms)\n", "sum of the parts", parts, m.load);
  std::printf(
      "    first touches %.0f%% of the load (view %.0f%%, block %.0f%%), the copy %.0f%%, the release "
      "%.0f%%\n",
      100 * (m.viewTouch + m.blockWrite) / m.load, 100 * m.viewTouch / m.load, 100 * m.blockWrite / m.load,
      100 * m.viewCopy / m.load, 100 * m.blockRelease / m.load);

  std::printf("  where ReadFile's time goes:\n");
  PrintPart("ReadFile into a touched block (the read alone)", m.readAlone, 0);
  PrintPart("load then store in every page of a fresh block", m.blockReadModifyWrite, pages);
  const double windowsLikeRead = m.blockAllocate + m.blockWrite + m.readAlone + m.blockRelease;
  std::printf("    %-52s %8.2f ms  (load / that: %.2fx)\n", "ReadFile with one fault per page (estimate)",
              windowsLikeRead, m.load / windowsLikeRead);

  std::printf("  candidates for the load's copy (open, map, fresh block, copy, give back):%10s %9s %8s\n", "",
              "/ReadFile", "/memcpy");
  char what[80];
  std::snprintf(what, sizeof(what), "views of %u MiB, one after the other",
                static_cast<unsigned>(kWindowSize / kMiB));
  PrintFigure(what, m.windowed, size, m);
  std::snprintf(what, sizeof(what), "one view, the copy split across %d threads", kCopyThreads);
  PrintFigure(what, m.threaded, size, m);
  std::printf(
      "    working set at their peak: windowed %+.1f MiB, threaded %+.1f MiB (the load: view + copy)\n",
      Mib(windowedPeak.workingSet) - Mib(baseline.workingSet),
      Mib(threadedPeak.workingSet) - Mib(baseline.workingSet));
}

bool BenchSize(uint32_t size) {
  char path[MAX_PATH];
  FilePath(size, "filled", path);
  std::printf("\n== %u MiB file (a PE header, then non-zero pseudo-random bytes) ==\n",
              static_cast<unsigned>(size / kMiB));
  const double writeStart = NowMs();
  if (!WriteFilledFile(path, size)) {
    std::printf("  cannot write %s\n", path);
    DeleteFileA(path);
    return false;
  }
  std::printf("  written in %.0f ms; it stays in the page cache for everything below\n",
              NowMs() - writeStart);

  bool ok = ReportLoadMemory(path, size);
  const MemorySample baseline = SampleMemory();
  uint8_t* source = AllocateTouched(size, 0x5A);
  uint8_t* target = AllocateTouched(size, 0xA5);
  if (source == nullptr || target == nullptr) {
    std::printf("  cannot allocate the two memcpy blocks\n");
    ok = false;
  }
  std::vector<double> load, readFile, copy, readAlone, blockAllocate, blockWrite, blockReadModifyWrite,
      blockRelease, viewOpen, viewMap, viewTouch, viewCopy, viewClose, windowed, threaded;
  MemorySample windowedPeak = baseline;
  MemorySample threadedPeak = baseline;
  for (int run = 0; ok && run <= kRepetitions; ++run) {
    const double loadMs = TimeLoad(path, size);
    const double readMs = TimeReadFile(path, size);
    const double copyMs = TimeCopy(target, source, size);
    const double readAloneMs = TimeReadIntoTouched(path, size, target);
    FreshBlockTimes written;
    FreshBlockTimes probed;
    FreshViewTimes view;
    const bool parts = TimeFreshBlock(size, FirstTouch::Write, &written) &&
                       TimeFreshBlock(size, FirstTouch::ReadModifyWrite, &probed) &&
                       TimeFreshView(path, size, target, &view);
    // The copy blocks stay allocated meanwhile; their pages are the same for every candidate.
    const double windowedMs = TimeCandidateLoad(path, size, CopyWay::WindowedViews, &windowedPeak);
    const double threadedMs = TimeCandidateLoad(path, size, CopyWay::Threads, &threadedPeak);
    ok = loadMs >= 0 && readMs >= 0 && readAloneMs >= 0 && parts && windowedMs >= 0 && threadedMs >= 0;
    if (ok && run > 0) {  // the first run only warms up
      load.push_back(loadMs);
      readFile.push_back(readMs);
      copy.push_back(copyMs);
      readAlone.push_back(readAloneMs);
      blockAllocate.push_back(written.allocate);
      blockWrite.push_back(written.touch);
      blockReadModifyWrite.push_back(probed.touch);
      blockRelease.push_back(written.release);
      viewOpen.push_back(view.open);
      viewMap.push_back(view.map);
      viewTouch.push_back(view.touch);
      viewCopy.push_back(view.copyOut);
      viewClose.push_back(view.unmapClose);
      windowed.push_back(windowedMs);
      threaded.push_back(threadedMs);
    }
  }
  if (source != nullptr) {
    VirtualFree(source, 0, MEM_RELEASE);
  }
  if (target != nullptr) {
    VirtualFree(target, 0, MEM_RELEASE);
  }
  DeleteFileA(path);
  if (!ok) {
    std::printf("  a timed run failed\n");
    return false;
  }
  const Medians m = {
      Median(load),
      Median(readFile),
      Median(copy),
      Median(readAlone),
      Median(blockAllocate),
      Median(blockWrite),
      Median(blockReadModifyWrite),
      Median(blockRelease),
      Median(viewOpen),
      Median(viewMap),
      Median(viewTouch),
      Median(viewCopy),
      Median(viewClose),
      Median(windowed),
      Median(threaded),
  };
  // The two memcpy blocks (2 x size) were held during the candidates' runs: their peaks are taken net.
  windowedPeak.workingSet -= 2 * static_cast<uint64_t>(size);
  threadedPeak.workingSet -= 2 * static_cast<uint64_t>(size);
  PrintSizeReport(size, m, windowedPeak, threadedPeak, baseline);
  return true;
}

// ---------------------------------------------------------------------------------------------------
// What the memory counters report, checked against what was done: a committed block left untouched,
// then touched, then freed.

void ReportCounterFidelity() {
  std::printf("\n== the memory counters, checked on a %.0f MiB block ==\n", Mib(kCounterCheckSize));
  std::printf(
      "  (on Windows PrivateUsage is the commit charge, so it grows at VirtualAlloc; PeakPagefileUsage\n"
      "  never falls; PageFaultCount counts every first touch)\n");
  const MemorySample before = SampleMemory();
  auto* block = static_cast<uint8_t*>(VirtualAlloc(nullptr, kCounterCheckSize, MEM_COMMIT, PAGE_READWRITE));
  if (block == nullptr) {
    std::printf("  cannot allocate it\n");
    return;
  }
  const MemorySample committed = SampleMemory();
  for (uint32_t offset = 0; offset < kCounterCheckSize; offset += g_pageSize) {
    block[offset] = 1;
  }
  const MemorySample touched = SampleMemory();
  VirtualFree(block, 0, MEM_RELEASE);
  const MemorySample freed = SampleMemory();
  PrintMemoryHeader();
  PrintMemoryRow("before", before, before);
  PrintMemoryRow("committed, untouched", committed, before);
  PrintMemoryRow("every page written", touched, before);
  PrintMemoryRow("freed", freed, before);
  const double atCommit = Mib(committed.privateUsage) - Mib(before.privateUsage);
  const double atTouch = Mib(touched.privateUsage) - Mib(committed.privateUsage);
  const char* privateVerdict = touched.privateUsage == 0 ? "not filled in (always 0)"
                               : atCommit > Mib(kCounterCheckSize) / 2
                                   ? "the commit charge (faithful)"
                                   : "resident pages, not the commit charge";
  std::printf("    PrivateUsage: %+.1f MiB at the commit, %+.1f MiB at the first touch: %s\n", atCommit,
              atTouch, privateVerdict);
  const double pagefileAtCommit = Mib(committed.peakPagefileUsage) - Mib(before.peakPagefileUsage);
  std::printf(
      "    PeakPagefileUsage: %+.1f MiB at the commit, %.1f MiB while touched, %.1f MiB after the free: %s\n",
      pagefileAtCommit, Mib(touched.peakPagefileUsage), Mib(freed.peakPagefileUsage),
      freed.peakPagefileUsage >= touched.peakPagefileUsage
          ? "a true peak"
          : "NOT a peak: the resident private bytes of the moment");
  std::printf("    PageFaultCount: +%u over %u first touches: %s\n",
              static_cast<unsigned>(touched.pageFaults - committed.pageFaults),
              static_cast<unsigned>(kCounterCheckSize / g_pageSize),
              touched.pageFaults > committed.pageFaults ? "counted" : "not counted");
  std::printf("    PeakWorkingSetSize: %s\n",
              freed.peakWorkingSet >= touched.workingSet && freed.peakWorkingSet > 0
                  ? "a true peak of the working set"
                  : "not a peak");
}

// ---------------------------------------------------------------------------------------------------
// The largest file that loads: sizes doubled from 256 MiB while they load, then bisected to 16 MiB.

enum class Loader {
  Engine,    // LoadImageFile, as the program loads
  Windowed,  // the windowed-views candidate
};

bool TryLoadSize(Loader loader, uint64_t size) {
  char path[MAX_PATH];
  FilePath(size, "sparse", path);
  const uint64_t diskBefore = FreeDiskBytes();
  if (!WriteSparseFile(path, size)) {
    std::printf("    %5.0f MiB: cannot make the file\n", Mib(size));
    DeleteFileA(path);
    return false;
  }
  const double diskUsed = Mib(diskBefore) - Mib(FreeDiskBytes());
  std::printf("    %5.0f MiB (disk use %+.1f MiB): ", Mib(size), diskUsed);
  std::fflush(stdout);
  const double start = NowMs();
  bool loaded = false;
  MemorySample peak = {0, 0, 0, 0, 0};
  if (loader == Loader::Engine) {
    g_probe.messagesShown = 0;
    g_probe.sampleBeforeUnmap = true;
    loaded = LoadImageFile(path, nullptr) == 1;
    g_probe.sampleBeforeUnmap = false;
    peak = g_probe.beforeUnmap;
    if (loaded) {
      ReleaseImage();
    } else if (g_probe.messagesShown == 0) {
      std::printf("does not load, and no box was shown\n");
    }
  } else {
    loaded = TimeCandidateLoad(path, static_cast<uint32_t>(size), CopyWay::WindowedViews, &peak) >= 0;
    if (!loaded) {
      std::printf("does not load\n");
    }
  }
  const double end = NowMs();
  if (loaded) {
    std::printf("loads, %.0f ms; working set %.0f MiB at the peak\n", end - start, Mib(peak.workingSet));
  }
  DeleteFileA(path);
  std::fflush(stdout);
  return loaded;
}

void ReportLargestFile(Loader loader, const char* title) {
  std::printf("  -- %s --\n", title);
  uint64_t loads = 0;
  uint64_t fails = 0;
  for (uint64_t size = kSearchStart; fails == 0;) {
    if (!TryLoadSize(loader, size)) {
      fails = size;
    } else if (size == kSearchCeiling) {
      loads = size;
      break;
    } else {
      loads = size;
      size = std::min(size * 2, kSearchCeiling);
    }
  }
  if (loads == 0) {
    std::printf("  not even %.0f MiB loads\n", Mib(kSearchStart));
    return;
  }
  while (fails != 0 && fails - loads > kSearchStep) {
    const uint64_t middle = (loads + fails) / 2 / kSearchStep * kSearchStep;
    if (TryLoadSize(loader, middle)) {
      loads = middle;
    } else {
      fails = middle;
    }
  }
  std::printf("  largest file that loads %s: %.0f MiB (%.2f GiB)", title, Mib(loads), Mib(loads) / 1024);
  if (fails != 0) {
    std::printf("; %.0f MiB does not\n", Mib(fails));
  } else {
    std::printf(", the largest a 32-bit length allows in %.0f MiB steps\n", Mib(kSearchStep));
  }
}

const char* WineVersion() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  if (ntdll == nullptr) {
    return nullptr;
  }
  using VersionFunction = const char*(__cdecl*)();
  const auto version =
      reinterpret_cast<VersionFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
  return version != nullptr ? version() : nullptr;
}

// The searches run in a process of their own, started for them: a fresh address space, as the program
// has, rather than one the timed runs (their heap, their threads' stacks) have already cut up.
bool RunSearchProcess() {
  char exe[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, exe, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    return false;
  }
  char commandLine[MAX_PATH + 32];
  std::snprintf(commandLine, sizeof(commandLine), "\"%s\" %s", exe, kSearchArgument);
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof(startup));
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process;
  std::fflush(stdout);
  if (!CreateProcessA(exe, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return exitCode == 0;
}

bool MakeFolder() {
  char temp[MAX_PATH];
  const DWORD tempLength = GetTempPathA(MAX_PATH, temp);
  if (tempLength == 0 || tempLength >= MAX_PATH) {
    std::printf("no temporary folder\n");
    return false;
  }
  std::snprintf(g_folder, sizeof(g_folder), "%speoffset-load-bench-%lu", temp, GetCurrentProcessId());
  if (!CreateDirectoryA(g_folder, nullptr)) {
    std::printf("cannot create %s\n", g_folder);
    return false;
  }
  return true;
}

int RunSearches() {
  if (!MakeFolder()) {
    return 1;
  }
  std::printf(
      "\n== the largest file that loads (sparse files: a PE header, then a hole; in a process of its own) "
      "==\n");
  PrintAddressSpace("at its start");
  ReportLargestFile(Loader::Engine, "with LoadImageFile");
  PrintAddressSpace("after that search");
  ReportLargestFile(Loader::Windowed, "with windowed views");
  RemoveDirectoryA(g_folder);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  g_ticksPerMs = static_cast<double>(frequency.QuadPart) / 1e3;
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  g_pageSize = system.dwPageSize;
  g_platform = &g_benchPlatform;
  if (argc == 2 && std::strcmp(argv[1], kSearchArgument) == 0) {
    return RunSearches();
  }
  if (!MakeFolder()) {
    return 1;
  }

  const char* wine = WineVersion();
  std::printf("load_bench: %s%s; %lu processors; page size %u; large-address-aware: %s\n",
              wine != nullptr ? "under Wine " : "on Windows", wine != nullptr ? wine : "",
              system.dwNumberOfProcessors, static_cast<unsigned>(g_pageSize),
              IsLargeAddressAware() ? "yes" : "no");
  std::printf("  files in %s, %.0f MiB free there\n", g_folder, Mib(FreeDiskBytes()));
  PrintAddressSpace("at start");
  std::fflush(stdout);

  bool ok = true;
  for (const uint32_t size : kTimedSizes) {
    if (FreeDiskBytes() < size + kDiskMargin) {
      std::printf("\n== %u MiB: skipped, not enough free disk ==\n", static_cast<unsigned>(size / kMiB));
      ok = false;
      continue;
    }
    ok = BenchSize(size) && ok;
    std::fflush(stdout);
  }
  ReportCounterFidelity();
  RemoveDirectoryA(g_folder);

  if (!RunSearchProcess()) {
    std::printf("the search process failed\n");
    ok = false;
  }
  std::printf("\nload_bench: %s\n", ok ? "done" : "some figures are missing");
  return ok ? 0 : 1;
}
