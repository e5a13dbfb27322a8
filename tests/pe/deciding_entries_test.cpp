// Which entries the rule ever lets decide a value, against the rule itself on random tables: entries
// that share values, that are empty, and whose ranges reach 2^32.
#include "pe/deciding_entries.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Against the rule itself: an entry decides when some value of its range has no earlier holder.
TEST(FindDecidingEntries, AgreesWithTheRuleOnRandomTables) {
  std::mt19937 random(17);
  for (int round = 0; round < 50; ++round) {
    const uint32_t count = 1 + random() % 40;
    std::vector<SectionHeader> sections(count);
    for (SectionHeader& s : sections) {
      s = {};
      s.pointerToRawData = random() % 0x100;
      s.virtualAddress = round % 5 == 0 ? 0xFFFFFF00u + random() % 0x100 : random() % 0x100;  // some to 2^32
      s.sizeOfRawData = random() % 4 == 0 ? 0 : random() % 0x40;
    }
    for (const MapFrom from : {MapFrom::RawOffset, MapFrom::Rva}) {
      bool decides[40] = {};
      ASSERT_TRUE(FindDecidingEntries(sections.data(), count, from, decides));
      for (uint32_t i = 0; i < count; ++i) {
        bool expected = false;
        const uint32_t start =
            from == MapFrom::RawOffset ? sections[i].pointerToRawData : sections[i].virtualAddress;
        for (uint64_t v = start; v < uint64_t{start} + sections[i].sizeOfRawData && !expected; ++v) {
          const MappedFields own = MappedFieldsOf(sections[i]);
          uint32_t result = 0;
          bool earlier = false;
          for (uint32_t j = 0; j < i && !earlier; ++j) {
            earlier = EntryHolds(MappedFieldsOf(sections[j]), static_cast<uint32_t>(v), from, &result);
          }
          expected =
              !earlier && v < (uint64_t{1} << 32) && EntryHolds(own, static_cast<uint32_t>(v), from, &result);
        }
        EXPECT_EQ(decides[i], expected) << "round " << round << ", entry " << i;
      }
    }
  }
}

}  // namespace
