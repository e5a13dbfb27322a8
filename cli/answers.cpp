#include "answers.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kMessageCapacity = 96;

void ReasonText(const HeaderImage& header, Direction direction, const ValueOutcome& outcome,
                char reason[kMessageCapacity]) {
  const uint32_t maxDigits = MaxValueDigits(header, direction);
  switch (outcome.status) {
    case ValueStatus::Converted:
      reason[0] = '\0';
      break;
    case ValueStatus::NotHex:
      std::snprintf(reason, kMessageCapacity, "not a hexadecimal number");
      break;
    case ValueStatus::TooManyDigits:
      std::snprintf(reason, kMessageCapacity, "more than %u hexadecimal digits",
                    static_cast<unsigned>(maxDigits));
      break;
    case ValueStatus::NoSection: {
      const char* what = direction == Direction::AddressToOffset ? "address"
                         : direction == Direction::RvaToOffset   ? "RVA"
                                                                 : "raw offset";
      std::snprintf(reason, kMessageCapacity, "no section holds this %s", what);
      break;
    }
    case ValueStatus::BelowImageBase:
      if (header.pe32Plus) {
        std::snprintf(reason, kMessageCapacity, "below ImageBase %016" PRIX64, outcome.result);
      } else {
        std::snprintf(reason, kMessageCapacity, "below ImageBase %08" PRIX32,
                      static_cast<uint32_t>(outcome.result));
      }
      break;
  }
}

}  // namespace

OutputLine FormatValueLine(const HeaderImage& header, Direction direction, const ValueText& value,
                           const ValueOutcome& outcome, bool json) {
  // Not zero-filled: a line is 1 KiB, and a value's own work is a fraction of that.
  OutputLine line;
  line.length = 0;
  line.text[0] = '\0';
  char reason[kMessageCapacity];
  ReasonText(header, direction, outcome, reason);
  char name[kNameTextCapacity];
  name[0] = '\0';
  if (outcome.status == ValueStatus::Converted) {
    SectionNameText(header, outcome.section, name);
  }
  if (json) {
    AppendText(&line, "{\"value\":");
    AppendJsonString(&line, value.text, value.length);
    if (outcome.status == ValueStatus::Converted) {
      AppendText(&line, ",\"result\":\"");
      AppendHex(&line, outcome.result, outcome.resultDigits);
      AppendFormat(&line, "\",\"section\":%u,\"name\":", static_cast<unsigned>(outcome.section));
      AppendJsonString(&line, name, static_cast<uint32_t>(std::strlen(name)));
    } else {
      AppendText(&line, ",\"error\":");
      AppendJsonString(&line, reason, static_cast<uint32_t>(std::strlen(reason)));
    }
    AppendText(&line, "}");
    return line;
  }
  Append(&line, value.text, value.length);
  if (value.cut) {
    AppendText(&line, "...");
  }
  if (outcome.status != ValueStatus::Converted) {
    AppendText(&line, ": ");
    AppendText(&line, reason);
    return line;
  }
  AppendText(&line, " ");
  AppendHex(&line, outcome.result, outcome.resultDigits);
  if (name[0] != '\0') {
    AppendText(&line, " ");
    AppendText(&line, name);
  }
  return line;
}
