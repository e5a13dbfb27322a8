// Fuzz target: any bytes as a held image. Runs every test and both mappings of the PE model on values
// taken from the bytes and on every section edge, and conversions on texts taken from the bytes, and
// compares each answer with the reference reading (pe_reference.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/conversion.h"
#include "fuzz/fuzz_checks.h"
#include "fuzz/pe_reference.h"
#include "pe/pe_headers.h"
#include "pe/pe_image.h"

namespace {

using reference::From;
using reference::Section;

// The engine takes 32-bit lengths, as a loaded file's size is asked in 32 bits.
constexpr size_t kMaxInputLength = 0xFFFFFFFF;
// The round trip check costs a pairwise look at the table; past this many entries it is left out.
constexpr size_t kMaxSectionsForRoundTrip = 4096;

constexpr char kHexDigits[] = "0123456789ABCDEF";

void CheckHeaderTests(const uint8_t* bytes, uint32_t length) {
  Require(IsPeFile(bytes, length) == reference::IsPeFile(bytes, length), "IsPeFile");
  Require(HoldsImageBase(bytes, length) == reference::HoldsImageBase(bytes, length), "HoldsImageBase");
  Require(ReadImageBase(bytes, length) == reference::ImageBase(bytes, length), "ReadImageBase");
  Require(IsPe32PlusImage(bytes, length) == reference::IsPe32Plus(bytes, length), "IsPe32PlusImage");
  // The documented fallback: no ImageBase in the buffer reads as 0.
  Require(HoldsImageBase(bytes, length) || ReadImageBase(bytes, length) == 0, "a missing ImageBase reads 0");
}

// The header reader's view of the same bytes: when it finds the headers whole, it holds the entries that
// the mappings walk, and mapping over them gives the reference's answer too.
void CheckParsedHeaders(const PeHeaders& headers, HeaderReadResult result,
                        const std::vector<Section>& sections) {
  if (result != HeaderReadResult::Whole) {
    Require(headers.sections == nullptr, "no entries unless the headers are whole");
    return;
  }
  Require(headers.table.count == sections.size(), "ReadPeHeaders reads every entry");
  for (size_t i = 0; i < sections.size(); ++i) {
    const SectionHeader& s = headers.sections[i];
    Require(s.virtualAddress == sections[i].virtualAddress && s.sizeOfRawData == sections[i].sizeOfRawData &&
                s.pointerToRawData == sections[i].pointerToRawData,
            "ReadPeHeaders: an entry's fields");
  }
}

void CheckMappings(const PeImage& image, const PeHeaders& headers, const std::vector<Section>& sections,
                   bool plainTable, uint32_t value) {
  const uint32_t rva = RawOffsetToRva(image, value);
  Require(rva == reference::Map(sections, From::RawOffset, value), "RawOffsetToRva");
  const uint32_t raw = RvaToRawOffset(image, value);
  Require(raw == reference::Map(sections, From::Rva, value), "RvaToRawOffset");
  if (headers.sections != nullptr) {
    const uint32_t count = headers.table.count;
    Require(FindSectionInHeaders(headers.sections, count, value, MapFrom::RawOffset).result == rva,
            "FindSectionInHeaders (raw)");
    Require(FindSectionInHeaders(headers.sections, count, value, MapFrom::Rva).result == raw,
            "FindSectionInHeaders (rva)");
    for (const MapFrom from : {MapFrom::RawOffset, MapFrom::Rva}) {
      const SectionMatch walked = FindSectionInHeaders(headers.sections, count, value, from);
      const SectionMatch indexed = FindSectionOfHeaders(headers, value, from);
      Require(
          indexed.found == walked.found && indexed.index == walked.index && indexed.result == walked.result,
          "FindSectionOfHeaders, through the index, gives the walk's match");
    }
  }
  // Without shared ranges or wrapping ends, each mapping undoes the other.
  if (plainTable && rva != 0) {
    Require(RvaToRawOffset(image, rva) == value, "an offset maps back from its RVA");
  }
  if (plainTable && raw != 0) {
    Require(RawOffsetToRva(image, raw) == value, "an RVA maps back from its offset");
  }
}

void CheckConversion(ConversionDirection direction, const char* text, uint32_t length, const PeImage& image,
                     const std::vector<Section>& sections) {
  const ConversionOutcome outcome = ConvertFieldText(direction, text, length, image);
  RequireSameOutcome(outcome, ExpectedConversion(direction, text, length, image, sections));
  bool allHex = length > 0;
  for (uint32_t i = 0; i < length; ++i) {
    allHex = allHex && reference::IsUpperHexDigit(text[i]);
  }
  if (allHex) {
    Require(ParseHexText(text, length) == reference::HexValue(text, length), "ParseHexText");
  }
}

void CheckBothDirections(const char* text, uint32_t length, const PeImage& image,
                         const std::vector<Section>& sections) {
  CheckConversion(OffsetToAddress, text, length, image, sections);
  CheckConversion(AddressToOffset, text, length, image, sections);
}

// Texts of 0 to 9 bytes from the end of the input, as they are and turned into hex digits, so that
// both the rejections and the conversions proper are reached.
void CheckTextsFromInput(const uint8_t* bytes, uint32_t length, const PeImage& image,
                         const std::vector<Section>& sections) {
  for (uint32_t n = 0; n <= kMaxSourceTextLength && n <= length; ++n) {
    const uint8_t* tail = bytes + (length - n);
    char raw[kMaxSourceTextLength];
    char hex[kMaxSourceTextLength];
    for (uint32_t i = 0; i < n; ++i) {
      raw[i] = static_cast<char>(tail[i]);
      hex[i] = kHexDigits[tail[i] & 0xF];
    }
    CheckBothDirections(raw, n, image, sections);
    CheckBothDirections(hex, n, image, sections);
  }
}

// The offset and the address of value as a user would type them, so that conversions reach the edges.
void CheckTextsForValue(uint32_t value, const PeImage& image, const std::vector<Section>& sections) {
  char text[kFieldTextCapacity];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  CheckConversion(OffsetToAddress, text, 8, image, sections);
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(image.imageBase + value));
  CheckConversion(AddressToOffset, text, 8, image, sections);
}

