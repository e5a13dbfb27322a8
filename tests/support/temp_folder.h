// A fresh folder of its own under the system's temporary folder for one test's files, removed with
// everything in it when it goes, whether the test passed or not; anything that cannot be removed then (a
// file still open somewhere) fails the test. One helper for every test, natively and on Windows: names and
// paths are UTF-8 (on Windows UTF-16 too) and reach the file system exactly, a relative name may hold
// folders ('/', and on Windows '\' too), and on Windows the folder's files are made and removed in the
// extended form ("\\?\"), so that paths of any length work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool Made() const { return !path_.empty(); }
  // The folder's full path in UTF-8; empty when it could not be made.
  const std::string& Path() const { return path_; }
  // The full path of relative in the folder, with the system's separators.
  std::string PathOf(const std::string& relative) const;
  // Writes bytes into the file at relative, making the folders on the way, and gives its full path; an
  // empty string when it could not be written.
  std::string Write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
  // Makes the folder relative, and the folders on the way, and gives its full path; empty when it could not.
  std::string MakeFolder(const std::string& relative) const;

#ifdef _WIN32
  // The same in UTF-16, for names that a test holds as the system does.
  const std::wstring& WidePath() const {
    return widePath_;
  }
  std::wstring Write(const std::wstring& relative, const std::vector<uint8_t>& bytes) const;
#endif

 private:
  std::string path_;
#ifdef _WIN32
  std::wstring widePath_;
#endif
};

#ifdef _WIN32
// A path between UTF-8, the form in which the tests hold paths, and UTF-16, the system's own; and from
// UTF-16 into any code page (CP_ACP: the ANSI one), where a character it lacks becomes its default one.
std::wstring Utf16Of(const std::string& utf8);
std::string Utf8Of(const std::wstring& utf16);
std::string InCodePage(const std::wstring& utf16, unsigned codePage);
#endif
