// The Windows platform on paths in UTF-8: names outside the ANSI code page and paths past MAX_PATH load
// through the real kernel calls; a path in the old ANSI form is no UTF-8 and does not open.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gbk_texts.h"
#include "image_loading.h"
#include "pe_builder.h"
#include "recording_platform.h"
#include "test_files.h"
#include "windows_platform.h"

namespace {

// The real platform but for the box, which is only written down.
class QuietWindowsPlatform : public WindowsPlatform {
 public:
  std::vector<std::string> boxTexts;
  void ShowMessage(WindowRef, const char* text, const char*, MessageLook) override {
    boxTexts.push_back(text);
  }
};

// The temporary folder's path is ASCII here, so its UTF-8 bytes are its ANSI ones.
std::string AsciiOf(const std::wstring& path) {
  return std::string(path.begin(), path.end());
}

struct PathCase {
  const char* what;
  std::wstring wide;  // the file's name in the folder
  const char* utf8;   // the same name in UTF-8, as the load is given it
};

class WindowsPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.Path().empty()) << "no temporary folder could be made";
    for (wchar_t c : folder.Path()) {
      ASSERT_LT(c, 0x80) << "the temporary folder's path is not ASCII";
    }
  }
  void TearDown() override { ReleaseImage(); }

  WideTempFolder folder;
  QuietWindowsPlatform platform;
  ScopedPlatform scope{&platform};
  const std::vector<uint8_t> image = BuildPe(SampleLayout());
};

TEST_F(WindowsPathsTest, UtfEightPathsOfAnyNameAndLengthLoad) {
  const std::wstring longFolder(200, L'd');
  const PathCase cases[] = {
      {"Korean", L"한국어.exe", u8"한국어.exe"},
      {"an emoji", L"\U0001F600.exe", u8"\U0001F600.exe"},
      {"Chinese", L"示例程序.exe", u8"示例程序.exe"},
      {"longer than MAX_PATH, with a Korean name",
       longFolder + L"\\" + std::wstring(100, L'f') + L"한국어.exe", nullptr},
  };
  for (const PathCase& c : cases) {
    const std::wstring written = folder.Write(c.wide, image);
    ASSERT_FALSE(written.empty()) << c.what;
    const std::string utf8Name =
        c.utf8 != nullptr ? c.utf8 : AsciiOf(longFolder) + "\\" + std::string(100, 'f') + u8"한국어.exe";
    const std::string path = AsciiOf(folder.Path()) + "\\" + utf8Name;

    EXPECT_EQ(LoadImageFile(path.c_str(), nullptr), 1) << c.what;

    EXPECT_TRUE(platform.boxTexts.empty()) << c.what;
    ASSERT_NE(g_heldImage.bytes, nullptr) << c.what;
    EXPECT_EQ(g_heldImage.size, image.size()) << c.what;
    EXPECT_EQ(g_heldImage.imageBase, 0x400000u) << c.what;
    ReleaseImage();
    platform.boxTexts.clear();
  }
}

TEST_F(WindowsPathsTest, ARelativePathGoesAsItIs) {
  ASSERT_FALSE(folder.Write(L"한국어.exe", image).empty());
  wchar_t previous[MAX_PATH + 1] = {};
  GetCurrentDirectoryW(MAX_PATH + 1, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(folder.Path().c_str()));
  const int result = LoadImageFile(u8"한국어.exe", nullptr);
  SetCurrentDirectoryW(previous);  // before the folder goes
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(platform.boxTexts.empty());
}

TEST_F(WindowsPathsTest, AnAnsiPathThatIsNoUtfEightDoesNotOpen) {
  ASSERT_FALSE(folder.Write(L"示例程序.exe", image).empty());
  const std::string gbkPath = AsciiOf(folder.Path()) + "\\\xca\xbe\xc0\xfd\xb3\xcc\xd0\xf2.exe";  // 示例程序
  EXPECT_EQ(LoadImageFile(gbkPath.c_str(), nullptr), 0);
  EXPECT_EQ(platform.boxTexts, std::vector<std::string>{kGbkOpenFailed});
  EXPECT_EQ(g_heldImage.bytes, nullptr);
}

}  // namespace
