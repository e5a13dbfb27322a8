#include "pe/exports.h"

#include <algorithm>
#include <cstdlib>

#include "pe/byte_reader.h"

namespace {

// Fields of the IMAGE_EXPORT_DIRECTORY.
constexpr uint64_t kBaseAt = 16;
constexpr uint64_t kNumberOfFunctionsAt = 20;
constexpr uint64_t kNumberOfNamesAt = 24;
constexpr uint64_t kAddressOfFunctionsAt = 28;
constexpr uint64_t kAddressOfNamesAt = 32;
constexpr uint64_t kAddressOfNameOrdinalsAt = 36;
constexpr uint32_t kFunctionRvaSize = 4;
constexpr uint32_t kNameRvaSize = 4;
constexpr uint32_t kNameOrdinalSize = 2;

struct Directory {
  const uint8_t* bytes;
  uint32_t rva;
  uint32_t size;
};

// The header's fields, and where its arrays start in the directory's bytes once checked.
struct DirectoryFields {
  uint32_t base;
  uint32_t functions;  // NumberOfFunctions
  uint32_t names;      // NumberOfNames
  uint32_t functionsRva;
  uint32_t namesRva;
  uint32_t ordinalsRva;
  uint32_t functionsAt;
  uint32_t namesAt;
  uint32_t ordinalsAt;
};

DirectoryFields ParseFields(const uint8_t header[kExportDirectoryHeaderSize]) {
  DirectoryFields fields = {};
  fields.base = Le32OrZero(header, kExportDirectoryHeaderSize, kBaseAt);
  fields.functions = Le32OrZero(header, kExportDirectoryHeaderSize, kNumberOfFunctionsAt);
  fields.names = Le32OrZero(header, kExportDirectoryHeaderSize, kNumberOfNamesAt);
  fields.functionsRva = Le32OrZero(header, kExportDirectoryHeaderSize, kAddressOfFunctionsAt);
  fields.namesRva = Le32OrZero(header, kExportDirectoryHeaderSize, kAddressOfNamesAt);
  fields.ordinalsRva = Le32OrZero(header, kExportDirectoryHeaderSize, kAddressOfNameOrdinalsAt);
  return fields;
}

// The place in the directory's bytes of an array of count items of width bytes at rva, when it lies
// inside the directory. An empty array lies anywhere, and is never read.
bool ArrayInside(uint32_t directoryRva, uint32_t directorySize, uint32_t rva, uint32_t count, uint32_t width,
                 uint32_t* at) {
  *at = 0;
  if (count == 0) {
    return true;
  }
  const uint64_t end = uint64_t{rva} + uint64_t{count} * width;
  if (rva < directoryRva || end > uint64_t{directoryRva} + directorySize) {
    return false;
  }
  *at = rva - directoryRva;
  return true;
}

// The counts and arrays against the directory's range, before any of its bytes past the header is read.
ExportReadResult CheckFields(uint32_t directoryRva, uint32_t directorySize, DirectoryFields* fields) {
  if (fields->functions > kMaxExportedFunctions) {
    return ExportReadResult::TooManyFunctions;
  }
  if (fields->functions != 0 && uint64_t{fields->base} + fields->functions - 1 > UINT32_MAX) {
    return ExportReadResult::OrdinalsWrap;
  }
  if (!ArrayInside(directoryRva, directorySize, fields->functionsRva, fields->functions, kFunctionRvaSize,
                   &fields->functionsAt)) {
    return ExportReadResult::FunctionsOutside;
  }
  if (!ArrayInside(directoryRva, directorySize, fields->namesRva, fields->names, kNameRvaSize,
                   &fields->namesAt)) {
    return ExportReadResult::NamesOutside;
  }
  if (!ArrayInside(directoryRva, directorySize, fields->ordinalsRva, fields->names, kNameOrdinalSize,
                   &fields->ordinalsAt)) {
    return ExportReadResult::NameOrdinalsOutside;
  }
  return ExportReadResult::Read;
}

// The name at nameRva into entry: up to its zero, or kExportNameLimit bytes when a byte more is not zero
// either.
ExportReadResult ReadName(const Directory& directory, uint32_t nameRva, ExportEntry* entry) {
  if (nameRva < directory.rva || nameRva - directory.rva >= directory.size) {
    return ExportReadResult::NameOutside;
  }
  const uint32_t at = nameRva - directory.rva;
  const uint32_t room = directory.size - at;
  uint32_t length = 0;
  while (length < room && length <= kExportNameLimit && directory.bytes[at + length] != 0) {
    ++length;
  }
  const bool cut = length > kExportNameLimit;
  if (!cut && length == room) {
    return ExportReadResult::NameUnterminated;
  }
  if (length == 0) {
    return ExportReadResult::EmptyName;
  }
  entry->nameAt = at;
  entry->nameLength = static_cast<uint16_t>(cut ? kExportNameLimit : length);
  entry->nameCut = cut;
  return ExportReadResult::Read;
}

// One entry for each function, by index, named by the first of its names in AddressOfNames' order.
ExportReadResult ReadFunctionsAndNames(const Directory& directory, const DirectoryFields& fields,
                                       ExportEntry* entries) {
  for (uint32_t i = 0; i < fields.functions; ++i) {
    const uint32_t rva =
        Le32OrZero(directory.bytes, directory.size, fields.functionsAt + uint64_t{kFunctionRvaSize} * i);
    entries[i] = {rva, fields.base + i, 0, 0, false};
  }
  for (uint32_t j = 0; j < fields.names; ++j) {
    uint16_t index = 0;
    ReadLe16(directory.bytes, directory.size, fields.ordinalsAt + uint64_t{kNameOrdinalSize} * j, &index);
    if (index >= fields.functions) {
      return ExportReadResult::NameOrdinalOutOfRange;
    }
    ExportEntry named = entries[index];
    const uint32_t nameRva =
        Le32OrZero(directory.bytes, directory.size, fields.namesAt + uint64_t{kNameRvaSize} * j);
    const ExportReadResult name = ReadName(directory, nameRva, &named);
    if (name != ExportReadResult::Read) {
      return name;
    }
    if (entries[index].nameLength == 0) {
      entries[index] = named;
    }
  }
  return ExportReadResult::Read;
}

// Of the entries at one RVA, the one that goes first: a name before none, then the lowest ordinal.
bool GoesBefore(const ExportEntry& a, const ExportEntry& b) {
  if (a.rva != b.rva) {
    return a.rva < b.rva;
  }
  if ((a.nameLength != 0) != (b.nameLength != 0)) {
    return a.nameLength != 0;
  }
  return a.ordinal < b.ordinal;
}

// Leaves out forwarders and functions at RVA 0, sorts the rest by RVA and keeps the first at each RVA.
void SortAndKeepOnePerRva(const Directory& directory, ExportTable* table, uint32_t functions) {
  ExportEntry* entries = table->entries;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < functions; ++i) {
    const uint32_t rva = entries[i].rva;
    if (rva >= directory.rva && rva - directory.rva < directory.size) {
      ++table->forwarders;
    } else if (rva != 0) {
      entries[kept++] = entries[i];
    }
  }
  std::sort(entries, entries + kept, GoesBefore);
  uint32_t count = 0;
  for (uint32_t i = 0; i < kept; ++i) {
    if (count == 0 || entries[count - 1].rva != entries[i].rva) {
      entries[count++] = entries[i];
    }
  }
  table->count = count;
}

