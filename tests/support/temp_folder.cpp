/*
 * Makes and removes a test's folder, over Win32 in one half and std::filesystem in the other. The
 * constructor claims a name by creating the folder, and leaves the path empty on failure, which
 * Write and MakeFolder check through Made(). On Windows widePath_ is the working form and path_
 * its UTF-8 copy; the extended prefix is added just for the file calls, so callers get ordinary
 * paths back. The destructor reports a folder it could not clear as a test failure.
 */
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>
#endif

namespace {

// Names are tried until one is free: "peoffset-test-PROCESS-SERIAL", so that parallel test programs and
// the folders of one program never meet.
constexpr int kFolderNameAttempts = 1000;
// Goes up with each name tried, taken or not, so later folders do not retry earlier names.
unsigned g_serial = 0;

}  // namespace

#ifdef _WIN32

namespace {

// Needed before LongForm: Windows does not normalize extended paths, so a '/' in one would not
// separate folders.
std::wstring WithBackslashes(std::wstring path) {
  for (wchar_t& c : path) {
    if (c == L'/') {
      c = L'\\';
    }
  }
  return path;
}

// The extended form of a full path, which the wide file functions take at any length: "\\?\" before a
// drive's path, "\\?\UNC\" in place of the two backslashes of a share's.
std::wstring LongForm(const std::wstring& full) {
  // A share such as "\\server\share\x" becomes "\\?\UNC\server\share\x", while "C:\t" becomes
  // "\\?\C:\t".
  if (full.size() > 2 && full[0] == L'\\' && full[1] == L'\\') {
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return L"\\\\?\\" + full;
}

// Makes every folder on the way to path below the folder (in the extended form); a folder that is there
// already is fine.
void MakeFoldersOnTheWay(const std::wstring& folder, const std::wstring& path) {
  // Starts behind the folder's own separator and leaves the last component alone: for folder
  // "C:\t" and path "C:\t\a\b\f.bin" it makes "C:\t\a" and "C:\t\a\b".
  for (size_t slash = path.find(L'\\', folder.size() + 1); slash != std::wstring::npos;
       slash = path.find(L'\\', slash + 1)) {
    // The result is dropped because a folder that exists also counts as a failure here; a real one
    // shows when the caller uses the path.
    CreateDirectoryW(LongForm(path.substr(0, slash)).c_str(), nullptr);
  }
}

// Removes a folder, given in the extended form, and everything in it; true when all of it went.
bool RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  bool removed = true;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // Following these two entries would loop on the folder itself or climb out of the tree.
      if (name == L"." || name == L"..") {
        continue;
      }
      const std::wstring child = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        // The call stands left of &&, so one failure does not keep the remaining entries from
        // being removed.
        removed = RemoveTree(child) && removed;
      } else {
        // DeleteFileW refuses a read-only file, so the attribute is cleared first.
        SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        removed = DeleteFileW(child.c_str()) && removed;
      }
    } while (FindNextFileW(search, &found));
    // An open search handle would keep the folder in use and make its removal below fail.
    FindClose(search);
  }
  return RemoveDirectoryW(folder.c_str()) && removed;
}

// The Open dialog makes the folder of the chosen file the current one, and a current folder cannot be
// removed: the process steps out of it first.
void LeaveIfCurrent(const std::wstring& folder) {
  // With no buffer the call returns the length including the terminator; the second call returns
  // it without, so the resize trims the extra character.
  std::wstring current(GetCurrentDirectoryW(0, nullptr), L'\0');
  current.resize(GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data()));
  // The character after the prefix must be a separator or the end; otherwise "C:\t\x-10" would
  // count as inside "C:\t\x-1". The comparison ignores case, as Windows paths do.
  const bool inside = current.size() >= folder.size() &&
                      lstrcmpiW(current.substr(0, folder.size()).c_str(), folder.c_str()) == 0 &&
                      (current.size() == folder.size() || current[folder.size()] == L'\\');
  if (inside) {
    SetCurrentDirectoryW(folder.substr(0, folder.rfind(L'\\')).c_str());
  }
}

}  // namespace

std::wstring Utf16Of(const std::string& utf8) {
  // One unit per byte is always enough: sequences of one to three bytes give one unit, and four
  // bytes give two. The resize then cuts the rest.
  std::wstring utf16(utf8.size(), L'\0');
  utf16.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), utf16.data(),
                                   static_cast<int>(utf16.size())));
  return utf16;
}

