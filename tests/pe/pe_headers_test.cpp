// The parse-once view of the headers: what ReadPeHeaders reads of a file (only the headers, each byte
// once, forward, at 64-bit offsets), every field it parses, how it judges foreign and cut-short headers,
// and FindSectionInHeaders, which must give FindSectionInImage's answer on the shared table of cases.
#include "pe/pe_headers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/mapping_cases.h"
#include "tests/support/parsed_headers.h"
#include "tests/support/pe_builder.h"

namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

// A source of any size that holds the given pieces of bytes and zeros elsewhere, and records each read:
// it stands for a large file without writing one.
struct SparseFile {
  uint64_t size = 0;
  std::map<uint64_t, std::vector<uint8_t>> pieces;
  std::vector<std::pair<uint64_t, uint32_t>> reads;  // offset, length asked
  bool failAll = false;

  ByteSource Source() { return {this, size, Read}; }

  static bool Read(void* context, uint64_t offset, uint8_t* buffer, uint32_t length, uint32_t* got) {
    SparseFile* file = static_cast<SparseFile*>(context);
    file->reads.push_back({offset, length});
    if (file->failAll) {
      return false;
    }
    const uint64_t end = offset + length < file->size ? offset + length : file->size;
    *got = offset < end ? static_cast<uint32_t>(end - offset) : 0;
    for (uint32_t i = 0; i < *got; ++i) {
      buffer[i] = 0;
    }
    for (const auto& [start, bytes] : file->pieces) {
      for (uint64_t at = offset; at < offset + *got; ++at) {
        if (at >= start && at < start + bytes.size()) {
          buffer[at - offset] = bytes[at - start];
        }
      }
    }
    return true;
  }

  uint64_t BytesRead() const {
    uint64_t total = 0;
    for (const auto& read : reads) {
      total += read.second;
    }
    return total;
  }
};

// The file of layout, cut to its headers, as one piece of a sparse file.
SparseFile SparseOf(const std::vector<uint8_t>& bytes, uint64_t size) {
  SparseFile file;
  file.size = size;
  file.pieces[0] = bytes;
  return file;
}

void ExpectForwardAndOnce(const SparseFile& file, const char* name) {
  uint64_t end = 0;
  for (const auto& [offset, length] : file.reads) {
    EXPECT_GE(offset, end) << name << ": a read at " << std::hex << offset << " goes back";
    end = offset + length;
  }
}

