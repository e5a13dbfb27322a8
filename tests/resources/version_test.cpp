// The version block as Explorer's properties page and every other program read it: through
// GetFileVersionInfoW and VerQueryValueW on the built program's file. Every string of the one string
// table is compared with its exact text; only the list of what the block holds, which no API gives, is
// walked node by node.
#include <gtest/gtest.h>
#include <windows.h>

#include <cwchar>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "res/build_info.h"
#include "tests/resources/resource_formats.h"
#include "tests/support/windows/built_program.h"
#include "tests/support/windows/test_files.h"

namespace {

constexpr wchar_t kStringTable[] = L"\\StringFileInfo\\080404b0\\";  // Chinese (PRC), Unicode

struct ExpectedString {
  const wchar_t* key;
  std::wstring value;
};

// Every string of the table, as the resource script gives it, the build date included.
const std::vector<ExpectedString> kStrings = {
    // 在PE文件的文件偏移与内存地址之间换算
    {L"Comments",
     L"\u5728PE\u6587\u4ef6\u7684\u6587\u4ef6\u504f\u79fb\u4e0e\u5185\u5b58\u5730\u5740\u4e4b\u95f4"
     L"\u6362\u7b97"},
    {L"CompanyName", L"PeOffset \u5f00\u53d1\u8005"},                             // PeOffset 开发者
    {L"FileDescription", L"PE\u6587\u4ef6\u504f\u79fb\u91cf\u8ba1\u7b97\u5668"},  // PE文件偏移量计算器
    {L"FileVersion", L"1, 0, 0, 1"},
    {L"InternalName", L"PeOffset"},
    // Copyright (C) 2026 PeOffset 开发者，MIT 许可证
    {L"LegalCopyright", L"Copyright (C) 2026 PeOffset \u5f00\u53d1\u8005\uff0cMIT \u8bb8\u53ef\u8bc1"},
    {L"OriginalFilename", L"PeOffset.exe"},
    {L"ProductName", L"PeOffset"},
    {L"ProductVersion", L"1, 0, 0, 1"},
    {L"SpecialBuild", Widen(PEOFFSET_BUILD_DATE)},
};

std::string Narrow(const std::wstring& ascii) {
  return std::string(ascii.begin(), ascii.end());
}

class VersionBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::wstring path = Widen(ProgramPath());
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_NE(size, 0u) << "no version block in " << ProgramPath() << ": error " << GetLastError();
    block_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block_.data())) << "error " << GetLastError();

    // No API lists what the block holds, so the resource is also walked for that.
    ASSERT_NO_FATAL_FAILURE(ProgramResource(RT_VERSION, 1, &resource_));
    root_ = ParseVersionInfo(resource_);
    ASSERT_EQ(root_.length, resource_.size()) << "the block's length is not the resource's size";
  }

  // What VerQueryValueW finds under query; nullopt when it finds nothing.
  std::optional<std::vector<uint8_t>> Value(const std::wstring& query) const {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block_.data(), query.c_str(), &value, &length)) {
      return std::nullopt;
    }
    const auto* bytes = static_cast<const uint8_t*>(value);
    return std::vector<uint8_t>(bytes, bytes + length);
  }

  // The string of the table under key, up to its terminating zero; nullopt when the table has none.
  std::optional<std::wstring> String(const std::wstring& key) const {
    void* value = nullptr;
    UINT length = 0;  // in characters, for a string
    if (!VerQueryValueW(block_.data(), (kStringTable + key).c_str(), &value, &length)) {
      return std::nullopt;
    }
    const auto* text = static_cast<const wchar_t*>(value);
    return std::wstring(text, wcsnlen(text, length));
  }

  std::vector<uint8_t> block_;     // as GetFileVersionInfoW gives it
  std::vector<uint8_t> resource_;  // the RT_VERSION resource
  VersionNode root_;               // resource_, walked
};

