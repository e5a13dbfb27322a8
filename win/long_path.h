// The form in which a path reaches CreateFileW: a path too long for the plain form is written in the
// extended-length form, which the wide file functions take up to 32767 characters. Pure, without Windows.
#pragma once

#include <cstddef>

// The longest path the plain form takes: MAX_PATH (260) characters, the terminating zero included.
constexpr size_t kLongestPlainPath = 260 - 1;

// The longest prefix below, in characters.
constexpr size_t kLongestPathPrefix = 8;

// What goes in front of a path, and how many of the path's own first characters it stands in for.
struct PathPrefix {
  const wchar_t* text;  // empty: the path goes as it is
  size_t replaced;
};

// A path of length characters that the plain form takes goes as it is; so do relative paths (the
// extended form has no current folder) and paths already in a "\\?\" or "\\.\" form. A longer absolute
// path gets "\\?\" before its drive ("C:\..."), or "\\?\UNC\" in place of the two backslashes of a
// "\\server\share\..." path.
inline PathPrefix LongPathPrefixFor(const wchar_t* path, size_t length) {
  constexpr PathPrefix kAsItIs = {L"", 0};
  if (length <= kLongestPlainPath) {
    return kAsItIs;
  }
  const bool driveLetter = (path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z');
  if (driveLetter && path[1] == L':' && path[2] == L'\\') {
    return {L"\\\\?\\", 0};
  }
  if (path[0] == L'\\' && path[1] == L'\\') {
    const bool deviceForm = (path[2] == L'?' || path[2] == L'.') && path[3] == L'\\';
    if (!deviceForm && path[2] != L'\\') {
      return {L"\\\\?\\UNC\\", 2};
    }
  }
  return kAsItIs;
}
