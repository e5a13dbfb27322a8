#include "cli/output_line.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void AppendCut(OutputLine* line, const char* text, uint32_t length) {
  if (line->length >= kLineCapacity - 1) {
    return;  // full: only its terminating zero fits
  }
  const uint32_t room = kLineCapacity - 1 - line->length;
  const uint32_t n = length < room ? length : room;
  std::memcpy(line->text + line->length, text, n);
  line->length += n;
  line->text[line->length] = '\0';
}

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
char* WriteHexDigits(char* at, uint64_t value, uint32_t digits) {
  digits = digits < kMaxHexDigits ? digits : kMaxHexDigits;
  const uint64_t low = HexDigitsOf32(static_cast<uint32_t>(value));
  if (digits == 8) {
    std::memcpy(at, &low, 8);  // an address of PE32 or an offset, nearly every answer
    return at + 8;
  }
  const uint64_t high = HexDigitsOf32(static_cast<uint32_t>(value >> 32));
  if (digits == 16) {
    std::memcpy(at, &high, 8);  // an address of PE32+
    std::memcpy(at + 8, &low, 8);
    return at + 16;
  }
  char text[kMaxHexDigits];
  std::memcpy(text, &high, 8);
  std::memcpy(text + 8, &low, 8);
  CopyBytes(at, text + kMaxHexDigits - digits, digits);
  return at + digits;
}

void AppendHex(OutputLine* line, uint64_t value, uint32_t digits) {
  char text[kMaxHexDigits];
  Append(line, text, static_cast<uint32_t>(WriteHexDigits(text, value, digits) - text));
}

uint32_t HexDigitCount(uint64_t value) {
  return value == 0 ? 1 : static_cast<uint32_t>((64 - __builtin_clzll(value) + 3) / 4);
}

char* WriteDecimal(char* at, uint64_t value) {
  // One and two digits (an entry's index, in every JSON answer) without a division.
  if (value < 10) {
    *at = static_cast<char>('0' + value);
    return at + 1;
  }
  if (value < 100) {
    at[0] = static_cast<char>('0' + value / 10);
    at[1] = static_cast<char>('0' + value % 10);
    return at + 2;
  }
  char text[kMaxDecimalDigits];
  uint32_t from = kMaxDecimalDigits;
  do {
    text[--from] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::memcpy(at, text + from, kMaxDecimalDigits - from);
  return at + (kMaxDecimalDigits - from);
}

void AppendDecimal(OutputLine* line, uint64_t value) {
  char text[kMaxDecimalDigits];
  Append(line, text, static_cast<uint32_t>(WriteDecimal(text, value) - text));
}

// The bytes that a name shows as they are: printable ASCII but the space and the backslash.
struct ShownAsIsTable {
  bool asIs[256];
};
constexpr ShownAsIsTable MakeShownAsIsTable() {
  ShownAsIsTable table = {};
  for (int c = 0x21; c < 0x7F; ++c) {
    table.asIs[c] = c != '\\';
  }
  return table;
}
constexpr ShownAsIsTable kShownAsIs = MakeShownAsIsTable();

// Whether all 8 bytes at bytes show as they are, tested on them at once: none below 0x21, none above
// 0x7E, none a backslash (each test is nonzero exactly when some byte fails it).
bool AllShownAsIs(const uint8_t* bytes) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  uint64_t x = 0;
  std::memcpy(&x, bytes, 8);
  const uint64_t below = (x - kOnes * 0x21) & ~x & kHighBits;
  const uint64_t above = ((x + kOnes * (0x7F - 0x7E)) | x) & kHighBits;
  const uint64_t backslashes = x ^ (kOnes * '\\');
  const uint64_t backslash = (backslashes - kOnes) & ~backslashes & kHighBits;
  return (below | above | backslash) == 0;
}

uint32_t EscapedNameText(const uint8_t* name, uint32_t length, char* text) {
  static const char kDigits[] = "0123456789ABCDEF";
  uint32_t at = 0;
  uint32_t i = 0;
  while (i < length && name[i] != 0) {
    // A run of bytes shown as they are goes in one copy: a path is tens of them.
    uint32_t run = i;
    while (run + 8 <= length && AllShownAsIs(name + run)) {
      run += 8;
    }
    while (run < length && kShownAsIs.asIs[name[run]]) {
      ++run;
    }
    std::memcpy(text + at, name + i, run - i);
    at += run - i;
    i = run;
    if (i == length || name[i] == 0) {
      break;
    }
    const uint8_t c = name[i++];
    if (c == '\\') {
      text[at++] = '\\';
      text[at++] = '\\';
    } else {
      text[at++] = '\\';
      text[at++] = 'x';
      text[at++] = kDigits[c >> 4];
      text[at++] = kDigits[c & 0xF];
    }
  }
  if (at == 0) {
    // An empty name shows its first byte, 0, so that the line still has its field.
    std::memcpy(text, "\\x00", 4);
    at = 4;
  }
  text[at] = '\0';
  return at;
}

void SectionNameText(const uint8_t name[kSectionNameSize], char text[kNameTextCapacity]) {
  EscapedNameText(name, kSectionNameSize, text);
}
