// The window's reader, the PE image model: the record of one file's bytes in memory, the header checks,
// and the two mappings between raw file offsets and RVAs through the section table (pe/README.md says
// how it differs from the companion's header view, pe_headers.h). Pure functions of bytes in memory,
// with no state: the window's one held image is the loading code's (engine/image_loading.h).
#pragma once

#include <cstdint>

#include "pe/section_rule.h"

struct PeImage {
  uint8_t* bytes;      // private copy of the whole file; present exactly when an image is held
  uint32_t size;       // length of bytes, the file's length
  uint32_t imageBase;  // read once from bytes at load
};

// Optional-header magic of a PE32+ (64-bit) image.
constexpr uint16_t kPe32PlusMagic = 0x20B;

// True when the buffer starts with "MZ" and the 32 bits at e_lfanew are "PE\0\0".
bool IsPeFile(const uint8_t* bytes, uint32_t length);

// ImageBase, the 32 bits at e_lfanew + 0x34; 0 when the buffer is too short for it.
uint32_t ReadImageBase(const uint8_t* bytes, uint32_t length);

// True when the 32 bits of ImageBase lie inside the buffer.
bool HoldsImageBase(const uint8_t* bytes, uint32_t length);

// True when the optional-header magic (16 bits at e_lfanew + 24) marks a PE32+ image.
bool IsPe32PlusImage(const uint8_t* bytes, uint32_t length);

// False when the buffer is too short for e_lfanew, NumberOfSections or SizeOfOptionalHeader.
bool LocateSectionTable(const uint8_t* bytes, uint32_t length, SectionTable* table);

// Entry index of the table; false when index is not below count or the entry's fields are not wholly
// inside the buffer.
bool ReadMappedFields(const uint8_t* bytes, uint32_t length, const SectionTable& table, uint32_t index,
                      MappedFields* entry);

// The rule (section_rule.h) over the held image's table, each entry read from the buffer as the walk
// reaches it: a table that the file's end cuts short ends the walk there, with no match.
SectionMatch FindSectionInImage(const PeImage& image, uint32_t value, MapFrom from);

// Raw file offset to RVA through the first section whose raw range holds it; 0 when none does.
uint32_t RawOffsetToRva(const PeImage& image, uint32_t rawOffset);

// RVA to raw file offset through the first section whose RVA range holds it; 0 when none does.
uint32_t RvaToRawOffset(const PeImage& image, uint32_t rva);
