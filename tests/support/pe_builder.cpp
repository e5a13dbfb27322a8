#include "pe_builder.h"

#include <algorithm>

namespace {
constexpr uint32_t kSectionTableDistance = 248;
constexpr uint32_t kSectionEntrySize = 40;
constexpr uint16_t kMachineI386 = 0x14C;
constexpr uint16_t kOptionalHeader32Size = 224;
}  // namespace

void PutLe16(std::vector<uint8_t>* bytes, uint32_t position, uint16_t value) {
  (*bytes)[position] = static_cast<uint8_t>(value);
  (*bytes)[position + 1] = static_cast<uint8_t>(value >> 8);
}

void PutLe32(std::vector<uint8_t>* bytes, uint32_t position, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    (*bytes)[position + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

uint32_t SectionTableOffset(const PeSpec& spec) {
  return spec.lfanew + kSectionTableDistance;
}

std::vector<uint8_t> BuildPe(const PeSpec& spec) {
  const uint32_t tableEnd =
      SectionTableOffset(spec) + kSectionEntrySize * static_cast<uint32_t>(spec.sections.size());
  std::vector<uint8_t> bytes(std::max(spec.fileLength, tableEnd), 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  PutLe32(&bytes, 0x3C, spec.lfanew);
  bytes[spec.lfanew] = 'P';
  bytes[spec.lfanew + 1] = 'E';
  PutLe16(&bytes, spec.lfanew + 4, kMachineI386);
  const int count =
      spec.numberOfSectionsField >= 0 ? spec.numberOfSectionsField : static_cast<int>(spec.sections.size());
  PutLe16(&bytes, spec.lfanew + 6, static_cast<uint16_t>(count));
  PutLe16(&bytes, spec.lfanew + 20, kOptionalHeader32Size);
  PutLe16(&bytes, spec.lfanew + 24, spec.optionalMagic);
  PutLe32(&bytes, spec.lfanew + 0x34, spec.imageBase);
  for (size_t i = 0; i < spec.sections.size(); ++i) {
    const uint32_t entry = SectionTableOffset(spec) + kSectionEntrySize * static_cast<uint32_t>(i);
    const SectionSpec& s = spec.sections[i];
    bytes[entry] = '.';
    bytes[entry + 1] = static_cast<uint8_t>('a' + i % 26);
    PutLe32(&bytes, entry + 8, s.virtualSize);
    PutLe32(&bytes, entry + 12, s.virtualAddress);
    PutLe32(&bytes, entry + 16, s.sizeOfRawData);
    PutLe32(&bytes, entry + 20, s.pointerToRawData);
  }
  return bytes;
}

PeImage ImageOver(std::vector<uint8_t>& bytes) {
  return {bytes.data(), static_cast<uint32_t>(bytes.size()),
          ReadImageBase(bytes.data(), static_cast<uint32_t>(bytes.size()))};
}

PeSpec SampleSpec() {
  PeSpec spec;
  spec.lfanew = 0x80;
  spec.imageBase = 0x400000;
  spec.fileLength = 0x2200;
  spec.sections = {
      {0x1000, 0x1234, 0x1400, 0x400},
      {0x3000, 0x800, 0x800, 0x1800},
      {0x4000, 0x2000, 0x200, 0x2000},
  };
  return spec;
}