TEST(ReadPeHeaders, ParsesEveryFieldOfAPe32AndAPe32PlusImage) {
  PeLayout layout = SampleLayout();
  std::vector<uint8_t> bytes = BuildPe(layout);
  PutLe32(&bytes, 0x80 + 12, 0x1A00);       // PointerToSymbolTable
  PutLe32(&bytes, 0x80 + 16, 7);            // NumberOfSymbols
  PutLe32(&bytes, 0x80 + 24 + 56, 0x5000);  // SizeOfImage
  PutLe32(&bytes, 0x80 + 24 + 60, 0x400);   // SizeOfHeaders
  const uint32_t second = SectionTableOffset(layout) + 40;
  const uint8_t eight[kSectionNameSize] = {'.', 'r', 'e', 'l', 'o', 'c', 'x', 'y'};  // no zero
  for (uint32_t i = 0; i < kSectionNameSize; ++i) {
    bytes[second + i] = eight[i];
  }
  PutLe32(&bytes, second + 36, 0xC0000040);  // Characteristics
  const ParsedHeaders pe32(bytes);
  ASSERT_EQ(pe32.result, HeaderReadResult::Whole);
  const PeHeaders& h = pe32.headers;
  EXPECT_EQ(h.fileSize, 0x2200u);
  EXPECT_FALSE(h.pe32Plus);
  EXPECT_EQ(h.imageBase, 0x400000u);
  EXPECT_EQ(h.sizeOfImage, 0x5000u);
  EXPECT_EQ(h.sizeOfHeaders, 0x400u);
  EXPECT_EQ(h.pointerToSymbolTable, 0x1A00u);
  EXPECT_EQ(h.numberOfSymbols, 7u);
  EXPECT_EQ(h.table.start, 0x178u);
  EXPECT_EQ(h.table.count, 3u);
  EXPECT_EQ(h.table.lfanew, 0x80u);
  EXPECT_EQ(h.table.optionalHeaderSize, 224u);
  ASSERT_NE(h.sections, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(h.sections[0].name, h.sections[0].name + 8),
            std::vector<uint8_t>({'.', 'a', 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(h.sections[1].name, h.sections[1].name + 8),
            std::vector<uint8_t>(eight, eight + 8));
  for (size_t i = 0; i < layout.sections.size(); ++i) {
    EXPECT_EQ(h.sections[i].virtualSize, layout.sections[i].virtualSize) << i;
    EXPECT_EQ(h.sections[i].virtualAddress, layout.sections[i].virtualAddress) << i;
    EXPECT_EQ(h.sections[i].sizeOfRawData, layout.sections[i].sizeOfRawData) << i;
    EXPECT_EQ(h.sections[i].pointerToRawData, layout.sections[i].pointerToRawData) << i;
  }
  EXPECT_EQ(h.sections[0].characteristics, 0u);
  EXPECT_EQ(h.sections[1].characteristics, 0xC0000040u);

  PeLayout plusLayout = Pe32PlusLayout();
  plusLayout.imageBase = 0x123456789ABCDEF0;
  const ParsedHeaders plus(plusLayout);
  ASSERT_EQ(plus.result, HeaderReadResult::Whole);
  EXPECT_TRUE(plus.headers.pe32Plus);
  EXPECT_EQ(plus.headers.imageBase, 0x123456789ABCDEF0u) << "64 bits at e_lfanew + 0x30";
  EXPECT_EQ(plus.headers.table.start, 0x80u + 24 + 240);
  EXPECT_EQ(plus.headers.sections[1].pointerToRawData, 0xC00u);
}

TEST(ReadPeHeaders, TellsWholeHeadersFromForeignAndCutShortOnes) {
  PeLayout layout = SampleLayout();
  const std::vector<uint8_t> sample = BuildPe(layout);
  const uint32_t tableEnd = SectionTableOffset(layout) + 3 * 40;
  std::vector<uint8_t> noMz = sample;
  noMz[1] = 'z';
  std::vector<uint8_t> noPe = sample;
  noPe[0x80 + 3] = 1;
  PeLayout bare;  // no optional header and no sections: the headers end with ImageBase
  bare.optionalHeaderSize = 0;
  bare.fileLength = 0x100;
  const std::vector<uint8_t> bareBytes = BuildPe(bare);
  auto cut = [](const std::vector<uint8_t>& bytes, uint32_t length) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + length);
  };
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    HeaderReadResult result;
  } cases[] = {
      {"the whole file", sample, HeaderReadResult::Whole},
      {"the headers exactly", cut(sample, tableEnd), HeaderReadResult::Whole},
      {"one byte short of the table's end", cut(sample, tableEnd - 1), HeaderReadResult::CutShort},
      {"cut inside the optional header", cut(sample, 0x100), HeaderReadResult::CutShort},
      {"cut inside the file header", cut(sample, 0x90), HeaderReadResult::CutShort},
      {"cut inside the signature", cut(sample, 0x82), HeaderReadResult::CutShort},
      {"cut before e_lfanew", cut(sample, 0x3F), HeaderReadResult::CutShort},
      {"MZ alone", cut(sample, 2), HeaderReadResult::CutShort},
      {"no table: to the end of ImageBase", cut(bareBytes, 0x80 + 0x38), HeaderReadResult::Whole},
      {"no table: one byte short of ImageBase's end", cut(bareBytes, 0x80 + 0x37),
       HeaderReadResult::CutShort},
      {"empty", {}, HeaderReadResult::NoMzSignature},
      {"M alone", cut(sample, 1), HeaderReadResult::NoMzSignature},
      {"mZ", noMz, HeaderReadResult::NoMzSignature},
      {"PE\\0\\1", noPe, HeaderReadResult::NoPeSignature},
      {"PE\\0\\1, cut inside the file header", cut(noPe, 0x88), HeaderReadResult::NoPeSignature},
  };
  for (const auto& c : cases) {
    const ParsedHeaders parsed(c.bytes);
    EXPECT_EQ(parsed.result, c.result) << c.name;
    if (c.result != HeaderReadResult::Whole) {
      EXPECT_EQ(parsed.headers.sections, nullptr) << c.name;
    }
  }
}

