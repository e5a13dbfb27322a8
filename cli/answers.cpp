#include "cli/answers.h"

#include <cinttypes>
#include <cstdio>

#include "cli/words.h"

namespace {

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
  words.code = CodeOf(outcome.status);
  const bool placed = outcome.status == ValueStatus::NoSection;
  words.place = placed ? WordOf(outcome.place.place).word : nullptr;
  words.placeLink = placed ? WordOf(outcome.place.place).link : nullptr;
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
  return words;
}
