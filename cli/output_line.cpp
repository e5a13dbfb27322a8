#include "cli/output_line.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kMaxHexDigits = 16;

// Length of the well-formed UTF-8 sequence at text, or 0 when none starts there.
uint32_t Utf8SequenceLength(const unsigned char* text, uint32_t length) {
  const unsigned char lead = text[0];
  const uint32_t size = Utf8SequenceSize(lead);
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (size == 3) {
    low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
    high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
  } else if (size == 4) {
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

}  // namespace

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

uint32_t Utf8SequenceSize(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return 4;
  }
  return 0;
}

// So that the line always parses, whatever bytes the value's text holds.
void AppendJsonString(OutputLine* line, const char* text, uint32_t length) {
  AppendText(line, "\"");
  AppendJsonText(line, text, length);
  AppendText(line, "\"");
}

void AppendJsonText(OutputLine* line, const char* text, uint32_t length) {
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
