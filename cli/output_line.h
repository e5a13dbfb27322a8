// One line of the companion's output, built piece by piece in a fixed buffer: text, hexadecimal
// numbers, JSON strings and section names. Pure; shared by the answers and the section listing.
#pragma once

#include <cstdint>

#include "pe/pe_headers.h"

constexpr uint32_t kLineCapacity = 1024;

struct OutputLine {
  char text[kLineCapacity];
  uint32_t length;  // without a line end
};

// A section name of 8 bytes, each shown as at most 4 characters ("\xNN"), and its terminating zero.
constexpr uint32_t kNameTextCapacity = 4 * kSectionNameSize + 1;

// Pieces past the line's capacity are dropped.
void Append(OutputLine* line, const char* text, uint32_t length);
void AppendText(OutputLine* line, const char* text);
__attribute__((format(printf, 2, 3))) void AppendFormat(OutputLine* line, const char* format, ...);
// The low digits hexadecimal digits of value, upper case; at most 16.
void AppendHex(OutputLine* line, uint64_t value, uint32_t digits);
// A JSON string of the bytes: UTF-8 passes through, a byte that is not part of it becomes U+FFFD.
void AppendJsonString(OutputLine* line, const char* text, uint32_t length);
// The same without the quotes, so that a long string can be written in pieces.
void AppendJsonText(OutputLine* line, const char* text, uint32_t length);
// How many bytes the UTF-8 sequence that lead starts has: 2 to 4, or 0 when lead starts none.
uint32_t Utf8SequenceSize(unsigned char lead);

// A section's name as far as its first zero byte, in one piece that no reader splits: printable ASCII
// but the space as it is, a backslash doubled, any other byte (the space, 0x7F, a byte of UTF-8) as \xNN,
// and an empty name as \x00, its first byte.
void SectionNameText(const uint8_t name[kSectionNameSize], char text[kNameTextCapacity]);

// The same for a name of up to length bytes (a long name); text has room for 4 * length + 1 bytes (and at
// least 5), and
// the length of the text is given back.
uint32_t EscapedNameText(const uint8_t* name, uint32_t length, char* text);
