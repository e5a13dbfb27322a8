/*
 * Checks how hexadecimal text from a number field turns into a message, a field write or both. The
 * first tests call ConvertFieldText and ParseHexText directly and pass the image as an argument,
 * so they need no platform and no global state. The RunConversionTest cases work one level up:
 * they put an image in g_heldImage and text in the fake platform's fields, call RunConversion and
 * compare the recorded events, whose order is part of the expectation. The arithmetic throughout
 * is address = ImageBase + RVA, with the RVA and the file offset tied together by the section
 * table.
 */
#include "engine/conversion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/image_loading.h"
#include "tests/support/gbk_texts.h"
#include "tests/support/pe_builder.h"
#include "tests/support/recording_platform.h"

namespace {

// The held image of the conversion examples: ImageBase 0x400000, two sections.
PeLayout TwoSectionLayout(uint32_t imageBase = 0x400000) {
  PeLayout layout;
  layout.imageBase = imageBase;
  // The length is the end of the second section's raw data, 0x2000 + 0x200.
  layout.fileLength = 0x2200;
  // Each entry gives VirtualAddress, VirtualSize, SizeOfRawData and PointerToRawData. File offsets
  // 0x400 to 0x17FF map to RVAs from 0x1000, and 0x2000 to 0x21FF to RVAs from 0x4000. The second
  // VirtualSize exceeds its raw size, which leaves RVAs from 0x4200 on without a file offset.
  layout.sections = {{0x1000, 0x1400, 0x1400, 0x400}, {0x4000, 0x2000, 0x200, 0x2000}};
  return layout;
}

// Copies up to the first zero byte, so that EXPECT_EQ compares characters and not pointers.
std::string TextOf(const char* bytes) {
  return std::string(bytes);
}

constexpr NumberField kAddressField = NumberField::MemoryAddress;
constexpr NumberField kOffsetField = NumberField::RawOffset;

// One row per input. An empty message stands for hasMessage being false and an absent field for
// hasFieldWrite being false, so a row that leaves out the last two members also demands that
// nothing is written.
struct OutcomeCase {
  const char* name;
  ConversionDirection direction;
  // A std::string keeps its own length, which lets a row carry a zero byte in the middle of its
  // text.
  std::string text;
  // Expected message (empty: none) with its look, and field write with its text and field (none when
  // left out).
  std::string message;
  // Compared only in rows that expect a message.
  MessageLook look;
  std::string fieldText = "";
  std::optional<NumberField> field = std::nullopt;
};

TEST(ConvertFieldText, GivesExactlyTheExpectedMessageOrFieldWrite) {
  const std::string conversionFailed = kGbkConversionFailed;
  const std::string notHex = kGbkNotHexDigit;
  const std::string empty = kGbkEmptyField;
  // Offset 21FF lies 0x1FF into the second section: 0x4000 + 0x1FF + 0x400000 gives 004041FF.
  // Address 404200 is RVA 0x4200, just past the 0x200 raw bytes, so it fails although VirtualSize
  // covers it. Address 400000 is not too small, but no section holds RVA 0. An address below
  // ImageBase is the one kind of row with both results: a message and ImageBase written back into
  // the address field.
  const OutcomeCase cases[] = {
      {"offset in the first section", OffsetToAddress, "400", "", MessageLook::Plain, "00401000",
       kAddressField},
      {"leading zeros change nothing", OffsetToAddress, "00000400", "", MessageLook::Plain, "00401000",
       kAddressField},
      {"offset in the second section", OffsetToAddress, "21FF", "", MessageLook::Plain, "004041FF",
       kAddressField},
      {"offset inside the headers", OffsetToAddress, "3FF", conversionFailed, MessageLook::Plain},
      {"address in the first section", AddressToOffset, "401000", "", MessageLook::Plain, "00000400",
       kOffsetField},
      {"address in the second section", AddressToOffset, "404100", "", MessageLook::Plain, "00002100",
       kOffsetField},
      {"address in a virtual tail", AddressToOffset, "404200", conversionFailed, MessageLook::Plain},
      {"address equal to ImageBase is RVA 0", AddressToOffset, "400000", conversionFailed,
       MessageLook::Plain},
      {"address below ImageBase", AddressToOffset, "3FFFFF", kGbkAddressTooSmall00400000, MessageLook::Plain,
       "00400000", kAddressField},
      {"address 0", AddressToOffset, "0", kGbkAddressTooSmall00400000, MessageLook::Plain, "00400000",
       kAddressField},
      {"empty offset field", OffsetToAddress, "", empty, MessageLook::Error},
      {"empty address field: the same text", AddressToOffset, "", empty, MessageLook::Error},
      {"a space", OffsetToAddress, "4 00", notHex, MessageLook::Warning},
      {"a trailing space", AddressToOffset, "401000 ", notHex, MessageLook::Warning},
      {"a lower-case letter", OffsetToAddress, "40a", notHex, MessageLook::Warning},
      {"G is not hexadecimal", OffsetToAddress, "4G", notHex, MessageLook::Warning},
      {"Z is not hexadecimal", AddressToOffset, "40100Z", notHex, MessageLook::Warning},
      {"a sign", OffsetToAddress, "-400", notHex, MessageLook::Warning},
      {"a prefix 0x", OffsetToAddress, "0x400", notHex, MessageLook::Warning},
      {"a double-byte character", OffsetToAddress, "4\xd2\xbb", notHex, MessageLook::Warning},
      {"a zero byte inside the text", OffsetToAddress,
       std::string("4\0"
                   "0",
                   3),
       notHex, MessageLook::Warning},
      {"the character test comes before emptiness of the image", OffsetToAddress, "@", notHex,
       MessageLook::Warning},
      {"nine digits are taken modulo 2^32", OffsetToAddress, "100000400", "", MessageLook::Plain, "00401000",
       kAddressField},
  };
  // One image serves every row. The vector is declared before the image and so outlives it.
  std::vector<uint8_t> bytes = BuildPe(TwoSectionLayout());
  const PeImage image = ImageOver(bytes);
  for (const OutcomeCase& c : cases) {
    const ConversionOutcome outcome =
        ConvertFieldText(c.direction, c.text.data(), static_cast<uint32_t>(c.text.size()), image);
    EXPECT_EQ(outcome.hasMessage, !c.message.empty()) << c.name;
    // Text and look are compared only when a message is present; a missing or unwanted message has
    // already been reported by the check above.
    if (outcome.hasMessage) {
      EXPECT_EQ(TextOf(outcome.messageText), c.message) << c.name;
      EXPECT_EQ(outcome.messageLook, c.look) << c.name;
    }
    EXPECT_EQ(outcome.hasFieldWrite, c.field.has_value()) << c.name;
    if (outcome.hasFieldWrite) {
      // Comparing a value with an optional is false when the optional is empty, so an unexpected
      // write also fails here.
      EXPECT_EQ(outcome.field, c.field) << c.name;
      EXPECT_EQ(TextOf(outcome.fieldText), c.fieldText) << c.name;
    }
  }
}

TEST(ConvertFieldText, TheTooSmallMessageNamesTheImagesOwnBase) {
  std::vector<uint8_t> bytes = BuildPe(TwoSectionLayout(0x10000000));
  const PeImage image = ImageOver(bytes);
  // Seven digits F are 0x0FFFFFFF, exactly one below this image's base, the tightest case of an
  // address that is too small.
  const ConversionOutcome outcome = ConvertFieldText(AddressToOffset, "FFFFFFF", 7, image);
  ASSERT_TRUE(outcome.hasMessage);
  // Cuts the last nine bytes, eight digits and the terminating zero, from the message for 00400000
  // and appends the other base. The rest of the text must therefore be the same for both images.
  const std::string expected =
      std::string(kGbkAddressTooSmall00400000, sizeof kGbkAddressTooSmall00400000 - 9) + "10000000";
  EXPECT_EQ(TextOf(outcome.messageText), expected);
  EXPECT_TRUE(outcome.hasFieldWrite);
  EXPECT_EQ(TextOf(outcome.fieldText), "10000000");
}

// ImageBase 0xFFFFF800 plus RVA 0x1100 is 0x100000900, and the low 32 bits are written as
// 00000900. The wrapped sum counts as a success, not as a failed conversion.
TEST(ConvertFieldText, AnAddressSumPassingTwoToThe32Wraps) {
  PeLayout layout;
  layout.imageBase = 0xFFFFF800;
  layout.sections = {{0x1000, 0x1000, 0x1000, 0x400}};
  std::vector<uint8_t> bytes = BuildPe(layout);
  const PeImage image = ImageOver(bytes);
  const ConversionOutcome outcome = ConvertFieldText(OffsetToAddress, "500", 3, image);  // RVA 0x1100
  EXPECT_FALSE(outcome.hasMessage);
  ASSERT_TRUE(outcome.hasFieldWrite);
  EXPECT_EQ(TextOf(outcome.fieldText), "00000900");
}

// Nine digits show the modulo: in 123456789 the leading 1 is shifted out and 0x23456789 remains.
// Digits are passed with an explicit length.
TEST(ParseHexText, ReadsMostSignificantDigitFirstModulo2To32) {
  const struct {
    const char* text;
    uint32_t value;
  } cases[] = {
      {"0", 0},
      {"F", 15},
      {"A", 10},
      {"400", 0x400},
      {"FFFFFFFF", 0xFFFFFFFF},
      {"123456789", 0x23456789},
      {"00000001", 1},
      {"ABCDEF09", 0xABCDEF09},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseHexText(c.text, static_cast<uint32_t>(std::string(c.text).size())), c.value) << c.text;
  }
}