// Each byte once, in increasing order, and none after the table: a pipe serves, and a file's length
// costs nothing. Among them, NT headers that overlap the DOS header and a table that overlaps the
// optional header, whose shared bytes must come from one read.
TEST(ReadPeHeaders, ReadsEachHeaderByteOnceForwardAndNothingAfterTheTable) {
  PeLayout overlapping = SampleLayout();
  overlapping.lfanew = 0x10;
  PeLayout shortOptional = SampleLayout();
  shortOptional.optionalHeaderSize = 8;  // the table starts 32 bytes into the NT fields read
  const struct {
    const char* name;
    PeLayout layout;
    uint64_t headersEnd;
  } cases[] = {
      {"the sample", SampleLayout(), 0x178 + 3 * 40},
      {"e_lfanew 0x10, inside the DOS header", overlapping, 0x10 + 24 + 224 + 3 * 40},
      {"SizeOfOptionalHeader 8", shortOptional, 0x80 + 24 + 8 + 3 * 40},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes = BuildPe(c.layout);
    for (const uint64_t size : {uint64_t{bytes.size()}, kUnknownSourceSize}) {
      SparseFile file = SparseOf(bytes, size == kUnknownSourceSize ? bytes.size() : size);
      ByteSource source = file.Source();
      source.size = size;
      PeHeaders headers = {};
      ASSERT_EQ(ReadPeHeaders(source, &headers), HeaderReadResult::Whole) << c.name;
      ExpectForwardAndOnce(file, c.name);
      uint64_t last = 0;
      for (const auto& read : file.reads) {
        last = read.first + read.second;
      }
      EXPECT_EQ(last, c.headersEnd) << c.name;
      EXPECT_LE(file.BytesRead(), c.headersEnd) << c.name;
      const ParsedHeaders whole(c.layout);
      for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(headers.sections[i].pointerToRawData, whole.headers.sections[i].pointerToRawData) << c.name;
        EXPECT_EQ(headers.sections[i].name[1], 'a' + i) << c.name;
      }
      EXPECT_EQ(headers.imageBase, ReadImageBase(bytes.data(), static_cast<uint32_t>(bytes.size())))
          << c.name;
      FreePeHeaders(&headers);
    }
  }
}

// e_lfanew at 3 GiB: the reader goes there and reads the headers alone, and a table that runs past
// 4 GiB is read at 64-bit offsets.
TEST(ReadPeHeaders, ReadsHeadersDeepInsideALargeFileWithoutReadingUpToThem) {
  const struct {
    const char* name;
    uint32_t lfanew;
    uint64_t size;
  } cases[] = {
      {"e_lfanew at 3 GiB", 3 * 0x40000000u, 4 * kGiB},
      {"a table across 4 GiB", 0xFFFFFE00u, 5 * kGiB},
  };
  for (const auto& c : cases) {
    PeLayout layout = SampleLayout();
    const std::vector<uint8_t> sample = BuildPe(layout);
    SparseFile file = SparseOf(std::vector<uint8_t>(sample.begin(), sample.begin() + 0x40), c.size);
    file.pieces[0x3C] = {static_cast<uint8_t>(c.lfanew), static_cast<uint8_t>(c.lfanew >> 8),
                         static_cast<uint8_t>(c.lfanew >> 16), static_cast<uint8_t>(c.lfanew >> 24)};
    const uint32_t ntLength = SectionTableOffset(layout) + 3 * 40 - 0x80;
    file.pieces[c.lfanew] = std::vector<uint8_t>(sample.begin() + 0x80, sample.begin() + 0x80 + ntLength);
    PeHeaders headers = {};
    ASSERT_EQ(ReadPeHeaders(file.Source(), &headers), HeaderReadResult::Whole) << c.name;
    EXPECT_EQ(headers.table.start, uint64_t{c.lfanew} + 24 + 224) << c.name;
    EXPECT_EQ(headers.sections[2].pointerToRawData, 0x2000u) << c.name;
    EXPECT_EQ(headers.fileSize, c.size) << c.name;
    EXPECT_LE(file.BytesRead(), 0x40u + ntLength) << c.name;
    ExpectForwardAndOnce(file, c.name);
    FreePeHeaders(&headers);
  }
}

