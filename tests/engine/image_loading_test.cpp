/*
 * Checks loading a file into g_heldImage and releasing it again, against a fake platform that
 * records calls and can be told to fail at a chosen step. LoadImageFile opens the file, asks its
 * size, maps it, views it, copies it into a private block and then closes what it opened,
 * returning 1 on success and 0 on failure. The tests compare the exact event order, the message
 * box and the state of the slot. The fixture's TearDown then requires that no file, mapping, view
 * or block is left over. Callers release the held image before loading another.
 */
#include "engine/image_loading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/conversion.h"
#include "tests/support/gbk_texts.h"
#include "tests/support/pe_builder.h"
#include "tests/support/recording_platform.h"

namespace {

using Events = std::vector<std::string>;

// The slot is global and outlives a test, so TearDown empties it and the next test starts with
// nothing held.
class LoadImageFileTest : public ::testing::Test {
 protected:
  RecordingPlatform platform;
  ScopedPlatform scope{&platform};
  WindowRef window = reinterpret_cast<WindowRef>(0x5678);

  void TearDown() override {
    // Must come before the counts: a successfully loaded image still owns its block until this
    // call.
    ReleaseImage();
    EXPECT_EQ(platform.openFiles, 0);
    EXPECT_EQ(platform.openMappings, 0);
    EXPECT_EQ(platform.openViews, 0);
    EXPECT_EQ(platform.LiveBlocks(), 0u);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(platform.misuses.empty()) << platform.misuses.front();
  }
};

// One failing load: the file's bytes, the step made to fail, and the expected box and events. A
// null caption means the box must have none.
struct FailureCase {
  const char* name;
  std::vector<uint8_t> file;
  bool failSize, failMapping, failView, failAllocation;
  const char* text;
  const char* caption;
  Events events;
};

std::vector<uint8_t> ValidPe() {
  return BuildPe(SampleLayout());
}

// Each failure leaves by a different step, and the events show that the box appears while the
// resources are still open. Closing then runs in reverse order of opening and touches just what
// was opened.
TEST_F(LoadImageFileTest, EachFailureShowsItsBoxFirstThenClosesInOrder) {
  const std::vector<uint8_t> shortMz = {'M', 'Z', 0, 0, 0, 0};
  std::vector<uint8_t> tooShortForImageBase = ValidPe();
  // The length is 0xB7, while the four bytes of ImageBase end at 0xB8: one byte is missing.
  tooShortForImageBase.resize(0x80 + 0x34 + 3);  // the signature fits, ImageBase does not
  const Events opened = {"open f", "size", "mapping", "view"};
  const Events closedAll = {"box", "unmap", "close mapping", "close file"};
  // Takes the first list by value, so the shared prefix is not changed from row to row.
  auto join = [](Events a, const Events& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The empty file sets no failure flag; its mapping is refused because there is nothing to map.
  // The file checks run on the view before the private block is requested, so rows for a foreign
  // or PE32+ file have no allocate event. The last row asks for 8704 bytes, which is 0x2200, the
  // whole file.
  const FailureCase cases[] = {
      {"the size query fails",
       ValidPe(),
       true,
       false,
       false,
       false,
       kGbkSizeQueryFailed,
       nullptr,
       {"open f", "size", "box", "close file"}},
      {"no mapping (failing)",
       ValidPe(),
       false,
       true,
       false,
       false,
       kGbkMappingFailed,
       nullptr,
       {"open f", "size", "mapping", "box", "close file"}},
      {"no mapping (empty file)",
       {},
       false,
       false,
       false,
       false,
       kGbkMappingFailed,
       nullptr,
       {"open f", "size", "mapping", "box", "close file"}},
      {"no view",
       ValidPe(),
       false,
       false,
       true,
       false,
       kGbkViewFailed,
       nullptr,
       {"open f", "size", "mapping", "view", "box", "close mapping", "close file"}},
      {"a few bytes beginning with MZ", shortMz, false, false, false, false, kGbkNotPeFile,
       kGbkCaptionOpenFailed, join(opened, closedAll)},
      {"a text file",
       {'h', 'e', 'l', 'l', 'o', '\n'},
       false,
       false,
       false,
       false,
       kGbkNotPeFile,
       kGbkCaptionOpenFailed,
       join(opened, closedAll)},
      {"too short for ImageBase", tooShortForImageBase, false, false, false, false, kGbkNotPeFile,
       kGbkCaptionOpenFailed, join(opened, closedAll)},
      {"a PE32+ image", BuildPe(Pe32PlusLayout()), false, false, false, false, kGbkPe32PlusUnsupported,
       kGbkCaptionOpenFailed, join(opened, closedAll)},
      {"no private block", ValidPe(), false, false, false, true, kGbkOutOfMemory, nullptr,
       join(join(opened, {"allocate 8704"}), closedAll)},
  };
  for (const FailureCase& c : cases) {
    platform.events.clear();
    platform.boxes.clear();
    // Files and all four failure flags are set anew for each row, so one row's failure does not
    // leak into the next.
    platform.files = {{"f", c.file}};
    platform.failSizeQuery = c.failSize;
    platform.failMapping = c.failMapping;
    platform.failView = c.failView;
    platform.failAllocation = c.failAllocation;

    EXPECT_EQ(LoadImageFile("f", window), 0) << c.name;
    EXPECT_EQ(platform.events, c.events) << c.name;
    // Stops the test here when no box was shown, because the checks below index the first one.
    ASSERT_EQ(platform.boxes.size(), 1u) << c.name;
    EXPECT_EQ(platform.boxes[0].text, c.text) << c.name;
    EXPECT_EQ(platform.boxes[0].caption.has_value(), c.caption != nullptr) << c.name;
    if (c.caption != nullptr && platform.boxes[0].caption) {
      EXPECT_EQ(*platform.boxes[0].caption, c.caption) << c.name;
    }
    EXPECT_EQ(platform.boxes[0].look, MessageLook::Error) << c.name;
    EXPECT_EQ(platform.boxes[0].window, window) << c.name;
    // The size is left out of these checks because it can keep the failed file's length.
    EXPECT_EQ(g_heldImage.bytes, nullptr) << c.name;
    EXPECT_EQ(g_heldImage.imageBase, 0u) << c.name;
    EXPECT_EQ(platform.LiveBlocks(), 0u) << c.name;
  }
}

// The failure comes before the size query, so the size stays 0 as well. With nothing opened there
// is nothing to close, and the box is the last event.
TEST_F(LoadImageFileTest, AFileThatCannotBeOpenedClosesNothingAndLeavesTheSlotAsItWas) {
  EXPECT_EQ(LoadImageFile("missing", window), 0);
  EXPECT_EQ(platform.events, (Events{"open missing", "box"}));
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].text, kGbkOpenFailed);
  EXPECT_FALSE(platform.boxes[0].caption.has_value());
  EXPECT_EQ(platform.boxes[0].look, MessageLook::Error);
  EXPECT_EQ(g_heldImage.bytes, nullptr);
  EXPECT_EQ(g_heldImage.size, 0u);
}

