#include "pe/pe_headers.h"

#include <cstdlib>

#include "pe/byte_reader.h"
#include "pe/pe_format.h"
#include "pe/pe_image.h"
#include "pe/value_place.h"

namespace {

// Entries are read this many at a time, into a buffer on the stack.
constexpr uint32_t kEntriesPerPiece = 100;

// The NT headers' fields that are read lie before this distance from e_lfanew: PE32+'s 16 directories.
constexpr uint32_t kNtFieldsEnd = kPe32PlusDirectoriesAt + kDataDirectorySize * kMaxDataDirectories;

// The reader asks for no byte past the source's size, so the bytes' length need not be in the context.
bool ReadMemory(void* context, uint64_t offset, uint8_t* buffer, uint32_t length, uint32_t* got) {
  const uint8_t* bytes = static_cast<const uint8_t*>(context);
  for (uint32_t i = 0; i < length; ++i) {
    buffer[i] = bytes[offset + i];
  }
  *got = length;
  return true;
}

// A range of the file that has been read and is held: the DOS header, or the NT headers' fields.
struct HeldBytes {
  uint64_t start;
  const uint8_t* bytes;
  uint32_t length;
};

// Reads [offset, offset + length) of source, asking for no byte past its size.
bool ReadInside(const ByteSource& source, uint64_t offset, uint8_t* buffer, uint32_t length, uint32_t* got) {
  uint64_t wanted = length;
  if (source.size != kUnknownSourceSize) {
    wanted = offset < source.size ? (source.size - offset < wanted ? source.size - offset : wanted) : 0;
  }
  *got = 0;
  return wanted == 0 || source.readAt(source.context, offset, buffer, static_cast<uint32_t>(wanted), got);
}

// What the reader has read so far. Bytes that lie in a held range are taken from it, and the rest is
// read from the source after the held bytes, so that no byte is read twice and the source is read in
// increasing order of offset: a pipe, which can only skip forward, serves as well as a file.
struct Reading {
  const ByteSource& source;
  HeldBytes held[2];
  uint32_t heldCount;
};

// Copies [offset, offset + length) into buffer: *got is fewer than length only where the source ends.
bool Fetch(Reading* reading, uint64_t offset, uint8_t* buffer, uint32_t length, uint32_t* got) {
  uint32_t done = 0;
  // A held range can only cover the start of what is asked (see Reading); two may follow each other.
  for (bool copied = true; copied && done < length;) {
    copied = false;
    for (uint32_t h = 0; h < reading->heldCount; ++h) {
      const HeldBytes& held = reading->held[h];
      const uint64_t at = offset + done;
      if (at >= held.start && at < held.start + held.length) {
        while (done < length && offset + done < held.start + held.length) {
          buffer[done] = held.bytes[offset + done - held.start];
          ++done;
        }
        copied = true;
      }
    }
  }
  uint32_t read = 0;
  if (done < length && !ReadInside(reading->source, offset + done, buffer + done, length - done, &read)) {
    return false;
  }
  *got = done + read;
  return true;
}

SectionHeader ParseEntry(const uint8_t* entry) {
  constexpr uint32_t kSize = static_cast<uint32_t>(kSectionEntrySize);
  SectionHeader header = {};
  for (uint32_t i = 0; i < kSectionNameSize; ++i) {
    header.name[i] = entry[i];
  }
  header.virtualSize = Le32OrZero(entry, kSize, kVirtualSizeInEntry);
  header.virtualAddress = Le32OrZero(entry, kSize, kVirtualAddressInEntry);
  header.sizeOfRawData = Le32OrZero(entry, kSize, kSizeOfRawDataInEntry);
  header.pointerToRawData = Le32OrZero(entry, kSize, kPointerToRawDataInEntry);
  header.pointerToRelocations = Le32OrZero(entry, kSize, kPointerToRelocationsInEntry);
  header.pointerToLinenumbers = Le32OrZero(entry, kSize, kPointerToLinenumbersInEntry);
  ReadLe16(entry, kSize, kNumberOfRelocationsInEntry, &header.numberOfRelocations);
  ReadLe16(entry, kSize, kNumberOfLinenumbersInEntry, &header.numberOfLinenumbers);
  header.characteristics = Le32OrZero(entry, kSize, kCharacteristicsInEntry);
  return header;
}

// The table's entries, read in pieces of whole entries.
HeaderReadResult ReadEntries(Reading* reading, uint64_t start, SectionHeader* sections, uint32_t count) {
  uint8_t piece[kEntriesPerPiece * kSectionEntrySize];
  for (uint32_t first = 0; first < count; first += kEntriesPerPiece) {
    const uint32_t entries = count - first < kEntriesPerPiece ? count - first : kEntriesPerPiece;
    const uint32_t length = entries * static_cast<uint32_t>(kSectionEntrySize);
    uint32_t got = 0;
    if (!Fetch(reading, start + kSectionEntrySize * first, piece, length, &got)) {
      return HeaderReadResult::ReadError;
    }
    if (got < length) {
      return HeaderReadResult::CutShort;
    }
    for (uint32_t i = 0; i < entries; ++i) {
      sections[first + i] = ParseEntry(piece + kSectionEntrySize * i);
    }
  }
  return HeaderReadResult::Whole;
}

// The NT headers' fields read so far, from e_lfanew: length bytes held of the first asked ones.
struct NtFields {
  uint8_t* bytes;
  uint32_t length;
  uint32_t asked;
};

// Reads the NT fields on up to end (a distance from e_lfanew), unless the source ended before the last
// of them asked for: a pipe is not asked again past its end.
bool ReadNtFieldsTo(Reading* reading, uint64_t lfanew, uint32_t end, NtFields* fields) {
  if (fields->length < fields->asked || end <= fields->length) {
    return true;
  }
  uint32_t got = 0;
  if (!Fetch(reading, lfanew + fields->length, fields->bytes + fields->length, end - fields->length, &got)) {
    return false;
  }
  fields->length += got;
  fields->asked = end;
  return true;
}

// Everything but the entries; on Whole, headers->table says how many entries to read and where.
HeaderReadResult ReadFixedHeaders(Reading* reading, uint8_t dos[kDosHeaderSize], uint8_t nt[kNtFieldsEnd],
                                  PeHeaders* headers) {
  uint32_t got = 0;
  if (!Fetch(reading, 0, dos, kDosHeaderSize, &got)) {
    return HeaderReadResult::ReadError;
  }
  uint16_t magic = 0;
  if (!ReadLe16(dos, got, 0, &magic) || magic != kDosMagic) {
    return HeaderReadResult::NoMzSignature;
  }
  uint32_t lfanew = 0;
  if (!ReadLe32(dos, got, kLfanewAt, &lfanew)) {
    return HeaderReadResult::CutShort;
  }
  reading->held[reading->heldCount++] = {0, dos, got};

  // The signature and the file header. The section table lies at least this far on: when that is 4 GiB
  // or more, the file's end or its signature cannot make the headers any more usable.
  const bool tablePast4GiB = lfanew + kFileHeaderEnd >= kTwoTo32;
  uint32_t ntLength = 0;
  if (!Fetch(reading, lfanew, nt, kFileHeaderEnd, &ntLength)) {
    return HeaderReadResult::ReadError;
  }
  uint32_t signature = 0;
  if (ReadLe32(nt, ntLength, 0, &signature) && signature != kPeSignature) {
    return HeaderReadResult::NoPeSignature;
  }
  if (ntLength < kFileHeaderEnd) {
    return tablePast4GiB ? HeaderReadResult::TablePast4GiB : HeaderReadResult::CutShort;
  }
  uint16_t count = 0;
  uint16_t optionalHeaderSize = 0;
  ReadLe16(nt, ntLength, kNumberOfSectionsAt, &count);
  ReadLe16(nt, ntLength, kSizeOfOptionalHeaderAt, &optionalHeaderSize);
  headers->pointerToSymbolTable = Le32OrZero(nt, ntLength, kPointerToSymbolTableAt);
  headers->numberOfSymbols = Le32OrZero(nt, ntLength, kNumberOfSymbolsAt);
  headers->table = {lfanew + kFileHeaderEnd + optionalHeaderSize, count, lfanew, optionalHeaderSize};
  if (headers->table.start >= kTwoTo32) {
    return HeaderReadResult::TablePast4GiB;
  }

  // The headers reach to the end of the table, and at least to the end of ImageBase.
  const uint64_t tableEnd = headers->table.start + kSectionEntrySize * count;
  const uint64_t imageBaseEnd = lfanew + kImageBaseEnd;
  const uint64_t headersEnd = tableEnd > imageBaseEnd ? tableEnd : imageBaseEnd;
  if (reading->source.size != kUnknownSourceSize && reading->source.size < headersEnd) {
    return HeaderReadResult::CutShort;  // known without reading any further
  }
  // The optional header's fields lie where the loader reads them, at fixed distances from e_lfanew,
  // whatever SizeOfOptionalHeader says (a table that starts inside them overlaps them): read as far as
  // the source holds them, and a field that lies past its end reads as 0. The fields up to SizeOfHeaders
  // come first; the magic among them says where NumberOfRvaAndSizes lies, and it how many directories
  // follow.
  NtFields fields = {nt, ntLength, ntLength};
  if (!ReadNtFieldsTo(reading, lfanew, kSizeOfHeadersEnd, &fields)) {
    return HeaderReadResult::ReadError;
  }
  if (fields.length < imageBaseEnd - lfanew) {
    return HeaderReadResult::CutShort;
  }
  uint16_t optionalMagic = 0;
  ReadLe16(nt, fields.length, kOptionalMagicAt, &optionalMagic);
  headers->pe32Plus = optionalMagic == kPe32PlusMagic;
  headers->standardFieldsEnd = headers->pe32Plus ? kPe32PlusStandardFieldsEnd : kPe32StandardFieldsEnd;
  headers->directoriesStart = headers->pe32Plus ? kPe32PlusDirectoriesAt : kPe32DirectoriesAt;
  if (!ReadNtFieldsTo(reading, lfanew, headers->directoriesStart, &fields)) {
    return HeaderReadResult::ReadError;
  }
  headers->numberOfRvaAndSizes =
      Le32OrZero(nt, fields.length, headers->directoriesStart - kNumberOfRvaAndSizesSize);
  headers->directoryCount =
      headers->numberOfRvaAndSizes < kMaxDataDirectories ? headers->numberOfRvaAndSizes : kMaxDataDirectories;
  const uint32_t fieldsEnd = headers->directoriesStart + kDataDirectorySize * headers->directoryCount;
  if (!ReadNtFieldsTo(reading, lfanew, fieldsEnd, &fields)) {
    return HeaderReadResult::ReadError;
  }
  ntLength = fields.length;
  reading->held[reading->heldCount++] = {lfanew, nt, ntLength};
  // A table without entries still ends the headers, so a source of unknown size (a pipe) must reach its
  // start, as one of known size must: a stream that ended inside the fields does not, and one that goes
  // on past them shows it by the headers' last byte.
  if (reading->source.size == kUnknownSourceSize && count == 0 && headersEnd > lfanew + ntLength) {
    uint8_t last = 0;
    uint32_t got = 0;
    if (ntLength < fields.asked) {
      return HeaderReadResult::CutShort;
    }
    if (!Fetch(reading, headersEnd - 1, &last, 1, &got)) {
      return HeaderReadResult::ReadError;
    }
    if (got == 0) {
      return HeaderReadResult::CutShort;
    }
  }
  const uint64_t low = Le32OrZero(nt, ntLength, headers->pe32Plus ? kPe32PlusImageBaseAt : kImageBaseAt);
  const uint64_t high = headers->pe32Plus ? Le32OrZero(nt, ntLength, kImageBaseAt) : 0;
  headers->imageBase = high << 32 | low;
  headers->sectionAlignment = Le32OrZero(nt, ntLength, kSectionAlignmentAt);
  headers->fileAlignment = Le32OrZero(nt, ntLength, kFileAlignmentAt);
  headers->sizeOfImage = Le32OrZero(nt, ntLength, kSizeOfImageAt);
  headers->sizeOfHeaders = Le32OrZero(nt, ntLength, kSizeOfHeadersAt);
  for (uint32_t i = 0; i < headers->directoryCount; ++i) {
    const uint64_t at = headers->directoriesStart + uint64_t{kDataDirectorySize} * i;
    headers->directories[i] = {Le32OrZero(nt, ntLength, at), Le32OrZero(nt, ntLength, at + 4)};
  }
  return HeaderReadResult::Whole;
}

}  // namespace

