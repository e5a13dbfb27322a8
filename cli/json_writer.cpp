#include "cli/json_writer.h"

#include <cstring>

namespace {

constexpr char kObjectStart = '{';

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

// Printable ASCII but the quote and the backslash.
bool PassesAsItIs(unsigned char c) {
  return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

}  // namespace

void JsonOpen(OutputLine* line) {
  Append(line, &kObjectStart, 1);
}

void JsonClose(OutputLine* line) {
  Append(line, "}", 1);
}

void JsonReopen(OutputLine* line) {
  if (line->length > 0 && line->text[line->length - 1] == '}') {
    line->text[--line->length] = '\0';
  }
}

// The first member follows the opening brace; every other one a comma.
void JsonKey(OutputLine* line, const char* key) {
  if (line->length > 0 && line->text[line->length - 1] == kObjectStart) {
    Append(line, "\"", 1);
  } else {
    Append(line, ",\"", 2);
  }
  AppendText(line, key);
  Append(line, "\":", 2);
}

void JsonString(OutputLine* line, const char* key, const char* text, uint32_t length) {
  JsonStringStart(line, key);
  AppendJsonText(line, text, length);
  JsonStringEnd(line);
}

void JsonText(OutputLine* line, const char* key, const char* text) {
  JsonString(line, key, text, static_cast<uint32_t>(std::strlen(text)));
}

void JsonHex(OutputLine* line, const char* key, uint64_t value, uint32_t digits) {
  JsonStringStart(line, key);
  AppendHex(line, value, digits);
  JsonStringEnd(line);
}

void JsonNumber(OutputLine* line, const char* key, uint64_t value) {
  JsonKey(line, key);
  AppendDecimal(line, value);
}

void JsonBool(OutputLine* line, const char* key, bool value) {
  JsonKey(line, key);
  AppendText(line, value ? "true" : "false");
}

void JsonArrayStart(OutputLine* line, const char* key) {
  JsonKey(line, key);
  Append(line, "[", 1);
}

// The first element follows the opening bracket; every other one a comma.
void JsonElementOpen(OutputLine* line) {
  if (line->length == 0 || line->text[line->length - 1] != '[') {
    Append(line, ",", 1);
  }
  JsonOpen(line);
}

void JsonArrayEnd(OutputLine* line) {
  Append(line, "]", 1);
}

void JsonStringStart(OutputLine* line, const char* key) {
  JsonKey(line, key);
  Append(line, "\"", 1);
}

void JsonStringEnd(OutputLine* line) {
  Append(line, "\"", 1);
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

// So that the line always parses, whatever bytes the text holds.
bool AppendJsonText(OutputLine* line, const char* text, uint32_t length) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  bool utf8 = true;
  for (uint32_t i = 0; i < length;) {
    // A run of bytes that pass as they are goes in one piece.
    uint32_t plain = i;
    while (plain < length && PassesAsItIs(bytes[plain])) {
      ++plain;
    }
    if (plain > i) {
      Append(line, text + i, plain - i);
      i = plain;
      continue;
    }
    const unsigned char c = bytes[i];
    if (c == '"' || c == '\\') {
      const char escaped[2] = {'\\', static_cast<char>(c)};
      Append(line, escaped, 2);
      ++i;
    } else if (c < 0x20) {
      AppendFormat(line, "\\u%04X", c);
      ++i;
    } else if (const uint32_t size = Utf8SequenceLength(bytes + i, length - i)) {
      Append(line, text + i, size);
      i += size;
    } else {
      AppendText(line, "\\uFFFD");
      utf8 = false;
      ++i;
    }
  }
  return utf8;
}

bool IsUtf8Text(const char* text, uint32_t length) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  for (uint32_t i = 0; i < length;) {
    if (bytes[i] < 0x80) {
      ++i;
    } else if (const uint32_t size = Utf8SequenceLength(bytes + i, length - i)) {
      i += size;
    } else {
      return false;
    }
  }
  return true;
}

void AppendBase64(OutputLine* line, const char* text, uint32_t length) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  for (uint32_t i = 0; i < length; i += kBase64Group) {
    const uint32_t left = length - i;
    const uint32_t group = static_cast<uint32_t>(bytes[i]) << 16 | (left > 1 ? bytes[i + 1] << 8 : 0) |
                           (left > 2 ? bytes[i + 2] : 0);
    const char digits[4] = {kDigits[group >> 18], kDigits[(group >> 12) & 0x3F],
                            left > 1 ? kDigits[(group >> 6) & 0x3F] : '=',
                            left > 2 ? kDigits[group & 0x3F] : '='};
    Append(line, digits, 4);
  }
}

void JsonBase64(OutputLine* line, const char* key, const char* bytes, uint32_t length) {
  JsonStringStart(line, key);
  AppendBase64(line, bytes, length);
  JsonStringEnd(line);
}
