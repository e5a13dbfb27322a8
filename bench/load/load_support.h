// What the load benchmark and the largest-file probe share: a scratch folder for their files, image files
// of any size, and the Windows platform with its message boxes printed instead of shown.
#pragma once

#include <windows.h>

#include <cstdint>

#include "windows_platform.h"

constexpr uint32_t kMiB = 1024 * 1024;

double Mib(uint64_t bytes);

// A fresh folder named after the program and its process under the temporary folder; false when it cannot
// be made (and says so).
bool MakeScratchFolder(const char* program, char* folder);

// folder\KIND-SIZEMiB.bin
void ScratchFilePath(const char* folder, const char* kind, uint64_t size, char* path);

// What follows the PE header (the sample image's) in a file.
enum class FileBody {
  PseudoRandom,  // non-zero bytes, so that no page is sparse
  Hole,          // nothing written: a sparse file, quick to make at any size
};

bool WriteImageFile(const char* path, uint64_t size, FileBody body);

// The real platform, with each box printed as a line rather than shown.
class PrintingPlatform : public WindowsPlatform {
 public:
  void ShowMessage(WindowRef window, const char* text, const char* caption, MessageLook look) override;
};
