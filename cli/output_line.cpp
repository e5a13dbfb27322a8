#include "cli/output_line.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kMaxHexDigits = 16;
constexpr uint32_t kMaxDecimalDigits = 20;  // 2^64 - 1

}  // namespace

void AppendFormat(OutputLine* line, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int written =
      std::vsnprintf(line->text + line->length, kLineCapacity - line->length, format, arguments);
  va_end(arguments);
  if (written > 0) {
    const uint32_t room = kLineCapacity - 1 - line->length;
    line->length += static_cast<uint32_t>(written) < room ? static_cast<uint32_t>(written) : room;
  }
}

// Upper-case digits by hand: this runs once per value, where a printf would cost more than the mapping.
void AppendHex(OutputLine* line, uint64_t value, uint32_t digits) {
  char text[kMaxHexDigits];
  for (uint32_t i = 0; i < digits; ++i) {
    text[digits - 1 - i] = "0123456789ABCDEF"[(value >> (4 * i)) & 0xF];
  }
  Append(line, text, digits);
}

void AppendDecimal(OutputLine* line, uint64_t value) {
  char text[kMaxDecimalDigits];
  uint32_t at = kMaxDecimalDigits;
  do {
    text[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  Append(line, text + at, kMaxDecimalDigits - at);
}

uint32_t EscapedNameText(const uint8_t* name, uint32_t length, char* text) {
  uint32_t at = 0;
  for (uint32_t i = 0; i < length && name[i] != 0; ++i) {
    if (name[i] == '\\') {
      text[at++] = '\\';
      text[at++] = '\\';
    } else if (name[i] > 0x20 && name[i] < 0x7F) {
      text[at++] = static_cast<char>(name[i]);
    } else {
      std::snprintf(text + at, 5, "\\x%02X", name[i]);
      at += 4;
    }
  }
  if (at == 0) {
    // An empty name shows its first byte, 0, so that the line still has its field.
    std::snprintf(text, 5, "\\x00");
    at = 4;
  }
  text[at] = '\0';
  return at;
}

void SectionNameText(const uint8_t name[kSectionNameSize], char text[kNameTextCapacity]) {
  EscapedNameText(name, kSectionNameSize, text);
}
