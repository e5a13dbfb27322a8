// Writes the seed fixtures of the fuzz corpus: built images for each kind of damage the engine has to
// survive, and the headers of a few real 32-bit PE modules (Wine's own). Run it again after changing a
// fixture; it only overwrites the files it names, so inputs that once crashed stay in the corpus.
//   make_fuzz_corpus CORPUS_DIR [PE_MODULE_DIR]
// CORPUS_DIR/image/ gets each fixture as it is, CORPUS_DIR/load/ the fixtures as files to load, with the
// load target's control bytes in front (see fuzz_load.cpp), and CORPUS_DIR/cli/ the fixtures as files
// for the companion with values on standard input (see cli_input_layout.h), beside two images made for
// every place a value can lie, shadowed entries and long names.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/cli_input_layout.h"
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
  Bytes lfanew24At4G = Cut(Sample(), 0x200);
  PutLe32(&lfanew24At4G, 0x3C, 0xFFFFFFE8);  // the optional header would start exactly at 2^32
  f.push_back({"lfanew-plus-24-at-2-32", lfanew24At4G});
  // SizeOfOptionalHeader 0 and one entry: the table ends before SizeOfImage and SizeOfHeaders, which the
  // file still holds where the loader reads them.
  PeLayout fieldsAfterTable = CompactSample();
  fieldsAfterTable.optionalHeaderSize = 0;
  fieldsAfterTable.sections.resize(1);
  Bytes fieldsAfter = Cut(BuildPe(fieldsAfterTable), 0x80 + 24 + 64);
  PutLe32(&fieldsAfter, 0x80 + 24 + 56, 0x6000);
  PutLe32(&fieldsAfter, 0x80 + 24 + 60, 0x400);
  f.push_back({"optional-header-0-fields-after-table", fieldsAfter});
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

// --- The companion's inputs.

Bytes CliInput(uint8_t pieceSize, uint8_t way, uint64_t base, const Bytes& file,
               const std::string& standardInput) {
  Bytes input(kCliFileStart, 0);
  input[kCliFileLengthAt] = static_cast<uint8_t>(file.size());
  input[kCliFileLengthAt + 1] = static_cast<uint8_t>(file.size() >> 8);
  input[kCliPieceSizeAt] = pieceSize;
  input[kCliWayAt] = way;
  for (size_t i = 0; i < kCliBaseSize; ++i) {
    input[kCliBaseAt + i] = static_cast<uint8_t>(base >> (8 * i));
  }
  input.insert(input.end(), file.begin(), file.end());
  input.insert(input.end(), standardInput.begin(), standardInput.end());
  return input;
}

// A few values and lines for a fixture: its first section's first offset and address, and a value that
// is no number.
std::string ShortInput(const Bytes& file) {
  const std::vector<reference::Section> sections = reference::ReadSections(file.data(), file.size());
  const uint32_t imageBase = reference::ImageBase(file.data(), file.size());
  const reference::Section first = sections.empty() ? reference::Section{0x1000, 0x200, 0x400} : sections[0];
  return Hex(first.pointerToRawData + 0x10) + "\n" + Hex(imageBase + first.virtualAddress + 0x10) +
         " rest\n12 zz\n";
}

// Every place a value can lie and every kind of entry the answers name, in a kilobyte: a .text whose raw
// data run on past its VirtualSize, a long name, a .bss without raw data, an entry whose range runs over
// the next one's bytes (shadowed, and deciding nothing), one that maps an offset to RVA 0 and one that
// maps an RVA to offset 0, a name of odd bytes, an empty name whose RVA range reaches 2^32, gaps, an
// overlay, and a string table with a name longer than the listing shows. SizeOfHeaders lies past the
// table's end (0x2B8, or 0x2C8 for PE32+).
PeLayout RichLayout(bool pe32Plus) {
  PeLayout layout = pe32Plus ? Pe32PlusLayout() : PeLayout();
  layout.fileLength = 0x3A0;
  layout.sizeOfHeaders = 0x2D0;
  layout.sizeOfImage = 0x6000;
  layout.sections = {
      {0x1000, 0x18, 0x20, 0x2E0},   // .text
      {0x2000, 0x10, 0x10, 0x300},   // "/4", a long name
      {0x3000, 0x80, 0, 0},          // .bss
      {0x4000, 0x8, 0x20, 0x310},    // its raw data and RVAs run over the next entry's
      {0x4010, 0x8, 0x10, 0x320},    // decides nothing
      {0, 0x10, 0x10, 0x330},        // offset 330 maps to RVA 0
      {0x5000, 0, 0x10, 0},          // RVA 5000 maps to offset 0, "/16"
      {0xFFFFFFE0, 0, 0x40, 0x340},  // its RVA range reaches 2^32
  };
  return layout;
}