ByteSource MemoryByteSource(const uint8_t* bytes, uint64_t length) {
  return {const_cast<uint8_t*>(bytes), length, ReadMemory};
}

HeaderReadResult ReadPeHeaders(const ByteSource& source, PeHeaders* headers) {
  *headers = {};
  headers->fileSize = source.size;
  Reading reading = {source, {}, 0};
  uint8_t dos[kDosHeaderSize];
  uint8_t nt[kNtFieldsEnd];
  const HeaderReadResult fixed = ReadFixedHeaders(&reading, dos, nt, headers);
  if (fixed != HeaderReadResult::Whole || headers->table.count == 0) {
    return fixed;
  }
  const uint32_t count = headers->table.count;
  SectionHeader* sections = static_cast<SectionHeader*>(std::malloc(sizeof(SectionHeader) * count));
  if (sections == nullptr) {
    return HeaderReadResult::OutOfMemory;
  }
  const HeaderReadResult entries = ReadEntries(&reading, headers->table.start, sections, count);
  if (entries != HeaderReadResult::Whole) {
    std::free(sections);
    return entries;
  }
  headers->sections = sections;
  // Without an index (no memory for it), the walk answers the same.
  if (count >= kIndexedTableSize) {
    BuildSectionIndex(sections, count, MapFrom::RawOffset, &headers->rawOffsetIndex);
    BuildSectionIndex(sections, count, MapFrom::Rva, &headers->rvaIndex);
  }
  headers->noEntryShadowed = NoEntryShadowed(sections, count);
  return HeaderReadResult::Whole;
}

