// Writes the seed fixtures of the fuzz corpus: built images for each kind of damage the engine has to
// survive, and the headers of a few real 32-bit PE modules (Wine's own). Run it again after changing a
// fixture; it only overwrites the files it names, so inputs that once crashed stay in the corpus.
//   make_fuzz_corpus CORPUS_DIR [PE_MODULE_DIR]
// CORPUS_DIR/image/ gets each fixture as it is, CORPUS_DIR/load/ the fixtures as files to load, with the
// load target's control bytes in front (see fuzz_load.cpp).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/load_input_layout.h"
#include "fuzz/pe_reference.h"
#include "tests/support/pe_builder.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

struct Fixture {
  std::string name;
  Bytes bytes;
};

struct Slot {
  bool addressToOffset;
  std::string text;  // at most kSlotTextSize characters
};

constexpr uint32_t kSampleTable = 0x80 + 248;  // the sample's section table
constexpr uint32_t kEntrySize = 40;
// Where the real modules' headers are cut: one cut inside their section tables, one after them.
constexpr size_t kRealHeaderCuts[] = {512, 1024};
const char* const kRealModules[] = {"kernel32.dll", "notepad.exe", "user32.dll"};

Bytes Cut(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

// The sample, its last 8 bytes (inside entry 2's raw data) holding an offset and an RVA that map, so
// that the byte-for-byte check of a load sees a copy cut short, and the image target's values taken
// from the end of the input reach the sections.
Bytes Sample() {
  Bytes bytes = BuildPe(SampleLayout());
  PutLe32(&bytes, static_cast<uint32_t>(bytes.size() - 8), 0x1810);
  PutLe32(&bytes, static_cast<uint32_t>(bytes.size() - 4), 0x3010);
  return bytes;
}

// An image followed by two values for the image target to map.
Bytes WithTail(Bytes bytes, uint32_t first, uint32_t second) {
  const uint32_t at = static_cast<uint32_t>(bytes.size());
  bytes.resize(at + 8);
  PutLe32(&bytes, at, first);
  PutLe32(&bytes, at + 4, second);
  return bytes;
}

// The sample's headers, without the zeros that stand for its section data: the mappings never read
// there, and small seeds fuzz faster.
PeLayout CompactSample() {
  PeLayout layout = SampleLayout();
  layout.fileLength = 0;
  return layout;
}

PeLayout WithSections(std::vector<SectionLayout> sections) {
  PeLayout layout = CompactSample();
  layout.sections = std::move(sections);
  return layout;
}

std::vector<Fixture> BuiltFixtures() {
  std::vector<Fixture> f;
  f.push_back({"sample", Sample()});
  f.push_back({"empty", {}});
  f.push_back({"mz-only", {'M', 'Z'}});
  f.push_back({"cut-inside-lfanew", Cut(Sample(), 0x3E)});
  f.push_back({"cut-inside-signature", Cut(Sample(), 0x82)});
  f.push_back({"cut-after-signature", Cut(Sample(), 0x84)});
  f.push_back({"cut-inside-image-base", Cut(Sample(), 0x80 + 0x34 + 3)});
  f.push_back({"cut-after-image-base", Cut(Sample(), 0x80 + 0x38)});
  f.push_back({"cut-at-section-table", Cut(Sample(), kSampleTable)});
  f.push_back({"cut-after-first-entry-fields", Cut(Sample(), kSampleTable + 24)});
  f.push_back({"ends-inside-section-table", Cut(Sample(), kSampleTable + kEntrySize + 20)});

  Bytes lfanewPastEnd = Cut(Sample(), 0x200);
  PutLe32(&lfanewPastEnd, 0x3C, 0x10000);
  f.push_back({"lfanew-past-end", lfanewPastEnd});
  Bytes lfanewNear4G = Cut(Sample(), 0x200);
  PutLe32(&lfanewNear4G, 0x3C, 0xFFFFFFFC);
  f.push_back({"lfanew-near-2-32", lfanewNear4G});
  Bytes lfanewAtEnd = Cut(Sample(), 0x200);
  PutLe32(&lfanewAtEnd, 0x3C, 0x200 - 2);
  f.push_back({"lfanew-two-bytes-before-end", lfanewAtEnd});
  Bytes neSignature = BuildPe(CompactSample());  // a 16-bit Windows file has "NE" where "PE" would be
  neSignature[0x80] = 'N';
  f.push_back({"ne-signature", neSignature});
  Bytes noMz = BuildPe(CompactSample());
  noMz[0] = 'X';
  f.push_back({"no-mz", noMz});

  PeLayout manySections = CompactSample();  // the file ends with the three entries that are really there
  manySections.numberOfSectionsField = 65535;
  f.push_back({"sections-65535-table-cut-short", BuildPe(manySections)});

  const std::vector<SectionLayout> wrapping = {
      {0x1000, 0x2000, 0x2000, 0xFFFFF000},  // the raw range wraps
      {0x2000, 0x100, 0x100, 0xFFFFFF00},    // the raw range ends at 2^32
      {0xFFFFF000, 0x1000, 0x1000, 0x400},   // the virtual range ends at 2^32
      {0xFFFFFFF0, 0x200, 0x200, 0x600},     // the virtual range wraps
      {0xFFFFFF80, 0x100, 0x100, 0xA00},     // the RVAs of its raw data wrap
      {0x8000, 0x200, 0x200, 0x800},
  };
  f.push_back({"sections-wrap-past-2-32", WithTail(BuildPe(WithSections(wrapping)), 0xA80, 0xFFFFFFF8)});
  const std::vector<SectionLayout> overlapping = {
      {0x1000, 0x1000, 0x1000, 0x400},
      {0x1800, 0x1000, 0x1000, 0x400},  // the same raw range
      {0x1000, 0x200, 0x200, 0x1000},   // inside the first's RVAs
      {0x5000, 0x100, 0x100, 0x600},    // inside the first's raw data
  };
  f.push_back({"sections-overlap", WithTail(BuildPe(WithSections(overlapping)), 0x650, 0x1100)});
  const std::vector<SectionLayout> emptyAndZero = {
      {0x1000, 0, 0, 0x400},      // holds nothing
      {0x2000, 0x200, 0x200, 0},  // raw offset 0 maps
      {0, 0x200, 0x200, 0x600},   // RVA 0 maps
  };
  f.push_back({"sections-empty-and-at-zero", WithTail(BuildPe(WithSections(emptyAndZero)), 0, 0x2000)});
  PeLayout ninetySix = CompactSample();
  ninetySix.sections.clear();
  for (uint32_t i = 0; i < 96; ++i) {
    ninetySix.sections.push_back({0x1000 + 0x1000 * i, 0x200, 0x200, 0x400 + 0x200 * i});
  }
  f.push_back({"sections-96", WithTail(BuildPe(ninetySix), 0x400 + 0x200 * 95 + 0x1FF, 0x1000 * 96)});

  PeLayout pe32Plus = CompactSample();
  pe32Plus.optionalMagic = 0x20B;
  f.push_back({"pe32-plus", BuildPe(pe32Plus)});
  // Optional headers of other sizes: the table follows the header wherever it ends.
  const struct {
    const char* name;
    uint16_t size;
  } optionalHeaders[] = {
      {"optional-header-0x90", 0x90}, {"optional-header-0xF0", 0xF0}, {"optional-header-0", 0}};
  for (const auto& header : optionalHeaders) {
    PeLayout layout = CompactSample();
    layout.optionalHeaderSize = header.size;
    f.push_back({header.name, BuildPe(layout)});
  }
  Bytes tablePastEnd = BuildPe(CompactSample());
  PutLe16(&tablePastEnd, 0x80 + 20, 0xFFFF);  // the table would start 64 KiB past the end of the file
  f.push_back({"optional-header-past-end", tablePastEnd});
  PeLayout baseZero = CompactSample();
  baseZero.imageBase = 0;
  f.push_back({"image-base-zero", BuildPe(baseZero)});
  PeLayout baseTop = CompactSample();
  baseTop.imageBase = 0xFFFFF000;  // ImageBase + RVA wraps
  f.push_back({"image-base-near-2-32", BuildPe(baseTop)});
  return f;
}

bool ReadHead(const fs::path& path, size_t length, Bytes* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  bytes->assign(length, 0);
  in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(length));
  bytes->resize(static_cast<size_t>(in.gcount()));
  return bytes->size() == length;
}

