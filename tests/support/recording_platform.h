// A fake platform that serves files from memory, can be told to fail any step, and records every call
// in order, so that tests can check what was shown, and what was opened and closed, and when.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/platform.h"

// A number field in the recorded events: "raw-offset" or "memory-address".
std::string FieldName(NumberField field);
// The same name in a failed test's message (GoogleTest finds PrintTo beside the type).
void PrintTo(NumberField field, std::ostream* out);

struct RecordedBox {
  std::string text;
  std::optional<std::string> caption;
  MessageLook look;
  WindowRef window;
};

class RecordingPlatform : public Platform {
 public:
  // What the fake serves and where it fails.
  std::map<std::string, std::vector<uint8_t>> files;
  bool failSizeQuery = false;
  bool failMapping = false;
  bool failView = false;
  bool failAllocation = false;
  std::map<NumberField, std::string> fields;

  // What happened, in order: "open PATH", "size", "mapping", "view", "allocate N", "box", "unmap",
  // "close mapping", "close file", "free", "read FIELD", "write FIELD TEXT" (FIELD as FieldName gives it).
  std::vector<std::string> events;
  std::vector<RecordedBox> boxes;

  ~RecordingPlatform();

  uint32_t ReadFieldText(WindowRef window, NumberField field, char* buffer, uint32_t capacity) override;
  void WriteFieldText(WindowRef window, NumberField field, const char* text) override;
  void ShowMessage(WindowRef window, const char* text, const char* caption, MessageLook look) override;

  PlatformHandle OpenFileForReading(const char* path) override;
  uint32_t QueryFileSize(PlatformHandle file) override;
  PlatformHandle CreateReadOnlyMapping(PlatformHandle file) override;
  const uint8_t* MapReadView(PlatformHandle mapping) override;
  void UnmapView(const uint8_t* view) override;
  void CloseMapping(PlatformHandle mapping) override;
  void CloseFile(PlatformHandle file) override;
  uint8_t* AllocatePrivateBlock(uint32_t size) override;
  void FreePrivateBlock(uint8_t* block) override;

  // Resources handed out and not yet given back.
  int openFiles = 0;
  int openMappings = 0;
  int openViews = 0;
  size_t LiveBlocks() const { return blocks_.size(); }
  // A misuse of the interface (closing what is not open, freeing an unknown block); empty when none.
  std::vector<std::string> misuses;

 private:
  int fileToken_ = 0;
  int mappingToken_ = 0;
  std::string openPath_;
  std::vector<uint8_t> view_;
  std::set<uint8_t*> blocks_;
};

// Installs a platform as g_platform for one test, and empties the held slot before and after it.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(Platform* platform);
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Platform* previous_;
};
