/*
 * Checks the reads and the address mapping that work directly on the bytes of a PE file. BuildPe
 * makes a file from a layout, ImageOver or a braced PeImage describes its bytes, and the tests ask
 * RawOffsetToRva, RvaToRawOffset or FindSection for a position. The mapping walks the section
 * table in order, and 0 is its answer for no match. Many cases damage one field or cut the buffer
 * at a chosen byte, to pin down which bytes each function needs and how 32-bit sums behave at
 * their limit.
 */
#include "pe_image.h"

#include <gtest/gtest.h>

#include <vector>

#include "pe_builder.h"

namespace {

// An expected 0 means that no section holds the value.
struct MappingCase {
  uint32_t value;
  uint32_t expected;
};

// Entry 0 holds offsets from 0x400 up to but not including 0x1800. Its last byte, 0x17FF, gives
// 0x17FF - 0x400 + 0x1000 = 0x23FF, and 0x1800 already belongs to entry 1.
TEST(SampleImage, RawOffsetToRvaMapsThroughTheFirstSectionThatHoldsTheOffset) {
  std::vector<uint8_t> bytes = BuildPe(SampleLayout());
  // The rows around 0x2200 rely on the file ending exactly there.
  ASSERT_EQ(bytes.size(), 0x2200u);
  const PeImage image = ImageOver(bytes);
  const MappingCase cases[] = {
      {0x400, 0x1000},  {0x17FF, 0x23FF}, {0x1800, 0x3000},
      {0x21FF, 0x41FF}, {0x3FF, 0},  // inside the headers
      {0x2200, 0},                   // the end of the file
      {0, 0},           {0xFFFFFFFF, 0},
  };
  for (const MappingCase& c : cases) {
    EXPECT_EQ(RawOffsetToRva(image, c.value), c.expected) << std::hex << "offset 0x" << c.value;
  }
}

// The raw size bounds the range in this direction too. RVA 0x2300 is below 0x1000 + 0x1400, so it
// maps to 0x2300 - 0x1000 + 0x400 = 0x1700, whatever VirtualSize says.
TEST(SampleImage, RvaToRawOffsetMapsThroughTheFirstSectionThatHoldsTheRva) {
  std::vector<uint8_t> bytes = BuildPe(SampleLayout());
  const PeImage image = ImageOver(bytes);
  const MappingCase cases[] = {
      {0x1000, 0x400},  {0x2300, 0x1700},  // beyond entry 0's VirtualSize, inside its SizeOfRawData
      {0x2400, 0},                         // the gap before entry 1
      {0x4100, 0x2100}, {0x4200, 0},       // entry 2's virtual tail beyond its raw data
      {0xFFF, 0},       {0x23FF, 0x17FF}, {0x3000, 0x1800},
  };
  for (const MappingCase& c : cases) {
    EXPECT_EQ(RvaToRawOffset(image, c.value), c.expected) << std::hex << "rva 0x" << c.value;
  }
}

TEST(SampleImage, ReadImageBaseReadsTheFieldAtLfanewPlus0x34) {
  std::vector<uint8_t> bytes = BuildPe(SampleLayout());
  EXPECT_EQ(ReadImageBase(bytes.data(), static_cast<uint32_t>(bytes.size())), 0x400000u);
  EXPECT_TRUE(IsPeFile(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// One table and one lookup; fromRaw selects the direction, file offset to RVA when true.
struct WalkCase {
  const char* name;
  std::vector<SectionLayout> sections;
  bool fromRaw;
  uint32_t value;
  uint32_t expected;
};

// VirtualSize is 0 in every row, and the matches show that it plays no part. In the first overlap,
// 0x900 - 0x400 + 0x1000 gives 0x1500, where the later entry would give 0x8100. A range whose end
// does not fit in 32 bits is skipped, but the result itself may wrap: 0x1500 - 0x400 + 0xFFFFF000
// leaves 0x100.
TEST(SectionWalk, FollowsTheTableRules) {
  const WalkCase cases[] = {
      {"overlap: the earlier entry decides (raw)",
       {{0x1000, 0, 0x1000, 0x400}, {0x8000, 0, 0x1000, 0x800}},
       true,
       0x900,
       0x1500},
      {"overlap: the earlier entry decides (rva)",
       {{0x1000, 0, 0x1000, 0x400}, {0x1800, 0, 0x1000, 0x9000}},
       false,
       0x1900,
       0xD00},
      {"an empty entry is passed over",
       {{0x1000, 0, 0, 0x400}, {0x5000, 0, 0x100, 0x400}},
       true,
       0x400,
       0x5000},
      {"a raw range reaching 2^32 never matches", {{0x1000, 0, 0x2000, 0xFFFFF000}}, true, 0xFFFFF800, 0},
      {"a raw range ending exactly at 2^32 never matches",
       {{0x1000, 0, 0x1000, 0xFFFFF000}},
       true,
       0xFFFFF000,
       0},
      {"an RVA range reaching 2^32 never matches", {{0xFFFFF000, 0, 0x2000, 0x400}}, false, 0xFFFFF800, 0},
      {"a sum that wraps to 0 reads as no match", {{0xFFFFF000, 0, 0x2000, 0x400}}, true, 0x1400, 0},
      {"a sum that wraps past 0 is kept", {{0xFFFFF000, 0, 0x2000, 0x400}}, true, 0x1500, 0x100},
      {"a genuine result of 0 cannot be told from a miss", {{0, 0, 0x200, 0x400}}, true, 0x400, 0},
      {"the range end is excluded", {{0x1000, 0, 0x200, 0x400}}, true, 0x600, 0},
  };
  for (const WalkCase& c : cases) {
    PeLayout layout;
    layout.sections = c.sections;
    std::vector<uint8_t> bytes = BuildPe(layout);
    const PeImage image = ImageOver(bytes);
    const uint32_t result = c.fromRaw ? RawOffsetToRva(image, c.value) : RvaToRawOffset(image, c.value);
    EXPECT_EQ(result, c.expected) << c.name;
  }
}

TEST(SectionWalk, NeverLooksPastNumberOfSections) {
  PeLayout layout;
  layout.sections = {{0x1000, 0, 0x200, 0x400}, {0x2000, 0, 0x200, 0x600}};
  // The layout describes two sections but the count field says one. Had the second been visited,
  // offset 0x600 would give 0x2000.
  layout.numberOfSectionsField = 1;
  std::vector<uint8_t> bytes = BuildPe(layout);
  const PeImage image = ImageOver(bytes);
  EXPECT_EQ(RawOffsetToRva(image, 0x400), 0x1000u);
  EXPECT_EQ(RawOffsetToRva(image, 0x600), 0u);
  EXPECT_EQ(RvaToRawOffset(image, 0x2000), 0u);

  layout.numberOfSectionsField = 0;
  bytes = BuildPe(layout);
  // Rebuilding replaces the vector's contents, so a fresh image is taken rather than using the
  // earlier one again.
  const PeImage none = ImageOver(bytes);
  EXPECT_EQ(RawOffsetToRva(none, 0x400), 0u);
  EXPECT_EQ(RvaToRawOffset(none, 0x1000), 0u);
}

// The table's position must come from SizeOfOptionalHeader. The distance 248 is right for a header
// of 0xE0 bytes alone: 4 for the signature, 20 for the file header and 224 for the optional
// header.
TEST(SectionWalk, TheTableFollowsTheOptionalHeaderWhateverItsSize) {
  const struct {
    const char* name;
    uint16_t optionalHeaderSize;
  } cases[] = {
      {"0x90, as in EFI images", 0x90},
      {"0xE0, the usual PE32 header", 0xE0},
      {"0xF0, padding between header and table", 0xF0},
      {"0, the table right after the file header", 0},
  };
  for (const auto& c : cases) {
    PeLayout layout = SampleLayout();
    layout.optionalHeaderSize = c.optionalHeaderSize;
    std::vector<uint8_t> bytes = BuildPe(layout);
    // Decoy entries at e_lfanew + 248, where a fixed-distance reading would look.
    if (c.optionalHeaderSize != 0xE0) {
      for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t decoy = layout.lfanew + 248 + 40 * i;
        // Writes a decoy only where it does not overlap the three real entries, 120 bytes in all.
        // With size 0x90 the real table covers 0x128 to 0x19F, so the decoy at 0x178 is skipped
        // and those at 0x1A0 and 0x1C8 are written.
        if (decoy + 40 <= SectionTableOffset(layout) || decoy >= SectionTableOffset(layout) + 120) {
          // The three fields are VirtualAddress, SizeOfRawData and PointerToRawData. A decoy
          // claims the whole file, so following one would turn offset 0x400 into 0x9400 and find a
          // match for RVA 0x9100.
          PutLe32(&bytes, decoy + 12, 0x9000);
          PutLe32(&bytes, decoy + 16, 0x2200);
          PutLe32(&bytes, decoy + 20, 0);
        }
      }
    }
    const PeImage image = ImageOver(bytes);
    EXPECT_EQ(RawOffsetToRva(image, 0x400), 0x1000u) << c.name;
    EXPECT_EQ(RawOffsetToRva(image, 0x1800), 0x3000u) << c.name;
    EXPECT_EQ(RawOffsetToRva(image, 0x21FF), 0x41FFu) << c.name;
    EXPECT_EQ(RvaToRawOffset(image, 0x4100), 0x2100u) << c.name;
    EXPECT_EQ(RvaToRawOffset(image, 0x9100), 0u) << c.name;
  }
}

TEST(SectionWalk, ATableThatStartsPastTheEndOfTheFileMatchesNothing) {
  PeLayout layout = SampleLayout();
  std::vector<uint8_t> bytes = BuildPe(layout);
  // Sets SizeOfOptionalHeader to its largest value, which moves the table to 0x80 + 24 + 0xFFFF =
  // 0x10097, far past the 0x2200 bytes of the file.
  PutLe16(&bytes, layout.lfanew + 20, 0xFFFF);
  const PeImage image = ImageOver(bytes);
  EXPECT_EQ(RawOffsetToRva(image, 0x400), 0u);
  EXPECT_EQ(RvaToRawOffset(image, 0x1000), 0u);
  // The header cut just before SizeOfOptionalHeader: no table at all.
  bytes.resize(layout.lfanew + 21);
  // The length 0x95 keeps one of the two bytes of SizeOfOptionalHeader, and half a field must not
  // be used.
  const PeImage cut = {bytes.data(), static_cast<uint32_t>(bytes.size()), 0};
  EXPECT_EQ(RawOffsetToRva(cut, 0x400), 0u);
  SectionTable table = {0, 0};
  EXPECT_FALSE(LocateSectionTable(bytes.data(), static_cast<uint32_t>(bytes.size()), &table));
}

// The found flag separates a miss from a match in entry 0, since a miss also reports index 0 and
// result 0.
TEST(SectionWalk, FindSectionNamesTheEntryThatDecides) {
  std::vector<uint8_t> bytes = BuildPe(SampleLayout());
  const PeImage image = ImageOver(bytes);
  const struct {
    uint32_t value;
    MapFrom from;
    bool found;
    uint32_t index;
    uint32_t result;
  } cases[] = {
      {0x400, MapFrom::RawOffset, true, 0, 0x1000},  {0x1800, MapFrom::RawOffset, true, 1, 0x3000},
      {0x21FF, MapFrom::RawOffset, true, 2, 0x41FF}, {0x3FF, MapFrom::RawOffset, false, 0, 0},
      {0x4100, MapFrom::Rva, true, 2, 0x2100},       {0x4200, MapFrom::Rva, false, 0, 0},
  };
  for (const auto& c : cases) {
    const SectionMatch match = FindSection(image, c.value, c.from);
    EXPECT_EQ(match.found, c.found) << std::hex << c.value;
    EXPECT_EQ(match.index, c.index) << std::hex << c.value;
    EXPECT_EQ(match.result, c.result) << std::hex << c.value;
  }
}

TEST(SectionWalk, AnEntryCutShortByTheEndOfTheBufferNeverMatches) {
  PeLayout layout;
  layout.sections = {{0x1000, 0, 0x200, 0x400}, {0x2000, 0, 0x200, 0x600}};
  std::vector<uint8_t> bytes = BuildPe(layout);
  const uint32_t second = SectionTableOffset(layout) + 40;
  // Bytes 12 to 23 of the second entry: one byte short of PointerToRawData's end.
  bytes.resize(second + 23);
  const PeImage image = ImageOver(bytes);
  // The cut entry does not spoil the ones before it: entry 0 still maps.
  EXPECT_EQ(RawOffsetToRva(image, 0x400), 0x1000u);
  EXPECT_EQ(RawOffsetToRva(image, 0x600), 0u);
  EXPECT_EQ(RvaToRawOffset(image, 0x2000), 0u);
  // Growing the vector adds a zero, which is also the top byte of PointerToRawData 0x600, so the
  // entry has its old value back.
  bytes.resize(second + 24);  // now wholly inside: it matches
  const PeImage whole = ImageOver(bytes);
  EXPECT_EQ(RawOffsetToRva(whole, 0x600), 0x2000u);
}

// The count field announces 65535 entries, 2,621,400 bytes of table, while the layout describes
// one. Entry 0 answers for 0x400, and a value it does not hold has to come back as 0.
TEST(SectionWalk, ManySectionsWithATableCutShortIsSafe) {
  PeLayout layout;
  layout.sections = {{0x1000, 0, 0x200, 0x400}};
  layout.numberOfSectionsField = 65535;
  std::vector<uint8_t> bytes = BuildPe(layout);
  const PeImage image = ImageOver(bytes);
  EXPECT_EQ(RawOffsetToRva(image, 0x400), 0x1000u);
  EXPECT_EQ(RawOffsetToRva(image, 0x10000), 0u);
}

// The signature is stored with its low byte first, so 0x00004550 is P, E and two zeros, and
// 0x01004550 changes the fourth byte. All four bytes count, as does the case of MZ.
TEST(Signatures, OnlyMzAndPeZeroZeroPass) {
  struct SignatureCase {
    const char* name;
    uint8_t first;
    uint8_t second;
    uint32_t signature;
    bool expected;
  };
  const SignatureCase cases[] = {
      {"MZ and PE\\0\\0", 'M', 'Z', 0x00004550, true},
      {"mz in lower case", 'm', 'z', 0x00004550, false},
      {"ZM", 'Z', 'M', 0x00004550, false},
      {"PE\\0\\1", 'M', 'Z', 0x01004550, false},
      {"NE", 'M', 'Z', 0x0000454E, false},
  };
  for (const SignatureCase& c : cases) {
    std::vector<uint8_t> bytes = BuildPe(SampleLayout());
    bytes[0] = c.first;
    bytes[1] = c.second;
    PutLe32(&bytes, 0x80, c.signature);
    EXPECT_EQ(IsPeFile(bytes.data(), static_cast<uint32_t>(bytes.size())), c.expected) << c.name;
  }
}

TEST(Signatures, WhateverTheHeadersHoldTheTestPasses) {
  std::vector<uint8_t> bytes = BuildPe(SampleLayout());
  // Overwrites everything from just after the signature up to the section table at 0x178. IsPeFile
  // must depend on the two signatures and e_lfanew and not on the file header or optional header.
  for (uint32_t i = 0x84; i < 0x80 + 248; ++i) {
    bytes[i] = 0xA5;
  }
  EXPECT_TRUE(IsPeFile(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// Each function starts to succeed at its own length: 0x84 for the signature, 0xB8 for ImageBase,
// 0x190 for the first entry's fields and 0x1E0 for the third's. The mapping works from the table
// alone, so offset 0x400 is translated although the prefix does not reach that far.
TEST(ShortBuffers, EveryPrefixOfAValidHeaderIsReadSafely) {
  PeLayout layout = SampleLayout();
  const std::vector<uint8_t> full = BuildPe(layout);
  const uint32_t tableEnd = SectionTableOffset(layout) + 40 * 3;
  for (uint32_t length = 0; length <= tableEnd; ++length) {
    // A copy of exactly length bytes, so that the sanitizers see any read past its end.
    std::vector<uint8_t> prefix(full.begin(), full.begin() + length);
    // Length 0 is tested with a null pointer, so the length must be checked before the first byte
    // is read.
    const uint8_t* data = length == 0 ? nullptr : prefix.data();
    // PeImage holds a pointer to non-const bytes, hence the cast; the lookups below just read.
    PeImage image = {const_cast<uint8_t*>(data), length, 0};
    EXPECT_EQ(IsPeFile(data, length), length >= 0x80 + 4) << length;
    EXPECT_EQ(HoldsImageBase(data, length), length >= 0x80 + 0x34 + 4) << length;
    EXPECT_EQ(ReadImageBase(data, length), length >= 0x80 + 0x38 ? 0x400000u : 0u) << length;
    const uint32_t firstEntryFieldsEnd = SectionTableOffset(layout) + 24;
    EXPECT_EQ(RawOffsetToRva(image, 0x400), length >= firstEntryFieldsEnd ? 0x1000u : 0u) << length;
    EXPECT_EQ(RvaToRawOffset(image, 0x4100), length >= firstEntryFieldsEnd + 80 ? 0x2100u : 0u) << length;
  }
}

// Several values are picked so that adding a field's distance gives exactly 2^32: 0xFFFFFFFC + 4,
// 0xFFFFFFCC + 0x34 and 0xFFFFFF08 + 248 would all wrap to 0, inside the buffer. The last two are
// ordinary: 0x2200 is the end of the file, and 0x21D0 leaves 0x30 bytes, too few to reach
// ImageBase.
TEST(ShortBuffers, LfanewNearTwoToThe32DoesNotWrapIntoTheBuffer) {
  const uint32_t lfanews[] = {0xFFFFFFFF, 0xFFFFFFFC, 0xFFFFFF08, 0xFFFFFFCC, 0xFFFFFFFA, 0x2200, 0x21D0};
  for (uint32_t lfanew : lfanews) {
    std::vector<uint8_t> bytes = BuildPe(SampleLayout());
    PutLe32(&bytes, 0x3C, lfanew);
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    PeImage image = {bytes.data(), length, 0};
    EXPECT_FALSE(IsPeFile(bytes.data(), length)) << std::hex << lfanew;
    EXPECT_FALSE(HoldsImageBase(bytes.data(), length)) << std::hex << lfanew;
    EXPECT_EQ(ReadImageBase(bytes.data(), length), 0u) << std::hex << lfanew;
    EXPECT_FALSE(IsPe32PlusImage(bytes.data(), length)) << std::hex << lfanew;
    EXPECT_EQ(RawOffsetToRva(image, 0x400), 0u) << std::hex << lfanew;
    EXPECT_EQ(RvaToRawOffset(image, 0x1000), 0u) << std::hex << lfanew;
  }
}

// The magic has to equal 0x20B. Other values, 0 included, are simply not PE32+, so a false result
// does not by itself mean that the image is PE32.
TEST(OptionalHeaderMagic, OnlyPe32PlusIsRecognised) {
  const struct {
    uint16_t magic;
    bool plus;
  } cases[] = {{0x10B, false}, {0x20B, true}, {0x107, false}, {0, false}};
  for (const auto& c : cases) {
    PeLayout layout = SampleLayout();
    layout.optionalMagic = c.magic;
    std::vector<uint8_t> bytes = BuildPe(layout);
    EXPECT_EQ(IsPe32PlusImage(bytes.data(), static_cast<uint32_t>(bytes.size())), c.plus) << c.magic;
  }
}

}  // namespace