TEST(ReadPeHeaders, ATablePast4GiBIsToldFromACutShortFile) {
  PeLayout layout = SampleLayout();
  const std::vector<uint8_t> sample = BuildPe(layout);
  const struct {
    const char* name;
    uint32_t lfanew;
    uint16_t optionalHeaderSize;
    uint64_t size;
    bool signature;
    HeaderReadResult result;
  } cases[] = {
      {"the table starts exactly at 2^32", 0xFFFFFF00u, 0xE8, 5 * kGiB, true,
       HeaderReadResult::TablePast4GiB},
      {"the table starts one byte below 2^32, the file ends after the file header", 0xFFFFFF00u, 0xE7,
       0xFFFFFF00u + 24, true, HeaderReadResult::CutShort},
      {"e_lfanew + 24 past 2^32 in a small file", 0xFFFFFFF0u, 224, 0x2200, false,
       HeaderReadResult::TablePast4GiB},
      {"e_lfanew + 24 below 2^32 in a small file", 0xFFFFFFE0u, 224, 0x2200, false,
       HeaderReadResult::CutShort},
      {"e_lfanew + 24 exactly at 2^32 in a small file", 0xFFFFFFE8u, 224, 0x2200, false,
       HeaderReadResult::TablePast4GiB},
      {"e_lfanew + 24 one byte below 2^32 in a small file", 0xFFFFFFE7u, 224, 0x2200, false,
       HeaderReadResult::CutShort},
      {"past 2^32, but no PE signature", 0xFFFFFF00u, 0xE8, 5 * kGiB, false, HeaderReadResult::NoPeSignature},
  };
  for (const auto& c : cases) {
    SparseFile file = SparseOf(std::vector<uint8_t>(sample.begin(), sample.begin() + 0x40), c.size);
    file.pieces[0x3C] = {static_cast<uint8_t>(c.lfanew), static_cast<uint8_t>(c.lfanew >> 8),
                         static_cast<uint8_t>(c.lfanew >> 16), static_cast<uint8_t>(c.lfanew >> 24)};
    std::vector<uint8_t> nt(sample.begin() + 0x80, sample.begin() + 0x80 + 24);
    nt[20] = static_cast<uint8_t>(c.optionalHeaderSize);
    nt[21] = static_cast<uint8_t>(c.optionalHeaderSize >> 8);
    nt[0] = c.signature ? 'P' : 'N';
    file.pieces[c.lfanew] = nt;
    PeHeaders headers = {};
    EXPECT_EQ(ReadPeHeaders(file.Source(), &headers), c.result) << c.name;
    // Neither reads the table: the verdict comes from the fields before it and the file's size.
    EXPECT_LE(file.BytesRead(), 0x40u + 24 + 64) << c.name;
    EXPECT_EQ(headers.sections, nullptr) << c.name;
  }
}

