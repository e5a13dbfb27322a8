#include "cli/answers.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The machine-readable word of each error, for JSON readers: it never changes with the wording.
const char* ErrorCode(ValueStatus status) {
  switch (status) {
    case ValueStatus::Converted:
      break;
    case ValueStatus::NotHex:
      return "not-hex";
    case ValueStatus::NotDecimal:
      return "not-decimal";
    case ValueStatus::TooManyDigits:
      return "too-many-digits";
    case ValueStatus::TooLarge:
      return "too-large";
    case ValueStatus::NoSection:
      return "no-section";
    case ValueStatus::BelowImageBase:
      return "below-image-base";
  }
  return "";
}

// One fixed word for each place, the same in plain lines and in JSON's "where".
const char* PlaceWord(Place place) {
  switch (place) {
    case Place::MapsToZero:
      return "maps-to-zero";
    case Place::PastEndOfFile:
      return "past-end-of-file";
    case Place::PastSizeOfImage:
      return "past-size-of-image";
    case Place::Uninitialised:
      return "uninitialised";
    case Place::Headers:
      return "headers";
    case Place::Overlay:
      return "overlay";
    case Place::Gap:
      return "gap";
  }
  return "";
}

// The two places that lie in an entry name it, each with its own word; nullptr for the others.
const char* PlaceLink(Place place) {
  switch (place) {
    case Place::MapsToZero:
      return "through";
    case Place::Uninitialised:
      return "in";
    case Place::PastEndOfFile:
    case Place::PastSizeOfImage:
    case Place::Headers:
    case Place::Overlay:
    case Place::Gap:
      break;
  }
  return nullptr;
}

void ReasonText(const PeHeaders& headers, Direction direction, const ValueOutcome& outcome,
                const ValueOptions& options, char reason[kReasonCapacity]) {
  const uint32_t maxDigits = MaxValueDigits(headers, direction);
  const char* radix = options.decimal ? "decimal" : "hexadecimal";
  switch (outcome.status) {
    case ValueStatus::Converted:
      reason[0] = '\0';
      break;
    case ValueStatus::NotHex:
    case ValueStatus::NotDecimal:
      std::snprintf(reason, kReasonCapacity, "not a %s number", radix);
      break;
    case ValueStatus::TooManyDigits:
      std::snprintf(reason, kReasonCapacity, "more than %u %s digits",
                    static_cast<unsigned>(options.decimal ? MaxDecimalDigits(maxDigits) : maxDigits), radix);
      break;
    case ValueStatus::TooLarge:
      std::snprintf(reason, kReasonCapacity, "larger than %" PRIu64,
                    maxDigits >= kPe32PlusAddressDigits ? UINT64_MAX : uint64_t{UINT32_MAX});
      break;
    case ValueStatus::NoSection: {
      const char* what = direction == Direction::AddressToOffset ? "address"
                         : direction == Direction::RvaToOffset   ? "RVA"
                                                                 : "raw offset";
      std::snprintf(reason, kReasonCapacity, "no section holds this %s", what);
      break;
    }
    case ValueStatus::BelowImageBase: {
      const char* base = options.rebased ? "--base" : "ImageBase";
      if (headers.pe32Plus) {
        std::snprintf(reason, kReasonCapacity, "below %s %016" PRIX64, base, outcome.result);
      } else {
        std::snprintf(reason, kReasonCapacity, "below %s %08" PRIX32, base,
                      static_cast<uint32_t>(outcome.result));
      }
      break;
    }
  }
}

}  // namespace

AnswerWords AnswerWordsFor(const PeHeaders& headers, Direction direction, const ValueText& value,
                           const ValueOutcome& outcome, const ValueOptions& options) {
  // Not zero-filled: the names and the reason are written where they are read.
  AnswerWords words;
  words.value = &value;
  words.converted = outcome.status == ValueStatus::Converted;
  words.result = outcome.result;
  words.resultDigits = outcome.resultDigits;
  words.section = outcome.section;
  words.name[0] = '\0';
  ReasonText(headers, direction, outcome, options, words.reason);
  words.code = ErrorCode(outcome.status);
  const bool placed = outcome.status == ValueStatus::NoSection;
  words.place = placed ? PlaceWord(outcome.place.place) : nullptr;
  words.placeLink = placed ? PlaceLink(outcome.place.place) : nullptr;
  words.hasOther = false;
  words.otherIndex = 0;
  words.otherName[0] = '\0';
  if (words.converted) {
    SectionNameText(headers.sections[outcome.section].name, words.name);
    words.hasOther = outcome.shadowed;
    words.otherIndex = outcome.owner;
  } else if (placed) {
    words.hasOther = words.placeLink != nullptr;
    words.otherIndex = outcome.place.entry;
  }
  if (words.hasOther) {
    SectionNameText(headers.sections[words.otherIndex].name, words.otherName);
  }
  words.structureAsked = false;
  words.structures.count = 0;
  words.exportAsked = false;
  words.exportBefore.found = false;
  return words;
}

void AddLookupWords(const PeHeaders& headers, const ValueOutcome& outcome, const AnswerLookups& lookups,
                    AnswerWords* words) {
  words->structureAsked = lookups.structure;
  if (lookups.structure && outcome.located) {
    // Built in place: the list is most of a line's size, and a copy of it per value would show.
    ::new (static_cast<void*>(&words->structures)) HoldingStructures(
        FindHoldingStructures(headers, outcome.location, outcome.locationFrom, lookups.stringTableSize));
  }
  words->exportAsked = lookups.exports;
  if (lookups.exports && outcome.hasRva && lookups.exportTable != nullptr) {
    words->exportBefore = FindExportBefore(*lookups.exportTable, outcome.rva);
  }
}

uint32_t ExportNameText(const ExportLookup& lookup, char text[kExportNameTextCapacity]) {
  if (lookup.name == nullptr) {
    return static_cast<uint32_t>(
        std::snprintf(text, kExportNameTextCapacity, "#%u", static_cast<unsigned>(lookup.ordinal)));
  }
  uint32_t length = EscapedNameText(lookup.name, lookup.nameLength, text);
  if (lookup.nameCut) {
    std::memcpy(text + length, kCutMark, sizeof kCutMark);
    length += sizeof kCutMark - 1;
  }
  return length;
}
