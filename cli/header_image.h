// What the companion holds of a file: the bytes of its headers, from the start of the file to the end
// of the section table. Pure functions of bytes in memory.
#pragma once

#include <cstdint>

#include "pe_image.h"

// The reason for a verdict other than Whole, in English, as the error message says it.
const char* HeaderVerdictText(HeaderVerdict verdict);

struct HeaderImage {
  PeImage image;       // the header bytes; image.imageBase is the 32-bit field of a PE32 image
  uint64_t imageBase;  // 64 bits at e_lfanew + 0x30 for PE32+, else the 32-bit field
  bool pe32Plus;
  SectionTable table;
};

// The image over headers that JudgeHeaders found Whole; the bytes stay the caller's.
HeaderImage HeaderImageOver(uint8_t* bytes, uint32_t length);
