// The skin's bitmaps as the built program carries them: plain 24-bit DIBs of the sizes the skin draws,
// with pixels that tell each picture from the others, read through LoadImage, GetObject and GetDIBits.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "res/resource_ids.h"
#include "tests/resources/resource_formats.h"
#include "tests/support/windows/built_program.h"
#include "tests/support/windows/owned_handle.h"

namespace {

struct BitmapSize {
  WORD id;
  int width;
  int height;
};

// GoogleTest finds this by argument lookup and prints a parameter as its id instead of as raw
// bytes.
void PrintTo(const BitmapSize& size, std::ostream* os) {
  *os << "bitmap " << size.id;
}

// Each row becomes one run of the parameterised test below; width comes before height, in pixels.
const BitmapSize kBitmaps[] = {
    {IDB_EDIT_PATTERN, 15, 15}, {IDB_TO_ADDRESS, 60, 18}, {IDB_TO_OFFSET, 60, 18}, {IDB_SELECT, 38, 18},
    {IDB_CLOSE, 16, 16},        {IDB_MINIMIZE, 16, 16},   {IDB_BANNER, 230, 18},
};

// A bitmap of the program as LoadImage gives it, a DIB section of the resource's format, and its pixels
// through GetDIBits, row by row from the top.
struct LoadedBitmap {
  // Zeroed at first; holds the format GetObject reports, while the pixels below come from a
  // separate conversion to 32 bits.
  DIBSECTION section{};
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;

