// Where the fields that this library reads lie in a PE file: one copy of the positions, for the checks
// and mappings over a held image (pe_image.cpp) and for the view read where the headers lie
// (pe_headers.cpp); no file outside this library includes it. Positions and distances are 64-bit, so
// that a distance added to a 32-bit field such as e_lfanew cannot wrap back into the file.
#pragma once

#include <cstdint>

constexpr uint16_t kDosMagic = 0x5A4D;         // "MZ"
constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr uint32_t kDosHeaderSize = 0x40;
constexpr uint64_t kLfanewAt = 0x3C;
constexpr uint64_t kTwoTo32 = uint64_t{1} << 32;

// Distances from e_lfanew. The signature (4) and IMAGE_FILE_HEADER (20) come first; the optional header
// follows them, and the section table follows the optional header, whatever its size, as the loader's
// IMAGE_FIRST_SECTION finds it.
constexpr uint64_t kPeSignatureSize = 4;  // where IMAGE_FILE_HEADER starts
constexpr uint64_t kNumberOfSectionsAt = 6;
constexpr uint64_t kPointerToSymbolTableAt = 12;
constexpr uint64_t kNumberOfSymbolsAt = 16;
constexpr uint64_t kSizeOfOptionalHeaderAt = 20;
constexpr uint64_t kFileHeaderEnd = 24;  // where the optional header starts
constexpr uint64_t kOptionalMagicAt = 24;
constexpr uint64_t kPe32PlusImageBaseAt = 0x30;  // 64 bits, ending where the PE32 field ends
constexpr uint64_t kImageBaseAt = 0x34;
constexpr uint64_t kImageBaseEnd = 0x38;
constexpr uint64_t kSectionAlignmentAt = 24 + 32;  // the same in both forms of the optional header
constexpr uint64_t kFileAlignmentAt = 24 + 36;
constexpr uint64_t kSizeOfImageAt = 24 + 56;
constexpr uint64_t kSizeOfHeadersAt = 24 + 60;
constexpr uint32_t kSizeOfHeadersEnd = 24 + 64;
// The standard fields end where BaseOfData would end in PE32; PE32+ has no BaseOfData.
constexpr uint32_t kPe32StandardFieldsEnd = 24 + 28;
constexpr uint32_t kPe32PlusStandardFieldsEnd = 24 + 24;
// NumberOfRvaAndSizes is the last Windows-specific field; the data directories follow it, 8 bytes each.
constexpr uint32_t kPe32DirectoriesAt = 24 + 96;
constexpr uint32_t kPe32PlusDirectoriesAt = 24 + 112;
constexpr uint32_t kNumberOfRvaAndSizesSize = 4;

// The COFF symbol table's records, and the size field that starts the string table after them.
constexpr uint64_t kSymbolSize = 18;
constexpr uint32_t kStringTableSizeField = 4;

// Fields of an IMAGE_SECTION_HEADER (40 bytes, kSectionEntrySize).
constexpr uint64_t kVirtualSizeInEntry = 8;
constexpr uint64_t kVirtualAddressInEntry = 12;
constexpr uint64_t kSizeOfRawDataInEntry = 16;
constexpr uint64_t kPointerToRawDataInEntry = 20;
constexpr uint64_t kPointerToRelocationsInEntry = 24;
constexpr uint64_t kPointerToLinenumbersInEntry = 28;
constexpr uint64_t kNumberOfRelocationsInEntry = 32;
constexpr uint64_t kNumberOfLinenumbersInEntry = 34;
constexpr uint64_t kCharacteristicsInEntry = 36;
// The mappings read the three fields from VirtualAddress to PointerToRawData, and nothing after them.
constexpr uint64_t kMappedFieldsEnd = 24;
