// The fixture of the Windows load tests: the real WindowsPlatform with its boxes recorded, a fresh
// temporary folder, and the checks every load ends with: nothing left open, the held block exactly the
// file, and the block given back on release. While a box is up (the load still has the file open then)
// the fixture looks at the file from outside.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/recording_platform.h"
#include "tests/support/temp_folder.h"
#include "tests/support/windows/box_recording_platform.h"
#include "tests/support/windows/process_resources.h"

// What others could do with the watched file while a box was up, and how many views were mapped then.
struct WhileBoxUp {
  bool othersCanRead;
  bool othersCanWrite;
  bool othersCanDelete;
  size_t mappedViews;
};

class WindowsLoadTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Where handles cannot be counted the test says so: it ends skipped, with the reason, once everything
  // else it checks has passed.
  void TearDown() override;

  // Loads path and checks that the load, whatever its outcome, left no handle and no view behind.
  int LoadAndCheckNothingLeftOpen(const std::string& path);
  // Checks the held block: a private, committed, read-write block of its own, holding exactly bytes.
  void ExpectHeld(const std::vector<uint8_t>& bytes, uint32_t imageBase);
  // Releases the held image and checks that its block went back to the system.
  void ReleaseAndExpectBlockFreed();

  TempFolder folder;
  HandleCounter handles;
  BoxRecordingWindowsPlatform platform;
  std::string watchedPath;  // looked at while a box is up; empty: not looked at
  std::vector<WhileBoxUp> whileBoxUp;
  ScopedPlatform scope{&platform};
  WindowRef window = reinterpret_cast<WindowRef>(0x5678);
  size_t viewsBeforeLoad = 0;

 private:
  bool handlesUnchecked_ = false;
};

// True when the file can be opened for writing with no sharing at all: no one, the load included, still
// has it open.
bool NoOneHasItOpen(const std::string& path);

// The little-endian 32-bit value at position, read here independently of the engine.
uint32_t Le32At(const std::vector<uint8_t>& bytes, size_t position);
