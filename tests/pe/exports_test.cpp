// The export table: read once from a directory built byte by byte, its lookups, the names past the
// limit, and every rule that turns a broken directory away, with the bytes each read asks for.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pe/exports.h"
#include "pe/pe_headers.h"
#include "tests/support/pe_builder.h"

namespace {

// Headers up to 0x400; .text [1000,2800) raw at 400, .data [3000,4000) with 0x200 bytes of raw data at
// 1C00 and an uninitialised tail, .edata [4000,5000) with 0x800 bytes of raw data at 1E00, where the file
// ends; SizeOfImage 5000.
PeLayout ExportsLayout() {
  PeLayout layout;
  layout.fileLength = 0x2600;
  layout.sizeOfHeaders = 0x400;
  layout.sizeOfImage = 0x5000;
  layout.sections = {
      {0x1000, 0x1800, 0x1800, 0x400},
      {0x3000, 0x1000, 0x200, 0x1C00},
      {0x4000, 0x1000, 0x800, 0x1E00},
  };
  return layout;
}

constexpr uint32_t kEdataEntry = 2;
constexpr uint32_t kDirectoryRva = 0x4000;

// Ordinals from 5: #5 Alpha; #6 by ordinal only; #7 a forwarder named Beta; #8 at RVA 0, named Unused;
// #9 named Delta and Gamma, with #10 unnamed at its RVA; #11 and #12 unnamed at one RVA; #13 Zeta and
// #14 Eta at one RVA; #15 Theta, a data export in .data.
ExportSpec SampleExports() {
  ExportSpec spec;
  spec.base = 5;
  spec.functions = {{0x1000, ""}, {0x1200, ""}, {0, "OTHER.Beta"}, {0, ""},      {0x1400, ""}, {0x1400, ""},
                    {0x1600, ""}, {0x1600, ""}, {0x1800, ""},      {0x1800, ""}, {0x3100, ""}};
  spec.names = {{"Alpha", 0}, {"Beta", 2},   {"Delta", 4},  {"Eta", 9},
                {"Gamma", 4}, {"Theta", 10}, {"Unused", 3}, {"Zeta", 8}};
  return spec;
}

struct Fixture {
  std::vector<uint8_t> bytes;
  ExportDirectoryPlace place;
  uint32_t rva;  // the data directory's, as the test hands it
  uint32_t size;
};

Fixture Build(const ExportSpec& spec) {
  Fixture f;
  f.bytes = BuildPe(ExportsLayout());
  f.place = PutExportDirectory(&f.bytes, ExportsLayout(), kDirectoryRva, spec);
  f.rva = f.place.rva;
  f.size = f.place.size;
  return f;
}

// A field of the directory's header, at its distance from the directory's start.
void PutField(Fixture* f, uint32_t at, uint32_t value) {
  PutLe32(&f->bytes, f->place.offset + at, value);
}

// The raw offset of an RVA inside the directory.
uint32_t OffsetOf(const Fixture& f, uint32_t rva) {
  return rva - f.place.rva + f.place.offset;
}

// Every read a source is asked for.
struct Read {
  uint64_t offset;
  uint32_t length;
};
struct RecordingSource {
  ByteSource inner;
  std::vector<Read> reads;
  bool fail = false;       // every read fails
  bool shortRead = false;  // every read gives a byte fewer
};

bool RecordingRead(void* context, uint64_t offset, uint8_t* buffer, uint32_t length, uint32_t* got) {
  RecordingSource* source = static_cast<RecordingSource*>(context);
  source->reads.push_back({offset, length});
  if (source->fail || offset + length > source->inner.size) {
    return false;
  }
  const bool read = source->inner.readAt(source->inner.context, offset, buffer, length, got);
  if (source->shortRead && *got > 0) {
    --*got;
  }
  return read;
}

ByteSource SourceOver(RecordingSource* recording) {
  return {recording, recording->inner.size, RecordingRead};
}

struct Result {
  ExportReadResult result;
  ExportTable table;
  std::vector<Read> reads;
};

// Reads f's headers and its export table as the companion would: both through one source.
Result ReadFixture(const Fixture& f, FileLayout layout = FileLayout::OnDisk,
                   const std::function<void(RecordingSource*, PeHeaders*)>& spoil = nullptr) {
  RecordingSource recording = {MemoryByteSource(f.bytes.data(), f.bytes.size()), {}};
  PeHeaders headers;
  EXPECT_EQ(ReadPeHeaders(recording.inner, &headers), HeaderReadResult::Whole);
  if (spoil) {
    spoil(&recording, &headers);
  }
  Result r;
  r.result = ReadExportTable(SourceOver(&recording), headers, layout, f.rva, f.size, &r.table);
  r.reads = recording.reads;
  FreePeHeaders(&headers);
  return r;
}

// A lookup as the companion prints it: Name+0xOFF, #ORDINAL+0xOFF, "none"; a cut name ends in "...".
std::string Describe(const ExportLookup& lookup) {
  if (!lookup.found) {
    return "none";
  }
  char offset[16];
  std::snprintf(offset, sizeof offset, "+0x%X", lookup.offset);
  if (lookup.name == nullptr) {
    return "#" + std::to_string(lookup.ordinal) + offset;
  }
  return std::string(lookup.name, lookup.name + lookup.nameLength) + (lookup.nameCut ? "..." : "") + offset;
}

TEST(ExportTable, NamesTheNearestExportBeforeAnRva) {
  const Fixture f = Build(SampleExports());
  Result r = ReadFixture(f);
  ASSERT_EQ(r.result, ExportReadResult::Read);
  const uint32_t directoryEnd = f.place.rva + f.place.size;
  struct LookupCase {
    const char* name;
    uint64_t rva;
    const char* expected;
  };
  const LookupCase cases[] = {
      {"RVA 0", 0, "none"},
      {"just before the first export", 0xFFF, "none"},
      {"the first export", 0x1000, "Alpha+0x0"},
      {"the last byte before the next", 0x11FF, "Alpha+0x1FF"},
      {"an export by ordinal only", 0x1200, "#6+0x0"},
      {"past it", 0x1201, "#6+0x1"},
      {"two names for one function: the first in the names' order", 0x1400, "Delta+0x0"},
      {"two functions unnamed at one RVA: the lower ordinal", 0x1600, "#11+0x0"},
      {"two named functions at one RVA: the lower ordinal", 0x1800, "Zeta+0x0"},
      {"far past the last export in .text", 0x30FF, "Zeta+0x18FF"},
      {"a data export", 0x3100, "Theta+0x0"},
      {"inside the directory, past the forwarder's text: never the forwarder", directoryEnd - 1, nullptr},
      {"the image's last byte", 0x4FFF, "Theta+0x1EFF"},
      {"SizeOfImage", 0x5000, "none"},
      {"4 GiB up", uint64_t{1} << 32, "none"},
  };
  for (const LookupCase& c : cases) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "Theta+0x%X", static_cast<uint32_t>(c.rva - 0x3100));
    EXPECT_EQ(Describe(FindExportBefore(r.table, c.rva)), c.expected ? c.expected : expected) << c.name;
  }
  // One entry for each RVA, the forwarder and the function at RVA 0 left out.
  EXPECT_EQ(r.table.count, 6u);
  EXPECT_EQ(r.table.forwarders, 1u);
  FreeExportTable(&r.table);
}

