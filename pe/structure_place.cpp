#include "pe/structure_place.h"

#include "pe/pe_format.h"
#include "pe/value_place.h"

namespace {

// The words, one per kind in StructureKind's order, and the data directories' names in index order.
constexpr const char* kStructureWords[] = {
    "dos-header",
    "dos-stub",
    "pe-signature",
    "file-header",
    "optional-header-standard-fields",
    "optional-header-windows-fields",
    "data-directory",
    "optional-header",
    "section-header",
    "section-table",
    "export-directory",
    "import-directory",
    "resource-directory",
    "exception-directory",
    "certificate-table",
    "base-relocation-directory",
    "debug-directory",
    "architecture-directory",
    "global-pointer-directory",
    "tls-directory",
    "load-config-directory",
    "bound-import-directory",
    "import-address-table",
    "delay-import-directory",
    "clr-header",
    "coff-symbol-table",
    "coff-string-table",
};
constexpr const char* kDataDirectoryNames[] = {
    "export",          "import",       "resource",     "exception",      "certificate",
    "base-relocation", "debug",        "architecture", "global-pointer", "tls",
    "load-config",     "bound-import", "iat",          "delay-import",   "clr",
    "reserved",
};
static_assert(sizeof(kStructureWords) / sizeof(kStructureWords[0]) == kStructureKindCount, "a word per kind");
static_assert(sizeof(kDataDirectoryNames) / sizeof(kDataDirectoryNames[0]) == kMaxDataDirectories,
              "a name per directory");

constexpr uint32_t kCertificateDirectory = 4;
constexpr uint32_t kReservedDirectory = 15;

uint64_t Smaller(uint64_t a, uint64_t b) {
  return a < b ? a : b;
}

uint64_t Larger(uint64_t a, uint64_t b) {
  return a > b ? a : b;
}

// True when a goes before b: the smaller range, or of two the same size the earlier kind, then index.
bool Inner(const HoldingStructure& a, const HoldingStructure& b) {
  const uint64_t aSize = a.end - a.start;
  const uint64_t bSize = b.end - b.start;
  if (aSize != bSize) {
    return aSize < bSize;
  }
  return a.kind != b.kind ? a.kind < b.kind : a.index < b.index;
}

// What collects the structures that hold one value: in a range's own space (raw offsets or RVAs), each
// cut at limit, the file's size or SizeOfImage.
struct Collection {
  HoldingStructures* found;
  uint64_t value;
  uint64_t limit;
};

// Adds [start, end), cut at the collection's limit, when it holds the value, in its place innermost
// first. The bound (kMaxHoldingStructures) is never reached with room to spare; a structure past it
// would be an outer one, and is the one left out.
void Insert(Collection* collection, StructureKind kind, uint32_t index, uint64_t start, uint64_t cut) {
  const uint64_t value = collection->value;
  HoldingStructures* found = collection->found;
  const HoldingStructure added = {kind, index, start, cut, value - start};
  uint32_t at = found->count;
  while (at > 0 && Inner(added, found->list[at - 1])) {
    --at;
  }
  if (at == kMaxHoldingStructures) {
    return;
  }
  const uint32_t last = found->count < kMaxHoldingStructures ? found->count : kMaxHoldingStructures - 1;
  for (uint32_t i = last; i > at; --i) {
    found->list[i] = found->list[i - 1];
  }
  found->list[at] = added;
  found->count = last + 1;
}

// The test of Insert's range, inline: most ranges asked about do not hold the value.
inline void Add(Collection* collection, StructureKind kind, uint32_t index, uint64_t start, uint64_t end) {
  const uint64_t cut = Smaller(end, collection->limit);
  if (collection->value >= start && collection->value < cut) {
    Insert(collection, kind, index, start, cut);
  }
}

// Where the data directories' entries start and end in the file, and the section table ends.
uint64_t DirectoryEntriesStart(const PeHeaders& headers) {
  return uint64_t{headers.table.lfanew} + headers.directoriesStart;
}
uint64_t DirectoryEntriesEnd(const PeHeaders& headers) {
  return DirectoryEntriesStart(headers) + uint64_t{kDataDirectorySize} * headers.directoryCount;
}
uint64_t SectionTableEnd(const PeHeaders& headers) {
  return headers.table.start + kSectionEntrySize * headers.table.count;
}

// Past every header part's end (most values lie past the headers) none holds a value.
uint64_t HeaderPartsEnd(const PeHeaders& headers) {
  const uint64_t lfanew = headers.table.lfanew;
  const uint64_t optional = lfanew + kFileHeaderEnd;
  const uint64_t partsEnd =
      Larger(Larger(kDosHeaderSize, lfanew + headers.standardFieldsEnd),
             Larger(Larger(optional + headers.table.optionalHeaderSize, DirectoryEntriesEnd(headers)),
                    SectionTableEnd(headers)));
  return Larger(partsEnd, optional);
}

// The header parts at a raw offset below HeaderPartsEnd.
void AddHeaderParts(const PeHeaders& headers, Collection* raw) {
  const uint64_t lfanew = headers.table.lfanew;
  const uint64_t optional = lfanew + kFileHeaderEnd;
  const uint64_t directories = DirectoryEntriesStart(headers);
  const uint64_t directoriesEnd = DirectoryEntriesEnd(headers);
  const uint64_t tableEnd = SectionTableEnd(headers);
  Add(raw, StructureKind::DosHeader, 0, 0, kDosHeaderSize);
  Add(raw, StructureKind::DosStub, 0, kDosHeaderSize, lfanew);
  Add(raw, StructureKind::PeSignature, 0, lfanew, lfanew + kPeSignatureSize);
  Add(raw, StructureKind::FileHeader, 0, lfanew + kPeSignatureSize, optional);
  Add(raw, StructureKind::OptionalHeaderStandardFields, 0, optional, lfanew + headers.standardFieldsEnd);
  Add(raw, StructureKind::OptionalHeaderWindowsFields, 0, lfanew + headers.standardFieldsEnd, directories);
  if (raw->value >= directories && raw->value < directoriesEnd) {
    const uint32_t index = static_cast<uint32_t>((raw->value - directories) / kDataDirectorySize);
    const uint64_t start = directories + uint64_t{kDataDirectorySize} * index;
    Add(raw, StructureKind::DataDirectoryEntry, index, start, start + kDataDirectorySize);
  }
  Add(raw, StructureKind::OptionalHeader, 0, optional,
      Larger(optional + headers.table.optionalHeaderSize, directoriesEnd));
  if (raw->value >= headers.table.start && raw->value < tableEnd) {
    const uint32_t index = static_cast<uint32_t>((raw->value - headers.table.start) / kSectionEntrySize);
    const uint64_t start = headers.table.start + kSectionEntrySize * index;
    Add(raw, StructureKind::SectionHeader, index, start, start + kSectionEntrySize);
    Add(raw, StructureKind::SectionTable, 0, headers.table.start, tableEnd);
  }
}

// The same for any raw offset, the test inline: most values lie past the header parts.
inline void AddHeaderPartsBelow(const PeHeaders& headers, uint64_t partsEnd, Collection* raw) {
  if (raw->value < partsEnd) {
    AddHeaderParts(headers, raw);
  }
}

// The data directories of RVAs, at an RVA.
void AddRvaDirectories(const PeHeaders& headers, const StructureRanges& ranges, uint64_t rva,
                       HoldingStructures* found) {
  if (rva < ranges.directoriesStart || rva >= ranges.directoriesEnd) {
    return;
  }
  Collection image = {found, rva, headers.sizeOfImage};
  for (uint32_t i = 0; i < ranges.directoryCount; ++i) {
    const RvaDirectoryRange& directory = ranges.directories[i];
    Add(&image, DataDirectoryKind(directory.index), 0, directory.start, directory.end);
  }
}

// The structures of raw offsets alone: the certificate table and the COFF tables.
void AddRawTables(const PeHeaders& headers, uint64_t stringTableSize, Collection* raw) {
  if (headers.directoryCount > kCertificateDirectory) {
    const DataDirectory& certificates = headers.directories[kCertificateDirectory];
    if (certificates.virtualAddress != 0 && certificates.size != 0) {
      const uint64_t start = certificates.virtualAddress;
      Add(raw, StructureKind::CertificateTable, 0, start, start + certificates.size);
    }
  }
  if (headers.pointerToSymbolTable != 0) {
    const uint64_t strings = StringTableStart(headers);
    const uint64_t stringsSize = stringTableSize == kStringTableSizeUnknown
                                     ? kStringTableSizeField
                                     : Larger(stringTableSize, kStringTableSizeField);
    Add(raw, StructureKind::CoffSymbolTable, 0, headers.pointerToSymbolTable, strings);
    Add(raw, StructureKind::CoffStringTable, 0, strings, strings + stringsSize);
  }
}

}  // namespace

