// The engine's platform on Windows: dialog-item texts, MessageBoxA, and the kernel's file, mapping and
// memory services, called exactly as the engine relies on them.
#pragma once

#include <windows.h>

#include "platform.h"
#include "wide_path.h"

// The MessageBoxA style of each look.
UINT MessageBoxStyleOf(MessageLook look);

class WindowsPlatform : public Platform {
 public:
  uint32_t ReadFieldText(WindowRef window, int fieldId, char* buffer, uint32_t capacity) override;
  void WriteFieldText(WindowRef window, int fieldId, const char* text) override;
  void ShowMessage(WindowRef window, const char* text, const char* caption, MessageLook look) override;

  // path: UTF-8.
  PlatformHandle OpenFileForReading(const char* path) override;
  uint32_t QueryFileSize(PlatformHandle file) override;
  PlatformHandle CreateReadOnlyMapping(PlatformHandle file) override;
  const uint8_t* MapReadView(PlatformHandle mapping) override;
  void UnmapView(const uint8_t* view) override;
  void CloseMapping(PlatformHandle mapping) override;
  void CloseFile(PlatformHandle file) override;
  uint8_t* AllocatePrivateBlock(uint32_t size) override;
  void FreePrivateBlock(uint8_t* block) override;
};
