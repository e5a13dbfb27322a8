// Which structures hold a value, innermost first: on fixtures built byte by byte and read by
// ReadPeHeaders, each answer written as the chain of words with the value's offset inside each, and on
// Wine's builtin DLLs.
#include "pe/structure_place.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/parsed_headers.h"
#include "tests/support/pe_builder.h"
#include "tests/support/windows_path.h"

namespace {

constexpr MapFrom kRaw = MapFrom::RawOffset;
constexpr MapFrom kRva = MapFrom::Rva;

// A structure as the companion's plain line will name it: word[index]+0xOFFSET.
std::string Named(const HoldingStructure& s) {
  std::string name = StructureWord(s.kind);
  if (s.kind == StructureKind::DataDirectoryEntry) {
    name += std::string("[") + DataDirectoryName(s.index) + "]";
  } else if (s.kind == StructureKind::SectionHeader) {
    name += "[" + std::to_string(s.index) + "]";
  }
  char offset[32];
  std::snprintf(offset, sizeof offset, "+0x%llX", static_cast<unsigned long long>(s.offset));
  return name + offset;
}

// Every structure that holds value, innermost first, separated by blanks; "" for none.
std::string Chain(const PeHeaders& headers, uint64_t value, MapFrom from,
                  uint64_t stringTableSize = kStringTableSizeUnknown) {
  const HoldingStructures found = FindHoldingStructures(headers, value, from, stringTableSize);
  std::string chain;
  for (uint32_t i = 0; i < found.count; ++i) {
    chain += (i == 0 ? "" : " ") + Named(found.list[i]);
  }
  return chain;
}

struct StructureCase {
  const char* name;
  uint64_t value;
  MapFrom from;
  const char* chain;
};

void ExpectChains(const PeHeaders& headers, const std::vector<StructureCase>& cases) {
  for (const StructureCase& c : cases) {
    EXPECT_EQ(Chain(headers, c.value, c.from), c.chain)
        << c.name << " (" << (c.from == kRaw ? "raw " : "RVA ") << std::hex << c.value << ")";
  }
}

// 16 directory entries, all empty but the ones given.
std::vector<DirectoryLayout> Directories(const std::vector<std::pair<uint32_t, DirectoryLayout>>& given) {
  std::vector<DirectoryLayout> directories(16, {0, 0});
  for (const auto& [index, directory] : given) {
    directories[index] = directory;
  }
  return directories;
}

// A signed-looking PE32 image: headers to 0x400 (e_lfanew 0x80, the table at 0x178), .text [400,1800)
// at RVA 1000, .rdata [1800,2000) at RVA 3000 with the import address table at its start and the
// import directory at RVA 3100, .data [2000,2200) at RVA 4000, and a certificate table in the overlay,
// [2200,2500) of a file that ends at 2600. The bound imports lie in the headers, after the table.
PeLayout SignedLayout() {
  PeLayout layout = SampleLayout();
  layout.sections[1] = {0x3000, 0x800, 0x800, 0x1800};
  layout.fileLength = 0x2600;
  layout.directories =
      Directories({{1, {0x3100, 0x3C}}, {4, {0x2200, 0x300}}, {11, {0x1F0, 0x20}}, {12, {0x3000, 0x40}}});
  return layout;
}

TEST(FindHoldingStructures, NamesEachHeaderPartByRawOffsetAndByRvaBelowTheHeadersEnd) {
  const ParsedHeaders parsed(SignedLayout());
  ASSERT_EQ(parsed.result, HeaderReadResult::Whole);
  std::vector<StructureCase> cases = {
      {"the DOS header's first byte", 0, kRaw, "dos-header+0x0"},
      {"e_lfanew", 0x3C, kRaw, "dos-header+0x3C"},
      {"the DOS stub", 0x40, kRaw, "dos-stub+0x0"},
      {"the stub's last byte", 0x7F, kRaw, "dos-stub+0x3F"},
      {"the signature", 0x80, kRaw, "pe-signature+0x0"},
      {"the file header", 0x84, kRaw, "file-header+0x0"},
      {"SizeOfOptionalHeader's high byte", 0x80 + 21, kRaw, "file-header+0x11"},
      {"the magic", 0x98, kRaw, "optional-header-standard-fields+0x0 optional-header+0x0"},
      {"BaseOfData's last byte", 0x98 + 27, kRaw,
       "optional-header-standard-fields+0x1B optional-header+0x1B"},
      {"ImageBase", 0x98 + 28, kRaw, "optional-header-windows-fields+0x0 optional-header+0x1C"},
      {"NumberOfRvaAndSizes' last byte", 0x98 + 95, kRaw,
       "optional-header-windows-fields+0x43 optional-header+0x5F"},
      {"the export entry", 0x98 + 96, kRaw, "data-directory[export]+0x0 optional-header+0x60"},
      {"the import directory's size", 0x98 + 96 + 12, kRaw,
       "data-directory[import]+0x4 optional-header+0x6C"},
      {"the certificate entry", 0x98 + 96 + 32, kRaw, "data-directory[certificate]+0x0 optional-header+0x80"},
      {"the reserved entry's last byte", 0x177, kRaw, "data-directory[reserved]+0x7 optional-header+0xDF"},
      {"the first section entry", 0x178, kRaw, "section-header[0]+0x0 section-table+0x0"},
      {"the third entry's VirtualSize", 0x178 + 80 + 8, kRaw, "section-header[2]+0x8 section-table+0x58"},
      {"the table's last byte", 0x1EF, kRaw, "section-header[2]+0x27 section-table+0x77"},
      {"after the table, in the bound imports", 0x1F0, kRaw, "bound-import-directory+0x0"},
      {"past the bound imports, in the headers", 0x210, kRaw, ""},
      {"the raw data of .text", 0x400, kRaw, ""},
  };
  // The loader maps the headers at RVA = offset: below their end an RVA names the same parts.
  const size_t rawCases = cases.size();
  for (size_t i = 0; i < rawCases; ++i) {
    if (cases[i].value < 0x400) {
      cases.push_back({cases[i].name, cases[i].value, kRva, cases[i].chain});
    }
  }
  ExpectChains(parsed.headers, cases);
}

// The import directory and the IAT by RVA and, through the section rule, by raw offset; the
// certificate table by its file pointer alone.
TEST(FindHoldingStructures, NamesTheDirectoriesByRvaAndByTheirRawBytesAndTheCertificateTableByOffset) {
  const ParsedHeaders parsed(SignedLayout());
  ASSERT_EQ(parsed.result, HeaderReadResult::Whole);
  ExpectChains(parsed.headers,
               {
                   {"the IAT's first byte", 0x3000, kRva, "import-address-table+0x0"},
                   {"the IAT's last byte", 0x303F, kRva, "import-address-table+0x3F"},
                   {"past the IAT", 0x3040, kRva, ""},
                   {"the IAT's last byte on disk", 0x183F, kRaw, "import-address-table+0x3F"},
                   {"an import descriptor's Name", 0x3100 + 0x14 + 0xC, kRva, "import-directory+0x20"},
                   {"the import directory's last byte", 0x313B, kRva, "import-directory+0x3B"},
                   {"past the import directory", 0x313C, kRva, ""},
                   {"the import directory on disk", 0x1914, kRaw, "import-directory+0x14"},
                   {"the certificate table's start", 0x2200, kRaw, "certificate-table+0x0"},
                   {"its last byte", 0x24FF, kRaw, "certificate-table+0x2FF"},
                   {"past it, in the overlay", 0x2500, kRaw, ""},
                   {"its file pointer read as an RVA, inside .text", 0x2200, kRva, ""},
                   {"the bound imports by RVA", 0x20F, kRva, "bound-import-directory+0x1F"},
                   {"past the end of the file", 0x2600, kRaw, ""},
               });
}

// Hostile directories are named only where they really lie: [RVA, RVA + Size) in 64 bits, cut at
// SizeOfImage (0x6000), nothing when the RVA or Size is 0 or the directory is not counted; overlapping
// ones each hold what they cover, the smallest first, equal ones in index order.
TEST(FindHoldingStructures, NamesHostileDirectoriesOnlyWhereTheyLie) {
  PeLayout layout = SampleLayout();
  layout.directories = Directories({
      {0, {0xFFFFF000, 0x2000}},  // wraps past 2^32 to 0x1000
      {1, {0x5000, 0xFFFFF000}},  // wraps to 0x4000, from inside the image
      {2, {0x5800, 0x1000}},      // runs past SizeOfImage
      {3, {0x3400, 0}},           // empty
      {5, {0, 0x100}},            // at RVA 0
      {6, {0x3000, 0x100}},       // overlapped by load config
      {10, {0x3040, 0x40}},
      {9, {0x3200, 0x10}},  // the same range as the bound imports
      {11, {0x3200, 0x10}},
      {15, {0x3300, 0x10}},  // reserved
  });
  ParsedHeaders parsed(layout);
  ASSERT_EQ(parsed.result, HeaderReadResult::Whole);
  ExpectChains(
      parsed.headers,
      {
          {"the wrapping export directory's start", 0xFFFFF000, kRva, ""},
          {"where it would wrap to", 0x800, kRva, ""},
          {"the wrapping import directory's start", 0x5000, kRva, "import-directory+0x0"},
          {"its last byte inside the image", 0x5FFF, kRva, "resource-directory+0x7FF import-directory+0xFFF"},
          {"below the resources", 0x57FF, kRva, "import-directory+0x7FF"},
          {"where it would wrap to", 0x1000, kRva, ""},
          {"the resources past SizeOfImage", 0x6000, kRva, ""},
          {"inside both, the smaller first", 0x5800, kRva, "resource-directory+0x0 import-directory+0x800"},
          {"the empty exception directory", 0x3400, kRva, ""},
          {"the relocations at RVA 0", 0x10, kRva, "dos-header+0x10"},
          {"the debug directory alone", 0x3010, kRva, "debug-directory+0x10"},
          {"load config inside debug", 0x3050, kRva, "load-config-directory+0x10 debug-directory+0x50"},
          {"the same range twice", 0x3205, kRva, "tls-directory+0x5 bound-import-directory+0x5"},
          {"the reserved directory", 0x3300, kRva, ""},
          {"load config by raw offset", 0x1850, kRaw, "load-config-directory+0x10 debug-directory+0x50"},
      });

  // The same fields but NumberOfRvaAndSizes 10: directory 10 and later are not there.
  layout.numberOfRvaAndSizesField = 10;
  ParsedHeaders ten(layout);
  ASSERT_EQ(ten.result, HeaderReadResult::Whole);
  ExpectChains(ten.headers, {{"load config, not counted", 0x3050, kRva, "debug-directory+0x50"},
                             {"TLS, counted", 0x3205, kRva, "tls-directory+0x5"}});

  // A certificate table that runs past the file's end is cut there: smaller than the resources it
  // overlaps, it comes first.
  PeLayout signedOver = SampleLayout();
  signedOver.directories = Directories({{2, {0x4000, 0x300}}, {4, {0x2000, 0xFFFFFFFF}}});
  const ParsedHeaders over(signedOver);
  ASSERT_EQ(over.result, HeaderReadResult::Whole);
  ExpectChains(
      over.headers,
      {{"the certificate table over .data", 0x2010, kRaw, "certificate-table+0x10 resource-directory+0x10"},
       {"the file's last byte", 0x21FF, kRaw, "certificate-table+0x1FF resource-directory+0x1FF"},
       {"the file's end", 0x2200, kRaw, ""}});

  // A file cut inside .data's raw data: past its end the section rule still maps an offset, but the
  // byte is not in the file, and no structure holds it.
  std::vector<uint8_t> cutBytes = BuildPe(signedOver);
  cutBytes.resize(0x2100);
  const ParsedHeaders cut(cutBytes);
  ASSERT_EQ(cut.result, HeaderReadResult::Whole);
  ExpectChains(cut.headers,
               {{"the cut file's last byte", 0x20FF, kRaw, "certificate-table+0xFF resource-directory+0xFF"},
                {"past the cut", 0x2150, kRaw, ""},
                {"the same by RVA", 0x4150, kRva, "resource-directory+0x150"}});
}

// MinGW's symbols and the string table after them, by raw offset: the string table's size as its field
// gives it, at least that field, or the field alone when its size is not known.
TEST(FindHoldingStructures, NamesTheCoffSymbolAndStringTables) {
  const PeLayout layout = SampleLayout();
  std::vector<uint8_t> bytes = BuildPe(layout);
  AddStringTable(&bytes, layout, 4, {"abcdefghijklmnopqrstuvwxyz"});  // symbols at 0x2200, strings 0x2248
  bytes.resize(bytes.size() + 0x10, 0);                               // something after them
  const ParsedHeaders parsed(bytes);
  ASSERT_EQ(parsed.result, HeaderReadResult::Whole);
  const uint64_t size = 4 + 27;
  const struct {
    const char* name;
    uint64_t value;
    uint64_t stringTableSize;
    const char* chain;
  } cases[] = {
      {"the first symbol", 0x2200, size, "coff-symbol-table+0x0"},
      {"the last symbol's last byte", 0x2247, size, "coff-symbol-table+0x47"},
      {"the string table's size", 0x2248, size, "coff-string-table+0x0"},
      {"the last string's zero", 0x2248 + size - 1, size, "coff-string-table+0x1E"},
      {"past the string table", 0x2248 + size, size, ""},
      {"its size unknown: the size field", 0x224B, kStringTableSizeUnknown, "coff-string-table+0x3"},
      {"its size unknown: past the size field", 0x224C, kStringTableSizeUnknown, ""},
      {"a size of 2 still has its field", 0x224B, 2, "coff-string-table+0x3"},
      {"a size past the file's end", 0x2248 + size + 0xF, 0xFFFFFFFF, "coff-string-table+0x2E"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Chain(parsed.headers, c.value, kRaw, c.stringTableSize), c.chain) << c.name;
    EXPECT_EQ(Chain(parsed.headers, c.value, kRva, c.stringTableSize), "") << c.name << ", as an RVA";
  }
  PeHeaders noSymbols = parsed.headers;
  noSymbols.pointerToSymbolTable = 0;
  EXPECT_EQ(Chain(noSymbols, 0x2248, kRaw, size), "") << "PointerToSymbolTable 0: no tables";
}

// The most structures one value can lie in, kMaxHoldingStructures: NT headers at e_lfanew 4 inside the
// DOS header, the section table at e_lfanew + 24 inside both, 14 RVA directories, the certificate table
// and the symbols all over the start of the file, which the header mapping gives as RVAs.
TEST(FindHoldingStructures, HoldsAtMostTheBoundAndAllOfThem) {
  PeLayout layout;
  layout.lfanew = 4;
  layout.optionalHeaderSize = 0;
  layout.sizeOfHeaders = 0x400;
  layout.sizeOfImage = 0x2000;
  layout.fileLength = 0x3000;
  layout.sections = {{0x1000, 0x200, 0x200, 0x400}};
  std::vector<DirectoryLayout> all;
  for (uint32_t i = 0; i < 16; ++i) {
    all.push_back({1, 0x1000 + i});  // sizes apart, so that the order is by size
  }
  layout.directories = all;
  std::vector<uint8_t> bytes = BuildPe(layout);
  PutLe32(&bytes, 4 + 12, 1);     // PointerToSymbolTable
  PutLe32(&bytes, 4 + 16, 1000);  // NumberOfSymbols
  const ParsedHeaders parsed(bytes);
  ASSERT_EQ(parsed.result, HeaderReadResult::Whole);
  const HoldingStructures found = FindHoldingStructures(parsed.headers, 0x30, kRaw, kStringTableSizeUnknown);
  ASSERT_EQ(found.count, kMaxHoldingStructures);
  EXPECT_EQ(Chain(parsed.headers, 0x30, kRaw),
            "optional-header-standard-fields+0x14 section-header[0]+0x14 section-table+0x14 dos-header+0x30 "
            "optional-header+0x14 "
            "export-directory+0x2F import-directory+0x2F resource-directory+0x2F exception-directory+0x2F "
            "certificate-table+0x2F base-relocation-directory+0x2F debug-directory+0x2F "
            "architecture-directory+0x2F global-pointer-directory+0x2F tls-directory+0x2F "
            "load-config-directory+0x2F bound-import-directory+0x2F import-address-table+0x2F "
            "delay-import-directory+0x2F clr-header+0x2F coff-symbol-table+0x2F");
}

// The words are what the companion prints: one for each kind, free of white space, none twice.
TEST(StructureWord, GivesEachKindOneWordAndEachDirectoryOneName) {
  std::set<std::string> words;
  for (uint32_t k = 0; k < kStructureKindCount; ++k) {
    const std::string word = StructureWord(static_cast<StructureKind>(k));
    EXPECT_EQ(word.find_first_of(" \t\n[]+"), std::string::npos) << word;
    EXPECT_TRUE(words.insert(word).second) << word;
  }
  EXPECT_EQ(StructureWord(StructureKind::DosHeader), std::string("dos-header"));
  EXPECT_EQ(StructureWord(StructureKind::CoffStringTable), std::string("coff-string-table"));
  const char* expected[] = {
      "export",          "import",       "resource",     "exception",      "certificate",
      "base-relocation", "debug",        "architecture", "global-pointer", "tls",
      "load-config",     "bound-import", "iat",          "delay-import",   "clr",
      "reserved"};
  for (uint32_t i = 0; i < kMaxDataDirectories; ++i) {
    EXPECT_EQ(DataDirectoryName(i), std::string(expected[i])) << i;
  }
  EXPECT_EQ(StructureWord(DataDirectoryKind(1)), std::string("import-directory"));
  EXPECT_EQ(StructureWord(DataDirectoryKind(4)), std::string("certificate-table"));
  EXPECT_EQ(StructureWord(DataDirectoryKind(12)), std::string("import-address-table"));
  EXPECT_EQ(StructureWord(DataDirectoryKind(14)), std::string("clr-header"));
}

// --- Wine's builtin DLLs, read where their headers lie.

bool ReadFile(void* context, uint64_t offset, uint8_t* buffer, uint32_t length, uint32_t* got) {
  std::FILE* file = static_cast<std::FILE*>(context);
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) {
    return false;
  }
  *got = static_cast<uint32_t>(std::fread(buffer, 1, length, file));
  return !std::ferror(file);
}