// Runs RunConversion against a recording platform. The scope is given the platform's address, so
// it is declared after the platform and destroyed before it.
class RunConversionTest : public ::testing::Test {
 protected:
  RecordingPlatform platform;
  ScopedPlatform scope{&platform};
  std::vector<uint8_t> bytes = BuildPe(TwoSectionLayout());
  WindowRef window = reinterpret_cast<WindowRef>(0x1234);

  // Fills the global slot directly rather than through LoadImageFile, so the recorded events begin
  // with the conversion itself.
  void Hold() { g_heldImage = ImageOver(bytes); }
};

TEST_F(RunConversionTest, WithNothingHeldItSaysSoAndReadsNoField) {
  for (ConversionDirection direction : {OffsetToAddress, AddressToOffset}) {
    platform.events.clear();
    platform.boxes.clear();
    // A valid offset is waiting in the field, yet the box must be the sole event: the check for a
    // held image comes before any read.
    platform.fields[NumberField::RawOffset] = "400";
    RunConversion(direction, window);
    EXPECT_EQ(platform.events, std::vector<std::string>{"box"});
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, kGbkNoImageHeld);
    EXPECT_FALSE(platform.boxes[0].caption.has_value());
    EXPECT_EQ(platform.boxes[0].look, MessageLook::Plain);
    EXPECT_EQ(platform.boxes[0].window, window);
  }
}