// The buckets of the table's RVAs: about one entry per bucket, SizeOfImage cut in powers of two. Left
// without them when no memory can be had.
void BuildBuckets(ExportTable* table) {
  uint32_t shift = 0;
  const uint64_t wanted = table->count > 0 ? table->count : 1;
  while ((uint64_t{table->sizeOfImage} >> shift) > wanted) {
    ++shift;
  }
  // Every RVA below SizeOfImage falls in a bucket: (bucketCount << shift) reaches it.
  const uint32_t buckets =
      static_cast<uint32_t>(((uint64_t{table->sizeOfImage} + (uint64_t{1} << shift) - 1) >> shift));
  uint32_t* starts = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (uint64_t{buckets} + 1)));
  if (starts == nullptr) {
    return;
  }
  uint32_t entry = 0;
  for (uint32_t b = 0; b <= buckets; ++b) {
    const uint64_t bucketStart = uint64_t{b} << shift;
    while (entry < table->count && table->entries[entry].rva < bucketStart) {
      ++entry;
    }
    starts[b] = entry;
  }
  table->bucketStarts = starts;
  table->bucketCount = buckets;
  table->bucketShift = shift;
}

// The checks made from the directory's RVA and size alone, before the source is asked for anything.
ExportReadResult CheckRange(const PeHeaders& headers, uint32_t rva, uint32_t size) {
  if (rva == 0 || size == 0) {
    return ExportReadResult::NoDirectory;
  }
  if (size < kExportDirectoryHeaderSize) {
    return ExportReadResult::TooSmall;
  }
  if (size > kMaxExportDirectorySize) {
    return ExportReadResult::TooLarge;
  }
  if (uint64_t{rva} + size > headers.sizeOfImage) {
    return ExportReadResult::PastSizeOfImage;
  }
  if (headers.fileSize == kUnknownSourceSize) {
    return ExportReadResult::CannotSeek;
  }
  return ExportReadResult::Read;
}

bool ReadWhole(const ByteSource& source, uint64_t offset, uint8_t* buffer, uint32_t length,
               uint64_t* bytesRead) {
  uint32_t got = 0;
  *bytesRead += length;
  return length == 0 || (source.readAt(source.context, offset, buffer, length, &got) && got == length);
}

}  // namespace

