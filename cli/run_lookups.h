// What --structure and --exports read of FILE once per run, before it is closed and the first value is
// converted: the COFF string table's size field and the export table; and the words of their notes on
// standard error. Pure, but for the reads, which go through a ByteSource.
#pragma once

#include <cstdint>

#include "cli/answers.h"
#include "pe/exports.h"
#include "pe/pe_headers.h"

// The string table's 4-byte size field, read from a source that can seek (a file of known size) when
// PointerToSymbolTable is not 0 and the field lies inside the file; else kStringTableSizeUnknown.
uint64_t ReadStringTableSize(const ByteSource& source, const PeHeaders& headers);

// The note's words for an export directory that gave no table: what happened, before ExportReadWord's
// word in parentheses.
const char* ExportNoteText(ExportReadResult result);

// What a run asks to be read for its answers: --structure, --exports, and --mapped for the layout the
// export directory is read in.
struct WantedLookups {
  bool structure;
  bool exports;
  bool mapped;
};

// Reads what wanted asks of source into lookups (and table, which lookups then points to when the
// directory gave one); gives the export reader's result, Read when --exports was not asked.
ExportReadResult ReadRunLookups(const ByteSource& source, const PeHeaders& headers,
                                const WantedLookups& wanted, ExportTable* table, AnswerLookups* lookups);
