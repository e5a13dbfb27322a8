// Files as the Windows-side tests make and read them: whole-file reads and writes through the kernel,
// and a fresh temporary folder per test that takes everything in it away when the test ends.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "owned_handle.h"

// A path in the ANSI code page as UTF-16.
std::wstring Widen(const std::string& ansi);

UniqueHandle OpenExisting(const std::string& path, DWORD access, DWORD share);

// Writes all of bytes at the file's position; true when every byte went.
bool WriteAll(HANDLE file, const std::vector<uint8_t>& bytes);

// Creates or truncates the file and writes bytes into it.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// The file's bytes through ReadFile, independently of any mapping; nullopt when it cannot be read whole.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path);

// Removes a folder and everything in it; true when all of it went. Give it the extended form to reach
// paths of any length.
bool RemoveTree(const std::wstring& folder);

// The extended form of a full path ("\\?\C:\..."), which the wide file functions take at any length.
std::wstring ExtendedForm(const std::wstring& fullPath);

// A fresh folder of its own under the temporary folder, removed with everything in it when the test ends,
// whether it passed or not. A file that cannot be removed then (still open somewhere) fails the test.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool Made() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "\\" + name; }
  // Writes a file into the folder and gives its full path; an empty string when it could not be written.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

  // The extended form of a full path in the ANSI code page.
  static std::wstring LongForm(const std::string& path) { return ExtendedForm(Widen(path)); }

 private:
  std::string path_;
};

// A fresh folder under the temporary folder for files of any name and any path length, removed with
// everything in it when the folder goes; a file that cannot be removed then fails the test.
class WideTempFolder {
 public:
  WideTempFolder();
  ~WideTempFolder();
  WideTempFolder(const WideTempFolder&) = delete;
  WideTempFolder& operator=(const WideTempFolder&) = delete;

  // The folder's full path; empty when it could not be made.
  const std::wstring& Path() const { return path_; }
  // Writes bytes into the file at relative (in the folder; folders on the way are made) and gives its full
  // path, or an empty string when it could not be written.
  std::wstring Write(const std::wstring& relative, const std::vector<uint8_t>& bytes);

 private:
  std::wstring path_;
};
