// A fresh folder under the system's temporary folder for a test's files, removed with everything in it
// when the test ends. Portable: std::filesystem, UTF-8 names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  bool Made() const { return !path_.empty(); }
  // Writes a file into the folder and gives its full path (UTF-8); empty when it could not be written.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  std::string PathOf(const std::string& name) const;

 private:
  std::filesystem::path path_;
};