Bytes RichImage(bool pe32Plus) {
  const PeLayout layout = RichLayout(pe32Plus);
  Bytes bytes = BuildPe(layout);
  const std::vector<uint32_t> offsets = AddStringTable(
      &bytes, layout, 2,
      {".debug_info", ".a-name-longer-than-the-sixty-four-bytes-that-the-listing-shows-of-it.x"});
  PutSectionName(&bytes, layout, 0, ".text");
  PutSectionName(&bytes, layout, 1, "/" + std::to_string(offsets[0]));
  PutSectionName(&bytes, layout, 2, ".bss");
  PutSectionName(&bytes, layout, 3, ".sdmagic");
  PutSectionName(&bytes, layout, 4, ".osrel");
  PutSectionName(&bytes, layout, 5, std::string("a\\b c\x7F\xC3\xA9", 8));
  PutSectionName(&bytes, layout, 6, "/" + std::to_string(offsets[1]));
  PutSectionName(&bytes, layout, 7, "");
  if (pe32Plus) {
    // Names that only look long: no digit after the slash, a byte after the digits, and a long name
    // whose offset lies past the string table.
    PutSectionName(&bytes, layout, 0, "/x");
    PutSectionName(&bytes, layout, 2, "/12a");
    PutSectionName(&bytes, layout, 4, "/9999");
  }
  // Characteristics: code, read and execute; data, read and write; and every bit.
  const uint32_t table = SectionTableOffset(layout);
  PutLe32(&bytes, table + 36, 0x60000020);
  PutLe32(&bytes, table + kEntrySize + 36, 0xC0000040);
  PutLe32(&bytes, table + 2 * kEntrySize + 36, 0xFFFFFFFF);
  return bytes;
}

// first (which the target also reads as --base's text), then values of every kind between white space,
// then lines as other tools print them: YARA's and strings' offsets, CR LF line ends, a CR inside a line
// and after a field, an empty line, a field after more blanks than count and one after none, a field of
// 64 digits, UTF-8 broken and cut by small reads, and a last line without its end.
std::string RichInput(const std::string& first) {
  const std::string hex64(64, 'a');
  return first +
         " 0x1008 0X2050 2e0 2ff 0x4018 318 328 330 4010 5000 0 ffffffff 100000000 140004018\n"
         "4096 1280 18446744073709551615 18446744073709551616 99999999999 00000000000000000000001\n"
         "zz 0x 0x0x1 \"q\\\\ \x01\x7F \xC3\xA9 \xE0\x80\x80 \xED\xA0\x80 \xF0\x9F\x98\x80 \xF4\x90\x80\x80 "
         "\xE4\xB8\x41 \xF0\x9F\x98\x41 \xC3\n"
         "0x" +
         hex64 +
         "1234\n"
         "  \t0x2e8:$title: N\\x00o\\x00t\\x00e\\x00\r\n"
         "4018 output.prn\r\n"
         "wide_notepad notepad.exe\n"
         "\n"
         "1010\r\r\n"
         "2000\r\n"
         "1 a\rb\n"
         ":x\n"
         "0x:foo\n" +
         std::string(300, ' ') + "1010\n" + hex64 + " x\n" + hex64 + "b\n" +
         "4018\tsplit \xE4\xB8\xAD\xE6\x96\x87 \"rest\"";
}

