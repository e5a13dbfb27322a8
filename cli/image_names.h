// The names that a run of conversions shows and reads: each entry's name as the answers show it, a long
// name "/N" as the COFF string table gives it (as `sections` shows it), and FILE's module name, which a
// value may be written relative to (NAME+HEX). Pure, but for the long names, which are read through a
// ByteSource the first time an answer needs one, once per entry and run, and kept.
#pragma once

#include <cstdint>

#include "cli/output_line.h"
#include "cli/section_listing.h"
#include "pe/pe_headers.h"

// One entry's long name, once it has been asked for.
struct KnownLongName {
  bool asked;  // the name has been read, or its reading has failed
  bool found;  // the string table gives it: bytes, length and cut hold it
  bool cut;
  uint32_t length;
  uint8_t bytes[kLongNameCapacity];
};

// One entry's name as the answers show it, escaped once per run (length 0: not yet).
struct ShownName {
  uint32_t length;
  bool plain;  // ShownNameIsPlain
  char text[kListedNameTextCapacity];
};

struct ImageNames {
  const PeHeaders* headers;
  const ByteSource* source;  // FILE, still open; nullptr: every "/N" stays as it is (FILE cannot seek)
  const char* file;          // FILE as given: its last component is the module's name
  KnownLongName* known;      // one per entry, made when the first long name is asked for
  bool noMemory;             // none could be made: every "/N" stays as it is
  // Each entry's shown name, kept from its first answer on, so that a run escapes each name once: one
  // per entry, made at the first name asked for where keepsShown is set (the run of one FILE; a --files
  // line works on a copy of its file's names, which would let the table go).
  bool keepsShown;
  ShownName* shown;
  // Every entry's shown name made at once (KeepEveryShownName), packed: entry i's text, zero-terminated,
  // starts at packedTexts + packedAt[i], after a byte that says whether it is plain and its length. A
  // thousand
  // --files files' names then take a few bytes each instead of a ShownName's 268, so that more of what
  // their lines read stays in the cache. nullptr: not made.
  uint32_t* packedAt;
  char* packedTexts;
  uint32_t packedBytes;
};

// The names of headers' entries and of file, the long ones read from source (nullptr: none are).
ImageNames ImageNamesOf(const PeHeaders* headers, const ByteSource* source, const char* file);
void FreeImageNames(ImageNames* names);

// Reads the long name of every "/N" entry now, while the source is open: after it, the names serve
// without the source (a --files file, closed once its headers and names are read).
void ReadEveryLongName(ImageNames* names);

// Makes every entry's shown name now, after ReadEveryLongName, packed, for a table of up to
// kKeptShownNamesEntries entries (64 KiB of names at most): after it, copies of names serve every answer
// from them without writing to them (a --files file, whose lines each work on a copy). A larger table's
// answers escape each name as they go, and so do all where no memory can be had.
constexpr uint32_t kKeptShownNamesEntries = 64 * 1024 / sizeof(ShownName);
void KeepEveryShownName(ImageNames* names);

// Whether some entry's name field is "/N": only then does a run need FILE after the headers.
bool HasLongNameFields(const PeHeaders& headers);

// Entry index's name as the answers show it, escaped as a section name is, a long name cut after
// kLongNameCapacity bytes ending in "...": the long name of a "/N" field where the string table gives it,
// else the field. names nullptr: the field. text has kListedNameTextCapacity bytes; gives its length.
uint32_t EntryNameText(ImageNames* names, const PeHeaders& headers, uint32_t index,
                       char text[kListedNameTextCapacity]);
// The same text, zero-terminated, without a copy where the run keeps it: gives the kept text, or buffer
// (kListedNameTextCapacity bytes) filled; *length is its length, *plain whether ShownNameIsPlain. A kept
// text lasts as long as names.
const char* EntryNameShown(ImageNames* names, const PeHeaders& headers, uint32_t index,
                           char buffer[kListedNameTextCapacity], uint32_t* length, bool* plain);

// A shown name is printable ASCII; it is plain when it holds no backslash (none of its escapes) and no
// quote either, so that a JSON string carries it as it is.
bool ShownNameIsPlain(const char* text, uint32_t length);

// Whether name (length bytes) is FILE's module name: its last path component (after the last '/' or
// '\'), with or without its extension (from its last '.', when that is not its first byte), in any
// case of the ASCII letters.
bool IsModuleName(const char* file, const char* name, uint32_t length);
