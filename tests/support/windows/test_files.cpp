#include "test_files.h"

#include <gtest/gtest.h>

namespace {

// The Open dialog makes the folder of the chosen file the current one, and a current folder cannot be
// removed: the process steps out of it first.
void LeaveIfCurrent(const std::string& folder) {
  char current[MAX_PATH + 1];
  const DWORD length = GetCurrentDirectoryA(sizeof current, current);
  if (length == 0 || length > MAX_PATH || length < folder.size()) {
    return;
  }
  const std::string here(current, length);
  const bool inside = lstrcmpiA(here.substr(0, folder.size()).c_str(), folder.c_str()) == 0 &&
                      (here.size() == folder.size() || here[folder.size()] == '\\');
  if (inside) {
    SetCurrentDirectoryA(folder.substr(0, folder.rfind('\\')).c_str());
  }
}

constexpr int kFolderNameAttempts = 1000;

}  // namespace

std::wstring Widen(const std::string& ansi) {
  std::wstring wide(ansi.size(), L'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(),
                                         static_cast<int>(wide.size()));
  wide.resize(length);
  return wide;
}

UniqueHandle OpenExisting(const std::string& path, DWORD access, DWORD share) {
  return UniqueHandle(
      CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool WriteAll(HANDLE file, const std::vector<uint8_t>& bytes) {
  DWORD written = 0;
  return bytes.empty() ||
         (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
          written == bytes.size());
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  UniqueHandle file(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.Valid() && WriteAll(file.Get(), bytes);
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
  UniqueHandle file = OpenExisting(path, GENERIC_READ, FILE_SHARE_READ);
  if (!file.Valid()) {
    return std::nullopt;
  }
  const DWORD size = GetFileSize(file.Get(), nullptr);
  if (size == INVALID_FILE_SIZE) {
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(size);
  DWORD done = 0;
  while (done < size) {
    DWORD got = 0;
    if (!ReadFile(file.Get(), bytes.data() + done, size - done, &got, nullptr) || got == 0) {
      return std::nullopt;
    }
    done += got;
  }
  return bytes;
}

TempFolder::TempFolder() {
  static unsigned serial = 0;
  char temp[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof temp, temp);
  if (length == 0 || length > MAX_PATH) {
    return;
  }
  for (int attempt = 0; attempt < kFolderNameAttempts; ++attempt) {
    const std::string candidate = std::string(temp) + "peoffset-test-" +
                                  std::to_string(GetCurrentProcessId()) + "-" + std::to_string(serial++);
    if (CreateDirectoryA(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      return;
    }
  }
}

TempFolder::~TempFolder() {
  if (path_.empty()) {
    return;
  }
  LeaveIfCurrent(path_);
  if (!RemoveTree(LongForm(path_))) {
    ADD_FAILURE() << "the temporary folder " << path_ << " could not be removed whole";
  }
}

std::string TempFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  const std::string path = File(name);
  return Made() && WriteWholeFile(path, bytes) ? path : std::string();
}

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
        removed = RemoveTree(child) && removed;
      } else {
        SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        removed = DeleteFileW(child.c_str()) && removed;
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  return RemoveDirectoryW(folder.c_str()) && removed;
}

WideTempFolder::WideTempFolder() {
  static unsigned serial = 0;
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) {
    return;
  }
  for (int attempt = 0; attempt < kFolderNameAttempts; ++attempt) {
    const std::wstring candidate = std::wstring(temp) + L"peoffset-names-" +
                                   std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(serial++);
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      return;
    }
  }
}

WideTempFolder::~WideTempFolder() {
  if (!path_.empty() && !RemoveTree(ExtendedForm(path_))) {
    ADD_FAILURE() << "a temporary folder of wide names could not be removed whole";
  }
}

std::wstring WideTempFolder::Write(const std::wstring& relative, const std::vector<uint8_t>& bytes) {
  if (path_.empty()) {
    return std::wstring();
  }
  const std::wstring path = path_ + L"\\" + relative;
  for (size_t slash = path.find(L'\\', path_.size() + 1); slash != std::wstring::npos;
       slash = path.find(L'\\', slash + 1)) {
    CreateDirectoryW(ExtendedForm(path.substr(0, slash)).c_str(), nullptr);
  }
  UniqueHandle file(CreateFileW(ExtendedForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.Valid() && WriteAll(file.Get(), bytes) ? path : std::wstring();
}

std::wstring ExtendedForm(const std::wstring& fullPath) {
  return L"\\\\?\\" + fullPath;
}