// The lookup searches only the entries of the RVA's bucket: at every RVA of the image, and past it, it
// must give what a search of all entries gives, for exports crowded together, spread out, at the
// image's first and last bytes, and many more than the buckets' size would suggest in one place.
TEST(ExportTable, GivesTheSearchOfAllEntriesAtEveryRva) {
  ExportSpec spec;
  uint32_t state = 12345;
  for (uint32_t i = 0; i < 300; ++i) {
    state = state * 1103515245u + 12345u;
    const uint32_t rva = i < 40    ? 0x1000 + i         // crowded: one bucket's worth many times over
                         : i < 42  ? 0x4FFF - (i - 40)  // the image's last bytes
                         : i == 42 ? 1                  // the first RVA an export can have
                                   : 0x1000 + (state >> 8) % 0x4000;
    spec.functions.push_back({rva, ""});
  }
  const Fixture f = Build(spec);
  Result r = ReadFixture(f);
  ASSERT_EQ(r.result, ExportReadResult::Read);
  ASSERT_GT(r.table.count, 200u);
  for (uint64_t rva = 0; rva < 0x5010; ++rva) {
    // The last entry at or before rva, by walking them all.
    const ExportEntry* before = nullptr;
    for (uint32_t i = 0; i < r.table.count && r.table.entries[i].rva <= rva; ++i) {
      before = &r.table.entries[i];
    }
    const ExportLookup lookup = FindExportBefore(r.table, rva);
    const bool expected = rva < 0x5000 && before != nullptr;
    ASSERT_EQ(lookup.found, expected) << std::hex << rva;
    if (expected) {
      ASSERT_EQ(lookup.ordinal, before->ordinal) << std::hex << rva;
      ASSERT_EQ(lookup.offset, rva - before->rva) << std::hex << rva;
    }
  }
  FreeExportTable(&r.table);
}