// The sample image with a structure of each kind for --structure, --exports and --mapped: an export
// directory in .b with a forwarder and an export by ordinal only, an import directory that the IAT and
// the base relocations overlap and the debug directory repeats, a resource directory that wraps past
// 2^32, an exception directory that runs past SizeOfImage, a delay-import directory in the headers, the
// certificate table in the overlay and the COFF tables after it; the same with a broken export
// directory, and the image's memory dump. Each in every direction with --structure and --exports, the
// dump with --mapped too.
void AddLookupInputs(std::vector<Fixture>* inputs) {
  PeLayout layout = SampleLayout();
  layout.sectionAlignment = 0x1000;
  layout.fileAlignment = 0x200;
  layout.fileLength = 0x2240;
  layout.directories = {{0, 0},           {0x3000, 0x28}, {0xFFFFFF00, 0x200},
                        {0x5F00, 0x1000}, {0x2200, 0x40}, {0x3010, 8},
                        {0x3000, 0x28},   {0, 0},         {0, 0},
                        {0, 0},           {0, 0},         {0, 0},
                        {0x3020, 0x10},   {0x200, 0x40}};
  Bytes file = BuildPe(layout);
  ExportSpec spec;
  spec.functions = {{0x1000, ""}, {0x1100, ""}, {0, "OTHER.Beta"}, {0x1200, ""}, {0x4100, ""}};
  spec.names = {{"Alpha", 0}, {"Beta", 2}, {"Delta", 4}, {"Gamma", 3}};
  const ExportDirectoryPlace place = PutExportDirectory(&file, layout, 0x3100, spec);
  PutLe32(&file, DataDirectoryOffset(layout, 0), place.rva);
  PutLe32(&file, DataDirectoryOffset(layout, 0) + 4, place.size);
  AddStringTable(&file, layout, 2, {"abc"});
  Bytes broken = file;
  PutLe32(&broken, place.offset + 20, 0x7FFFFFFF);  // NumberOfFunctions
  const Bytes dump = LaidOutAsLoaded(file, layout.sizeOfHeaders, layout.sizeOfImage, layout.sections);
  const std::string values =
      "0 10 80 c8 200 210 3004 3014 3024 1000 10ff 1100 1150 1200 1900 1910 2200 2210 2241 2252 3100 3180 "
      "4100 5000 5f80 6000 ffffff80 401000 403104 zz\n";
  const char* const directions[] = {"o2a", "a2o", "o2r", "r2o"};
  const uint8_t lookups = kCliWayLookups;
  for (uint8_t d = 0; d < 4; ++d) {
    inputs->push_back({std::string("lookups-") + directions[d],
                       CliInput(0, static_cast<uint8_t>(d | lookups), 0x10000000, file, values)});
    inputs->push_back(
        {std::string("lookups-dump-") + directions[d],
         CliInput(5, static_cast<uint8_t>(d | lookups | kCliWayMapped), 0x10000000, dump, values)});
  }
  inputs->push_back({"lookups-broken-exports", CliInput(0, 3 | lookups, 0, broken, values)});
}

