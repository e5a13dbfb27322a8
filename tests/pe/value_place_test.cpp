// Where a value lies that no section holds, and the note on a value whose bytes a later entry owns: on
// header records filled by hand, so that each edge is one field away from the plain layout.
#include <gtest/gtest.h>

#include <vector>

#include "pe/pe_headers.h"
#include "pe/value_place.h"
#include "tests/support/header_records.h"

namespace {

// Headers up to 0x400, the table's end at 0x1F0; raw data [400,1800) [1A00,2000) [2000,2200), then an
// overlay up to the file's end at 3000; in memory .a [1000,2400) (VirtualSize 1234, so its padding
// converts), .b [3000,3600) with a tail up to 3800, .c [4000,4200) with a tail up to SizeOfImage 6000.
HeaderRecords Plain() {
  HeaderRecords h = {};
  // SectionRecord takes the RVA, VirtualSize, raw size and raw offset, in that order. So .a's raw
  // data ends at 0x400 + 0x1400 = 0x1800, and .b's tail runs from 0x3000 + 0x600 to 0x3000 +
  // 0x800.
  h.entries = {SectionRecord(0x1000, 0x1234, 0x1400, 0x400), SectionRecord(0x3000, 0x800, 0x600, 0x1A00),
               SectionRecord(0x4000, 0x2000, 0x200, 0x2000)};
  h.view.fileSize = 0x3000;
  h.view.sizeOfHeaders = 0x400;
  h.view.sizeOfImage = 0x6000;
  // Three section headers of 40 bytes each put the table's end at 0x178 + 0x78 = 0x1F0.
  h.view.table = {0x178, 3, 0x80, 224};
  return h;
}

struct PlaceCase {
  const char* name;
  HeaderRecords headers;
  MapFrom from;
  // Wider than an RVA, so that a case can ask about 1ull << 32; cut to 32 bits that value would be
  // 0 and land in the headers.
  uint64_t value;
  Place place;
  uint32_t entry;
};

constexpr MapFrom kRaw = MapFrom::RawOffset;
constexpr MapFrom kRva = MapFrom::Rva;

// The cases pin half-open ranges: 0x2FFF is the file's last byte, and 0x3000 is already past it.
// Offset 0x1800 is Gap because .b's raw data still follows at 0x1A00; after 0x2200 none follows,
// so that is Overlay. RVA 0x2400 is Gap and not a tail, since .a's raw size 0x1400 exceeds its
// VirtualSize 0x1234.
TEST(PlaceValue, TellsHeadersGapOverlayTailAndTheEnds) {
  const HeaderRecords plain = Plain();
  const PlaceCase cases[] = {
      {"raw: offset 0", plain, kRaw, 0, Place::Headers, 0},
      {"raw: inside the DOS stub", plain, kRaw, 0x1C0, Place::Headers, 0},
      {"raw: the last header byte", plain, kRaw, 0x3FF, Place::Headers, 0},
      {"raw: just after .a's raw data", plain, kRaw, 0x1800, Place::Gap, 0},
      {"raw: just before .b's raw data", plain, kRaw, 0x19FF, Place::Gap, 0},
      {"raw: just after the last raw data", plain, kRaw, 0x2200, Place::Overlay, 0},
      {"raw: the file's last byte", plain, kRaw, 0x2FFF, Place::Overlay, 0},
      {"raw: the file's end", plain, kRaw, 0x3000, Place::PastEndOfFile, 0},
      {"raw: the largest offset", plain, kRaw, 0xFFFFFFFF, Place::PastEndOfFile, 0},
      {"rva: 0", plain, kRva, 0, Place::Headers, 0},
      {"rva: the last header byte", plain, kRva, 0x3FF, Place::Headers, 0},
      {"rva: after the headers, below the first section", plain, kRva, 0x400, Place::Gap, 0},
      {"rva: after .a's range", plain, kRva, 0x2400, Place::Gap, 0},
      {"rva: .b's tail, first byte", plain, kRva, 0x3600, Place::Uninitialised, 1},
      {"rva: .b's tail, last byte", plain, kRva, 0x37FF, Place::Uninitialised, 1},
      {"rva: after .b's VirtualSize", plain, kRva, 0x3800, Place::Gap, 0},
      {"rva: .c's tail", plain, kRva, 0x4200, Place::Uninitialised, 2},
      {"rva: the last byte of the image", plain, kRva, 0x5FFF, Place::Uninitialised, 2},
      {"rva: SizeOfImage", plain, kRva, 0x6000, Place::PastSizeOfImage, 0},
      {"rva: 4 GiB up (an address far above its base)", plain, kRva, 1ull << 32, Place::PastSizeOfImage, 0},
  };
  for (PlaceCase c : cases) {
    const ValuePlace got = PlaceValue(ViewOf(&c.headers), c.value, c.from);
    EXPECT_EQ(got.place, c.place) << c.name;
    EXPECT_EQ(got.entry, c.entry) << c.name;
  }
}

// Taken together the cases fix which answer wins when several fit: the end of the file or image
// comes before the headers, a section's tail comes before the headers too, and the headers come
// before a gap or the overlay.
TEST(PlaceValue, DecidesTheEdgesOfOddHeaders) {
  HeaderRecords noSizeOfHeaders = Plain();
  noSizeOfHeaders.view.sizeOfHeaders = 0;
  HeaderRecords headersOverTheFirstSection = Plain();
  headersOverTheFirstSection.view.sizeOfHeaders = 0x2000;
  HeaderRecords headersOverEverything = Plain();
  headersOverEverything.view.sizeOfHeaders = 0x10000000;
  HeaderRecords noVirtualSize = Plain();
  noVirtualSize.entries[1].virtualSize = 0;
  HeaderRecords overlappingTails = Plain();
  // This entry has no raw data, so its tail is the whole of [3100,4100). RVA 0x3600 lies in it and
  // in .b's tail and goes to index 1; 0x3900 is past .b's end at 0x3800 and goes to index 3.
  overlappingTails.entries.push_back(SectionRecord(0x3100, 0x1000, 0, 0));  // its tail covers .b's
  HeaderRecords noSizeOfImage = Plain();
  noSizeOfImage.view.sizeOfImage = 0;
  HeaderRecords noSections = Plain();
  noSections.entries.clear();
  HeaderRecords rawToTheTop = Plain();
  // The file must be larger than 4 GiB, or 0xFFFFF800 would be past its end. The added raw range
  // would end at 0xFFFFF000 + 0x2000 = 0x100001000, beyond 32 bits; counted as raw data, it would
  // make 0x2200 a Gap instead of Overlay.
  rawToTheTop.view.fileSize = 5ull << 30;
  rawToTheTop.entries.push_back(
      SectionRecord(0x8000, 0, 0x2000, 0xFFFFF000));  // the mapping never matches it
  HeaderRecords emptyPastTheData = Plain();
  emptyPastTheData.entries.push_back(
      SectionRecord(0x8000, 0x100, 0, 0x2800));  // no raw data, placed after it all
  HeaderRecords zeroAddress = Plain();
  // Offset 0x300 maps to RVA 0x300 - 0x300 + 0 = 0. It also lies below SizeOfHeaders 0x400, so the
  // case shows that MapsToZero wins over Headers.
  zeroAddress.entries.insert(zeroAddress.entries.begin(), SectionRecord(0, 0x200, 0x200, 0x300));
  HeaderRecords zeroOffset = Plain();
  // RVA 0x9000 maps to offset 0 although it is past SizeOfImage 0x6000, so MapsToZero must win
  // over PastSizeOfImage as well.
  zeroOffset.entries.insert(zeroOffset.entries.begin(), SectionRecord(0x9000, 0x200, 0x200, 0));
  const PlaceCase cases[] = {
      {"SizeOfHeaders 0: the table's end still ends the headers", noSizeOfHeaders, kRaw, 0x1EF,
       Place::Headers, 0},
      {"SizeOfHeaders 0: after the table's end", noSizeOfHeaders, kRaw, 0x1F0, Place::Gap, 0},
      {"SizeOfHeaders 0, rva: after the table's end", noSizeOfHeaders, kRva, 0x1F0, Place::Gap, 0},
      {"headers over the first section: a gap inside them is headers", headersOverTheFirstSection, kRaw,
       0x1800, Place::Headers, 0},
      {"headers over the first section: the overlay after them", headersOverTheFirstSection, kRaw, 0x2200,
       Place::Overlay, 0},
      {"headers over the first section, rva", headersOverTheFirstSection, kRva, 0x400, Place::Headers, 0},
      {"headers over everything: the overlay is inside them", headersOverEverything, kRaw, 0x2200,
       Place::Headers, 0},
      {"headers over everything: the file still ends", headersOverEverything, kRaw, 0x3000,
       Place::PastEndOfFile, 0},
      {"headers over everything: a section's tail is its own", headersOverEverything, kRva, 0x3600,
       Place::Uninitialised, 1},
      {"headers over everything: SizeOfImage still ends the image", headersOverEverything, kRva, 0x6000,
       Place::PastSizeOfImage, 0},
      {"VirtualSize 0 reads as SizeOfRawData: no tail", noVirtualSize, kRva, 0x3600, Place::Gap, 0},
      {"overlapping tails: the first in table order", overlappingTails, kRva, 0x3600, Place::Uninitialised,
       1},
      {"overlapping tails: past the first, the second", overlappingTails, kRva, 0x3900, Place::Uninitialised,
       3},
      {"SizeOfImage 0: every RVA is past it", noSizeOfImage, kRva, 0, Place::PastSizeOfImage, 0},
      {"no sections: after the headers is overlay", noSections, kRaw, 0x400, Place::Overlay, 0},
      {"no sections, rva: after the headers is a gap", noSections, kRva, 0x400, Place::Gap, 0},
      {"a raw range to 2^32 holds no raw data", rawToTheTop, kRaw, 0xFFFFF800, Place::Overlay, 0},
      {"a raw range to 2^32 ends no raw data", rawToTheTop, kRaw, 0x2200, Place::Overlay, 0},
      {"an empty range ends no raw data", emptyPastTheData, kRaw, 0x2200, Place::Overlay, 0},
      {"an entry that maps an offset to RVA 0", zeroAddress, kRaw, 0x300, Place::MapsToZero, 0},
      {"an entry that maps an RVA to offset 0", zeroOffset, kRva, 0x9000, Place::MapsToZero, 0},
  };
  for (PlaceCase c : cases) {
    const ValuePlace got = PlaceValue(ViewOf(&c.headers), c.value, c.from);
    EXPECT_EQ(got.place, c.place) << c.name;
    EXPECT_EQ(got.entry, c.entry) << c.name;
  }
}

// systemd-boot's last three entries: .sdmagic, .sbat and .osrel each take 0x200 bytes of raw data, so
// .sdmagic's range runs on over the other two, whose bytes it holds only as its padding.
HeaderRecords Stacked() {
  HeaderRecords h = Plain();
  h.entries = {SectionRecord(0x28000, 0x34, 0x200, 0x1E000), SectionRecord(0x28040, 0xE2, 0x200, 0x1E200),
               SectionRecord(0x28140, 0x51, 0x200, 0x1E400)};
  return h;
}

// An entry converts values over its raw size but owns only those inside its VirtualSize. At
// 0x28140 the decider .sdmagic owns up to 0x28034 and .sbat up to 0x28040 + 0xE2 = 0x28122, so
// both are passed over and .osrel, [28140,28191), is the owner. No extent reaches 0x281F0, so
// nothing shadows it.
TEST(ShadowedOwner, IsTheFirstLaterEntryThatHoldsTheValueInsideItsVirtualSize) {
  HeaderRecords stacked = Stacked();
  HeaderRecords noVirtualSize = Stacked();
  noVirtualSize.entries[0].virtualSize = 0;  // read as SizeOfRawData: the bytes are .sdmagic's own
  HeaderRecords rawOverlap = Plain();
  rawOverlap.entries[0].virtualSize = 0x1000;  // .a's raw data past 0x1400 is padding
  rawOverlap.entries.push_back(SectionRecord(0x9000, 0x100, 0x600, 0x1500));
  HeaderRecords earlierTail = Plain();
  earlierTail.entries[0] = SectionRecord(0x1000, 0x3000, 0x200, 0x400);  // a tail over [1200,4000)
  // Its range is [1800,2000) but its own bytes end at 0x1900, so that value is padding with no
  // later entry to own it; entry 0 covers it but comes earlier.
  earlierTail.entries.push_back(SectionRecord(0x1800, 0x100, 0x800, 0x2400));
  const struct {
    const char* name;
    HeaderRecords headers;
    MapFrom from;
    // Index of the entry whose range converts the value; owners are looked for only after it in
    // the table.
    uint32_t decider;
    uint32_t value;
    bool shadowed;
    uint32_t owner;
  } cases[] = {
      {".osrel's first byte, past .sbat's VirtualSize too", stacked, kRva, 0, 0x28140, true, 2},
      {".sbat's first byte", stacked, kRva, 0, 0x28040, true, 1},
      {"inside .sdmagic's own VirtualSize", stacked, kRva, 0, 0x28033, false, 0},
      {"past every VirtualSize", stacked, kRva, 0, 0x281F0, false, 0},
      {"decided by .sbat, owned by .osrel", stacked, kRva, 1, 0x28150, true, 2},
      {"VirtualSize 0 reads as SizeOfRawData", noVirtualSize, kRva, 0, 0x28140, false, 0},
      {"raw: padding of .a that a later entry maps", rawOverlap, kRaw, 0, 0x1500, true, 3},
      {"raw: past the later entry's VirtualSize", rawOverlap, kRaw, 0, 0x1600, false, 0},
      {"raw: inside .a's VirtualSize", rawOverlap, kRaw, 0, 0x13FF, false, 0},
      {"an earlier entry's tail holds it: only later entries own", earlierTail, kRva, 3, 0x1900, false, 0},
  };
  for (auto c : cases) {
    uint32_t owner = 0;
    EXPECT_EQ(FindShadowedOwner(ViewOf(&c.headers), c.decider, c.value, c.from, &owner), c.shadowed)
        << c.name;
    EXPECT_EQ(owner, c.owner) << c.name;
    // The same once the table's shadowing is worked out, as ReadPeHeaders does.
    PeHeaders& view = ViewOf(&c.headers);
    // The flag may not change an answer. By the rule the next test checks, it comes out true for
    // earlierTail alone, because each of the other tables has a range that meets a later extent.
    view.noEntryShadowed = NoEntryShadowed(view.sections, view.table.count);
    owner = 0;
    EXPECT_EQ(FindShadowedOwner(view, c.decider, c.value, c.from, &owner), c.shadowed)
        << c.name << ", worked out";
    EXPECT_EQ(owner, c.owner) << c.name << ", worked out";
  }
}

// False is the cautious answer: it is also expected, without any overlap, for a table longer than
// kShadowCheckedEntries. A range here runs over the raw size and an extent over VirtualSize. Raw
// offsets and RVAs are compared separately, and a meeting in either is enough for false.
TEST(ShadowedOwner, NoEntryShadowedOnlyWhereNoRangeMeetsALaterExtent) {
  HeaderRecords rawOnly = Plain();
  rawOnly.entries.push_back(SectionRecord(0x8000, 0x100, 0x100, 0x17FF));  // raw: .a's last byte
  HeaderRecords rvaOnly = Plain();
  rvaOnly.entries.push_back(SectionRecord(0x23FF, 0x100, 0x100, 0x2800));  // RVA: .a's last byte
  HeaderRecords touching = Plain();
  touching.entries.push_back(SectionRecord(0x2400, 0x100, 0x100, 0x1800));  // just past .a, both ways
  HeaderRecords laterRange = Plain();
  // Its own extent is raw [300,310), short of .a's start at 0x400. Only its padding reaches .a,
  // and a later entry's padding over an earlier extent does not count.
  laterRange.entries.push_back(SectionRecord(0x8000, 0x10, 0x1000, 0x300));  // its range over .a's extent
  HeaderRecords emptyRange = Plain();
  emptyRange.entries[0].sizeOfRawData = 0;  // holds nothing, over .b's extent only as VirtualSize
  emptyRange.entries[0].virtualSize = 0x5000;
  HeaderRecords many = {};
  HeaderRecords tooMany = {};
  // The <= makes one entry more than the limit, and many then drops the last. Each entry starts
  // where the one before ends, in the file and in memory, so the size of the table alone tells the
  // two results apart.
  for (uint32_t i = 0; i <= kShadowCheckedEntries; ++i) {
    tooMany.entries.push_back(SectionRecord(0x1000 * (i + 1), 0x1000, 0x1000, 0x1000 * (i + 1)));
  }
  many.entries.assign(tooMany.entries.begin(), tooMany.entries.end() - 1);
  const struct {
    const char* name;
    HeaderRecords headers;
    bool none;
  } cases[] = {
      {"apart", Plain(), true},
      {"systemd-boot's stacked entries", Stacked(), false},
      {"a later extent inside a raw range alone", rawOnly, false},
      {"a later extent inside an RVA range alone", rvaOnly, false},
      {"a later extent just past the range", touching, true},
      {"a later range over an earlier extent", laterRange, true},
      {"a range that holds nothing", emptyRange, true},
      {"as many entries as are worked out", many, true},
      {"one more than are worked out", tooMany, false},
  };
  for (auto c : cases) {
    const PeHeaders& view = ViewOf(&c.headers);
    EXPECT_EQ(NoEntryShadowed(view.sections, view.table.count), c.none) << c.name;
  }
}

}  // namespace
