// The version block as the built program carries it, walked node by node and read back through the
// version API: numbers, flags, the one Chinese (PRC) Unicode translation, and the build date.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "build_info.h"
#include "built_program.h"
#include "resource_formats.h"

namespace {

std::wstring Widen(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

// The string table's values that the program's identity depends on. The others (comments, company,
// description, copyright) are prose and are only required to be there.
struct ExpectedString {
  const wchar_t* key;
  const wchar_t* value;  // nullptr: any non-empty text
};

const ExpectedString kStrings[] = {
    {L"FileVersion", L"1, 0, 0, 1"}, {L"ProductVersion", L"1, 0, 0, 1"},
    {L"InternalName", L"PeOffset"},  {L"OriginalFilename", L"PeOffset.exe"},
    {L"ProductName", L"PeOffset"},   {L"Comments", nullptr},
    {L"CompanyName", nullptr},       {L"FileDescription", nullptr},
    {L"LegalCopyright", nullptr},
};

class VersionBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ProgramModule(), nullptr) << "cannot load " << ProgramPath();
    const auto bytes = ResourceBytes(ProgramModule(), RT_VERSION, 1, kChinesePrc);
    ASSERT_TRUE(bytes.has_value()) << "no version block 1 in language 0x0804";
    root_ = ParseVersionInfo(*bytes);
    ASSERT_EQ(root_.length, bytes->size()) << "the block's length is not the resource's size";
  }

  // The string table 080404b0: Chinese (PRC), Unicode.
  const VersionNode* Strings() const {
    const VersionNode* file_info = root_.Child(L"StringFileInfo");
    return file_info == nullptr ? nullptr : file_info->Child(L"080404b0");
  }

  VersionNode root_;
};

TEST_F(VersionBlock, FixedInfoHasTheVersionAndFlags) {
  EXPECT_EQ(root_.key, L"VS_VERSION_INFO");
  EXPECT_EQ(root_.type, 0);
  ASSERT_EQ(root_.value.size(), 52u) << "VS_FIXEDFILEINFO";
  const FixedFileInfo info = ParseFixedFileInfo(root_.value);
  EXPECT_EQ(Hex32(info.signature), "0xFEEF04BD");
  EXPECT_EQ(Hex32(info.struct_version), "0x00010000");
  EXPECT_EQ(Hex32(info.file_version_ms), "0x00010000");
  EXPECT_EQ(Hex32(info.file_version_ls), "0x00000001");
  EXPECT_EQ(Hex32(info.product_version_ms), "0x00010000");
  EXPECT_EQ(Hex32(info.product_version_ls), "0x00000001");
  EXPECT_EQ(Hex32(info.file_flags_mask), "0x0000003F");
  EXPECT_EQ(Hex32(info.file_flags), Hex32(VS_FF_SPECIALBUILD))
      << "only the special-build flag: no debug, no prerelease";
  EXPECT_EQ(Hex32(info.file_os), Hex32(VOS_NT_WINDOWS32));
  EXPECT_EQ(info.file_type, static_cast<uint32_t>(VFT_APP));
  EXPECT_EQ(info.file_subtype, 0u);
}

TEST_F(VersionBlock, HasOnlyTheChineseUnicodeTranslation) {
  ASSERT_EQ(root_.children.size(), 2u);
  EXPECT_EQ(root_.children[0].key, L"StringFileInfo");
  EXPECT_EQ(root_.children[1].key, L"VarFileInfo");
  const VersionNode* var_info = root_.Child(L"VarFileInfo");
  ASSERT_NE(var_info, nullptr);
  ASSERT_EQ(var_info->children.size(), 1u);
  const VersionNode& translation = var_info->children[0];
  EXPECT_EQ(translation.key, L"Translation");
  EXPECT_EQ(translation.type, 0);
  EXPECT_EQ(translation.value, (std::vector<uint8_t>{0x04, 0x08, 0xB0, 0x04}))
      << "exactly one pair: language 0x0804, code page 1200";

  const VersionNode* string_info = root_.Child(L"StringFileInfo");
  ASSERT_NE(string_info, nullptr);
  ASSERT_EQ(string_info->children.size(), 1u);
  EXPECT_EQ(string_info->children[0].key, L"080404b0");
}

TEST_F(VersionBlock, StringsNameTheProgram) {
  const VersionNode* strings = Strings();
  ASSERT_NE(strings, nullptr);
  for (const ExpectedString& expected : kStrings) {
    SCOPED_TRACE(std::string(expected.key, expected.key + wcslen(expected.key)));
    const VersionNode* value = strings->Child(expected.key);
    ASSERT_NE(value, nullptr) << "missing";
    EXPECT_EQ(value->type, 1) << "not text";
    if (expected.value != nullptr) {
      EXPECT_EQ(value->text, expected.value);
    } else {
      EXPECT_FALSE(value->text.empty());
    }
  }
  EXPECT_EQ(strings->children.size(), std::size(kStrings) + 1) << "values besides these and SpecialBuild";
}

TEST_F(VersionBlock, SpecialBuildIsTheBuildDate) {
  const VersionNode* strings = Strings();
  ASSERT_NE(strings, nullptr);
  const VersionNode* special = strings->Child(L"SpecialBuild");
  ASSERT_NE(special, nullptr);
  const std::wstring& date = special->text;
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

// What Explorer's properties page and other programs see, through the version API on the file.
TEST(VersionApi, ReadsTheSameBlockFromTheFile) {
  const std::wstring path = Widen(ProgramPath());
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_NE(size, 0u) << "error " << GetLastError();
  std::vector<uint8_t> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data())) << "error " << GetLastError();

  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* bytes = static_cast<const uint8_t*>(value);
  const FixedFileInfo info = ParseFixedFileInfo(std::vector<uint8_t>(bytes, bytes + length));
  EXPECT_EQ(Hex32(info.signature), "0xFEEF04BD");
  EXPECT_EQ(Hex32(info.file_version_ms), "0x00010000");
  EXPECT_EQ(Hex32(info.file_version_ls), "0x00000001");
  EXPECT_EQ(Hex32(info.file_flags), Hex32(VS_FF_SPECIALBUILD));

  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u) << "one translation";
  const auto* translation = static_cast<const uint8_t*>(value);
  EXPECT_EQ(translation[0] | (translation[1] << 8), 0x0804);
  EXPECT_EQ(translation[2] | (translation[3] << 8), 1200);

  const struct {
    const wchar_t* query;
    std::wstring expected;
  } kQueries[] = {
      {L"\\StringFileInfo\\080404b0\\FileVersion", L"1, 0, 0, 1"},
      {L"\\StringFileInfo\\080404b0\\ProductVersion", L"1, 0, 0, 1"},
      {L"\\StringFileInfo\\080404b0\\SpecialBuild", Widen(PEOFFSET_BUILD_DATE)},
  };
  for (const auto& query : kQueries) {
    SCOPED_TRACE(std::string(query.query, query.query + wcslen(query.query)));
    ASSERT_TRUE(VerQueryValueW(block.data(), query.query, &value, &length));
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value)), query.expected);
  }
}

}  // namespace
