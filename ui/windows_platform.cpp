#include "ui/windows_platform.h"

#include <cstdlib>

#include "res/resource_ids.h"
#include "win/wide_path.h"

namespace {

// The dialog's control that shows each of the engine's number fields.
int ControlIdOf(NumberField field) {
  return field == NumberField::RawOffset ? IDC_RAW_OFFSET : IDC_MEMORY_ADDRESS;
}

}  // namespace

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

uint32_t WindowsPlatform::ReadFieldText(WindowRef window, NumberField field, char* buffer,
                                        uint32_t capacity) {
  return GetDlgItemTextA(static_cast<HWND>(window), ControlIdOf(field), buffer, static_cast<int>(capacity));
}

void WindowsPlatform::WriteFieldText(WindowRef window, NumberField field, const char* text) {
  SetDlgItemTextA(static_cast<HWND>(window), ControlIdOf(field), text);
}

void WindowsPlatform::ShowMessage(WindowRef window, const char* text, const char* caption, MessageLook look) {
  HWND owner = static_cast<HWND>(window);
  const UINT style = MessageBoxStyleOf(look);
  wchar_t* wideText = WideFromGbk(text, -1);
  wchar_t* wideCaption = caption != nullptr ? WideFromGbk(caption, -1) : nullptr;
  if (wideText != nullptr && (caption == nullptr || wideCaption != nullptr)) {
    MessageBoxW(owner, wideText, wideCaption, style);
  } else {
    // Without the UTF-16 form the bytes go as they are: the same box, right on a Chinese system, and
    // elsewhere still a box with its icon and its OK button where its words cannot be read.
    MessageBoxA(owner, text, caption, style);
  }
  std::free(wideCaption);
  std::free(wideText);
}

wchar_t* WideFromGbk(const char* text, int length) {
  const int chars = MultiByteToWideChar(kGbkCodePage, 0, text, length, nullptr, 0);
  auto* wide = chars > 0 ? static_cast<wchar_t*>(std::calloc(chars, sizeof(wchar_t))) : nullptr;
  if (wide != nullptr && MultiByteToWideChar(kGbkCodePage, 0, text, length, wide, chars) != chars) {
    std::free(wide);
    wide = nullptr;
  }
  return wide;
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
