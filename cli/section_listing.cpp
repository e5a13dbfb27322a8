#include "section_listing.h"

#include <cinttypes>

#include "values.h"

namespace {

constexpr uint32_t kHeadingLines = 3;  // ImageBase, the table's position, the column heading
constexpr int kRangeWidth = 17;        // "00000400-000017FF"

// A range as the mapping reads it, its last byte included; width pads it to a column.
void AppendRange(OutputLine* line, uint32_t start, uint32_t size, int width) {
  // The mapping's test is start <= v < start + size modulo 2^32: a range that reaches 2^32 holds nothing.
  const uint32_t end = start + size;
  if (size == 0) {
    AppendFormat(line, "%-*s", width, "none (empty)");
  } else if (end <= start) {
    AppendFormat(line, "%-*s", width, "none (to 2^32)");
  } else {
    AppendFormat(line, "%08" PRIX32 "-%08" PRIX32, start, end - 1);
  }
}

}  // namespace

uint32_t SectionListingLineCount(const PeHeaders& header) {
  return kHeadingLines + header.table.count;
}

OutputLine FormatSectionListingLine(const PeHeaders& header, uint32_t line) {
  OutputLine out = {};
  if (line == 0) {
    AppendText(&out, "ImageBase ");
    AppendHex(&out, header.imageBase, AddressDigits(header));
    AppendText(&out, header.pe32Plus ? " (PE32+)" : " (PE32)");
    return out;
  }
  if (line == 1) {
    AppendFormat(
        &out,
        "section table at %08" PRIX64 " (e_lfanew %08" PRIX32 " + 24 + SizeOfOptionalHeader %u), %u entries",
        header.table.start, header.table.lfanew, static_cast<unsigned>(header.table.optionalHeaderSize),
        static_cast<unsigned>(header.table.count));
    return out;
  }
  if (line == 2) {
    AppendFormat(&out, "%-5s  %-8s  %-14s  %-13s  %-16s  %-17s  %s", "index", "name", "VirtualAddress",
                 "SizeOfRawData", "PointerToRawData", "raw range", "RVA range");
    return out;
  }
  const uint32_t index = line - kHeadingLines;
  const SectionHeader& entry = header.sections[index];
  char name[kNameTextCapacity] = {};
  SectionNameText(entry.name, name);
  AppendFormat(&out, "%-5u  %-8s  %08" PRIX32 "        %08" PRIX32 "       %08" PRIX32 "          ",
               static_cast<unsigned>(index), name, entry.virtualAddress, entry.sizeOfRawData,
               entry.pointerToRawData);
  AppendRange(&out, entry.pointerToRawData, entry.sizeOfRawData, kRangeWidth);
  AppendText(&out, "  ");
  AppendRange(&out, entry.virtualAddress, entry.sizeOfRawData, 0);
  return out;
}
