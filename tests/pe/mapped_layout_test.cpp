// The loaded layout of a memory dump: the sections' loaded extents, where a value lies that none holds,
// the evidence rule on header records and on a fixture laid out at its RVAs, and where an RVA range's
// bytes lie in either layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pe/exports.h"
#include "pe/mapped_layout.h"
#include "pe/pe_headers.h"
#include "tests/support/header_records.h"
#include "tests/support/pe_builder.h"

namespace {

// Checks the rules for an image laid out as in memory, first on hand-made header records and then
// on built bytes. Dumped supplies the starting records; a test copies them, changes the few fields
// its case turns on, and passes them through ViewOf to get the PeHeaders that the checked
// functions take. The section alignment travels as a separate argument, for which kPage is the
// usual value. The last test joins the evidence rule to the export reader, running a file and its
// dump through the same steps.
constexpr uint32_t kPage = 0x1000;

// A dump of SampleLayout's image: headers to 0x400, .a [1000,3000) once loaded (VirtualSize 1234),
// .b [3000,4000), .c [4000,6000); the file is SizeOfImage long.
HeaderRecords Dumped() {
  HeaderRecords h = {};
  // The raw data run on without a break, from 0x400 to 0x1800, 0x2000 and 0x2200, while the RVAs
  // are spread out to 0x6000. Tests below count on that distance between the last raw byte and the
  // file's end.
  h.entries = {SectionRecord(0x1000, 0x1234, 0x1400, 0x400), SectionRecord(0x3000, 0x800, 0x800, 0x1800),
               SectionRecord(0x4000, 0x2000, 0x200, 0x2000)};
  h.view.fileSize = 0x6000;
  h.view.sizeOfHeaders = 0x400;
  h.view.sizeOfImage = 0x6000;
  h.view.table = {0x178, 3, 0x80, 224};
  return h;
}

// The size is rounded, not the end address: with alignment 0x1800, VirtualSize 0x1234 becomes
// 0x1800 and the end 0x2800, where rounding the address 0x2234 would give 0x3000. The same case
// rules out a bit mask, which works for powers of two only and would give 0x3800.
TEST(LoadedExtent, RoundsVirtualSizeUpToSectionAlignmentAndStopsAt4GiB) {
  struct ExtentCase {
    const char* name;
    SectionHeader entry;
    uint32_t alignment;
    // 64 bits wide, since an extent reaching the top of the address space ends at 2^32, which a
    // uint32_t would turn into 0. In the last case the unrounded end, 0xFFFFFF01, still fits, so
    // the limit has to be applied after rounding.
    uint64_t end;
  };
  const ExtentCase cases[] = {
      {"rounded up", SectionRecord(0x1000, 0x1234, 0x1400, 0x400), kPage, 0x3000},
      {"a whole number of pages stays", SectionRecord(0x1000, 0x2000, 0x200, 0x400), kPage, 0x3000},
      {"one byte over a page", SectionRecord(0x1000, 0x1001, 0x200, 0x400), kPage, 0x3000},
      {"VirtualSize 0 reads as SizeOfRawData", SectionRecord(0x1000, 0, 0x200, 0x400), kPage, 0x2000},
      {"nothing to load holds nothing", SectionRecord(0x1000, 0, 0, 0x400), kPage, 0x1000},
      {"SectionAlignment 0 rounds nothing", SectionRecord(0x1000, 0x1234, 0x1400, 0x400), 0, 0x2234},
      {"an alignment that is no power of two", SectionRecord(0x1000, 0x1234, 0x1400, 0x400), 0x1800, 0x2800},
      {"past 2^32: held at 2^32", SectionRecord(0xFFFFF000, 0x2000, 0, 0), kPage, uint64_t{1} << 32},
      {"rounding alone passes 2^32", SectionRecord(0xFFFFF000, 0xF01, 0, 0), 0x80000000, uint64_t{1} << 32},
  };
  for (const ExtentCase& c : cases) {
    const LoadedExtent extent = LoadedExtentOf(c.entry, c.alignment);
    EXPECT_EQ(extent.start, c.entry.virtualAddress) << c.name;
    EXPECT_EQ(extent.end, c.end) << c.name;
  }
}

TEST(MappedLayout, FindsTheSectionAndPlacesTheRest) {
  HeaderRecords dumped = Dumped();
  HeaderRecords overlapping = Dumped();
  // Its extent is [2000,5000). Coming last in the table, it must lose to .a at 0x2800 and to .b at
  // 0x3000, though it holds both values.
  overlapping.entries.push_back(SectionRecord(0x2000, 0x3000, 0, 0));  // over .a's padding and all of .b
  HeaderRecords shortDump = Dumped();
  // The cut lies between SizeOfHeaders, 0x400, and the headers' rounded end, 0x1000, so offset
  // 0x600 meets two rules at once: the file's end has to win over the headers.
  shortDump.view.fileSize = 0x600;
  HeaderRecords wrapping = Dumped();
  wrapping.entries.push_back(SectionRecord(0xFFFFF000, 0x2000, 0, 0));
  HeaderRecords pipe = Dumped();
  // With no known file size there is no end of file to report, so 0x6000 must be placed by
  // SizeOfImage instead.
  pipe.view.fileSize = kUnknownSourceSize;
  struct MappedCase {
    const char* name;
    HeaderRecords* headers;
    uint64_t value;
    bool found;
    uint32_t index;
    // Rows that find a section carry Gap as a filler, which the loop never compares.
    Place place;  // when none is found
  };
  const MappedCase cases[] = {
      {"offset 0", &dumped, 0, false, 0, Place::Headers},
      {"past SizeOfHeaders, inside the headers' page", &dumped, 0xFFF, false, 0, Place::Headers},
      {".a's first byte", &dumped, 0x1000, true, 0, Place::Gap},
      {".a past its VirtualSize, in its page", &dumped, 0x2FFF, true, 0, Place::Gap},
      {".b's first byte", &dumped, 0x3000, true, 1, Place::Gap},
      {".c's last byte", &dumped, 0x5FFF, true, 2, Place::Gap},
      {"the file's end", &dumped, 0x6000, false, 0, Place::PastEndOfFile},
      {"4 GiB up", &dumped, uint64_t{1} << 32, false, 0, Place::PastEndOfFile},
      {"first in table order decides", &overlapping, 0x2800, true, 0, Place::Gap},
      {"where .a ends, .b, before the overlapping entry", &overlapping, 0x3000, true, 1, Place::Gap},
      {"a dump cut short inside its headers", &shortDump, 0x600, false, 0, Place::PastEndOfFile},
      {"before the cut", &shortDump, 0x5FF, false, 0, Place::Headers},
      {"past the cut, a section's extent still decides, as the rule does past a file's end", &shortDump,
       0x5000, true, 2, Place::Gap},
      {"an extent to 2^32 holds its last RVA", &wrapping, 0xFFFFFFFF, true, 3, Place::Gap},
      {"and nothing past it", &wrapping, uint64_t{1} << 32, false, 0, Place::PastEndOfFile},
      {"from a pipe, past SizeOfImage", &pipe, 0x6000, false, 0, Place::PastSizeOfImage},
  };
  for (const MappedCase& c : cases) {
    const PeHeaders& headers = ViewOf(c.headers);
    const MappedMatch match = FindSectionInMapped(headers, kPage, c.value);
    EXPECT_EQ(match.found, c.found) << c.name;
    // Compared for misses too, so a failed search must leave the index at 0.
    EXPECT_EQ(match.index, c.index) << c.name;
    if (!c.found) {
      EXPECT_EQ(PlaceInMapped(headers, kPage, c.value), c.place) << c.name;
    }
  }
  // A gap between loaded extents, and past SizeOfImage inside a longer file.
  HeaderRecords gap = Dumped();
  // .a's extent ends at 0x3000 and .b now starts at 0x3800, which leaves [3000,3800) to no
  // section. The value tested is the first byte of that hole, also proving that an extent's end is
  // exclusive.
  gap.entries[1].virtualAddress = 0x3800;
  gap.entries[1].virtualSize = 0x100;
  EXPECT_FALSE(FindSectionInMapped(ViewOf(&gap), kPage, 0x3000).found);
  EXPECT_EQ(PlaceInMapped(ViewOf(&gap), kPage, 0x3000), Place::Gap);
  HeaderRecords longer = Dumped();
  // In Dumped the file and the image end together, and the file's end is what gets reported. A
  // longer file separates the two: 0x6000 is now a byte the file has but the image does not.
  longer.view.fileSize = 0x7000;
  EXPECT_EQ(PlaceInMapped(ViewOf(&longer), kPage, 0x6000), Place::PastSizeOfImage);
  // The headers' end is rounded up: without the alignment the page after SizeOfHeaders is a gap.
  EXPECT_EQ(PlaceInMapped(ViewOf(&dumped), 0, 0x400), Place::Gap);
}

// A positive answer needs a known file size equal to a nonzero SizeOfImage rounded up to the
// alignment, raw data that end before the file does, and some raw data placed away from its RVA.
// The negative cases take these away in turn; a wrong yes would make a reader use RVAs as file
// offsets.
TEST(LaidOutAsMapped, NeedsEveryPartOfTheEvidence) {
  HeaderRecords dumped = Dumped();
  HeaderRecords rounded = Dumped();
  rounded.view.sizeOfImage = 0x5800;  // the file is SizeOfImage rounded up to a page
  HeaderRecords onDisk = Dumped();
  onDisk.view.fileSize = 0x2200;  // the end of the last raw data
  HeaderRecords withOverlay = Dumped();
  // Longer than the raw data's end, 0x2200, yet not 0x6000: trailing bytes alone are no evidence
  // of a dump.
  withOverlay.view.fileSize = 0x3000;
  HeaderRecords pipe = Dumped();
  pipe.view.fileSize = kUnknownSourceSize;
  HeaderRecords noImage = Dumped();
  noImage.view.sizeOfImage = 0;
  // Both sizes are 0 and therefore equal, so the size comparison alone would accept this one.
  noImage.view.fileSize = 0;
  HeaderRecords aligned = Dumped();  // every raw data at its RVA: the layouts are one
  for (SectionHeader& e : aligned.entries) {
    e.pointerToRawData = e.virtualAddress;
  }
  // The last raw data now end at 0x5000, still before the file's end at 0x6000, so the refusal can
  // come only from the raw offsets matching the RVAs.
  aligned.entries[2].sizeOfRawData = 0x1000;
  HeaderRecords alignedButEmpty = aligned;  // an entry without raw data placed elsewhere changes nothing
  alignedButEmpty.entries.push_back(SectionRecord(0x5000, 0x1000, 0, 0x200));
  HeaderRecords rawToTheEnd = Dumped();  // the raw data end where the file does
  // 0x2000 + 0x4000 is exactly the file's size, 0x6000. The file's length is then fully explained
  // by its raw data, so equality must already refuse; the next record goes 0x400 bytes further.
  rawToTheEnd.entries[2].sizeOfRawData = 0x4000;
  HeaderRecords rawPastTheEnd = Dumped();
  rawPastTheEnd.entries[2].sizeOfRawData = 0x4400;
  struct EvidenceCase {
    const char* name;
    HeaderRecords* headers;
    bool mapped;
  };
  const EvidenceCase cases[] = {
      {"a dump", &dumped, true},
      {"a dump of SizeOfImage rounded up", &rounded, true},
      {"the file on disk", &onDisk, false},
      {"a file with an overlay", &withOverlay, false},
      {"a pipe", &pipe, false},
      {"SizeOfImage 0 and an empty file", &noImage, false},
      {"raw data at the RVAs", &aligned, false},
      {"raw data at the RVAs, an empty entry elsewhere", &alignedButEmpty, false},
      {"raw data to the file's end", &rawToTheEnd, false},
      {"raw data past the file's end", &rawPastTheEnd, false},
  };
  for (const EvidenceCase& c : cases) {
    EXPECT_EQ(LaidOutAsMapped(ViewOf(c.headers), kPage), c.mapped) << c.name;
  }
}

// On disk a range must fit in one section's raw data: RVA 0x1100 is 0x100 into .a, so its offset
// is 0x400 + 0x100 = 0x500, and 0x1300 bytes reach the raw end at RVA 0x2400. That is past .a's
// VirtualSize, which therefore does not limit the range. Mapped, the offset is the RVA itself and
// only the file's end counts, so the headers become readable.
TEST(FileRangeOfRvas, FindsARangeInOnePieceInEitherLayout) {
  HeaderRecords disk = Dumped();
  // Serves the mapped rows as well: 0x2100 + 0x101 is 0x2201, one byte too far. In the wrapping
  // row a 32-bit sum would come to 1 and wrongly pass.
  disk.view.fileSize = 0x2200;
  struct RangeCase {
    const char* name;
    FileLayout layout;
    uint32_t rva;
    uint32_t size;
    bool found;
    uint64_t offset;
  };
  const RangeCase cases[] = {
      {"inside .a's raw data", FileLayout::OnDisk, 0x1100, 0x100, true, 0x500},
      {"to the end of .a's raw data", FileLayout::OnDisk, 0x1100, 0x1300, true, 0x500},
      {"one byte past it", FileLayout::OnDisk, 0x1100, 0x1301, false, 0},
      {"in the headers", FileLayout::OnDisk, 0x100, 0x10, false, 0},
      {"to the file's end", FileLayout::OnDisk, 0x4000, 0x200, true, 0x2000},
      {"empty", FileLayout::OnDisk, 0x1100, 0, false, 0},
      {"mapped: at its RVA", FileLayout::Mapped, 0x100, 0x10, true, 0x100},
      {"mapped: past the file's end", FileLayout::Mapped, 0x2100, 0x101, false, 0},
      {"mapped: wrapping past 2^32", FileLayout::Mapped, 0xFFFFFFFF, 2, false, 0},
  };
  for (const RangeCase& c : cases) {
    uint64_t offset = 0;
    EXPECT_EQ(FileRangeOfRvas(ViewOf(&disk), c.layout, c.rva, c.size, &offset), c.found) << c.name;
    // The offset means something only after a successful lookup.
    if (c.found) {
      EXPECT_EQ(offset, c.offset) << c.name;
    }
  }
}

// The exports fixture and its dump, built by laying out its sections at their RVAs: the evidence tells
// them apart, and the export table read from the dump is the one read from the file.
TEST(LaidOutAsMapped, TellsADumpedFixtureFromItsFile) {
  PeLayout layout = SampleLayout();
  // The third section's raw data grow to make room for the export directory put at RVA 0x4000, and
  // the file length set next has to grow with them.
  layout.sections[2].sizeOfRawData = 0x400;
  layout.fileLength = 0x2400;
  std::vector<uint8_t> file = BuildPe(layout);
  ExportSpec spec;
  spec.functions = {{0x1000, ""}, {0x1100, ""}, {0, "OTHER.Thing"}};
  spec.names = {{"Start", 0}, {"Thing", 2}};
  const ExportDirectoryPlace place = PutExportDirectory(&file, layout, 0x4000, spec);
  // Made after the directory has been written, so the dump carries the same export bytes.
  const std::vector<uint8_t> dump =
      LaidOutAsLoaded(file, layout.sizeOfHeaders, layout.sizeOfImage, layout.sections);
  std::string lookups[2];
  const std::vector<uint8_t>* images[2] = {&file, &dump};
  for (int i = 0; i < 2; ++i) {
    const ByteSource source = MemoryByteSource(images[i]->data(), images[i]->size());
    PeHeaders headers;
    ASSERT_EQ(ReadPeHeaders(source, &headers), HeaderReadResult::Whole);
    // Index 0 is the file and index 1 the dump, so the rule must say no first and yes second.
    EXPECT_EQ(LaidOutAsMapped(headers, kPage), i == 1);
    ExportTable table;
    const FileLayout fileLayout = i == 1 ? FileLayout::Mapped : FileLayout::OnDisk;
    // Both passes give the same RVA and size; only the layout tells the reader where the bytes
    // lie, which in the dump is offset 0x4000 itself.
    ASSERT_EQ(ReadExportTable(source, headers, fileLayout, place.rva, place.size, &table),
              ExportReadResult::Read);
    for (uint32_t rva : {0x1050u, 0x1100u, 0x5000u}) {
      const ExportLookup lookup = FindExportBefore(table, rva);
      const std::string name = lookup.name ? std::string(lookup.name, lookup.name + lookup.nameLength)
                                           : "#" + std::to_string(lookup.ordinal);
      // The text is copied into the string here, before the table is freed.
      lookups[i] += name + "+" + std::to_string(lookup.offset) + " ";
    }
    FreeExportTable(&table);
    FreePeHeaders(&headers);
  }
  // Offsets are decimal: 0x1050 - 0x1000 is 80, and 0x5000 - 0x1100 is 0x3F00, or 16128. Thing is
  // absent because it names the forwarder, which has no code address to be nearest to.
  EXPECT_EQ(lookups[0], "Start+80 #2+0 #2+16128 ");
  EXPECT_EQ(lookups[1], lookups[0]);
}

}  // namespace