// The loader reads SizeOfImage and SizeOfHeaders at their place after e_lfanew whatever
// SizeOfOptionalHeader says: with SizeOfOptionalHeader 0 the one entry's table starts at e_lfanew + 24 and
// ends at + 64, before both fields. They are read where the file holds them, from a file and from a pipe,
// and read as 0 where it ends before them.
TEST(ReadPeHeaders, ReadsTheOptionalHeaderFieldsWhereTheLoaderDoesWhateverItsSize) {
  PeLayout layout = SampleLayout();
  layout.optionalHeaderSize = 0;
  layout.sections.resize(1);
  std::vector<uint8_t> bytes = BuildPe(layout);
  bytes.resize(0x80 + 24 + 64);
  PutLe32(&bytes, 0x80 + 24 + 56, 0x6000);  // SizeOfImage
  PutLe32(&bytes, 0x80 + 24 + 60, 0x400);   // SizeOfHeaders
  const struct {
    const char* name;
    uint32_t length;
    uint32_t sizeOfImage;
    uint32_t sizeOfHeaders;
  } cases[] = {
      {"the file holds both fields", 0x80 + 24 + 64, 0x6000, 0x400},
      {"the file ends inside SizeOfHeaders", 0x80 + 24 + 62, 0x6000, 0},
      {"the file ends with the table", 0x80 + 24 + 40, 0, 0},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + c.length);
    for (const uint64_t size : {uint64_t{c.length}, kUnknownSourceSize}) {
      SparseFile file = SparseOf(cut, c.length);
      ByteSource source = file.Source();
      source.size = size;
      PeHeaders headers = {};
      ASSERT_EQ(ReadPeHeaders(source, &headers), HeaderReadResult::Whole) << c.name;
      EXPECT_EQ(headers.sizeOfImage, c.sizeOfImage) << c.name;
      EXPECT_EQ(headers.sizeOfHeaders, c.sizeOfHeaders) << c.name;
      EXPECT_EQ(headers.sections[0].pointerToRawData, layout.sections[0].pointerToRawData) << c.name;
      ExpectForwardAndOnce(file, c.name);
      FreePeHeaders(&headers);
    }
  }
}

