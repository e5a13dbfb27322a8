// The program's icon as the built program carries it: one group naming four images, each image present
// with the size and format its directory entry gives.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "res/resource_ids.h"
#include "tests/resources/resource_formats.h"
#include "tests/support/windows/built_program.h"
#include "tests/support/windows/owned_handle.h"

namespace {

struct ExpectedImage {
  int size;  // width and height, in pixels
  int bit_count;
};

// 16 px with a 256-colour palette for old shells, then true colour.
const ExpectedImage kImages[] = {{16, 8}, {16, 24}, {32, 24}, {48, 24}};

class MainIcon : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ProgramResource(RT_GROUP_ICON, IDI_MAIN, &bytes_));
    group_ = ParseGroupIconDir(bytes_);
  }

  std::vector<uint8_t> bytes_;
  GroupIconDir group_;
};

TEST_F(MainIcon, GroupListsFourImages) {
  EXPECT_EQ(group_.reserved, 0);
  EXPECT_EQ(group_.type, 1) << "1 is an icon, 2 a cursor";
  ASSERT_EQ(group_.entries.size(), std::size(kImages));
  EXPECT_EQ(group_.end_offset, bytes_.size()) << "bytes after the last entry";
  for (size_t i = 0; i < std::size(kImages); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    const GroupIconEntry& entry = group_.entries[i];
    EXPECT_EQ(entry.width, kImages[i].size);
    EXPECT_EQ(entry.height, kImages[i].size);
    EXPECT_EQ(entry.colour_count, 0) << "0 stands for 256 colours or more";
    EXPECT_EQ(entry.reserved, 0);
    EXPECT_EQ(entry.planes, 1);
    EXPECT_EQ(entry.bit_count, kImages[i].bit_count);
  }
}

TEST_F(MainIcon, EveryImageIsWhatItsEntrySays) {
  for (const GroupIconEntry& entry : group_.entries) {
    SCOPED_TRACE("icon image " + std::to_string(entry.id));
    const auto image = ResourceBytes(ProgramModule(), RT_ICON, entry.id, kChinesePrc);
    ASSERT_TRUE(image.has_value()) << "the group names a missing image";
    EXPECT_EQ(image->size(), entry.bytes_in_res);
    const BitmapInfoHeader header = ParseBitmapInfoHeader(*image);
    EXPECT_EQ(header.size, 40u);
    EXPECT_EQ(header.width, entry.width);
    EXPECT_EQ(header.height, 2 * entry.height) << "the height counts the colour image and the mask";
    EXPECT_EQ(header.planes, 1);
    EXPECT_EQ(header.bit_count, entry.bit_count);
    EXPECT_EQ(header.compression, static_cast<uint32_t>(BI_RGB));

    // Colour table, colour rows and 1-bit mask rows, each row padded to four bytes.
    const size_t palette = entry.bit_count <= 8
                               ? (header.colours_used != 0 ? header.colours_used : 1u << entry.bit_count) * 4
                               : 0;
    const size_t colour_row = (entry.width * size_t{entry.bit_count} + 31) / 32 * 4;
    const size_t mask_row = (entry.width + size_t{31}) / 32 * 4;
    EXPECT_EQ(image->size(), 40 + palette + (colour_row + mask_row) * entry.height);
  }
}

TEST_F(MainIcon, LoadsAsAnIconOfEachSize) {
  for (int size : {16, 32, 48}) {
    SCOPED_TRACE("size " + std::to_string(size));
    const UniqueIcon icon(static_cast<HICON>(
        LoadImageA(ProgramModule(), MAKEINTRESOURCEA(IDI_MAIN), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
    ASSERT_TRUE(icon.Valid()) << "error " << GetLastError();
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon.Get(), &info));
    // GetIconInfo hands over copies of the two bitmaps, which the caller deletes.
    const UniqueBitmap colour_bitmap(info.hbmColor);
    const UniqueBitmap mask_bitmap(info.hbmMask);
    BITMAP colour{};
    ASSERT_TRUE(colour_bitmap.Valid());
    ASSERT_NE(GetObjectA(colour_bitmap.Get(), sizeof colour, &colour), 0);
    EXPECT_EQ(colour.bmWidth, size);
    EXPECT_EQ(colour.bmHeight, size);
  }
}

}  // namespace
