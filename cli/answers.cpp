/*
 * Turns the outcome of converting one value into the words that a printer writes. AnswerWordsFor
 * comes first: it sets the defaults, then either the deciding entry's name or the reason, code and
 * place of a failure. AddLookupWords may follow and adds the structures and the export, starting
 * from the location and RVA kept in the same outcome. Export names can be escaped once per run by
 * MakeExportNameTexts, whose buffers AddLookupWords then points into, so they must stay allocated
 * until the words have been used.
 */
#include "cli/answers.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cli/image_names.h"
#include "cli/words.h"

namespace {

// The base in use, as the reasons name it: "--base 7FF612300000" or "ImageBase 00400000".
int BaseText(const PeHeaders& headers, const ValueOptions& options, uint64_t base, char* text,
             uint32_t capacity) {
  // The base is padded with zeros to the image's address width, so 400000 shows as 00400000 when
  // that width is 8.
  return std::snprintf(text, capacity, "%s %0*" PRIX64, options.rebased ? "--base" : "ImageBase",
                       static_cast<int>(AddressDigits(headers)), base);
}

// Each status leaves a terminated text in reason, an empty one for a converted value. The switch
// has no default, so a new ValueStatus needs a case of its own here.
void ReasonText(const PeHeaders& headers, Direction direction, const ValueOutcome& outcome,
                const ValueOptions& options, char reason[kReasonCapacity]) {
  // After a name, HEX is an offset of 8 hexadecimal digits whatever the direction and --decimal.
  const uint32_t maxDigits = outcome.named ? kNamedOffsetDigits : MaxValueDigits(headers, direction);
  const bool decimal = options.decimal && !outcome.named;
  const char* radix = decimal ? "decimal" : "hexadecimal";
  char base[48];
  switch (outcome.status) {
    case ValueStatus::Converted:
      reason[0] = '\0';
      break;
    case ValueStatus::NotHex:
    case ValueStatus::NotDecimal:
      std::snprintf(reason, kReasonCapacity, "not a %s number", radix);
      break;
    case ValueStatus::TooManyDigits:
      // The limit is kept in hexadecimal digits and turned into decimal ones only when the value
      // was read as decimal; the usage text gives the pairs as 8 to 10 and 16 to 20.
      std::snprintf(reason, kReasonCapacity, "more than %u %s digits",
                    static_cast<unsigned>(decimal ? MaxDecimalDigits(maxDigits) : maxDigits), radix);
      break;
    case ValueStatus::TooLarge:
      // The bound follows from the digit limit: below the PE32+ address width it is 4294967295,
      // otherwise the largest 64-bit number.
      std::snprintf(reason, kReasonCapacity, "larger than %" PRIu64,
                    maxDigits >= kPe32PlusAddressDigits ? UINT64_MAX : uint64_t{UINT32_MAX});
      break;
    case ValueStatus::NoSection: {
      const char* what = TakesAddresses(direction)    ? "address"
                         : TakesRawOffsets(direction) ? "raw offset"
                                                      : "RVA";
      std::snprintf(reason, kReasonCapacity, "no section holds this %s", what);
      break;
    }
    case ValueStatus::BelowImageBase:
      // For this status, as for AddressWraps, outcome.result carries the base in use and not a
      // converted value.
      BaseText(headers, options, outcome.result, base, sizeof base);
      std::snprintf(reason, kReasonCapacity, "below %s", base);
      break;
    case ValueStatus::UnknownName:
      std::snprintf(reason, kReasonCapacity, "no section or module has this name");
      break;
    case ValueStatus::PastSectionEnd: {
      const SectionHeader& entry = headers.sections[outcome.namedEntry];
      // In a dump a raw offset is an RVA, and the entry's VirtualSize bounds it.
      const bool raw = TakesRawOffsets(direction) && !options.mapped;
      char name[kListedNameTextCapacity];
      EntryNameText(options.names, headers, outcome.namedEntry, name);
      // An entry whose VirtualSize is 0 is bounded by SizeOfRawData even for an RVA, so the word
      // has to name the same field whose extent NamedExtent returns.
      std::snprintf(reason, kReasonCapacity, "past %s's %s %08" PRIX32, name,
                    raw || entry.virtualSize == 0 ? "SizeOfRawData" : "VirtualSize", NamedExtent(entry, raw));
      break;
    }
    case ValueStatus::RvaNotOffset:
      std::snprintf(reason, kReasonCapacity, "the module's offsets are RVAs, not raw offsets");
      break;
    case ValueStatus::AddressWraps:
      BaseText(headers, options, outcome.result, base, sizeof base);
      // Shows both terms of the sum: with base FFFFF000 and RVA 00002000 a PE32 address would be
      // 100001000, which reaches 2^32.
      std::snprintf(reason, kReasonCapacity, "%s + RVA %08" PRIX64 " reaches 2^%u", base, outcome.rva,
                    headers.pe32Plus ? 64u : 32u);
      break;
  }
}

}  // namespace

