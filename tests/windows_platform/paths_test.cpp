// The Windows platform on paths in UTF-8: names outside the ANSI code page and paths past MAX_PATH load
// through the real kernel calls; a path in the old ANSI form is no UTF-8 and does not open.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/image_loading.h"
#include "tests/support/gbk_texts.h"
#include "tests/support/pe_builder.h"
#include "tests/support/recording_platform.h"
#include "tests/support/temp_folder.h"
#include "tests/support/windows/box_recording_platform.h"

namespace {

// The texts of the boxes the platform recorded, in order.
std::vector<std::string> BoxTexts(const BoxRecordingWindowsPlatform& platform) {
  std::vector<std::string> texts;
  for (const RecordedBox& box : platform.boxes) {
    texts.push_back(box.text);
  }
  return texts;
}

struct PathCase {
  const char* what;
  std::wstring wide;  // the file's name in the folder
  const char* utf8;   // the same name in UTF-8, as the load is given it
};

class WindowsPathsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.Made()) << "no temporary folder could be made"; }
  void TearDown() override { ReleaseImage(); }

  TempFolder folder;
  BoxRecordingWindowsPlatform platform;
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
        c.utf8 != nullptr ? c.utf8 : std::string(200, 'd') + "\\" + std::string(100, 'f') + u8"한국어.exe";
    const std::string path = folder.Path() + "\\" + utf8Name;

    EXPECT_EQ(LoadImageFile(path.c_str(), nullptr), 1) << c.what;

    EXPECT_TRUE(platform.boxes.empty()) << c.what;
    ASSERT_NE(g_heldImage.bytes, nullptr) << c.what;
    EXPECT_EQ(g_heldImage.size, image.size()) << c.what;
    EXPECT_EQ(g_heldImage.imageBase, 0x400000u) << c.what;
    ReleaseImage();
    platform.boxes.clear();
  }
}

TEST_F(WindowsPathsTest, ARelativePathGoesAsItIs) {
  ASSERT_FALSE(folder.Write(L"한국어.exe", image).empty());
  wchar_t previous[MAX_PATH + 1] = {};
  GetCurrentDirectoryW(MAX_PATH + 1, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(folder.WidePath().c_str()));
  const int result = LoadImageFile(u8"한국어.exe", nullptr);
  SetCurrentDirectoryW(previous);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(WindowsPathsTest, AnAnsiPathThatIsNoUtfEightDoesNotOpen) {
  ASSERT_FALSE(folder.Write(L"示例程序.exe", image).empty());
  const std::string gbkPath = folder.Path() + "\\\xca\xbe\xc0\xfd\xb3\xcc\xd0\xf2.exe";  // 示例程序
  EXPECT_EQ(LoadImageFile(gbkPath.c_str(), nullptr), 0);
  EXPECT_EQ(BoxTexts(platform), std::vector<std::string>{kGbkOpenFailed});
  EXPECT_EQ(g_heldImage.bytes, nullptr);
}

}  // namespace
