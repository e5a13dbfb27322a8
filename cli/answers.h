// What the answer to one value says, whatever form it is written in: its status, the reason and the
// code of a failure, where an unconverted value lies, the result and its digits, the names of the
// entries concerned. Pure; each printer (cli/printer.h) writes these words in its own form, so that a
// new word is added here once.
#pragma once

#include <cstdint>

#include "cli/output_line.h"
#include "cli/section_listing.h"
#include "cli/values.h"
#include "pe/exports.h"
#include "pe/structure_place.h"

// Room for the longest reason, which names an entry (a long name, escaped).
constexpr uint32_t kReasonCapacity = 96 + kListedNameTextCapacity;

struct AnswerWords {
  const ValueText* value;  // as given; cut shows that it was longer than what is kept
  bool valueIsNumber;      // its text read as a number: digits and "0x", which no form escapes
  bool converted;
  // Converted: the result in its digits, and the entry that decided.
  uint64_t result;
  uint32_t resultDigits;
  uint32_t section;
  // The name's text, zero-terminated: a long name as the string table gives it, where it is read. It
  // lies in the run's names or in nameBuffer, so words are filled where they are read, never copied.
  const char* name;
  uint32_t nameLength;
  bool nameIsPlain;  // ShownNameIsPlain: no form escapes it further
  char nameBuffer[kListedNameTextCapacity];
  // Not converted: why, in words ("no section holds this RVA") and as a fixed code ("no-section"); only
  // written for a value that did not convert.
  char reason[kReasonCapacity];
  const char* code;
  // No section holds it: the word of the place where it lies ("gap"), nullptr otherwise.
  const char* place;
  // The other entry that the answer concerns: for a converted value, the one whose VirtualSize holds it
  // while the deciding entry holds it only past its own; for a place that lies in an entry, that entry,
  // which the place's link word names ("in" NAME, "through" NAME).
  bool hasOther;
  uint32_t otherIndex;
  const char* otherName;  // zero-terminated, as name
  char otherNameBuffer[kListedNameTextCapacity];
  const char* placeLink;
  // --structure: the structures that hold the value, innermost first (none for a value that is no
  // number, or an address below the base).
  bool structureAsked;
  HoldingStructures structures;
  // --exports: the export at or before the answer's RVA (not found: none, or no RVA, or no table).
  bool exportAsked;
  ExportLookup exportBefore;
  // The export's name as ExportNameText gives it, when the run holds it escaped (exportText nullptr: not).
  const char* exportText = nullptr;
  uint32_t exportTextLength = 0;
};

// The words of the answer that outcome gives value in direction on headers, written into words, which
// then point into themselves and into options.names: they are used where they are, not copied.
void AnswerWordsFor(const PeHeaders& headers, Direction direction, const ValueText& value,
                    const ValueOutcome& outcome, const ValueOptions& options, AnswerWords* words);

// What --structure and --exports read once per run, before the file is closed.
struct AnswerLookups {
  bool structure;                  // --structure
  uint64_t stringTableSize;        // the COFF string table's 4-byte size field, or kStringTableSizeUnknown
  bool exports;                    // --exports
  const ExportTable* exportTable;  // nullptr when the directory could not be read: no answer names one
  // --structure: what the headers give every value's lookup, worked out once (not ready: per value).
  StructureRanges structureRanges = {};
  // --exports: each export's name as answers show it, escaped once for the run; nullptr: per answer.
  const struct ExportNameTexts* exportNames = nullptr;
};

// Adds to words what lookups ask for the value that outcome answers.
void AddLookupWords(const PeHeaders& headers, const ValueOutcome& outcome, const AnswerLookups& lookups,
                    AnswerWords* words);

// Each export's name as answers show it (ExportNameText), escaped once for a run: entry i's text is
// text[start[i], start[i + 1]). Made only where all of them take at most kExportNameTextsBytes.
constexpr uint64_t kExportNameTextsBytes = 16 * 1024 * 1024;
struct ExportNameTexts {
  uint32_t* start;  // table.count + 1 offsets
  char* text;
};
// False, leaving texts empty (each answer escapes its own), when they would take more, or no memory.
bool MakeExportNameTexts(const ExportTable& table, ExportNameTexts* texts);
void FreeExportNameTexts(ExportNameTexts* texts);

// The export's name as an answer shows it: escaped as a section name is, with "..." after a name cut at
// kExportNameLimit bytes; "#ORDINAL" (decimal) for an export by ordinal only. Gives its length.
constexpr uint32_t kExportNameTextCapacity = 4 * kExportNameLimit + sizeof kCutMark;
uint32_t ExportNameText(const ExportLookup& lookup, char text[kExportNameTextCapacity]);