TEST_F(RunConversionTest, ASuccessReadsTheSourceAndWritesTheTargetOnly) {
  Hold();
  platform.fields[NumberField::RawOffset] = "400";
  RunConversion(OffsetToAddress, window);
  EXPECT_EQ(platform.events, (std::vector<std::string>{"read raw-offset", "write memory-address 00401000"}));

  // Clears the first conversion's events so that the second comparison covers the opposite
  // direction alone.
  platform.events.clear();
  platform.fields[NumberField::MemoryAddress] = "404100";
  RunConversion(AddressToOffset, window);
  EXPECT_EQ(platform.events, (std::vector<std::string>{"read memory-address", "write raw-offset 00002100"}));
  EXPECT_TRUE(platform.boxes.empty());
}

// The address is one below ImageBase, so the corrected base goes back into the source field. The
// target field keeps its 1234, which shows that no offset is written in this case.
TEST_F(RunConversionTest, TheBoxComesBeforeTheFieldWrite) {
  Hold();
  platform.fields[NumberField::MemoryAddress] = "3FFFFF";
  platform.fields[NumberField::RawOffset] = "1234";
  RunConversion(AddressToOffset, window);
  EXPECT_EQ(platform.events,
            (std::vector<std::string>{"read memory-address", "box", "write memory-address 00400000"}));
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].text, kGbkAddressTooSmall00400000);
  EXPECT_FALSE(platform.boxes[0].caption.has_value());
  EXPECT_EQ(platform.fields[NumberField::RawOffset], "1234");
}

// Offset 3FF lies in the headers and gives a box but no write, so the address field still shows
// 00401000 from the conversion before it.
TEST_F(RunConversionTest, AFailureLeavesAnEarlierResultStanding) {
  Hold();
  platform.fields[NumberField::RawOffset] = "400";
  RunConversion(OffsetToAddress, window);
  platform.fields[NumberField::RawOffset] = "3FF";
  platform.events.clear();
  RunConversion(OffsetToAddress, window);
  EXPECT_EQ(platform.events, (std::vector<std::string>{"read raw-offset", "box"}));
  EXPECT_EQ(platform.boxes.back().text, kGbkConversionFailed);
  EXPECT_EQ(platform.fields[NumberField::MemoryAddress], "00401000");
}

TEST_F(RunConversionTest, OnlyTheFirstNineCharactersOfALongerFieldAreRead) {
  Hold();
  // Taking nine digits gives 0x100000400, which is 0x400 modulo 2^32 and converts. All ten would
  // give 0x4000, which no section holds, so the success proves where the read stops.
  platform.fields[NumberField::RawOffset] = "1000004000";  // ten characters: read as 100000400
  RunConversion(OffsetToAddress, window);
  EXPECT_EQ(platform.events, (std::vector<std::string>{"read raw-offset", "write memory-address 00401000"}));
}

}  // namespace
