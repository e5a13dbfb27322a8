/*
 * Turns a PeLayout into the bytes of a PE file, then lets tests add a string table, section names
 * or an export directory to them. BuildPe goes first: the later steps find their fields again from
 * the same layout, so bytes and layout must belong together. Fields are written at fixed distances
 * and may overlap in tight layouts, where the later write wins. LaidOutAsLoaded and ImageOver give
 * the bytes as a memory dump or as an image.
 */
#include "tests/support/pe_builder.h"

#include <algorithm>

namespace {
constexpr uint32_t kOptionalHeaderDistance = 24;  // signature and IMAGE_FILE_HEADER
constexpr uint16_t kMachineI386 = 0x14C;
constexpr uint16_t kMachineAmd64 = 0x8664;
constexpr uint32_t kSizeOfImageInOptionalHeader = 56;
constexpr uint32_t kSizeOfHeadersInOptionalHeader = 60;
constexpr uint32_t kSizeOfHeadersEnd = 64;
constexpr uint32_t kSectionAlignmentInOptionalHeader = 32;
constexpr uint32_t kFileAlignmentInOptionalHeader = 36;
constexpr uint32_t kPe32DirectoriesInOptionalHeader = 96;
constexpr uint32_t kPe32PlusDirectoriesInOptionalHeader = 112;
constexpr uint32_t kDirectoryEntrySize = 8;

// Writes a 32-bit field where the file has room for it.
void PutLe32IfRoom(std::vector<uint8_t>* bytes, uint32_t position, uint32_t value) {
  // The sum is taken in 64 bits, so a position near 4 GiB cannot wrap round to a small one and
  // pass the test.
  if (uint64_t{position} + 4 <= bytes->size()) {
    PutLe32(bytes, position, value);
  }
}
}  // namespace

void PutLe16(std::vector<uint8_t>* bytes, uint32_t position, uint16_t value) {
  (*bytes)[position] = static_cast<uint8_t>(value);
  (*bytes)[position + 1] = static_cast<uint8_t>(value >> 8);
}

