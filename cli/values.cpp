#include "values.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>


namespace {

constexpr uint32_t kOffsetDigits = 8;
constexpr uint32_t kPe32PlusAddressDigits = 16;
constexpr uint32_t kHeadingLines = 3;  // ImageBase, the table's position, the column heading
// A section name of 8 bytes, each shown as at most 4 characters ("\xNN"), and its terminating zero.
constexpr uint32_t kNameTextCapacity = 4 * kSectionNameSize + 1;
constexpr uint32_t kMessageCapacity = 96;
constexpr int kRangeWidth = 17;  // "00000400-000017FF"

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

ValueStatus ParseHexValue(const ValueText& value, uint32_t maxDigits, uint64_t* parsed) {
  uint32_t start = 0;
  if (value.length >= 2 && value.text[0] == '0' && (value.text[1] == 'x' || value.text[1] == 'X')) {
    start = 2;
  }
  if (start == value.length) {
    return ValueStatus::NotHex;
  }
  for (uint32_t i = start; i < value.length; ++i) {
    if (HexDigitValue(value.text[i]) < 0) {
      return ValueStatus::NotHex;
    }
  }
  // A cut text was longer than any number of allowed digits.
  if (value.cut || value.length - start > maxDigits) {
    return ValueStatus::TooManyDigits;
  }
  uint64_t result = 0;
  for (uint32_t i = start; i < value.length; ++i) {
    result = result * 16 + static_cast<uint64_t>(HexDigitValue(value.text[i]));
  }
  *parsed = result;
  return ValueStatus::Converted;
}

ValueOutcome Failure(ValueStatus status) {
  return {status, 0, 0, 0};
}

ValueOutcome Mapped(const HeaderImage& header, uint32_t value, MapFrom from) {
  const SectionMatch match = FindSection(header.image, value, from);
  if (!match.found) {
    return Failure(ValueStatus::NoSection);
  }
  return {ValueStatus::Converted, match.result, match.index, kOffsetDigits};
}

uint32_t AddressDigits(const HeaderImage& header) {
  return header.pe32Plus ? kPe32PlusAddressDigits : kOffsetDigits;
}

void Append(OutputLine* line, const char* text, uint32_t length) {
  const uint32_t room = kLineCapacity - 1 - line->length;
  const uint32_t n = length < room ? length : room;
  std::memcpy(line->text + line->length, text, n);
  line->length += n;
  line->text[line->length] = '\0';
}

void AppendText(OutputLine* line, const char* text) {
  Append(line, text, static_cast<uint32_t>(std::strlen(text)));
}

__attribute__((format(printf, 2, 3))) void AppendFormat(OutputLine* line, const char* format, ...) {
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
  char text[kPe32PlusAddressDigits];
  for (uint32_t i = 0; i < digits; ++i) {
    text[digits - 1 - i] = "0123456789ABCDEF"[(value >> (4 * i)) & 0xF];
  }
  Append(line, text, digits);
}

// Length of the well-formed UTF-8 sequence at text, or 0 when none starts there.
uint32_t Utf8SequenceLength(const unsigned char* text, uint32_t length) {
  const unsigned char lead = text[0];
  uint32_t size = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
    high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
  }
  if (size == 0 || size > length || text[1] < low || text[1] > high) {
    return 0;
  }
  for (uint32_t i = 2; i < size; ++i) {
    if (text[i] < 0x80 || text[i] > 0xBF) {
      return 0;
    }
  }
  return size;
}

// A JSON string of the bytes: UTF-8 passes through, a byte that is not part of it becomes U+FFFD, so the
// line always parses.
void AppendJsonString(OutputLine* line, const char* text, uint32_t length) {
  AppendText(line, "\"");
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  for (uint32_t i = 0; i < length;) {
    const unsigned char c = bytes[i];
    if (c == '"' || c == '\\') {
      const char escaped[2] = {'\\', static_cast<char>(c)};
      Append(line, escaped, 2);
      ++i;
    } else if (c < 0x20) {
      AppendFormat(line, "\\u%04X", c);
      ++i;
    } else if (c < 0x80) {
      Append(line, text + i, 1);
      ++i;
    } else if (const uint32_t size = Utf8SequenceLength(bytes + i, length - i)) {
      Append(line, text + i, size);
      i += size;
    } else {
      AppendText(line, "\\uFFFD");
      ++i;
    }
  }
  AppendText(line, "\"");
}

// The name as far as its first zero byte; printable ASCII as it is, a backslash doubled, any other byte
// as \xNN, so that every name shows in one piece on one line.
void SectionNameText(const HeaderImage& header, uint32_t index, char text[kNameTextCapacity]) {
  uint8_t name[kSectionNameSize] = {};
  ReadSectionName(header.image.bytes, header.image.size, header.table, index, name);
  uint32_t at = 0;
  for (uint32_t i = 0; i < kSectionNameSize && name[i] != 0; ++i) {
    if (name[i] == '\\') {
      text[at++] = '\\';
      text[at++] = '\\';
    } else if (name[i] >= 0x20 && name[i] < 0x7F) {
      text[at++] = static_cast<char>(name[i]);
    } else {
      std::snprintf(text + at, kNameTextCapacity - at, "\\x%02X", name[i]);
      at += 4;
    }
  }
  text[at] = '\0';
}

