/*
 * Checks header reading and address mapping on PE images built in memory. A test describes an
 * image in a PeLayout, has BuildPe turn it into bytes, patches or cuts those bytes where a case
 * calls for damage, then passes pointer and length to the header readers, or a PeImage to the
 * mappers. A PeImage holds a pointer and a length, not the bytes, so the vector must outlive it
 * and a cut or rebuilt buffer needs a new image. A failed lookup is expected to give 0 or false.
 */
#include "pe/pe_image.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/mapping_cases.h"
#include "tests/support/pe_builder.h"

namespace {

// The shared table: the entry that decides, and the value mapped through it, by both mappings and by
// FindSectionInImage.
TEST(MappingTable, EveryCaseMapsThroughTheEntryThatDecides) {
  for (const MappingCase& c : MappingCases()) {
    std::vector<uint8_t> bytes = BuildPe(c.layout);
    const PeImage image = ImageOver(bytes);
    const SectionMatch match = FindSectionInImage(image, c.value, c.from);
    EXPECT_EQ(match.found, c.found) << c.name;
    EXPECT_EQ(match.result, c.found ? c.result : 0) << c.name;
    // Index 0 is also the first entry, so on a miss only found tells the two apart.
    EXPECT_EQ(match.index, c.found ? c.index : 0) << c.name;
    const uint32_t mapped =
        c.from == MapFrom::RawOffset ? RawOffsetToRva(image, c.value) : RvaToRawOffset(image, c.value);
    // The plain mappers return a bare number: 0 stands for no match, and a hit that maps to 0
    // would look the same.
    EXPECT_EQ(mapped, c.found ? c.result : 0) << c.name;
  }
}

TEST(SampleImage, ReadImageBaseReadsTheFieldAtLfanewPlus0x34) {
  std::vector<uint8_t> bytes = BuildPe(SampleLayout());
  EXPECT_EQ(bytes.size(), 0x2200u);
  // The field lies at 0x80 + 0x34 = 0xB4: 24 bytes of signature and file header, then 28 into the
  // PE32 optional header.
  EXPECT_EQ(ReadImageBase(bytes.data(), static_cast<uint32_t>(bytes.size())), 0x400000u);
  EXPECT_TRUE(IsPeFile(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// The second entry is fully present in the bytes but not counted, so offset 0x600 and RVA 0x2000,
// which it alone holds, must miss.
TEST(SectionWalk, NeverLooksPastNumberOfSections) {
  PeLayout layout;
  layout.sections = {{0x1000, 0, 0x200, 0x400}, {0x2000, 0, 0x200, 0x600}};
  layout.numberOfSectionsField = 1;
  std::vector<uint8_t> bytes = BuildPe(layout);
  const PeImage image = ImageOver(bytes);
  EXPECT_EQ(RawOffsetToRva(image, 0x400), 0x1000u);
  EXPECT_EQ(RawOffsetToRva(image, 0x600), 0u);
  EXPECT_EQ(RvaToRawOffset(image, 0x2000), 0u);

  layout.numberOfSectionsField = 0;
  // Assigning to bytes may move or overwrite what image points to, so the lookups below go through
  // a new view.
  bytes = BuildPe(layout);
  const PeImage none = ImageOver(bytes);
  EXPECT_EQ(RawOffsetToRva(none, 0x400), 0u);
  EXPECT_EQ(RvaToRawOffset(none, 0x1000), 0u);
}

// The table starts at e_lfanew + 24 + SizeOfOptionalHeader: with e_lfanew 0x80, a size of 0x90
// puts it at 0x128 and 0xE0 puts it at 0x178, which is e_lfanew + 248.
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
        // Write a decoy only where it overlaps none of the three real entries. For size 0x90 the
        // table is [0x128, 0x1A0), so the decoy at 0x178 is skipped and those at 0x1A0 and 0x1C8
        // are written; for 0xF0 all three overlap and none is.
        if (decoy + 40 <= SectionTableOffset(layout) || decoy >= SectionTableOffset(layout) + 120) {
          // The decoy claims raw [0, 0x2200) at RVA 0x9000, so a reader that believed it would map
          // RVA 0x9100 to 0x100 instead of missing.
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
  // SizeOfOptionalHeader becomes 0xFFFF, which moves the table to 0x80 + 24 + 0xFFFF = 0x10097,
  // far beyond the 0x2200 bytes of the file.
  PutLe16(&bytes, layout.lfanew + 20, 0xFFFF);
  const PeImage image = ImageOver(bytes);
  EXPECT_EQ(RawOffsetToRva(image, 0x400), 0u);
  EXPECT_EQ(RvaToRawOffset(image, 0x1000), 0u);
  // The header cut just before SizeOfOptionalHeader: no table at all.
  bytes.resize(layout.lfanew + 21);
  const PeImage cut = {bytes.data(), static_cast<uint32_t>(bytes.size()), 0};
  EXPECT_EQ(RawOffsetToRva(cut, 0x400), 0u);
  SectionTable table = {0, 0, 0, 0};
  EXPECT_FALSE(LocateSectionTable(bytes.data(), static_cast<uint32_t>(bytes.size()), &table));
}

TEST(SectionWalk, AnEntryCutShortByTheEndOfTheBufferNeverMatches) {
  PeLayout layout;
  layout.sections = {{0x1000, 0, 0x200, 0x400}, {0x2000, 0, 0x200, 0x600}};
  std::vector<uint8_t> bytes = BuildPe(layout);
  const uint32_t second = SectionTableOffset(layout) + 40;
  // Bytes 12 to 23 of the second entry: one byte short of PointerToRawData's end.
  bytes.resize(second + 23);
  const PeImage image = ImageOver(bytes);
  EXPECT_EQ(RawOffsetToRva(image, 0x400), 0x1000u);
  EXPECT_EQ(RawOffsetToRva(image, 0x600), 0u);
  EXPECT_EQ(RvaToRawOffset(image, 0x2000), 0u);
  // The byte added back is zero, which is what the high byte of 0x600 was, so the entry is whole
  // again with its old value.
  bytes.resize(second + 24);  // now wholly inside: it matches
  const PeImage whole = ImageOver(bytes);
  EXPECT_EQ(RawOffsetToRva(whole, 0x600), 0x2000u);
}

TEST(SectionWalk, ManySectionsWithATableCutShortIsSafe) {
  PeLayout layout;
  layout.sections = {{0x1000, 0, 0x200, 0x400}};
  layout.numberOfSectionsField = 65535;
  std::vector<uint8_t> bytes = BuildPe(layout);
  const PeImage image = ImageOver(bytes);
  EXPECT_EQ(RawOffsetToRva(image, 0x400), 0x1000u);
  // The first entry does not hold 0x10000, so the walk must go on and stop at the buffer's end,
  // although 65535 entries would take 2,621,400 bytes.
  EXPECT_EQ(RawOffsetToRva(image, 0x10000), 0u);
}

TEST(Signatures, OnlyMzAndPeZeroZeroPass) {
  struct SignatureCase {
    const char* name;
    uint8_t first;
    uint8_t second;
    uint32_t signature;
    bool expected;
  };
  // Signatures are stored little-endian: 0x00004550 is the bytes P, E, 0, 0. The 0x01004550 case
  // differs in the last byte alone, so all four must be compared.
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
  // Overwrites the file header and the 0xE0-byte optional header, [0x84, 0x178), leaving the
  // signature and e_lfanew intact.
  for (uint32_t i = 0x84; i < 0x80 + 248; ++i) {
    bytes[i] = 0xA5;
  }
  EXPECT_TRUE(IsPeFile(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

TEST(ShortBuffers, EveryPrefixOfAValidHeaderIsReadSafely) {
  PeLayout layout = SampleLayout();
  const std::vector<uint8_t> full = BuildPe(layout);
  const uint32_t tableEnd = SectionTableOffset(layout) + 40 * 3;
  for (uint32_t length = 0; length <= tableEnd; ++length) {
    // A copy of exactly length bytes, so that the sanitizers see any read past its end.
    std::vector<uint8_t> prefix(full.begin(), full.begin() + length);
    const uint8_t* data = length == 0 ? nullptr : prefix.data();
    PeImage image = {const_cast<uint8_t*>(data), length, 0};
    EXPECT_EQ(IsPeFile(data, length), length >= 0x80 + 4) << length;
    EXPECT_EQ(HoldsImageBase(data, length), length >= 0x80 + 0x34 + 4) << length;
    EXPECT_EQ(ReadImageBase(data, length), length >= 0x80 + 0x38 ? 0x400000u : 0u) << length;
    const uint32_t firstEntryFieldsEnd = SectionTableOffset(layout) + 24;
    // Only the headers need to be present: from length 0x190 on, offset 0x400 maps although the
    // buffer ends before it.
    EXPECT_EQ(RawOffsetToRva(image, 0x400), length >= firstEntryFieldsEnd ? 0x1000u : 0u) << length;
    // RVA 0x4100 belongs to the third entry, two entries of 40 bytes further on, so it maps from
    // length 0x1E0.
    EXPECT_EQ(RvaToRawOffset(image, 0x4100), length >= firstEntryFieldsEnd + 80 ? 0x2100u : 0u) << length;
  }
}

TEST(ShortBuffers, LfanewNearTwoToThe32DoesNotWrapIntoTheBuffer) {
  // Several values wrap to exactly 0 in 32-bit sums: 0xFFFFFFFC + 4, 0xFFFFFFCC + 0x34 and
  // 0xFFFFFF08 + 248. The last two do not wrap: 0x2200 is the file's length, and 0x21D0 puts
  // ImageBase at 0x2204, just past it.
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
