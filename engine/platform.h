// What the engine needs of the platform: the two number fields, message boxes, and the file, mapping and
// memory services of a load. Windows provides it in ui/ (where the fields are the dialog's controls);
// tests provide recording fakes.
#pragma once

#include <cstdint>

using WindowRef = void*;       // the main window that owns every message box
using PlatformHandle = void*;  // an open file or mapping; nullptr stands for none

// The look of a message box.
enum class MessageLook {
  Plain,    // OK button, no icon
  Error,    // error icon
  Warning,  // warning icon
};

// The window's two number fields, as the engine names them; the platform knows which control each is.
enum class NumberField {
  RawOffset,      // the raw file offset
  MemoryAddress,  // the memory address, ImageBase + RVA
};

// The characters a number field takes: the eight hexadecimal digits of a 32-bit value.
constexpr uint32_t kNumberFieldLength = 8;

// What a size query gives on failure (all 32 bits set).
constexpr uint32_t kInvalidFileSize = 0xFFFFFFFF;

class Platform {
 public:
  // Copies at most capacity - 1 characters of the field's text and a terminating zero into buffer;
  // returns the number of characters copied.
  virtual uint32_t ReadFieldText(WindowRef window, NumberField field, char* buffer, uint32_t capacity) = 0;
  // Replaces the field's whole text.
  virtual void WriteFieldText(WindowRef window, NumberField field, const char* text) = 0;
  // A modal box owned by window; returns once the user has closed it. A null caption shows the
  // system's default one.
  virtual void ShowMessage(WindowRef window, const char* text, const char* caption, MessageLook look) = 0;

  // Opens an existing file for reading while others may only read it; nullptr when it cannot. The path
  // is UTF-8, so that every file name reaches the platform exactly, whatever the system's code page.
  virtual PlatformHandle OpenFileForReading(const char* path) = 0;
  // The low 32 bits of the file's length, or kInvalidFileSize.
  virtual uint32_t QueryFileSize(PlatformHandle file) = 0;
  // A read-only mapping object of the whole file; nullptr when none can be made (always so for an empty
  // file).
  virtual PlatformHandle CreateReadOnlyMapping(PlatformHandle file) = 0;
  // A read view of the whole mapping; nullptr when none can be made.
  virtual const uint8_t* MapReadView(PlatformHandle mapping) = 0;
  virtual void UnmapView(const uint8_t* view) = 0;
  virtual void CloseMapping(PlatformHandle mapping) = 0;
  virtual void CloseFile(PlatformHandle file) = 0;

  // A fresh private, committed, read-write, zero-filled block of size bytes; nullptr when none can be had.
  virtual uint8_t* AllocatePrivateBlock(uint32_t size) = 0;
  // Gives back the whole block.
  virtual void FreePrivateBlock(uint8_t* block) = 0;

 protected:
  // Never deleted through the interface, so no virtual destructor (and no deleting one in the exe).
  ~Platform() = default;
};

// The platform the engine calls; set once at start-up, before any command runs.
extern Platform* g_platform;