TEST(ExportTable, ReadsTheDirectoryAloneInTwoReads) {
  const Fixture f = Build(SampleExports());
  Result r = ReadFixture(f);
  ASSERT_EQ(r.result, ExportReadResult::Read);
  // The headers' reads come first; the directory's are the last two, its header and then its rest.
  ASSERT_GE(r.reads.size(), 2u);
  const Read header = r.reads[r.reads.size() - 2];
  const Read rest = r.reads.back();
  EXPECT_EQ(header.offset, f.place.offset);
  EXPECT_EQ(header.length, kExportDirectoryHeaderSize);
  EXPECT_EQ(rest.offset, f.place.offset + kExportDirectoryHeaderSize);
  EXPECT_EQ(rest.length, f.place.size - kExportDirectoryHeaderSize);
  EXPECT_EQ(r.table.bytesRead, f.place.size);
  FreeExportTable(&r.table);
}

TEST(ExportTable, CutsNamesPastTheLimitAndSaysSo) {
  const std::string limit(kExportNameLimit, 'n');
  ExportSpec spec;
  spec.functions = {{0x1000, ""}, {0x1100, ""}, {0x1200, ""}, {0x1300, ""}};
  spec.names = {{limit.substr(1), 0}, {limit, 1}, {limit + "x", 2}, {limit + std::string(300, 'y'), 3}};
  const Fixture f = Build(spec);
  Result r = ReadFixture(f);
  ASSERT_EQ(r.result, ExportReadResult::Read);
  EXPECT_EQ(Describe(FindExportBefore(r.table, 0x1000)), limit.substr(1) + "+0x0");
  EXPECT_EQ(Describe(FindExportBefore(r.table, 0x1100)), limit + "+0x0");
  EXPECT_EQ(Describe(FindExportBefore(r.table, 0x1200)), limit + "...+0x0");
  EXPECT_EQ(Describe(FindExportBefore(r.table, 0x1301)), limit + "...+0x1");
  FreeExportTable(&r.table);
}

TEST(ExportTable, ReadsADirectoryWithoutFunctions) {
  const Fixture f = Build(ExportSpec{});
  Result r = ReadFixture(f);
  ASSERT_EQ(r.result, ExportReadResult::Read);
  EXPECT_EQ(r.table.count, 0u);
  EXPECT_EQ(Describe(FindExportBefore(r.table, 0x1000)), "none");
  FreeExportTable(&r.table);
}

// The directory's header fields, by their distance from its start.
constexpr uint32_t kBase = 16;
constexpr uint32_t kNumberOfFunctions = 20;
constexpr uint32_t kNumberOfNames = 24;
constexpr uint32_t kAddressOfFunctions = 28;
constexpr uint32_t kAddressOfNames = 32;
constexpr uint32_t kAddressOfNameOrdinals = 36;

struct BrokenCase {
  const char* name;
  std::function<void(Fixture*)> spoil;
  const char* word;
  uint64_t bytesRead;  // 0: none; 40: the header alone; kWholeDirectory
};

// The directory's size, as the test hands it.
constexpr uint64_t kWholeDirectory = UINT64_MAX;

