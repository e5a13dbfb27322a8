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

// Upper-case digits by hand, two at a time from a table of every byte's: this runs once per value, where
// a printf would cost more than the mapping.
void AppendHex(OutputLine* line, uint64_t value, uint32_t digits) {
  static const char kDigitPairs[] =
      "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F"
      "202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F"
      "404142434445464748494A4B4C4D4E4F505152535455565758595A5B5C5D5E5F"
      "606162636465666768696A6B6C6D6E6F707172737475767778797A7B7C7D7E7F"
      "808182838485868788898A8B8C8D8E8F909192939495969798999A9B9C9D9E9F"
      "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF"
      "C0C1C2C3C4C5C6C7C8C9CACBCCCDCECFD0D1D2D3D4D5D6D7D8D9DADBDCDDDEDF"
      "E0E1E2E3E4E5E6E7E8E9EAEBECEDEEEFF0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF";
  char text[kMaxHexDigits];
  uint32_t at = digits;
  for (; at >= 2; at -= 2) {
    std::memcpy(text + at - 2, kDigitPairs + 2 * (value & 0xFF), 2);
    value >>= 8;
  }
  if (at == 1) {
    text[0] = "0123456789ABCDEF"[value & 0xF];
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
