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
// the backslash, 0x80 and above. The lowest mark is exact; a borrow may mark a byte after it too.
uint64_t BytesToEscape(uint64_t word) {
  const uint64_t quotes = word ^ ('"' * kEachByte);
  const uint64_t backslashes = word ^ ('\\' * kEachByte);
  const uint64_t low = (word - 0x20 * kEachByte) & ~word;
  return (word | low | ((quotes - kEachByte) & ~quotes) | ((backslashes - kEachByte) & ~backslashes)) &
         kHighBits;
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

// The first count bytes of word: the whole word is stored where the line has room for it, one move
// where a copy of count bytes would be a call to memcpy, and the bytes past count are written over next.
void AppendWordBytes(OutputLine* line, uint64_t word, uint32_t count) {
  if (line->length + kWordBytes < kLineCapacity) {
    std::memcpy(line->text + line->length, &word, kWordBytes);
    line->length += count;
    line->text[line->length] = '\0';
  } else {
    char bytes[kWordBytes];
    std::memcpy(bytes, &word, kWordBytes);
    Append(line, bytes, count);
  }
}

}  // namespace

void JsonReopen(OutputLine* line) {
  if (line->length > 0 && line->text[line->length - 1] == '}') {
    line->text[--line->length] = '\0';
  }
}

void JsonArrayStart(OutputLine* line, JsonKeyPiece key) {
  JsonKey(line, key);
  AppendJsonPiece(line, "[", 1);
}

// The first element follows the opening bracket; every other one a comma.
void JsonElementOpen(OutputLine* line) {
  if (line->length == 0 || line->text[line->length - 1] != '[') {
    AppendJsonPiece(line, ",", 1);
  }
  JsonOpen(line);
}

void JsonArrayEnd(OutputLine* line) {
  AppendJsonPiece(line, "]", 1);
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
  static const char kHexDigits[] = "0123456789ABCDEF";
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  bool utf8 = true;
  for (uint32_t i = 0; i < length;) {
    // A run of bytes that pass as they are goes in one piece, a word at a time; then the first byte that
    // does not, which word then starts with.
    uint64_t word = WordAt(bytes, i, length);
    const uint64_t marks = BytesToEscape(word);
    if (marks == 0) {
      AppendWordBytes(line, word, kWordBytes);
      i += kWordBytes;
      continue;
    }
    if (const uint32_t plain = static_cast<uint32_t>(__builtin_ctzll(marks)) / 8) {
      AppendWordBytes(line, word, plain);
      i += plain;
      if (i == length) {
        break;  // the zeros after the last bytes
      }
      word >>= 8 * plain;
    }
    const unsigned char c = bytes[i];
    if (c == '"' || c == '\\') {
      const char escaped[2] = {'\\', static_cast<char>(c)};
      AppendJsonPiece(line, escaped, 2);
      ++i;
    } else if (c < 0x20) {
      const char escaped[6] = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
      AppendJsonPiece(line, escaped, 6);
      ++i;
    } else if (const uint32_t size = Utf8SequenceLength(bytes + i, length - i)) {
      AppendWordBytes(line, word, size);
      i += size;
    } else {
      AppendJsonPiece(line, "\\uFFFD", 6);
      utf8 = false;
      ++i;
    }
  }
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
    AppendJsonPiece(line, digits, 4);
  }
}

void JsonBase64(OutputLine* line, JsonKeyPiece key, const char* bytes, uint32_t length) {
  JsonStringStart(line, key);
  AppendBase64(line, bytes, length);
  JsonStringEnd(line);
}
