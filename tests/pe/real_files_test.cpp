// The export table and the evidence rule on real PE files that no one here wrote: Wine's builtins and
// systemd-boot's EFI images, where they are installed (Debian's wine32 and systemd-boot-efi). Every
// export directory among them reads whole, every export is found at its own RVA, no file is taken for a
// dump, and the dumps of Wine's kernel32 and user32, laid out at their RVAs, are, with the same exports.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pe/exports.h"
#include "pe/mapped_layout.h"
#include "pe/pe_headers.h"
#include "tests/support/pe_builder.h"
#include "tests/support/windows_path.h"

namespace {

const char* const kFolders[] = {
    "/usr/lib/i386-linux-gnu/wine/",
    "/usr/lib/x86_64-linux-gnu/wine/",
    "/usr/lib/systemd/boot/efi/",
};
const char kWineModules[] = "/usr/lib/i386-linux-gnu/wine/i386-windows/";

// A path as this test program opens it: under Wine, the Linux file system is drive Z:.
std::string Native(const std::string& path) {
#ifdef _WIN32
  return ToWindowsPath(path);
#else
  return path;
#endif
}

// A file read where its bytes lie, as the companion reads one: only the headers and the directory.
struct OpenFile {
  std::FILE* file;
  uint64_t size;
};

bool ReadFileAt(void* context, uint64_t offset, uint8_t* buffer, uint32_t length, uint32_t* got) {
  OpenFile* open = static_cast<OpenFile*>(context);
  if (std::fseek(open->file, static_cast<long>(offset), SEEK_SET) != 0) {
    return false;
  }
  *got = static_cast<uint32_t>(std::fread(buffer, 1, length, open->file));
  return !std::ferror(open->file);
}

// The first bytes of the file at path (its headers are within them), or all of it.
std::vector<uint8_t> ReadStart(OpenFile* open, uint64_t length) {
  std::vector<uint8_t> bytes(open->size < length ? open->size : length);
  uint32_t got = 0;
  if (!ReadFileAt(open, 0, bytes.data(), static_cast<uint32_t>(bytes.size()), &got)) {
    bytes.clear();
  }
  bytes.resize(got);
  return bytes;
}

// The optional header's fields below lie in the first 4 KiB of Wine's and systemd-boot's files.
constexpr uint64_t kHeadersRead = 0x1000;

uint32_t Le32(const std::vector<uint8_t>& bytes, uint64_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = value << 8 | (at + i < bytes.size() ? bytes[at + i] : 0);
  }
  return value;
}

// The optional header's fields that the header view does not hold yet: SectionAlignment, and the export
// directory's entry (the first data directory), 0 where NumberOfRvaAndSizes leaves it out.
struct OptionalFields {
  uint32_t sectionAlignment;
  uint32_t exportRva;
  uint32_t exportSize;
};

OptionalFields ReadOptionalFields(const std::vector<uint8_t>& bytes, const PeHeaders& headers) {
  const uint64_t optional = uint64_t{headers.table.lfanew} + 24;
  const uint64_t directories = optional + (headers.pe32Plus ? 112 : 96);
  const bool hasExports = Le32(bytes, directories - 4) >= 1;
  return {Le32(bytes, optional + 32), hasExports ? Le32(bytes, directories) : 0,
          hasExports ? Le32(bytes, directories + 4) : 0};
}

std::vector<SectionLayout> SectionsOf(const PeHeaders& headers) {
  std::vector<SectionLayout> sections;
  for (uint32_t i = 0; i < headers.table.count; ++i) {
    const SectionHeader& e = headers.sections[i];
    sections.push_back({e.virtualAddress, e.virtualSize, e.sizeOfRawData, e.pointerToRawData});
  }
  return sections;
}

// Each export at its own RVA, and the byte before it belongs to the export before.
void ExpectEveryExportAtItsRva(const ExportTable& table, const std::string& file) {
  for (uint32_t i = 0; i < table.count; ++i) {
    const ExportEntry& e = table.entries[i];
    const ExportLookup at = FindExportBefore(table, e.rva);
    ASSERT_TRUE(at.found) << file << " #" << e.ordinal;
    EXPECT_EQ(at.offset, 0u) << file << " #" << e.ordinal;
    EXPECT_EQ(at.ordinal, e.ordinal) << file;
    const ExportLookup before = FindExportBefore(table, e.rva - 1);
    EXPECT_EQ(before.found, i > 0) << file << " #" << e.ordinal;
    if (i > 0) {
      EXPECT_EQ(before.ordinal, table.entries[i - 1].ordinal) << file;
      EXPECT_EQ(before.offset, e.rva - 1 - table.entries[i - 1].rva) << file;
    }
  }
}

