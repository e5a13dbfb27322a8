// The built program's file, read from its PE headers: a small, large-address-aware 32-bit GUI program
// that needs nothing but DLLs every Windows system has.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "tests/resources/resource_formats.h"
#include "tests/support/windows/built_program.h"
#include "tests/support/windows/test_files.h"

namespace {

// DLL names in an import table may be written in either case, so both checks below compare them in
// lower case: "KERNEL32.dll" becomes "kernel32.dll". The lambda takes unsigned char because
// std::tolower is undefined for negative values, which a plain char above 0x7F could give.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

class ProgramFile : public ::testing::Test {
 protected:
  // Runs before each test, so every test parses the file afresh. A fatal failure here keeps the
  // test body from running, so no test sees default headers after a failed read.
  void SetUp() override {
    const auto bytes = ReadWholeFile(ProgramPath());
    ASSERT_TRUE(bytes.has_value()) << "cannot read " << ProgramPath();
    file_ = *bytes;
    headers_ = ParsePeHeaders(file_);
  }

  std::vector<uint8_t> file_;
  // Holds offsets that apply to file_, so the two must come from the same read.
  PeFileHeaders headers_;
};

TEST_F(ProgramFile, IsA32BitGuiProgram) {
  EXPECT_EQ(headers_.machine, IMAGE_FILE_MACHINE_I386);
  EXPECT_EQ(headers_.magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
  EXPECT_EQ(headers_.subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
  EXPECT_NE(headers_.characteristics & IMAGE_FILE_EXECUTABLE_IMAGE, 0);
  EXPECT_EQ(headers_.characteristics & IMAGE_FILE_DLL, 0);
}

TEST_F(ProgramFile, IsLargeAddressAware) {
  EXPECT_NE(headers_.characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE, 0)
      << "characteristics " << std::hex << headers_.characteristics;
}

TEST_F(ProgramFile, IsAtMost128KiB) {
  EXPECT_LE(file_.size(), 128u * 1024);
}

TEST_F(ProgramFile, ImportsOnlySystemDlls) {
  const std::set<std::string> system_dlls = {"kernel32.dll", "user32.dll",  "gdi32.dll",
                                             "comdlg32.dll", "shell32.dll", "msvcrt.dll"};
  const std::vector<std::string> imported = ImportedDllNames(file_, headers_);
  // An empty list would let the loop below pass without checking a name.
  ASSERT_FALSE(imported.empty()) << "no import directory";
  for (const std::string& name : imported) {
    EXPECT_EQ(system_dlls.count(Lower(name)), 1u) << name << " is not a system DLL";
  }
  // The program cannot run without these.
  const std::set<std::string> names = [&] {
    std::set<std::string> lower;
    for (const std::string& name : imported) {
      lower.insert(Lower(name));
    }
    return lower;
  }();
  // The set drops repeats after lower-casing, so "USER32.dll" beside "user32.dll" leaves it one
  // shorter than the list.
  EXPECT_EQ(names.size(), imported.size()) << "a DLL is imported twice";
  for (const char* needed : {"kernel32.dll", "user32.dll"}) {
    EXPECT_EQ(names.count(needed), 1u) << needed;
  }
}

}  // namespace