// SectionAlignment, FileAlignment, NumberOfRvaAndSizes and the directories it counts (at most 16) lie at
// their place after e_lfanew, where the magic says, whatever SizeOfOptionalHeader says; a field past the
// end reads as 0. They are read forward, once, and nothing past them or the table, whichever ends later.
TEST(ReadPeHeaders, ReadsTheDataDirectoriesThatNumberOfRvaAndSizesCountsAndNothingAfter) {
  std::vector<DirectoryLayout> sixteen;
  for (uint32_t i = 0; i < 16; ++i) {
    sixteen.push_back({0x1000 + 0x10 * i, 0x100 + i});
  }
  PeLayout pe32 = SampleLayout();
  pe32.sectionAlignment = 0x1000;
  pe32.fileAlignment = 0x200;
  pe32.directories = sixteen;
  PeLayout plus = Pe32PlusLayout();
  plus.sectionAlignment = 0x2000;
  plus.fileAlignment = 0x400;
  plus.directories = sixteen;
  PeLayout three = pe32;
  three.numberOfRvaAndSizesField = 3;  // the fourth and later are not read
  PeLayout many = pe32;
  many.numberOfRvaAndSizesField = 0x100;  // 16 are read
  // SizeOfOptionalHeader 0: the one entry's table ends at e_lfanew + 64, long before the directories.
  PeLayout early = pe32;
  early.optionalHeaderSize = 0;
  early.sections.resize(1);
  early.fileLength = 0x80 + 24 + 96 + 8 * 16;
  PeLayout earlyThree = early;
  earlyThree.numberOfRvaAndSizesField = 3;
  const struct {
    const char* name;
    PeLayout layout;
    uint32_t length;  // the file is cut here
    uint32_t sectionAlignment;
    uint32_t fileAlignment;
    uint32_t numberOfRvaAndSizes;
    uint32_t directoryCount;
    uint32_t standardFieldsEnd;
    uint32_t directoriesStart;
    uint64_t readEnd;  // the end of the last byte asked for
  } cases[] = {
      {"PE32", pe32, 0x2200, 0x1000, 0x200, 16, 16, 24 + 28, 24 + 96, 0x178 + 3 * 40},
      {"PE32+", plus, 0x1400, 0x2000, 0x400, 16, 16, 24 + 24, 24 + 112, 0x80 + 24 + 240 + 2 * 40},
      {"three counted", three, 0x2200, 0x1000, 0x200, 3, 3, 24 + 28, 24 + 96, 0x178 + 3 * 40},
      {"0x100 counted", many, 0x2200, 0x1000, 0x200, 0x100, 16, 24 + 28, 24 + 96, 0x178 + 3 * 40},
      {"after the table", early, 0x80 + 24 + 96 + 8 * 16, 0x1000, 0x200, 16, 16, 24 + 28, 24 + 96,
       0x80 + 24 + 96 + 8 * 16},
      {"three counted, after the table", earlyThree, 0x80 + 24 + 96 + 8 * 16, 0x1000, 0x200, 3, 3, 24 + 28,
       24 + 96, 0x80 + 24 + 96 + 8 * 3},
      {"the file ends inside directory 5's size", early, 0x80 + 24 + 96 + 8 * 5 + 6, 0x1000, 0x200, 16, 16,
       24 + 28, 24 + 96, 0x80 + 24 + 96 + 8 * 16},
      {"the file ends inside NumberOfRvaAndSizes", early, 0x80 + 24 + 94, 0x1000, 0x200, 0, 0, 24 + 28,
       24 + 96, 0x80 + 24 + 96},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = BuildPe(c.layout);
    bytes.resize(c.length);
    for (const uint64_t size : {uint64_t{bytes.size()}, kUnknownSourceSize}) {
      const std::string name = std::string(c.name) + (size == kUnknownSourceSize ? ", from a pipe" : "");
      SparseFile file = SparseOf(bytes, bytes.size());
      ByteSource source = file.Source();
      source.size = size;
      PeHeaders headers = {};
      ASSERT_EQ(ReadPeHeaders(source, &headers), HeaderReadResult::Whole) << name;
      EXPECT_EQ(headers.sectionAlignment, c.sectionAlignment) << name;
      EXPECT_EQ(headers.fileAlignment, c.fileAlignment) << name;
      EXPECT_EQ(headers.numberOfRvaAndSizes, c.numberOfRvaAndSizes) << name;
      EXPECT_EQ(headers.directoryCount, c.directoryCount) << name;
      EXPECT_EQ(headers.standardFieldsEnd, c.standardFieldsEnd) << name;
      EXPECT_EQ(headers.directoriesStart, c.directoriesStart) << name;
      // Each field of a counted directory that the file holds whole; 0 for the rest.
      for (uint32_t i = 0; i < kMaxDataDirectories; ++i) {
        const uint64_t at = DataDirectoryOffset(c.layout, i);
        const bool counted = i < c.directoryCount;
        EXPECT_EQ(headers.directories[i].virtualAddress,
                  counted && at + 4 <= c.length ? sixteen[i].virtualAddress : 0)
            << name << ", directory " << i;
        EXPECT_EQ(headers.directories[i].size, counted && at + 8 <= c.length ? sixteen[i].size : 0)
            << name << ", directory " << i;
      }
      ExpectForwardAndOnce(file, name.c_str());
      uint64_t last = 0;
      for (const auto& read : file.reads) {
        last = read.first + read.second;
      }
      // A file of known size is asked for nothing past its end; a pipe for nothing once it has ended.
      EXPECT_EQ(last, size == kUnknownSourceSize ? c.readEnd : std::min<uint64_t>(c.readEnd, c.length))
          << name;
      EXPECT_EQ(headers.sections[0].pointerToRawData, c.layout.sections[0].pointerToRawData) << name;
      FreePeHeaders(&headers);
    }
  }
}

