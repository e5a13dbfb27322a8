/*
 * Gathers in one call what the answers look up besides the headers: the string table's size, the
 * structure ranges and the export table. ReadRunLookups fills what was asked and gives back the
 * export reader's result, which ExportNoteText puts into words. An unreadable string table size is
 * no failure, only an unknown value.
 */
#include "cli/run_lookups.h"

#include "pe/byte_reader.h"
#include "pe/pe_format.h"
#include "pe/structure_place.h"

uint64_t ReadStringTableSize(const ByteSource& source, const PeHeaders& headers) {
  const uint64_t start = StringTableStart(headers);
  // An unknown size is ruled out before the comparison, as it is no length; a field that ends
  // exactly at the file's end still counts.
  if (headers.pointerToSymbolTable == 0 || source.size == kUnknownSourceSize ||
      start + kStringTableSizeField > source.size) {
    return kStringTableSizeUnknown;
  }
  uint8_t field[kStringTableSizeField];
  uint32_t got = 0;
  uint32_t size = 0;
  if (!source.readAt(source.context, start, field, kStringTableSizeField, &got) ||
      !ReadLe32(field, got, 0, &size)) {
    return kStringTableSizeUnknown;
  }
  return size;
}

const char* ExportNoteText(ExportReadResult result) {
  switch (result) {
    case ExportReadResult::Read:
      break;
    case ExportReadResult::NoDirectory:
      return "the image has no export directory";
    case ExportReadResult::CannotSeek:
      return "the export directory cannot be read from a file that cannot seek";
    case ExportReadResult::ReadError:
      return "the export directory cannot be read";
    case ExportReadResult::OutOfMemory:
      return "not enough memory for the export table";
    default:
      return "the export directory is broken";
  }
  return "";
}

ExportReadResult ReadRunLookups(const ByteSource& source, const PeHeaders& headers,
                                const WantedLookups& wanted, ExportTable* table, AnswerLookups* lookups) {
  *lookups = {wanted.structure, kStringTableSizeUnknown, wanted.exports, nullptr};
  if (wanted.structure) {
    lookups->stringTableSize = ReadStringTableSize(source, headers);
    lookups->structureRanges = StructureRangesOf(headers);
  }
  if (!wanted.exports) {
    return ExportReadResult::Read;
  }
  const DataDirectory& directory = headers.directories[0];
  const ExportReadResult read =
      ReadExportTable(source, headers, wanted.mapped ? FileLayout::Mapped : FileLayout::OnDisk,
                      directory.virtualAddress, directory.size, table);
  // On failure the pointer keeps its null from above and the result tells why; on success table
  // must outlive lookups.
  if (read == ExportReadResult::Read) {
    lookups->exportTable = table;
  }
  return read;
}
