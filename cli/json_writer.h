// The one writer of the companion's JSON lines: an object's braces, each member's key and value (a
// string, a hexadecimal string, a number, a boolean), and strings escaped so that a line always parses,
// whatever bytes it is given. Pure; every JSON line, of either printer's callers, is written with it.
//
// The member writers are inline and a key is a piece of known length, so that the compiler writes a
// key, a quote or a brace in place with a few moves: a JSON line is mostly such pieces.
#pragma once

#include <cstdint>
#include <cstring>

#include "cli/output_line.h"

// A member's key as it follows an earlier member: the comma, the key in quotes and the colon
// (`,"value":`, length bytes), made from the key's text where it is named, so that its length is known
// there. A string's opening quote follows in text, so that a string's key and quote are one piece.
struct JsonKeyPiece {
  const char* text;
  uint32_t length;
};
#define PEOFFSET_JSON_KEY_PIECE(key) (JsonKeyPiece{",\"" key "\":\"", sizeof(",\"" key "\":") - 1})

// The writers below are always inlined: a key's length is then known where it is written, and its copy
// a few moves instead of a copy of any length.
#define PEOFFSET_JSON_INLINE inline __attribute__((always_inline))

// An object is opened, given its members in order (the writer puts the commas between them), and closed.
PEOFFSET_JSON_INLINE void JsonOpen(OutputLine* line) {
  Append(line, "{", 1);
}
PEOFFSET_JSON_INLINE void JsonClose(OutputLine* line) {
  Append(line, "}", 1);
}
// Opens a closed object again, so that more members follow its last.
void JsonReopen(OutputLine* line);

// Opens an object whose first member is a string: the brace, its key and its opening quote, without
// looking back at the line for the brace, as JsonKeyAndQuote does for every other member.
PEOFFSET_JSON_INLINE void JsonOpenWithString(OutputLine* line, JsonKeyPiece key) {
  Append(line, "{", 1);
  Append(line, key.text + 1, key.length);
}

// A member's key; its value follows. The first member follows the opening brace, every other one a comma.
// quoted: the string's opening quote too.
PEOFFSET_JSON_INLINE void JsonKeyAndQuote(OutputLine* line, JsonKeyPiece key, uint32_t quoted) {
  const bool first = line->length > 0 && line->text[line->length - 1] == '{';
  if (!first) {
    Append(line, key.text, 1);
  }
  Append(line, key.text + 1, key.length - 1 + quoted);
}
PEOFFSET_JSON_INLINE void JsonKey(OutputLine* line, JsonKeyPiece key) {
  JsonKeyAndQuote(line, key, 0);
}

// Gives back whether every byte of text was part of UTF-8 (none became U+FFFD).
bool AppendJsonText(OutputLine* line, const char* text, uint32_t length);

// A string member written in pieces: its key and opening quote, any number of escaped pieces
// (AppendJsonText), its closing quote.
PEOFFSET_JSON_INLINE void JsonStringStart(OutputLine* line, JsonKeyPiece key) {
  JsonKeyAndQuote(line, key, 1);
}
PEOFFSET_JSON_INLINE void JsonStringEnd(OutputLine* line) {
  Append(line, "\"", 1);
}

// A member whose value is the string of length bytes; JsonText for a zero-terminated one. Gives back
// whether the text was UTF-8 throughout, as a JSON string carries it unchanged.
PEOFFSET_JSON_INLINE bool JsonString(OutputLine* line, JsonKeyPiece key, const char* text, uint32_t length) {
  JsonStringStart(line, key);
  const bool utf8 = AppendJsonText(line, text, length);
  JsonStringEnd(line);
  return utf8;
}
// The same for a text known to need no escaping: printable ASCII without a quote or a backslash (a
// number's digits).
PEOFFSET_JSON_INLINE void JsonPlainString(OutputLine* line, JsonKeyPiece key, const char* text,
                                          uint32_t length) {
  JsonStringStart(line, key);
  Append(line, text, length);
  JsonStringEnd(line);
}
PEOFFSET_JSON_INLINE void JsonText(OutputLine* line, JsonKeyPiece key, const char* text) {
  JsonString(line, key, text, static_cast<uint32_t>(std::strlen(text)));
}
// A string of the low digits hexadecimal digits of value, upper case ("00401000").
PEOFFSET_JSON_INLINE void JsonHex(OutputLine* line, JsonKeyPiece key, uint64_t value, uint32_t digits) {
  JsonStringStart(line, key);
  AppendHex(line, value, digits);
  JsonStringEnd(line);
}
PEOFFSET_JSON_INLINE void JsonNumber(OutputLine* line, JsonKeyPiece key, uint64_t value) {
  JsonKey(line, key);
  AppendDecimal(line, value);
}
PEOFFSET_JSON_INLINE void JsonBool(OutputLine* line, JsonKeyPiece key, bool value) {
  JsonKey(line, key);
  if (value) {
    Append(line, "true", 4);
  } else {
    Append(line, "false", 5);
  }
}

// A member whose value is an array of objects: its key and opening bracket, each element opened (the
// writer puts the commas between them), given its members and closed with JsonClose, then the bracket.
void JsonArrayStart(OutputLine* line, JsonKeyPiece key);
void JsonElementOpen(OutputLine* line);
void JsonArrayEnd(OutputLine* line);

// The bytes in base64 (RFC 4648, with its padding), for a text that is not UTF-8: a string written in
// pieces takes them in multiples of kBase64Group bytes, but for the last.
constexpr uint32_t kBase64Group = 3;
void AppendBase64(OutputLine* line, const char* bytes, uint32_t length);
// A member whose value is the bytes in base64.
void JsonBase64(OutputLine* line, JsonKeyPiece key, const char* bytes, uint32_t length);

// How many bytes the UTF-8 sequence that lead starts has: 2 to 4, or 0 when lead starts none. In a
// string UTF-8 passes through and a byte that is not part of it becomes U+FFFD.
uint32_t Utf8SequenceSize(unsigned char lead);
