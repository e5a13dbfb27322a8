/*
 * A small recursive-descent parser for one line holding one JSON object. The functions share a
 * Reader, whose position moves forward as text is accepted; the first false is passed straight up
 * and ends the parse, so nothing backs up. ReadObject and ReadArray call each other, but an
 * array's objects may not hold arrays, which bounds the nesting.
 */
#include "tests/support/json_line.h"

#include <cctype>
#include <cstdlib>

namespace {

// Refers to the caller's line without copying it, so the line must outlive the Reader.
struct Reader {
  const std::string& text;
  size_t at;
};

// Only spaces and tabs are skipped; a line break inside the text makes the parse fail.
void SkipSpace(Reader* r) {
  while (r->at < r->text.size() && (r->text[r->at] == ' ' || r->text[r->at] == '\t')) {
    ++r->at;
  }
}

// Skips white space even when c is not found, so callers can try one character after another from
// the same place.
bool Take(Reader* r, char c) {
  SkipSpace(r);
  if (r->at < r->text.size() && r->text[r->at] == c) {
    ++r->at;
    return true;
  }
  return false;
}

// Writes one to four bytes by the size of code: 0xE9 becomes C3 A9.
void AppendUtf8(std::string* out, unsigned long code) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool ReadHex4(Reader* r, unsigned long* code) {
  if (r->at + 4 > r->text.size()) {
    return false;
  }
  const std::string digits = r->text.substr(r->at, 4);
  char* end = nullptr;
  *code = std::strtoul(digits.c_str(), &end, 16);
  r->at += 4;
  // All four characters must have been used as hex digits; a conversion that stops early fails.
  return end == digits.c_str() + 4;
}

// Appends to out without clearing it, so callers pass an empty string.
bool ReadString(Reader* r, std::string* out) {
  if (!Take(r, '"')) {
    return false;
  }
  while (r->at < r->text.size()) {
    const unsigned char c = static_cast<unsigned char>(r->text[r->at++]);
    if (c == '"') {
      return true;
    }
    if (c < 0x20) {
      return false;  // control characters must be escaped
    }
    if (c != '\\') {
      *out += static_cast<char>(c);
      continue;
    }
    if (r->at >= r->text.size()) {
      return false;
    }
    const char e = r->text[r->at++];
    // The two strings match by position: 'n' is at index 5 in the first, and the line feed is at
    // index 5 in the second.
    const std::string simple = "\"\\/bfnrt";
    const std::string meaning = "\"\\/\b\f\n\r\t";
    if (simple.find(e) != std::string::npos) {
      *out += meaning[simple.find(e)];
    } else if (e == 'u') {
      unsigned long code = 0;
      if (!ReadHex4(r, &code)) {
        return false;
      }
      // A high surrogate must be followed at once by an escaped low one, and the two make one
      // character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      if (code >= 0xD800 && code < 0xDC00) {
        unsigned long low = 0;
        if (r->text.compare(r->at, 2, "\\u") != 0) {
          return false;
        }
        r->at += 2;
        if (!ReadHex4(r, &low) || low < 0xDC00 || low >= 0xE000) {
          return false;
        }
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      }
      AppendUtf8(out, code);
    } else {
      return false;
    }
  }
  // The text ended before the closing quote.
  return false;
}

// An object's members from its opening brace to its closing one: strings, integers, true and false, and
// where arrays may hold them, arrays of such flat objects, kept as their text.
bool ReadObject(Reader* r, std::map<std::string, JsonMember>* object, bool arrays);

// An array of flat objects from its opening bracket to its closing one.
bool ReadArray(Reader* r) {
  if (!Take(r, '[')) {
    return false;
  }
  if (Take(r, ']')) {
    return true;
  }
  do {
    // The element is parsed only to check it and find its end; its members are dropped.
    std::map<std::string, JsonMember> element;
    if (!ReadObject(r, &element, false)) {
      return false;
    }
  } while (Take(r, ','));
  return Take(r, ']');
}

// On false, object may already hold the members read before the error.
bool ReadObject(Reader* r, std::map<std::string, JsonMember>* object, bool arrays) {
  const std::string& line = r->text;
  object->clear();
  if (!Take(r, '{')) {
    return false;
  }
  if (!Take(r, '}')) {
    do {
      std::string key;
      // A repeated key is refused, so a later value cannot silently replace an earlier one.
      if (!ReadString(r, &key) || !Take(r, ':') || object->count(key) != 0) {
        return false;
      }
      SkipSpace(r);
      JsonMember member = {false, "", 0};
      if (r->at < line.size() && line[r->at] == '"') {
        member.isString = true;
        if (!ReadString(r, &member.text)) {
          return false;
        }
      } else if (arrays && r->at < line.size() && line[r->at] == '[') {
        // White space is already skipped, so the kept text starts exactly at the bracket.
        const size_t start = r->at;
        if (!ReadArray(r)) {
          return false;
        }
        member.isArray = true;
        member.text = line.substr(start, r->at - start);
      } else if (line.compare(r->at, 4, "true") == 0 || line.compare(r->at, 5, "false") == 0) {
        member.isBoolean = true;
        member.number = line[r->at] == 't' ? 1 : 0;
        r->at += line[r->at] == 't' ? 4 : 5;
      } else {
        const size_t start = r->at;
        while (r->at < line.size() &&
               (std::isdigit(static_cast<unsigned char>(line[r->at])) || line[r->at] == '-')) {
          ++r->at;
        }
        // No digit or minus sign means no known kind of value, so null fails here. A fraction such
        // as 1.5 stops at the point and fails at the closing brace check.
        if (r->at == start) {
          return false;
        }
        member.number = std::strtoll(line.substr(start, r->at - start).c_str(), nullptr, 10);
      }
      (*object)[key] = member;
    } while (Take(r, ','));
    if (!Take(r, '}')) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool ParseJsonLine(const std::string& line, std::map<std::string, JsonMember>* object) {
  Reader r = {line, 0};
  if (!ReadObject(&r, object, true)) {
    return false;
  }
  SkipSpace(&r);
  return r.at == line.size();
}