void ReasonText(const HeaderImage& header, Direction direction, const ValueOutcome& outcome,
                char reason[kMessageCapacity]) {
  const uint32_t maxDigits = direction == Direction::AddressToOffset ? AddressDigits(header) : kOffsetDigits;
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

// A range as the mapping reads it, its last byte included; width pads it to a column.
void AppendRange(OutputLine* line, uint32_t start, uint32_t size, int width) {
  // The mapping's test is start <= v < start + size modulo 2^32: a range that reaches 2^32 holds nothing.
  const uint32_t end = start + size;
  if (size == 0) {
    AppendFormat(line, "%-*s", width, "none (empty)");
  } else if (end <= start) {
    AppendFormat(line, "%-*s", width, "none (to 2^32)");
  } else {
    AppendFormat(line, "%08" PRIX32 "-%08" PRIX32, start, end - 1);
  }
}

}  // namespace

ValueText ValueTextOf(const char* text) {
  ValueText value = {};
  const size_t length = std::strlen(text);
  value.cut = length > kValueTextCapacity;
  value.length = value.cut ? kValueTextCapacity : static_cast<uint32_t>(length);
  std::memcpy(value.text, text, value.length);
  return value;
}

bool ScanByte(ValueScanner* scanner, char c) {
  if (IsSpace(c)) {
    const bool ended = scanner->inValue;
    scanner->inValue = false;
    return ended;
  }
  if (!scanner->inValue) {
    scanner->inValue = true;
    scanner->value.length = 0;
    scanner->value.cut = false;
  }
  if (scanner->value.length < kValueTextCapacity) {
    scanner->value.text[scanner->value.length++] = c;
  } else {
    scanner->value.cut = true;
  }
  return false;
}

bool ScanEnd(ValueScanner* scanner) {
  const bool ended = scanner->inValue;
  scanner->inValue = false;
  return ended;
}

ValueOutcome ConvertValue(const HeaderImage& header, Direction direction, const ValueText& value) {
  const bool address = direction == Direction::AddressToOffset;
  uint64_t v = 0;
  const ValueStatus parsed = ParseHexValue(value, address ? AddressDigits(header) : kOffsetDigits, &v);
  if (parsed != ValueStatus::Converted) {
    return Failure(parsed);
  }
  switch (direction) {
    case Direction::OffsetToRva:
      return Mapped(header, static_cast<uint32_t>(v), MapFrom::RawOffset);
    case Direction::RvaToOffset:
      return Mapped(header, static_cast<uint32_t>(v), MapFrom::Rva);
    case Direction::OffsetToAddress: {
      ValueOutcome outcome = Mapped(header, static_cast<uint32_t>(v), MapFrom::RawOffset);
      if (outcome.status == ValueStatus::Converted) {
        // A PE32 address wraps modulo 2^32, as the window's does.
        outcome.result = header.pe32Plus ? header.imageBase + outcome.result
                                         : static_cast<uint32_t>(header.imageBase + outcome.result);
        outcome.resultDigits = AddressDigits(header);
      }
      return outcome;
    }
    case Direction::AddressToOffset:
      break;
  }
  if (v < header.imageBase) {
    return {ValueStatus::BelowImageBase, header.imageBase, 0, AddressDigits(header)};
  }
  // RVAs are 32 bits: a PE32+ address 4 GiB or more above ImageBase lies in no section.
  const uint64_t rva = v - header.imageBase;
  if (rva > UINT32_MAX) {
    return Failure(ValueStatus::NoSection);
  }
  return Mapped(header, static_cast<uint32_t>(rva), MapFrom::Rva);
}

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

uint32_t SectionListingLineCount(const HeaderImage& header) {
  return kHeadingLines + header.table.count;
}

OutputLine FormatSectionListingLine(const HeaderImage& header, uint32_t line) {
  OutputLine out = {};
  if (line == 0) {
    AppendText(&out, "ImageBase ");
    AppendHex(&out, header.imageBase, AddressDigits(header));
    AppendText(&out, header.pe32Plus ? " (PE32+)" : " (PE32)");
    return out;
  }
  if (line == 1) {
    AppendFormat(
        &out,
        "section table at %08" PRIX64 " (e_lfanew %08" PRIX32 " + 24 + SizeOfOptionalHeader %u), %u entries",
        header.table.start, header.table.lfanew, static_cast<unsigned>(header.table.optionalHeaderSize),
        static_cast<unsigned>(header.table.count));
    return out;
  }
  if (line == 2) {
    AppendFormat(&out, "%-5s  %-8s  %-14s  %-13s  %-16s  %-17s  %s", "index", "name", "VirtualAddress",
                 "SizeOfRawData", "PointerToRawData", "raw range", "RVA range");
    return out;
  }
  const uint32_t index = line - kHeadingLines;
  SectionEntry entry = {0, 0, 0};
  ReadSectionEntry(header.image.bytes, header.image.size, header.table, index, &entry);
  char name[kNameTextCapacity] = {};
  SectionNameText(header, index, name);
  AppendFormat(&out, "%-5u  %-8s  %08" PRIX32 "        %08" PRIX32 "       %08" PRIX32 "          ",
               static_cast<unsigned>(index), name, entry.virtualAddress, entry.sizeOfRawData,
               entry.pointerToRawData);
  AppendRange(&out, entry.pointerToRawData, entry.sizeOfRawData, kRangeWidth);
  AppendText(&out, "  ");
  AppendRange(&out, entry.virtualAddress, entry.sizeOfRawData, 0);
  return out;
}

int ExitStatusFor(uint64_t failedValues) {
  return failedValues == 0 ? kExitAllConverted : kExitSomeValueFailed;
}
