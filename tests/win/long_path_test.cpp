// The form in which a path goes to CreateFileW, decided without Windows.
#include "win/long_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// head, then as many 'n' as make the path length characters long.
std::wstring PathOfLength(const std::wstring& head, size_t length) {
  return head + std::wstring(length - head.size(), L'n');
}

// The path as it reaches CreateFileW.
std::wstring FormOf(const std::wstring& path) {
  const PathPrefix prefix = LongPathPrefixFor(path.c_str(), path.size());
  return prefix.text + path.substr(prefix.replaced);
}

struct FormCase {
  const char* name;
  std::wstring path;
  std::wstring form;
};

TEST(LongPathPrefixFor, OnlyAbsolutePathsTooLongForThePlainFormChangeForm) {
  // These two lengths sit on either side of the limit: MAX_PATH is 260 with the terminating null,
  // which leaves 259 characters for a plain path.
  const std::wstring longest = PathOfLength(L"C:\\dir\\", 259);
  const std::wstring tooLong = PathOfLength(L"C:\\dir\\", 260);
  const std::wstring unc = PathOfLength(L"\\\\server\\share\\", 300);
  // The extended, device, relative and three-backslash paths are all longer than 259 characters,
  // so only their kind can be the reason they stay unchanged.
  const FormCase cases[] = {
      {"a short absolute path", L"C:\\dir\\sample.exe", L"C:\\dir\\sample.exe"},
      {"a short UNC path", L"\\\\server\\share\\sample.exe", L"\\\\server\\share\\sample.exe"},
      {"the longest plain path", longest, longest},
      {"one character more", tooLong, L"\\\\?\\" + tooLong},
      {"a lower-case drive", PathOfLength(L"z:\\", 400), L"\\\\?\\" + PathOfLength(L"z:\\", 400)},
      {"a UNC path", unc, L"\\\\?\\UNC\\" + unc.substr(2)},
      {"already extended", L"\\\\?\\" + tooLong, L"\\\\?\\" + tooLong},
      {"already extended UNC", L"\\\\?\\UNC\\" + unc.substr(2), L"\\\\?\\UNC\\" + unc.substr(2)},
      {"a device path", PathOfLength(L"\\\\.\\C:\\", 300), PathOfLength(L"\\\\.\\C:\\", 300)},
      {"relative", PathOfLength(L"dir\\", 300), PathOfLength(L"dir\\", 300)},
      {"relative to the current drive's root", PathOfLength(L"\\dir\\", 300), PathOfLength(L"\\dir\\", 300)},
      {"relative to a drive's current folder", PathOfLength(L"C:dir\\", 300), PathOfLength(L"C:dir\\", 300)},
      {"three backslashes", PathOfLength(L"\\\\\\dir\\", 300), PathOfLength(L"\\\\\\dir\\", 300)},
  };
  for (const FormCase& c : cases) {
    // EXPECT lets the remaining cases run after a failure, and the name tells which one failed.
    EXPECT_EQ(FormOf(c.path), c.form) << c.name;
  }
}

TEST(LongPathPrefixFor, TheLongestPrefixFitsTheRoomKeptForIt) {
  const std::wstring unc = PathOfLength(L"\\\\server\\share\\", 300);
  // A UNC path gets the longer of the two prefixes, 8 characters against 4. The check is for
  // equality, so it fails when the constant is too large as well as when it is too small.
  const PathPrefix prefix = LongPathPrefixFor(unc.c_str(), unc.size());
  EXPECT_EQ(std::wstring(prefix.text).size(), kLongestPathPrefix);
}

}  // namespace
