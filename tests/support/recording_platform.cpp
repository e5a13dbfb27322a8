/*
 * Keeps files in memory and logs each call in events before acting on it, so a test can compare
 * the whole sequence. The steps after a successful open work on the path kept in openPath_.
 * Handles are the addresses of two member tokens, which are only compared, and the open counters
 * tell whether a token is live. A call out of order is noted in misuses and does not stop the
 * test. ScopedPlatform puts such a platform, or another one, in g_platform for its own lifetime.
 */
#include "tests/support/recording_platform.h"

#include <cstdlib>
#include <cstring>

#include "engine/image_loading.h"

// Blocks that were never given back are freed here without a report, so a test for leaks has to
// look at LiveBlocks() before this runs.
RecordingPlatform::~RecordingPlatform() {
  for (uint8_t* block : blocks_) {
    std::free(block);
  }
}

std::string FieldName(NumberField field) {
  return field == NumberField::RawOffset ? "raw-offset" : "memory-address";
}

void PrintTo(NumberField field, std::ostream* out) {
  *out << FieldName(field);
}

uint32_t RecordingPlatform::ReadFieldText(WindowRef, NumberField field, char* buffer, uint32_t capacity) {
  events.push_back("read " + FieldName(field));
  const std::string& text = fields[field];
  // One byte of the capacity is kept for the terminator: with a capacity of 4, the field "12345"
  // gives count 3 and "123" in the buffer. The capacity must be at least 1, because 0 - 1 would
  // wrap.
  const uint32_t count = static_cast<uint32_t>(std::min<size_t>(text.size(), capacity - 1));
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return count;
}

void RecordingPlatform::WriteFieldText(WindowRef, NumberField field, const char* text) {
  events.push_back("write " + FieldName(field) + " " + text);
  fields[field] = text;
}

void RecordingPlatform::ShowMessage(WindowRef window, const char* text, const char* caption,
                                    MessageLook look) {
  events.push_back("box");
  RecordedBox box{text, std::nullopt, look, window};
  // A null caption stays nullopt, so a test can tell it from an empty one.
  if (caption != nullptr) {
    box.caption = caption;
  }
  boxes.push_back(box);
}

PlatformHandle RecordingPlatform::OpenFileForReading(const char* path) {
  events.push_back(std::string("open ") + path);
  if (files.count(path) == 0) {
    return nullptr;
  }
  ++openFiles;
  openPath_ = path;
  return &fileToken_;
}

uint32_t RecordingPlatform::QueryFileSize(PlatformHandle file) {
  events.push_back("size");
  if (file != &fileToken_ || openFiles == 0) {
    misuses.push_back("size of a file that is not open");
  }
  if (failSizeQuery) {
    return kInvalidFileSize;
  }
  return static_cast<uint32_t>(files[openPath_].size());
}

PlatformHandle RecordingPlatform::CreateReadOnlyMapping(PlatformHandle file) {
  events.push_back("mapping");
  if (file != &fileToken_ || openFiles == 0) {
    misuses.push_back("mapping of a file that is not open");
  }
  // As on Windows, an empty file has no mapping.
  if (failMapping || files[openPath_].empty()) {
    return nullptr;
  }
  ++openMappings;
  return &mappingToken_;
}

const uint8_t* RecordingPlatform::MapReadView(PlatformHandle mapping) {
  events.push_back("view");
  if (mapping != &mappingToken_ || openMappings == 0) {
    misuses.push_back("view of a mapping that is not open");
  }
  if (failView) {
    return nullptr;
  }
  ++openViews;
  // The view is a copy, so overwriting it in UnmapView leaves the served file intact.
  view_ = files[openPath_];
  return view_.data();
}

void RecordingPlatform::UnmapView(const uint8_t* view) {
  events.push_back("unmap");
  if (view != view_.data() || openViews == 0) {
    misuses.push_back("unmap of a view that is not mapped");
  }
  --openViews;
  // Whatever the view showed is gone once it is unmapped; nothing held may still point into it.
  std::memset(view_.data(), 0xCC, view_.size());
}

void RecordingPlatform::CloseMapping(PlatformHandle mapping) {
  events.push_back("close mapping");
  if (mapping != &mappingToken_ || openMappings == 0) {
    misuses.push_back("close of a mapping that is not open");
  }
  --openMappings;
}

void RecordingPlatform::CloseFile(PlatformHandle file) {
  events.push_back("close file");
  if (file != &fileToken_ || openFiles == 0) {
    misuses.push_back("close of a file that is not open");
  }
  --openFiles;
}

uint8_t* RecordingPlatform::AllocatePrivateBlock(uint32_t size) {
  events.push_back("allocate " + std::to_string(size));
  if (failAllocation) {
    return nullptr;
  }
  // Exactly the size asked, so that the sanitizers catch a copy past its end.
  uint8_t* block = static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
  blocks_.insert(block);
  return block;
}

void RecordingPlatform::FreePrivateBlock(uint8_t* block) {
  events.push_back("free");
  // A second free of the same block ends here too, and never reaches std::free.
  if (blocks_.erase(block) == 0) {
    misuses.push_back("free of a block that was not handed out");
    return;
  }
  std::free(block);
}

// previous_ takes the old platform before the body replaces it, so nested scopes unwind in reverse
// order.
ScopedPlatform::ScopedPlatform(Platform* platform) : previous_(g_platform) {
  g_platform = platform;
  g_heldImage = {nullptr, 0, 0};
}

ScopedPlatform::~ScopedPlatform() {
  g_heldImage = {nullptr, 0, 0};
  g_platform = previous_;
}
