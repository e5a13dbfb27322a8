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

// The 8 upper-case hexadecimal digits of value as 8 bytes in text order (the first digit in the lowest
// byte, the first in memory on both targets): each nibble spread into a byte of its own, then made a
// digit in all 8 bytes at once.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the digits are stored lowest byte first");
uint64_t HexDigitsOf32(uint32_t value) {
  uint64_t v = value;
  v = (v | (v << 16)) & 0x0000FFFF0000FFFFull;
  v = (v | (v << 8)) & 0x00FF00FF00FF00FFull;
  v = (v | (v << 4)) & 0x0F0F0F0F0F0F0F0Full;
  // Byte i holds nibble i counted from the lowest: the text starts with the highest.
  v = __builtin_bswap64(v);
  // 'A' - '0' - 10 more for each nibble of 10 or more: those are the ones that 6 carries past 15.
  const uint64_t letters = ((v + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
  return v + 0x3030303030303030ull + letters * ('A' - '0' - 10);
}

// Upper-case digits by hand, 8 at a time: this runs once per value, where a printf would cost more than
// the mapping.
void AppendHex(OutputLine* line, uint64_t value, uint32_t digits) {
  digits = digits < kMaxHexDigits ? digits : kMaxHexDigits;
  char text[kMaxHexDigits];
  const uint64_t low = HexDigitsOf32(static_cast<uint32_t>(value));
  std::memcpy(text + 8, &low, 8);
  if (digits > 8) {
    const uint64_t high = HexDigitsOf32(static_cast<uint32_t>(value >> 32));
    std::memcpy(text, &high, 8);
  }
  Append(line, text + kMaxHexDigits - digits, digits);
}

uint32_t HexDigitCount(uint64_t value) {
  return value == 0 ? 1 : static_cast<uint32_t>((64 - __builtin_clzll(value) + 3) / 4);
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