// Like PutLe16 it neither checks position nor grows the vector: all four bytes must already exist.
void PutLe32(std::vector<uint8_t>* bytes, uint32_t position, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    (*bytes)[position + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

uint32_t SectionTableOffset(const PeLayout& layout) {
  return layout.lfanew + kOptionalHeaderDistance + layout.optionalHeaderSize;
}

uint32_t DataDirectoryOffset(const PeLayout& layout, uint32_t index) {
  // Directory 1 with e_lfanew 0x80 is at 0x100 in PE32 and at 0x110 in PE32+, whose wider fields
  // push the directories 16 bytes on.
  const uint32_t directories = layout.optionalMagic == kPe32PlusMagic ? kPe32PlusDirectoriesInOptionalHeader
                                                                      : kPe32DirectoriesInOptionalHeader;
  return layout.lfanew + kOptionalHeaderDistance + directories + kDirectoryEntrySize * index;
}

std::vector<uint8_t> BuildPe(const PeLayout& layout) {
  const uint32_t tableEnd = SectionTableOffset(layout) + static_cast<uint32_t>(kSectionEntrySize) *
                                                             static_cast<uint32_t>(layout.sections.size());
  // The table's end is at least e_lfanew + 24, so the signature and file header below fit.
  // SampleLayout's table ends at 0x178 + 3 * 40 = 0x1F0, and its fileLength of 0x2200 decides.
  std::vector<uint8_t> bytes(std::max(layout.fileLength, tableEnd), 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  PutLe32(&bytes, 0x3C, layout.lfanew);
  bytes[layout.lfanew] = 'P';
  bytes[layout.lfanew + 1] = 'E';
  const bool plus = layout.optionalMagic == kPe32PlusMagic;
  PutLe16(&bytes, layout.lfanew + 4, plus ? kMachineAmd64 : kMachineI386);
  const int count = layout.numberOfSectionsField >= 0 ? layout.numberOfSectionsField
                                                      : static_cast<int>(layout.sections.size());
  PutLe16(&bytes, layout.lfanew + 6, static_cast<uint16_t>(count));
  PutLe16(&bytes, layout.lfanew + 20, layout.optionalHeaderSize);
  // The magic and ImageBase are written even where a small optional header has no room for them: the
  // section table, written afterwards, then overlays them as it would in such a file.
  if (layout.lfanew + 0x38 <= bytes.size()) {
    PutLe16(&bytes, layout.lfanew + 24, layout.optionalMagic);
    if (plus) {
      // PE32+ keeps a 64-bit ImageBase, low half first: 0x140000000 is stored as 0x40000000 here
      // and 1 in the next four bytes.
      PutLe32(&bytes, layout.lfanew + 0x30, static_cast<uint32_t>(layout.imageBase));
      PutLe32(&bytes, layout.lfanew + 0x34, static_cast<uint32_t>(layout.imageBase >> 32));
    } else {
      PutLe32(&bytes, layout.lfanew + 0x34, static_cast<uint32_t>(layout.imageBase));
    }
  }
  if (layout.lfanew + kOptionalHeaderDistance + kSizeOfHeadersEnd <= bytes.size()) {
    PutLe32(&bytes, layout.lfanew + kOptionalHeaderDistance + kSizeOfImageInOptionalHeader,
            layout.sizeOfImage);
    PutLe32(&bytes, layout.lfanew + kOptionalHeaderDistance + kSizeOfHeadersInOptionalHeader,
            layout.sizeOfHeaders);
  }
  const uint32_t optional = layout.lfanew + kOptionalHeaderDistance;
  // Zero must not be written: with e_lfanew 4 this field falls on 4 + 24 + 32 = 0x3C, and a zero
  // there would wipe out the e_lfanew stored above.
  if (layout.sectionAlignment != 0) {
    PutLe32IfRoom(&bytes, optional + kSectionAlignmentInOptionalHeader, layout.sectionAlignment);
  }
  if (layout.fileAlignment != 0) {
    PutLe32IfRoom(&bytes, optional + kFileAlignmentInOptionalHeader, layout.fileAlignment);
  }
  const int directoryCount = layout.numberOfRvaAndSizesField >= 0
                                 ? layout.numberOfRvaAndSizesField
                                 : static_cast<int>(layout.directories.size());
  if (directoryCount != 0) {
    // NumberOfRvaAndSizes is the four bytes just before directory 0 in both forms, at 92 or 108 in
    // the optional header.
    PutLe32IfRoom(&bytes, DataDirectoryOffset(layout, 0) - 4, static_cast<uint32_t>(directoryCount));
  }
  for (uint32_t i = 0; i < layout.directories.size(); ++i) {
    PutLe32IfRoom(&bytes, DataDirectoryOffset(layout, i), layout.directories[i].virtualAddress);
    PutLe32IfRoom(&bytes, DataDirectoryOffset(layout, i) + 4, layout.directories[i].size);
  }
  for (size_t i = 0; i < layout.sections.size(); ++i) {
    const uint32_t entry =
        SectionTableOffset(layout) + static_cast<uint32_t>(kSectionEntrySize) * static_cast<uint32_t>(i);
    const SectionLayout& s = layout.sections[i];
    bytes[entry] = '.';
    bytes[entry + 1] = static_cast<uint8_t>('a' + i % 26);
    // The table stores VirtualSize before VirtualAddress, the reverse of SectionLayout's order.
    PutLe32(&bytes, entry + 8, s.virtualSize);
    PutLe32(&bytes, entry + 12, s.virtualAddress);
    PutLe32(&bytes, entry + 16, s.sizeOfRawData);
    PutLe32(&bytes, entry + 20, s.pointerToRawData);
  }
  return bytes;
}

std::vector<uint32_t> AddStringTable(std::vector<uint8_t>* bytes, const PeLayout& layout,
                                     uint32_t symbolCount, const std::vector<std::string>& names) {
  constexpr uint32_t kSymbolSize = 18;
  const uint32_t symbols = static_cast<uint32_t>(bytes->size());
  PutLe32(bytes, layout.lfanew + 12, symbols);
  PutLe32(bytes, layout.lfanew + 16, symbolCount);
  bytes->resize(bytes->size() + kSymbolSize * symbolCount + 4, 0);
  const uint32_t table = symbols + kSymbolSize * symbolCount;
  std::vector<uint32_t> offsets;
  for (const std::string& name : names) {
    // Offsets count from the table's own four-byte size field, so the first name is at 4: abc and
    // de get 4 and 8, and the table's size becomes 11.
    offsets.push_back(static_cast<uint32_t>(bytes->size()) - table);
    bytes->insert(bytes->end(), name.begin(), name.end());
    bytes->push_back(0);
  }
  PutLe32(bytes, table, static_cast<uint32_t>(bytes->size()) - table);
  return offsets;
}

void PutSectionName(std::vector<uint8_t>* bytes, const PeLayout& layout, uint32_t index,
                    const std::string& text) {
  const uint32_t entry = SectionTableOffset(layout) + static_cast<uint32_t>(kSectionEntrySize) * index;
  // All eight bytes are written, so nothing of the name BuildPe gave survives; a text of eight has
  // no closing zero.
  for (uint32_t i = 0; i < 8; ++i) {
    (*bytes)[entry + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
  }
}

ExportDirectoryPlace PutExportDirectory(std::vector<uint8_t>* bytes, const PeLayout& layout, uint32_t rva,
                                        const ExportSpec& spec) {
  uint32_t offset = 0;
  for (const SectionLayout& s : layout.sections) {
    // The first comparison keeps the subtraction from wrapping. In SampleLayout, RVA 0x3010 gives
    // 0x10 + 0x1800 = 0x1810. Without a match offset stays 0, the file's start, so rva must lie in
    // some section's raw data.
    if (s.virtualAddress <= rva && rva - s.virtualAddress < s.sizeOfRawData) {
      offset = rva - s.virtualAddress + s.pointerToRawData;
      break;
    }
  }
  const uint32_t functions = static_cast<uint32_t>(spec.functions.size());
  const uint32_t names = static_cast<uint32_t>(spec.names.size());
  // With rva 0x3000, two functions and one name, the arrays start at 0x3028, 0x3030 and 0x3034 and
  // the first text at 0x3036. The size is filled in once the texts are in.
  ExportDirectoryPlace place = {
      rva, 0, offset, rva + 40, rva + 40 + 4 * functions, rva + 40 + 4 * functions + 4 * names, {}};
  std::vector<uint8_t> directory(40 + 4 * functions + 6 * names, 0);
  // Texts are placed after the arrays, each at its RVA, and the RVAs written into the arrays.
  auto addText = [&](const std::string& text) {
    const uint32_t at = rva + static_cast<uint32_t>(directory.size());
    directory.insert(directory.end(), text.begin(), text.end());
    directory.push_back(0);
    return at;
  };
  PutLe32(&directory, 16, spec.base);
  PutLe32(&directory, 20, functions);
  PutLe32(&directory, 24, names);
  PutLe32(&directory, 28, place.functionsRva);
  PutLe32(&directory, 32, place.namesRva);
  PutLe32(&directory, 36, place.ordinalsRva);
  for (uint32_t j = 0; j < names; ++j) {
    place.nameRvas.push_back(addText(spec.names[j].name));
    PutLe32(&directory, place.namesRva - rva + 4 * j, place.nameRvas.back());
    PutLe16(&directory, place.ordinalsRva - rva + 2 * j, spec.names[j].index);
  }
  for (uint32_t i = 0; i < functions; ++i) {
    const ExportedFunction& f = spec.functions[i];
    // addText may move the vector's storage; PutLe32 indexes it only afterwards, since its
    // arguments are worked out first.
    PutLe32(&directory, place.functionsRva - rva + 4 * i, f.forwarder.empty() ? f.rva : addText(f.forwarder));
  }
  place.size = static_cast<uint32_t>(directory.size());
  if (bytes->size() < offset + directory.size()) {
    bytes->resize(offset + directory.size(), 0);
  }
  std::copy(directory.begin(), directory.end(), bytes->begin() + offset);
  return place;
}

std::vector<uint8_t> LaidOutAsLoaded(const std::vector<uint8_t>& file, uint32_t sizeOfHeaders,
                                     uint32_t sizeOfImage, const std::vector<SectionLayout>& sections) {
  std::vector<uint8_t> image(sizeOfImage, 0);
  auto copy = [&](uint64_t from, uint64_t to, uint64_t length) {
    // Copies stop at the end of either side, and the 64-bit positions cannot wrap for 32-bit
    // section fields.
    for (uint64_t i = 0; i < length && from + i < file.size() && to + i < image.size(); ++i) {
      image[to + i] = file[from + i];
    }
  };
  copy(0, 0, sizeOfHeaders);
  for (const SectionLayout& s : sections) {
    // SampleLayout's first section gives 0x1234 of its 0x1400 raw bytes, its third all 0x200, with
    // the rest of its 0x2000 left zero.
    const uint32_t loaded = s.virtualSize != 0 ? s.virtualSize : s.sizeOfRawData;
    copy(s.pointerToRawData, s.virtualAddress, std::min(loaded, s.sizeOfRawData));
  }
  return image;
}

// Passes on the vector's raw pointer, so steps that may resize bytes, such as AddStringTable and
// PutExportDirectory, belong before it.
PeImage ImageOver(std::vector<uint8_t>& bytes) {
  return {bytes.data(), static_cast<uint32_t>(bytes.size()),
          ReadImageBase(bytes.data(), static_cast<uint32_t>(bytes.size()))};
}

PeLayout Pe32PlusLayout() {
  PeLayout layout;
  layout.imageBase = 0x140000000;
  layout.optionalMagic = kPe32PlusMagic;
  layout.optionalHeaderSize = kPe32PlusOptionalHeaderSize;
  layout.fileLength = 0x1400;
  layout.sizeOfHeaders = 0x400;
  layout.sizeOfImage = 0x3000;
  layout.sections = {
      {0x1000, 0x800, 0x800, 0x400},
      {0x2000, 0x300, 0x400, 0xC00},
  };
  return layout;
}

PeLayout SampleLayout() {
  PeLayout layout;
  layout.lfanew = 0x80;
  layout.imageBase = 0x400000;
  layout.fileLength = 0x2200;
  layout.sizeOfHeaders = 0x400;
  layout.sizeOfImage = 0x6000;
  // The three cover different cases: raw data longer than VirtualSize by 0x1CC, equal to it, and
  // shorter by 0x1E00. The raw ranges follow one another from 0x400 to the file's end at 0x2200,
  // while the RVAs leave gaps at 0x2234 and 0x3800.
  layout.sections = {
      {0x1000, 0x1234, 0x1400, 0x400},
      {0x3000, 0x800, 0x800, 0x1800},
      {0x4000, 0x2000, 0x200, 0x2000},
  };
  return layout;
}
