/*
 * Creates a uniquely named folder, writes test files into it and deletes the tree at the end.
 * path_ stays an ordinary full path, and the extended prefix is added for the calls that work
 * inside the folder. An empty path_ means the folder could not be made; Write then returns an
 * empty string and the destructor does nothing.
 */
#include "wide_temp_folder.h"

#include <windows.h>

bool RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  bool removed = true;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") {
        continue;
      }
      const std::wstring child = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        // Recursing before the && keeps the cleanup going after an earlier entry has failed.
        removed = RemoveTree(child) && removed;
      } else {
        // A read-only file could not be deleted otherwise.
        SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        removed = DeleteFileW(child.c_str()) && removed;
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  return RemoveDirectoryW(folder.c_str()) && removed;
}

// Expects a drive path with backslashes, since Windows does not normalize what follows the prefix.
std::wstring ExtendedForm(const std::wstring& fullPath) {
  return L"\\\\?\\" + fullPath;
}

WideTempFolder::WideTempFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) {
    return;
  }
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::wstring candidate = std::wstring(temp) + L"peoffset-names-" +
                                   std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(serial++);
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
    // Goes on to the next serial only when the name is taken.
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      return;
    }
  }
}

WideTempFolder::~WideTempFolder() {
  if (!path_.empty()) {
    RemoveTree(ExtendedForm(path_));
  }
}

std::wstring WideTempFolder::Write(const std::wstring& relative, const std::vector<uint8_t>& bytes) {
  if (path_.empty()) {
    return std::wstring();
  }
  const std::wstring path = path_ + L"\\" + relative;
  // Makes each parent in turn: for relative "a\b\f.bin" first "a", then "a\b". Only backslashes
  // separate folders here.
  for (size_t slash = path.find(L'\\', path_.size() + 1); slash != std::wstring::npos;
       slash = path.find(L'\\', slash + 1)) {
    CreateDirectoryW(ExtendedForm(path.substr(0, slash)).c_str(), nullptr);
  }
  HANDLE file = CreateFileW(ExtendedForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return std::wstring();
  }
  DWORD written = 0;
  // Empty content needs no write, and a partial write is reported as a failure.
  const bool whole =
      bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                        written == bytes.size());
  CloseHandle(file);
  return whole ? path : std::wstring();
}