TEST(ReadPeHeaders, ManySectionsInAShortFileAreJudgedBeforeAnyEntryIsRead) {
  PeLayout layout = SampleLayout();
  layout.numberOfSectionsField = 65535;
  layout.optionalHeaderSize = 0xFFFF;
  const std::vector<uint8_t> bytes = BuildPe(layout);
  SparseFile known = SparseOf(bytes, bytes.size());
  PeHeaders headers = {};
  EXPECT_EQ(ReadPeHeaders(known.Source(), &headers), HeaderReadResult::CutShort);
  EXPECT_LE(known.BytesRead(), 0x40u + 24) << "a file of known size is judged by its size";

  // A stream's end shows only as it is read; the table is read up to there, and no entry is kept.
  SparseFile stream = SparseOf(bytes, bytes.size());
  ByteSource source = stream.Source();
  source.size = kUnknownSourceSize;
  EXPECT_EQ(ReadPeHeaders(source, &headers), HeaderReadResult::CutShort);
  EXPECT_EQ(headers.sections, nullptr);
  ExpectForwardAndOnce(stream, "stream");

  // The whole table of 65535 entries, in a file that holds it.
  PeLayout full = SampleLayout();
  full.sections.assign(65535, {0x1000, 0, 0x200, 0x400});
  const ParsedHeaders parsed(full);
  ASSERT_EQ(parsed.result, HeaderReadResult::Whole);
  EXPECT_EQ(parsed.headers.sections[65534].name[1], 'a' + 65534 % 26);
  EXPECT_EQ(parsed.headers.sections[65534].sizeOfRawData, 0x200u);
}

// A table without entries that starts past the end of the file: cut short from a pipe as from a file,
// and whole once the file reaches the table's start, read forward and once.
TEST(ReadPeHeaders, AnEmptyTablePastTheEndIsCutShortFromAPipeAsFromAFile) {
  PeLayout layout;
  layout.optionalHeaderSize = 0x400;  // the table starts at 0x80 + 24 + 0x400 = 0x498
  const struct {
    const char* name;
    uint32_t fileLength;
    HeaderReadResult result;
  } cases[] = {
      {"the file ends after the NT fields", 0x200, HeaderReadResult::CutShort},
      {"the file ends inside the NT fields", 0x80 + 0x40, HeaderReadResult::CutShort},
      {"one byte short of the table's start", 0x497, HeaderReadResult::CutShort},
      {"the file reaches the table's start", 0x498, HeaderReadResult::Whole},
  };
  for (const auto& c : cases) {
    layout.fileLength = c.fileLength;
    std::vector<uint8_t> bytes = BuildPe(layout);
    bytes.resize(c.fileLength);
    for (const uint64_t size : {uint64_t{bytes.size()}, kUnknownSourceSize}) {
      SparseFile file = SparseOf(bytes, bytes.size());
      ByteSource source = file.Source();
      source.size = size;
      PeHeaders headers = {};
      EXPECT_EQ(ReadPeHeaders(source, &headers), c.result)
          << c.name << (size == kUnknownSourceSize ? ", from a pipe" : ", from a file");
      ExpectForwardAndOnce(file, c.name);
      FreePeHeaders(&headers);
    }
  }
}

TEST(ReadPeHeaders, AFailedReadIsReportedAndHoldsNothing) {
  const std::vector<uint8_t> bytes = BuildPe(SampleLayout());
  SparseFile file = SparseOf(bytes, bytes.size());
  file.failAll = true;
  PeHeaders headers = {};
  EXPECT_EQ(ReadPeHeaders(file.Source(), &headers), HeaderReadResult::ReadError);
  EXPECT_EQ(headers.sections, nullptr);
}