  // Rows lie end to end without padding: in a picture 60 wide, x 2 and y 1 is index 62. Nothing
  // checks the range, so callers stay within width and height.
  Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

constexpr WORD kRequestedBitCount = 32;  // one RGBQUAD a pixel: rows need no padding

// Fails the test when the bitmap is missing or is not a DIB section.
void LoadBitmapResource(WORD id, LoadedBitmap* bitmap) {
  // The ASSERT macros return from the function they stand in, so it has to be void and hands its
  // result out through the pointer. Callers wrap it in ASSERT_NO_FATAL_FAILURE, or they would go
  // on with a half-filled bitmap.
  ASSERT_NE(ProgramModule(), nullptr) << "cannot load " << ProgramPath();
  // LR_CREATEDIBSECTION keeps the resource's own colour format instead of converting it to the
  // display's, and the zero sizes keep its own width and height.
  const UniqueBitmap loaded(static_cast<HBITMAP>(
      LoadImageA(ProgramModule(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  ASSERT_TRUE(loaded.Valid()) << "no bitmap " << id << ": error " << GetLastError();
  // GetObject fills a whole DIBSECTION only for a DIB section; for another bitmap it returns the
  // smaller size of BITMAP, so comparing the sizes tells the two apart.
  ASSERT_EQ(GetObjectA(loaded.Get(), sizeof bitmap->section, &bitmap->section),
            static_cast<int>(sizeof bitmap->section))
      << "bitmap " << id << " is not a DIB section";
  bitmap->width = bitmap->section.dsBm.bmWidth;
  bitmap->height = bitmap->section.dsBm.bmHeight;

  BITMAPINFO request{};
  request.bmiHeader.biSize = sizeof request.bmiHeader;
  request.bmiHeader.biWidth = bitmap->width;
  request.bmiHeader.biHeight = -bitmap->height;  // top-down
  request.bmiHeader.biPlanes = 1;
  request.bmiHeader.biBitCount = kRequestedBitCount;
  request.bmiHeader.biCompression = BI_RGB;
  std::vector<RGBQUAD> quads(static_cast<size_t>(bitmap->width) * bitmap->height);
  const UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dc.Valid());
  // The result is the number of rows copied, so fewer rows than the height fail here too.
  ASSERT_EQ(GetDIBits(dc.Get(), loaded.Get(), 0, bitmap->height, quads.data(), &request, DIB_RGB_COLORS),
            bitmap->height)
      << "the pixels of bitmap " << id;
  // Lets a caller load into the same object twice without pixels of the first picture staying in
  // front.
  bitmap->pixels.clear();
  for (const RGBQUAD& quad : quads) {
    bitmap->pixels.push_back(Rgb{quad.rgbRed, quad.rgbGreen, quad.rgbBlue});
  }
}

// Only colours that occur get an entry, so count(colour) on the result is 1 or 0: it tells whether
// a colour is present, not how many pixels have it. That number is the mapped value.
std::map<Rgb, int> Histogram(const LoadedBitmap& bitmap) {
  std::map<Rgb, int> counts;
  for (const Rgb& pixel : bitmap.pixels) {
    ++counts[pixel];
  }
  return counts;
}

class Bitmap : public ::testing::TestWithParam<BitmapSize> {};

TEST_P(Bitmap, IsAPlain24BitDibOfItsSize) {
  const BitmapSize& expected = GetParam();
  std::vector<uint8_t> bytes;
  ASSERT_NO_FATAL_FAILURE(ProgramResource(RT_BITMAP, expected.id, &bytes));
  // The header as stored: GetObject hands back a bottom-up header even for a top-down resource (Wine).
  // The resource starts at it: a .bmp file's BITMAPFILEHEADER ("BM") is not part of it.
  const BitmapInfoHeader header = ParseBitmapInfoHeader(bytes);
  EXPECT_EQ(header.size, 40u);
  EXPECT_EQ(header.width, expected.width);
  EXPECT_EQ(header.height, expected.height) << "a bottom-up DIB has a positive height";
  EXPECT_EQ(header.planes, 1);
  EXPECT_EQ(header.bit_count, 24);
  EXPECT_EQ(header.compression, static_cast<uint32_t>(BI_RGB));
  EXPECT_EQ(header.colours_used, 0u);
  // A DIB row is padded to a multiple of four bytes: 15 pixels take 45 bytes, stored as 48, and 38
  // take 114, stored as 116. The 15 by 15 pattern is therefore 40 + 48 * 15 = 760 bytes in all.
  const size_t stride = (static_cast<size_t>(expected.width) * 3 + 3) & ~static_cast<size_t>(3);
  EXPECT_EQ(bytes.size(), header.size + stride * expected.height)
      << "bytes besides the header and the pixels";

  // What the skin gets of it.
  LoadedBitmap bitmap;
  ASSERT_NO_FATAL_FAILURE(LoadBitmapResource(expected.id, &bitmap));
  EXPECT_EQ(bitmap.width, expected.width);
  EXPECT_EQ(bitmap.height, expected.height);
  EXPECT_EQ(bitmap.section.dsBm.bmBitsPixel, 24);
}

INSTANTIATE_TEST_SUITE_P(ProgramBitmaps, Bitmap, ::testing::ValuesIn(kBitmaps),
                         [](const ::testing::TestParamInfo<BitmapSize>& info) {
                           // Test names may hold only letters and digits, and must differ within
                           // the suite; the resource ids see to the second.
                           return "Id" + std::to_string(info.param.id);
                         });

const Rgb kBackground{40, 39, 41};

TEST(ArrowButtons, AreMirrorImagesInOrangeOnTheBackground) {
  LoadedBitmap to_address, to_offset;
  ASSERT_NO_FATAL_FAILURE(LoadBitmapResource(IDB_TO_ADDRESS, &to_address));
  ASSERT_NO_FATAL_FAILURE(LoadBitmapResource(IDB_TO_OFFSET, &to_offset));
  for (const LoadedBitmap* dib : {&to_address, &to_offset}) {
    const std::map<Rgb, int> colours = Histogram(*dib);
    EXPECT_EQ(colours.count(Rgb{254, 191, 143}), 1u);
    EXPECT_EQ(colours.count(kBackground), 1u);
  }
  // Both pictures are read with the same x and y below, so unequal sizes have to stop the test
  // first.
  ASSERT_EQ(to_address.width, to_offset.width);
  ASSERT_EQ(to_address.height, to_offset.height);
  int not_mirrored = 0;
  int unchanged = 0;
  for (int y = 0; y < to_address.height; ++y) {
    for (int x = 0; x < to_address.width; ++x) {
      // At width 60, column 0 is compared with column 59 of the other arrow, column 1 with 58, and
      // so on.
      not_mirrored += to_offset.At(x, y) != to_address.At(to_address.width - 1 - x, y);
      // Two copies of one symmetrical picture would pass the mirror check as well; at least one
      // pixel has to differ in place.
      unchanged += to_offset.At(x, y) == to_address.At(x, y);
    }
  }
  EXPECT_EQ(not_mirrored, 0) << "pixels of " << IDB_TO_OFFSET << " that do not mirror " << IDB_TO_ADDRESS;
  EXPECT_LT(unchanged, to_address.width * to_address.height) << "the two arrows are the same picture";
}

TEST(SelectButton, IsOrangeDotsOnTheBackground) {
  LoadedBitmap dib;
  ASSERT_NO_FATAL_FAILURE(LoadBitmapResource(IDB_SELECT, &dib));
  const std::map<Rgb, int> colours = Histogram(dib);
  EXPECT_EQ(colours.count(Rgb{254, 192, 144}), 1u);
  // Fatal, unlike the check above, because colours.at() in the loop throws when the background is
  // missing.
  ASSERT_EQ(colours.count(kBackground), 1u);
  for (const auto& [colour, count] : colours) {
    // The background is compared with itself as well, hence "at most" and not "less than".
    EXPECT_LE(count, colours.at(kBackground)) << colour << " is more common than the background";
  }
}

TEST(CaptionButtons, AreTheirOwnPictures) {
  LoadedBitmap close, minimize;
  ASSERT_NO_FATAL_FAILURE(LoadBitmapResource(IDB_CLOSE, &close));
  ASSERT_NO_FATAL_FAILURE(LoadBitmapResource(IDB_MINIMIZE, &minimize));
  EXPECT_EQ(Histogram(close).count(Rgb{239, 239, 138}), 1u);
  const std::map<Rgb, int> minimize_colours = Histogram(minimize);
  EXPECT_EQ(minimize_colours.count(Rgb{254, 254, 144}), 1u);
  EXPECT_EQ(minimize_colours.count(Rgb{88, 88, 79}), 1u);
}

TEST(Banner, HasExactlyTwoColours) {
  LoadedBitmap dib;
  ASSERT_NO_FATAL_FAILURE(LoadBitmapResource(IDB_BANNER, &dib));
  std::set<Rgb> colours;
  for (const auto& [colour, count] : Histogram(dib)) {
    colours.insert(colour);
  }
  // Comparing whole sets fails on a third colour as well as on a missing one.
  EXPECT_EQ(colours, (std::set<Rgb>{Rgb{0, 0, 255}, Rgb{236, 233, 216}}));
}

TEST(EditPattern, IsNearBlack) {
  LoadedBitmap dib;
  ASSERT_NO_FATAL_FAILURE(LoadBitmapResource(IDB_EDIT_PATTERN, &dib));
  size_t deep_grey = 0;
  for (const Rgb& pixel : dib.pixels) {
    const int brightest = std::max({pixel.r, pixel.g, pixel.b});
    const int darkest = std::min({pixel.r, pixel.g, pixel.b});
    EXPECT_LT(brightest, 80) << pixel << " is not dark";
    // Both ends count, and all three channels must lie within them: 16, 20, 24 is counted, 15, 20,
    // 20 is not.
    if (darkest >= 16 && brightest <= 24) {
      ++deep_grey;
    }
  }
  // Doubling the count avoids a rounded half: of 225 pixels, 113 are enough and 112 are not.
  EXPECT_GT(deep_grey * 2, dib.pixels.size()) << "fewer than half of the pixels are grey 16..24";
}

}  // namespace
