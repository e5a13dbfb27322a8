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

// A PeImage over bytes, as a load would hold it.
PeImage ImageOver(std::vector<uint8_t>& bytes);

// A PE32+ image: magic 0x20B, a 240-byte optional header, ImageBase 0x140000000, two sections,
// SizeOfHeaders 0x400, SizeOfImage 0x3000.
PeLayout Pe32PlusLayout();

// The image of the mapping examples: e_lfanew 0x80, ImageBase 0x400000, length 0x2200, three sections,
// SizeOfHeaders 0x400, SizeOfImage 0x6000.
PeLayout SampleLayout();
