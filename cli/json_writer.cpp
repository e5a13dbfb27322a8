#include "cli/json_writer.h"

#include <cstring>

namespace {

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

constexpr uint64_t kEachByte = 0x0101010101010101;
constexpr uint64_t kHighBits = 0x8080808080808080;
constexpr uint32_t kWordBytes = 8;
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a word's first byte is its lowest");

// The high bit of each byte of word that does not pass into a string as it is: below 0x20, the quote,
// the backslash, 0x80 and above. Each byte is judged on its low 7 bits, to which adding a constant
// carries into the high bit but never into the next byte.
uint64_t BytesToEscape(uint64_t word) {
  const uint64_t low7 = word & ~kHighBits;
  const uint64_t control = ~(low7 + (0x80 - 0x20) * kEachByte);
  const uint64_t quote = ~((low7 ^ ('"' * kEachByte)) + 0x7F * kEachByte);
  const uint64_t backslash = ~((low7 ^ ('\\' * kEachByte)) + 0x7F * kEachByte);
  return (word | control | quote | backslash) & kHighBits;
}

// The last count bytes (fewer than 8) as a word, zeros after them: read in pieces of 4, 2 and 1 bytes,
// since nothing past them may be read.
uint64_t LastBytesWord(const unsigned char* bytes, uint32_t count) {
  uint64_t word = 0;
  uint32_t at = 0;
  if (count & 4) {
    uint32_t four;
    std::memcpy(&four, bytes, 4);
    word = four;
    at = 4;
  }
  if (count & 2) {
    uint16_t two;
    std::memcpy(&two, bytes + at, 2);
    word |= uint64_t{two} << (8 * at);
    at += 2;
  }
  if (count & 1) {
    word |= uint64_t{bytes[at]} << (8 * at);
  }
  return word;
}

// The next word of text at, 8 bytes or the last ones: its zeros past them are marked by BytesToEscape,
// so that a run never goes past the text.
uint64_t WordAt(const unsigned char* text, uint32_t at, uint32_t length) {
  if (length - at < kWordBytes) {
    return LastBytesWord(text + at, length - at);
  }
  uint64_t word;
  std::memcpy(&word, text + at, kWordBytes);
  return word;
}

// The most bytes a text of length bytes becomes (each at most 6, "\u001F"), and the word stored whole
// at the output's end, however few of its bytes count.
constexpr uint64_t MostEscapedBytes(uint64_t length) {
  return 6 * length + kWordBytes;
}

// Escapes text[*at, end), and on to the end of the step that end falls in (at most a word and a UTF-8
// sequence), to out; gives the output's end.
inline __attribute__((always_inline)) char* EscapeInto(const unsigned char* text, uint32_t length,
                                                       uint32_t* at, uint32_t end, char* out, bool* utf8) {
  static const char kHexDigits[] = "0123456789ABCDEF";
  uint32_t i = *at;
  while (i < end) {
    // A run of bytes that pass as they are goes in one piece, a word at a time (the bytes after the run
    // are written over); then the first byte that does not.
    const uint64_t word = WordAt(text, i, length);
    const uint64_t marks = BytesToEscape(word);
    std::memcpy(out, &word, kWordBytes);
    if (marks == 0) {
      out += kWordBytes;
      i += kWordBytes;
      continue;
    }
    const uint32_t plain = static_cast<uint32_t>(__builtin_ctzll(marks)) / 8;
    out += plain;
    i += plain;
    if (i == length) {
      break;  // the zeros after the last bytes
    }
    const unsigned char c = text[i];
    if (c == '"' || c == '\\') {
      out[0] = '\\';
      out[1] = static_cast<char>(c);
      out += 2;
      ++i;
    } else if (c < 0x20) {
      const char escaped[6] = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
      std::memcpy(out, escaped, sizeof escaped);
      out += sizeof escaped;
      ++i;
    } else if (const uint32_t size = Utf8SequenceLength(text + i, length - i)) {
      // Read again where it starts: a sequence may reach past the word.
      const uint64_t sequence = WordAt(text, i, length);
      std::memcpy(out, &sequence, kWordBytes);
      out += size;
      i += size;
    } else {
      std::memcpy(out, "\\uFFFD", 6);
      out += 6;
      *utf8 = false;
      ++i;
    }
  }
  *at = i;
  return out;
}

// A text too long for the room left in the line is escaped a block at a time, and the line takes as much
// of each as fits, as it takes any piece; a step runs past its block's end by at most 7 + 4 bytes.
constexpr uint32_t kEscapeBlock = 64;
constexpr uint32_t kEscapedBlockCapacity = MostEscapedBytes(kEscapeBlock + 11);

}  // namespace

void JsonReopen(OutputLine* line) {
  if (line->length > 0 && line->text[line->length - 1] == '}') {
    line->text[--line->length] = '\0';
  }
}

void JsonArrayStart(OutputLine* line, JsonKeyPiece key) {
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

namespace {

// A text too long for the room left in the line: escaped a block at a time, and the line takes as much
// of each as fits, as it takes any piece. Apart, so that the common case keeps a small frame.
__attribute__((noinline)) bool AppendJsonTextInBlocks(OutputLine* line, const unsigned char* text,
                                                      uint32_t length) {
  bool utf8 = true;
  char block[kEscapedBlockCapacity];
  for (uint32_t at = 0; at < length;) {
    const uint32_t end = length - at < kEscapeBlock ? length : at + kEscapeBlock;
    Append(line, block, static_cast<uint32_t>(EscapeInto(text, length, &at, end, block, &utf8) - block));
  }
  return utf8;
}

}  // namespace

// So that the line always parses, whatever bytes the text holds. Where the line has room for the most
// the text can become, it is escaped straight into the line.
bool AppendJsonText(OutputLine* line, const char* text, uint32_t length) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  if (kLineCapacity - line->length <= MostEscapedBytes(length)) {
    return AppendJsonTextInBlocks(line, bytes, length);
  }
  bool utf8 = true;
  uint32_t at = 0;
  char* const start = line->text + line->length;
  line->length += static_cast<uint32_t>(EscapeInto(bytes, length, &at, length, start, &utf8) - start);
  line->text[line->length] = '\0';
  return utf8;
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

void JsonBase64(OutputLine* line, JsonKeyPiece key, const char* bytes, uint32_t length) {
  JsonStringStart(line, key);
  AppendBase64(line, bytes, length);
  JsonStringEnd(line);
}
