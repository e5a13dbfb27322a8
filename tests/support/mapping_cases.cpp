/*
 * Supplies tables of expected results for mapping between file offsets and RVAs, and the expected
 * text of the sample's section listing. The cases join shared sample layouts with small ones built
 * here, each made for one edge: overlap, an empty entry, or 32-bit wrap-around.
 */
#include "tests/support/mapping_cases.h"

namespace {

// Sets the sections alone; the rest of the layout stays as PeLayout makes it.
PeLayout WithSections(std::vector<SectionLayout> sections) {
  PeLayout layout;
  layout.sections = sections;
  return layout;
}

}  // namespace

std::vector<MappingCase> MappingCases() {
  const PeLayout sample = SampleLayout();
  const PeLayout plus = Pe32PlusLayout();
  // In each entry the first number is the starting RVA, the third the length and the fourth the
  // starting raw offset. Raw 0x900 lies in both entries: entry 0 gives 0x900 - 0x400 + 0x1000 =
  // 0x1500, entry 1 would give 0x8100.
  const PeLayout overlapRaw = WithSections({{0x1000, 0, 0x1000, 0x400}, {0x8000, 0, 0x1000, 0x800}});
  // RVA 0x1900 lies in both: entry 0 gives 0xD00, entry 1 would give 0x9100.
  const PeLayout overlapRva = WithSections({{0x1000, 0, 0x1000, 0x400}, {0x1800, 0, 0x1000, 0x9000}});
  // Both entries start at raw 0x400, but the first has length 0 and so cannot match.
  const PeLayout emptyFirst = WithSections({{0x1000, 0, 0, 0x400}, {0x5000, 0, 0x100, 0x400}});
  // The end, 0xFFFFF000 + 0x2000, wraps to 0x1000 in 32 bits, below the start, so no offset lies
  // between them.
  const PeLayout rawToTheTop = WithSections({{0x1000, 0, 0x2000, 0xFFFFF000}});
  // Here the end wraps to exactly 0, with the same outcome.
  const PeLayout rawEndingAtTheTop = WithSections({{0x1000, 0, 0x1000, 0xFFFFF000}});
  // From the raw side the range is ordinary, but the result can wrap: 0x1400 is 0x1000 into the
  // entry and gives 0, 0x1500 gives 0x100.
  const PeLayout rvaToTheTop = WithSections({{0xFFFFF000, 0, 0x2000, 0x400}});
  // Raw 0x400 truly maps to RVA 0, the value that also means no match, so a miss is expected.
  const PeLayout zeroAddress = WithSections({{0, 0, 0x200, 0x400}});
  const PeLayout small = WithSections({{0x1000, 0, 0x200, 0x400}});
  const MapFrom raw = MapFrom::RawOffset;
  const MapFrom rva = MapFrom::Rva;
  // Each row gives a name, layout, direction, input, whether it maps, entry index and result, then
  // the reason for a miss. Misses carry index 0, except in the virtual tail case, which still
  // names entry 2.
  return {
      {"sample: the first byte of entry 0", sample, raw, 0x400, true, 0, 0x1000},
      {"sample: the last byte of entry 0", sample, raw, 0x17FF, true, 0, 0x23FF},
      {"sample: the first byte of entry 1", sample, raw, 0x1800, true, 1, 0x3000},
      {"sample: the last byte of entry 2", sample, raw, 0x21FF, true, 2, 0x41FF},
      {"sample: inside the headers", sample, raw, 0x3FF, false, 0, 0, "headers"},
      {"sample: the end of the file", sample, raw, 0x2200, false, 0, 0, "past-end-of-file"},
      {"sample: offset 0", sample, raw, 0, false, 0, 0, "headers"},
      {"sample: the largest offset", sample, raw, 0xFFFFFFFF, false, 0, 0, "past-end-of-file"},
      {"sample: the first RVA of entry 0", sample, rva, 0x1000, true, 0, 0x400},
      {"sample: beyond entry 0's VirtualSize, inside its SizeOfRawData", sample, rva, 0x2300, true, 0,
       0x1700},
      {"sample: the last RVA of entry 0", sample, rva, 0x23FF, true, 0, 0x17FF},
      {"sample: the gap before entry 1", sample, rva, 0x2400, false, 0, 0, "gap"},
      {"sample: the first RVA of entry 1", sample, rva, 0x3000, true, 1, 0x1800},
      {"sample: inside entry 2's raw data", sample, rva, 0x4100, true, 2, 0x2100},
      {"sample: entry 2's virtual tail beyond its raw data", sample, rva, 0x4200, false, 2, 0,
       "uninitialised"},
      {"sample: just below the first section", sample, rva, 0xFFF, false, 0, 0, "gap"},
      {"overlap: the earlier entry decides (raw)", overlapRaw, raw, 0x900, true, 0, 0x1500},
      {"overlap: the earlier entry decides (rva)", overlapRva, rva, 0x1900, true, 0, 0xD00},
      {"an empty entry is passed over", emptyFirst, raw, 0x400, true, 1, 0x5000},
      {"a raw range reaching 2^32 never matches", rawToTheTop, raw, 0xFFFFF800, false, 0, 0,
       "past-end-of-file"},
      {"a raw range ending exactly at 2^32 never matches", rawEndingAtTheTop, raw, 0xFFFFF000, false, 0, 0,
       "past-end-of-file"},
      {"an RVA range reaching 2^32 never matches", rvaToTheTop, rva, 0xFFFFF800, false, 0, 0,
       "past-size-of-image"},
      {"a sum that wraps to 0 reads as no match", rvaToTheTop, raw, 0x1400, false, 0, 0, "maps-to-zero"},
      {"a sum that wraps past 0 is kept", rvaToTheTop, raw, 0x1500, true, 0, 0x100},
      {"a genuine result of 0 cannot be told from a miss", zeroAddress, raw, 0x400, false, 0, 0,
       "maps-to-zero"},
      {"the range end is excluded", small, raw, 0x600, false, 0, 0, "past-end-of-file"},
      {"PE32+: the table after a 240-byte optional header (raw)", plus, raw, 0xC10, true, 1, 0x2010},
      {"PE32+: the table after a 240-byte optional header (rva)", plus, rva, 0x1234, true, 0, 0x634},
      {"PE32+: beyond the last raw byte", plus, raw, 0x1000, false, 0, 0, "overlay"},
  };
}

// Only the entry count varies; the three rows are fixed. Ranges follow SizeOfRawData, not
// VirtualSize: entry 0 ends at 0x1000 + 0x1400 - 1 = 0x23FF. The address range adds ImageBase to
// the RVA range.
std::vector<std::string> SampleSectionListing(int tableEntries) {
  return {
      "ImageBase 00400000 (PE32)",
      "section table at 00000178 (e_lfanew 00000080 + 24 + SizeOfOptionalHeader 224), " +
          std::to_string(tableEntries) + " entries",
      "index  name  VirtualSize  VirtualAddress  SizeOfRawData  PointerToRawData  Characteristics    "
      "raw range          RVA range          address range      note",
      "0      .a    00001234     00001000        00001400       00000400          -------- 00000000  "
      "00000400-000017FF  00001000-000023FF  00401000-004023FF",
      "1      .b    00000800     00003000        00000800       00001800          -------- 00000000  "
      "00001800-00001FFF  00003000-000037FF  00403000-004037FF",
      "2      .c    00002000     00004000        00000200       00002000          -------- 00000000  "
      "00002000-000021FF  00004000-000041FF  00404000-004041FF",
  };
}