bool WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
  return text;
}

// Conversions that reach the first section from both sides, an address below ImageBase, and a text
// that is not a number.
std::vector<Slot> SlotsFor(const Bytes& file) {
  const std::vector<reference::Section> sections = reference::ReadSections(file.data(), file.size());
  const uint32_t imageBase = reference::ImageBase(file.data(), file.size());
  const reference::Section first = sections.empty() ? reference::Section{0x1000, 0x200, 0x400} : sections[0];
  return {
      {false, Hex(first.pointerToRawData + 0x10)},
      {true, Hex(imageBase + first.virtualAddress + 0x10)},
      {true, imageBase == 0 ? "" : Hex(imageBase - 1)},
      {false, "12G4"},
  };
}

Bytes LoadInput(uint8_t control, const std::vector<Slot>& slots, const Bytes& file) {
  Bytes input = {control};
  for (size_t i = 0; i < kSlotCount; ++i) {
    const Slot slot = i < slots.size() ? slots[i] : Slot{false, ""};
    input.push_back(
        static_cast<uint8_t>((slot.addressToOffset ? kSlotAddressToOffset : 0) | slot.text.size()));
    for (size_t j = 0; j < kSlotTextSize; ++j) {
      input.push_back(j < slot.text.size() ? static_cast<uint8_t>(slot.text[j]) : 0);
    }
  }
  input.insert(input.end(), file.begin(), file.end());
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR [PE_MODULE_DIR]\n", argv[0]);
    return 2;
  }
  const fs::path corpus(argv[1]);
  const fs::path imageDir = corpus / "image";
  const fs::path loadDir = corpus / "load";
  fs::create_directories(imageDir);
  fs::create_directories(loadDir);

  std::vector<Fixture> fixtures = BuiltFixtures();
  if (argc == 3) {
    for (const char* module : kRealModules) {
      for (size_t cut : kRealHeaderCuts) {
        Fixture real = {std::string("real-") + module + "-head-" + std::to_string(cut), {}};
        if (!ReadHead(fs::path(argv[2]) / module, cut, &real.bytes)) {
          std::fprintf(stderr, "make_fuzz_corpus: cannot read %zu bytes of %s\n", cut, module);
          return 1;
        }
        fixtures.push_back(real);
      }
    }
  }

  int written = 0;
  auto write = [&written](const fs::path& path, const Bytes& bytes) {
    if (!WriteFile(path, bytes)) {
      std::fprintf(stderr, "make_fuzz_corpus: cannot write %s\n", path.string().c_str());
      return false;
    }
    ++written;
    return true;
  };
  for (const Fixture& fixture : fixtures) {
    if (!write(imageDir / fixture.name, fixture.bytes) ||
        !write(loadDir / fixture.name, LoadInput(0, SlotsFor(fixture.bytes), fixture.bytes))) {
      return 1;
    }
  }

  // The sample once more for each way the platform can fail, and for the corner cases of the command.
  const Bytes sample = Sample();
  const std::vector<Slot> sampleSlots = SlotsFor(sample);
  const struct {
    const char* name;
    uint8_t control;
  } failures[] = {
      {"sample-open-fails", kOpenMissingFile},      {"sample-size-query-fails", kFailSizeQuery},
      {"sample-mapping-fails", kFailMapping},       {"sample-view-fails", kFailView},
      {"sample-allocation-fails", kFailAllocation}, {"sample-convert-before-load", kConvertBeforeLoad},
  };
  for (const auto& failure : failures) {
    if (!write(loadDir / failure.name, LoadInput(failure.control, sampleSlots, sample))) {
      return 1;
    }
  }
  const std::vector<Slot> cornerSlots = {
      {false, ""},             // an empty field
      {false, "000000400"},    // 9 digits, the most the command reads
      {true, "000000040100"},  // longer than the command reads: its first 9 characters count
      {true, "FFFFFFFF"},
  };
  // Each text holds a character just outside the ranges of hex digits.
  const std::vector<Slot> notHexSlots = {{false, "4/0"}, {true, "40:0"}, {false, "@G"}, {true, "`40g"}};
  if (!write(loadDir / "sample-field-lengths", LoadInput(0, cornerSlots, sample)) ||
      !write(loadDir / "sample-not-hex-texts", LoadInput(0, notHexSlots, sample))) {
    return 1;
  }
  std::printf("make_fuzz_corpus: wrote %d files under %s\n", written, corpus.string().c_str());
  return 0;
}