// A null bytes pointer, not a size of zero, is what marks the slot as empty. Code that tests the
// size would take these five bytes for a held image.
TEST_F(LoadImageFileTest, AFailureAfterTheSizeQueryKeepsTheNewSizeButHoldsNothing) {
  platform.files = {{"f", {'M', 'Z', 1, 2, 3}}};
  EXPECT_EQ(LoadImageFile("f", window), 0);
  EXPECT_EQ(g_heldImage.size, 5u);
  EXPECT_EQ(g_heldImage.bytes, nullptr);
}

TEST_F(LoadImageFileTest, ASuccessHoldsAByteExactCopyWithImageBaseFromTheCopy) {
  PeLayout layout = SampleLayout();
  layout.imageBase = 0x10000000;
  layout.fileLength = 0x2203;  // not a multiple of four
  std::vector<uint8_t> file = BuildPe(layout);
  // Starts at 0x400 to leave the headers intact. Neighbouring bytes differ by 7 modulo 256, so a
  // copy that is shifted or drops a byte does not compare equal.
  for (size_t i = 0x400; i < file.size(); ++i) {
    file[i] = static_cast<uint8_t>(i * 7 + 3);
  }
  platform.files = {{"C:\\pe\\a.exe", file}};

  EXPECT_EQ(LoadImageFile("C:\\pe\\a.exe", window), 1);
  EXPECT_EQ(platform.events, (Events{"open C:\\pe\\a.exe", "size", "mapping", "view", "allocate 8707",
                                     "unmap", "close mapping", "close file"}));
  EXPECT_TRUE(platform.boxes.empty());
  ASSERT_NE(g_heldImage.bytes, nullptr);
  ASSERT_EQ(g_heldImage.size, file.size());
  EXPECT_EQ(std::memcmp(g_heldImage.bytes, file.data(), file.size()), 0);
  // The fake scribbles over the view when it is unmapped: the held values do not move with it.
  EXPECT_EQ(g_heldImage.imageBase, 0x10000000u);
  // The last byte is at 0x2202, in the three left over after the last full group of four; a copy
  // by whole words alone would miss it.
  EXPECT_EQ(g_heldImage.bytes[file.size() - 1], file.back());
}

// The release between the loads accounts for the single free, and the one live block belongs to
// the second image.
TEST_F(LoadImageFileTest, OnlyTheSecondOfTwoLoadsStaysHeldAndTheFirstBlockIsFreed) {
  PeLayout second = SampleLayout();
  second.imageBase = 0x01000000;
  platform.files = {{"a", ValidPe()}, {"b", BuildPe(second)}};
  ASSERT_EQ(LoadImageFile("a", window), 1);
  EXPECT_EQ(g_heldImage.imageBase, 0x400000u);
  ReleaseImage();
  ASSERT_EQ(LoadImageFile("b", window), 1);
  EXPECT_EQ(g_heldImage.imageBase, 0x01000000u);
  EXPECT_EQ(platform.LiveBlocks(), 1u);
  EXPECT_EQ(std::count(platform.events.begin(), platform.events.end(), "free"), 1);
}

TEST_F(LoadImageFileTest, ASoundImageFollowedByAFailedLoadLeavesNothingHeld) {
  platform.files = {{"a", ValidPe()}, {"t", {'t', 'x', 't'}}};
  ASSERT_EQ(LoadImageFile("a", window), 1);
  ReleaseImage();
  EXPECT_EQ(LoadImageFile("t", window), 0);
  // Drops the failed load's own box, so that the one counted below comes from RunConversion.
  platform.boxes.clear();
  RunConversion(OffsetToAddress, window);
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].text, kGbkNoImageHeld);
}

// Releasing is repeatable: the first call clears the slot, so the second finds no block and does
// not free it again.
TEST_F(LoadImageFileTest, ReleaseWithNothingHeldDoesNothing) {
  ReleaseImage();
  ReleaseImage();
  EXPECT_TRUE(platform.events.empty());

  platform.files = {{"a", ValidPe()}};
  ASSERT_EQ(LoadImageFile("a", window), 1);
  platform.events.clear();
  ReleaseImage();
  ReleaseImage();
  EXPECT_EQ(platform.events, Events{"free"});
  EXPECT_EQ(g_heldImage.bytes, nullptr);
  EXPECT_EQ(g_heldImage.size, 0u);
  EXPECT_EQ(g_heldImage.imageBase, 0u);
}

}  // namespace