// "/N" names the text at offset N of the string table, which follows 18 bytes per symbol: its size and
// the name are read, and no other byte.
TEST(ReadLongSectionName, ReadsTheTablesSizeAndTheNameAlone) {
  const PeLayout layout = SampleLayout();
  std::vector<uint8_t> bytes = BuildPe(layout);
  const uint32_t symbols = static_cast<uint32_t>(bytes.size());
  const std::vector<uint32_t> offsets = AddStringTable(&bytes, layout, 7, {"abc", ".debug_line"});
  const uint64_t table = symbols + 18 * 7;
  const uint32_t tableSize = static_cast<uint32_t>(bytes.size() - table);
  const ParsedHeaders parsed(bytes);
  ASSERT_EQ(parsed.result, HeaderReadResult::Whole);
  const struct {
    const char* name;
    std::string field;
    uint32_t capacity;
    LongNameResult result;
    std::string text;
    bool cut;
    std::vector<std::pair<uint64_t, uint32_t>> reads;
  } cases[] = {
      {"a long name",
       "/" + std::to_string(offsets[1]),
       64,
       LongNameResult::Found,
       ".debug_line",
       false,
       {{table, 4}, {table + offsets[1], tableSize - offsets[1]}}},
      {"longer than capacity",
       "/" + std::to_string(offsets[1]),
       6,
       LongNameResult::Found,
       ".debug",
       true,
       {{table, 4}, {table + offsets[1], 6}, {table + offsets[1] + 6, 1}}},
      {"exactly capacity",
       "/" + std::to_string(offsets[0]),
       3,
       LongNameResult::Found,
       "abc",
       false,  // the byte after is its zero
       {{table, 4}, {table + offsets[0], 3}, {table + offsets[0] + 3, 1}}},
      {"the last name, to the table's end",
       "/" + std::to_string(tableSize - 1),
       64,
       LongNameResult::Found,
       "",
       false,
       {{table, 4}, {table + tableSize - 1, 1}}},
      {"inside the size field", "/2", 64, LongNameResult::OutsideTable, "", false, {{table, 4}}},
      {"at the table's end",
       "/" + std::to_string(tableSize),
       64,
       LongNameResult::OutsideTable,
       "",
       false,
       {{table, 4}}},
      {"not a number", "/x", 64, LongNameResult::NotLong, "", false, {}},
      {"a slash alone", "/", 64, LongNameResult::NotLong, "", false, {}},
      {"digits then more", "/4a", 64, LongNameResult::NotLong, "", false, {}},
      {"a short name", ".text", 64, LongNameResult::NotLong, "", false, {}},
  };
  for (const auto& c : cases) {
    SectionHeader entry = parsed.headers.sections[0];
    for (uint32_t i = 0; i < kSectionNameSize; ++i) {
      entry.name[i] = i < c.field.size() ? static_cast<uint8_t>(c.field[i]) : 0;
    }
    SparseFile file = SparseOf(bytes, bytes.size());
    uint8_t name[64] = {};
    uint32_t length = 99;
    bool cut = false;
    EXPECT_EQ(ReadLongSectionName(file.Source(), parsed.headers, entry, name, c.capacity, &length, &cut),
              c.result)
        << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name), length), c.text) << c.name;
    EXPECT_EQ(cut, c.cut) << c.name;
    EXPECT_EQ(file.reads, c.reads) << c.name;
  }

  PeHeaders noSymbols = parsed.headers;
  noSymbols.pointerToSymbolTable = 0;
  SparseFile file = SparseOf(bytes, bytes.size());
  SectionHeader entry = parsed.headers.sections[0];
  entry.name[0] = '/';
  entry.name[1] = '4';
  uint8_t name[64];
  uint32_t length = 0;
  bool cut = false;
  EXPECT_EQ(ReadLongSectionName(file.Source(), noSymbols, entry, name, 64, &length, &cut),
            LongNameResult::OutsideTable);
  EXPECT_TRUE(file.reads.empty());
  file.failAll = true;
  EXPECT_EQ(ReadLongSectionName(file.Source(), parsed.headers, entry, name, 64, &length, &cut),
            LongNameResult::ReadError);
}

// One rule for the held image and for parsed entries.
TEST(FindSectionInHeaders, GivesFindSectionsAnswerOnEveryCaseOfTheSharedTable) {
  for (const MappingCase& c : MappingCases()) {
    const ParsedHeaders parsed(c.layout);
    ASSERT_EQ(parsed.result, HeaderReadResult::Whole) << c.name;
    const SectionMatch match =
        FindSectionInHeaders(parsed.headers.sections, parsed.headers.table.count, c.value, c.from);
    EXPECT_EQ(match.found, c.found) << c.name;
    EXPECT_EQ(match.result, c.found ? c.result : 0) << c.name;
    EXPECT_EQ(match.index, c.found ? c.index : 0) << c.name;
  }
}

}  // namespace
