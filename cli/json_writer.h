// The one writer of the companion's JSON lines: an object's braces, each member's key and value (a
// string, a hexadecimal string, a number, a boolean), and strings escaped so that a line always parses,
// whatever bytes it is given. Pure; every JSON line, of either printer's callers, is written with it.
#pragma once

#include <cstdint>

#include "cli/output_line.h"

// An object is opened, given its members in order (the writer puts the commas between them), and closed.
void JsonOpen(OutputLine* line);
void JsonClose(OutputLine* line);
// Opens a closed object again, so that more members follow its last.
void JsonReopen(OutputLine* line);

// A member's key; its value follows.
void JsonKey(OutputLine* line, const char* key);
// A member whose value is the string of length bytes; JsonText for a zero-terminated one.
void JsonString(OutputLine* line, const char* key, const char* text, uint32_t length);
void JsonText(OutputLine* line, const char* key, const char* text);
// A string of the low digits hexadecimal digits of value, upper case ("00401000").
void JsonHex(OutputLine* line, const char* key, uint64_t value, uint32_t digits);
void JsonNumber(OutputLine* line, const char* key, uint64_t value);
void JsonBool(OutputLine* line, const char* key, bool value);

// A member whose value is an array of objects: its key and opening bracket, each element opened (the
// writer puts the commas between them), given its members and closed with JsonClose, then the bracket.
void JsonArrayStart(OutputLine* line, const char* key);
void JsonElementOpen(OutputLine* line);
void JsonArrayEnd(OutputLine* line);

// A string member written in pieces: its key and opening quote, any number of escaped pieces, its
// closing quote.
void JsonStringStart(OutputLine* line, const char* key);
// Gives back whether every byte of text was part of UTF-8 (none became U+FFFD).
bool AppendJsonText(OutputLine* line, const char* text, uint32_t length);
void JsonStringEnd(OutputLine* line);

// Whether text is UTF-8 throughout, as a JSON string carries it unchanged.
bool IsUtf8Text(const char* text, uint32_t length);
// The bytes in base64 (RFC 4648, with its padding), for a text that is not UTF-8: a string written in
// pieces takes them in multiples of kBase64Group bytes, but for the last.
constexpr uint32_t kBase64Group = 3;
void AppendBase64(OutputLine* line, const char* bytes, uint32_t length);
// A member whose value is the bytes in base64.
void JsonBase64(OutputLine* line, const char* key, const char* bytes, uint32_t length);

// How many bytes the UTF-8 sequence that lead starts has: 2 to 4, or 0 when lead starts none. In a
// string UTF-8 passes through and a byte that is not part of it becomes U+FFFD.
uint32_t Utf8SequenceSize(unsigned char lead);
