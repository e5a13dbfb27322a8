#include "windows_platform.h"

#include <cstdlib>

#include "wide_path.h"

UINT MessageBoxStyleOf(MessageLook look) {
  switch (look) {
    case MessageLook::Error:
      return MB_ICONERROR;
    case MessageLook::Warning:
      return MB_ICONWARNING;
    case MessageLook::Plain:
      break;
  }
  return MB_OK;
}

uint32_t WindowsPlatform::ReadFieldText(WindowRef window, int fieldId, char* buffer, uint32_t capacity) {
  return GetDlgItemTextA(static_cast<HWND>(window), fieldId, buffer, static_cast<int>(capacity));
}

void WindowsPlatform::WriteFieldText(WindowRef window, int fieldId, const char* text) {
  SetDlgItemTextA(static_cast<HWND>(window), fieldId, text);
}

void WindowsPlatform::ShowMessage(WindowRef window, const char* text, const char* caption, MessageLook look) {
  MessageBoxA(static_cast<HWND>(window), text, caption, MessageBoxStyleOf(look));
}

PlatformHandle WindowsPlatform::OpenFileForReading(const char* path) {
  wchar_t* widePath = CreateFilePathOf(path);
  if (widePath == nullptr) {
    return nullptr;
  }
  // Read sharing alone: while the file loads, others may read it but neither write nor delete it.
  HANDLE file = CreateFileW(widePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  std::free(widePath);
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

uint32_t WindowsPlatform::QueryFileSize(PlatformHandle file) {
  return GetFileSize(static_cast<HANDLE>(file), nullptr);
}

PlatformHandle WindowsPlatform::CreateReadOnlyMapping(PlatformHandle file) {
  return CreateFileMappingA(static_cast<HANDLE>(file), nullptr, PAGE_READONLY, 0, 0, nullptr);
}

const uint8_t* WindowsPlatform::MapReadView(PlatformHandle mapping) {
  return static_cast<const uint8_t*>(MapViewOfFile(static_cast<HANDLE>(mapping), FILE_MAP_READ, 0, 0, 0));
}

void WindowsPlatform::UnmapView(const uint8_t* view) {
  UnmapViewOfFile(view);
}

void WindowsPlatform::CloseMapping(PlatformHandle mapping) {
  CloseHandle(static_cast<HANDLE>(mapping));
}

void WindowsPlatform::CloseFile(PlatformHandle file) {
  CloseHandle(static_cast<HANDLE>(file));
}

uint8_t* WindowsPlatform::AllocatePrivateBlock(uint32_t size) {
  return static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE));
}

void WindowsPlatform::FreePrivateBlock(uint8_t* block) {
  VirtualFree(block, 0, MEM_RELEASE);
}
