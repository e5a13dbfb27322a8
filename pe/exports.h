// The export directory (IMAGE_EXPORT_DIRECTORY and the arrays it points to), read once into a table of
// the exported functions sorted by RVA, and the nearest export at or before an RVA looked up in it.
//
// The directory's RVA and size are the first data-directory entry's; they are parameters here. Before any
// byte of the directory is read, its range must lie below SizeOfImage, at most kMaxExportDirectorySize
// bytes long, and lie in the file in one piece (FileRangeOfRvas); its 40 bytes of header are then read,
// and before anything else is, its counts and arrays must fit in it: NumberOfFunctions at most
// kMaxExportedFunctions, the ordinals Base .. Base + NumberOfFunctions - 1 below 2^32, and
// AddressOfFunctions (4 bytes each), AddressOfNames (4 each) and AddressOfNameOrdinals (2 each) inside
// the directory's range. Names must lie inside the directory's range too, as every linker writes them:
// so the rest of the directory is read in one piece and nothing else is, the bytes read are the
// directory's size at most, in two reads, and the names are the directory's own bytes, never copied. The
// memory held is the directory's size and 16 bytes for each of its functions (NumberOfFunctions + 1). A
// directory that breaks any rule gives its reason and no table, never a wrong name.
#pragma once

#include <cstdint>

#include "pe/mapped_layout.h"
#include "pe/pe_headers.h"

// The IMAGE_EXPORT_DIRECTORY's own 40 bytes, before the arrays.
constexpr uint32_t kExportDirectoryHeaderSize = 40;
// A name is read up to this many bytes; a longer one is cut there and says so.
constexpr uint32_t kExportNameLimit = 256;
// The table holds at most this many functions; a directory that counts more is refused (TooManyFunctions).
constexpr uint32_t kMaxExportedFunctions = 1u << 20;
// The directory is read whole; one longer than this is refused (TooLarge).
constexpr uint32_t kMaxExportDirectorySize = 64u << 20;

// What reading the directory gave. Each has a fixed word (ExportReadWord), checked in this order.
enum class ExportReadResult {
  Read,                   // "read": the table is built (it may hold no function)
  NoDirectory,            // "no-export-directory": the directory's RVA or size is 0
  TooSmall,               // "directory-too-small": under 40 bytes
  TooLarge,               // "directory-too-large": over kMaxExportDirectorySize bytes
  PastSizeOfImage,        // "directory-past-size-of-image": its range ends past SizeOfImage
  CannotSeek,             // "cannot-seek": the source's size is unknown (a pipe)
  NotInFile,              // "directory-not-in-file": its range does not lie in the file in one piece
  TooManyFunctions,       // "too-many-functions": NumberOfFunctions over kMaxExportedFunctions
  OrdinalsWrap,           // "ordinals-wrap": Base + NumberOfFunctions - 1 reaches 2^32
  FunctionsOutside,       // "functions-outside-directory": AddressOfFunctions' array
  NamesOutside,           // "names-outside-directory": AddressOfNames' array
  NameOrdinalsOutside,    // "name-ordinals-outside-directory": AddressOfNameOrdinals' array
  NameOrdinalOutOfRange,  // "name-ordinal-out-of-range": a name's index is NumberOfFunctions or more
  NameOutside,            // "name-outside-directory": a name's RVA lies outside the directory
  NameUnterminated,       // "name-unterminated": a name's bytes end with the directory's before its zero
                          // (a name cut at kExportNameLimit is looked at no further)
  EmptyName,              // "empty-name": a name of no bytes
  ReadError,              // "read-error": the source failed, or ended inside its own size
  OutOfMemory,            // "out-of-memory"
};

// The fixed word of result, free of white space.
const char* ExportReadWord(ExportReadResult result);

// One exported function: one entry for each RVA that a function is exported at. A forwarder (its RVA
// lies inside the directory's range, where its text "DLL.Name" is) is never an entry, nor a function
// whose RVA is 0. Of the functions exported at one RVA, the entry is the one with a name, of the lowest
// ordinal; of the names that one function has, the first in AddressOfNames' order (which linkers sort
// by name); with no name at that RVA, the lowest ordinal alone.
struct ExportEntry {
  uint32_t rva;
  uint32_t ordinal;     // Base + its index in AddressOfFunctions
  uint32_t nameAt;      // where its name starts in the directory's bytes
  uint16_t nameLength;  // 0: exported by ordinal only
  bool nameCut;         // the name goes on past kExportNameLimit bytes
};

struct ExportTable {
  uint8_t* directory;  // the directory's bytes; FreeExportTable gives them back
  uint32_t directorySize;
  uint32_t sizeOfImage;
  ExportEntry* entries;  // count entries, in increasing order of RVA, no two at one RVA
  uint32_t count;
  uint32_t forwarders;  // the functions left out as forwarders
  uint64_t bytesRead;   // the bytes asked of the source, whatever the result
  // The RVAs below SizeOfImage cut into bucketCount buckets of 2^bucketShift: bucketStarts[b] is the
  // first entry at or past bucket b's start (bucketCount + 1 of them), so that a lookup searches one
  // bucket's entries, about one, instead of all. nullptr: no memory for them, the lookup searches all.
  uint32_t* bucketStarts;
  uint32_t bucketCount;
  uint32_t bucketShift;
};

// Reads the directory at [directoryRva, directoryRva + directorySize) of source, laid out as layout says,
// and builds table. On any result but Read, table holds nothing to free.
ExportReadResult ReadExportTable(const ByteSource& source, const PeHeaders& headers, FileLayout layout,
                                 uint32_t directoryRva, uint32_t directorySize, ExportTable* table);
void FreeExportTable(ExportTable* table);

// The nearest export at or before an RVA, and how far past it the RVA lies.
struct ExportLookup {
  bool found;           // false: the RVA lies before every export, or at or past SizeOfImage
  const uint8_t* name;  // nameLength bytes, not terminated; nullptr for an export by ordinal only
  uint32_t nameLength;
  bool nameCut;
  uint32_t ordinal;
  uint32_t offset;  // the RVA minus the export's
  uint32_t entry;   // found: the export's index in the table's entries
};
ExportLookup FindExportBefore(const ExportTable& table, uint64_t rva);
