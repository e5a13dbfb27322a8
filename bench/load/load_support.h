// What the load benchmark and the largest-file probe share: a scratch folder for their files, image files
// of any size, and the message boxes of the real Windows platform printed instead of shown.
#pragma once

#include <windows.h>

#include <cstdint>

#include "tests/support/windows/box_recording_platform.h"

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

// Prints a box as a line, "box: TEXT [CAPTION]": the platform's whileBoxUp, so that a box shows where its
// load stands in the output.
void PrintBox(const RecordedBox& box);