// The table as text, entry by entry, to compare two readings.
std::string Listing(const ExportTable& table) {
  std::string listing;
  for (uint32_t i = 0; i < table.count; ++i) {
    const ExportEntry& e = table.entries[i];
    listing += std::to_string(e.rva) + " #" + std::to_string(e.ordinal) + " " +
               std::string(table.directory + e.nameAt, table.directory + e.nameAt + e.nameLength) + "\n";
  }
  return listing;
}

TEST(RealFiles, ReadEveryExportDirectoryAndAreNeverTakenForDumps) {
  uint32_t files = 0;
  uint32_t tables = 0;
  uint32_t forwarders = 0;
  for (const char* folder : kFolders) {
    std::error_code error;
    if (!std::filesystem::is_directory(Native(folder), error)) {
      continue;
    }
    for (const auto& item : std::filesystem::recursive_directory_iterator(Native(folder), error)) {
      if (!item.is_regular_file()) {
        continue;
      }
      const std::string name = item.path().string();
      OpenFile open = {std::fopen(name.c_str(), "rb"), static_cast<uint64_t>(item.file_size())};
      ASSERT_NE(open.file, nullptr) << name;
      const ByteSource source = {&open, open.size, ReadFileAt};
      const std::vector<uint8_t> bytes = ReadStart(&open, kHeadersRead);
      PeHeaders headers;
      if (ReadPeHeaders(source, &headers) != HeaderReadResult::Whole) {
        std::fclose(open.file);
        continue;  // not a PE file (Wine's Unix libraries, the ELF stub)
      }
      ++files;
      const OptionalFields fields = ReadOptionalFields(bytes, headers);
      EXPECT_FALSE(LaidOutAsMapped(headers, fields.sectionAlignment)) << name;
      ExportTable table;
      const ExportReadResult result =
          ReadExportTable(source, headers, FileLayout::OnDisk, fields.exportRva, fields.exportSize, &table);
      if (result == ExportReadResult::Read) {
        ++tables;
        forwarders += table.forwarders;
        EXPECT_EQ(table.bytesRead, fields.exportSize) << name;
        ExpectEveryExportAtItsRva(table, name);
        FreeExportTable(&table);
      } else {
        EXPECT_EQ(result, ExportReadResult::NoDirectory) << name << ": " << ExportReadWord(result);
      }
      FreePeHeaders(&headers);
      std::fclose(open.file);
    }
  }
  if (files == 0) {
    GTEST_SKIP() << "neither Wine's builtins nor systemd-boot's EFI images are installed";
  }
  // Wine's builtins hold hundreds of export tables, and forwarders among them.
  EXPECT_GT(tables, files / 2);
  EXPECT_GT(forwarders, 0u);
}

TEST(RealFiles, DumpsOfWineModulesAreTakenForDumpsWithTheSameExports) {
  for (const char* module : {"kernel32.dll", "user32.dll"}) {
    const std::string path = Native(std::string(kWineModules) + module);
    std::error_code error;
    OpenFile open = {std::fopen(path.c_str(), "rb"), std::filesystem::file_size(path, error)};
    if (open.file == nullptr) {
      GTEST_SKIP() << path << " is not installed (Debian's wine32)";
    }
    const std::vector<uint8_t> file = ReadStart(&open, open.size);
    std::fclose(open.file);
    PeHeaders headers;
    ASSERT_EQ(ReadPeHeaders(MemoryByteSource(file.data(), file.size()), &headers), HeaderReadResult::Whole);
    const OptionalFields fields = ReadOptionalFields(file, headers);
    const std::vector<uint8_t> dump =
        LaidOutAsLoaded(file, headers.sizeOfHeaders, headers.sizeOfImage, SectionsOf(headers));
    PeHeaders dumpHeaders;
    const ByteSource dumpSource = MemoryByteSource(dump.data(), dump.size());
    ASSERT_EQ(ReadPeHeaders(dumpSource, &dumpHeaders), HeaderReadResult::Whole);
    EXPECT_FALSE(LaidOutAsMapped(headers, fields.sectionAlignment)) << module;
    EXPECT_TRUE(LaidOutAsMapped(dumpHeaders, fields.sectionAlignment)) << module;
    ExportTable onDisk;
    ExportTable mapped;
    ASSERT_EQ(ReadExportTable(MemoryByteSource(file.data(), file.size()), headers, FileLayout::OnDisk,
                              fields.exportRva, fields.exportSize, &onDisk),
              ExportReadResult::Read);
    ASSERT_EQ(ReadExportTable(dumpSource, dumpHeaders, FileLayout::Mapped, fields.exportRva,
                              fields.exportSize, &mapped),
              ExportReadResult::Read);
    EXPECT_GT(onDisk.count, 100u) << module;
    EXPECT_EQ(Listing(mapped), Listing(onDisk)) << module;
    FreeExportTable(&onDisk);
    FreeExportTable(&mapped);
    FreePeHeaders(&headers);
    FreePeHeaders(&dumpHeaders);
  }
}

}  // namespace