const char* StructureWord(StructureKind kind) {
  return kStructureWords[static_cast<uint32_t>(kind)];
}

const char* DataDirectoryName(uint32_t index) {
  return kDataDirectoryNames[index];
}

StructureKind DataDirectoryKind(uint32_t index) {
  return static_cast<StructureKind>(static_cast<uint32_t>(StructureKind::ExportDirectory) + index);
}

StructureRanges StructureRangesOf(const PeHeaders& headers) {
  StructureRanges ranges = {};
  ranges.ready = true;
  for (uint32_t i = 0; i < headers.directoryCount; ++i) {
    const DataDirectory& directory = headers.directories[i];
    if (i == kCertificateDirectory || i == kReservedDirectory || directory.virtualAddress == 0 ||
        directory.size == 0) {
      continue;
    }
    const uint64_t start = directory.virtualAddress;
    const uint64_t end = start + directory.size;
    ranges.directories[ranges.directoryCount++] = {i, start, end};
    // Only what lies below SizeOfImage holds values.
    if (start < Smaller(end, headers.sizeOfImage)) {
      const bool first = ranges.directoriesStart == ranges.directoriesEnd;
      ranges.directoriesStart = first ? start : Smaller(ranges.directoriesStart, start);
      ranges.directoriesEnd = Larger(ranges.directoriesEnd, Smaller(end, headers.sizeOfImage));
    }
  }
  ranges.headerPartsEnd = HeaderPartsEnd(headers);
  return ranges;
}

