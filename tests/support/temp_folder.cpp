#include "temp_folder.h"

#include <fstream>
#include <random>
#include <system_error>

TestFolder::TestFolder() {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) {
    return;
  }
  std::random_device seed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / ("peoffset-test-" + std::to_string(seed()));
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
}

TestFolder::~TestFolder() {
  if (!path_.empty()) {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
}

std::string TestFolder::PathOf(const std::string& name) const {
  return (path_ / std::filesystem::u8path(name)).u8string();
}

std::string TestFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  const std::filesystem::path file = path_ / std::filesystem::u8path(name);
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return out ? file.u8string() : std::string();
}
