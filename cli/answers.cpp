#include "cli/answers.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kMessageCapacity = 96;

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

// The two places that lie in an entry name it.
bool PlaceHasEntry(Place place) {
  return place == Place::MapsToZero || place == Place::Uninitialised;
}

void ReasonText(const PeHeaders& header, Direction direction, const ValueOutcome& outcome,
                const ValueOptions& options, char reason[kMessageCapacity]) {
  const uint32_t maxDigits = MaxValueDigits(header, direction);
  const char* radix = options.decimal ? "decimal" : "hexadecimal";
  switch (outcome.status) {
    case ValueStatus::Converted:
      reason[0] = '\0';
      break;
    case ValueStatus::NotHex:
    case ValueStatus::NotDecimal:
      std::snprintf(reason, kMessageCapacity, "not a %s number", radix);
      break;
    case ValueStatus::TooManyDigits:
      std::snprintf(reason, kMessageCapacity, "more than %u %s digits",
                    static_cast<unsigned>(options.decimal ? MaxDecimalDigits(maxDigits) : maxDigits), radix);
      break;
    case ValueStatus::TooLarge:
      std::snprintf(reason, kMessageCapacity, "larger than %" PRIu64,
                    maxDigits >= kPe32PlusAddressDigits ? UINT64_MAX : uint64_t{UINT32_MAX});
      break;
    case ValueStatus::NoSection: {
      const char* what = direction == Direction::AddressToOffset ? "address"
                         : direction == Direction::RvaToOffset   ? "RVA"
                                                                 : "raw offset";
      std::snprintf(reason, kMessageCapacity, "no section holds this %s", what);
      break;
    }
    case ValueStatus::BelowImageBase: {
      const char* base = options.rebased ? "--base" : "ImageBase";
      if (header.pe32Plus) {
        std::snprintf(reason, kMessageCapacity, "below %s %016" PRIX64, base, outcome.result);
      } else {
        std::snprintf(reason, kMessageCapacity, "below %s %08" PRIX32, base,
                      static_cast<uint32_t>(outcome.result));
      }
      break;
    }
  }
}

}  // namespace

OutputLine FormatValueLine(const PeHeaders& header, Direction direction, const ValueText& value,
                           const ValueOutcome& outcome, bool json, const ValueOptions& options) {
  // Not zero-filled: a line is 1 KiB, and a value's own work is a fraction of that.
  OutputLine line;
  line.length = 0;
  line.text[0] = '\0';
  char reason[kMessageCapacity];
  ReasonText(header, direction, outcome, options, reason);
  const bool converted = outcome.status == ValueStatus::Converted;
  const bool placed = outcome.status == ValueStatus::NoSection;
  // The entry that decided, and the other one that the answer concerns, if any.
  char name[kNameTextCapacity];
  name[0] = '\0';
  char other[kNameTextCapacity];
  other[0] = '\0';
  bool hasOther = false;
  uint32_t otherIndex = 0;
  if (converted) {
    SectionNameText(header.sections[outcome.section].name, name);
    hasOther = outcome.shadowed;
    otherIndex = outcome.owner;
  } else if (placed) {
    hasOther = PlaceHasEntry(outcome.place.place);
    otherIndex = outcome.place.entry;
  }
  if (hasOther) {
    SectionNameText(header.sections[otherIndex].name, other);
  }
  if (json) {
    AppendText(&line, "{\"value\":");
    AppendJsonString(&line, value.text, value.length);
    if (value.cut) {
      // The text kept is the start of a longer value, as "..." says in a plain line.
      AppendText(&line, ",\"cut\":true");
    }
    if (converted) {
      AppendText(&line, ",\"result\":\"");
      AppendHex(&line, outcome.result, outcome.resultDigits);
      AppendFormat(&line, "\",\"section\":%u,\"name\":", static_cast<unsigned>(outcome.section));
      AppendJsonString(&line, name, static_cast<uint32_t>(std::strlen(name)));
      if (hasOther) {
        AppendFormat(&line, ",\"shadowed\":%u,\"shadowed_name\":", static_cast<unsigned>(otherIndex));
        AppendJsonString(&line, other, static_cast<uint32_t>(std::strlen(other)));
      }
    } else {
      AppendText(&line, ",\"error\":");
      AppendJsonString(&line, reason, static_cast<uint32_t>(std::strlen(reason)));
      AppendText(&line, ",\"code\":\"");
      AppendText(&line, ErrorCode(outcome.status));
      AppendText(&line, "\"");
      if (placed) {
        AppendText(&line, ",\"where\":\"");
        AppendText(&line, PlaceWord(outcome.place.place));
        AppendText(&line, "\"");
      }
      if (hasOther) {
        AppendFormat(&line, ",\"where_section\":%u,\"where_name\":", static_cast<unsigned>(otherIndex));
        AppendJsonString(&line, other, static_cast<uint32_t>(std::strlen(other)));
      }
    }
    AppendText(&line, "}");
    return line;
  }
  Append(&line, value.text, value.length);
  if (value.cut) {
    AppendText(&line, "...");
  }
  if (!converted) {
    AppendText(&line, ": ");
    AppendText(&line, reason);
    if (placed) {
      AppendFormat(&line, " (%s", PlaceWord(outcome.place.place));
      if (hasOther) {
        AppendFormat(&line, outcome.place.place == Place::Uninitialised ? ", in %s" : ", through %s", other);
      }
      AppendText(&line, ")");
    }
    return line;
  }
  AppendText(&line, " ");
  AppendHex(&line, outcome.result, outcome.resultDigits);
  AppendText(&line, " ");
  AppendText(&line, name);
  if (hasOther) {
    AppendFormat(&line, " (past %s's VirtualSize, inside %s's)", name, other);
  }
  return line;
}
