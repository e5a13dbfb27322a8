/*
 * Answers layout questions from parsed headers alone, reading no file bytes. LaidOutAsMapped
 * judges which layout a file has. For a mapped file, FindSectionInMapped looks for the owning
 * entry, and PlaceInMapped classifies a value only after that search fails, since it never looks
 * at the sections itself. FileRangeOfRvas serves both layouts.
 */
#include "pe/mapped_layout.h"

#include "pe/pe_format.h"

uint64_t RoundUpTo(uint64_t size, uint32_t alignment) {
  // Rounds 0x1001 at alignment 0x1000 to 0x2000; an exact multiple, 0 included, stays as it is.
  return alignment == 0 ? size : (size + alignment - 1) / alignment * alignment;
}

LoadedExtent LoadedExtentOf(const SectionHeader& entry, uint32_t sectionAlignment) {
  // A start of 0xFFFFF000 with 0x2000 rounded bytes ends at 0x100001000, which the next line cuts
  // to 0x100000000.
  const uint64_t end = entry.virtualAddress + RoundUpTo(LoadedSize(entry), sectionAlignment);
  return {entry.virtualAddress, end < kTwoTo32 ? end : kTwoTo32};
}

MappedMatch FindSectionInMapped(const PeHeaders& headers, uint32_t sectionAlignment, uint64_t rva) {
  for (uint32_t i = 0; i < headers.table.count; ++i) {
    const LoadedExtent extent = LoadedExtentOf(headers.sections[i], sectionAlignment);
    if (extent.start <= rva && rva < extent.end) {
      return {true, i};
    }
  }
  return {false, 0};
}

Place PlaceInMapped(const PeHeaders& headers, uint32_t sectionAlignment, uint64_t value) {
  if (headers.fileSize != kUnknownSourceSize && value >= headers.fileSize) {
    return Place::PastEndOfFile;
  }
  if (value >= headers.sizeOfImage) {
    return Place::PastSizeOfImage;
  }
  if (value < RoundUpTo(HeadersEnd(headers), sectionAlignment)) {
    return Place::Headers;
  }
  return Place::Gap;
}

bool LaidOutAsMapped(const PeHeaders& headers, uint32_t sectionAlignment) {
  // With SizeOfImage 0x4800 and alignment 0x1000, file sizes 0x4800 and 0x5000 pass.
  if (headers.fileSize == kUnknownSourceSize || headers.sizeOfImage == 0 ||
      (headers.fileSize != headers.sizeOfImage &&
       headers.fileSize != RoundUpTo(headers.sizeOfImage, sectionAlignment))) {
    return false;
  }
  bool layoutsDiffer = false;
  for (uint32_t i = 0; i < headers.table.count && !layoutsDiffer; ++i) {
    const SectionHeader& entry = headers.sections[i];
    layoutsDiffer = RangeHoldsValues(EntryRange(entry, MapFrom::RawOffset)) &&
                    entry.pointerToRawData != entry.virtualAddress;
  }
  return layoutsDiffer && RawDataEnd(headers) < headers.fileSize;
}

bool FileRangeOfRvas(const PeHeaders& headers, FileLayout layout, uint32_t rva, uint32_t size,
                     uint64_t* offset) {
  if (headers.fileSize == kUnknownSourceSize || size == 0) {
    return false;
  }
  // In 32 bits, 0xFFFFF000 + 0x2000 would wrap to 0x1000 and pass the end checks below.
  const uint64_t end = uint64_t{rva} + size;
  if (layout == FileLayout::Mapped) {
    *offset = rva;
    return end <= headers.fileSize;
  }
  const SectionMatch match = FindSectionInHeaders(headers.sections, headers.table.count, rva, MapFrom::Rva);
  if (!match.found) {
    return false;
  }
  const SectionRange decider = EntryRange(headers.sections[match.index], MapFrom::Rva);
  if (end > decider.end) {
    return false;  // the decider's range does not wrap, since it holds rva
  }
  for (uint32_t i = 0; i < match.index; ++i) {
    const SectionRange earlier = EntryRange(headers.sections[i], MapFrom::Rva);
    // For RVAs [0x1000, 0x1200), an earlier entry starting at 0x1100 doesn't hold rva but would
    // decide the bytes from 0x1100 on.
    if (RangeHoldsValues(earlier) && earlier.start < end && rva < earlier.end) {
      return false;
    }
  }
  *offset = match.result;
  // *offset is already written when this is false, so only the return value tells whether it
  // counts.
  return match.result + uint64_t{size} <= headers.fileSize;
}
