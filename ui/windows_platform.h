// The engine's platform on Windows: dialog-item texts, message boxes, and the kernel's file, mapping and
// memory services, called exactly as the engine relies on them.
#pragma once

#include <windows.h>

#include "engine/platform.h"

// The message box style of each look.
UINT MessageBoxStyleOf(MessageLook look);

// The program's texts are GBK bytes whatever the system's ANSI code page.
constexpr UINT kGbkCodePage = 936;

// GBK bytes in UTF-16, for the wide entry points, which show them alike on every system: length bytes, or
// up to and with the terminating zero when length is -1. Gives a block from calloc that the caller frees,
// or nullptr when no memory can be had or the system cannot convert from code page 936.
wchar_t* WideFromGbk(const char* text, int length);

class WindowsPlatform : public Platform {
 public:
  // The fields are the dialog's controls IDC_RAW_OFFSET and IDC_MEMORY_ADDRESS.
  uint32_t ReadFieldText(WindowRef window, NumberField field, char* buffer, uint32_t capacity) override;
  void WriteFieldText(WindowRef window, NumberField field, const char* text) override;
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
