// The index of a section table (pe/section_index.h) against the walk it stands in for: on random tables
// whose entries share values, are empty, reach 2^32 or map to RVA 0, on the shared table of mapping cases,
// and as ReadPeHeaders attaches it to a header view.
#include "pe/section_index.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pe/deciding_entries.h"
#include "pe/pe_headers.h"
#include "tests/support/mapping_cases.h"
#include "tests/support/parsed_headers.h"

namespace {

void ExpectSameMatch(const SectionMatch& indexed, const SectionMatch& walked, const char* what,
                     uint32_t value) {
  EXPECT_EQ(indexed.found, walked.found) << what << ", value " << value;
  EXPECT_EQ(indexed.index, walked.index) << what << ", value " << value;
  EXPECT_EQ(indexed.result, walked.result) << what << ", value " << value;
}

// The values where an answer can change: every range's ends and their neighbours, the ends of the 32-bit
// values, and a stretch of small ones.
std::vector<uint32_t> ValuesToAsk(const std::vector<SectionHeader>& sections, MapFrom from) {
  std::vector<uint32_t> values = {0, 1, UINT32_MAX - 1, UINT32_MAX};
  for (uint32_t v = 0; v < 0x180; ++v) {
    values.push_back(v);
  }
  for (const SectionHeader& s : sections) {
    const SectionRange range = EntryRange(s, from);
    for (const uint32_t edge : {range.start, range.end}) {
      values.push_back(edge - 1);
      values.push_back(edge);
      values.push_back(edge + 1);
    }
  }
  return values;
}

TEST(SectionIndex, GivesTheWalksAnswerOnRandomTables) {
  std::mt19937 random(22);
  for (int round = 0; round < 400; ++round) {
    // Small tables and large ones, over a few hundred values so that most ranges overlap.
    const uint32_t count = 1 + random() % (round % 4 == 0 ? 300 : 40);
    std::vector<SectionHeader> sections(count);
    for (SectionHeader& s : sections) {
      s = {};
      s.pointerToRawData = random() % 5 == 0 ? 0xFFFFFF00u + random() % 0x100 : random() % 0x100;
      s.virtualAddress = random() % 7 == 0   ? 0
                         : random() % 5 == 0 ? 0xFFFFFF00u + random() % 0x100
                                             : random() % 0x100;
      s.sizeOfRawData = random() % 4 == 0 ? 0 : random() % 8 == 0 ? 0xFFFFFFF0u : random() % 0x40;
    }
    for (const MapFrom from : {MapFrom::RawOffset, MapFrom::Rva}) {
      SectionIndex index = {};
      ASSERT_TRUE(BuildSectionIndex(sections.data(), count, from, &index));
      EXPECT_LE(index.pieceCount, 2 * count);
      for (const uint32_t value : ValuesToAsk(sections, from)) {
        ExpectSameMatch(FindSectionIndexed(index, sections.data(), count, value, from),
                        FindSectionInHeaders(sections.data(), count, value, from), "random table", value);
      }
      FreeSectionIndex(&index);
      EXPECT_EQ(index.starts, nullptr);
    }
  }
}

TEST(SectionIndex, GivesEveryAnswerOfTheSharedTable) {
  for (const MappingCase& c : MappingCases()) {
    const ParsedHeaders parsed(c.layout);
    ASSERT_EQ(parsed.result, HeaderReadResult::Whole) << c.name;
    SectionIndex index = {};
    ASSERT_TRUE(BuildSectionIndex(parsed.headers.sections, parsed.headers.table.count, c.from, &index));
    const SectionMatch match =
        FindSectionIndexed(index, parsed.headers.sections, parsed.headers.table.count, c.value, c.from);
    FreeSectionIndex(&index);
    EXPECT_EQ(match.found, c.found) << c.name;
    EXPECT_EQ(match.result, c.found ? c.result : 0) << c.name;
    EXPECT_EQ(match.index, c.found ? c.index : 0) << c.name;
  }
}

// A table whose entries all hold nothing still has an index, which answers at once.
TEST(SectionIndex, ATableOfEmptyRangesHoldsNothing) {
  std::vector<SectionHeader> sections(1000);
  for (uint32_t i = 0; i < sections.size(); ++i) {
    sections[i] = {};
    sections[i].pointerToRawData = 0x1000 * i;
    sections[i].virtualAddress = 0xFFFFF000u + i;
    sections[i].sizeOfRawData = i % 2 == 0 ? 0 : 0x1000;  // the odd ones reach 2^32 from their RVA
  }
  SectionIndex index = {};
  ASSERT_TRUE(BuildSectionIndex(sections.data(), 1000, MapFrom::Rva, &index));
  EXPECT_NE(index.starts, nullptr);
  EXPECT_EQ(index.pieceCount, 0u);
  for (const uint32_t value : {0u, 0xFFFFF000u, 0xFFFFF001u, UINT32_MAX}) {
    EXPECT_FALSE(FindSectionIndexed(index, sections.data(), 1000, value, MapFrom::Rva).found) << value;
  }
  FreeSectionIndex(&index);
}

// ReadPeHeaders gives a table of kIndexedTableSize entries or more its two indexes, and
// FindSectionOfHeaders answers through them as the walk does; a smaller table has none.
TEST(SectionIndex, ReadPeHeadersIndexesLargeTables) {
  for (const uint32_t count : {kIndexedTableSize - 1, kIndexedTableSize, 200u}) {
    PeLayout layout = SampleLayout();
    layout.sections.clear();
    for (uint32_t i = 0; i < count; ++i) {
      // Each raw range runs on over the next two; the RVAs run backwards, every third one shared.
      layout.sections.push_back({0x100000 - 0x1000 * (i / 3 * 3), 0x1000, 0x600, 0x400 + 0x200 * i});
    }
    const ParsedHeaders parsed(layout);
    ASSERT_EQ(parsed.result, HeaderReadResult::Whole) << count;
    const bool indexed = count >= kIndexedTableSize;
    EXPECT_EQ(parsed.headers.rawOffsetIndex.starts != nullptr, indexed) << count;
    EXPECT_EQ(parsed.headers.rvaIndex.starts != nullptr, indexed) << count;
    for (const MapFrom from : {MapFrom::RawOffset, MapFrom::Rva}) {
      for (uint32_t value = 0; value < 0x102000; value += 0x80) {
        ExpectSameMatch(FindSectionOfHeaders(parsed.headers, value, from),
                        FindSectionInHeaders(parsed.headers.sections, count, value, from), "read headers",
                        value);
      }
    }
  }
}

}  // namespace