void CheckValue(uint32_t value, const PeImage& image, const PeHeaders& headers,
                const std::vector<Section>& sections, bool plainTable) {
  CheckMappings(image, headers, sections, plainTable, value);
  CheckTextsForValue(value, image, sections);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInputLength) {
    return 0;
  }
  // A private copy of exactly the input's length, as a load holds it: a read past it is caught.
  std::vector<uint8_t> copy(data, data + size);
  uint8_t* bytes = copy.data();
  const uint32_t length = static_cast<uint32_t>(size);

  CheckHeaderTests(bytes, length);
  const PeImage image = {bytes, length, ReadImageBase(bytes, length)};
  const std::vector<Section> sections = reference::ReadSections(bytes, length);
  const bool plainTable = sections.size() <= kMaxSectionsForRoundTrip && reference::IsPlainTable(sections);
  PeHeaders headers = {};
  const HeaderReadResult read = ReadPeHeaders(MemoryByteSource(bytes, length), &headers);
  CheckParsedHeaders(headers, read, sections);
  // Indexes for tables of every size, not only the large ones ReadPeHeaders indexes; FreePeHeaders frees
  // them.
  if (headers.sections != nullptr && headers.rawOffsetIndex.starts == nullptr) {
    BuildSectionIndex(headers.sections, headers.table.count, MapFrom::RawOffset, &headers.rawOffsetIndex);
    BuildSectionIndex(headers.sections, headers.table.count, MapFrom::Rva, &headers.rvaIndex);
  }

  const uint32_t fixedValues[] = {0, 1, 0xFFFFFFFF, image.imageBase};
  for (uint32_t value : fixedValues) {
    CheckValue(value, image, headers, sections, plainTable);
  }
  // The last 8 bytes, read as two little-endian values.
  for (uint32_t back = 4; back <= 8 && back <= length; back += 4) {
    uint32_t value = 0;
    reference::Read32(bytes, length, length - back, &value);
    CheckValue(value, image, headers, sections, plainTable);
  }
  for (const Section& s : sections) {
    const uint32_t starts[] = {s.pointerToRawData, s.virtualAddress};
    for (uint32_t start : starts) {
      // First, last, and one past the last byte of the range, each modulo 2^32.
      const uint32_t edges[] = {start, start + s.sizeOfRawData - 1, start + s.sizeOfRawData};
      for (uint32_t edge : edges) {
        CheckValue(edge, image, headers, sections, plainTable);
      }
    }
  }
  CheckTextsFromInput(bytes, length, image, sections);
  FreePeHeaders(&headers);
  return 0;
}