void AnswerWordsFor(const PeHeaders& headers, Direction direction, const ValueText& value,
                    const ValueOutcome& outcome, const ValueOptions& options, AnswerWords* words) {
  // Not zero-filled: the names and the reason are written where they are read.
  words->value = &value;
  words->valueIsNumber = outcome.number;
  // Readers must test this before result and section, which are copied whatever the status is.
  words->converted = outcome.status == ValueStatus::Converted;
  words->result = outcome.result;
  words->resultDigits = outcome.resultDigits;
  words->section = outcome.section;
  words->name = "";
  words->nameLength = 0;
  words->nameIsPlain = true;
  words->code = nullptr;
  words->place = nullptr;
  words->placeLink = nullptr;
  words->hasOther = false;
  words->otherIndex = 0;
  words->otherName = "";
  if (words->converted) {
    words->name = EntryNameShown(options.names, headers, outcome.section, words->nameBuffer,
                                 &words->nameLength, &words->nameIsPlain);
    // A shadowed answer also names the owner, the entry that holds the value inside its own
    // VirtualSize. otherIndex has this meaning only while hasOther is set.
    words->hasOther = outcome.shadowed;
    words->otherIndex = outcome.owner;
  } else {
    ReasonText(headers, direction, outcome, options, words->reason);
    words->code = CodeOf(outcome.status);
    if (outcome.status == ValueStatus::NoSection) {
      words->place = WordOf(outcome.place.place).word;
      words->placeLink = WordOf(outcome.place.place).link;
      // A link word exists only for a place that lies in an entry, so its presence decides whether
      // place.entry is to be named.
      words->hasOther = words->placeLink != nullptr;
      words->otherIndex = outcome.place.entry;
    }
  }
  if (words->hasOther) {
    // The call needs somewhere to put these two, but for the other entry only the zero-terminated
    // name is kept.
    uint32_t length = 0;
    bool plain = false;
    words->otherName =
        EntryNameShown(options.names, headers, words->otherIndex, words->otherNameBuffer, &length, &plain);
  }
  // These defaults make the words complete when no lookup follows. They also clear what an earlier
  // value left if the same words are filled again.
  words->structureAsked = false;
  words->structures.count = 0;
  words->exportAsked = false;
  words->exportBefore.found = false;
}

namespace {

// The rule's match of a raw offset on disk, as the conversion made it: the offset mapped (converted, or
// to an address that wraps) exactly when an entry's raw range holds it, to outcome.rva.
SectionMatch RawOffsetMatchOf(const ValueOutcome& outcome) {
  // A wrapping address counts as mapped because its section and RVA were found; only adding the
  // base failed.
  const bool mapped = outcome.status == ValueStatus::Converted || outcome.status == ValueStatus::AddressWraps;
  return mapped ? SectionMatch{true, outcome.section, static_cast<uint32_t>(outcome.rva)} : kNoSectionMatch;
}

}  // namespace