HoldingStructures FindHoldingStructures(const PeHeaders& headers, uint64_t value, MapFrom from,
                                        uint64_t stringTableSize) {
  return FindHoldingStructuresIn(headers, StructureRangesOf(headers), value, from, stringTableSize);
}

HoldingStructures FindHoldingStructuresIn(const PeHeaders& headers, const StructureRanges& ranges,
                                          uint64_t value, MapFrom from, uint64_t stringTableSize,
                                          const SectionMatch* rawMatch) {
  // Only the first count entries are ever read: the list is not cleared, as it is built once per value.
  HoldingStructures found;
  found.count = 0;
  const uint64_t headersEnd = HeadersEnd(headers);
  if (from == MapFrom::Rva) {
    if (value < headersEnd) {
      Collection raw = {&found, value, headers.fileSize};
      AddHeaderPartsBelow(headers, ranges.headerPartsEnd, &raw);
    }
    AddRvaDirectories(headers, ranges, value, &found);
    return found;
  }
  if (value >= headers.fileSize) {
    return found;
  }
  Collection raw = {&found, value, headers.fileSize};
  AddHeaderPartsBelow(headers, ranges.headerPartsEnd, &raw);
  AddRawTables(headers, stringTableSize, &raw);
  const SectionMatch match =
      rawMatch != nullptr   ? *rawMatch
      : value <= UINT32_MAX ? FindSectionOfHeaders(headers, static_cast<uint32_t>(value), MapFrom::RawOffset)
                            : kNoSectionMatch;
  if (match.found) {
    AddRvaDirectories(headers, ranges, match.result, &found);
  } else if (value < headersEnd) {
    AddRvaDirectories(headers, ranges, value, &found);
  }
  return found;
}