// Each directory counted is named at its first and last byte as cut, and not past it, by RVA and, where
// the section rule maps its first byte back, by raw offset; or it lies past SizeOfImage and is named
// nowhere. Each byte of the headers up to the table's end lies in a header part.
TEST(FindHoldingStructures, NamesEveryDirectoryOfWinesBuiltinsWhereItLies) {
  const char* folders[] = {"/usr/lib/i386-linux-gnu/wine/i386-windows",
                           "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"};
  uint32_t files = 0;
  uint32_t named = 0;
  for (const char* folder : folders) {
#ifdef _WIN32
    const std::filesystem::path path = ToWindowsPath(folder);
#else
    const std::filesystem::path path = folder;
#endif
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(path, error)) {
      if (item.path().extension() != ".dll") {
        continue;
      }
      std::FILE* file = std::fopen(item.path().string().c_str(), "rb");
      ASSERT_NE(file, nullptr) << item.path();
      PeHeaders headers = {};
      const HeaderReadResult result = ReadPeHeaders(
          {file, static_cast<uint64_t>(std::filesystem::file_size(item.path())), ReadFile}, &headers);
      std::fclose(file);
      if (result != HeaderReadResult::Whole) {
        continue;  // a few builtins are not PE files
      }
      ++files;
      const std::string name = item.path().filename().string();
      const uint64_t tableEnd = headers.table.start + 40 * headers.table.count;
      for (uint64_t offset = 0; offset < tableEnd; ++offset) {
        ASSERT_GT(FindHoldingStructures(headers, offset, kRaw, kStringTableSizeUnknown).count, 0u)
            << name << " " << offset;
      }
      for (uint32_t i = 0; i < headers.directoryCount; ++i) {
        const DataDirectory& d = headers.directories[i];
        if (i == 4 || i == 15 || d.virtualAddress == 0 || d.size == 0) {
          continue;
        }
        const StructureKind kind = DataDirectoryKind(i);
        auto offsetIn = [&](uint64_t value, MapFrom from) -> int64_t {
          const HoldingStructures found =
              FindHoldingStructures(headers, value, from, kStringTableSizeUnknown);
          for (uint32_t s = 0; s < found.count; ++s) {
            if (found.list[s].kind == kind) {
              return static_cast<int64_t>(found.list[s].offset);
            }
          }
          return -1;
        };
        if (d.virtualAddress >= headers.sizeOfImage) {
          EXPECT_EQ(offsetIn(d.virtualAddress, kRva), -1) << name << " directory " << i;
          continue;
        }
        const uint64_t end = std::min<uint64_t>(uint64_t{d.virtualAddress} + d.size, headers.sizeOfImage);
        EXPECT_EQ(offsetIn(d.virtualAddress, kRva), 0) << name << " directory " << i;
        EXPECT_EQ(offsetIn(end - 1, kRva), static_cast<int64_t>(end - 1 - d.virtualAddress)) << name << i;
        EXPECT_EQ(offsetIn(end, kRva), -1) << name << " directory " << i;
        const SectionMatch raw =
            FindSectionInHeaders(headers.sections, headers.table.count, d.virtualAddress, kRva);
        if (raw.found && raw.result < headers.fileSize) {
          EXPECT_EQ(offsetIn(raw.result, kRaw), 0) << name << " directory " << i << " on disk";
        }
        ++named;
      }
      FreePeHeaders(&headers);
    }
  }
  if (files == 0) {
    GTEST_SKIP() << "no Wine builtins here";
  }
  EXPECT_GT(named, files) << "the builtins have their exports, imports and more";
}

}  // namespace