// Call this after AnswerWordsFor, which resets the fields written here.
void AddLookupWords(const PeHeaders& headers, const ValueOutcome& outcome, const AnswerLookups& lookups,
                    AnswerWords* words) {
  words->structureAsked = lookups.structure;
  // A value without a location keeps the empty list, while structureAsked still tells the printer
  // that the field was requested.
  if (lookups.structure && outcome.located) {
    const SectionMatch rawMatch = RawOffsetMatchOf(outcome);
    // Only a raw offset can reuse the conversion's own section match; for any other location the
    // lookup gets nullptr.
    const bool onDisk = outcome.locationFrom == MapFrom::RawOffset;
    // Built in place: the list is most of a line's size, and a copy of it per value would show.
    ::new (static_cast<void*>(&words->structures))
        HoldingStructures(lookups.structureRanges.ready
                              ? FindHoldingStructuresIn(headers, lookups.structureRanges, outcome.location,
                                                        outcome.locationFrom, lookups.stringTableSize,
                                                        onDisk ? &rawMatch : nullptr)
                              : FindHoldingStructures(headers, outcome.location, outcome.locationFrom,
                                                      lookups.stringTableSize));
  }
  words->exportAsked = lookups.exports;
  if (lookups.exports && outcome.hasRva && lookups.exportTable != nullptr) {
    words->exportBefore = FindExportBefore(*lookups.exportTable, outcome.rva);
    if (words->exportBefore.found && lookups.exportNames != nullptr) {
      // exportNames must come from the same table as exportTable, since the entry number indexes
      // both. With starts 0, 5, 9, entry 1 begins at 5 and is 4 characters long.
      const uint32_t* start = lookups.exportNames->start + words->exportBefore.entry;
      // The texts lie end to end with no terminator between them, so this one is read by
      // exportTextLength.
      words->exportText = lookups.exportNames->text + start[0];
      words->exportTextLength = start[1] - start[0];
    }
  }
}

// Works in two passes: the first adds up an upper bound and gives up before allocating, the second
// writes the texts and records where each begins.
bool MakeExportNameTexts(const ExportTable& table, ExportNameTexts* texts) {
  *texts = {nullptr, nullptr};
  uint64_t bytes = 0;
  for (uint32_t i = 0; i < table.count; ++i) {
    const ExportEntry& e = table.entries[i];
    // The longest text a name can take: 4 bytes a byte, and the cut mark; "#" and 10 digits by ordinal.
    bytes += e.nameLength != 0 ? 4 * uint64_t{e.nameLength} + sizeof kCutMark : 12;
  }
  // This limit also guarantees that every offset fits the 32-bit start array.
  if (bytes > kExportNameTextsBytes) {
    return false;
  }
  texts->start = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (uint64_t{table.count} + 1)));
  // The spare capacity gives ExportNameText its full buffer even at the last entry, and keeps the
  // request above zero bytes for an empty table.
  texts->text = static_cast<char*>(std::malloc(bytes + kExportNameTextCapacity));
  if (texts->start == nullptr || texts->text == nullptr) {
    // Either pointer may be null here; free ignores a null one, so the half that succeeded is
    // released.
    FreeExportNameTexts(texts);
    return false;
  }
  uint32_t at = 0;
  for (uint32_t i = 0; i < table.count; ++i) {
    const ExportEntry& e = table.entries[i];
    const ExportLookup lookup = {
        true, e.nameLength != 0 ? table.directory + e.nameAt : nullptr, e.nameLength, e.nameCut, e.ordinal, 0,
        i};
    texts->start[i] = at;
    // Moves on by the length without the terminator, so the next text overwrites it.
    at += ExportNameText(lookup, texts->text + at);
  }
  // The closing offset gives the last entry an end, so its length is worked out like the others.
  texts->start[table.count] = at;
  return true;
}

void FreeExportNameTexts(ExportNameTexts* texts) {
  // The pointers are cleared afterwards, so a second call on the same texts does nothing.
  std::free(texts->start);
  std::free(texts->text);
  *texts = {nullptr, nullptr};
}

uint32_t ExportNameText(const ExportLookup& lookup, char text[kExportNameTextCapacity]) {
  // A null name marks an export by ordinal only; MakeExportNameTexts builds its lookups by the
  // same rule.
  if (lookup.name == nullptr) {
    return static_cast<uint32_t>(
        std::snprintf(text, kExportNameTextCapacity, "#%u", static_cast<unsigned>(lookup.ordinal)));
  }
  uint32_t length = EscapedNameText(lookup.name, lookup.nameLength, text);
  if (lookup.nameCut) {
    // Copies the mark with its terminator but counts only the visible part: "abc" cut short
    // becomes "abc..." with length 6.
    std::memcpy(text + length, kCutMark, sizeof kCutMark);
    length += sizeof kCutMark - 1;
  }
  return length;
}
