/*
 * Runs a real load between two snapshots of the process, its open handles and mapped views, and
 * compares them. SetUp hangs a probe on the message box, so the watched file is tried from outside
 * while the load waits there. The checks of the held block read g_heldImage, so they need a load
 * that succeeded.
 */
#include "tests/windows_platform/windows_load_fixture.h"

#include <cstring>
#include <optional>
#include <set>

#include "engine/image_loading.h"
#include "pe/pe_image.h"
#include "tests/support/windows/test_files.h"

void WindowsLoadTest::SetUp() {
  ASSERT_TRUE(folder.Made()) << "no temporary folder could be made";
  platform.whileBoxUp = [this](const RecordedBox&) {
    if (watchedPath.empty()) {
      return;
    }
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // The three probe handles live until this whole statement ends, so each must share everything
    // with the others; a refusal then comes from another opener.
    whileBoxUp.push_back({OpenExisting(watchedPath, GENERIC_READ, kShareAll).Valid(),
                          OpenExisting(watchedPath, GENERIC_WRITE, kShareAll).Valid(),
                          OpenExisting(watchedPath, DELETE, kShareAll).Valid(), MappedViews().size()});
  };
}

void WindowsLoadTest::TearDown() {
  ReleaseImage();
  if (handlesUnchecked_) {
    GTEST_SKIP() << "handles left open by the load were not checked, since none can be counted here ("
                 << handles.WhyNotCounting() << "); everything else was checked and passed";
  }
}

int WindowsLoadTest::LoadAndCheckNothingLeftOpen(const std::string& path) {
  const std::optional<DWORD> handlesBefore = handles.Count();
  const std::set<const void*> viewsBefore = MappedViews();
  viewsBeforeLoad = viewsBefore.size();
  const int result = LoadImageFile(path.c_str(), window);
  if (handles.Counts()) {
    EXPECT_EQ(handles.Count(), handlesBefore) << "handles open before and after the load of " << path;
  } else {
    handlesUnchecked_ = true;
  }
  EXPECT_EQ(MappedViews(), viewsBefore) << "a view of " << path << " stayed mapped";
  return result;
}

void WindowsLoadTest::ExpectHeld(const std::vector<uint8_t>& bytes, uint32_t imageBase) {
  ASSERT_NE(g_heldImage.bytes, nullptr);
  // Asserted before memcmp, which would otherwise read past the shorter block.
  ASSERT_EQ(g_heldImage.size, bytes.size());
  EXPECT_EQ(std::memcmp(g_heldImage.bytes, bytes.data(), bytes.size()), 0);
  EXPECT_EQ(g_heldImage.imageBase, imageBase);
  MEMORY_BASIC_INFORMATION region;
  ASSERT_EQ(VirtualQuery(g_heldImage.bytes, &region, sizeof region), sizeof region);
  EXPECT_EQ(region.AllocationBase, g_heldImage.bytes);
  EXPECT_EQ(region.State, static_cast<DWORD>(MEM_COMMIT));
  EXPECT_EQ(region.Type, static_cast<DWORD>(MEM_PRIVATE));
  EXPECT_EQ(region.Protect, static_cast<DWORD>(PAGE_READWRITE));
  // Regions are counted in whole pages: 0x2203 bytes take 0x3000 with 4 KB pages.
  EXPECT_GE(region.RegionSize, bytes.size());
}

void WindowsLoadTest::ReleaseAndExpectBlockFreed() {
  // Kept because ReleaseImage clears the field; VirtualQuery only looks the address up, without
  // reading the freed block.
  const void* block = g_heldImage.bytes;
  ReleaseImage();
  EXPECT_EQ(g_heldImage.bytes, nullptr);
  EXPECT_EQ(g_heldImage.size, 0u);
  EXPECT_EQ(g_heldImage.imageBase, 0u);
  MEMORY_BASIC_INFORMATION region;
  ASSERT_EQ(VirtualQuery(block, &region, sizeof region), sizeof region);
  EXPECT_EQ(region.State, static_cast<DWORD>(MEM_FREE));
}

bool NoOneHasItOpen(const std::string& path) {
  return OpenExisting(path, GENERIC_WRITE, 0).Valid();
}

uint32_t Le32At(const std::vector<uint8_t>& bytes, size_t position) {
  // The cast keeps a top byte of 0x80 or more from overflowing int. Bytes 00 00 40 00 give
  // 0x00400000; position + 3 must lie inside bytes.
  return bytes[position] | bytes[position + 1] << 8 | bytes[position + 2] << 16 |
         static_cast<uint32_t>(bytes[position + 3]) << 24;
}
