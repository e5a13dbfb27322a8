// A path as a Windows program opens it. The Windows build's tests run under Wine, where the root of the
// Linux file system is drive Z:, so a Linux absolute path /x/y becomes Z:\x\y; forward slashes become
// backslashes, and a Windows path keeps its drive. Pure, so that both sides of the tests share it.
#pragma once

#include <string>

inline std::string ToWindowsPath(const std::string& path) {
  std::string windowsPath = !path.empty() && path[0] == '/' ? "Z:" + path : path;
  for (char& c : windowsPath) {
    if (c == '/') {
      c = '\\';
    }
  }
  return windowsPath;
}