const char* ExportReadWord(ExportReadResult result) {
  switch (result) {
    case ExportReadResult::Read:
      return "read";
    case ExportReadResult::NoDirectory:
      return "no-export-directory";
    case ExportReadResult::TooSmall:
      return "directory-too-small";
    case ExportReadResult::TooLarge:
      return "directory-too-large";
    case ExportReadResult::PastSizeOfImage:
      return "directory-past-size-of-image";
    case ExportReadResult::CannotSeek:
      return "cannot-seek";
    case ExportReadResult::NotInFile:
      return "directory-not-in-file";
    case ExportReadResult::TooManyFunctions:
      return "too-many-functions";
    case ExportReadResult::OrdinalsWrap:
      return "ordinals-wrap";
    case ExportReadResult::FunctionsOutside:
      return "functions-outside-directory";
    case ExportReadResult::NamesOutside:
      return "names-outside-directory";
    case ExportReadResult::NameOrdinalsOutside:
      return "name-ordinals-outside-directory";
    case ExportReadResult::NameOrdinalOutOfRange:
      return "name-ordinal-out-of-range";
    case ExportReadResult::NameOutside:
      return "name-outside-directory";
    case ExportReadResult::NameUnterminated:
      return "name-unterminated";
    case ExportReadResult::EmptyName:
      return "empty-name";
    case ExportReadResult::ReadError:
      return "read-error";
    case ExportReadResult::OutOfMemory:
      return "out-of-memory";
  }
  return "read-error";
}

ExportReadResult ReadExportTable(const ByteSource& source, const PeHeaders& headers, FileLayout layout,
                                 uint32_t directoryRva, uint32_t directorySize, ExportTable* table) {
  *table = {};
  table->sizeOfImage = headers.sizeOfImage;
  const ExportReadResult range = CheckRange(headers, directoryRva, directorySize);
  if (range != ExportReadResult::Read) {
    return range;
  }
  uint64_t offset = 0;
  if (!FileRangeOfRvas(headers, layout, directoryRva, directorySize, &offset)) {
    return ExportReadResult::NotInFile;
  }
  uint8_t header[kExportDirectoryHeaderSize];
  if (!ReadWhole(source, offset, header, kExportDirectoryHeaderSize, &table->bytesRead)) {
    return ExportReadResult::ReadError;
  }
  DirectoryFields fields = ParseFields(header);
  ExportReadResult result = CheckFields(directoryRva, directorySize, &fields);
  if (result != ExportReadResult::Read) {
    return result;
  }
  uint8_t* bytes = static_cast<uint8_t*>(std::malloc(directorySize));
  // One item more, so that a directory without functions still has a block to free.
  ExportEntry* entries = static_cast<ExportEntry*>(std::malloc(sizeof(ExportEntry) * (fields.functions + 1)));
  if (bytes == nullptr || entries == nullptr) {
    std::free(bytes);
    std::free(entries);
    return ExportReadResult::OutOfMemory;
  }
  std::copy(header, header + kExportDirectoryHeaderSize, bytes);
  const Directory directory = {bytes, directoryRva, directorySize};
  result = ReadWhole(source, offset + kExportDirectoryHeaderSize, bytes + kExportDirectoryHeaderSize,
                     directorySize - kExportDirectoryHeaderSize, &table->bytesRead)
               ? ReadFunctionsAndNames(directory, fields, entries)
               : ExportReadResult::ReadError;
  if (result != ExportReadResult::Read) {
    std::free(bytes);
    std::free(entries);
    return result;
  }
  table->directory = bytes;
  table->directorySize = directorySize;
  table->entries = entries;
  SortAndKeepOnePerRva(directory, table, fields.functions);
  BuildBuckets(table);
  return ExportReadResult::Read;
}

void FreeExportTable(ExportTable* table) {
  std::free(table->directory);
  std::free(table->entries);
  std::free(table->bucketStarts);
  table->directory = nullptr;
  table->entries = nullptr;
  table->count = 0;
  table->bucketStarts = nullptr;
  table->bucketCount = 0;
}

ExportLookup FindExportBefore(const ExportTable& table, uint64_t rva) {
  const ExportLookup none = {false, nullptr, 0, false, 0, 0, 0};
  if (rva >= table.sizeOfImage) {
    return none;
  }
  const ExportEntry* first = table.entries;
  // The entries before the RVA's bucket lie below it, those past the bucket above it: only the bucket's
  // own are searched.
  const ExportEntry* low = first;
  const ExportEntry* high = first + table.count;
  if (table.bucketStarts != nullptr) {
    const uint64_t bucket = rva >> table.bucketShift;
    low = first + table.bucketStarts[bucket];
    high = first + table.bucketStarts[bucket + 1];
  }
  const ExportEntry* after =
      std::upper_bound(low, high, rva, [](uint64_t value, const ExportEntry& e) { return value < e.rva; });
  if (after == first) {
    return none;
  }
  const ExportEntry& e = after[-1];
  const uint8_t* name = e.nameLength != 0 ? table.directory + e.nameAt : nullptr;
  return {true,
          name,
          e.nameLength,
          e.nameCut,
          e.ordinal,
          static_cast<uint32_t>(rva - e.rva),
          static_cast<uint32_t>(after - 1 - first)};
}
