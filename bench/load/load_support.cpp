/*
 * Makes PE image files of a chosen size in a scratch folder and prints recorded message boxes as
 * lines of text. A caller first makes the folder, then forms a path in it, then has WriteImageFile
 * fill that path. Both kinds of body begin with the same built PE header and differ only in what
 * follows it. Failures come back as false, and nothing here deletes the files or the folder.
 */
#include "bench/load/load_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "tests/support/pe_builder.h"

namespace {

constexpr double kMiBDouble = 1024.0 * 1024.0;
constexpr uint32_t kFillChunk = 4 * kMiB;
// Must not be zero: shifts and XORs of a zero state give zero again, and the sequence would never
// leave it.
constexpr uint32_t kFillSeed = 0x2545F491u;
// OR-ed into each word, this sets the lowest bit of all four bytes: 0x00AB0010 becomes 0x01AB0111.
constexpr uint32_t kNoZeroByte = 0x01010101u;

uint32_t NextRandom(uint32_t* state) {
  uint32_t x = *state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *state = x;
  return x;
}

bool WriteAll(HANDLE file, const uint8_t* bytes, uint32_t size) {
  DWORD written = 0;
  // A short write counts as a failure too, so a full disk cannot pass for a complete file.
  return WriteFile(file, bytes, size, &written, nullptr) && written == size;
}

bool WritePseudoRandomBody(HANDLE file, const std::vector<uint8_t>& header, uint64_t size) {
  std::vector<uint8_t> chunk(kFillChunk);
  uint32_t state = kFillSeed;
  // Each round refills the whole chunk and writes what is still due: 10 MiB goes out as 4, 4 and 2
  // MiB.
  for (uint64_t done = 0; done < size; done += kFillChunk) {
    for (uint32_t i = 0; i < kFillChunk; i += 4) {
      const uint32_t word = NextRandom(&state) | kNoZeroByte;
      std::memcpy(&chunk[i], &word, sizeof(word));
    }
    if (done == 0) {
      // The header replaces the start of the first chunk only, so it must fit in kFillChunk.
      std::memcpy(chunk.data(), header.data(), header.size());
    }
    if (!WriteAll(file, chunk.data(), static_cast<uint32_t>(std::min<uint64_t>(kFillChunk, size - done)))) {
      return false;
    }
  }
  return true;
}

bool WriteHoleBody(HANDLE file, const std::vector<uint8_t>& header, uint64_t size) {
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  // Only the header is written; moving the pointer to size and ending the file there sets its
  // length.
  return WriteAll(file, header.data(), static_cast<uint32_t>(header.size())) &&
         SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

// The program's texts are ANSI (GBK under the runner's code page); the console here reads UTF-8.
void PrintAnsiAsUtf8(const char* text) {
  wchar_t wide[512];
  char utf8[1024];
  // Length -1 converts the terminator as well, so both buffers end in zero. Text that does not fit
  // either buffer makes its call return 0, and the bytes are printed unconverted.
  const int wideLength = MultiByteToWideChar(CP_ACP, 0, text, -1, wide, static_cast<int>(std::size(wide)));
  if (wideLength == 0 || WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, static_cast<int>(sizeof(utf8)),
                                             nullptr, nullptr) == 0) {
    std::printf("%s", text);
    return;
  }
  std::printf("%s", utf8);
}

}  // namespace

double Mib(uint64_t bytes) {
  return static_cast<double>(bytes) / kMiBDouble;
}

bool MakeScratchFolder(const char* program, char* folder) {
  char temp[MAX_PATH];
  const DWORD tempLength = GetTempPathA(MAX_PATH, temp);
  if (tempLength == 0 || tempLength >= MAX_PATH) {
    std::printf("no temporary folder\n");
    return false;
  }
  // No separator is needed before the program's name, because GetTempPathA ends its path with a
  // backslash. The caller's folder must hold MAX_PATH characters.
  std::snprintf(folder, MAX_PATH, "%s%s-%lu", temp, program, GetCurrentProcessId());
  if (!CreateDirectoryA(folder, nullptr)) {
    std::printf("cannot create %s\n", folder);
    return false;
  }
  return true;
}

void ScratchFilePath(const char* folder, const char* kind, uint64_t size, char* path) {
  // The size is rounded down to whole MiB, so two sizes within the same MiB get the same name.
  std::snprintf(path, MAX_PATH, "%s\\%s-%uMiB.bin", folder, kind, static_cast<unsigned>(size / kMiB));
}

bool WriteImageFile(const char* path, uint64_t size, FileBody body) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  const std::vector<uint8_t> header = BuildPe(SampleLayout());
  const bool written = body == FileBody::PseudoRandom ? WritePseudoRandomBody(file, header, size)
                                                      : WriteHoleBody(file, header, size);
  CloseHandle(file);
  return written;
}

void PrintBox(const RecordedBox& box) {
  std::printf("box: ");
  PrintAnsiAsUtf8(box.text.c_str());
  if (box.caption) {
    std::printf(" [");
    PrintAnsiAsUtf8(box.caption->c_str());
    std::printf("]");
  }
  std::printf("\n");
}