std::string InCodePage(const std::wstring& utf16, unsigned codePage) {
  // The first call measures and the second fills. Lengths are passed explicitly, so no terminator
  // is counted.
  const int size = WideCharToMultiByte(codePage, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string text(size, '\0');
  WideCharToMultiByte(codePage, 0, utf16.data(), static_cast<int>(utf16.size()), text.data(), size, nullptr,
                      nullptr);
  return text;
}

std::string Utf8Of(const std::wstring& utf16) {
  return InCodePage(utf16, CP_UTF8);
}

TempFolder::TempFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  // A result above MAX_PATH is the size that would have been needed, not a length written.
  if (length == 0 || length > MAX_PATH) {
    return;
  }
  for (int attempt = 0; attempt < kFolderNameAttempts; ++attempt) {
    const std::wstring candidate = std::wstring(temp, length) + L"peoffset-test-" +
                                   std::to_wstring(GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(g_serial++);
    if (CreateDirectoryW(LongForm(candidate).c_str(), nullptr)) {
      widePath_ = candidate;
      path_ = Utf8Of(candidate);
      return;
    }
    // Only a taken name is worth another try; other errors would meet the next name as well.
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      return;
    }
  }
}

TempFolder::~TempFolder() {
  if (widePath_.empty()) {
    return;
  }
  // Must come before the removal and takes the plain path, the form it compares with the current
  // folder.
  LeaveIfCurrent(widePath_);
  if (!RemoveTree(LongForm(widePath_))) {
    ADD_FAILURE() << "the temporary folder " << path_ << " could not be removed whole (a file still open?)";
  }
}

std::string TempFolder::PathOf(const std::string& relative) const {
  return path_ + "\\" + Utf8Of(WithBackslashes(Utf16Of(relative)));
}

std::string TempFolder::Write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
  const std::wstring path = Write(Utf16Of(relative), bytes);
  return path.empty() ? std::string() : Utf8Of(path);
}

std::wstring TempFolder::Write(const std::wstring& relative, const std::vector<uint8_t>& bytes) const {
  if (!Made()) {
    return std::wstring();
  }
  const std::wstring path = widePath_ + L"\\" + WithBackslashes(relative);
  MakeFoldersOnTheWay(widePath_, path);
  HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return std::wstring();
  }
  DWORD written = 0;
  // For empty content, creating the file is enough. A short write counts as a failure, hence the
  // check of written.
  const bool whole =
      bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                        written == bytes.size());
  CloseHandle(file);
  return whole ? path : std::wstring();
}

std::string TempFolder::MakeFolder(const std::string& relative) const {
  if (!Made()) {
    return std::string();
  }
  const std::wstring path = widePath_ + L"\\" + WithBackslashes(Utf16Of(relative));
  // The added backslash makes the last component a folder on the way as well, so it is created
  // with the others.
  MakeFoldersOnTheWay(widePath_, path + L"\\");
  // Creation results were dropped, so the outcome is checked here; a file of that name gives an
  // empty string.
  const DWORD attributes = GetFileAttributesW(LongForm(path).c_str());
  const bool made = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return made ? Utf8Of(path) : std::string();
}

#else

TempFolder::TempFolder() {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) {
    return;
  }
  for (int attempt = 0; attempt < kFolderNameAttempts; ++attempt) {
    const std::filesystem::path candidate =
        base / ("peoffset-test-" + std::to_string(getpid()) + "-" + std::to_string(g_serial++));
    // Returns false without an error when the folder already exists, which leads to the next
    // serial.
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
    if (error) {
      return;
    }
  }
}

TempFolder::~TempFolder() {
  if (path_.empty()) {
    return;
  }
  std::error_code error;
  std::filesystem::remove_all(path_, error);
  // A separate code keeps the removal's own error for the message. symlink_status does not follow
  // links, so even a dangling link left at the path is noticed.
  std::error_code existsError;
  if (error ||
      std::filesystem::symlink_status(path_, existsError).type() != std::filesystem::file_type::not_found) {
    ADD_FAILURE() << "the temporary folder " << path_ << " could not be removed whole"
                  << (error ? ": " + error.message() : std::string());
  }
}

std::string TempFolder::PathOf(const std::string& relative) const {
  return path_ + "/" + relative;
}

std::string TempFolder::Write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
  if (!Made()) {
    return std::string();
  }
  const std::string path = PathOf(relative);
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a late write error is in the stream's state before it is
  // tested.
  out.close();
  return out ? path : std::string();
}

std::string TempFolder::MakeFolder(const std::string& relative) const {
  if (!Made()) {
    return std::string();
  }
  const std::string path = PathOf(relative);
  std::error_code error;
  std::filesystem::create_directories(path, error);
  // create_directories also returns false for a folder that was there already, so the path itself
  // is asked.
  return std::filesystem::is_directory(path, error) ? path : std::string();
}

#endif