void FreePeHeaders(PeHeaders* headers) {
  std::free(headers->sections);
  headers->sections = nullptr;
  FreeSectionIndex(&headers->rawOffsetIndex);
  FreeSectionIndex(&headers->rvaIndex);
}

SectionMatch FindSectionInHeaders(const SectionHeader* sections, uint32_t count, uint32_t value,
                                  MapFrom from) {
  return FirstEntryHolding(count, value, from, [sections](uint32_t index, MappedFields* entry) {
    *entry = MappedFieldsOf(sections[index]);
    return true;
  });
}

uint64_t StringTableStart(const PeHeaders& headers) {
  return headers.pointerToSymbolTable + kSymbolSize * headers.numberOfSymbols;
}

SectionMatch FindSectionOfHeaders(const PeHeaders& headers, uint32_t value, MapFrom from) {
  const SectionIndex& index = from == MapFrom::RawOffset ? headers.rawOffsetIndex : headers.rvaIndex;
  return FindSectionIndexed(index, headers.sections, headers.table.count, value, from);
}

bool LongNameOffset(const SectionHeader& entry, uint32_t* offset) {
  if (entry.name[0] != '/') {
    return false;
  }
  uint32_t i = 1;
  uint32_t value = 0;
  for (; i < kSectionNameSize && entry.name[i] >= '0' && entry.name[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint32_t>(entry.name[i] - '0');  // 7 digits at most: no overflow
  }
  if (i == 1) {
    return false;
  }
  for (; i < kSectionNameSize; ++i) {
    if (entry.name[i] != 0) {
      return false;
    }
  }
  *offset = value;
  return true;
}

LongNameResult ReadLongSectionName(const ByteSource& source, const PeHeaders& headers,
                                   const SectionHeader& entry, uint8_t* name, uint32_t capacity,
                                   uint32_t* length, bool* cut) {
  *length = 0;
  *cut = false;
  uint32_t offset = 0;
  if (!LongNameOffset(entry, &offset)) {
    return LongNameResult::NotLong;
  }
  if (headers.pointerToSymbolTable == 0) {
    return LongNameResult::OutsideTable;
  }
  const uint64_t table = StringTableStart(headers);
  uint8_t sizeField[kStringTableSizeField];
  uint32_t got = 0;
  if (!ReadInside(source, table, sizeField, kStringTableSizeField, &got)) {
    return LongNameResult::ReadError;
  }
  uint32_t tableSize = 0;
  // The size counts its own four bytes: an offset below them, or at or past the end, names nothing.
  if (!ReadLe32(sizeField, got, 0, &tableSize) || offset < kStringTableSizeField || offset >= tableSize) {
    return LongNameResult::OutsideTable;
  }
  const uint32_t room = tableSize - offset < capacity ? tableSize - offset : capacity;
  if (!ReadInside(source, table + offset, name, room, &got)) {
    return LongNameResult::ReadError;
  }
  // The table's size field promises more than the file holds: a name of which no byte is there is none.
  if (got == 0) {
    return LongNameResult::OutsideTable;
  }
  while (*length < got && name[*length] != 0) {
    ++*length;
  }
  // No zero among the bytes kept, and the table goes on past them: the byte after tells whether the name
  // ends there or goes on.
  if (*length == capacity && capacity < tableSize - offset) {
    uint8_t next = 0;
    if (!ReadInside(source, table + offset + capacity, &next, 1, &got)) {
      return LongNameResult::ReadError;
    }
    *cut = got == 1 && next != 0;
  }
  return LongNameResult::Found;
}
