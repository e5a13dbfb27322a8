// Builds small PE images byte by byte, for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pe/pe_image.h"

struct SectionLayout {
  uint32_t virtualAddress;
  uint32_t virtualSize;
  uint32_t sizeOfRawData;
  uint32_t pointerToRawData;
};

// One data directory: an RVA and a size (for the certificate table, directory 4, a file offset).
struct DirectoryLayout {
  uint32_t virtualAddress;
  uint32_t size;
};

struct PeLayout {
  uint32_t lfanew = 0x80;
  uint64_t imageBase = 0x400000;      // 32 bits at e_lfanew + 0x34 in PE32, 64 bits at + 0x30 in PE32+
  uint16_t optionalMagic = 0x10B;     // PE32
  uint16_t optionalHeaderSize = 224;  // SizeOfOptionalHeader; the section table follows the header
  uint32_t fileLength = 0;            // the image is at least long enough for its section table
  uint32_t sizeOfImage = 0;           // at e_lfanew + 24 + 56, in both forms
  uint32_t sizeOfHeaders = 0;         // at e_lfanew + 24 + 60
  uint32_t sectionAlignment = 0;      // at e_lfanew + 24 + 32, in both forms
  uint32_t fileAlignment = 0;         // at e_lfanew + 24 + 36
  std::vector<SectionLayout> sections;
  int numberOfSectionsField = -1;  // -1: the number of sections given
  // From e_lfanew + 24 + 96 (PE32) or + 112 (PE32+), after NumberOfRvaAndSizes; written where the file
  // has room for them, before the section table, which overlays them where it starts early.
  std::vector<DirectoryLayout> directories;
  int numberOfRvaAndSizesField = -1;  // -1: the number of directories given
};

constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32OptionalHeaderSize = 224;
constexpr uint16_t kPe32PlusOptionalHeaderSize = 240;

// Offset of the section table in an image built from layout.
uint32_t SectionTableOffset(const PeLayout& layout);

// Offset of data directory index's entry in an image built from layout.
uint32_t DataDirectoryOffset(const PeLayout& layout, uint32_t index);

std::vector<uint8_t> BuildPe(const PeLayout& layout);

void PutLe16(std::vector<uint8_t>* bytes, uint32_t position, uint16_t value);
void PutLe32(std::vector<uint8_t>* bytes, uint32_t position, uint32_t value);

// Appends a COFF symbol table of symbolCount (zeroed) records and the string table after it, holding
// names, to the end of bytes, and points PointerToSymbolTable and NumberOfSymbols at them. Gives each
// name's offset in the string table, as a long section name "/N" gives it.
std::vector<uint32_t> AddStringTable(std::vector<uint8_t>* bytes, const PeLayout& layout,
                                     uint32_t symbolCount, const std::vector<std::string>& names);

// Writes text (at most 8 bytes, zero-padded) into the name field of entry index.
void PutSectionName(std::vector<uint8_t>* bytes, const PeLayout& layout, uint32_t index,
                    const std::string& text);

// One function of an export directory: its RVA, or with a forwarder text ("DLL.Name"), a forwarder whose
// RVA is where that text is written, inside the directory.
struct ExportedFunction {
  uint32_t rva;
  std::string forwarder;
};

// A name of an export directory, and the index in the functions of the function it names.
struct ExportName {
  std::string name;
  uint16_t index;
};

struct ExportSpec {
  uint32_t base = 1;
  std::vector<ExportedFunction> functions;  // by index: ordinal base + index
  std::vector<ExportName> names;            // in AddressOfNames' order
};

// Where PutExportDirectory wrote each part, for the tests that spoil one.
struct ExportDirectoryPlace {
  uint32_t rva;     // the directory's
  uint32_t size;    // up to the end of its last text
  uint32_t offset;  // the directory's raw offset
  uint32_t functionsRva;
  uint32_t namesRva;
  uint32_t ordinalsRva;
  std::vector<uint32_t> nameRvas;  // each name's, in spec.names' order
};

// Writes an export directory at rva as linkers lay it out: the 40-byte IMAGE_EXPORT_DIRECTORY, then
// AddressOfFunctions, AddressOfNames and AddressOfNameOrdinals, then the names and the forwarder texts,
// each with its zero. The section of layout whose raw data holds rva holds all of it; bytes grow to it.
ExportDirectoryPlace PutExportDirectory(std::vector<uint8_t>* bytes, const PeLayout& layout, uint32_t rva,
                                        const ExportSpec& spec);

// The image the loader would lay out from file (a memory dump of it): SizeOfImage bytes, the first
// sizeOfHeaders of the file at 0, and each section's raw data, as far as its VirtualSize (SizeOfRawData
// when 0) and the file reach, at its VirtualAddress; zeros elsewhere.
std::vector<uint8_t> LaidOutAsLoaded(const std::vector<uint8_t>& file, uint32_t sizeOfHeaders,
                                     uint32_t sizeOfImage, const std::vector<SectionLayout>& sections);

// A PeImage over bytes, as a load would hold it.
PeImage ImageOver(std::vector<uint8_t>& bytes);

// A PE32+ image: magic 0x20B, a 240-byte optional header, ImageBase 0x140000000, two sections,
// SizeOfHeaders 0x400, SizeOfImage 0x3000.
PeLayout Pe32PlusLayout();

// The image of the mapping examples: e_lfanew 0x80, ImageBase 0x400000, length 0x2200, three sections,
// SizeOfHeaders 0x400, SizeOfImage 0x6000.
PeLayout SampleLayout();
