/*
 * Each conversion calls the system twice, first to measure and then to fill a calloc block; the
 * path conversion then fits its prefix into that same block.
 */
#include "win/wide_path.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "win/long_path.h"

static_assert(kLongestPlainPath == MAX_PATH - 1, "the plain form's limit is MAX_PATH with the zero");

char* Utf8FromWide(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  char* utf8 = size > 0 ? static_cast<char*>(std::calloc(size, 1)) : nullptr;
  if (utf8 != nullptr) {
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, size, nullptr, nullptr);
  }
  return utf8;
}

wchar_t* CreateFilePathOf(const char* utf8Path) {
  // The flag makes malformed bytes yield 0 here instead of replacement characters, which would
  // name a different file.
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
  // The path moves first, its zero included, since the prefix would overwrite its start. For a
  // long "\\server\share" path, 8 characters replace 2, so the rest shifts up by 6.
  std::memmove(path + added, path + prefix.replaced, (size - prefix.replaced) * sizeof(wchar_t));
  std::memcpy(path, prefix.text, added * sizeof(wchar_t));
  return path;
}