TEST_F(VersionBlock, FixedInfoHasTheVersionAndFlags) {
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block_.data(), L"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const VS_FIXEDFILEINFO& info = *static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(Hex32(info.dwSignature), "0xFEEF04BD");
  EXPECT_EQ(Hex32(info.dwStrucVersion), "0x00010000");
  EXPECT_EQ(Hex32(info.dwFileVersionMS), "0x00010000");
  EXPECT_EQ(Hex32(info.dwFileVersionLS), "0x00000001");
  EXPECT_EQ(Hex32(info.dwProductVersionMS), "0x00010000");
  EXPECT_EQ(Hex32(info.dwProductVersionLS), "0x00000001");
  EXPECT_EQ(Hex32(info.dwFileFlagsMask), "0x0000003F");
  EXPECT_EQ(Hex32(info.dwFileFlags), Hex32(VS_FF_SPECIALBUILD))
      << "only the special-build flag: no debug, no prerelease";
  EXPECT_EQ(Hex32(info.dwFileOS), Hex32(VOS_NT_WINDOWS32));
  EXPECT_EQ(info.dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(info.dwFileSubtype, 0u);
  EXPECT_EQ(info.dwFileDateMS, 0u);
  EXPECT_EQ(info.dwFileDateLS, 0u);
}

TEST_F(VersionBlock, HasOnlyTheChineseUnicodeTranslation) {
  EXPECT_EQ(Value(L"\\VarFileInfo\\Translation"), (std::vector<uint8_t>{0x04, 0x08, 0xB0, 0x04}))
      << "exactly one pair: language 0x0804, code page 1200";

  EXPECT_EQ(root_.key, L"VS_VERSION_INFO");
  ASSERT_EQ(root_.children.size(), 2u);
  EXPECT_EQ(root_.children[0].key, L"StringFileInfo");
  EXPECT_EQ(root_.children[1].key, L"VarFileInfo");
  ASSERT_EQ(root_.children[0].children.size(), 1u) << "string tables";
  EXPECT_EQ(root_.children[0].children[0].key, L"080404b0");
  ASSERT_EQ(root_.children[1].children.size(), 1u);
  EXPECT_EQ(root_.children[1].children[0].key, L"Translation");
}

TEST_F(VersionBlock, StringsNameTheProgram) {
  std::set<std::wstring> expectedKeys;
  for (const ExpectedString& expected : kStrings) {
    EXPECT_EQ(String(expected.key), expected.value) << Narrow(expected.key);
    expectedKeys.insert(expected.key);
  }

  // These and no others.
  const VersionNode* file_info = root_.Child(L"StringFileInfo");
  ASSERT_NE(file_info, nullptr);
  const VersionNode* table = file_info->Child(L"080404b0");
  ASSERT_NE(table, nullptr);
  std::set<std::wstring> keys;
  for (const VersionNode& value : table->children) {
    EXPECT_EQ(value.type, 1) << Narrow(value.key) << " is not text";
    keys.insert(value.key);
  }
  EXPECT_EQ(table->children.size(), keys.size()) << "a string is there twice";
  EXPECT_EQ(keys, expectedKeys);
}

TEST_F(VersionBlock, SpecialBuildIsTheBuildDate) {
  const std::optional<std::wstring> special = String(L"SpecialBuild");
  ASSERT_TRUE(special.has_value());
  const std::wstring& date = *special;
  ASSERT_EQ(date.size(), 8u) << "not YYYYMMDD";
  for (wchar_t c : date) {
    ASSERT_TRUE(c >= L'0' && c <= L'9') << "not YYYYMMDD";
  }
  const int year = std::stoi(date.substr(0, 4));
  const int month = std::stoi(date.substr(4, 2));
  const int day = std::stoi(date.substr(6, 2));
  EXPECT_GE(year, 2024);
  EXPECT_GE(month, 1);
  EXPECT_LE(month, 12);
  EXPECT_GE(day, 1);
  EXPECT_LE(day, 31);
  // The date CMake wrote at configure time, for this same build.
  EXPECT_EQ(date, Widen(PEOFFSET_BUILD_DATE));
}

// The block the version API reads from the file is the program's version resource, byte for byte: what
// the walk above lists is what the API answers from.
class VersionApi : public VersionBlock {};

TEST_F(VersionApi, ReadsTheSameBlockFromTheFile) {
  ASSERT_GE(block_.size(), resource_.size());
  EXPECT_EQ(std::vector<uint8_t>(block_.begin(), block_.begin() + resource_.size()), resource_);
}

}  // namespace
