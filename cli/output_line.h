// One line of the companion's output, built piece by piece in a fixed buffer: text, hexadecimal and
// decimal numbers, and section names. Pure; the printers build every line with it, and the JSON writer
// (cli/json_writer.h) on top of it.
#pragma once

#include <cstdint>
#include <cstring>

#include "cli/short_copy.h"
#include "pe/pe_headers.h"

constexpr uint32_t kLineCapacity = 1024;

// Every line of output ends so, the answers to --lines too.
constexpr char kOutputLineEnd[] = "\n";

// A text shown cut short (a long value, a long section name) ends so.
constexpr char kCutMark[] = "...";

struct OutputLine {
  char text[kLineCapacity];
  uint32_t length;  // without a line end
};

// Where bytes go: standard output, or a line being gathered.
struct ByteSink {
  void* context;
  void (*write)(void* context, const char* bytes, uint32_t length);
};

// A section name of 8 bytes, each shown as at most 4 characters ("\xNN"), and its terminating zero.
constexpr uint32_t kNameTextCapacity = 4 * kSectionNameSize + 1;

// A piece that does not fit whole: what fits of it (a line keeps room for its terminating zero).
void AppendCut(OutputLine* line, const char* text, uint32_t length);
// Pieces past the line's capacity are dropped. Always inline: a line is built of many short pieces,
// most of them literals or keys of known length, whose copies the compiler then writes in place (left to
// itself, GCC kept it out of line in the JSON writer, and each key became a copy of any length).
inline __attribute__((always_inline)) void Append(OutputLine* line, const char* text, uint32_t length) {
  if (length >= kLineCapacity - line->length) {
    AppendCut(line, text, length);
    return;
  }
  CopyBytes(line->text + line->length, text, length);
  line->length += length;
  line->text[line->length] = '\0';
}
inline void AppendText(OutputLine* line, const char* text) {
  Append(line, text, static_cast<uint32_t>(std::strlen(text)));
}
__attribute__((format(printf, 2, 3))) void AppendFormat(OutputLine* line, const char* format, ...);

constexpr uint32_t kMaxHexDigits = 16;
constexpr uint32_t kMaxDecimalDigits = 20;  // 2^64 - 1

// The low digits hexadecimal digits of value, upper case; at most 16.
void AppendHex(OutputLine* line, uint64_t value, uint32_t digits);
// The same written at at, which has room for them; gives back the end.
char* WriteHexDigits(char* at, uint64_t value, uint32_t digits);
// How many hexadecimal digits value has without leading zeros (1 for 0).
uint32_t HexDigitCount(uint64_t value);
// value in decimal digits, without leading zeros.
void AppendDecimal(OutputLine* line, uint64_t value);
// The same written at at, which has room for kMaxDecimalDigits; gives back the end.
char* WriteDecimal(char* at, uint64_t value);

// A section's name as far as its first zero byte, in one piece that no reader splits: printable ASCII
// but the space as it is, a backslash doubled, any other byte (the space, 0x7F, a byte of UTF-8) as \xNN,
// and an empty name as \x00, its first byte.
void SectionNameText(const uint8_t name[kSectionNameSize], char text[kNameTextCapacity]);

// The same for a name of up to length bytes (a long name); text has room for 4 * length + 1 bytes (and at
// least 5), and the length of the text is given back.
uint32_t EscapedNameText(const uint8_t* name, uint32_t length, char* text);
