// A fresh folder under the temporary folder for test files of any name and any path length, removed with
// everything in it when the folder goes. Windows only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Removes a folder and everything in it; true when all of it went. Give it the extended form to reach
// paths of any length.
bool RemoveTree(const std::wstring& folder);

// The extended form of a full path ("\\?\C:\..."), which the wide file functions take at any length.
std::wstring ExtendedForm(const std::wstring& fullPath);