std::vector<Fixture> CliInputs(const std::vector<Fixture>& fixtures) {
  std::vector<Fixture> inputs;
  // The first values: an address, and --base texts of too many digits for either kind and of no number.
  const struct {
    const char* name;
    bool pe32Plus;
    uint8_t pieceSize;
    uint64_t base;
    const char* first;
  } rich[] = {
      {"rich-pe32-reads-of-3", false, 3, 0x10000000, "1008"},
      {"rich-pe32-one-read", false, 0, 0xFFFFF000, "123456789"},
      {"rich-pe32-plus-reads-of-1", true, 1, 0x7FF612300000, "0x7FF6123000001"},
      {"rich-pe32-plus-reads-of-7", true, 7, 0xFFFFFFFFFFFFF000, "0xg"},
  };
  // Each in every direction, hexadecimal or decimal and with or without --base by turns, so that the
  // sixteen hold every way a fuzzing run takes one of.
  const char* const directions[] = {"o2a", "a2o", "o2r", "r2o"};
  const uint8_t options[] = {0, kCliWayDecimal, kCliWayRebased, kCliWayDecimal | kCliWayRebased};
  for (size_t i = 0; i < sizeof rich / sizeof rich[0]; ++i) {
    for (uint8_t d = 0; d < 4; ++d) {
      inputs.push_back({std::string(rich[i].name) + "-" + directions[d],
                        CliInput(rich[i].pieceSize, static_cast<uint8_t>(d | options[i]), rich[i].base,
                                 RichImage(rich[i].pe32Plus), RichInput(rich[i].first))});
    }
  }
  // A table without entries that starts past the end of the file, which ends after the NT fields and
  // inside them: cut short, from a pipe as from a file.
  PeLayout emptyTable;
  emptyTable.optionalHeaderSize = 0x400;
  for (uint32_t length : {0x200u, 0x80u + 0x40}) {
    emptyTable.fileLength = length;
    Bytes bytes = BuildPe(emptyTable);
    bytes.resize(length);
    inputs.push_back({"empty-table-past-the-end-" + Hex(length), CliInput(0, 0, 0, bytes, "1\n")});
  }
  // A line whose JSON does not fit in one output line, from a small image whose first entry is named "/4"
  // in a file without a symbol table, so that the name stays as it is.
  std::string longLine = "1010 ";
  while (longLine.size() < 1200) {
    longLine += "\"\xE4\xB8\xAD\x01 ";
  }
  PeLayout compact = Pe32PlusLayout();
  compact.fileLength = 0;
  Bytes compactBytes = BuildPe(compact);
  PutSectionName(&compactBytes, compact, 0, "/4");
  inputs.push_back({"pe32-plus-long-line", CliInput(64, 3, 0, compactBytes, longLine)});
  // --files: the lines of yara -s, grep -b and strings -f -t x naming the fuzzed file (s.exe) and others,
  // a rule line and a path too long to hold, a path that fills the line's start; and a file that is no
  // PE image.
  const std::string filesLines =
      std::string("marker s.exe\n0x400:$m: MARKER\n0x1010:$m: M\nplain\n0x5:$m: x\n") +
      "s.exe:1024:MARKER\ns.exe:     400 MARKER\r\ngone.exe:16:x\na:1:b:2:x\ns.exe:cafe x\n" +
      std::string(
          "s.exe\0"
          "12:x\n",
          10) +
      "r " + std::string(4100, 'p') + "\n0x5:$m: x\n" + std::string(4094, 'q') + ":5:x\n";
  inputs.push_back({"files-tool-lines", CliInput(5, kCliWayFiles, 0x10000000, RichImage(false), filesLines)});
  const Bytes text = {'h', 'e', 'l', 'l', 'o'};
  inputs.push_back(
      {"files-not-pe", CliInput(0, kCliWayFiles, 0, text, "marker s.exe\n0x1:$m: x\ns.exe:1:y\n")});
  uint8_t way = 0;
  for (const Fixture& fixture : fixtures) {
    // The large ones would be cut by the fuzzer's length limit; the rich images cover what they hold.
    if (fixture.bytes.size() <= 0x1000) {
      inputs.push_back(
          {fixture.name, CliInput(0, way++ % 16, 0x10000000, fixture.bytes, ShortInput(fixture.bytes))});
    }
  }
  // Lines whose text is longer than the 64 KiB held of a line, not UTF-8, so that their output goes out
  // in pieces and their exact bytes are cut; values judged past the 64 bytes kept of them.
  const std::string pastHold(0x10000 + 64, 'a');
  inputs.push_back(
      {"pe32-plus-lines-past-the-hold",
       CliInput(255, 3, 0, compactBytes,
                "1010 \xFF" + pastHold + "\n\xFE" + pastHold + "\n1010 ok\n" + std::string(64, '0') + "zz " +
                    std::string(70, '0') + " 0x" + std::string(64, '0') + "g 1\n")});
  // Values written relative to a name, as values and as lines' first fields, in a2r, r2a and o2a, with a
  // --base that ends one entry's addresses at the last address and starts the next one's past it.
  const std::string forms =
      "Fuzzed+1010 fuzzed.DLL+0x2050 FUZZED.D+1 .text+10 .text+20 .debug_info+8 /4+f .bss+7f .bss+80 "
      ".sdmagic+1f .osrel+0 nothere+1 .text+123456789 .text+ +10 .text+1g a\\\\b\\x20c\\x7F\\xC3\\xA9+f "
      "\\x00+3f \\x00+40 /16+0\n"
      ".text+10: hit\n"
      "  .debug_info+0x8 x\n"
      "Fuzzed+1010\tline\n"
      "a+b:c+1 rest\n";
  const struct {
    const char* name;
    bool pe32Plus;
    uint8_t way;
    uint64_t base;
  } named[] = {
      {"forms-pe32-a2r", false, kCliWayMoreDirections, 0xFFFFAFF8},
      {"forms-pe32-r2a-rebased", false, kCliWayMoreDirections | 1 | kCliWayRebased, 0xFFFFAFF8},
      {"forms-pe32-o2a-rebased", false, kCliWayRebased, 0xFFFFAFF8},
      {"forms-pe32-plus-a2o-rebased", true, 1 | kCliWayRebased, 0xFFFFFFFFFFFFAFF8},
      {"forms-pe32-plus-r2a-decimal", true, kCliWayMoreDirections | 1 | kCliWayDecimal, 0xFFFFFFFFFFFFAFF8},
  };
  for (const auto& n : named) {
    inputs.push_back({n.name, CliInput(5, n.way, n.base, RichImage(n.pe32Plus), forms)});
  }
  // A long name whose string table promises more than the file holds, the name past the file's end.
  const PeLayout sample = SampleLayout();
  Bytes pastEnd = BuildPe(sample);
  const std::vector<uint32_t> offsets = AddStringTable(&pastEnd, sample, 1, {".x"});
  PutLe32(&pastEnd, static_cast<uint32_t>(pastEnd.size()) - offsets[0] - 3, 0x10000);
  PutSectionName(&pastEnd, sample, 0, "/4000");
  inputs.push_back({"long-name-past-the-end", CliInput(0, 3, 0, pastEnd, "1000 /4000+10 .x+0\n")});
  AddLookupInputs(&inputs);
  return inputs;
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
  const fs::path cliDir = corpus / "cli";
  fs::create_directories(imageDir);
  fs::create_directories(loadDir);
  fs::create_directories(cliDir);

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
  for (const Fixture& input : CliInputs(fixtures)) {
    if (!write(cliDir / input.name, input.bytes)) {
      return 1;
    }
  }
  std::printf("make_fuzz_corpus: wrote %d files under %s\n", written, corpus.string().c_str());
  return 0;
}