TEST(ExportTable, TurnsABrokenDirectoryAwayWithItsReason) {
  const uint32_t functions = static_cast<uint32_t>(SampleExports().functions.size());
  const uint32_t names = static_cast<uint32_t>(SampleExports().names.size());
  const BrokenCase cases[] = {
      {"RVA 0", [](Fixture* f) { f->rva = 0; }, "no-export-directory", 0},
      {"size 0", [](Fixture* f) { f->size = 0; }, "no-export-directory", 0},
      {"39 bytes", [](Fixture* f) { f->size = 39; }, "directory-too-small", 0},
      {"one byte over the cap", [](Fixture* f) { f->size = kMaxExportDirectorySize + 1; },
       "directory-too-large", 0},
      {"at the cap: past SizeOfImage instead", [](Fixture* f) { f->size = kMaxExportDirectorySize; },
       "directory-past-size-of-image", 0},
      {"one byte past SizeOfImage", [](Fixture* f) { f->size = 0x1001; }, "directory-past-size-of-image", 0},
      {"wrapping past 2^32", [](Fixture* f) { f->rva = 0xFFFFFF00; }, "directory-past-size-of-image", 0},
      {"one byte past its section's raw data", [](Fixture* f) { f->size = 0x801; }, "directory-not-in-file",
       0},
      {"in a section's uninitialised tail", [](Fixture* f) { f->rva = 0x3200; }, "directory-not-in-file", 0},
      {"in the headers", [](Fixture* f) { f->rva = 0x100; }, "directory-not-in-file", 0},
      {"raw data past the file's end",
       [](Fixture* f) { f->bytes.resize(f->place.offset + f->place.size - 1); }, "directory-not-in-file", 0},
      {"an earlier entry decides its last byte",
       [](Fixture* f) {
         // .data's entry, before .edata's, starts at the directory's last byte.
         PutLe32(&f->bytes, SectionTableOffset(ExportsLayout()) + 40 + 12, f->rva + f->size - 1);
       },
       "directory-not-in-file", 0},
      {"NumberOfFunctions 2^32 - 1", [](Fixture* f) { PutField(f, kNumberOfFunctions, 0xFFFFFFFF); },
       "too-many-functions", 40},
      {"NumberOfFunctions one over the cap",
       [](Fixture* f) { PutField(f, kNumberOfFunctions, kMaxExportedFunctions + 1); }, "too-many-functions",
       40},
      {"NumberOfFunctions at the cap: its array is past the directory",
       [](Fixture* f) { PutField(f, kNumberOfFunctions, kMaxExportedFunctions); },
       "functions-outside-directory", 40},
      {"ordinals up to 2^32", [](Fixture* f) { PutField(f, kBase, 0xFFFFFFFF - 9); }, "ordinals-wrap", 40},
      {"functions' array one byte past the directory",
       [=](Fixture* f) { PutField(f, kAddressOfFunctions, f->rva + f->size - 4 * functions + 1); },
       "functions-outside-directory", 40},
      {"functions' array before the directory",
       [](Fixture* f) { PutField(f, kAddressOfFunctions, f->rva - 1); }, "functions-outside-directory", 40},
      {"functions' array wrapping past 2^32",
       [](Fixture* f) { PutField(f, kAddressOfFunctions, 0xFFFFFFF0); }, "functions-outside-directory", 40},
      {"NumberOfNames whose array is 2^32 bytes", [](Fixture* f) { PutField(f, kNumberOfNames, 0x40000000); },
       "names-outside-directory", 40},
      {"names' array one byte past the directory",
       [=](Fixture* f) { PutField(f, kAddressOfNames, f->rva + f->size - 4 * names + 1); },
       "names-outside-directory", 40},
      {"name ordinals' array one byte past the directory",
       [=](Fixture* f) { PutField(f, kAddressOfNameOrdinals, f->rva + f->size - 2 * names + 1); },
       "name-ordinals-outside-directory", 40},
      {"a name's index is NumberOfFunctions",
       [=](Fixture* f) { PutLe16(&f->bytes, OffsetOf(*f, f->place.ordinalsRva + 2), functions); },
       "name-ordinal-out-of-range", kWholeDirectory},
      {"a name in .text", [](Fixture* f) { PutLe32(&f->bytes, OffsetOf(*f, f->place.namesRva), 0x1000); },
       "name-outside-directory", kWholeDirectory},
      {"a name at the directory's end",
       [](Fixture* f) { PutLe32(&f->bytes, OffsetOf(*f, f->place.namesRva), f->rva + f->size); },
       "name-outside-directory", kWholeDirectory},
      {"a name of no bytes",
       [](Fixture* f) {
         // Alpha's zero.
         PutLe32(&f->bytes, OffsetOf(*f, f->place.namesRva + 4), f->place.nameRvas[0] + 5);
       },
       "empty-name", kWholeDirectory},
      {"a name with no zero before the directory's end",
       [](Fixture* f) {
         // The last text is the forwarder's; the directory ends before its zero.
         PutLe32(&f->bytes, OffsetOf(*f, f->place.namesRva), f->rva + f->size - 11);
         f->size -= 1;
       },
       "name-unterminated", kWholeDirectory},
      {"a name with no zero before the file's end",
       [](Fixture* f) {
         PutLe32(&f->bytes, OffsetOf(*f, f->place.namesRva), f->rva + f->size - 11);
         // .edata's raw data and the file end where the directory's last zero was.
         PutLe32(&f->bytes, SectionTableOffset(ExportsLayout()) + 40 * kEdataEntry + 16, f->size - 1);
         f->bytes.resize(f->place.offset + f->size - 1);
         f->size -= 1;
       },
       "name-unterminated", kWholeDirectory},
  };
  for (const BrokenCase& c : cases) {
    Fixture f = Build(SampleExports());
    c.spoil(&f);
    Result r = ReadFixture(f);
    EXPECT_STREQ(ExportReadWord(r.result), c.word) << c.name;
    EXPECT_EQ(r.table.entries, nullptr) << c.name;
    EXPECT_EQ(r.table.count, 0u) << c.name;
    // Refused before anything was read, or after the header alone, or after the whole directory.
    EXPECT_EQ(r.table.bytesRead, c.bytesRead == kWholeDirectory ? f.size : c.bytesRead) << c.name;
  }
}

