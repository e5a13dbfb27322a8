// The header reads that a reader of the headers alone needs: how far the headers reach, the 64-bit
// ImageBase of PE32+, and the section names.
#include <gtest/gtest.h>

#include <vector>

#include "pe_builder.h"
#include "pe_image.h"

namespace {

// The header functions take 32-bit lengths, so the cast is kept in one place.
uint32_t Length(const std::vector<uint8_t>& bytes) {
  return static_cast<uint32_t>(bytes.size());
}

// HeaderSpan tells a reader how many bytes to have before asking again. Starting from nothing, the
// answers are 0x40, then 0xB8, then 0x1F0, and there they stop growing. The table begins at 0x80 +
// 24 + 0xE0 = 0x178, and three entries of 40 bytes end it at 0x1F0.
TEST(HeaderSpan, GrowsWithWhatThePrefixTellsUpToTheEndOfTheTable) {
  PeLayout layout = SampleLayout();
  const std::vector<uint8_t> full = BuildPe(layout);
  const uint64_t tableEnd = SectionTableOffset(layout) + 3 * kSectionEntrySize;  // 0x1F0
  const struct {
    uint32_t length;
    uint64_t span;
  } cases[] = {
      {0, 0x40},                                // nothing read: the DOS header first
      {2, 0x40},                                // MZ seen, e_lfanew not yet
      {0x40, 0x80 + 0x38},                      // e_lfanew known: the NT headers up to ImageBase
      {0x84, 0x80 + 0x38},                      // the signature, but not yet the file header
      {0xB8, tableEnd},                         // NumberOfSections and SizeOfOptionalHeader known
      {0x1F0, tableEnd},   {0x2200, tableEnd},  // the whole file: still only the headers
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> prefix(full.begin(), full.begin() + c.length);
    EXPECT_EQ(HeaderSpan(prefix.data(), c.length), c.span) << std::hex << c.length;
  }
}

// The answer equals the length passed in, which ends a loop that reads until the span is covered.
// With both signatures intact, the same 0x100 bytes would ask for 0x1F0.
TEST(HeaderSpan, APrefixThatFailsASignatureNeedsNoMore) {
  std::vector<uint8_t> bytes = BuildPe(SampleLayout());
  bytes.resize(0x100);
  std::vector<uint8_t> noMz = bytes;
  noMz[0] = 'm';
  EXPECT_EQ(HeaderSpan(noMz.data(), 2), 2u);
  EXPECT_EQ(HeaderSpan(noMz.data(), Length(noMz)), 0x100u);
  std::vector<uint8_t> noPe = bytes;
  noPe[0x81] = 'X';
  EXPECT_EQ(HeaderSpan(noPe.data(), Length(noPe)), 0x100u);
}

// The span is the larger of two ends. ImageBase ends at 0xB8; without an optional header the table
// starts at 0x98, so with no entries it ends earlier, and with one entry it ends at 0xC0 and
// decides.
TEST(HeaderSpan, CoversImageBaseAndTheTableWhicheverEndsLater) {
  const struct {
    const char* name;
    uint16_t optionalHeaderSize;
    size_t sections;
    uint64_t span;
  } cases[] = {
      {"no optional header, no sections: ImageBase ends later", 0, 0, 0x80 + 0x38},
      {"no optional header, one section", 0, 1, 0x80 + 24 + 40},
      {"PE32+ header, two sections", kPe32PlusOptionalHeaderSize, 2, 0x80 + 24 + 240 + 80},
  };
  for (const auto& c : cases) {
    PeLayout layout;
    layout.optionalHeaderSize = c.optionalHeaderSize;
    // The entries are identical because only their number affects the span.
    layout.sections.assign(c.sections, {0x1000, 0, 0x200, 0x400});
    const std::vector<uint8_t> bytes = BuildPe(layout);
    EXPECT_EQ(HeaderSpan(bytes.data(), Length(bytes)), c.span) << c.name;
  }
}

TEST(HeaderSpan, NeitherLfanewNearTwoToThe32NorManySectionsWrap) {
  std::vector<uint8_t> bytes = BuildPe(SampleLayout());
  // The sum is 0x100000028, which 32 bits would cut to 0x28. The span can thus exceed the buffer,
  // and a caller has to compare it with the length it holds.
  PutLe32(&bytes, 0x3C, 0xFFFFFFF0);
  EXPECT_EQ(HeaderSpan(bytes.data(), Length(bytes)), 0xFFFFFFF0ull + 0x38);

  PeLayout layout = SampleLayout();
  // Both 16-bit fields hold their largest value, giving a span of 2,687,087 bytes, far beyond what
  // 16-bit arithmetic could carry.
  layout.numberOfSectionsField = 65535;
  layout.optionalHeaderSize = 0xFFFF;
  const std::vector<uint8_t> many = BuildPe(layout);
  EXPECT_EQ(HeaderSpan(many.data(), Length(many)), 0x80ull + 24 + 0xFFFF + 40ull * 65535);
}

TEST(Pe32PlusImageBase, IsTheSixtyFourBitsAtLfanewPlus0x30) {
  PeLayout layout = Pe32PlusLayout();
  // All eight bytes differ, so a swapped or missing half would show.
  layout.imageBase = 0x123456789ABCDEF0;
  std::vector<uint8_t> bytes = BuildPe(layout);
  EXPECT_EQ(ReadPe32PlusImageBase(bytes.data(), Length(bytes)), 0x123456789ABCDEF0u);
  // One byte short of the field's end.
  EXPECT_EQ(ReadPe32PlusImageBase(bytes.data(), 0x80 + 0x37), 0u);
  // The field starts at 0x30 and is eight bytes long, so 0x38 bytes from e_lfanew are just enough.
  // One byte fewer gives 0, not a partial value.
  EXPECT_EQ(ReadPe32PlusImageBase(bytes.data(), 0x80 + 0x38), 0x123456789ABCDEF0u);
}

// Names are raw bytes without a guaranteed terminator: this one fills all eight, while the shorter
// .a is padded with zeros. A caller must not treat the result as a C string.
TEST(SectionNames, AreTheEightBytesAtTheStartOfEachEntry) {
  PeLayout layout = SampleLayout();
  std::vector<uint8_t> bytes = BuildPe(layout);
  const uint32_t second = SectionTableOffset(layout) + 40;
  const uint8_t eight[kSectionNameSize] = {'.', 'r', 'e', 'l', 'o', 'c', 'x', 'y'};
  for (uint32_t i = 0; i < kSectionNameSize; ++i) {
    bytes[second + i] = eight[i];
  }
  SectionTable table = {0, 0, 0, 0};
  ASSERT_TRUE(LocateSectionTable(bytes.data(), Length(bytes), &table));
  uint8_t name[kSectionNameSize] = {};
  ASSERT_TRUE(ReadSectionName(bytes.data(), Length(bytes), table, 0, name));
  EXPECT_EQ(std::vector<uint8_t>(name, name + 8), std::vector<uint8_t>({'.', 'a', 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(ReadSectionName(bytes.data(), Length(bytes), table, 1, name));
  EXPECT_EQ(std::vector<uint8_t>(name, name + 8), std::vector<uint8_t>(eight, eight + 8));
  // Indexes count from 0, so 3 is the first one outside a table of three.
  EXPECT_FALSE(ReadSectionName(bytes.data(), Length(bytes), table, 3, name)) << "past NumberOfSections";
  EXPECT_FALSE(ReadSectionName(bytes.data(), second + 7, table, 1, name)) << "name cut short";
  // Eight bytes of the entry suffice, even though its remaining fields are cut off. The table was
  // located in the full buffer, so ReadSectionName must check the shorter length itself.
  EXPECT_TRUE(ReadSectionName(bytes.data(), second + 8, table, 1, name));
}

// A wrong signature is told apart from one that is not fully there: 0x82 bytes hold just the P and
// E and count as cut short. An empty buffer is the exception and is reported as having no MZ
// signature. A length of 0x3F lacks the last byte of e_lfanew.
TEST(JudgeHeaders, TellsWholeHeadersFromForeignAndCutShortOnes) {
  PeLayout layout = SampleLayout();
  const std::vector<uint8_t> sample = BuildPe(layout);
  const uint32_t tableEnd = SectionTableOffset(layout) + 3 * 40;
  std::vector<uint8_t> noMz = sample;
  noMz[1] = 'z';
  std::vector<uint8_t> noPe = sample;
  noPe[0x80 + 3] = 1;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    HeaderVerdict verdict;
  } cases[] = {
      {"the whole file", sample, HeaderVerdict::Whole},
      {"the headers exactly", std::vector<uint8_t>(sample.begin(), sample.begin() + tableEnd),
       HeaderVerdict::Whole},
      {"one byte short of the table's end",
       std::vector<uint8_t>(sample.begin(), sample.begin() + tableEnd - 1), HeaderVerdict::CutShort},
      {"cut inside the signature", std::vector<uint8_t>(sample.begin(), sample.begin() + 0x82),
       HeaderVerdict::CutShort},
      {"cut before e_lfanew", std::vector<uint8_t>(sample.begin(), sample.begin() + 0x3F),
       HeaderVerdict::CutShort},
      {"empty", {}, HeaderVerdict::NoMzSignature},
      {"mZ", noMz, HeaderVerdict::NoMzSignature},
      {"PE\0\1", noPe, HeaderVerdict::NoPeSignature},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JudgeHeaders(c.bytes.data(), Length(c.bytes)), c.verdict) << c.name;
  }
}

}  // namespace
