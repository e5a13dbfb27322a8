// The PE image model: the held copy of one loaded file, the signature test, and the two mappings
// between raw file offsets and RVAs through the section table. Pure functions of bytes in memory.
#pragma once

#include <cstdint>

struct PeImage {
  uint8_t* bytes;      // private copy of the whole file; present exactly when an image is held
  uint32_t size;       // length of bytes, the file's length
  uint32_t imageBase;  // read once from bytes at load
};

// The one held image of the process; empty at start.
extern PeImage g_heldImage;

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

// Raw file offset to RVA through the first section whose raw range holds it; 0 when none does.
uint32_t RawOffsetToRva(const PeImage& image, uint32_t rawOffset);

// RVA to raw file offset through the first section whose RVA range holds it; 0 when none does.
uint32_t RvaToRawOffset(const PeImage& image, uint32_t rva);