TEST(ExportTable, TakesTheEdgesOfEachRule) {
  struct EdgeCase {
    const char* name;
    std::function<void(Fixture*)> spoil;
  };
  const uint32_t functions = static_cast<uint32_t>(SampleExports().functions.size());
  const EdgeCase cases[] = {
      {"ordinals up to 2^32 - 1", [=](Fixture* f) { PutField(f, kBase, 0xFFFFFFFF - (functions - 1)); }},
      {"a name's index is NumberOfFunctions - 1",
       [=](Fixture* f) { PutLe16(&f->bytes, OffsetOf(*f, f->place.ordinalsRva + 2), functions - 1); }},
      {"the directory ends with its section's raw data and the file",
       [](Fixture* f) {
         PutLe32(&f->bytes, SectionTableOffset(ExportsLayout()) + 40 * kEdataEntry + 16, f->size);
         f->bytes.resize(f->place.offset + f->size);
       }},
      {"40 bytes",
       [](Fixture* f) {
         PutField(f, kNumberOfFunctions, 0);
         PutField(f, kNumberOfNames, 0);
         f->size = kExportDirectoryHeaderSize;
       }},
  };
  for (const EdgeCase& c : cases) {
    Fixture f = Build(SampleExports());
    c.spoil(&f);
    Result r = ReadFixture(f);
    EXPECT_STREQ(ExportReadWord(r.result), "read") << c.name;
    FreeExportTable(&r.table);
  }
}

TEST(ExportTable, NeedsASourceThatSeeksAndReadsWhole) {
  const Fixture f = Build(SampleExports());
  const Result pipe = ReadFixture(f, FileLayout::OnDisk, [](RecordingSource* s, PeHeaders* headers) {
    s->inner.size = kUnknownSourceSize;
    headers->fileSize = kUnknownSourceSize;
  });
  EXPECT_STREQ(ExportReadWord(pipe.result), "cannot-seek");
  EXPECT_EQ(pipe.table.bytesRead, 0u);
  const Result failing =
      ReadFixture(f, FileLayout::OnDisk, [](RecordingSource* s, PeHeaders*) { s->fail = true; });
  EXPECT_STREQ(ExportReadWord(failing.result), "read-error");
  const Result shortRead =
      ReadFixture(f, FileLayout::OnDisk, [](RecordingSource* s, PeHeaders*) { s->shortRead = true; });
  EXPECT_STREQ(ExportReadWord(shortRead.result), "read-error");
  EXPECT_EQ(shortRead.table.entries, nullptr);
}

}  // namespace
