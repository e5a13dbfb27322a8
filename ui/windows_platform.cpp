#include "windows_platform.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "long_path.h"

static_assert(kLongestPlainPath == MAX_PATH - 1, "the plain form's limit is MAX_PATH with the zero");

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

char* Utf8FromWide(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  char* utf8 = size > 0 ? static_cast<char*>(std::calloc(size, 1)) : nullptr;
  if (utf8 != nullptr) {
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, size, nullptr, nullptr);
  }
  return utf8;
}

namespace {

// The path as CreateFileW takes it: UTF-16, in the extended form where it is too long for the plain one.
// A block from calloc that the caller frees; nullptr when the path is no valid UTF-8 or no memory can be
// had.
wchar_t* CreateFilePathOf(const char* utf8Path) {
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Path, -1, nullptr, 0);
  if (size <= 0) {
    return nullptr;
  }
  // Room for the longest prefix in front of the converted path and its zero.
  auto* path = static_cast<wchar_t*>(std::calloc(kLongestPathPrefix + size, sizeof(wchar_t)));
  if (path == nullptr) {
    return nullptr;
  }
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Path, -1, path, size);
  const PathPrefix prefix = LongPathPrefixFor(path, static_cast<size_t>(size) - 1);
  const size_t added = std::wcslen(prefix.text);
  std::memmove(path + added, path + prefix.replaced, (size - prefix.replaced) * sizeof(wchar_t));
  std::memcpy(path, prefix.text, added * sizeof(wchar_t));
  return path;
}

}  // namespace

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
